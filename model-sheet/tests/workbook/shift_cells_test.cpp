// Cells shifted inside a band: the merged-area guard (also for an empty
// shift), the engine's refusal of a band past the sheet, and styles and
// merged areas that move only inside the band while line settings, panes and
// page breaks stay. A table's own shift: the table left alone, whole tables
// in the band carried, cut ones refused, and the shift past the tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::MAX_COLS;
using Kind = StructuralOp::Kind;
constexpr SheetId S0{0};

// Tests write starting styles, merged areas and breaks straight into the sheet's data, so the
// setup does not depend on the workbook's merge operations. The reference points into the workbook
// passed in, so that workbook must outlive it.
SheetData& data(Workbook& wb) {
  auto d = wb.sheet_data_mut(S0);
  EXPECT_TRUE(d.has_value());
  return **d;
}

// Copying into a vector lets a whole list be compared at once, order included.
std::vector<MergeRect> merges(const Workbook& wb) {
  return {wb.merges(S0).begin(), wb.merges(S0).end()};
}

// A merged area that the shift would move only in part is refused. With rows inserted at 4 in
// columns 1-2, the area {6, 0, 6, 2} lies below the edit but reaches out into column 0, so it
// would be torn; the same shape at row 1 lies above the edit and passes. An area wholly in the
// band is still cut when the edit starts after its first row, or when a deletion ends inside it.
TEST(ShiftCells, MergedAreasThatWouldBeCutAreRefused) {
  struct Case {
    const char* desc;
    MergeRect area;
    StructuralOp edit;
    // The band's two edges: columns for a row edit, rows for a column edit. They may come in
    // either order, as the deletion given with 2, 1 shows.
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
    // Row 7 lies below the row edits, so in the refused cases with band 1-2 a shift made before
    // the refusal would empty this cell. Three rows inserted or deleted at 4 would carry it to row
    // 10 or row 4.
    ASSERT_TRUE(wb.set_input(CellCoord{S0, 7, 1}, "x"));
    auto r = wb.shift_cells(S0, c.edit, c.a, c.b);
    EXPECT_EQ(!r, c.refused) << c.desc;
    // The error is read only when there is one, so a case with the wrong outcome fails above
    // without touching a missing error.
    if (!r && c.refused) {
      EXPECT_EQ(r.error().kind(), Error::Kind::ShiftMerged) << c.desc;
      EXPECT_EQ(r.error().to_string(), "We can't do that to a merged cell.") << c.desc;
      EXPECT_EQ(merges(wb), std::vector<MergeRect>{c.area}) << c.desc;
      EXPECT_FALSE(wb.content(CellCoord{S0, 7, 1}).is_empty()) << c.desc;
    }
  }
}

// Here the merged-area guard has nothing to object to, so the refusal comes from the engine, and
// the styles and merged areas kept beside it must not have moved by then.
TEST(ShiftCells, FailuresOfTheEngineChangeNothing) {
  struct Case {
    const char* desc;
    SheetId sheet;
    StructuralOp edit;
    // MAX_COLS is one more than LAST_COL, so the first band ends one column past the sheet. The
    // second gives its bad edge first, so both edges have to be checked.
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
    // Style, merged area and content all sit in column 5, inside the first band. If that band were
    // cut down to the sheet instead of refused, inserting a row at 0 would move the style from row
    // 6 to 7 and the area from rows 8-9 to 9-10.
    data(wb).set_cell_style(6, 5, 2);
    data(wb).merges = {{8, 5, 9, 6}};
    ASSERT_TRUE(wb.set_input(CellCoord{S0, 7, 5}, "x"));
    auto r = wb.shift_cells(c.sheet, c.edit, c.a, c.b);
    ASSERT_FALSE(r) << c.desc;
    // The kind separates this from the workbook's own refusals, which are ShiftMerged and
    // ShiftTable.
    EXPECT_EQ(r.error().kind(), Error::Kind::FromEngine) << c.desc;
    EXPECT_EQ(r.error().to_string(), c.text) << c.desc;
    EXPECT_EQ(wb.cell_style_id(CellCoord{S0, 6, 5}), 2u) << c.desc;
    EXPECT_EQ(merges(wb), (std::vector<MergeRect>{{8, 5, 9, 6}})) << c.desc;
    EXPECT_FALSE(wb.content(CellCoord{S0, 7, 5}).is_empty()) << c.desc;
    // An unknown sheet id must not add an entry to the workbook's sheet list.
    EXPECT_EQ(wb.sheets_.size(), 1u) << c.desc;
  }
}

