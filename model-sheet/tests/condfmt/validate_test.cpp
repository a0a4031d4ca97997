// Validation checks: verdicts of typed input (blanks, whole numbers, text
// lengths in code points, list entries against typed texts, failing bounds,
// alerts and their default message, custom formulas seeing the candidate),
// list entries and drop-down texts, the invalid cells in row order within
// `max`, and the overlay's reads of the candidate cell.
#include <gtest/gtest.h>

#include <string>

#include "engine_formula/eval/evaluator.h"
#include "model_sheet/condfmt/validate.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace ef = engine_formula;
using ef::CellCoord;
using ef::CellRect;
using ef::SheetId;
using ef::Value;

// Fills a fresh workbook, attaches validations to its first sheet and asks for verdicts, drop-down
// entries or the cells that break a rule. Small builders keep each table row to a kind and its
// formulas. Rules get in by two roads: set_validations, which checks them, and a direct write to
// the sheet data, which also lets in formulas that do not parse. The last test goes below the
// workbook to the overlay, which answers engine reads as if one cell held another value, and then
// shows the same effect through a custom rule.
constexpr SheetId kSheet{0};
constexpr std::string_view kDefault =
    "This value doesn't match the data validation restrictions defined for this cell.";

// The text is taken as typed: "'5" stores the text 5, "=1/0" a formula, and "" leaves the cell
// blank. A failed ASSERT_TRUE ends only this helper, and the calling test runs on without the
// cell.
void put(Workbook& wb, std::uint32_t row, std::uint32_t col, std::string_view text) {
  ASSERT_TRUE(wb.set_input(CellCoord{kSheet, row, col}, text));
}

// The default range is A1 alone, the cell the verdict table types into. Fields not set here keep
// their defaults, among them an alert that is shown and has the Stop style.
DataValidation rule(ValidationKind kind, std::vector<CellRect> ranges = {{0, 0, 0, 0}}) {
  DataValidation v;
  v.ranges = std::move(ranges);
  v.kind = std::move(kind);
  return v;
}

// The comparing kinds share one template and differ only in I, so the index picks the kind: 0 is
// whole number, 1 decimal, 2 date and 4 text length. Without f2 the second bound is absent, which
// is not the same as an empty text.
template <std::size_t I>
ValidationKind compare(CompareOp op, std::string f1, std::optional<std::string> f2 = std::nullopt) {
  return ValidationKind(validation_kind::Comparison<I>{op, std::move(f1), std::move(f2)});
}

// Each value is read as if typed, so "5" is an entry for the number 5 and "'007" one for the text
// 007.
ValidationKind literal(std::vector<std::string> values) {
  return ValidationKind(validation_kind::List{ListSource(ListSource::Literal{std::move(values)})});
}
// Formulas are passed without a leading "=", the form in which a checked rule stores them.
ValidationKind source(std::string formula) {
  return ValidationKind(validation_kind::List{ListSource(ListSource::Formula{std::move(formula)})});
}

