// The workbook's sparklines: storing a sheet's groups (one sparkline per
// cell, emptied groups dropped, refusals changing nothing), resolving
// references to values and dates, sparklines under line and cell edits,
// sheet rename and removal, and the sheets whose sparklines show changed
// cells.
#include <random>

#include <gtest/gtest.h>

#include "chart/cell_set.h"
#include "engine_formula/parser/transform.h"
#include "sparkline/quick_ref.h"

#include "model_sheet/workbook/workbook.h"

namespace model_sheet::sparkline {
namespace {

using engine_formula::CellCoord;
using engine_formula::SheetId;
using engine_formula::StructuralOp;
using Values = std::vector<std::optional<double>>;
constexpr SheetId kSheet{0};
// Inside a Values list it marks one absent point; compared with a whole result it means there is
// no list at all. Values{kNone} and kNone are thus different answers.
constexpr auto kNone = std::nullopt;

SparklineGroup group(std::vector<Sparkline> list) { return SparklineGroup::make(SparklineKind::Line, std::move(list)); }

// A failing ASSERT_TRUE leaves only this helper; the calling test runs on.
void put(Workbook& wb, std::uint32_t row, std::uint32_t col, const char* text, SheetId sheet = kSheet) {
  ASSERT_TRUE(wb.set_input(CellCoord{sheet, row, col}, text));
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> cells(const Workbook& wb, SheetId sheet = kSheet) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const SparklineGroup& g : wb.sparkline_groups(sheet))
    for (const Sparkline& s : g.sparklines) out.emplace_back(s.row, s.col);
  return out;
}

TEST(SparklineGroups, SetKeepsTheLastSparklineOfACellAndDropsEmptiedGroups) {
  Workbook wb;
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {group({{0, 0, "A1"}})}));
  // A copy, since the stored list is replaced below and the old one is still needed for
  // comparison.
  const std::vector<SparklineGroup> before = wb.sparkline_groups(kSheet);

  // A cell keeps the last sparkline naming it, whether the earlier one stands in another group or
  // in the same list. So (1, 1) goes to `later` with D1:D3 and (2, 1) ends with F1:F3.
  SparklineGroup only_b2 = group({{1, 1, "C1:C3"}});
  SparklineGroup later = group({{1, 1, "D1:D3"}, {2, 1, "E1:E3"}, {2, 1, "F1:F3"}});
  later.kind = SparklineKind::Column;
  auto was = wb.set_sparkline_groups(kSheet, {only_b2, later});
  ASSERT_TRUE(was);
  EXPECT_EQ(*was, before) << "the previous list comes back";
  ASSERT_EQ(wb.sparkline_groups(kSheet).size(), 1u) << "the earlier group lost its only sparkline";
  EXPECT_EQ(wb.sparkline_groups(kSheet)[0].sparklines,
            (std::vector<Sparkline>{{1, 1, "D1:D3"}, {2, 1, "F1:F3"}}));

  // An empty list of groups clears the sheet, unlike a group with an empty list, which check_group
  // refuses.
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {}));
  EXPECT_TRUE(wb.sparkline_groups(kSheet).empty());
}

TEST(SparklineGroups, RefusalsChangeNothing) {
  Workbook wb;
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {group({{0, 0, "A1"}})}));
  const std::vector<SparklineGroup> before = wb.sparkline_groups(kSheet);

  // Sheet 7 does not exist and the group has no sparklines either; the reported code shows which
  // check comes first.
  auto unknown = wb.set_sparkline_groups(SheetId{7}, {group({})});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code(), "unknown_sheet") << "the sheet before any group";

  // The first group is valid and the second is not. Storing group by group would leave the first
  // one behind, so the whole list has to pass before it replaces the old one.
  auto bad = wb.set_sparkline_groups(kSheet, {group({{5, 5, "B1"}}), group({{0, 0, "(("}})});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), R"(invalid rule: sparkline: data "((")");
  EXPECT_EQ(wb.sparkline_groups(kSheet), before);
}