// For the first case, the styles at (5, 1) and (6, 2) go down two rows to (7, 1) and (8, 2), while
// (5, 3) stays because column 3 is outside the band. In the second, rows 4-5 are deleted, so the
// style at (5, 1) goes and (6, 2) rises to (4, 2).
TEST(ShiftCells, StylesAndMergesMoveOnlyInsideTheBand) {
  using Styled = CellStyleMap::Styled;
  struct Case {
    const char* desc;
    StructuralOp edit;
    std::uint32_t a, b;
    // Expected styles are {row, column, id}, listed by row and then by column as entries() gives
    // them.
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
    // The breaks and line settings sit on row 6 and column 2, which a whole-line edit of the same
    // place would move or delete. Staying put therefore shows that a band shift leaves whole lines
    // alone.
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
    // This is a copy taken before the shift, so the later comparison does not read the changed
    // view twice.
    const SheetView view = wb.sheet_view(S0);
    auto r = wb.shift_cells(S0, c.edit, c.a, c.b);
    ASSERT_TRUE(r) << c.desc;
    const SheetData& after = wb.sheet_data(S0);
    EXPECT_EQ(after.cell_styles.entries(), c.styles) << c.desc;
    EXPECT_EQ(merges(wb), c.merges) << c.desc;
    EXPECT_EQ(after.row_breaks, std::vector<std::uint32_t>{6}) << c.desc;
    EXPECT_EQ(after.col_breaks, std::vector<std::uint32_t>{2}) << c.desc;
    // One record in total shows that the tall row was not also copied to the line its cells moved
    // to.
    EXPECT_EQ(after.rows.size(), 1u) << c.desc;
    EXPECT_EQ(wb.row_info(S0, 6), tall) << c.desc;
    EXPECT_EQ(wb.col_info(S0, 2), wide) << c.desc;
    EXPECT_EQ(wb.sheet_view(S0), view) << c.desc;
  }
}

// The content and style of B4 must both arrive in B5. The formula in A1 is outside the band and
// does not move, but its reference still has to follow the moved cell.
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

