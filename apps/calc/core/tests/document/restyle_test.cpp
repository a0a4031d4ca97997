// Styling whole columns and whole rows goes through the line styles; every
// position of the sheet must look exactly as the cell-by-cell rule gives
// (each cell's effective style, changed for its place in the rectangle,
// neighbours losing the facing side), while the patch and the inverse stay
// as small as the stored cells and lines.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "app_common/undo/host.h"
#include "doc_support.h"
#include "handler_support.h"

namespace calc_core {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::CellStyle;
using testing::at;

// Styles that never become the default style when a border side goes.
std::vector<StyleId> style_pool(Workbook& wb) {
  std::vector<StyleId> out;
  for (int i = 0; i < 6; ++i) {
    CellStyle s;
    // Each style is either bold or italic, which is what keeps it different from the default after
    // its borders are removed.
    s.font.bold = i % 2 == 0;
    s.font.italic = i % 2 == 1;
    // Styles 2 to 5 have a top side and 4 and 5 also a right side, so border commands find sides
    // to replace or clear; 0 and 1 have none.
    if (i >= 2) s.borders.top = model_sheet::BorderSide{};
    if (i >= 4) s.borders.right = model_sheet::BorderSide{};
    if (i == 5) s.number_format = "0.0";
    out.push_back(wb.intern_style(s));
  }
  return out;
}

// Own styles, row styles and column styles at random, content here and
// there; the grid's first and last lines included.
CalcDocument random_sheet(std::uint32_t seed, std::set<std::uint32_t>& rows, std::set<std::uint32_t>& cols) {
  // The same seed gives the same sheet. The raw generator output is used with a remainder, so a
  // failing seed can be replayed on any standard library.
  std::mt19937 rng(seed);
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  const std::vector<StyleId> pool = style_pool(wb);
  auto pick = [&] { return pool[rng() % pool.size()]; };
  const std::uint32_t some_rows[] = {0, 1, 2, 3, 5, 8, 40, 1000, LAST_ROW - 1, LAST_ROW};
  const std::uint32_t some_cols[] = {0, 1, 2, 3, 4, 6, 30, LAST_COL - 1, LAST_COL};
  // The candidate lines are handed back to the caller, which checks every crossing of them,
  // including those that received nothing.
  for (std::uint32_t r : some_rows) rows.insert(r);
  for (std::uint32_t c : some_cols) cols.insert(c);
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t r = some_rows[rng() % std::size(some_rows)], c = some_cols[rng() % std::size(some_cols)];
    // Style and content are drawn independently, so there are styled cells without content and
    // cells with content that only show the style of their row or column.
    if (rng() % 2) {
      EXPECT_TRUE(wb.set_style(at(0, r, c), pick()));
    }
    if (rng() % 3 == 0) testing::input(doc, at(0, r, c), std::to_string(i));
  }
  for (int i = 0; i < 3; ++i) {
    model_sheet::RowInfo row;
    row.style = pick();
    EXPECT_TRUE(wb.set_row_info(SheetId{0}, some_rows[rng() % std::size(some_rows)], row));
    model_sheet::ColInfo col;
    col.style = pick();
    col.width = 9;
    EXPECT_TRUE(wb.set_col_info(SheetId{0}, some_cols[rng() % std::size(some_cols)], col));
  }
  return doc;
}

// One table entry for either kind of command. When patch is set it is an applyStyle and edits is
// ignored; otherwise edits is used.
struct Command {
  const char* what;
  Rect rect;
  std::optional<CellStyle> patch;  // applyStyle
  BorderEdits edits;               // setBorders otherwise
};

CalcCommand as_command(const Command& c) {
  if (c.patch) return CalcCommand{ApplyStyle{0, c.rect.r0, c.rect.c0, c.rect.r1, c.rect.c1, *c.patch}};
  return CalcCommand{SetBorders{0, c.rect.r0, c.rect.c0, c.rect.r1, c.rect.c1, c.edits}};
}