TEST(SparklineValues, CutToTheUsedRangeAndCapped) {
  Workbook wb;
  EXPECT_EQ(wb.sparkline_values("A1:A10", kSheet, false), Values{kNone}) << "empty sheet: one absent value";
  for (std::uint32_t r = 0; r < 4; ++r) put(wb, r, 0, std::to_string(r + 1).c_str());
  // The used range cuts the far end of a reference, so four filled rows turn A1:A10 into four
  // values. C6:C9 below lies wholly outside and still gives one absent value.
  EXPECT_EQ(wb.sparkline_values("A1:A10", kSheet, false), (Values{1, 2, 3, 4}));
  EXPECT_EQ(wb.sparkline_values(" =A:A ", kSheet, false), (Values{1, 2, 3, 4})) << "whole column";
  EXPECT_EQ(wb.sparkline_values("C6:C9", kSheet, false), Values{kNone}) << "never cut below its first row";

  // None of these is a single reference to an existing sheet, so they give no list rather than a
  // list of absent values.
  const struct {
    const char* text;
  } nothing[] = {{"(("}, {"A1+1"}, {"A1:A2,B1:B2"}, {"Nowhere!A1:A3"}, {"SUM(A1:A3)"}};
  for (const auto& c : nothing) EXPECT_EQ(wb.sparkline_values(c.text, kSheet, false), kNone) << c.text;

  Workbook full;
  // One filled cell at KN300 stretches the used range to 300 by 300, so nothing is cut before
  // counting: 300 x 300 = 90,000 cells is over the cap, 300 x 218 = 65,400 is under it.
  put(full, 299, 299, "1");
  EXPECT_EQ(full.sparkline_values("A1:KN300", kSheet, false), kNone) << "90,000 cells";
  EXPECT_TRUE(full.sparkline_values("A1:KN218", kSheet, false)) << "65,400 cells";
  // Rows times columns would wrap a 32-bit count.
  put(full, engine_formula::LAST_ROW, engine_formula::LAST_COL, "1");
  // 2^20 rows times 2^14 columns is 2^34, which leaves 0 in 32 bits and would pass the cap. The
  // filled last cell keeps the used range from cutting these references first.
  EXPECT_EQ(full.sparkline_values("1:1048576", kSheet, false), kNone);
  EXPECT_EQ(full.sparkline_values("A:XFD", kSheet, false), kNone);
}

TEST(SparklineValues, HiddenRowsLogicalsTextsAndOtherSheets) {
  Workbook wb;
  const char* inputs[] = {"1", "TRUE", "x", "=NA()", "5"};
  for (std::uint32_t r = 0; r < 5; ++r) put(wb, r, 0, inputs[r]);
  // TRUE counts as 1; a text and an error give an absent point but keep their place.
  EXPECT_EQ(wb.sparkline_values("A1:A5", kSheet, false), (Values{1, 1, kNone, kNone, 5}));
  RowInfo hidden;
  hidden.hidden = true;
  // Row index 2 holds the text x. Once hidden, its place goes too and five points become four,
  // unless the last argument is true.
  ASSERT_TRUE(wb.set_row_info(kSheet, 2, hidden));
  EXPECT_EQ(wb.sparkline_values("A1:A5", kSheet, false), (Values{1, 1, kNone, 5}));
  EXPECT_EQ(wb.sparkline_values("A1:A5", kSheet, true), (Values{1, 1, kNone, kNone, 5}));

  auto other = wb.add_sheet("Data");
  ASSERT_TRUE(other);
  put(wb, 0, 1, "9", other->sheet);
  EXPECT_EQ(wb.sparkline_values("data!B1", kSheet, false), Values{9}) << "qualifier in another case";
}

TEST(SparklineData, DatesPaddedToTheValuesAndDroppedWhenTheyDoNotResolve) {
  Workbook wb;
  for (std::uint32_t r = 0; r < 5; ++r) put(wb, r, 0, std::to_string(r).c_str());
  for (std::uint32_t r = 0; r < 3; ++r) put(wb, r, 1, std::to_string(45000 + r).c_str());
  // A1:A5 gives five values for three dates, so two absent dates are added. The broken middle text
  // still gets an entry, so entry i belongs to sparkline i.
  SparklineGroup g = group({{0, 3, "A1:A5"}, {1, 3, "(("}, {2, 3, "A1:A2"}});
  g.date_range = "B1:B3";
  const std::vector<SparklineData> data = wb.sparkline_data(kSheet, g);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].values, (Values{0, 1, 2, 3, 4}));
  EXPECT_EQ(data[0].dates, (Values{45000, 45001, 45002, kNone, kNone}));
  EXPECT_EQ(data[1].values, Values{}) << "a data text that does not parse shows nothing";
  EXPECT_EQ(data[2].dates, (Values{45000, 45001, 45002})) << "a longer date list stays whole";
  g.date_range = "Gone!B1:B3";
  EXPECT_EQ(wb.sparkline_data(kSheet, g)[0].dates, kNone);
}

