// Go To Special: the kind and type records, and the reduction of cell sets to
// rectangles, checked on the known shapes and against the step-by-step
// reading on random sets (same list, union equal to the set, no overlaps).
#include "calc_core/tools/go_to.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"

namespace calc_core::go_to {
namespace {

using codec::json::testing::read_as;

// Compares rectangle lists as text, each one written as top row, left column, colon, bottom row,
// right column, with blanks between. The known shapes go through both cells_to_rects and its
// literal counterpart, so the table checks the two against the same answers. Random sets then
// compare them with each other, and covers_exactly tests the result against the cells themselves,
// which would also catch a mistake that both share. Order matters in the text form, so equal
// strings mean the same rectangles in the same order.
std::string shown(const std::vector<Rect>& rects) {
  std::string out;
  for (const Rect& r : rects) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r.r0) + "," + std::to_string(r.c0) + ":" + std::to_string(r.r1) + "," + std::to_string(r.c1);
  }
  return out;
}

TEST(GoToRecords, KindsAndTypes) {
  struct Case {
    // A pointer to the read_as instance for the row's record, so one table can hold both types.
    std::string (*run)(std::string_view, bool);
    const char* input;
    const char* want;
  };
  // Unknown keys are skipped, so the misspelt "logical" is not reported itself; the error is that
  // `logicals` is missing.
  const Case cases[] = {
      {read_as<GoToKind>, R"("currentRegion")", R"("currentRegion")"},
      {read_as<GoToKind>, R"("dataValidation")", R"("dataValidation")"},
      {read_as<GoToKind>, R"("Notes")",
       "error: unknown variant `Notes`, expected one of `notes`, `constants`, `formulas`, `blanks`, "
       "`currentRegion`, `lastCell`, `visibleCellsOnly`, `rowDifferences`, `columnDifferences`, `precedents`, "
       "`dependents`, `conditionalFormats`, `dataValidation`"},
      {read_as<GoToKind>, R"({"notes":null})", "error: invalid type: map, expected a string"},
      {read_as<GoToTypes>, R"({"numbers":true,"text":false,"logicals":true,"errors":false,"blanks":true})",
       R"({"numbers":true,"text":false,"logicals":true,"errors":false})"},
      {read_as<GoToTypes>, R"({"numbers":true,"text":true,"logical":true,"errors":true})",
       "error: missing field `logicals`"},
      {read_as<GoToTypes>, R"({"text":true,"logicals":true,"errors":true})", "error: missing field `numbers`"},
      {read_as<GoToTypes>, R"({"numbers":true,"numbers":true,"text":true,"logicals":true,"errors":true})",
       "error: duplicate field `numbers`"},
      {read_as<GoToTypes>, R"({"numbers":1,"text":true,"logicals":true,"errors":true})",
       "error: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(c.input, true), c.want) << c.input;
}

std::vector<Cell> cells_of(std::initializer_list<Cell> list) { return std::vector<Cell>(list); }

TEST(CellsToRects, KnownShapes) {
  struct Case {
    const char* desc;
    std::vector<Cell> cells;
    const char* want;
  };
  // Rows 2 to 5 and columns 1 to 3, which must come back as the single rectangle 2,1:5,3.
  std::vector<Cell> block;
  for (std::uint32_t r = 2; r < 6; ++r)
    for (std::uint32_t c = 1; c < 4; ++c) block.push_back({r, c});
  std::vector<Cell> holed;
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 3; ++c)
      if (r != 1 || c != 1) holed.push_back({r, c});
  // Cells next to each other in a row form a run, and a rectangle grows downward only while the
  // next row has a run with the same first and last column. In the 3x3 without its middle, row 1
  // has two short runs, so row 2 starts a new rectangle although it matches row 0. The last case
  // sits at the largest 32-bit values, where adding 1 to a row or column would wrap to 0.
  const Case cases[] = {
      {"empty", {}, ""},
      {"one cell", cells_of({{4, 7}}), "4,7:4,7"},
      {"full block", block, "2,1:5,3"},
      {"A1 B1 A2 B2 A3", cells_of({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}), "0,0:1,1 2,0:2,0"},
      {"row gap", cells_of({{0, 0}, {2, 0}}), "0,0:0,0 2,0:2,0"},
      {"blocks beside a gap column", cells_of({{0, 0}, {0, 2}, {1, 0}, {1, 2}}), "0,0:1,0 0,2:1,2"},
      {"3x3 without its middle", holed, "0,0:0,2 1,0:1,0 1,2:1,2 2,0:2,2"},
      {"shifted run starts anew", cells_of({{0, 0}, {0, 1}, {1, 1}, {1, 2}}), "0,0:0,1 1,1:1,2"},
      {"grid edges", cells_of({{1048575, 16383}, {4294967295u, 4294967294u}, {4294967295u, 4294967295u}}),
       "1048575,16383:1048575,16383 4294967295,4294967294:4294967295,4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(cells_to_rects(c.cells)), c.want) << c.desc;
    EXPECT_EQ(shown(detail::cells_to_rects_literal(c.cells)), c.want) << c.desc;
  }
}

TEST(CellsToRects, StopsOnceTheLimitIsPassed) {
  // No two cells of a checkerboard share a side, so nothing merges: 100 rows of 50 cells give 5000
  // rectangles.
  std::vector<Cell> checkers;
  for (std::uint32_t r = 0; r < 100; ++r)
    for (std::uint32_t c = r % 2; c < 100; c += 2) checkers.push_back({r, c});
  EXPECT_EQ(cells_to_rects(checkers).size(), 5000u);
  EXPECT_EQ(cells_to_rects(checkers, 5000).size(), 5000u);
  // A limit that is passed gives one rectangle more than the limit, so a caller can tell "too
  // many" from a list that just fits, as 5000 does above.
  EXPECT_EQ(cells_to_rects(checkers, 10).size(), 11u);
  EXPECT_EQ(cells_to_rects(checkers, 0).size(), 1u);
}

// Whether the rectangles cover exactly the cells, each cell once.
::testing::AssertionResult covers_exactly(const std::vector<Rect>& rects, const std::set<Cell>& cells) {
  // Collects every covered cell; a second insert of the same cell reveals an overlap. Both ends of
  // a rectangle are inclusive.
  std::set<Cell> seen;
  for (const Rect& r : rects)
    for (std::uint32_t row = r.r0; row <= r.r1; ++row)
      for (std::uint32_t col = r.c0; col <= r.c1; ++col)
        if (!seen.insert({row, col}).second)
          return ::testing::AssertionFailure() << "overlap at " << row << "," << col;
  if (seen != cells) return ::testing::AssertionFailure() << "union differs from the set";
  return ::testing::AssertionSuccess();
}

TEST(CellsToRects, MatchesTheStepByStepReadingOnRandomSets) {
  std::mt19937 rng(81);
  for (int round = 0; round < 400; ++round) {
    const std::uint32_t rows = 1 + rng() % 12;
    const std::uint32_t cols = 1 + rng() % 12;
    // Between 10 and 99 percent of the cells are filled, so both scattered and nearly solid sets
    // occur.
    const unsigned density = 10 + rng() % 90;
    std::set<Cell> set;
    // Every third round doubles the row numbers, which leaves an empty row between any two filled
    // ones, so no rectangle may be taller than one row.
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c)
        if (rng() % 100 < density) set.insert({r * (round % 3 == 0 ? 2 : 1), c});
    // The set hands over its cells sorted and without duplicates.
    const std::vector<Cell> cells(set.begin(), set.end());
    const std::vector<Rect> fast = cells_to_rects(cells);
    EXPECT_EQ(shown(fast), shown(detail::cells_to_rects_literal(cells))) << "round " << round;
    EXPECT_TRUE(covers_exactly(fast, set)) << "round " << round;
    // The list must run by top row and then by left column.
    EXPECT_TRUE(std::is_sorted(fast.begin(), fast.end(), [](const Rect& a, const Rect& b) {
      return a.r0 != b.r0 ? a.r0 < b.r0 : a.c0 < b.c0;
    }));
  }
}

}  // namespace
}  // namespace calc_core::go_to
