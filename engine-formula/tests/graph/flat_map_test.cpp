// The open-addressing map against std::map under random inserts and erases,
// with a deliberately poor hash so that probe runs collide and wrap around
// the end of the table, which is where backward-shift erasure can go wrong.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine_formula/graph/flat_map.h"

namespace engine_formula::graph {
namespace {

struct Clumping {
  std::size_t operator()(std::uint64_t k) const noexcept { return (k % 5) * 3 + 13; }
};

// Every key in one group slot (low bits 6): the run fills that sub-table,
// spills into the next ones and wraps from the last to the first.
struct OneSubTable {
  std::size_t operator()(std::uint64_t k) const noexcept { return (k * 0x9E3779B97F4A7C15ULL) << 3 | 6; }
};

template <typename Map>
void expect_same(const Map& flat, const std::map<std::uint64_t, int>& model) {
  ASSERT_EQ(flat.size(), model.size());
  std::map<std::uint64_t, int> listed;
  for (const auto& [k, v] : flat) listed.emplace(k, v);
  EXPECT_EQ(listed, model);
  for (const auto& [k, v] : model) {
    auto it = flat.find(k);
    ASSERT_NE(it, flat.end()) << k;
    EXPECT_EQ(it->second, v);
  }
}

// `key_range` keys, or with `cols` set, cell keys (row << 32 | col) over
// key_range rows, every `stride`-th row, and that many columns.
template <typename Hash>
void random_walk(unsigned seed, std::uint64_t key_range, std::uint32_t cols = 0,
                 std::uint64_t stride = 1) {
  std::mt19937 rng(seed);
  FlatMap<std::uint64_t, int, Hash> flat;
  std::map<std::uint64_t, int> model;
  for (int step = 0; step < 3000; ++step) {
    const std::uint64_t k =
        cols == 0 ? rng() % key_range : (rng() % key_range * stride) << 32 | (rng() % cols);
    switch (rng() % 4) {
      case 0:
      case 1:
        flat[k] = step;
        model[k] = step;
        break;
      case 2:
        EXPECT_EQ(flat.erase(k), model.erase(k) == 1);
        break;
      default:
        EXPECT_EQ(flat.contains(k), model.contains(k));
        EXPECT_EQ(flat.try_emplace(k, -step).second, model.try_emplace(k, -step).second);
        break;
    }
    if (step % 97 == 0) expect_same(flat, model);
  }
  expect_same(flat, model);
  while (!model.empty()) {
    flat.erase(flat.begin());
    ASSERT_EQ(flat.size(), model.size() - 1);
    model.clear();
    for (const auto& [k, v] : flat) model.emplace(k, v);
  }
  EXPECT_TRUE(flat.empty());
  EXPECT_EQ(flat.begin(), flat.end());
}

TEST(FlatMap, MatchesOrderedMapUnderCollidingHash) {
  for (unsigned seed = 1; seed <= 8; ++seed) random_walk<Clumping>(seed, 40);
}

TEST(FlatMap, MatchesOrderedMapWhenOneSubTableTakesEveryKey) {
  for (unsigned seed = 1; seed <= 6; ++seed) random_walk<OneSubTable>(seed, 200);
}

TEST(FlatMap, MatchesOrderedMapUnderRealHash) {
  for (unsigned seed = 1; seed <= 4; ++seed) random_walk<KeyHash>(seed, 600);
}

// Cell keys of neighbouring rows share a run of slots, so probe runs meet
// and wrap more than under a spread hash.
TEST(FlatMap, MatchesOrderedMapOnCellKeysOfNeighbouringRows) {
  for (unsigned seed = 1; seed <= 4; ++seed) random_walk<KeyHash>(seed, 300, 3);
  for (unsigned seed = 5; seed <= 8; ++seed) random_walk<KeyHash>(seed, 40, 1);
}

// Rows taken at a stride use only some of the row-within-run slots; the run's
// turn spreads them over every sub-table, and the map stays exact.
TEST(FlatMap, MatchesOrderedMapOnCellKeysTakenAtAStride) {
  struct Case {
    std::uint64_t rows, stride;
    std::uint32_t cols;
  };
  for (const Case& c : {Case{400, 2, 2}, Case{400, 4, 1}, Case{600, 8, 1}, Case{300, 8, 4}, Case{500, 16, 1},
                        Case{300, 64, 3}}) {
    SCOPED_TRACE(testing::Message() << "stride " << c.stride << " cols " << c.cols);
    for (unsigned seed = 1; seed <= 2; ++seed) random_walk<KeyHash>(seed, c.rows, c.cols, c.stride);
  }
}

// A column filled top to bottom and emptied again, with lookups between: the
// pattern of a load and of clearing a column, at sizes past several growths.
TEST(FlatMap, ColumnFilledInOrderIsFoundAndEmptied) {
  for (const std::uint32_t stride : {1u, 2u, 8u}) {
    FlatMap<CellCoord, std::uint32_t> map;
    constexpr std::uint32_t kRows = 5000;
    for (std::uint32_t r = 0; r < kRows; ++r) EXPECT_TRUE(map.try_emplace(CellCoord{SheetId{1}, r * stride, 2}, r).second);
    ASSERT_EQ(map.size(), kRows);
    for (std::uint32_t r = 0; r < kRows; ++r) {
      auto it = map.find(CellCoord{SheetId{1}, r * stride, 2});
      ASSERT_NE(it, map.end()) << r;
      EXPECT_EQ(it->second, r);
      EXPECT_FALSE(map.contains(CellCoord{SheetId{1}, r * stride, 3}));
    }
    for (std::uint32_t r = 0; r < kRows; r += 2) EXPECT_TRUE(map.erase(CellCoord{SheetId{1}, r * stride, 2}));
    for (std::uint32_t r = 0; r < kRows; ++r) {
      EXPECT_EQ(map.contains(CellCoord{SheetId{1}, r * stride, 2}), r % 2 == 1) << r;
    }
    for (std::uint32_t r = 1; r < kRows; r += 2) EXPECT_TRUE(map.erase(CellCoord{SheetId{1}, r * stride, 2}));
    EXPECT_TRUE(map.empty());
  }
}

TEST(FlatMap, CellKeysOnOtherSheetsAreDistinct) {
  FlatSet<CellCoord> seen;
  for (std::uint32_t sheet = 0; sheet < 3; ++sheet) {
    for (std::uint32_t row = 0; row < 200; ++row) {
      EXPECT_TRUE(seen.insert(CellCoord{SheetId{sheet}, row, row % 7}));
    }
  }
  EXPECT_EQ(seen.size(), 600u);
  EXPECT_FALSE(seen.insert(CellCoord{SheetId{2}, 5, 5}));
  EXPECT_FALSE(seen.contains(CellCoord{SheetId{3}, 5, 5}));
}

// A cell held in one word: every grid cell of a sheet below 2^30 - 1 comes
// back as it went in, hashes as the cell does, and a table
// keyed by the words lists its cells in the order a table keyed by cells
// does; the cells outside the grid and the empty slot's own cell have no key.
TEST(FlatMap, CellsInOneWordComeBackWholeAndListInTheCellsOrder) {
  const std::uint32_t last_sheet = (std::uint32_t{1} << 30) - 2;
  const CellCoord cells[] = {
      {SheetId{0}, 0, 0},           {SheetId{0}, LAST_ROW, 0},          {SheetId{0}, 0, MAX_COLS - 1},
      {SheetId{7}, 12345, 678},     {SheetId{last_sheet}, LAST_ROW, MAX_COLS - 1},
  };
  for (const CellCoord& c : cells) {
    ASSERT_TRUE(CellKey::fits(c)) << c.debug();
    EXPECT_EQ(static_cast<CellCoord>(CellKey(c)), c) << c.debug();
    EXPECT_EQ(KeyHash{}(CellKey(c)), KeyHash{}(c)) << c.debug();
    EXPECT_NE(CellKey(c), EmptyKey<CellKey>::value()) << c.debug();
  }
  for (const CellCoord& c : {CellCoord{SheetId{0}, MAX_ROWS, 0}, CellCoord{SheetId{0}, 0, MAX_COLS},
                             CellCoord{SheetId{last_sheet + 1}, 0, 0},
                             CellCoord{SheetId{UINT32_MAX}, 0, 0}}) {
    EXPECT_FALSE(CellKey::fits(c)) << c.debug();
  }
  FlatMap<CellCoord, int> by_cell;
  FlatMap<CellKey, int> by_word;
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) {
    const CellCoord c{SheetId{static_cast<std::uint32_t>(rng() % 3)}, static_cast<std::uint32_t>(rng() % 5000),
                      static_cast<std::uint32_t>(rng() % 40)};
    by_cell[c] = i;
    by_word[c] = i;
    if (i % 5 == 0) {
      const CellCoord gone{c.sheet, c.row / 2, c.col};
      EXPECT_EQ(by_cell.erase(gone), by_word.erase(gone));
    }
  }
  std::vector<std::pair<CellCoord, int>> a, b;
  for (const auto& [cell, v] : by_cell) a.emplace_back(cell, v);
  for (const auto& [key, v] : by_word) b.emplace_back(key, v);
  EXPECT_EQ(a, b);
}

// Empty slots are marked by one reserved key per key type: asking for it
// finds nothing, storing it is refused and changes nothing, and the keys
// beside it are ordinary keys.
TEST(FlatMap, TheEmptySlotKeyIsNeitherFoundNorStored) {
  FlatMap<std::uint64_t, int> flat;
  for (std::uint64_t k : {std::uint64_t{0}, std::uint64_t{7}, UINT64_MAX - 1}) flat[k] = static_cast<int>(k % 100);
  EXPECT_EQ(flat.find(UINT64_MAX), flat.end());
  EXPECT_FALSE(flat.contains(UINT64_MAX));
  EXPECT_FALSE(flat.erase(UINT64_MAX));
  EXPECT_THROW(flat[UINT64_MAX] = 1, std::invalid_argument);
  EXPECT_THROW(flat.try_emplace(UINT64_MAX, 2), std::invalid_argument);
  EXPECT_EQ(flat.size(), 3u);
  EXPECT_TRUE(flat.contains(UINT64_MAX - 1));
  EXPECT_TRUE(flat.contains(0));

  FlatSet<CellCoord> cells;
  const CellCoord reserved = EmptyKey<CellCoord>::value();
  EXPECT_TRUE(cells.insert(CellCoord{SheetId{UINT32_MAX}, UINT32_MAX, 0}));
  EXPECT_FALSE(cells.contains(reserved));
  EXPECT_THROW(cells.insert(reserved), std::invalid_argument);
  EXPECT_EQ(cells.size(), 1u);
  FlatMap<SheetId, int> sheets;
  sheets[SheetId{0}] = 1;
  EXPECT_FALSE(sheets.contains(SheetId{UINT32_MAX}));
  EXPECT_THROW(sheets[SheetId{UINT32_MAX}] = 2, std::invalid_argument);
}

}  // namespace
}  // namespace engine_formula::graph
