// The compact cell-style map against a plain ordered map on random edits
// (sparse and crowded tiles), its counts and extent, and its walks.
#include "model_sheet/workbook/cell_style_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace model_sheet {
namespace {

using engine_formula::CellRect;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using Key = std::pair<std::uint32_t, std::uint32_t>;

void expect_same(const CellStyleMap& m, const std::map<Key, StyleId>& ref, const char* desc) {
  ASSERT_EQ(m.size(), ref.size()) << desc;
  std::vector<CellStyleMap::Styled> want;
  std::map<std::uint32_t, std::uint32_t> rows, cols;
  for (const auto& [k, id] : ref) {
    want.push_back({k.first, k.second, id});
    ++rows[k.first];
    ++cols[k.second];
  }
  EXPECT_EQ(m.entries(), want) << desc;
  // The walks give the longest runs of equal cells inside each block of 256
  // columns, however the cells were written.
  using RunTuple = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, StyleId>;
  std::vector<RunTuple> want_runs, got_runs;
  for (const auto& [k, id] : ref) {
    if (!want_runs.empty()) {
      auto& [r, c0, c1, run_id] = want_runs.back();
      if (r == k.first && run_id == id && c1 + 1 == k.second && k.second % 256 != 0) {
        c1 = k.second;
        continue;
      }
    }
    want_runs.emplace_back(k.first, k.second, k.second, id);
  }
  m.for_each_run(CellRect{0, 0, LAST_ROW, LAST_COL}, [&](auto r, auto a, auto b, auto id) {
    got_runs.emplace_back(r, a, b, id);
    return true;
  });
  EXPECT_EQ(got_runs, want_runs) << desc;
  if (ref.empty()) {
    EXPECT_FALSE(m.last_row()) << desc;
    EXPECT_FALSE(m.last_col()) << desc;
    return;
  }
  EXPECT_EQ(m.last_row(), rows.rbegin()->first) << desc;
  EXPECT_EQ(m.last_col(), cols.rbegin()->first) << desc;
  for (const auto& [r, n] : rows) EXPECT_EQ(m.row_count(r), n) << desc;
  for (const auto& [c, n] : cols) EXPECT_EQ(m.col_count(c), n) << desc;
}

// Writes the cell to both maps, checking the previous id the map gives.
void write_both(CellStyleMap& m, std::map<Key, StyleId>& ref, std::uint32_t r, std::uint32_t col,
                StyleId id, const char* desc) {
  const auto it = ref.find({r, col});
  ASSERT_EQ(m.set(r, col, id), it == ref.end() ? 0u : it->second) << desc;
  if (id == 0) ref.erase({r, col});
  else ref[{r, col}] = id;
}

// Moves both maps' cells through the edit and compares them.
void shift_both(CellStyleMap& m, std::map<Key, StyleId>& ref, const engine_formula::CellShift& sh,
                const char* desc) {
  m = m.shifted(sh);
  std::map<Key, StyleId> moved;
  for (const auto& [k, id] : ref)
    if (const auto to = sh.map_cell(k.first, k.second)) moved[*to] = id;
  ref = std::move(moved);
  expect_same(m, ref, desc);
}

TEST(CellStyleMap, RandomEditsMatchAPlainMap) {
  struct Case {
    const char* desc;
    std::uint32_t rows, cols, ids;
    int edits;
  } cases[] = {
      {"sparse over the sheet", LAST_ROW + 1, LAST_COL + 1, 5, 3000},
      {"one crowded tile", 16, 256, 3, 20000},  // turns into an array
      {"a few tiles, runs merging and splitting", 40, 600, 2, 20000},
      {"a single row", 1, 700, 2, 5000},
      {"a wide band, arrays for its busiest blocks", 16, 16384, 4, 12000},
      // Bands emptied and made again, out of order of their rows.
      {"a few hundred thin bands", 4000, 3, 2, 20000},
      // Rows going between none, one, two and more runs, and so between
      // answering a read themselves and pointing into their band's runs.
      {"rows of a few runs each", 48, 9, 2, 20000},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(11);
    CellStyleMap m;
    std::map<Key, StyleId> ref;
    for (int i = 0; i < c.edits; ++i) {
      const std::uint32_t r = rng() % c.rows, col = rng() % c.cols;
      // A third of the edits remove.
      const StyleId id = rng() % 3 == 0 ? 0 : 1 + rng() % c.ids;
      const auto it = ref.find({r, col});
      const StyleId before = it == ref.end() ? 0 : it->second;
      ASSERT_EQ(m.set(r, col, id), before) << c.desc;
      if (id == 0) ref.erase({r, col});
      else ref[{r, col}] = id;
      ASSERT_EQ(m.get(r, col), id) << c.desc;
    }
    expect_same(m, ref, c.desc);
    // Remove everything again, in random order.
    std::vector<Key> keys;
    for (const auto& [k, id] : ref) keys.push_back(k);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      m.set(keys[i].first, keys[i].second, 0);
      ref.erase(keys[i]);
      ASSERT_EQ(m.get(keys[i].first, keys[i].second), 0u) << c.desc;
      // A cell still styled, read while arrays and rows are given up.
      if (i + 1 < keys.size()) {
        const Key& left = keys[i + 1 + rng() % (keys.size() - i - 1)];
        ASSERT_EQ(m.get(left.first, left.second), ref.at(left)) << c.desc;
      }
      if (i % 997 == 0) expect_same(m, ref, c.desc);
    }
    expect_same(m, ref, c.desc);
    EXPECT_TRUE(m.id_counts().empty()) << c.desc;
  }
}

