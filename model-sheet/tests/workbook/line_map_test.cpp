// LineMap against a std::map doing the same writes: random inserts,
// replacements, erases and structural key shifts (single edits and many
// blocks at once), with lookups, both iteration directions and the sizes
// compared after every step.
#include "model_sheet/workbook/line_map.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

#include "engine_formula/parser/structural.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_ROW;
using engine_formula::LineEdits;
using engine_formula::StructuralOp;
using Kind = StructuralOp::Kind;
using Reference = std::map<std::uint32_t, int>;
constexpr SheetId S0{0};

// The old way of moving the keys: every entry at or after `from` taken out
// and put back under its new key.
template <class To>
void shift_reference(Reference& m, std::uint32_t from, const To& to) {
  // Building a second map keeps a moved key from landing on an entry that has yet to be visited.
  Reference out;
  for (const auto& [k, v] : m) {
    if (k < from) {
      out.emplace(k, v);
    } else if (const std::optional<std::uint32_t> n = to(k)) {
      // A key for which `to` gives nothing is left out, which is how deleted lines and lines
      // pushed off the end lose their entries.
      out.emplace(*n, v);
    }
  }
  m = std::move(out);
}

// Checks the whole contents first, then single lookups. It returns void because the ASSERT macros
// need that, and takes the generator by reference so that each call probes new keys.
void expect_same(const LineMap<int>& got, const Reference& want, std::mt19937& rng, const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  ASSERT_EQ(got.empty(), want.empty()) << where;
  ASSERT_TRUE(got == want) << where;
  // The form of std::equal with both ends also catches a reverse walk that stops early or runs on.
  // Comparing first and second apart means the element types of the two maps need not match.
  ASSERT_TRUE(std::equal(got.rbegin(), got.rend(), want.rbegin(), want.rend(),
                         [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
      << where;
  const Reference copy = got;  // the conversion for callers keeping a std::map
  ASSERT_EQ(copy, want) << where;
  for (int probe = 0; probe < 40; ++probe) {
    std::uint32_t key = static_cast<std::uint32_t>(rng() % 3000);
    // Every eighth probe takes a stored key, so exact hits are tested even when few of the 3000
    // low keys are in use.
    if (probe % 8 == 0 && !want.empty()) key = std::next(want.begin(), static_cast<long>(rng() % want.size()))->first;
    if (probe == 1) key = LAST_ROW;
    // The largest value the key type holds, to test a search at the very end of its range.
    if (probe == 2) key = UINT32_MAX;
    const auto lb = got.lower_bound(key);
    const auto wlb = want.lower_bound(key);
    // Iterators of different containers cannot be compared, so both must agree on being at the end
    // before either is dereferenced.
    ASSERT_EQ(lb == got.end(), wlb == want.end()) << where << " lower_bound " << key;
    if (wlb != want.end()) {
      ASSERT_EQ(lb->first, wlb->first) << where << " lower_bound " << key;
    }
    const auto ub = got.upper_bound(key);
    const auto wub = want.upper_bound(key);
    ASSERT_EQ(ub == got.end(), wub == want.end()) << where << " upper_bound " << key;
    if (wub != want.end()) {
      ASSERT_EQ(ub->first, wub->first) << where << " upper_bound " << key;
    }
    // Stepping back is defined only past the first entry. When lb is the end, this checks that the
    // step reaches the last entry.
    if (lb != got.begin()) {
      ASSERT_EQ(std::prev(lb)->first, std::prev(wlb)->first) << where << " prev " << key;
    }
    const auto f = got.find(key);
    ASSERT_EQ(f == got.end(), !want.contains(key)) << where << " find " << key;
    if (f != got.end()) {
      ASSERT_EQ(f->second, want.at(key)) << where << " find " << key;
    }
  }
}

// Of the 20 values of `what`, ten insert, four erase, four shift by one edit, one shifts by
// several blocks and one copies and moves the map. The seeds are fixed, and the seed and step in
// `where` locate a failure.
TEST(LineMap, RandomWritesAndShiftsMatchAStdMap) {
  for (unsigned seed = 1; seed <= 15; ++seed) {
    std::mt19937 rng(seed);
    LineMap<int> got;
    Reference want;
    // Key ranges small enough for many collisions; some near the sheet's end
    // so inserts push entries off it.
    auto key = [&] {
      return rng() % 4 == 0 ? LAST_ROW - static_cast<std::uint32_t>(rng() % 50) : static_cast<std::uint32_t>(rng() % 3000);
    };
    for (int step = 0; step < 400; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const unsigned what = rng() % 20;
      if (what < 10) {
        // Runs of ascending, descending or scattered inserts: chunks fill,
        // split and are appended.
        const int run = 1 + static_cast<int>(rng() % (what == 0 ? 700 : 20));
        std::uint32_t k = key();
        for (int i = 0; i < run; ++i) {
          const int v = static_cast<int>(rng());
          // The result must say whether the key was new, so `want` is asked before its own write
          // on the next line.
          ASSERT_EQ(got.insert_or_assign(k, v), !want.contains(k)) << where;
          want.insert_or_assign(k, v);
          // Remainder 0 climbs, 1 descends and 2 jumps. A descending run stays at key 0, replacing
          // its value, since an unsigned key would wrap round.
          k = what % 3 == 0 ? k + 1 : what % 3 == 1 ? (k == 0 ? 0 : k - 1) : key();
        }
      } else if (what < 14) {
        const int run = 1 + static_cast<int>(rng() % (what == 10 ? 600 : 30));
        std::uint32_t k = key();
        for (int i = 0; i < run; ++i) {
          ASSERT_EQ(got.erase(k), want.erase(k)) << where;
          // Half the steps go to the next key and half jump, so many erases meet an absent key and
          // must return 0.
          k = rng() % 2 ? k + 1 : key();
        }
      } else if (what < 18) {
        StructuralOp op;
        op.kind = what % 2 ? Kind::InsertRows : Kind::DeleteRows;
        op.at = rng() % 5 == 0 ? LAST_ROW - static_cast<std::uint32_t>(rng() % 40) : key();
        op.count = 1 + static_cast<std::uint32_t>(rng() % (rng() % 4 == 0 ? 2000 : 5));
        // A delete is cut at the last row: at LAST_ROW - 3 it takes at most 4 rows. Inserts are
        // not cut, so they can push entries off the end.
        if (op.kind == Kind::DeleteRows) op.count = std::min(op.count, LAST_ROW - op.at + 1);
        auto to = [&](std::uint32_t k) { return op.map_index(k); };
        // Both maps get the same key function, so a difference comes from how the entries are
        // moved and not from the edit's arithmetic.
        got.shift_keys(op.at, to);
        shift_reference(want, op.at, to);
      } else if (what < 19) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) blocks.emplace_back(key() % 2500, 1 + static_cast<std::uint32_t>(rng() % 30));
        const Kind kind = rng() % 2 ? Kind::InsertRows : Kind::DeleteRows;
        const LineEdits edits(kind, blocks);
        // Without blocks there is no front() to read below.
        if (edits.empty()) continue;
        auto to = [&](std::uint32_t k) { return edits.map_index(k); };
        // Keys before the first block keep their place, so the shift can start there.
        const std::uint32_t from = edits.blocks().front().first;
        got.shift_keys(from, to);
        shift_reference(want, from, to);
      } else {
        LineMap<int> copy = got;
        LineMap<int> moved = std::move(copy);
        // The standard leaves a moved-from container in an unspecified state; LineMap is held to
        // being empty, with begin equal to end.
        ASSERT_TRUE(copy.empty() && copy.size() == 0 && copy.begin() == copy.end()) << where;
        got = std::move(moved);
        ASSERT_TRUE(moved.empty()) << where;
        if (rng() % 10 == 0) {
          got.clear();
          want.clear();
        }
      }
      expect_same(got, want, rng, where);
    }
  }
}

// Row records through the workbook's own row edits (single and many blocks,
// some at the sheet's end) against the records moved one by one through the
// edit's line map.
TEST(LineMap, WorkbookRowEditsMoveRecordsAsTheLineMapSays) {
  std::mt19937 rng(96);
  for (int round = 0; round < 20; ++round) {
    Workbook wb;
    std::map<std::uint32_t, RowInfo> want;
    for (int i = 0; i < 600; ++i) {
      const std::uint32_t r = rng() % 3 == 0 ? LAST_ROW - static_cast<std::uint32_t>(rng() % 60)
                                             : static_cast<std::uint32_t>(rng() % 2000);
      // Varied heights and hidden flags make a record that lands on the wrong row show up in the
      // comparison.
      const RowInfo info{.height = 1.0 + static_cast<double>(rng() % 50), .hidden = rng() % 5 == 0};
      ASSERT_TRUE(wb.set_row_info(S0, r, info));
      want[r] = info;
    }
    for (int step = 0; step < 12; ++step) {
      const std::string where = std::to_string(round) + " " + std::to_string(step);
      const bool insert = rng() % 2 == 0;
      // Steps 3, 7 and 11 edit three blocks at once; the others make one insert or delete.
      if (step % 4 == 3) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
        for (int i = 0; i < 3; ++i) blocks.emplace_back(rng() % 2000, 1 + static_cast<std::uint32_t>(rng() % 20));
        const LineEdits edits(insert ? Kind::InsertRows : Kind::DeleteRows, blocks);
        ASSERT_TRUE(wb.structural_lines(S0, edits)) << where;
        std::map<std::uint32_t, RowInfo> moved;
        for (const auto& [k, v] : want)
          if (const auto to = edits.map_index(k)) moved.emplace(*to, v);
        want = std::move(moved);
      } else {
        const std::uint32_t at = rng() % 3 == 0 ? LAST_ROW - static_cast<std::uint32_t>(rng() % 80)
                                                : static_cast<std::uint32_t>(rng() % 2000);
        std::uint32_t count = 1 + static_cast<std::uint32_t>(rng() % (rng() % 3 == 0 ? 500 : 4));
        count = std::min(count, LAST_ROW - at + 1);  // an edit past the sheet's end is refused
        // This op serves only to work out the expected rows; the workbook is given the plain
        // position and count.
        const StructuralOp op{insert ? Kind::InsertRows : Kind::DeleteRows, at, count};
        const auto done = insert ? wb.insert_rows(S0, at, count) : wb.delete_rows(S0, at, count);
        // The streamed part runs only when the assertion fails, which is when there is an error to
        // read.
        ASSERT_TRUE(done) << where << " " << done.error().to_string();
        std::map<std::uint32_t, RowInfo> moved;
        for (const auto& [k, v] : want)
          if (const auto to = op.map_index(k)) moved.emplace(*to, v);
        want = std::move(moved);
      }
      ASSERT_TRUE(wb.rows(S0) == want) << where;
    }
  }
}

