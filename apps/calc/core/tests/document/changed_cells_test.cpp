// The changed-cell rule (grouped by sheet, then row, then column) and the
// cycle message.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "doc_basics.h"
#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;
using testing::add_sheet;

using engine_formula::CellCoord;
using engine_formula::NameScope;

// Passes unordered, repeating cell lists to the document and checks that patches come back grouped
// by sheet, sorted and without repeats. The grouping is tried by hand on a few cells, then on long
// lists against a plain sort of the same cells. The last test turns a cycle's first cell into a
// reference text and follows the last_cycle field, which the document keeps between calls. Whether
// that text names the sheet depends on how many sheets the document has at the time.
TEST(ChangedCells, GroupedBySheetThenRowThenColumn) {
  CalcDocument doc;
  // Cell (2,5,1) appears twice, and sheet 2 comes before sheet 0, so both the sorting and the
  // dropping of repeats are needed for the results below.
  const CellCoord coords[] = {at(2, 5, 1), at(0, 3, 3), at(2, 1, 7), at(2, 5, 1)};
  auto groups = doc.cells_patch(coords);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].sheet, SheetId{0});
  ASSERT_EQ(groups[0].cells.size(), 1u);
  EXPECT_EQ(groups[0].cells[0].row, 3u);
  EXPECT_EQ(groups[1].sheet, SheetId{2});
  ASSERT_EQ(groups[1].cells.size(), 2u);
  EXPECT_EQ((std::pair{groups[1].cells[0].row, groups[1].cells[0].col}), (std::pair{1u, 7u}));
  EXPECT_EQ((std::pair{groups[1].cells[1].row, groups[1].cells[1].col}), (std::pair{5u, 1u}));
  EXPECT_TRUE(doc.cells_patch({}).empty());
  // The second argument names a sheet to leave out, so the group of sheet 2 is gone.
  auto except = doc.cells_patch(coords, SheetId{2});
  ASSERT_EQ(except.size(), 1u);
  EXPECT_EQ(except[0].sheet, SheetId{0});

  // Restored cells carry no sheet of their own; it is given beside them. The two entries for row 4
  // merge into one, and row 0 moves to the front.
  const RestoredCell entries[] = {{4, 1, "", 0}, {0, 2, "x", 0}, {4, 1, "", 0}};
  auto restored = doc.cells_patch(SheetId{0}, entries);
  ASSERT_EQ(restored.size(), 1u);
  ASSERT_EQ(restored[0].cells.size(), 2u);
  EXPECT_EQ(restored[0].cells[0].row, 0u);

  // Just B1 is listed as written. A1 reaches the patch through the recalculation result, as 4*2 =
  // 8, and comes first because its column is lower.
  input(doc, at(0, 0, 0), "=B1*2");
  auto recalc = doc.workbook.set_input(at(0, 0, 1), "4");
  ASSERT_TRUE(recalc);
  const CellCoord written[] = {at(0, 0, 1)};
  CalcPatch p = doc.content_patch(written, *recalc);
  ASSERT_EQ(p.cells.size(), 1u);
  ASSERT_EQ(p.cells[0].cells.size(), 2u);
  EXPECT_EQ(p.cells[0].cells[0].display, "8");
  EXPECT_EQ(p.cells[0].cells[1].display, "4");
  EXPECT_FALSE(p.cycle);
}

