// The fill planner and the rewriting of pasted inputs, as tables: how a line
// of source items continues under each mode, and what a copied, moved or
// transposed formula becomes.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "document/handlers/fill.h"

namespace calc_core::fill {
namespace {

// The date flag alone changes the outcome: under Auto a single plain 5 is copied, while a single
// 45000 marked as a date counts on to 45001.
FillItem num(double v, bool date = false) { return FillItem{FillItem::Number{v, date}}; }
FillItem text(std::string t) { return FillItem{FillItem::Text{std::move(t)}}; }
FillItem other() { return FillItem{FillItem::Other{}}; }

// A value as the tables write it: the number's shortest text, the text in
// quotes, "-" for none.
std::string shown(const std::optional<engine_formula::Value>& v) {
  // A plan without a value for an offset leaves that cell to be copied from the source, so "-" in
  // the tables reads as "copied".
  if (!v) return "-";
  if (const double* n = v->if_number()) {
    // std::to_chars writes the shortest digits that read back as the same double, so a result of
    // 0.30000000000000004 would not pass for 0.3. It adds no terminating zero, which is why the
    // string is built up to the returned end.
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, *n).ptr;
    return std::string(buf, end);
  }
  if (const std::string* t = v->if_text()) return "\"" + *t + "\"";
  return "?";
}

struct PlanCase {
  const char* what;
  std::vector<FillItem> items;
  FillMode mode;
  // Offsets count from the first source item, which is 0. With two items the first new cell is
  // therefore 2, and negative offsets lie before the source.
  std::vector<std::int64_t> offsets;
  // Holds one entry per offset, in the same order; the loop indexes it by the offsets' count, so a
  // shorter list would be read past its end.
  std::vector<std::string> expected;
};

// Names are matched against whole lists. "May" stands in both the short and the long month list:
// alone it continues as "Jun", but beside "April", which only the long list holds, it continues as
// "June".
TEST(FillPlan, SeriesContinueAsTheirKindSays) {
  const FillMode A = FillMode::Auto;
  // The fitted line takes the items at positions 0, 1, 2. For 1, 2, 4 the slope is 1.5 and the
  // intercept 0.8333, so offset 3 gives 5.3333 and offset 4 gives 6.8333, cut to 15 digits.
  // Numbers in text need a whole step, so "Item 1", "Item 2", "Item 4" with the same slope is
  // copied. Below zero the sign is dropped: 2, 1, 0, -1, -2 reads 2, 1, 0, 1, 2.
  const PlanCase cases[] = {
      {"a day name counts on", {text("Mon")}, A, {1, 2}, {"\"Tue\"", "\"Wed\""}},
      {"upper case stays upper", {text("MON")}, A, {1}, {"\"TUE\""}},
      {"lower case stays lower", {text("mon")}, A, {1}, {"\"tue\""}},
      {"a mixed-case name is spelt as listed", {text("tUE")}, A, {1}, {"\"Wed\""}},
      {"a long upper-case name", {text("TUESDAY")}, A, {1}, {"\"WEDNESDAY\""}},
      {"a step of two months", {text("Jan"), text("Mar")}, A, {2, 3}, {"\"May\"", "\"Jul\""}},
      {"a step across the week's end", {text("Sat"), text("Sun")}, A, {2}, {"\"Mon\""}},
      {"May alone is a short month", {text("May")}, A, {1}, {"\"Jun\""}},
      {"April, May only in the long list", {text("April"), text("May")}, A, {2}, {"\"June\""}},
      {"long day names", {text("Friday")}, A, {2}, {"\"Sunday\""}},
      {"uneven steps are copied", {text("Mon"), text("Wed"), text("Thu")}, A, {3}, {"-"}},
      {"repeated names (step 0) are copied", {text("Mon"), text("mon")}, A, {2}, {"-"}},
      {"names run backwards", {text("Tue")}, A, {-1, -3}, {"\"Mon\"", "\"Sat\""}},
      {"names under alternate are copied", {text("Mon")}, FillMode::Alternate, {1}, {"-"}},
      {"one number under auto is copied", {num(5)}, A, {1}, {"-"}},
      {"one number under alternate counts", {num(5)}, FillMode::Alternate, {1, -2}, {"6", "3"}},
      {"one number under series counts", {num(5)}, FillMode::Series, {3}, {"8"}},
      {"one date under auto counts by a day", {num(45000, true)}, A, {1}, {"45001"}},
      {"one date under alternate is copied", {num(45000, true)}, FillMode::Alternate, {1}, {"-"}},
      {"an even step", {num(1), num(3)}, A, {2, 3}, {"5", "7"}},
      {"a least-squares line", {num(1), num(2), num(4)}, A, {3, 4}, {"5.33333333333333", "6.83333333333333"}},
      {"tenths without binary noise", {num(0.1), num(0.2)}, A, {2, 3}, {"0.3", "0.4"}},
      {"two numbers under alternate are copied", {num(1), num(3)}, FillMode::Alternate, {2}, {"-"}},
      {"copy mode never counts", {num(1), num(3)}, FillMode::Copy, {2}, {"-"}},
      {"a running number in text", {text("Item 1"), text("Item 3")}, A, {2}, {"\"Item 5\""}},
      {"leading zeros keep their width", {text("Q07")}, A, {1, 2, 3}, {"\"Q08\"", "\"Q09\"", "\"Q10\""}},
      {"no leading zero, no padding", {text("Q7")}, A, {1}, {"\"Q8\""}},
      {"below zero the numbers turn", {text("Item 2"), text("Item 1")}, A, {2, 3, 4},
       {"\"Item 0\"", "\"Item 1\"", "\"Item 2\""}},
      {"prefixes differing in case are copied", {text("Item 1"), text("item 2")}, A, {2}, {"-"}},
      {"a fractional step is copied", {text("Item 1"), text("Item 2"), text("Item 4")}, A, {3}, {"-"}},
      {"sixteen trailing digits are no number", {text("a1234567890123456")}, A, {1}, {"-"}},
      {"a text of digits only is no number", {text("123")}, A, {1}, {"-"}},
      {"a running number under alternate is copied", {text("Item 1")}, FillMode::Alternate, {1}, {"-"}},
      {"mixed items are copied", {num(1), text("a")}, A, {2}, {"-"}},
      {"a formula among numbers is copied", {num(1), other()}, A, {2}, {"-"}},
      {"no items", {}, A, {1}, {"-"}},
  };
  for (const PlanCase& c : cases) {
    const FillPlan p = plan(c.items, c.mode);
    for (std::size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(shown(p.value_at(c.offsets[i])), c.expected[i]) << c.what << " at offset " << c.offsets[i];
  }
}

TEST(FillPlan, HugeOffsetsStayInsideTheirSeries) {
  const FillPlan names = plan(std::vector{text("Mon")}, FillMode::Auto);
  // The smallest int64 is -2^63, which leaves -1 modulo 7, so Monday steps back to Sunday. The
  // offset cannot be negated within int64, so the wrap has to work on it as it stands.
  EXPECT_EQ(shown(names.value_at(std::numeric_limits<std::int64_t>::min())), "\"Sun\"");
  const FillPlan numbered = plan(std::vector{text("x1")}, FillMode::Auto);
  // 1 - 11 is -10, and the number is shown without its sign.
  EXPECT_EQ(shown(numbered.value_at(-11)), "\"x10\"");
  // Built by hand, because plan() takes at most 15 trailing digits from a text and would not start
  // this high. The value 1e300 is held at the largest 64-bit unsigned number, since converting a
  // double beyond that range is undefined.
  FillPlan far{FillPlan::Numbered{"n", 1, 1e300, 1}};
  EXPECT_EQ(shown(far.value_at(0)), "\"n18446744073709551615\"");
}

TEST(FillPlan, TrailingNumbersAndTheLine) {
  const auto split = split_trailing_number("Q007");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->prefix, "Q");
  EXPECT_EQ(split->number, 7u);
  // The digit count includes leading zeros; it is what lets "Q07" go on as "Q08" while "Q7"
  // becomes "Q8".
  EXPECT_EQ(split->digits, 3u);
  EXPECT_FALSE(split_trailing_number("abc"));
  EXPECT_FALSE(split_trailing_number(""));
  // Fifteen digits is the longest run accepted, one less than the refused case in the table above.
  // Doubles hold every integer of that length exactly.
  EXPECT_TRUE(split_trailing_number("a123456789012345"));
  // The intercept is the fitted value at the first item, position 0, so 2, 4, 6 gives 2 + 2 *
  // position.
  const auto [intercept, slope] = best_fit(std::vector<double>{2, 4, 6});
  EXPECT_EQ(intercept, 2);
  EXPECT_EQ(slope, 2);
  // A single point has no spread in its positions to divide by, so its slope is set to 0.
  EXPECT_EQ(best_fit(std::vector<double>{7}).second, 0);
  EXPECT_EQ(round15(0.1 + 0.2), 0.3);
  EXPECT_EQ(round15(-0.0), -0.0);
}

struct RewriteCase {
  const char* what;
  std::string input;
  std::string expected;
};

// Only the parts without a $ shift. A:A has no row to move, so just its column changes, and inputs
// that are no formula or do not parse come back unchanged.
TEST(FillRewrite, CopiesShiftRelativeReferencesOnly) {
  // Each input copied 2 rows down and 3 columns right.
  const RewriteCase cases[] = {
      {"relative", "=A1", "=D3"},
      {"absolute", "=$A$1", "=$A$1"},
      {"absolute column", "=$A1", "=$A3"},
      {"absolute row", "=A$1", "=D$1"},
      {"an area and another sheet", "=SUM(Two!A1:B2)", "=SUM(Two!D3:E4)"},
      {"whole columns", "=SUM(A:A)", "=SUM(D:D)"},
      {"a constant", "12", "12"},
      {"a text", "abc", "abc"},
      {"a formula that does not parse", "=SUM(", "=SUM("},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(shift_input(c.input, 2, 3), c.expected) << c.what;
  // Row index 1 minus 2 is -1, so the reference turns into #REF! while the input stays a formula.
  EXPECT_EQ(shift_input("=A2", -2, 0), "=#REF!") << "off the grid";
  EXPECT_EQ(shift_input("=a1+1", 0, 0), "=a1+1") << "no offset keeps the text as typed";
}

// A fully relative reference swaps its distances from the source cell: B3 is 2 rows down and 1
// column right of A1, so it becomes 1 down and 2 right of D10, which is F11. With one $ nothing is
// swapped; the free part just moves by the 9 rows or 3 columns between the two cells, so $B3
// becomes $B12.
TEST(FillRewrite, TransposedCopiesTurnAboutTheirCell) {
  // Each input taken from A1 and placed at D10.
  const RewriteCase cases[] = {
      {"both relative turn", "=B3", "=F11"},
      {"absolute column: the row moves", "=$B3", "=$B12"},
      {"absolute row: the column moves", "=B$3", "=E$3"},
      {"absolute", "=$B$3", "=$B$3"},
      {"an area turns and reorders", "=SUM(B1:C3)", "=SUM(D11:F12)"},
      {"another sheet keeps its name", "=Two!B3", "=Two!F11"},
      {"whole rows move by the offset", "=SUM(2:2)", "=SUM(11:11)"},
      {"inside a function's arguments", "=IF(A2>0,B1,{1,2})", "=IF(E10>0,D11,{1,2})"},
      {"a constant", "7", "7"},
      {"empty", "", ""},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(transpose_input(c.input, 0, 0, 9, 3), c.expected) << c.what;
  // The cell lies 1,048,575 rows below A1; turned, that distance would count in columns, far more
  // than the grid has.
  EXPECT_EQ(transpose_input("=A1048576", 0, 0, 0, 0), "=#REF!") << "a row that turns past the last column";
}

// The block moves by 4 rows and 2 columns, so B1 becomes D5. The formulas in the table stay on
// Sheet1 and therefore gain the name Two. Unlike in a copy, $ does not hold a reference in place,
// because the cell it names has itself moved.
TEST(FillRewrite, MovesRewriteReferencesIntoTheBlock) {
  // B1:B2 of Sheet1 cut and pasted at D5 of Two.
  engine_formula::ReferenceMove move{"Sheet1", "Sheet1", "Two", {0, 1, 1, 1}, 4, 2, false};
  const struct {
    const char* what;
    std::string input;
    // No value means that the move does not touch this input, so there is nothing to write back.
    std::optional<std::string> expected;
  } cases[] = {
      {"a cell of the block", "=B1", "=Two!D5"},
      {"the whole block", "=SUM(B1:B2)", "=SUM(Two!D5:D6)"},
      {"an area half in the block stays", "=SUM(B1:B3)", std::nullopt},
      {"a cell outside", "=A1", std::nullopt},
      {"absolute references move too", "=$B$2", "=Two!$D$6"},
      {"a constant", "5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(move_input(c.input, move), c.expected) << c.what;
  // A moved formula keeps pointing at its old sheet for everything else.
  move.formula_moves = true;
  // The formula now stands on Two itself: B2 moved along and needs no sheet name as D6, while A1
  // stayed behind and must name Sheet1 to keep its target.
  EXPECT_EQ(move_input("=A1+B2", move), "=Sheet1!A1+D6");
}

}  // namespace
}  // namespace calc_core::fill