TEST(LineMap, ShiftOfEveryKeyKeepsTheEntriesInPlace) {
  // 100,000 ascending keys, each a third apart: a row inserted above all of
  // them, then deleted again, gives the same map back.
  LineMap<int> m;
  for (std::uint32_t i = 0; i < 100'000; ++i) m.insert_or_assign(i * 3, static_cast<int>(i));
  const LineMap<int> before = m;
  // Keys 0 and 3 lie before row 5 and stay, while 6 becomes 7 and keeps its value 2. Nothing moves
  // to 6, as 9 becomes 10.
  const StructuralOp ins{Kind::InsertRows, 5, 1};
  m.shift_keys(ins.at, [&](std::uint32_t k) { return ins.map_index(k); });
  EXPECT_EQ(m.find(6), m.end());
  ASSERT_NE(m.find(7), m.end());
  EXPECT_EQ(m.find(7)->second, 2);
  EXPECT_EQ(m.find(3)->second, 1);
  // After the insert no key is 5, so this delete drops no entry and moves 7 back to 6.
  const StructuralOp del{Kind::DeleteRows, 5, 1};
  m.shift_keys(del.at, [&](std::uint32_t k) { return del.map_index(k); });
  EXPECT_TRUE(m == before);
}

}  // namespace
}  // namespace model_sheet