TEST(SparklineShift, LineEditsMoveAndRemoveSparklines) {
  Workbook wb;
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {group({{3, 1, "A4:A4"}}), group({{5, 1, "Sheet1!A6:C6"}})}));
  // Deleting row index 3 takes the first sparkline and its group with it. The second moves from
  // row index 5 to 4, and its reference follows from A6:C6 to A5:C5.
  ASSERT_TRUE(wb.delete_rows(kSheet, 3, 1));
  ASSERT_EQ(wb.sparkline_groups(kSheet).size(), 1u) << "the group of the deleted row went";
  EXPECT_EQ(wb.sparkline_groups(kSheet)[0].sparklines, (std::vector<Sparkline>{{4, 1, "Sheet1!A5:C5"}}));

  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {group({{engine_formula::LAST_ROW, 0, "A1"}, {2, 0, "A1"}})}));
  // The row inserted at the top pushes the sparkline in the last row out; the other moves from row
  // index 2 to 3 and becomes the first in the list.
  ASSERT_TRUE(wb.insert_rows(kSheet, 0, 1));
  EXPECT_EQ(cells(wb), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 0}})) << "pushed off the grid";
  EXPECT_EQ(wb.sparkline_groups(kSheet)[0].sparklines[0].data, "A2");
}

TEST(SparklineShift, DeletedSourceBecomesRefAndAShiftMovesInsideItsBandOnly) {
  Workbook wb;
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {group({{0, 5, "Sheet1!A2:A4"}, {6, 1, "B1:B3"}, {6, 2, "C1:C3"}})}));
  // Sheet rows 2 to 4 are all of A2:A4, so that reference is lost while its sparkline in the first
  // row stays. The other two move up from row index 6 to 3.
  ASSERT_TRUE(wb.delete_rows(kSheet, 1, 3));
  const auto& list = wb.sparkline_groups(kSheet)[0].sparklines;
  EXPECT_EQ(list[0].data, "#REF!") << "the sparkline stays";
  EXPECT_EQ(wb.sparkline_data(kSheet, wb.sparkline_groups(kSheet)[0])[0].values, Values{});

  // Rows 3.. of columns A-B shift down by two.
  ASSERT_TRUE(wb.shift_cells(kSheet, StructuralOp{StructuralOp::Kind::InsertRows, 1, 2}, 0, 1));
  // Only (3, 1) lies both in columns 0 to 1 and below the insertion, so it goes to row 5; (3, 2)
  // is outside the columns.
  EXPECT_EQ(cells(wb), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 5}, {5, 1}, {3, 2}}));
}

TEST(SparklineSheets, RenameRemoveAndDuplicate) {
  Workbook wb;
  auto data = wb.add_sheet("Data");
  ASSERT_TRUE(data);
  const SheetId other = data->sheet;
  // The rename matches qualifiers in any case and writes a changed text plainly, without its
  // blanks and equals sign. The text without a qualifier is left alone.
  SparklineGroup g = group({{0, 0, "data!A1:A3"}, {1, 0, " =DATA!B1:B3 "}, {2, 0, "A1:A3"}});
  g.date_range = "Data!C1:C3";
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {g}));
  ASSERT_TRUE(wb.rename_sheet(other, "Figures"));
  const SparklineGroup& renamed = wb.sparkline_groups(kSheet)[0];
  EXPECT_EQ(renamed.sparklines[0].data, "Figures!A1:A3");
  EXPECT_EQ(renamed.sparklines[1].data, "Figures!B1:B3");
  EXPECT_EQ(renamed.sparklines[2].data, "A1:A3");
  EXPECT_EQ(renamed.date_range, "Figures!C1:C3");

  auto copy = wb.duplicate_sheet(kSheet, "Copy");
  ASSERT_TRUE(copy);
  // These references name another sheet or none, so the copy's are identical to the original's.
  EXPECT_EQ(wb.sparkline_groups(copy->sheet), wb.sparkline_groups(kSheet));

  ASSERT_TRUE(wb.remove_sheet(other));
  const SparklineGroup& broken = wb.sparkline_groups(kSheet)[0];
  EXPECT_EQ(broken.sparklines[0].data, "#REF!");
  EXPECT_EQ(broken.sparklines[1].data, "#REF!");
  EXPECT_EQ(broken.sparklines[2].data, "A1:A3");
  EXPECT_EQ(broken.date_range, "#REF!");
}

