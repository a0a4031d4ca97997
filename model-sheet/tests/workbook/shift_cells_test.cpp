// Cells shifted inside a band: the merged-area guard (also for an empty
// shift), the engine's refusal of a band past the sheet, and styles and
// merged areas that move only inside the band while line settings, panes and
// page breaks stay.
#include <gtest/gtest.h>

#include <algorithm>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::MAX_COLS;
using Kind = StructuralOp::Kind;
constexpr SheetId S0{0};

SheetData& data(Workbook& wb) {
  auto d = wb.sheet_data_mut(S0);
  EXPECT_TRUE(d.has_value());
  return **d;
}

std::vector<MergeRect> merges(const Workbook& wb) {
  return {wb.merges(S0).begin(), wb.merges(S0).end()};
}

TEST(ShiftCells, MergedAreasThatWouldBeCutAreRefused) {
  struct Case {
    const char* desc;
    MergeRect area;
    StructuralOp edit;
    std::uint32_t a, b;
    bool refused;
  } cases[] = {
      {"across the band's edge below the edit", {6, 0, 6, 2}, {Kind::InsertRows, 4, 1}, 1, 2,
       true},
      {"across the band's edge above the edit", {1, 0, 1, 2}, {Kind::InsertRows, 4, 1}, 1, 2,
       false},
      {"the edit starts inside it", {3, 1, 6, 2}, {Kind::InsertRows, 4, 2}, 1, 2, true},
      {"the edit starts at its first row", {4, 1, 6, 2}, {Kind::InsertRows, 4, 2}, 1, 2, false},
      {"a deletion ends inside it", {5, 1, 8, 2}, {Kind::DeleteRows, 4, 3}, 2, 1, true},
      {"a deletion covers it", {5, 1, 6, 2}, {Kind::DeleteRows, 4, 3}, 1, 2, false},
      {"outside the band", {5, 3, 9, 4}, {Kind::InsertRows, 4, 2}, 1, 2, false},
      {"an empty shift still checks", {4, 0, 6, 0}, {Kind::InsertRows, 5, 0}, 0, 0, true},
      {"columns: across the band's edge", {2, 5, 4, 6}, {Kind::InsertCols, 3, 1}, 0, 2, true},
      {"columns: inside the band", {1, 5, 2, 6}, {Kind::DeleteCols, 3, 1}, 0, 2, false},
  };
  for (const Case& c : cases) {
    Workbook wb;
    data(wb).merges = {c.area};
    ASSERT_TRUE(wb.set_input(CellCoord{S0, 7, 1}, "x"));
    auto r = wb.shift_cells(S0, c.edit, c.a, c.b);
    EXPECT_EQ(!r, c.refused) << c.desc;
    if (!r && c.refused) {
      EXPECT_EQ(r.error().kind(), Error::Kind::ShiftMerged) << c.desc;
      EXPECT_EQ(r.error().to_string(), "We can't do that to a merged cell.") << c.desc;
      EXPECT_EQ(merges(wb), std::vector<MergeRect>{c.area}) << c.desc;
      EXPECT_FALSE(wb.content(CellCoord{S0, 7, 1}).is_empty()) << c.desc;
    }
  }
}

TEST(ShiftCells, FailuresOfTheEngineChangeNothing) {
  struct Case {
    const char* desc;
    SheetId sheet;
    StructuralOp edit;
    std::uint32_t a, b;
    const char* text;
  } cases[] = {
      {"a band reaching column 16,384", S0, {Kind::InsertRows, 0, 1}, 5, MAX_COLS,
       "cell coordinate out of range"},
      {"a band past the last row", S0, {Kind::DeleteCols, 0, 1}, LAST_ROW + 1, 0,
       "cell coordinate out of range"},
      {"an edit past the sheet", S0, {Kind::InsertCols, LAST_COL + 1, 1}, 0, 3,
       "cell coordinate out of range"},
      {"an unknown sheet", SheetId{2}, {Kind::InsertRows, 0, 1}, 0, 3,
       "unknown sheet SheetId(2)"},
  };
  for (const Case& c : cases) {
    Workbook wb;
    data(wb).set_cell_style(6, 5, 2);
    data(wb).merges = {{8, 5, 9, 6}};
    ASSERT_TRUE(wb.set_input(CellCoord{S0, 7, 5}, "x"));
    auto r = wb.shift_cells(c.sheet, c.edit, c.a, c.b);
    ASSERT_FALSE(r) << c.desc;
    EXPECT_EQ(r.error().kind(), Error::Kind::FromEngine) << c.desc;
    EXPECT_EQ(r.error().to_string(), c.text) << c.desc;
    EXPECT_EQ(wb.cell_style_id(CellCoord{S0, 6, 5}), 2u) << c.desc;
    EXPECT_EQ(merges(wb), (std::vector<MergeRect>{{8, 5, 9, 6}})) << c.desc;
    EXPECT_FALSE(wb.content(CellCoord{S0, 7, 5}).is_empty()) << c.desc;
    EXPECT_EQ(wb.sheets_.size(), 1u) << c.desc;
  }
}