// The cell-by-cell rule for one position.
CellStyle expected_style(const Command& c, const CellStyle& before, std::uint32_t row, std::uint32_t col) {
  const Rect& r = c.rect;
  const bool inside = r.r0 <= row && row <= r.r1 && r.c0 <= col && col <= r.c1;
  // A style patch changes nothing outside its rectangle; only border commands reach the
  // neighbours.
  if (c.patch) return inside ? before.merged_with(*c.patch) : before;
  CellStyle out = before;
  if (inside) {
    // The position and the whole rectangle are both needed, because a cell takes an outer edge or
    // an inside line depending on where it lies.
    out.borders = c.edits.apply(before.borders, row, col, r);
    return out;
  }
  const bool in_cols = r.c0 <= col && col <= r.c1, in_rows = r.r0 <= row && row <= r.r1;
  // A neighbour shares an edge with the rectangle, so it loses the side that faces it; cells that
  // touch only a corner keep theirs. The guards on the first and last lines skip neighbours
  // outside the grid and keep r0 - 1 from wrapping around at 0. For the outside of rows 1..3, row
  // 0 loses its bottom and row 4 its top, and no column is affected because the rectangle is full
  // width.
  if (c.edits.top && in_cols && r.r0 > 0 && row == r.r0 - 1) out.borders.bottom.reset();
  if (c.edits.bottom && in_cols && r.r1 < LAST_ROW && row == r.r1 + 1) out.borders.top.reset();
  if (c.edits.left && in_rows && r.c0 > 0 && col == r.c0 - 1) out.borders.right.reset();
  if (c.edits.right && in_rows && r.c1 < LAST_COL && col == r.c1 + 1) out.borders.left.reset();
  return out;
}

// For each seed and command the expected style of every sampled position is worked out first, then
// the command runs through a host, the positions are compared, and undo must restore the earlier
// snapshot.
TEST(Restyle, WholeLinesLookAsCellByCell) {
  model_sheet::BorderSide thick;
  thick.style = model_sheet::BorderStyle::Thick;
  const EdgeEdit line = EdgeEdit::Line{thick};
  const EdgeEdit none = EdgeEdit::None{};
  CellStyle italic, fill;
  italic.font.italic = true;
  fill.number_format = "0%";
  BorderEdits outside, inside, cleared;
  outside.top = outside.bottom = outside.left = outside.right = line;
  inside.inside_horizontal = inside.inside_vertical = inside.diagonal_up = line;
  cleared.top = cleared.right = cleared.left = none;
  // Every rectangle spans all rows or all columns. Several touch the edge of the grid, such as
  // column A and rows 0..1, where one side has no neighbour.
  const Command commands[] = {
      {"italic columns B:C", Rect{0, 1, LAST_ROW, 2}, italic, {}},
      {"percent column A", Rect{0, 0, LAST_ROW, 0}, fill, {}},
      {"italic rows 2..6", Rect{2, 0, 6, LAST_COL}, italic, {}},
      {"outside of columns B:D", Rect{0, 1, LAST_ROW, 3}, std::nullopt, outside},
      {"inside of columns C:D", Rect{0, 2, LAST_ROW, 3}, std::nullopt, inside},
      {"cleared sides of column A", Rect{0, 0, LAST_ROW, 0}, std::nullopt, cleared},
      {"outside of rows 1..3", Rect{1, 0, 3, LAST_COL}, std::nullopt, outside},
      {"inside of row 8", Rect{8, 0, 8, LAST_COL}, std::nullopt, inside},
      {"cleared sides of rows 0..1", Rect{0, 0, 1, LAST_COL}, std::nullopt, cleared},
  };
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    for (const Command& c : commands) {
      std::set<std::uint32_t> rows, cols;
      CalcDocument doc = random_sheet(seed, rows, cols);
      // Adds the rectangle's own border lines and the lines next to them, since that is where
      // edges are drawn and facing sides are lost. Rows 2..6 add 1, 2, 3, 5, 6 and 7.
      for (std::uint32_t r : {c.rect.r0, c.rect.r1}) {
        rows.insert(r);
        if (r > 0) rows.insert(r - 1);
        if (r < LAST_ROW) rows.insert(r + 1);
      }
      for (std::uint32_t col : {c.rect.c0, c.rect.c1}) {
        cols.insert(col);
        if (col > 0) cols.insert(col - 1);
        if (col < LAST_COL) cols.insert(col + 1);
      }
      // Must be filled before the command runs, and before the document is moved into the host
      // below, as it reads the old styles.
      std::vector<std::pair<engine_formula::CellCoord, CellStyle>> expected;
      for (std::uint32_t r : rows)
        for (std::uint32_t col : cols)
          expected.emplace_back(at(0, r, col), expected_style(c, doc.workbook.style(at(0, r, col)), r, col));

      app_common::Host<CalcDocument> host(std::move(doc), 10);
      const std::string before = testing::sheets_snapshot(host.document());
      auto applied = host.apply(as_command(c));
      ASSERT_TRUE(applied) << c.what;
      for (const auto& [cell, style] : expected)
        ASSERT_TRUE(host.document().workbook.style(cell) == style)
            << c.what << " seed " << seed << " at " << cell.row << "," << cell.col;
      // The style must be stored on the lines, not on the cells: one whole column written cell by
      // cell would already need 1048576 entries.
      EXPECT_LT(host.document().workbook.sheet_data(SheetId{0}).cell_styles.size(), 2000u) << c.what;
      ASSERT_TRUE(host.undo());
      EXPECT_EQ(testing::sheets_snapshot(host.document()), before) << c.what << " seed " << seed;
    }
  }
}