TEST(SparklineSheets, DuplicatePointsTheCopyAtItself) {
  Workbook wb;
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {group({{0, 0, "Sheet1!A1:A3"}})}));
  auto copy = wb.duplicate_sheet(kSheet, "Copy");
  ASSERT_TRUE(copy);
  EXPECT_EQ(wb.sparkline_groups(copy->sheet)[0].sparklines[0].data, "Copy!A1:A3");
  EXPECT_EQ(wb.sparkline_groups(kSheet)[0].sparklines[0].data, "Sheet1!A1:A3");
}

TEST(SparklineSheets, SheetsWhoseSparklinesShowChangedCells) {
  Workbook wb;
  auto data = wb.add_sheet("Data");
  ASSERT_TRUE(data);
  const SheetId other = data->sheet;
  // 1+1 and the unknown sheet cover no cells and must not hide the area between them. The date
  // range has no qualifier, so 5:5 means row index 4 of the host sheet.
  SparklineGroup g = group({{0, 0, "1+1"}, {1, 0, "Data!B2:C3"}, {2, 0, "Nowhere!A1"}});
  g.date_range = "5:5";
  ASSERT_TRUE(wb.set_sparkline_groups(kSheet, {g}));
  ASSERT_TRUE(wb.set_sparkline_groups(other, {group({{0, 5, "A:A"}})}));
  // The workbook has no filled cells, so areas match as written, uncut: row 1000 still hits A:A.
  // In the last case the first cell hits Data and the second Sheet1, yet Sheet1 comes first in the
  // result.
  const struct {
    const char* desc;
    std::vector<CellCoord> cells;
    std::vector<SheetId> expected;
  } cases[] = {
      {"nothing changed", {}, {}},
      {"inside another sheet's area", {{other, 2, 2}}, {kSheet}},
      {"beside it", {{other, 3, 3}}, {}},
      {"a whole column on its own sheet", {{other, 1000, 0}}, {other}},
      {"whole rows of the date range", {{kSheet, 4, 9000}}, {kSheet}},
      {"both, in tab order", {{other, 0, 0}, {other, 1, 1}}, {kSheet, other}},
  };
  for (const auto& c : cases) EXPECT_EQ(wb.sheets_with_sparklines_on(c.cells), c.expected) << c.desc;
}