// Table A over B1:C4 (the one making lines), B below it over B7:C8, C beside
// them over E2:F3, and D reaching from C10 into D11 across the band's edge
// in some cases.
TEST(ShiftCells, ATableShiftsItsOwnBand) {
  using tables::Table;
  // Builds a fresh workbook each time, since a shift moves the tables for good. The formula in A21
  // lies outside the bands used below, so its text shows where the engine believes B8:C8 has gone.
  auto book = [](bool straddling) {
    Workbook wb;
    std::vector<Table> list = {Table::make(1, "TA", 0, 1, 3, 2, {"a", "b"}), Table::make(2, "TB", 6, 1, 7, 2, {"c", "d"}),
                               Table::make(3, "TC", 1, 4, 2, 5, {"e", "f"})};
    if (straddling) list.push_back(Table::make(4, "TD", 9, 2, 10, 3, {"g", "h"}));
    EXPECT_TRUE(wb.set_tables(S0, std::move(list)));
    EXPECT_TRUE(wb.set_input(CellCoord{S0, 7, 1}, "7"));
    EXPECT_TRUE(wb.set_input(CellCoord{S0, 20, 0}, "=SUM(B8:C8)"));
    return wb;
  };
  // Returns first row, first column, last row and last column. The id must belong to a table in
  // the workbook, as the result is dereferenced directly.
  auto area = [](const Workbook& wb, std::uint32_t id) {
    const Table& t = *wb.table(id)->table;
    return std::vector<std::uint32_t>{t.r0, t.c0, t.r1, t.c1};
  };
  // Without the table's own id, A (cut by the insert at row 2) is refused
  // as by shift_cells; with it, A stays and B moves down with its cells.
  {
    Workbook wb = book(false);
    auto cut = wb.shift_table_band(S0, std::nullopt, StructuralOp{Kind::InsertRows, 2, 2}, 1, 2);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind(), Error::Kind::ShiftTable);
    auto plain = wb.shift_cells(S0, StructuralOp{Kind::InsertRows, 2, 2}, 1, 2);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().kind(), Error::Kind::ShiftTable);
    // Naming table 1 exempts it from the check and from the move. B goes from rows 6-7 to 8-9, and
    // C, in columns 4-5, lies outside the band.
    auto own = wb.shift_table_band(S0, 1, StructuralOp{Kind::InsertRows, 2, 2}, 1, 2);
    ASSERT_TRUE(own);
    EXPECT_EQ(area(wb, 1), (std::vector<std::uint32_t>{0, 1, 3, 2}));
    EXPECT_EQ(area(wb, 2), (std::vector<std::uint32_t>{8, 1, 9, 2}));
    EXPECT_EQ(area(wb, 3), (std::vector<std::uint32_t>{1, 4, 2, 5}));
    EXPECT_EQ(wb.formula_text(CellCoord{S0, 20, 0}), "=SUM(B10:C10)");
    EXPECT_FALSE(wb.content(CellCoord{S0, 9, 1}).is_empty());
    // The shift back past the tables moves the cells and no table.
    auto back = wb.shift_cells_past_tables(S0, StructuralOp{Kind::DeleteRows, 2, 2}, 1, 2);
    ASSERT_TRUE(back);
    // B still claims rows 8-9 although its cells are back in rows 6-7: after this call the caller
    // has to bring the table areas into line itself.
    EXPECT_EQ(area(wb, 2), (std::vector<std::uint32_t>{8, 1, 9, 2}));
    EXPECT_FALSE(wb.content(CellCoord{S0, 7, 1}).is_empty());
    EXPECT_EQ(wb.formula_text(CellCoord{S0, 20, 0}), "=SUM(B8:C8)");
  }
  // Columns: C, wholly inside rows 0..3, moves right; deleting moves it left.
  {
    Workbook wb = book(false);
    // A covers columns 1-2, so an insert at column 2 cuts it, and only its own id lets the shift
    // through. B lies in rows 6-7, outside the band of rows 0-3.
    ASSERT_TRUE(wb.shift_table_band(S0, 1, StructuralOp{Kind::InsertCols, 2, 1}, 0, 3));
    EXPECT_EQ(area(wb, 3), (std::vector<std::uint32_t>{1, 5, 2, 6}));
    EXPECT_EQ(area(wb, 2), (std::vector<std::uint32_t>{6, 1, 7, 2}));
    ASSERT_TRUE(wb.shift_table_band(S0, 1, StructuralOp{Kind::DeleteCols, 2, 1}, 0, 3));
    EXPECT_EQ(area(wb, 3), (std::vector<std::uint32_t>{1, 4, 2, 5}));
  }
  // Refusals change nothing: a table across the band's edge, and a carried
  // table pushed past the last row.
  struct Refusal {
    // In the first case D covers columns 2-3 and lies below the edit, so only its column 2 would
    // move. In the second B's rows 6 and 7 would land on LAST_ROW and LAST_ROW + 1, one row too
    // far.
    const char* what;
    bool straddling;
    StructuralOp op;
    Error::Kind kind;
  } refusals[] = {
      {"a table across the band's edge", true, {Kind::InsertRows, 2, 1}, Error::Kind::ShiftTable},
      {"a carried table pushed off", false, {Kind::InsertRows, 4, LAST_ROW - 6}, Error::Kind::FromEngine},
  };
  for (const Refusal& r : refusals) {
    Workbook wb = book(r.straddling);
    // Comparing written snapshots covers whatever a snapshot holds, so a half-done shift shows
    // even where no separate check looks.
    const std::string before = snapshot::write(wb.to_snapshot());
    auto done = wb.shift_table_band(S0, 1, r.op, 1, 2);
    ASSERT_FALSE(done) << r.what;
    EXPECT_EQ(done.error().kind(), r.kind) << r.what;
    EXPECT_EQ(snapshot::write(wb.to_snapshot()), before) << r.what;
  }
}

}  // namespace
}  // namespace model_sheet
