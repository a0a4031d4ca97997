// Whole-row and whole-column edits on the workbook: merged areas, row and
// column settings with their outline levels, page breaks, frozen panes, cell
// styles, names and formulas through the engine, empty edits, refused edits
// that change nothing, and the moved style map against the literal mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::CellShift;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using Kind = StructuralOp::Kind;
constexpr SheetId S0{0};

// Lets the case tables below write an edit as a single call; `at` is the zero-based first line
// inserted or deleted.
StructuralOp op(Kind kind, std::uint32_t at, std::uint32_t count) {
  return StructuralOp{kind, at, count};
}

// The edit's kind is the index into the names, so their order must match the numbering of Kind,
// and only the four named kinds may be passed here.
std::string describe(const StructuralOp& o) {
  static constexpr const char* kNames[] = {"insert rows", "delete rows", "insert cols",
                                           "delete cols"};
  return std::string(kNames[static_cast<int>(o.kind)]) + " at " + std::to_string(o.at) + " x" +
         std::to_string(o.count);
}

// Gives direct access to the sheet's data, so a case can start from a state such as frozen rows up
// to LAST_ROW without building it through the workbook's operations.
SheetData& data(Workbook& wb) {
  auto d = wb.sheet_data_mut(S0);
  EXPECT_TRUE(d.has_value());
  return **d;
}

// Everything a refused or empty edit must leave as it was.
struct State {
  std::vector<CellStyleMap::Styled> styles;
  std::map<std::uint32_t, RowInfo> rows;
  std::map<std::uint32_t, ColInfo> cols;
  std::vector<MergeRect> merges;
  SheetView view;
  std::vector<std::uint32_t> row_breaks, col_breaks;
  // Only the places of the cells are kept, not their contents, so a changed value or formula text
  // would not show in a comparison of states.
  std::vector<CellCoord> cells;
  std::vector<std::string> names;
  // The defaulted comparison takes in each field, so a field added here counts at once, provided
  // state_of fills it.
  friend bool operator==(const State&, const State&) = default;
};

// The initializer goes by position and must follow the order of State's fields; the two trailing
// empty lists are the cells and names, filled in below.
State state_of(const Workbook& wb) {
  const SheetData& d = wb.sheet_data(S0);
  State s{d.cell_styles.entries(), d.rows, d.cols, d.merges, d.view, d.row_breaks,
          d.col_breaks, {}, {}};
  for (const auto& [cell, content] : wb.engine.cells(S0)) s.cells.push_back(cell);
  // Sorting keeps the comparison independent of the order in which the engine hands out its cells.
  // Names are not sorted, so a change in their order counts as a difference.
  std::sort(s.cells.begin(), s.cells.end());
  for (const auto& n : wb.engine.names()) s.names.push_back(n.name + "=" + n.text);
  return s;
}

// A sheet with something of every built kind.
Workbook furnished() {
  // The pieces sit on different lines so that an edit near the top disturbs several of them. The
  // formula in row 6 is the lowest content, which decides when an insertion pushes content off the
  // sheet; the style on LAST_ROW does not count for that.
  Workbook wb;
  SheetData& d = data(wb);
  d.set_cell_style(1, 1, 3);
  d.set_cell_style(LAST_ROW, 2, 4);
  d.merges = {{2, 2, 3, 3}};
  RowInfo grouped;
  grouped.outline_level = 2;
  d.set_row(4, grouped);
  ColInfo wide;
  wide.width = 20;
  d.set_col(4, wide);
  d.row_breaks = {5};
  d.col_breaks = {6};
  EXPECT_TRUE(wb.set_frozen_at(S0, 1, 1, 0, 0));
  EXPECT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "1"));
  EXPECT_TRUE(wb.set_input(CellCoord{S0, 6, 0}, "=A1*2"));
  DefinedName data_name = DefinedName::make("Data", NameScope::workbook(), "Sheet1!$A$1:$A$3");
  data_name.comment = "first rows";
  EXPECT_TRUE(wb.define_name(data_name));
  return wb;
}