// Long mixed edit sequences against a plain per-cell map: single reads and
// writes, rectangles written cell by cell, and whole-sheet and banded row and
// column inserts and deletes, in layouts that keep runs, turn blocks into
// arrays and move rows between bands.
TEST(CellStyleMap, MixedEditSequencesMatchAPlainMap) {
  using engine_formula::CellShift;
  using engine_formula::StructuralOp;
  using Kind = StructuralOp::Kind;
  struct Case {
    const char* desc;
    std::uint32_t r0, c0, rows, cols, ids;
    int steps;
  } cases[] = {
      {"sparse over the sheet", 0, 0, LAST_ROW + 1, LAST_COL + 1, 5, 300},
      {"one column", 0, 3, 3000, 1, 4, 300},
      {"ten columns", 100, 0, 600, 10, 4, 300},
      {"a crowded corner of arrays", 5, 250, 60, 600, 2, 300},
      {"at the far corner", LAST_ROW - 50, LAST_COL - 300, 51, 301, 3, 300},
      {"rows of a few runs", 0, 0, 200, 12, 2, 300},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(23);
    std::mt19937 copies(5);  // apart, so that the edit sequences stay as they were
    CellStyleMap m;
    std::map<Key, StyleId> ref;
    auto pick_row = [&] { return c.r0 + rng() % c.rows; };
    auto pick_col = [&] { return c.c0 + rng() % c.cols; };
    auto write = [&](std::uint32_t r, std::uint32_t col, StyleId id) {
      write_both(m, ref, r, col, id, c.desc);
    };
    for (int step = 0; step < c.steps; ++step) {
      const std::string desc = std::string(c.desc) + ", step " + std::to_string(step);
      const unsigned what = rng() % 10;
      if (what < 3) {  // single writes, a third of them removing
        for (int i = 0; i < 20; ++i)
          write(pick_row(), pick_col(), rng() % 3 == 0 ? 0 : 1 + rng() % c.ids);
      } else if (what < 6) {  // a rectangle, one style or none
        const std::uint32_t r = pick_row(), col = pick_col();
        const std::uint32_t r1 = std::min<std::uint32_t>(r + rng() % 8, LAST_ROW);
        const std::uint32_t c1 = std::min<std::uint32_t>(col + rng() % 120, LAST_COL);
        const StyleId id = rng() % 4 == 0 ? 0 : 1 + rng() % c.ids;
        for (std::uint32_t y = r; y <= r1; ++y)
          for (std::uint32_t x = col; x <= c1; ++x) write(y, x, id);
      } else {  // a row or column edit, over the whole sheet or inside a band
        const Kind kind = static_cast<Kind>(rng() % 4);
        const bool rows = kind == Kind::InsertRows || kind == Kind::DeleteRows;
        const std::uint32_t last = rows ? LAST_ROW : LAST_COL;
        const std::uint32_t at = rows ? pick_row() : pick_col();
        std::uint32_t count = 1 + rng() % (rng() % 4 == 0 ? 40 : 5);
        if (kind == Kind::DeleteRows || kind == Kind::DeleteCols)
          count = std::min<std::uint32_t>(count, last + 1 - at);
        CellShift shift(StructuralOp{kind, at, count});
        if (rng() % 3 == 0) {
          const std::uint32_t a = rows ? pick_col() : pick_row();
          const std::uint32_t b = rows ? pick_col() : pick_row();
          shift = CellShift(StructuralOp{kind, at, count}, a, b);
        }
        m = m.shifted(shift);
        if (copies() % 3 == 0) {  // a copy outliving the map it was taken of
          const CellStyleMap copy = m;
          m = copy;
        }
        std::map<Key, StyleId> moved;
        for (const auto& [k, id] : ref)
          if (const auto to = shift.map_cell(k.first, k.second)) moved[*to] = id;
        ref = std::move(moved);
        ASSERT_EQ(m.size(), ref.size()) << desc;
      }
      for (int i = 0; i < 30; ++i) {  // reads, styled or not
        const std::uint32_t r = pick_row(), col = pick_col();
        const auto it = ref.find({r, col});
        ASSERT_EQ(m.get(r, col), it == ref.end() ? 0u : it->second) << desc;
      }
      if (step % 50 == 49) expect_same(m, ref, desc.c_str());
    }
    expect_same(m, ref, c.desc);
    std::map<StyleId, std::uint64_t> counts;
    for (const auto& [k, id] : ref) ++counts[id];
    EXPECT_EQ(m.id_counts(), counts) << c.desc;
  }
}

