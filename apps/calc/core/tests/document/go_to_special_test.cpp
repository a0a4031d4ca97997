// Go To Special over small sheets: each kind's cells as rectangles, the
// used-range cut, the limits, and the difference kinds against a literal
// cell-by-cell comparison on random sheets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "doc_support.h"
#include "document/handlers/fill.h"

namespace calc_core {
namespace {

using go_to::GoToKind;
using go_to::GoToTypes;
using testing::at;

// Writes zero-based, inclusive corners as "row,column:row,column" with a space after each
// rectangle, the last one too. An empty string means that nothing was selected.
std::string text(const std::vector<Rect>& rects) {
  std::string out;
  for (const Rect& r : rects)
    out += std::to_string(r.r0) + "," + std::to_string(r.c0) + ":" + std::to_string(r.r1) + "," + std::to_string(r.c1) + " ";
  return out;
}

// Returns the error's text in place of the cells, so a table line can expect either. A default
// Rect is the single cell A1, which searches the used part of the sheet instead of just that cell.
std::string go(const CalcDocument& doc, Rect range, std::uint32_t row, std::uint32_t col, GoToKind kind,
               GoToTypes types = {}, bool all = false) {
  auto r = doc.go_to_special(SheetId{0}, range, row, col, kind, types, all);
  return r ? text(*r) : r.error().to_string();
}

TEST(GoToSpecial, Kinds) {
  CalcDocument empty;
  // On an empty sheet each of these kinds answers with no rectangles rather than an error.
  for (int k = 0; k <= static_cast<int>(GoToKind::DataValidation); ++k)
    EXPECT_EQ(go(empty, Rect{}, 0, 0, static_cast<GoToKind>(k)), "") << k;
  EXPECT_EQ(empty.go_to_special(SheetId{3}, Rect{}, 0, 0, GoToKind::Blanks, {}, false).error().to_string(),
            "unknown sheet 3");

  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 1, 0), "x");
  testing::input(doc, at(0, 2, 0), "TRUE");
  testing::input(doc, at(0, 3, 0), "2");
  testing::input(doc, at(0, 0, 2), "=\"t\"");
  // The formula's result is an empty text; the cell turns up neither among the formulas nor among
  // the blanks below.
  testing::input(doc, at(0, 1, 2), "=\"\"");
  testing::input(doc, at(0, 2, 2), "=1/0");
  testing::input(doc, at(0, 5, 3), "=A1+A4");
  // The first flag picks numbers and the second texts, so of A1:A4 only A1 and A4 are constants of
  // this type; "x" and TRUE between them keep the two rectangles apart.
  const GoToTypes numbers{true, false, false, false};
  const GoToTypes texts{false, true, false, false};
  EXPECT_EQ(go(doc, Rect{0, 0, 3, 0}, 0, 0, GoToKind::Constants, numbers), "0,0:0,0 3,0:3,0 ");
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Formulas, texts), "0,2:0,2 ");
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Formulas), "0,2:0,2 2,2:2,2 5,3:5,3 ");
  // Blanks inside the used range only, even for a larger selection.
  EXPECT_EQ(go(doc, Rect{0, 0, 9, 9}, 0, 0, GoToKind::Blanks),
            "0,1:2,1 0,3:2,3 3,1:3,3 4,0:4,3 5,0:5,2 ");
  // D6 is the lower right corner of the used range, which spans rows 0 to 5 and columns 0 to 3.
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::LastCell), "5,3:5,3 ");
  // Starting from A2, the region grows over A1:A4 and stops at the blank column B and the blank
  // row 5.
  EXPECT_EQ(go(doc, Rect{}, 1, 0, GoToKind::CurrentRegion), "0,0:3,0 ");
  EXPECT_EQ(go(doc, Rect{}, 5, 3, GoToKind::Precedents), "0,0:0,0 3,0:3,0 ");
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Dependents), "5,3:5,3 ");
}

