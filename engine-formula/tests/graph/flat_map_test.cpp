// The open-addressing map against std::map under random inserts and erases,
// with a deliberately poor hash so that probe runs collide and wrap around
// the end of the table, which is where backward-shift erasure can go wrong.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>

#include "engine_formula/graph/flat_map.h"

namespace engine_formula::graph {
namespace {

struct Clumping {
  std::size_t operator()(std::uint64_t k) const noexcept { return (k % 5) * 3 + 13; }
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
// key_range rows and that many columns.
template <typename Hash>
void random_walk(unsigned seed, std::uint64_t key_range, std::uint32_t cols = 0) {
  std::mt19937 rng(seed);
  FlatMap<std::uint64_t, int, Hash> flat;
  std::map<std::uint64_t, int> model;
  for (int step = 0; step < 3000; ++step) {
    const std::uint64_t k =
        cols == 0 ? rng() % key_range : (rng() % key_range) << 32 | (rng() % cols);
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

TEST(FlatMap, MatchesOrderedMapUnderRealHash) {
  for (unsigned seed = 1; seed <= 4; ++seed) random_walk<KeyHash>(seed, 600);
}

// Cell keys of neighbouring rows share a run of slots, so probe runs meet
// and wrap more than under a spread hash.
TEST(FlatMap, MatchesOrderedMapOnCellKeysOfNeighbouringRows) {
  for (unsigned seed = 1; seed <= 4; ++seed) random_walk<KeyHash>(seed, 300, 3);
  for (unsigned seed = 5; seed <= 8; ++seed) random_walk<KeyHash>(seed, 40, 1);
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