TEST(ValidateInput, Verdicts) {
  const struct {
    const char* desc;
    ValidationKind kind;
    // Settles empty input. Two spaces are a text and "=Z99" over an empty cell gives the number 0,
    // so both go on to be judged against the bounds whatever this says.
    bool allow_blank;
    // Read as cell input before it is judged. "1/1/2025" becomes the serial 45658, within 45000 to
    // 46000 and not above 46000. "caf\xC3\xA9s" is six bytes but five code points, so a length of
    // 5 accepts it. "=0.1+0.2" matches the entry 0.3 because the two agree to 15 digits.
    std::string_view input;
    // A bound that fails to parse or gives an error refuses the input, while an input formula that
    // does not parse is let through by the rule. A bound of text "4" counts as the number 4, yet a
    // candidate typed as "'5" stays text and fails.
    bool ok;
  } cases[] = {
      {"blank refused", compare<0>(CompareOp::Between, "1", "10"), false, "", false},
      {"blank allowed", compare<0>(CompareOp::Between, "1", "10"), true, "", true},
      {"spaces are text", compare<0>(CompareOp::Between, "1", "10"), true, "  ", false},
      {"formula of an empty cell is 0", compare<0>(CompareOp::Equal, "0"), false, "=Z99", true},
      {"whole 2.5", compare<0>(CompareOp::Between, "1", "10"), true, "2.5", false},
      {"whole 3", compare<0>(CompareOp::Between, "1", "10"), true, "3", true},
      {"word fails whole", compare<0>(CompareOp::GreaterThan, "0"), true, "abc", false},
      {"word fails decimal", compare<1>(CompareOp::GreaterThan, "0"), true, "abc", false},
      {"text five passes decimal? no", compare<1>(CompareOp::GreaterThan, "0"), true, "'5", false},
      {"date as whole", compare<0>(CompareOp::Between, "45000", "46000"), true, "1/1/2025", true},
      {"date before", compare<2>(CompareOp::GreaterThan, "46000"), true, "1/1/2025", false},
      {"accented five letters", compare<4>(CompareOp::Equal, "5"), true, "caf\xC3\xA9s", true},
      {"number by general text", compare<4>(CompareOp::Equal, "4"), true, "1.25", true},
      {"error refused by length", compare<4>(CompareOp::GreaterThan, "0"), true, "#N/A", false},
      {"bound does not parse", compare<1>(CompareOp::GreaterThan, "((1"), true, "5", false},
      {"bound is an error", compare<1>(CompareOp::GreaterThan, "1/0"), true, "5", false},
      {"bound is a number text", compare<1>(CompareOp::GreaterThan, "\"4\""), true, "5", true},
      {"list upper-cased", literal({"Apple", "5"}), true, "APPLE", true},
      {"list literal number", literal({"Apple", "5"}), true, "5", true},
      {"list no match", literal({"Apple", "5"}), true, "Pear", false},
      {"list 15 digits", literal({"0.3"}), true, "=0.1+0.2", true},
      {"list error never", literal({"#N/A"}), true, "#N/A", false},
      {"list blank entry keeps blank", literal({" Apple"}), true, "Apple", false},
      {"list empty source", source("$Z$1:$Z$5"), true, "x", false},
      {"list of a text 5 cell", source("$C$1"), true, "5", false},
      {"custom sees candidate", ValidationKind(validation_kind::Custom{"A1>10"}), true, "11", true},
      {"custom sees candidate 2", ValidationKind(validation_kind::Custom{"A1>10"}), true, "9", false},
      {"custom text TRUE refused", ValidationKind(validation_kind::Custom{"\"TRUE\""}), true, "1", false},
      {"custom not parsing", ValidationKind(validation_kind::Custom{"(("}), true, "1", false},
      {"input formula not parsing", compare<0>(CompareOp::Equal, "1"), true, "=((", true},
  };
  // A new workbook for each row keeps the rule of one case out of the next.
  for (const auto& c : cases) {
    Workbook wb;
    // Read by the row with the source $C$1: a typed 5 is a number and does not match a cell that
    // holds the text 5, although it matches the literal entry "5".
    put(wb, 0, 2, "'5");  // C1 holds the text 5
    DataValidation v = rule(c.kind);
    v.allow_blank = c.allow_blank;
    // Set in place: the list's check would refuse the texts that do not
    // parse, which a check must still answer.
    (*wb.sheet_data_mut(kSheet))->validations = {v};
    const auto r = wb.validate_input(CellCoord{kSheet, 0, 0}, c.input);
    // Two layers: r itself fails when the question cannot be put, as for an unknown sheet, and
    // r->ok carries the verdict.
    ASSERT_TRUE(r) << c.desc;
    EXPECT_EQ(r->ok, c.ok) << c.desc;
    // The index of the governing rule is reported for accepted input as well as for refused input.
    EXPECT_EQ(r->rule, 0u) << c.desc;
  }
}