// Rows of one or two runs live apart from their band's list of runs: a block
// or the whole band crowding into arrays beside such rows, row edits that
// bring them into a band holding arrays or take them out of one, and the
// arrays given up again cell by cell, each checked against a plain map.
TEST(CellStyleMap, ShortRowsBesideCrowdedRows) {
  using Kind = engine_formula::StructuralOp::Kind;
  struct Case {
    const char* desc;
    std::uint32_t long_rows, long_cols;  // rows of runs that crowd the band
    Kind kind;
    std::uint32_t at, count;
  } cases[] = {
      {"a block crowded by five rows, a row inserted above", 5, 256, Kind::InsertRows, 3, 1},
      {"a block crowded by five rows, rows deleted into it", 5, 256, Kind::DeleteRows, 40, 9},
      {"a band crowded across its blocks, a row inserted", 3, 2048, Kind::InsertRows, 0, 1},
      {"a band crowded across its blocks, rows deleted", 3, 2048, Kind::DeleteRows, 30, 20},
  };
  constexpr std::uint32_t kBase = 32;  // the crowded band's first row
  for (const Case& c : cases) {
    CellStyleMap m;
    std::map<Key, StyleId> ref;
    auto write = [&](std::uint32_t r, std::uint32_t col, StyleId id) {
      write_both(m, ref, r, col, id, c.desc);
    };
    // Short rows in the crowded band and in the bands around it, one of
    // them of two runs that touch.
    for (std::uint32_t r = kBase - 16; r < kBase + 48; ++r) {
      if (r >= kBase && r < kBase + c.long_rows) continue;
      write(r, r % 7, 1 + r % 3);
      if (r % 2 == 0) write(r, 300 + r, 2);
      if (r % 5 == 0) write(r, r % 7 + 1, 3);
    }
    expect_same(m, ref, c.desc);
    for (std::uint32_t r = kBase; r < kBase + c.long_rows; ++r)
      for (std::uint32_t col = 0; col < c.long_cols; ++col) write(r, col, 1 + col % 2);
    expect_same(m, ref, c.desc);
    // Short rows edited while their band holds arrays.
    for (std::uint32_t r = kBase + c.long_rows; r < kBase + 16; ++r) {
      write(r, 301 + r, 2);
      write(r, r % 7, 0);
    }
    expect_same(m, ref, c.desc);

    auto shift = [&](const engine_formula::StructuralOp& op) {
      shift_both(m, ref, engine_formula::CellShift(op), c.desc);
    };
    shift(engine_formula::StructuralOp{c.kind, c.at, c.count});
    // The long rows given up cell by cell, so that the arrays go and the
    // rows left return to their entries.
    std::vector<Key> crowded;
    for (const auto& [k, id] : ref)
      if (k.second < c.long_cols && k.first >= kBase - 16 && k.first < kBase + 32 &&
          ref.count({k.first, 100}) != 0)
        crowded.push_back(k);
    std::mt19937 rng(3);
    std::shuffle(crowded.begin(), crowded.end(), rng);
    for (std::size_t i = 0; i < crowded.size(); ++i) {
      write(crowded[i].first, crowded[i].second, 0);
      if (i % 509 == 0) expect_same(m, ref, c.desc);
    }
    expect_same(m, ref, c.desc);
    shift(engine_formula::StructuralOp{
        c.kind == Kind::InsertRows ? Kind::DeleteRows : Kind::InsertRows, c.at, 1});
  }
}