// Lines inserted at or before an area's first line move it, lines inserted after that and up to
// its last line make it grow, and lines below leave it alone. A deletion keeps the surviving
// lines: {5, 1, 8, 2} without rows 4-5 keeps its old rows 6-8, which become 4-6. An end past the
// sheet is held at the last line, but an area whose start is pushed off goes.
TEST(StructuralEdits, MergedAreasMoveGrowShrinkOrGo) {
  struct Case {
    const char* desc;
    MergeRect before;
    StructuralOp edit;
    // An empty value means that the area is dropped. An area left with one cell is dropped too:
    // {1, 1, 2, 1} without row 2 goes, while {1, 1, 2, 2} still spans two columns and stays.
    std::optional<MergeRect> after;
  } cases[] = {
      {"rows inserted above", {2, 1, 3, 2}, op(Kind::InsertRows, 0, 2), MergeRect{4, 1, 5, 2}},
      {"rows inserted at its first row", {2, 1, 3, 2}, op(Kind::InsertRows, 2, 1),
       MergeRect{3, 1, 4, 2}},
      {"rows inserted inside: it grows", {2, 1, 3, 2}, op(Kind::InsertRows, 3, 2),
       MergeRect{2, 1, 5, 2}},
      {"rows inserted below", {2, 1, 3, 2}, op(Kind::InsertRows, 4, 9), MergeRect{2, 1, 3, 2}},
      {"its last row deleted: it shrinks", {1, 1, 2, 2}, op(Kind::DeleteRows, 2, 1),
       MergeRect{1, 1, 1, 2}},
      {"a column area down to one cell is dropped", {1, 1, 2, 1}, op(Kind::DeleteRows, 2, 1),
       std::nullopt},
      {"all of it deleted", {2, 1, 3, 2}, op(Kind::DeleteRows, 1, 5), std::nullopt},
      {"rows deleted above", {5, 1, 6, 2}, op(Kind::DeleteRows, 0, 2), MergeRect{3, 1, 4, 2}},
      {"a deletion across its first row", {5, 1, 8, 2}, op(Kind::DeleteRows, 4, 2),
       MergeRect{4, 1, 6, 2}},
      {"columns inserted inside: it grows", {0, 2, 1, 4}, op(Kind::InsertCols, 3, 1),
       MergeRect{0, 2, 1, 5}},
      {"columns inserted left", {0, 2, 1, 4}, op(Kind::InsertCols, 0, 3), MergeRect{0, 5, 1, 7}},
      {"a column deleted inside", {0, 2, 1, 4}, op(Kind::DeleteCols, 3, 1), MergeRect{0, 2, 1, 3}},
      {"a row area down to one cell is dropped", {0, 2, 0, 3}, op(Kind::DeleteCols, 2, 1),
       std::nullopt},
      {"a row edit leaves the columns", {0, 2, 1, 4}, op(Kind::InsertRows, 5, 1),
       MergeRect{0, 2, 1, 4}},
      {"its end held at the last row", {LAST_ROW - 1, 0, LAST_ROW, 1},
       op(Kind::InsertRows, 0, 1), MergeRect{LAST_ROW, 0, LAST_ROW, 1}},
      {"pushed off the sheet", {LAST_ROW, 0, LAST_ROW, 1}, op(Kind::InsertRows, 0, 1),
       std::nullopt},
      {"its end held at the last column", {0, LAST_COL - 2, 0, LAST_COL},
       op(Kind::InsertCols, LAST_COL - 1, 1), MergeRect{0, LAST_COL - 2, 0, LAST_COL}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    // The workbook holds no content, so the engine has no reason to refuse the insertions that
    // push an area past the last line.
    data(wb).merges = {c.before};
    ASSERT_TRUE(wb.structural(S0, c.edit)) << c.desc;
    std::vector<MergeRect> want;
    if (c.after) want.push_back(*c.after);
    EXPECT_EQ(std::vector<MergeRect>(wb.merges(S0).begin(), wb.merges(S0).end()), want)
        << c.desc;
  }
}

// The order of the areas can change in a deletion although each is mapped correctly, so mapping
// them in place is not enough.
TEST(StructuralEdits, MergedAreasStaySortedWhenADeletionJoinsTheirFirstRows) {
  Workbook wb;
  // Deleting rows 2-3 leaves the first area its old rows 4-5, now 2-3, and the second its old rows
  // 4-6, now 2-4. Both then start at row 2, and the one at column 1 has to come before the one at
  // column 5.
  data(wb).merges = {{2, 5, 5, 6}, {3, 1, 6, 2}};
  ASSERT_TRUE(wb.delete_rows(S0, 2, 2));
  const std::vector<MergeRect> want = {{2, 1, 4, 2}, {2, 5, 3, 6}};
  EXPECT_EQ(std::vector<MergeRect>(wb.merges(S0).begin(), wb.merges(S0).end()), want);
  // The list is still one that the merge operations accept.
  EXPECT_TRUE(wb.add_merge(S0, MergeRect{0, 0, 0, 1}));
}

// Records travel with their line unchanged: when a row of the group is deleted, the levels of the
// others are not worked out again. Row 4 becomes row 3 and keeps level 1 and its collapsed mark.
TEST(StructuralEdits, LineSettingsMoveWithTheirLinesOutlineLevelsIncluded) {
  auto row = [](std::uint8_t level, bool hidden = false, bool collapsed = false) {
    RowInfo r;
    r.outline_level = level;
    r.hidden = hidden;
    r.collapsed = collapsed;
    return r;
  };
  auto col = [](std::uint8_t level, std::optional<double> width = std::nullopt) {
    ColInfo c;
    c.outline_level = level;
    c.width = width;
    return c;
  };
  using Rows = std::map<std::uint32_t, RowInfo>;
  using Cols = std::map<std::uint32_t, ColInfo>;
  // The record on the last line tells the two directions apart. An insertion pushes it off and it
  // is dropped without an error, while deleting rows 0-9 brings it up to LAST_ROW - 10.
  const Rows rows = {{2, row(1)}, {3, row(2, true)}, {4, row(1, false, true)}, {LAST_ROW, row(3)}};
  const Cols cols = {{1, col(1, 20.0)}, {2, col(2)}, {LAST_COL, col(1)}};
  struct Case {
    const char* desc;
    StructuralOp edit;
    Rows rows;
    Cols cols;
  } cases[] = {
      {"rows inserted at a record; the last row pushed off", op(Kind::InsertRows, 3, 2),
       {{2, row(1)}, {5, row(2, true)}, {6, row(1, false, true)}}, cols},
      {"rows inserted above all", op(Kind::InsertRows, 0, 1),
       {{3, row(1)}, {4, row(2, true)}, {5, row(1, false, true)}}, cols},
      {"rows inserted after the group", op(Kind::InsertRows, 5, 1),
       {{2, row(1)}, {3, row(2, true)}, {4, row(1, false, true)}}, cols},
      {"a row of the group deleted", op(Kind::DeleteRows, 3, 1),
       {{2, row(1)}, {3, row(1, false, true)}, {LAST_ROW - 1, row(3)}}, cols},
      {"the whole group deleted", op(Kind::DeleteRows, 0, 10), {{LAST_ROW - 10, row(3)}}, cols},
      {"columns inserted inside; the last column pushed off", op(Kind::InsertCols, 2, 1), rows,
       {{1, col(1, 20.0)}, {3, col(2)}}},
      {"a column deleted", op(Kind::DeleteCols, 1, 1), rows, {{1, col(2)}, {LAST_COL - 1, col(1)}}},
      {"the last column deleted", op(Kind::DeleteCols, LAST_COL, 1), rows,
       {{1, col(1, 20.0)}, {2, col(2)}}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    // Both axes are filled for each case, so an edit of rows also proves that the column records
    // stay, and the reverse.
    data(wb).rows = rows;
    data(wb).cols = cols;
    ASSERT_TRUE(wb.structural(S0, c.edit)) << c.desc;
    EXPECT_EQ(wb.rows(S0), c.rows) << c.desc;
    EXPECT_EQ(wb.cols(S0), c.cols) << c.desc;
  }
}

TEST(StructuralEdits, PageBreaksOfTheEditedAxisMove) {
  struct Case {
    const char* desc;
    StructuralOp edit;
    std::vector<std::uint32_t> rows, cols;
  } cases[] = {
      {"rows 0-2 deleted: breaks at 1 and 3 go", op(Kind::DeleteRows, 0, 3),
       {2, 1'048'547, 1'048'557, LAST_ROW - 3}, {4}},
      {"rows inserted near the end", op(Kind::InsertRows, 1'048'560, 10),
       {1, 3, 5, 1'048'550, 1'048'570}, {4}},
      {"columns inserted: row breaks stay", op(Kind::InsertCols, 2, 2),
       {1, 3, 5, 1'048'550, 1'048'560, LAST_ROW}, {6}},
      {"the column of a break deleted", op(Kind::DeleteCols, 4, 1),
       {1, 3, 5, 1'048'550, 1'048'560, LAST_ROW}, {}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    // The values near the end test the other limit: ten rows inserted at 1,048,560 take that break
    // to 1,048,570, still on the sheet, while the one on LAST_ROW is pushed off.
    data(wb).row_breaks = {1, 3, 5, 1'048'550, 1'048'560, LAST_ROW};
    data(wb).col_breaks = {4};
    ASSERT_TRUE(wb.structural(S0, c.edit)) << c.desc;
    const auto rows = wb.page_breaks(S0, BreakAxis::Rows);
    const auto cols = wb.page_breaks(S0, BreakAxis::Cols);
    EXPECT_EQ(std::vector<std::uint32_t>(rows.begin(), rows.end()), c.rows) << c.desc;
    EXPECT_EQ(std::vector<std::uint32_t>(cols.begin(), cols.end()), c.cols) << c.desc;
  }
}

// The frozen block is the `frozen_rows` lines from `top_row` on. With the top at 5 and two rows
// frozen it is rows 5-6, so inserting at 5 makes it three rows and moves the pane from 7 to 8.
// Deleting rows 0-1 only slides it up, to top 3 and pane 5.
TEST(StructuralEdits, FrozenPanes) {
  // In most cases the pane row is the top plus the frozen count, the first line below the block;
  // the two cases with pane row 10 have it scrolled further down.
  auto frozen = [](std::uint32_t rows, std::uint32_t top, std::uint32_t pane) {
    SheetView v;
    v.frozen_rows = rows;
    v.top_row = top;
    v.pane_row = pane;
    return v;
  };
  // One frozen column at 3 with its pane at 4: two columns inserted at 0 lie before the block, so
  // both positions move by two and the count stays at one.
  SheetView cols_before;
  cols_before.frozen_cols = 1;
  cols_before.left_col = 3;
  cols_before.pane_col = 4;
  SheetView cols_after = cols_before;
  cols_after.left_col = 5;
  cols_after.pane_col = 6;
  // Without frozen rows the view is left whole. Even the pane row of 30 stays, though four rows
  // are inserted above it.
  SheetView split;
  split.split_y = 600;
  split.pane_row = 30;
  struct Case {
    const char* desc;
    SheetView before;
    StructuralOp edit;
    SheetView after;
  } cases[] = {
      {"inserted at the top row: more frozen", frozen(2, 0, 2), op(Kind::InsertRows, 0, 3),
       frozen(5, 0, 5)},
      {"inserted inside the frozen rows", frozen(2, 0, 2), op(Kind::InsertRows, 1, 3),
       frozen(5, 0, 5)},
      {"inserted just below them", frozen(2, 0, 2), op(Kind::InsertRows, 2, 3), frozen(2, 0, 2)},
      {"every frozen row deleted: unfrozen, no pane", frozen(2, 0, 2), op(Kind::DeleteRows, 0, 2),
       SheetView{}},
      {"one frozen row deleted", frozen(2, 0, 2), op(Kind::DeleteRows, 1, 1), frozen(1, 0, 1)},
      {"inserted at a scrolled top row", frozen(2, 5, 7), op(Kind::InsertRows, 5, 1),
       frozen(3, 5, 8)},
      {"rows above the frozen ones deleted", frozen(2, 5, 7), op(Kind::DeleteRows, 0, 2),
       frozen(2, 3, 5)},
      {"a pane row past the frozen rows moves with its line", frozen(2, 0, 10),
       op(Kind::InsertRows, 5, 3), frozen(2, 0, 13)},
      {"a deleted pane row lands on the edit", frozen(2, 0, 10), op(Kind::DeleteRows, 8, 4),
       frozen(2, 0, 8)},
      {"frozen to the last row, one inserted at the top", frozen(LAST_ROW, 0, LAST_ROW),
       op(Kind::InsertRows, 0, 1), frozen(LAST_ROW, 0, LAST_ROW)},
      {"frozen columns follow a column edit", cols_before, op(Kind::InsertCols, 0, 2), cols_after},
      {"a row edit leaves frozen columns", cols_before, op(Kind::InsertRows, 0, 2), cols_before},
      {"a split without frozen rows is kept", split, op(Kind::InsertRows, 0, 4), split},
  };
  for (const Case& c : cases) {
    Workbook wb;
    // The view is set directly, which allows a pane row of 10 with two frozen rows.
    data(wb).view = c.before;
    ASSERT_TRUE(wb.structural(S0, c.edit)) << c.desc;
    EXPECT_EQ(wb.sheet_view(S0), c.after) << c.desc;
  }
}

// Styles are dropped quietly where content would make the engine refuse. Inserting a row at 3
// takes the style at (5, 2) to (6, 2) and loses the one on LAST_ROW, and the edit still succeeds.
TEST(StructuralEdits, CellStylesMoveAndDropAtTheEdges) {
  struct Case {
    const char* desc;
    StructuralOp edit;
    std::vector<CellStyleMap::Styled> after;
  } cases[] = {
      {"a row inserted: the last row's style pushed off", op(Kind::InsertRows, 3, 1),
       {{0, 0, 1}, {2, LAST_COL, 1}, {6, 2, 2}}},
      {"a column deleted", op(Kind::DeleteCols, 2, 1),
       {{0, 0, 1}, {2, LAST_COL - 1, 1}, {LAST_ROW, 2, 3}}},
      {"a column inserted: the last column's style pushed off", op(Kind::InsertCols, 1, 2),
       {{0, 0, 1}, {5, 4, 2}, {LAST_ROW, 5, 3}}},
      {"the last row deleted", op(Kind::DeleteRows, LAST_ROW, 1),
       {{0, 0, 1}, {2, LAST_COL, 1}, {5, 2, 2}}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    SheetData& d = data(wb);
    d.set_cell_style(0, 0, 1);
    d.set_cell_style(5, 2, 2);
    d.set_cell_style(LAST_ROW, 3, 3);
    d.set_cell_style(2, LAST_COL, 1);
    ASSERT_TRUE(wb.structural(S0, c.edit)) << c.desc;
    const CellStyleMap& m = wb.sheet_data(S0).cell_styles;
    EXPECT_EQ(m.entries(), c.after) << c.desc;
    // The counts per line and the last used lines are worked out anew from the expected entries,
    // because the map answers these separately and they could be wrong while its entries are
    // right. Taking the greatest key needs a nonempty list, and the style at (0, 0) stays in each
    // case.
    std::map<std::uint32_t, std::uint32_t> rows, cols;
    for (const auto& e : c.after) {
      ++rows[e.row];
      ++cols[e.col];
    }
    for (const auto& [r, n] : rows) EXPECT_EQ(m.row_count(r), n) << c.desc;
    for (const auto& [col, n] : cols) EXPECT_EQ(m.col_count(col), n) << c.desc;
    EXPECT_EQ(m.last_row(), rows.rbegin()->first) << c.desc;
    EXPECT_EQ(m.last_col(), cols.rbegin()->first) << c.desc;
  }
}

// Two rows go in at row 1, inside the name's range A1:A3, which grows to A1:A5. The formula from
// B4 moves to B6 and its A2 becomes A4, while C1 lies above the edit and stays.
TEST(StructuralEdits, FormulasAndNamesFollowThroughTheEngine) {
  Workbook wb = furnished();
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 1, 0}, "2"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 2}, "=SUM(Data)"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 3, 1}, "=A2+C1"));
  auto r = wb.insert_rows(S0, 1, 2);
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::is_sorted(r->changed.begin(), r->changed.end()));
  // After the order check, this shows that no changed cell is reported twice.
  EXPECT_EQ(std::adjacent_find(r->changed.begin(), r->changed.end()), r->changed.end());
  ASSERT_EQ(wb.names().size(), 1u);
  EXPECT_EQ(wb.names()[0].refers_to, "Sheet1!$A$1:$A$5");
  EXPECT_EQ(wb.names()[0].comment, "first rows");  // the metadata stays beside it
  EXPECT_EQ(wb.formula_text(CellCoord{S0, 5, 1}), "=A4+C1");
  EXPECT_EQ(wb.formula_text(CellCoord{S0, 8, 0}), "=A1*2");

  // Deleting one row of the range shortens it from five rows to four. Deleting column A next
  // removes the whole range, and the name stays with #REF! as its text.
  ASSERT_TRUE(wb.delete_rows(S0, 0, 1));
  EXPECT_EQ(wb.names()[0].refers_to, "Sheet1!$A$1:$A$4");
  ASSERT_TRUE(wb.delete_cols(S0, 0, 1));
  EXPECT_EQ(wb.names()[0].refers_to, "#REF!");
}