TEST(ValidateInput, AlertsAndGoverningRule) {
  Workbook wb;
  // The three rules share one condition and "2" breaks each of them, so the results differ only
  // through the alert settings.
  DataValidation first = rule(compare<0>(CompareOp::Equal, "1"), {{0, 0, 0, 0}});
  first.error_style = ErrorStyle::Warning;
  DataValidation titled = rule(compare<0>(CompareOp::Equal, "1"), {{1, 0, 1, 0}});
  titled.error_title = "Careful";
  // An empty message is a message: it comes back as "" while the first rule, which has none, gets
  // the default text.
  titled.error_message = "";
  DataValidation quiet = rule(compare<0>(CompareOp::Equal, "1"), {{2, 0, 2, 0}});
  quiet.show_error = false;
  ASSERT_TRUE(wb.set_validations(kSheet, {first, titled, quiet}));
  const auto a = wb.validate_input(CellCoord{kSheet, 0, 0}, "2");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (ValidationResult{false, 0u, ErrorStyle::Warning, std::nullopt, std::string(kDefault)}));
  const auto b = wb.validate_input(CellCoord{kSheet, 1, 0}, "2");
  EXPECT_EQ(*b, (ValidationResult{false, 1u, ErrorStyle::Stop, std::string("Careful"), std::string()}));
  const auto c = wb.validate_input(CellCoord{kSheet, 2, 0}, "2");  // alert off: accepted
  EXPECT_EQ(*c, (ValidationResult{true, 2u, std::nullopt, std::nullopt, std::nullopt}));
  // J10 lies under no rule, so the result is the default one: accepted, with no rule index.
  const auto none = wb.validate_input(CellCoord{kSheet, 9, 9}, "2");
  EXPECT_EQ(*none, ValidationResult{});
  // The workbook has no sheet 4, which is an error rather than an accepted input.
  EXPECT_FALSE(wb.validate_input(CellCoord{SheetId{4}, 0, 0}, "2"));
  EXPECT_EQ(kDefault.size(), 80u);
}

TEST(ListEntries, LiteralAndFormulaSources) {
  Workbook wb;
  put(wb, 0, 3, "10");
  // D2 stays blank and blanks give no entry, so D3 becomes the second entry of $D$1:$D$3.
  put(wb, 1, 3, "");
  put(wb, 2, 3, "x");
  put(wb, 3, 3, "=1/0");
  put(wb, 4, 3, "1234.5");
  CellStyle two_places;
  // Entries from cells show the cell's number format, so 1234.5 reads "1,234.50". Literal entries
  // have no cell and use the general form, where "2.50" reads "2.5".
  two_places.number_format = "#,##0.00";
  ASSERT_TRUE(wb.set_style(CellCoord{kSheet, 4, 3}, wb.intern_style(two_places)));
  put(wb, 0, 5, "a");
  put(wb, 1, 5, "b");
  ASSERT_TRUE(wb.add_sheet("Other"));
  // Relies on the sheet added just above getting the id 1.
  ASSERT_TRUE(wb.set_input(CellCoord{SheetId{1}, 1, 0}, "far"));
  const struct {
    const char* desc;
    ValidationKind kind;
    // The cell that opens the drop-down. Relative references move with its distance from the
    // rule's first cell: the rule starts at A1, so from A2 the source F1 reads F2 and gives "b".
    CellCoord cell;
    std::vector<std::string> texts;
  } cases[] = {
      {"duplicates stay", literal({"Yes", "No", "Yes"}), {kSheet, 0, 0}, {"Yes", "No", "Yes"}},
      {"numbers general", literal({"1", "2.50"}), {kSheet, 0, 0}, {"1", "2.5"}},
      {"percent as fraction", literal({"50%"}), {kSheet, 0, 0}, {"0.5"}},
      {"formula text kept", literal({"=A1", ""}), {kSheet, 0, 0}, {"=A1", ""}},
      {"apostrophe dropped", literal({"'007"}), {kSheet, 0, 0}, {"007"}},
      {"cells as shown", source("$D$1:$D$5"), {kSheet, 0, 0}, {"10", "x", "#DIV/0!", "1,234.50"}},
      {"relative moves", source("F1"), {kSheet, 1, 0}, {"b"}},
      {"relative at anchor", source("F1"), {kSheet, 0, 0}, {"a"}},
      {"other sheet's used range", source("Other!$A:$A"), {kSheet, 0, 0}, {"far"}},
      {"array constant", source("{1,2,3}"), {kSheet, 0, 0}, {"1", "2", "3"}},
      {"error value", source("1/0"), {kSheet, 0, 0}, {"#DIV/0!"}},
      {"not parsing", source("(("), {kSheet, 0, 0}, {}},
      {"outside the used range", source("$Q$100:$Q$200"), {kSheet, 0, 0}, {}},
      {"text with commas", source("\"a,b\""), {kSheet, 0, 0}, {"a,b"}},
  };
  // The rule is written straight into the sheet data because the case "((" would not get past the
  // check. Its range A1:A10 covers each cell asked about.
  for (const auto& c : cases) {
    (*wb.sheet_data_mut(kSheet))->validations = {rule(c.kind, {{0, 0, 9, 0}})};
    EXPECT_EQ(wb.list_values(c.cell), c.texts) << c.desc;
  }
  // Entries from cells carry their cell; literal ones none.
  const auto entries = wb.list_entries(rule(source("$D$1:$D$3"), {{0, 0, 0, 0}}), CellCoord{kSheet, 0, 0});
  ASSERT_EQ(entries.size(), 2u);
  // Row 2 is D3: the entry keeps its real position in the sheet, not its place in the list.
  EXPECT_EQ(entries[1].cell, (CellCoord{kSheet, 2, 3}));
  // list_items gives the values behind the shown texts, here the number 10 and not "10".
  EXPECT_EQ(Workbook::list_items(entries)[0], Value::number(10));
  // A cell under another kind of rule, or none, has no drop-down.
  ASSERT_TRUE(wb.set_validations(kSheet, {rule(compare<0>(CompareOp::Equal, "1"))}));
  EXPECT_TRUE(wb.list_values(CellCoord{kSheet, 0, 0}).empty());
  EXPECT_TRUE(wb.list_values(CellCoord{kSheet, 5, 5}).empty());
}