// Long lists of one sheet are sorted by counting passes, others by
// comparison: both give each cell once in (row, column) order.
TEST(ChangedCells, LongListsInAnyOrderComeOutSorted) {
  CalcDocument doc;
  // A fixed seed repeats the draws from run to run. The order in which one call's arguments are
  // evaluated is up to the compiler, so coordinates may differ between builds; the expected lists
  // are therefore computed from the cells themselves.
  std::mt19937 random(30);
  const auto scattered = [&](std::size_t n, std::uint32_t rows, std::uint32_t cols, std::uint32_t sheets) {
    std::vector<CellCoord> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(at(static_cast<std::uint32_t>(random() % sheets), static_cast<std::uint32_t>(random() % rows),
                       static_cast<std::uint32_t>(random() % cols)));
    return out;
  };
  // 10,000 cells listed column by column, which is the opposite nesting to the order wanted.
  std::vector<CellCoord> by_columns;
  for (std::uint32_t c = 0; c < 100; ++c)
    for (std::uint32_t r = 1; r <= 100; ++r) by_columns.push_back(at(0, r, c));
  // 5000 entries with just 7 * 5 = 35 different cells, at the highest row and column numbers.
  std::vector<CellCoord> far_corner;
  for (std::uint32_t i = 0; i < 5000; ++i)
    far_corner.push_back(at(0, engine_formula::LAST_ROW - i % 7, engine_formula::LAST_COL - i % 5));
  const std::pair<const char*, std::vector<CellCoord>> cases[] = {
      {"a fill's columns", by_columns},
      {"scattered with repeats", scattered(6000, 300, 40, 1)},
      {"the whole grid's extent", scattered(5000, engine_formula::LAST_ROW + 1, engine_formula::LAST_COL + 1, 1)},
      {"a few cells at the grid's corner", far_corner},
      {"one column", scattered(5000, 100'000, 1, 1)},
      {"one row", scattered(5000, 1, 16'000, 1)},
      {"several sheets", scattered(6000, 200, 30, 3)},
      {"short", scattered(50, 20, 20, 1)},
  };
  for (const auto& [what, cells] : cases) {
    std::vector<CellCoord> want = cells;
    // The reference result relies on CellCoord comparing by sheet, then row, then column, the same
    // order in which the groups are flattened below.
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    std::vector<CellCoord> got;
    for (const SheetCells& group : doc.cells_patch(cells))
      for (const CellView& v : group.cells) got.push_back(CellCoord{group.sheet, v.row, v.col});
    EXPECT_EQ(got, want) << what;
  }
}

TEST(CycleText, NamesTheFirstCell) {
  CalcDocument doc;
  // An absent cycle and an empty one both give no text, and neither sets last_cycle.
  EXPECT_FALSE(doc.cycle_text(std::nullopt));
  EXPECT_FALSE(doc.cycle_text(std::vector<CellCoord>{}));
  EXPECT_FALSE(doc.last_cycle);
  // The text comes from the first cell given, not the topmost: row 6, column 1 is B7 although A1
  // is also in the list. The stored cycle keeps the given order.
  EXPECT_EQ(doc.cycle_text(std::vector{at(0, 6, 1), at(0, 0, 0)}), std::optional<std::string>("B7"));
  EXPECT_EQ(doc.last_cycle, (std::optional<std::vector<CellCoord>>{{at(0, 6, 1), at(0, 0, 0)}}));
  EXPECT_FALSE(doc.cycle_text(std::nullopt));
  EXPECT_TRUE(doc.last_cycle) << "an absent cycle leaves the stored one";

  struct Case {
    const char* name;
    std::uint32_t col;
    const char* expect;
  };
  // Quotes are needed for a space, a leading digit, a dot, a hyphen or an apostrophe, which is
  // doubled; accented and Greek letters and a leading underscore go without. Columns count from 0:
  // 25 is Z, 26 is AA, 701 is ZZ and 16383 is XFD.
  const Case cases[] = {
      {"Data", 1, "Data!B7"},         {"My Sheet", 1, "'My Sheet'!B7"}, {"Données", 1, "Données!B7"},
      {"2024", 1, "'2024'!B7"},       {"O'Neil", 1, "'O''Neil'!B7"},   {"_x1", 25, "_x1!Z7"},
      {"a.b", 26, "'a.b'!AA7"},       {"Ω", 701, "Ω!ZZ7"},             {"Sheet-2", 16383, "'Sheet-2'!XFD7"},
  };
  for (const Case& c : cases) {
    CalcDocument two;
    // Adding the named sheet makes two sheets, and with more than one the text carries the sheet
    // name.
    const SheetId id = add_sheet(two, c.name);
    EXPECT_EQ(two.cycle_text(std::vector{at(id.id, 6, c.col)}), std::optional<std::string>(c.expect)) << c.name;
  }
  CalcDocument two;
  EXPECT_EQ(two.cycle_text(std::vector{at(0, 6, 1)}), std::optional<std::string>("B7"));
  add_sheet(two, "Other");
  EXPECT_EQ(two.cycle_text(std::vector{at(0, 6, 1)}), std::optional<std::string>("Sheet1!B7"));
  // The removed sheet's id has no name any more, so a quoted question mark stands in for it. Two
  // sheets remain, so the last check still has its prefix; column 702 follows ZZ and is AAA.
  const SheetId third = add_sheet(two, "Third");
  ASSERT_TRUE(two.workbook.remove_sheet(third));
  EXPECT_EQ(two.cycle_text(std::vector{at(third.id, 6, 1)}), std::optional<std::string>("'?'!B7"));
  EXPECT_EQ(two.cycle_text(std::vector{at(0, 1048575, 702)}), std::optional<std::string>("Sheet1!AAA1048576"));
}

}  // namespace
}  // namespace calc_core