TEST(Restyle, WholeColumnsDescribeTheColumnsInPatchAndInverse) {
  CalcDocument doc;
  // Fifty cells in column B, in rows 0, 1000 and so on to 49000, without own styles, so they show
  // whatever style their column has.
  for (std::uint32_t r = 0; r < 50; ++r) testing::input(doc, at(0, r * 1000, 1), std::to_string(r));
  CellStyle italic;
  italic.font.italic = true;
  auto applied = doc.apply(CalcCommand{ApplyStyle{0, 0, 0, LAST_ROW, 3, italic}});
  ASSERT_TRUE(applied);
  ASSERT_EQ(applied->patch.cols.size(), 1u);
  // Columns A to D are described one by one, the empty ones too, in a single entry for the sheet.
  EXPECT_EQ(applied->patch.cols[0].cols.size(), 4u);
  ASSERT_EQ(applied->patch.cells.size(), 1u);
  EXPECT_EQ(applied->patch.cells[0].cells.size(), 50u) << "the cells that show the new column style";
  // None of the fifty cells was given a style of its own; they look italic through column B alone.
  EXPECT_TRUE(doc.workbook.sheet_data(SheetId{0}).cell_styles.empty());
  // No column had settings before, so the inverse restores each to null width, not hidden and null
  // style. It holds four columns and no cells, however many cells were redrawn.
  EXPECT_EQ(command_text(*applied->inverse),
            R"({"type":"restoreCols","sheet":0,"cols":[{"col":0,"width":null,"hidden":false,"style":null},)"
            R"({"col":1,"width":null,"hidden":false,"style":null},{"col":2,"width":null,"hidden":false,"style":null},)"
            R"({"col":3,"width":null,"hidden":false,"style":null}]})");
  auto undone = doc.apply(*applied->inverse);
  ASSERT_TRUE(undone);
  ASSERT_EQ(undone->patch.cells.size(), 1u);
  EXPECT_EQ(undone->patch.cells[0].cells.size(), 50u) << "undo redraws them too";
  // Back to style 0, the one a cell shows when neither it nor its row or column has a style.
  EXPECT_EQ(undone->patch.cells[0].cells[0].style, 0u);
}

}  // namespace
}  // namespace calc_core