TEST(InvalidCells, RowOrderWithinMax) {
  Workbook wb;
  for (std::uint32_t r = 0; r < 10; ++r) {
    put(wb, r, 0, std::to_string(r));      // A: 0..9
    put(wb, r, 1, std::to_string(r * 2));  // B: even numbers
  }
  put(wb, 3, 0, "");  // a blank is never listed
  // Stored out of row order: B first, A second; A is used to row 10 only.
  const DataValidation odd_b = rule(ValidationKind(validation_kind::Custom{"MOD(B1,4)=0"}), {{0, 1, 9, 1}});
  // Reaches down to the last row of the sheet, yet only filled cells can be listed. It fails for
  // the values 5 to 9, in A6 to A10.
  DataValidation small_a = rule(compare<0>(CompareOp::LessThan, "5"), {{0, 0, 1048575, 0}});
  small_a.show_error = false;  // still reported
  ASSERT_TRUE(wb.set_validations(kSheet, {odd_b, small_a}));
  using Cells = std::vector<CellCoord>;
  auto at = [](std::uint32_t r, std::uint32_t c) { return CellCoord{kSheet, r, c}; };
  // The formula of B's rule moves down with the row, so row r tests MOD(2r,4), which is not 0 for
  // odd r. Merging both rules by row, then column, puts A6 before B6 although B's rule is stored
  // first.
  const Cells all{at(1, 1), at(3, 1), at(5, 0), at(5, 1), at(6, 0), at(7, 0), at(7, 1), at(8, 0), at(9, 0), at(9, 1)};
  EXPECT_EQ(wb.invalid_cells(kSheet, 100), all);
  // Each cut must be a prefix of the full list. Working through one rule after the other and
  // stopping at max would return B's cells first; a max of 3 ends between A6 and B6, inside one
  // row.
  for (std::size_t max : {0u, 1u, 3u, 4u, 9u}) {
    EXPECT_EQ(wb.invalid_cells(kSheet, max), Cells(all.begin(), all.begin() + max)) << max;
  }
  // Overlapping ranges of one rule list a cell once.
  ASSERT_TRUE(wb.set_validations(kSheet, {rule(compare<0>(CompareOp::LessThan, "5"), {{0, 0, 9, 0}, {5, 0, 6, 0}})}));
  // A6 and A7 lie in both ranges and still appear once.
  EXPECT_EQ(wb.invalid_cells(kSheet, 100), (Cells{at(5, 0), at(6, 0), at(7, 0), at(8, 0), at(9, 0)}));
  // A list rule whose source does not move is gathered once; one that moves
  // per cell.
  put(wb, 0, 5, "2");
  put(wb, 1, 5, "4");
  ASSERT_TRUE(wb.set_validations(kSheet, {rule(source("$F$1:$F$2"), {{0, 1, 9, 1}})}));
  // The list allows 2 and 4 while B holds 0, 2, 4, 6, 8, so rows 0, 3 and 4 are the first three to
  // fail.
  EXPECT_EQ(wb.invalid_cells(kSheet, 3), (Cells{at(0, 1), at(3, 1), at(4, 1)}));
  ASSERT_TRUE(wb.set_validations(kSheet, {rule(source("A1"), {{0, 1, 9, 1}})}));  // B(n) must equal A(n)
  // With B1 as the first cell, A1 moves along and B(r) is compared with A(r). Since 2r equals r
  // only at 0, rows 1 and 2 come first.
  EXPECT_EQ(wb.invalid_cells(kSheet, 2), (Cells{at(1, 1), at(2, 1)}));
  Workbook empty;
  EXPECT_TRUE(empty.invalid_cells(kSheet, 10).empty());
}