TEST(ShiftCells, StylesAndMergesMoveOnlyInsideTheBand) {
  using Styled = CellStyleMap::Styled;
  struct Case {
    const char* desc;
    StructuralOp edit;
    std::uint32_t a, b;
    std::vector<Styled> styles;
    std::vector<MergeRect> merges;
  } cases[] = {
      {"cells down in columns 1-2", {Kind::InsertRows, 5, 2}, 2, 1,
       {{0, 1, 1}, {5, 3, 3}, {7, 1, 2}, {8, 2, 4}},
       {{2, 4, 3, 5}, {3, 0, 3, 3}, {9, 1, 10, 2}}},
      {"cells up in columns 1-2", {Kind::DeleteRows, 4, 2}, 1, 2,
       {{0, 1, 1}, {4, 2, 4}, {5, 3, 3}},
       {{2, 4, 3, 5}, {3, 0, 3, 3}, {5, 1, 6, 2}}},
      {"cells right in rows 5-6", {Kind::InsertCols, 2, 3}, 5, 6,
       {{0, 1, 1}, {5, 1, 2}, {5, 6, 3}, {6, 5, 4}},
       {{2, 4, 3, 5}, {3, 0, 3, 3}, {7, 1, 8, 2}}},
      {"cells left in rows 4-6", {Kind::DeleteCols, 0, 1}, 4, 6,
       {{0, 1, 1}, {5, 0, 2}, {5, 2, 3}, {6, 1, 4}},
       {{2, 4, 3, 5}, {3, 0, 3, 3}, {7, 1, 8, 2}}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    SheetData& d = data(wb);
    d.set_cell_style(0, 1, 1);
    d.set_cell_style(5, 1, 2);
    d.set_cell_style(5, 3, 3);
    d.set_cell_style(6, 2, 4);
    d.merges = {{2, 4, 3, 5}, {3, 0, 3, 3}, {7, 1, 8, 2}};
    d.row_breaks = {6};
    d.col_breaks = {2};
    RowInfo tall;
    tall.height = 30;
    tall.outline_level = 1;
    d.set_row(6, tall);
    ColInfo wide;
    wide.width = 12;
    d.set_col(2, wide);
    ASSERT_TRUE(wb.set_frozen_at(S0, 6, 2, 0, 0));
    const SheetView view = wb.sheet_view(S0);
    auto r = wb.shift_cells(S0, c.edit, c.a, c.b);
    ASSERT_TRUE(r) << c.desc;
    const SheetData& after = wb.sheet_data(S0);
    EXPECT_EQ(after.cell_styles.entries(), c.styles) << c.desc;
    EXPECT_EQ(merges(wb), c.merges) << c.desc;
    EXPECT_EQ(after.row_breaks, std::vector<std::uint32_t>{6}) << c.desc;
    EXPECT_EQ(after.col_breaks, std::vector<std::uint32_t>{2}) << c.desc;
    EXPECT_EQ(after.rows.size(), 1u) << c.desc;
    EXPECT_EQ(wb.row_info(S0, 6), tall) << c.desc;
    EXPECT_EQ(wb.col_info(S0, 2), wide) << c.desc;
    EXPECT_EQ(wb.sheet_view(S0), view) << c.desc;
  }
}

TEST(ShiftCells, ContentsAndStylesMoveTogether) {
  Workbook wb;
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 3, 1}, "5"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "=B4*2"));
  data(wb).set_cell_style(3, 1, 7);
  data(wb).set_cell_style(LAST_ROW, 1, 7);  // pushed off inside the band
  data(wb).set_cell_style(LAST_ROW, 2, 8);  // outside it
  auto r = wb.shift_cells(S0, StructuralOp{Kind::InsertRows, 2, 1}, 1, 1);
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::is_sorted(r->changed.begin(), r->changed.end()));
  EXPECT_EQ(wb.formula_text(CellCoord{S0, 0, 0}), "=B5*2");
  EXPECT_FALSE(wb.content(CellCoord{S0, 4, 1}).is_empty());
  const std::vector<CellStyleMap::Styled> want = {{4, 1, 7}, {LAST_ROW, 2, 8}};
  EXPECT_EQ(wb.sheet_data(S0).cell_styles.entries(), want);
}

}  // namespace
}  // namespace model_sheet
