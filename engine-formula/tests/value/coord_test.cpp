// Coordinates: corner ordering, containment, the total order and hashing.
#include "engine_formula/value/coord.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace engine_formula {
namespace {

TEST(RangeRef, MakeOrdersCorners) {
  const SheetId s{4};
  const RangeRef a = RangeRef::make(s, 5, 7, 2, 3);
  EXPECT_EQ(a, (RangeRef(s, 2, 3, 5, 7)));
  EXPECT_EQ(a.r0, 2u);
  EXPECT_EQ(a.c0, 3u);
  EXPECT_EQ(a.r1, 5u);
  EXPECT_EQ(a.c1, 7u);
  // Mixed corners: top-right and bottom-left.
  EXPECT_EQ(RangeRef::make(s, 2, 7, 5, 3), a);
  EXPECT_EQ(a.row_count(), 4u);
  EXPECT_EQ(a.col_count(), 5u);
  EXPECT_EQ(a.cell_count(), 20u);
  const RangeRef all(s, 0, 0, LAST_ROW, LAST_COL);
  EXPECT_EQ(all.cell_count(), std::uint64_t{MAX_ROWS} * MAX_COLS);
  EXPECT_TRUE(all.is_whole_column());
  EXPECT_TRUE(all.is_whole_row());
  EXPECT_TRUE(RangeRef(s, 0, 2, LAST_ROW, 2).is_whole_column());
  EXPECT_FALSE(RangeRef(s, 1, 2, LAST_ROW, 2).is_whole_column());
}

TEST(RangeRef, Contains) {
  const RangeRef r(SheetId{1}, 2, 3, 5, 7);
  struct Case {
    CellCoord cell;
    bool inside;
  } cases[] = {
      {{SheetId{1}, 2, 3}, true},  {{SheetId{1}, 5, 7}, true},  {{SheetId{1}, 4, 5}, true},
      {{SheetId{1}, 1, 3}, false}, {{SheetId{1}, 6, 7}, false}, {{SheetId{1}, 2, 2}, false},
      {{SheetId{1}, 5, 8}, false}, {{SheetId{0}, 3, 4}, false}, {{SheetId{2}, 3, 4}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.contains(c.cell), c.inside) << c.cell.debug();
}

TEST(CellCoord, TotalOrder) {
  const CellCoord a{SheetId{0}, 4, LAST_COL};
  const CellCoord b{SheetId{0}, 5, 0};
  const CellCoord c{SheetId{0}, 5, 1};
  const CellCoord d{SheetId{1}, 0, 0};
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  std::vector<CellCoord> v = {d, c, a, b};
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<CellCoord>{a, b, c, d}));
}

TEST(Coord, HashesSeparateNeighbours) {
  std::unordered_set<CellCoord> cells;
  for (std::uint32_t s = 0; s < 3; ++s)
    for (std::uint32_t r = 0; r < 40; ++r)
      for (std::uint32_t c = 0; c < 40; ++c) cells.insert({SheetId{s}, r, c});
  EXPECT_EQ(cells.size(), 3u * 40 * 40);
  std::unordered_set<std::size_t> hashes;
  for (const CellCoord& c : cells) hashes.insert(std::hash<CellCoord>{}(c));
  EXPECT_EQ(hashes.size(), cells.size());
  std::unordered_set<RangeRef> ranges = {RangeRef(SheetId{0}, 0, 0, 1, 1),
                                         RangeRef(SheetId{0}, 1, 1, 0, 0),
                                         RangeRef(SheetId{0}, 0, 1, 1, 0)};
  EXPECT_EQ(ranges.size(), 1u);
}

TEST(CellRect, KeepsCornersAndIntersects) {
  const CellRect r{5, 1, 2, 3};  // kept as given, even out of order
  EXPECT_EQ(r.r0, 5u);
  EXPECT_FALSE(r.is_valid());
  EXPECT_TRUE((CellRect{0, 0, LAST_ROW, LAST_COL}.is_valid()));
  EXPECT_FALSE((CellRect{0, 0, MAX_ROWS, 0}.is_valid()));
  const CellRect a{2, 2, 4, 4};
  struct Case {
    CellRect b;
    bool shares;
  } cases[] = {
      {{4, 4, 9, 9}, true}, {{5, 2, 6, 4}, false}, {{0, 0, 1, 9}, false},
      {{0, 3, 9, 3}, true}, {{3, 3, 3, 3}, true},  {{2, 5, 4, 6}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.intersects(c.b), c.shares) << c.b.debug();
    EXPECT_EQ(c.b.intersects(a), c.shares) << c.b.debug();
  }
  EXPECT_TRUE(a.contains(4, 2));
  EXPECT_FALSE(a.contains(5, 2));
}

TEST(Coord, DebugForms) {
  EXPECT_EQ(SheetId{3}.debug(), "SheetId(3)");
  EXPECT_EQ((CellCoord{SheetId{0}, 5, 1}.debug()), "CellCoord { sheet: SheetId(0), row: 5, col: 1 }");
  EXPECT_EQ(RangeRef(SheetId{2}, 1, 2, 3, 4).debug(),
            "RangeRef { sheet: SheetId(2), r0: 1, c0: 2, r1: 3, c1: 4 }");
  EXPECT_EQ((CellRect{0, 1, 2, 3}.debug()), "CellRect { r0: 0, c0: 1, r1: 2, c1: 3 }");
}

}  // namespace
}  // namespace engine_formula