TEST(Overlay, CandidateCellIsReadEverywhere) {
  Workbook wb;
  put(wb, 0, 0, "1");
  put(wb, 4, 0, "5");
  // The candidate in A3, a cell the engine holds nothing in, and in C9 past
  // the used range.
  for (const CellCoord cell : {CellCoord{kSheet, 2, 0}, CellCoord{kSheet, 8, 2}}) {
    // The second round expects no trace of A3 in its reads, so an overlay has to leave the engine
    // as it was.
    const rules::Overlay overlay(Value::number(100), wb.engine, cell);
    EXPECT_EQ(overlay.value(cell), Value::number(100));
    EXPECT_FALSE(overlay.is_subtotal_cell(cell));
    const auto used = overlay.used_range(kSheet);
    ASSERT_TRUE(used);
    // The engine alone ends at A5. A3 lies within that, so the last row stays 4, while C9
    // stretches the range to row 8 and column 2.
    EXPECT_EQ(used->last_row, std::max(4u, cell.row));
    EXPECT_EQ(used->last_col, std::max(0u, cell.col));
    // Sparse and bulk reads hand the candidate out.
    const ef::RangeRef range(kSheet, 0, 0, 9, 2);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    // The cursor of read_stored, which advances it past what was handed out. The loop therefore
    // passes it back unchanged until a read returns 0.
    ef::CellCoord from{kSheet, 0, 0};
    std::array<ef::StoredValue, 2> buffer;  // small, so reads resume mid-range
    while (std::size_t n = overlay.read_stored(range, from, buffer)) {
      // Empty values are passed over, so the test does not settle whether a read may hand them
      // out.
      for (std::size_t i = 0; i < n; ++i)
        if (!buffer[i].value->is_empty()) seen.emplace_back(buffer[i].row, buffer[i].col);
    }
    // Reads are expected by row, then column. The candidate is added last here, and A3 belongs
    // between A1 and A5, hence the sort.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want{{0, 0}, {4, 0}, {cell.row, cell.col}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(seen, want);
  }
  // A rule formula summing over the candidate's column sees it.
  ASSERT_TRUE(wb.set_validations(kSheet, {rule(ValidationKind(validation_kind::Custom{"SUM($A:$A)=106"}),
                                               {{2, 0, 2, 0}})}));
  // 1 + 100 + 5 is 106, with the candidate counted once in A3; 99 gives 105 and fails.
  EXPECT_TRUE(wb.validate_input(CellCoord{kSheet, 2, 0}, "100")->ok);
  EXPECT_FALSE(wb.validate_input(CellCoord{kSheet, 2, 0}, "99")->ok);
}

}  // namespace
}  // namespace model_sheet