TEST(GoToSpecial, TracingAllLevels) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 0, 1), "=A1");
  testing::input(doc, at(0, 0, 2), "=B1");
  // Stretches the used range down to row 20, which is where the whole column B:B is cut when it is
  // traced.
  testing::input(doc, at(0, 19, 2), "2");
  testing::input(doc, at(0, 0, 4), "=SUM(B:B)");
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Dependents), "0,1:0,1 ");
  // B1 reads A1, then C1 reads B1 and E1 sums column B. The blank D1 splits the answer into two
  // rectangles.
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Dependents, {}, true), "0,1:0,2 0,4:0,4 ");
  // A whole column cut to the used range; with all levels B1's own precedent joins.
  EXPECT_EQ(go(doc, Rect{}, 0, 4, GoToKind::Precedents), "0,1:19,1 ");
  // A1 joins through B1, and the two merge into one rectangle in the first row, leaving B2:B20 as
  // the second. C1 stays out: it reads B1 but does not feed the sum.
  EXPECT_EQ(go(doc, Rect{}, 0, 4, GoToKind::Precedents, {}, true), "0,0:0,1 1,1:19,1 ");
}

// The rule kinds list each rule's ranges cut to the area, once each, in
// order of their top-left corners; notes and threads are cells.
TEST(GoToSpecial, RulesAndNotes) {
  using engine_formula::CellRect;
  CalcDocument doc;
  // Sets the used range to the first 10 rows and columns, so a single selected cell searches the
  // same area as the 10 by 10 selection.
  testing::input(doc, at(0, 9, 9), "1");
  auto cf = [](std::vector<CellRect> ranges) {
    model_sheet::CfRule r;
    r.ranges = std::move(ranges);
    r.kind = model_sheet::CfKind(model_sheet::cf_kind::Expression{"TRUE"});
    return r;
  };
  // Two rules over the same range, one reaching past the selection, one outside it.
  ASSERT_TRUE(doc.workbook.set_cf_rules(
      SheetId{0}, {cf({{2, 2, 3, 3}, {0, 4, 20, 4}}), cf({{2, 2, 3, 3}}), cf({{30, 0, 31, 0}}), cf({{0, 0, 0, 0}})}));
  // E1:E21 is cut at row index 9, the rule on row 30 drops out, and A1 comes first although its
  // rule was given last.
  EXPECT_EQ(go(doc, Rect{0, 0, 9, 9}, 0, 0, GoToKind::ConditionalFormats), "0,0:0,0 0,4:9,4 2,2:3,3 ");
  // A single selected cell: the used part of the sheet.
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::ConditionalFormats), "0,0:0,0 0,4:9,4 2,2:3,3 ");
  model_sheet::DataValidation v;
  v.ranges = {{5, 1, 6, 1}};
  v.kind = model_sheet::ValidationKind(model_sheet::validation_kind::Custom{"TRUE"});
  ASSERT_TRUE(doc.workbook.set_validation(SheetId{0}, v));
  EXPECT_EQ(go(doc, Rect{0, 0, 9, 9}, 0, 0, GoToKind::DataValidation), "5,1:6,1 ");
  // The selection begins at column C and so misses the validation in column B.
  EXPECT_EQ(go(doc, Rect{0, 2, 9, 9}, 0, 2, GoToKind::DataValidation), "");

  // The last note, at row 40, lies outside the used range and must not appear; the first two sit
  // one above the other and merge.
  for (auto [r, c] : {std::pair{1u, 1u}, {2u, 1u}, {4u, 7u}, {40u, 0u}}) {
    model_sheet::annotations::Note note;
    note.row = r;
    note.col = c;
    ASSERT_TRUE(doc.workbook.set_note(SheetId{0}, note));
  }
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Notes), "1,1:2,1 4,7:4,7 ");
  EXPECT_EQ(go(doc, Rect{0, 0, 3, 3}, 0, 0, GoToKind::Notes), "1,1:2,1 ");
}

TEST(GoToSpecial, VisibleCells) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  // The second member of the row info hides the row, here rows 4 and 5 of the sheet.
  for (std::uint32_t r : {3u, 4u}) ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, r, {std::nullopt, true}));
  // Visible cells are not cut to the used range: only A1 is filled, yet the answer reaches the end
  // of the selection.
  EXPECT_EQ(go(doc, Rect{0, 0, 9, 2}, 0, 0, GoToKind::VisibleCellsOnly), "0,0:2,2 5,0:9,2 ");
}