TEST(StructuralEdits, AnEmptyEditCallsTheEngineAndMovesNothing) {
  for (const Kind kind : {Kind::InsertRows, Kind::DeleteRows, Kind::InsertCols, Kind::DeleteCols}) {
    // A new workbook for each kind keeps one kind's failure from spoiling the next.
    Workbook wb = furnished();
    const State before = state_of(wb);
    auto r = wb.structural(S0, op(kind, 0, 0));
    ASSERT_TRUE(r) << describe(op(kind, 0, 0));
    EXPECT_TRUE(r->empty());
    EXPECT_EQ(state_of(wb), before) << describe(op(kind, 0, 0));
    // The engine still checks the sheet and the line.
    auto unknown = wb.structural(SheetId{7}, op(kind, 0, 0));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(), "unknown sheet SheetId(7)");
    // LAST_ROW + 1 also lies past the last column, so this one position is out of range for row
    // and column edits alike.
    auto past = wb.structural(S0, op(kind, LAST_ROW + 1, 0));
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().to_string(), "cell coordinate out of range");
  }
}

// The workbook must let the engine accept an edit before it moves its own styles, merged areas,
// breaks and view; otherwise a refusal would leave them out of step with the cells.
TEST(StructuralEdits, RefusedEditsChangeNothing) {
  struct Case {
    const char* desc;
    SheetId sheet;
    StructuralOp edit;
    const char* text;
  } cases[] = {
      {"unknown sheet", SheetId{3}, op(Kind::InsertRows, 0, 1), "unknown sheet SheetId(3)"},
      {"row past the sheet", S0, op(Kind::DeleteRows, LAST_ROW + 1, 1),
       "cell coordinate out of range"},
      {"column past the sheet", S0, op(Kind::InsertCols, LAST_COL + 1, 1),
       "cell coordinate out of range"},
      {"a deletion past the end", S0, op(Kind::DeleteCols, LAST_COL, 2),
       "cell coordinate out of range"},
      {"content pushed off the sheet", S0, op(Kind::InsertRows, 0, LAST_ROW - 3),
       "cell coordinate out of range"},
  };
  for (const Case& c : cases) {
    Workbook wb = furnished();
    // In the last case LAST_ROW - 3 rows go in at the top. The content of row 0 would still fit at
    // LAST_ROW - 3, but the formula in row 6 would land on LAST_ROW + 3, and that alone has the
    // edit refused.
    const State before = state_of(wb);
    auto r = wb.structural(c.sheet, c.edit);
    ASSERT_FALSE(r) << c.desc;
    EXPECT_EQ(r.error().kind(), Error::Kind::FromEngine) << c.desc;
    EXPECT_EQ(r.error().to_string(), c.text) << c.desc;
    EXPECT_EQ(state_of(wb), before) << c.desc;
  }
  // A removed sheet is unknown to the engine too; nothing grows.
  Workbook wb;
  // The sheet is added and removed on the engine directly, so the workbook's own list keeps its
  // single entry, and the failed insertion must not extend it to cover the new id.
  auto added = wb.engine.add_sheet("Two");
  ASSERT_TRUE(added);
  ASSERT_TRUE(wb.engine.remove_sheet(added->sheet));
  EXPECT_FALSE(wb.insert_rows(added->sheet, 0, 1));
  EXPECT_EQ(wb.sheets_.size(), 1u);
}