// Rows of more than two runs keep them in blocks of their own: a row growing
// through every block size and shrinking back into its entry, rows giving up
// blocks that others take again, blocks crowding a band into arrays and
// coming back once the arrays go, and a map whose blocks fill whole slabs;
// each against a plain map, in a copy and after a row edit too.
TEST(CellStyleMap, RowBlocksGrowShrinkAndMove) {
  struct Case {
    const char* desc;
    std::uint32_t r0, rows, c0, cols, ids;
    int edits;
  } cases[] = {
      {"one row through every block size", 7, 1, 0, 3000, 2, 9000},
      {"rows trading blocks", 0, 48, 0, 90, 3, 30000},
      {"blocks crowding a band into arrays", 16, 16, 0, 700, 2, 40000},
      {"a map filling whole slabs", 0, 40000, 100, 7, 2, 160000},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(17);
    CellStyleMap m;
    std::map<Key, StyleId> ref;
    for (int i = 0; i < c.edits; ++i) {
      const std::uint32_t r = c.r0 + rng() % c.rows, col = c.c0 + rng() % c.cols;
      const StyleId id = rng() % 4 == 0 ? 0 : 1 + rng() % c.ids;
      write_both(m, ref, r, col, id, c.desc);
      if (i % 7 == 0) {
        const std::uint32_t rr = c.r0 + rng() % c.rows, cc = c.c0 + rng() % c.cols;
        const auto it = ref.find({rr, cc});
        ASSERT_EQ(m.get(rr, cc), it == ref.end() ? 0u : it->second) << c.desc;
      }
    }
    expect_same(m, ref, c.desc);

    // A copy keeps its blocks while the map goes on.
    const CellStyleMap copy = m;
    const std::map<Key, StyleId> copied = ref;
    // A row inserted in the middle of the rows moves every block.
    shift_both(m, ref,
               engine_formula::CellShift(engine_formula::StructuralOp{
                   engine_formula::StructuralOp::Kind::InsertRows, c.r0 + c.rows / 2, 1}),
               c.desc);

    std::vector<Key> keys;
    for (const auto& [k, id] : ref) keys.push_back(k);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      write_both(m, ref, keys[i].first, keys[i].second, 0, c.desc);
      // Now and then a cell written again, into a block another row gave up.
      if (i % 5 == 0) {
        const Key& again = keys[rng() % (i + 1)];
        write_both(m, ref, again.first, again.second, 1 + rng() % c.ids, c.desc);
      }
      if (i % 4999 == 0) expect_same(m, ref, c.desc);
    }
    expect_same(m, ref, c.desc);
    expect_same(copy, copied, c.desc);
  }
}