// Each cell is compared with the one in the active cell's column of its row. Moved two columns
// right, =D1*2 reads =F1*2, which differs from =F1*5, so C1 alone is selected; in the second row
// all formulas agree once shifted.
TEST(GoToSpecial, RowDifferencesOfTheExample) {
  CalcDocument doc;
  const char* rows[2][3] = {{"=D1*2", "=E1*2", "=F1*5"}, {"=D2*2", "=E2*2", "=F2*2"}};
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) testing::input(doc, at(0, r, c), rows[r][c]);
  EXPECT_EQ(go(doc, Rect{0, 0, 1, 2}, 0, 0, GoToKind::RowDifferences), "0,2:0,2 ");
}

// The difference kinds visit stored cells only; a literal comparison of
// every cell of the area gives the same rectangles.
TEST(GoToSpecial, DifferencesMatchTheCellByCellComparison) {
  // The fixed seed repeats the same sheets on each run, so the round number in a failure message
  // leads back to its sheet.
  std::mt19937 rng(7);
  const char* inputs[] = {"1", "2", "a", "=A1", "=B1", "TRUE"};
  for (int round = 0; round < 40; ++round) {
    CalcDocument doc;
    // Cells may be hit more than once, so at most 12 of the 36 are filled and blanks take part in
    // the comparison. At least one is filled, so a used range exists.
    for (int i = 0; i < 12; ++i)
      testing::input(doc, at(0, rng() % 6, rng() % 6), inputs[rng() % 6]);
    const std::uint32_t ar = rng() % 6, ac = rng() % 6;
    for (bool by_row : {true, false}) {
      const Rect area{0, 0, 5, 5};
      auto used = doc.workbook.used_range(SheetId{0});
      std::vector<go_to::Cell> cells;
      const Workbook& wb = doc.workbook;
      for (std::uint32_t r = 0; r <= used->last_row; ++r)
        for (std::uint32_t c = 0; c <= used->last_col; ++c) {
          const CellCoord cell{SheetId{0}, r, c};
          // The key cell is the one in the active column for row differences, and the one in the
          // active row for column differences.
          const CellCoord key = by_row ? CellCoord{SheetId{0}, r, ac} : CellCoord{SheetId{0}, ar, c};
          if (key == cell) continue;
          const auto& a = wb.content(cell);
          const auto& b = wb.content(key);
          // Stays false when one cell holds a value and the other a formula, so such a pair counts
          // as different even if both show the same result.
          bool same = false;
          if (a.is_empty() || b.is_empty())
            same = a.is_empty() && b.is_empty();
          else if (a.if_value() && b.if_value())
            same = *a.if_value() == *b.if_value();
          else if (a.is_formula() && b.is_formula())
            same = fill::shift_input(*wb.formula_text(cell), std::int64_t{key.row} - r,
                                                 std::int64_t{key.col} - c) == *wb.formula_text(key);
          if (!same) cells.push_back({r, c});
        }
      const std::string want = text(go_to::cells_to_rects(cells));
      EXPECT_EQ(go(doc, area, ar, ac, by_row ? GoToKind::RowDifferences : GoToKind::ColumnDifferences), want)
          << round << (by_row ? " rows" : " columns");
    }
  }
}

TEST(GoToSpecial, Limits) {
  CalcDocument doc;
  // A checkerboard over 200 × 200 cells is 20,000 rectangles.
  for (std::uint32_t r = 0; r < 200; ++r)
    for (std::uint32_t c = r % 2; c < 200; c += 2) testing::input(doc, at(0, r, c), "1");
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Constants), "invalid range");
  // One far cell stretches the used range to 3,000 by 2,000, or 6,000,000 cells, nearly all of
  // them blank.
  testing::input(doc, at(0, 2999, 1999), "1");
  EXPECT_EQ(go(doc, Rect{}, 0, 0, GoToKind::Blanks), "invalid range");
  // Hiding each even row and column up to 200 leaves 101 visible rows and 101 visible columns in
  // the selection. No two of them touch, which makes 10,201 rectangles of one cell.
  for (std::uint32_t r = 0; r < 201; r += 2) ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, r, {std::nullopt, true}));
  for (std::uint32_t c = 0; c < 201; c += 2) ASSERT_TRUE(doc.workbook.set_col_info(SheetId{0}, c, {std::nullopt, true}));
  EXPECT_EQ(go(doc, Rect{0, 0, 201, 201}, 0, 0, GoToKind::VisibleCellsOnly), "invalid range");
}

}  // namespace
}  // namespace calc_core