// Both workbooks take the same four edits in a row, one through the named methods and one through
// structural(). A mix-up of kinds or arguments in any of the methods would carry on into the final
// comparison.
TEST(StructuralEdits, TheFourOperationsAreTheirKinds) {
  Workbook a = furnished(), b = furnished();
  ASSERT_TRUE(a.insert_rows(S0, 2, 1));
  ASSERT_TRUE(b.structural(S0, op(Kind::InsertRows, 2, 1)));
  ASSERT_TRUE(a.delete_cols(S0, 1, 1));
  ASSERT_TRUE(b.structural(S0, op(Kind::DeleteCols, 1, 1)));
  ASSERT_TRUE(a.insert_cols(S0, 0, 3));
  ASSERT_TRUE(b.structural(S0, op(Kind::InsertCols, 0, 3)));
  ASSERT_TRUE(a.delete_rows(S0, 0, 1));
  ASSERT_TRUE(b.structural(S0, op(Kind::DeleteRows, 0, 1)));
  EXPECT_EQ(state_of(a), state_of(b));
  // A code that names no edit changes nothing.
  const State before = state_of(a);
  // The call reports success, so a caller cannot tell from the result that nothing was done.
  ASSERT_TRUE(a.structural(S0, StructuralOp{static_cast<Kind>(9), 0, 4}));
  EXPECT_EQ(state_of(a), before);
}