// Rows whose cells lie close together keep a plain array of ids: restyles
// in place (neighbours becoming equal and different again), cells coming
// past the array's ends or across a block's edge, rows thinning back into
// runs and into their entries, and such rows moved by row inserts and
// deletes and copied, all against a plain map.
TEST(CellStyleMap, NarrowRowsAsArraysOfIds) {
  using engine_formula::CellShift;
  using engine_formula::StructuralOp;
  using Kind = StructuralOp::Kind;
  struct Case {
    const char* desc;
    std::uint32_t r0, rows, c0, cols, ids;
    int edits;
    unsigned remove_one_in;  // edits that remove a cell
  } cases[] = {
      {"ten-column rows restyled in place", 0, 40, 0, 10, 3, 20000, 50},
      {"rows at the end of a block and across it", 30, 20, 244, 24, 3, 20000, 8},
      {"rows growing past their arrays", 5, 8, 0, 90, 2, 20000, 30},
      {"rows thinning into runs and entries", 16, 16, 0, 30, 4, 20000, 2},
      {"rows at the sheet's last columns", LAST_ROW - 20, 21, LAST_COL - 11, 12, 3, 20000, 10},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(23);
    CellStyleMap m;
    std::map<Key, StyleId> ref;
    // Rows filled left to right first, as a sheet's table is.
    for (std::uint32_t r = c.r0; r < c.r0 + c.rows; ++r)
      for (std::uint32_t col = c.c0; col < c.c0 + std::min(c.cols, 10u); ++col)
        write_both(m, ref, r, col, 1 + (r + col) % c.ids, c.desc);
    expect_same(m, ref, c.desc);
    auto edit = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const std::uint32_t r = c.r0 + rng() % c.rows, col = c.c0 + rng() % c.cols;
        const StyleId id = rng() % c.remove_one_in == 0 ? 0 : 1 + rng() % c.ids;
        write_both(m, ref, r, col, id, c.desc);
        if (i % 5 == 0) {
          const std::uint32_t rr = c.r0 + rng() % c.rows, cc = c.c0 + rng() % c.cols;
          const auto it = ref.find({rr, cc});
          ASSERT_EQ(m.get(rr, cc), it == ref.end() ? 0u : it->second) << c.desc;
        }
        if (i % 2503 == 0) expect_same(m, ref, c.desc);
      }
      expect_same(m, ref, c.desc);
    };
    edit(c.edits);

    // A copy keeps its own arrays while the map goes on.
    const CellStyleMap copy = m;
    const std::map<Key, StyleId> copied = ref;
    shift_both(m, ref, CellShift(StructuralOp{Kind::InsertRows, c.r0 + c.rows / 2, 3}), c.desc);
    edit(c.edits / 4);
    shift_both(m, ref, CellShift(StructuralOp{Kind::DeleteRows, c.r0 + c.rows / 3, 2}), c.desc);
    edit(c.edits / 4);
    // Every cell removed, in random order, the rows thinning on the way.
    std::vector<Key> keys;
    for (const auto& [k, id] : ref) keys.push_back(k);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      write_both(m, ref, keys[i].first, keys[i].second, 0, c.desc);
      if (i % 97 == 0) expect_same(m, ref, c.desc);
    }
    expect_same(m, ref, c.desc);
    EXPECT_TRUE(m.id_counts().empty()) << c.desc;
    expect_same(copy, copied, c.desc);
  }
}