// The quick reading of plain texts agrees with the parser on random texts
// built from plain and awkward pieces: whatever it accepts (with a
// qualifier the parser reads as a sheet's) the parser reads as one
// reference over the same rectangle of the same sheet.
TEST(SparklineQuickRef, AgreesWithTheParser) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("My data"));
  ASSERT_TRUE(wb.add_sheet("it's"));
  const char* qualifiers[] = {"", "Sheet1!", "sheet1!", "'My data'!", "'it''s'!", "Nowhere!", "TRUE!", "A1!",
                              "R1C1!", "_x!", "1a!", "'open!", "S p!", "'Sheet1'!", "!"};
  // XFD1048576 is the last cell of the grid; XFE1 is one column and A1048577 one row past it.
  const char* cells[] = {"A1",   "$B$2", "XFD1048576", "XFE1", "A0",    "A01", "a1", "AAAA1",
                         "Z$9",  "$C3",  "A1048577",   "B",    "12",    "A 1", "",   "E5"};
  const char* around[] = {"", " ", "=", " = ", "\t"};
  // A fixed seed and plain remainders give the same texts on every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  int quick = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::string(pick(around)) + pick(qualifiers) + pick(cells);
    if (rng() % 2) text += std::string(":") + pick(cells);
    if (rng() % 8 == 0) text += pick(around);
    const std::optional<QuickRef> q = quick_ref(text);
    // A refusal is no failure: the test checks only that what quick_ref accepts is right.
    if (!q) continue;
    QualifierSheets sheets(wb.engine);
    const QualifierSheets::Answer a = q->qualifier.empty() ? QualifierSheets::Answer{true, SheetId{0}}
                                                           : sheets.lookup(q->qualifier);
    if (!a.known) continue;
    ++quick;
    const std::optional<engine_formula::Expr> e = parse_ref(text);
    ASSERT_TRUE(e) << text;
    const engine_formula::Reference* ref = e->as<engine_formula::Expr::Reference>();
    ASSERT_TRUE(ref) << text;
    // Random corners may come reversed, as in E5:A1, so both sides must order them the same way.
    EXPECT_EQ(chart::covered_rect(*ref), q->rect) << text;
    const std::optional<SheetId> sheet = ref->sheet ? wb.engine.sheet_id(*ref->sheet) : std::optional(SheetId{0});
    EXPECT_EQ(sheet, a.sheet) << text;
  }
  // Without this floor a quick_ref that refused everything would pass, as the loop would compare
  // nothing.
  EXPECT_GT(quick, 1000);
}

// The quick rewrite under inserted rows and columns gives the parser's
// rewrite, printed, on random plain texts, insertions and host sheets.
TEST(SparklineQuickRef, InsertionsAgreeWithTheParser) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("My data"));
  const char* qualifiers[] = {"", "Sheet1!", "sheet1!", "'My data'!", "'Sheet1'!", "Nowhere!", "'my data'!"};
  // Cells at the far edge are pushed off by an insertion; XFC1048575 still fits after one step but
  // not after two.
  const char* cells[] = {"A1", "$B$2", "C$3", "$D4", "XFD1048576", "XFC1048575", "E5", "J10", "A1048576", "XFD1"};
  std::mt19937 rng(11);
  const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  int quick = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::string(pick(qualifiers)) + pick(cells);
    if (rng() % 3) text += std::string(":") + pick(cells);
    const bool rows = rng() % 2;
    const std::uint32_t at = rng() % 12, count = 1 + rng() % 3;
    const engine_formula::CellShift shift(
        StructuralOp{rows ? StructuralOp::Kind::InsertRows : StructuralOp::Kind::InsertCols, at, count});
    const SheetId host{static_cast<std::uint32_t>(rng() % 2)}, edited{static_cast<std::uint32_t>(rng() % 2)};
    const std::optional<QuickRef> q = quick_ref(text);
    if (!q) continue;
    QualifierSheets sheets(wb.engine);
    // A text without a qualifier refers to the host sheet, so it takes part only when the host is
    // also the edited sheet.
    QualifierSheets::Answer a{true, host, true};
    if (!q->qualifier.empty()) a = sheets.lookup(q->qualifier);
    if (!a.known || a.sheet != edited) continue;
    const std::optional<std::string> fast = quick_insert(text, *q, a.canonical, shift);
    if (!fast) continue;
    ++quick;
    const std::optional<engine_formula::Expr> e = parse_ref(text);
    ASSERT_TRUE(e) << text;
    const engine_formula::Expr moved = engine_formula::transform::adjust_references_shift(
        *e, std::string(*wb.engine.sheet_name(host)), std::string(*wb.engine.sheet_name(edited)), shift);
    std::string literal = moved.to_string();
    // Drops the equals sign that may lead the printed expression, since the quick rewrite has
    // none.
    literal.erase(0, literal.find_first_not_of('='));
    // A reference the insertion leaves in place keeps its text as typed: sheet1!A1 with rows added
    // at 5 must not take on the printed spelling.
    if (moved == *e) literal = text;
    EXPECT_EQ(*fast, literal) << text << (rows ? " rows " : " cols ") << at << "+" << count;
  }
  EXPECT_GT(quick, 1000);
}

}  // namespace
}  // namespace model_sheet::sparkline