// ---- the style map's shift against the entry-by-entry mapping ---------------

CellStyleMap literal_shift(const CellStyleMap& m, const CellShift& shift) {
  // The slow reference: entries are mapped one at a time and set into an empty map, and an entry
  // without a target cell is left out. It uses the same CellShift as the code under test, so it
  // checks how shifted() moves entries in bulk, not whether map_cell itself is right.
  CellStyleMap out;
  for (const CellStyleMap::Styled& e : m.entries()) {
    if (const auto to = shift.map_cell(e.row, e.col)) out.set(to->first, to->second, e.id);
  }
  return out;
}

// Equal entries do not prove equal bookkeeping, so the size, the counts per id, row and column,
// and the last used lines are compared as well. A failed ASSERT_EQ ends only this helper, and the
// calling test goes on.
void expect_same_map(const CellStyleMap& got, const CellStyleMap& want, const std::string& desc) {
  ASSERT_EQ(got.entries(), want.entries()) << desc;
  EXPECT_TRUE(got == want) << desc;
  EXPECT_EQ(got.size(), want.size()) << desc;
  EXPECT_EQ(got.id_counts(), want.id_counts()) << desc;
  EXPECT_EQ(got.last_row(), want.last_row()) << desc;
  EXPECT_EQ(got.last_col(), want.last_col()) << desc;
  for (const auto& e : want.entries()) {
    EXPECT_EQ(got.row_count(e.row), want.row_count(e.row)) << desc;
    EXPECT_EQ(got.col_count(e.col), want.col_count(e.col)) << desc;
  }
}