// A copy answers reads from its own runs: rows of one, two, three and many
// runs, an array block, and bands moved by a row edit, read after the
// original is gone.
TEST(CellStyleMap, CopiesReadTheirOwnRuns) {
  std::map<Key, StyleId> ref;
  CellStyleMap copy;
  {
    CellStyleMap m;
    auto put = [&](std::uint32_t r, std::uint32_t c, StyleId id) {
      m.set(r, c, id);
      ref[{r, c}] = id;
    };
    put(1, 5, 1);                                               // one run
    for (std::uint32_t c : {2u, 9u}) put(2, c, 2);              // two
    for (std::uint32_t c : {0u, 4u, 8u}) put(3, c, 1);          // three
    for (std::uint32_t c = 0; c < 40; c += 2) put(4, c, 1 + c % 3);  // many
    for (std::uint32_t r = 32; r < 48; ++r)                     // an array
      for (std::uint32_t c = 0; c < 256; ++c) put(r, c, 1 + (r + c) % 2);
    const CellStyleMap kept = m;
    copy = kept.shifted(engine_formula::CellShift(
        engine_formula::StructuralOp{engine_formula::StructuralOp::Kind::InsertRows, 0, 1}));
    std::map<Key, StyleId> moved;
    for (const auto& [k, id] : ref) moved[{k.first + 1, k.second}] = id;
    ref = std::move(moved);
    CellStyleMap again = copy;
    copy = again;
    m.clear();
  }
  for (std::uint32_t r = 0; r < 50; ++r) {
    for (std::uint32_t c = 0; c < 260; ++c) {
      const auto it = ref.find({r, c});
      ASSERT_EQ(copy.get(r, c), it == ref.end() ? 0u : it->second) << r << "," << c;
    }
  }
}