// Random edits on differently filled maps compare the bulk move with the slow one. Each layout
// gets sixteen rounds, mixing empty, short and long edits, with and without a band.
TEST(CellStyleMapShift, MatchesTheEntryByEntryMapping) {
  struct Layout {
    const char* desc;
    // The first cell of the filled block, its height and width, and how many style ids are used,
    // from 1 up.
    std::uint32_t r0, c0, rows, cols, ids;
    // The number of random writes, not of styled cells, since draws can repeat: the 16 by 256
    // block has 4,096 cells for 6,000 writes.
    int cells;
  } layouts[] = {
      {"sparse over the sheet", 0, 0, LAST_ROW + 1, LAST_COL + 1, 4, 300},
      {"one crowded tile (an array)", 16, 256, 16, 256, 3, 6000},
      {"crowded tiles across tile edges", 10, 200, 40, 600, 2, 8000},
      {"runs of one style", 0, 0, 48, 700, 1, 10000},
      {"at the far corner", LAST_ROW - 40, LAST_COL - 600, 41, 601, 3, 8000},
  };
  // The fixed seed gives the same edits on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  const Kind kinds[] = {Kind::InsertRows, Kind::DeleteRows, Kind::InsertCols, Kind::DeleteCols};
  for (const Layout& l : layouts) {
    CellStyleMap m;
    for (int i = 0; i < l.cells; ++i)
      m.set(l.r0 + rng() % l.rows, l.c0 + rng() % l.cols, 1 + rng() % l.ids);
    for (int round = 0; round < 16; ++round) {
      const Kind kind = kinds[rng() % 4];
      const bool rows = kind == Kind::InsertRows || kind == Kind::DeleteRows;
      const std::uint32_t span = rows ? l.rows : l.cols;
      const std::uint32_t base = rows ? l.r0 : l.c0;
      const std::uint32_t last = rows ? LAST_ROW : LAST_COL;
      // The edit may start anywhere in the block or up to two lines past its end, which covers
      // edits that move nothing in it; the limit keeps it on the sheet in the corner layout.
      const std::uint32_t at = std::min<std::uint32_t>(base + rng() % (span + 2), last);
      // Rounds 0 and 8 are empty edits. Other rounds divisible by three take up to 400 lines,
      // enough to remove or push away a whole small block, and the rest take up to 20.
      std::uint32_t count = round % 8 == 0 ? 0 : 1 + rng() % (round % 3 == 0 ? 400 : 20);
      // A deletion must not run past the sheet: starting on the last line it can take one line at
      // most. Insertions are not limited, since styles pushed off are simply lost.
      if (kind == Kind::DeleteRows || kind == Kind::DeleteCols)
        count = std::min<std::uint32_t>(count, last + 1 - at);
      CellShift shift(op(kind, at, count));
      // Odd rounds confine the shift to a band on the other axis. Its two edges are drawn
      // independently, so they can come in either order.
      if (round % 2 == 1) {
        const std::uint32_t cross = rows ? l.cols : l.rows;
        const std::uint32_t cross_base = rows ? l.c0 : l.r0;
        shift = CellShift(op(kind, at, count), cross_base + rng() % cross,
                          cross_base + rng() % cross);
      }
      const std::string desc = std::string(l.desc) + ", " + describe(shift.op) +
                               (shift.band ? " in band " + std::to_string(shift.band->first) +
                                                 ".." + std::to_string(shift.band->second)
                                           : "");
      CellStyleMap fast = m.shifted(shift);
      CellStyleMap slow = literal_shift(m, shift);
      expect_same_map(fast, slow, desc);
      // The moved map keeps working as a map.
      for (int i = 0; i < 100; ++i) {
        const std::uint32_t r = l.r0 + rng() % l.rows, c = l.c0 + rng() % l.cols;
        // About a third of the writes use id 0, which the filling never does, so these edits
        // differ in kind from the setup.
        const StyleId id = rng() % 3 == 0 ? 0 : 1 + rng() % l.ids;
        // Both maps get the same write, and what set() returns must agree too. Damage inside the
        // moved map that its entries did not show can come out here.
        ASSERT_EQ(fast.set(r, c, id), slow.set(r, c, id)) << desc;
      }
      expect_same_map(fast, slow, desc + ", then edited");
      // In rounds 5 and 11 the moved and edited map becomes the next starting point, so later
      // shifts also run on a map that a shift has produced.
      if (round % 6 == 5) m = std::move(fast);
    }
  }
}

}  // namespace
}  // namespace model_sheet