// The first and the last band of the sheet, and bands coming and going
// between them, keep the extent and the walks in row order.
TEST(CellStyleMap, BandsAtTheEdgesOfTheSheet) {
  CellStyleMap m;
  m.set(LAST_ROW, LAST_COL, 3);
  m.set(0, 0, 1);
  m.set(500'000, 7, 2);
  EXPECT_EQ(m.last_row(), LAST_ROW);
  EXPECT_EQ(m.entries(), (std::vector<CellStyleMap::Styled>{
                             {0, 0, 1}, {500'000, 7, 2}, {LAST_ROW, LAST_COL, 3}}));
  m.set(LAST_ROW, LAST_COL, 0);
  EXPECT_EQ(m.last_row(), 500'000u);
  m.set(0, 0, 0);
  EXPECT_EQ(m.entries(), (std::vector<CellStyleMap::Styled>{{500'000, 7, 2}}));
  EXPECT_EQ(m.get(LAST_ROW + 1, 0), 0u);
  EXPECT_EQ(m.row_count(LAST_ROW + 1), 0u);
  m.set(500'000, 7, 0);
  EXPECT_FALSE(m.last_row());
  EXPECT_TRUE(m.entries().empty());
}

TEST(CellStyleMap, CountsAndOverwrites) {
  CellStyleMap m;
  EXPECT_EQ(m.set(7, 2, 0), 0u);  // removing nothing changes nothing
  EXPECT_TRUE(m.empty());
  m.set(7, 2, 3);
  m.set(7, 2, 4);  // overwriting keeps the counts
  EXPECT_EQ(m.row_count(7), 1u);
  EXPECT_EQ(m.col_count(2), 1u);
  EXPECT_EQ(m.id_counts(), (std::map<StyleId, std::uint64_t>{{4, 1}}));
  m.set(7, 2, 0);
  EXPECT_EQ(m.row_count(7), 0u);
  EXPECT_FALSE(m.last_row());
  // Outside the grid nothing is stored.
  EXPECT_EQ(m.set(LAST_ROW + 1, 0, 1), 0u);
  EXPECT_EQ(m.set(0, LAST_COL + 1, 1), 0u);
  EXPECT_TRUE(m.empty());
}

TEST(CellStyleMap, WalksClipToTheRectangle) {
  CellStyleMap m;
  for (std::uint32_t c = 250; c < 260; ++c) m.set(3, c, 1);  // crosses a tile edge
  m.set(0, 0, 2);
  m.set(LAST_ROW, LAST_COL, 2);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, StyleId>> runs;
  m.for_each_run(CellRect{1, 252, 5, 256}, [&](auto r, auto a, auto b, auto id) {
    runs.emplace_back(r, a, b, id);
    return true;
  });
  ASSERT_EQ(runs.size(), 2u);  // one per tile
  EXPECT_EQ(runs[0], std::make_tuple(3u, 252u, 255u, 1u));
  EXPECT_EQ(runs[1], std::make_tuple(3u, 256u, 256u, 1u));

  const CellRect all{0, 0, LAST_ROW, LAST_COL};
  EXPECT_EQ(m.next_at_or_after(all, 0, 0), (CellStyleMap::Styled{0, 0, 2}));
  EXPECT_EQ(m.next_at_or_after(all, 0, 1), (CellStyleMap::Styled{3, 250, 1}));
  EXPECT_EQ(m.next_at_or_after(all, 3, 255), (CellStyleMap::Styled{3, 255, 1}));
  EXPECT_EQ(m.next_at_or_after(all, 3, 260), (CellStyleMap::Styled{LAST_ROW, LAST_COL, 2}));
  EXPECT_FALSE(m.next_at_or_after(CellRect{1, 0, LAST_ROW, 100}, 1, 0));

  CellStyleMap copy = m;
  EXPECT_EQ(copy, m);
  copy.set(3, 251, 2);
  EXPECT_FALSE(copy == m);
}

// Many row or column blocks at once against the single edits from the last
// block up, on maps with wide runs, near the top of the grid and at its end
// (where inserts push cells off): the same cells, ids and counts.
TEST(CellStyleMap, LineBlocksMatchTheSingleEdits) {
  using Kind = engine_formula::StructuralOp::Kind;
  const Kind kinds[] = {Kind::InsertRows, Kind::DeleteRows, Kind::InsertCols, Kind::DeleteCols};
  std::mt19937 rng(31);
  auto pick = [&](std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng); };
  for (int round = 0; round < 200; ++round) {
    const Kind kind = kinds[round % 4];
    const engine_formula::StructuralOp probe{kind, 0, 0};
    const bool at_end = round % 8 >= 4;
    const std::uint32_t row0 = at_end ? LAST_ROW - 60 : 0, col0 = at_end ? LAST_COL - 600 : 0;
    CellStyleMap m;
    for (int k = 0; k < 40; ++k) {
      const std::uint32_t r = row0 + pick(0, 60), c = col0 + pick(0, 500);
      const std::uint32_t width = pick(0, 2) == 0 ? pick(0, 300) : 0;
      for (std::uint32_t cc = c; cc <= std::min(c + width, LAST_COL); ++cc) m.set(r, cc, 1 + pick(0, 2));
    }
    const std::uint32_t base = probe.is_row_kind() ? row0 : col0;
    const std::uint32_t span = probe.is_row_kind() ? 60 : 500;
    std::vector<engine_formula::LineEdits::Block> blocks;
    for (std::uint32_t next = base + pick(0, 5), n = pick(1, 6); n > 0 && next <= base + span; --n) {
      std::uint32_t count = pick(1, probe.is_row_kind() ? 4 : 40);
      // A deletion ends on the grid, as the engine requires.
      if (!probe.is_insert()) count = std::min<std::uint32_t>(count, probe.axis_last() - next + 1);
      blocks.emplace_back(next, count);
      next += (probe.is_insert() ? 1 : count) + pick(0, probe.is_row_kind() ? 8 : 80);
    }
    const engine_formula::LineEdits lines(kind, blocks);
    CellStyleMap one_by_one = m;
    for (const engine_formula::StructuralOp& op : lines.ops()) one_by_one = one_by_one.shifted(engine_formula::CellShift(op));
    const CellStyleMap batch = m.shifted(lines);
    const std::string desc = "round " + std::to_string(round);
    ASSERT_EQ(batch.entries(), one_by_one.entries()) << desc;
    EXPECT_EQ(batch.size(), one_by_one.size()) << desc;
    EXPECT_EQ(batch.id_counts(), one_by_one.id_counts()) << desc;
    EXPECT_EQ(batch.last_row(), one_by_one.last_row()) << desc;
    EXPECT_EQ(batch.last_col(), one_by_one.last_col()) << desc;
  }
}

}  // namespace
}  // namespace model_sheet
