// Coordinate arithmetic of row, column and cell edits: cells, intervals,
// rectangles and the split test that guards merged ranges.
#include "engine_formula/parser/structural.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace engine_formula {
namespace {

using Kind = StructuralOp::Kind;
using Pair = std::pair<std::uint32_t, std::uint32_t>;
// The expected value where an edit leaves nothing of a cell or interval. It has the full optional
// type so that it can stand beside Pair values in the case tables.
constexpr std::optional<Pair> kGone = std::nullopt;

StructuralOp op(Kind k, std::uint32_t at, std::uint32_t count) { return {k, at, count}; }

TEST(StructuralOp, MapCell) {
  struct Case {
    const char* desc;
    StructuralOp op;
    std::uint32_t row, col;
    std::optional<Pair> want;
  };
  // An insert moves indices from its position on: with two rows at 4, row 4 becomes 6 and row 2
  // stays. A delete of three at 4 removes rows 4..6, so row 5 is gone and row 7 becomes 4. The
  // huge insert matters because 1 + 0xFFFFFFFF is 0 in 32 bits, which would pass for a valid row.
  const Case cases[] = {
      {"insert below at", op(Kind::InsertRows, 4, 2), 4, 0, Pair{6, 0}},
      {"insert above at", op(Kind::InsertRows, 4, 2), 2, 7, Pair{2, 7}},
      {"insert pushes off", op(Kind::InsertRows, 0, 1), LAST_ROW, 0, kGone},
      {"insert col", op(Kind::InsertCols, 1, 3), 5, 1, Pair{5, 4}},
      {"insert col pushes off", op(Kind::InsertCols, 0, 1), 0, LAST_COL, kGone},
      {"delete inside", op(Kind::DeleteRows, 4, 3), 5, 0, kGone},
      {"delete after", op(Kind::DeleteRows, 4, 3), 7, 0, Pair{4, 0}},
      {"delete before", op(Kind::DeleteRows, 4, 3), 3, 0, Pair{3, 0}},
      {"delete col", op(Kind::DeleteCols, 0, 2), 9, 2, Pair{9, 0}},
      // Counts near the top of u32 must not wrap.
      {"huge insert", op(Kind::InsertRows, 0, 0xFFFFFFFFu), 1, 0, kGone},
      {"huge delete", op(Kind::DeleteRows, 0xFFFFFFF0u, 0xFFFFFFFFu), 5, 0, Pair{5, 0}},
      {"unknown kind edits nothing", op(static_cast<Kind>(9), 0, 5), 3, 3, Pair{3, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op.map_cell(c.row, c.col), c.want) << c.desc;
}

TEST(StructuralOp, MapInterval) {
  struct Case {
    const char* desc;
    StructuralOp op;
    std::uint32_t first, last;
    std::optional<Pair> want;
  };
  // Both ends are inclusive. An insert inside stretches only the end (2..5 becomes 2..7). A start
  // pushed past the axis loses the interval, while an end pushed past it is clamped. A delete
  // keeps the surviving lines: taking 4..6 out of 5..9 leaves 7..9, renumbered 4..6.
  const Case cases[] = {
      {"insert after interval", op(Kind::InsertRows, 4, 2), 0, 3, Pair{0, 3}},
      {"insert inside grows", op(Kind::InsertRows, 4, 2), 2, 5, Pair{2, 7}},
      {"insert before moves", op(Kind::InsertRows, 4, 2), 4, 5, Pair{6, 7}},
      {"insert clamps end", op(Kind::InsertRows, 4, 2), 0, LAST_ROW, Pair{0, LAST_ROW}},
      {"insert pushes off", op(Kind::InsertRows, 4, 2), LAST_ROW - 1, LAST_ROW, kGone},
      {"delete partly before", op(Kind::DeleteRows, 4, 3), 2, 5, Pair{2, 3}},
      {"delete partly after", op(Kind::DeleteRows, 4, 3), 5, 9, Pair{4, 6}},
      {"delete exactly", op(Kind::DeleteRows, 4, 3), 4, 6, kGone},
      {"delete covering", op(Kind::DeleteRows, 4, 3), 0, 9, Pair{0, 6}},
      {"delete inside whole", op(Kind::DeleteRows, 5, 1), 5, 5, kGone},
      {"delete at 0", op(Kind::DeleteCols, 0, 3), 1, 5, Pair{0, 2}},
      {"delete zero count", op(Kind::DeleteCols, 3, 0), 1, 5, Pair{1, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op.map_interval(c.first, c.last), c.want) << c.desc;
}

TEST(CellShift, BandIsOrdered) {
  // The band limits the edit on the other axis: for a row insert it is a span of columns, given
  // here in reverse order and stored sorted.
  CellShift s(op(Kind::InsertRows, 2, 1), 5, 2);
  // Must be fatal, since the next line dereferences the optional.
  ASSERT_TRUE(s.band);
  EXPECT_EQ(*s.band, (Pair{2, 5}));
  EXPECT_TRUE(s.in_band(2));
  EXPECT_FALSE(s.in_band(6));
  // Without a band the edit reaches the full width, so a far column counts as inside.
  EXPECT_TRUE(CellShift(op(Kind::InsertRows, 2, 1)).in_band(16000));
}

TEST(CellShift, MapCellAndRect) {
  // One row inserted at index 2 within columns B..C.
  const CellShift down(op(Kind::InsertRows, 2, 1), 1, 2);
  EXPECT_EQ(down.map_cell(2, 1), (Pair{3, 1}));  // B3 -> B4
  EXPECT_EQ(down.map_cell(2, 3), (Pair{2, 3}));  // D3 stays
  // A rectangle is first row, first column, last row, last column. The insert at 2 falls within
  // rows 0..4, so only the last row moves.
  EXPECT_EQ(down.map_rect({0, 1, 4, 2}), (CellRect{0, 1, 5, 2}));  // B1:C5 -> B1:C6
  // Column 0 lies outside the band, so the rectangle comes back whole and unchanged instead of
  // being partly moved.
  EXPECT_EQ(down.map_rect({0, 0, 4, 2}), (CellRect{0, 0, 4, 2}));  // A1:C5 wider than band

  // Columns deleted inside rows 0..9: the band is on rows now.
  const CellShift left(op(Kind::DeleteCols, 1, 2), 0, 9);
  EXPECT_EQ(left.map_cell(3, 4), (Pair{3, 2}));
  EXPECT_EQ(left.map_cell(10, 4), (Pair{10, 4}));
  EXPECT_EQ(left.map_rect({0, 1, 9, 2}), std::nullopt);  // exactly the deleted block
  // Columns 0..5 lose columns 1 and 2, so four remain, as 0..3.
  EXPECT_EQ(left.map_rect({0, 0, 9, 5}), (CellRect{0, 0, 9, 3}));
}

TEST(CellShift, Splits) {
  struct Case {
    const char* desc;
    CellShift shift;
    CellRect rect;
    bool want;
  };
  const CellShift banded(op(Kind::InsertRows, 2, 1), 1, 2);  // band B..C
  const CellShift del(op(Kind::DeleteRows, 4, 3));
  // Splitting is stricter than mapping: an insert inside a rectangle counts as a split even though
  // map_rect would just grow it. An insert at the first row moves the rectangle whole, and one
  // below its last row does not touch it, so the band edge is then irrelevant. A delete of rows
  // 4..6 splits a rectangle it overlaps in part, but not one it removes entirely, such as rows
  // 5..6.
  const Case cases[] = {
      {"straddles band edge", banded, {0, 0, 4, 2}, true},
      {"insert inside", banded, {0, 1, 4, 2}, true},
      {"insert at start", banded, {2, 1, 4, 2}, false},
      {"outside band", banded, {0, 3, 8, 3}, false},
      {"ends before at", banded, {0, 0, 1, 5}, false},
      {"delete exactly", del, {4, 0, 6, 3}, false},
      {"delete starts before", del, {2, 0, 5, 0}, true},
      {"delete ends after", del, {5, 0, 9, 0}, true},
      {"delete covers from inside to end", del, {5, 0, 6, 0}, false},
      {"after the block", del, {8, 0, 9, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shift.splits(c.rect), c.want) << c.desc;
}

// Many blocks at once against the single edits applied from the last block
// up, near the top of the grid and at its end: every index, every interval
// of a small window, and the opposite edit bringing kept indices home.
TEST(LineEdits, MatchTheSingleEditsOneByOne) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(7);
  auto pick = [&](std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng); };
  const Kind kinds[] = {Kind::InsertRows, Kind::DeleteRows, Kind::InsertCols, Kind::DeleteCols};
  for (int round = 0; round < 400; ++round) {
    const Kind kind = kinds[round % 4];
    // An edit of zero lines, used just to ask for the axis end and whether the kind inserts.
    const StructuralOp probe{kind, 0, 0};
    // Half the rounds work at the end of the axis, where inserts push lines off.
    const std::uint32_t base = round % 8 < 4 ? 0 : probe.axis_last() - 40;
    std::vector<LineEdits::Block> blocks;
    std::uint32_t next = base + pick(0, 3);
    // Starts stop at base + 36 and counts at 4, so even near the axis end a deleted block stays on
    // the axis.
    for (std::uint32_t k = pick(1, 6); k > 0 && next <= base + 36; --k) {
      const std::uint32_t count = pick(1, 4);
      blocks.emplace_back(next, count);
      // Positions are in the numbering before any edit. Deleted blocks may touch but not overlap,
      // so the next one starts after the whole count; inserts take no old lines and need only
      // differ by at least one.
      next += (probe.is_insert() ? 0 : count) + pick(probe.is_insert() ? 1 : 0, 4);
    }
    const LineEdits lines(kind, blocks);
    // The order matters: going from the last block up, each edit leaves the positions of the
    // blocks still to come valid.
    const std::vector<StructuralOp> ops = lines.ops();
    auto one_by_one_index = [&](std::uint32_t i) -> std::optional<std::uint32_t> {
      // Once an index is gone it stays gone, and the remaining edits are skipped.
      std::optional<std::uint32_t> at = i;
      for (const StructuralOp& o : ops)
        if (at) at = o.map_index(*at);
      return at;
    };
    auto one_by_one_interval = [&](std::uint32_t a, std::uint32_t b) -> std::optional<Pair> {
      std::optional<Pair> at = Pair{a, b};
      for (const StructuralOp& o : ops)
        if (at) at = o.map_interval(at->first, at->second);
      return at;
    };
    const std::uint32_t hi = std::min<std::uint64_t>(std::uint64_t{base} + 48, probe.axis_last());
    const LineEdits back = lines.opposite();
    for (std::uint32_t i = base; i <= hi; ++i) {
      const auto moved = lines.map_index(i);
      ASSERT_EQ(moved, one_by_one_index(i)) << "round " << round << " index " << i;
      if (moved) {
        // Just the kept indices can be checked for the way back, since a deleted or pushed-off
        // line has no new index to start from.
        EXPECT_EQ(back.map_index(*moved), i) << "round " << round << " back from " << *moved;
      }
      for (std::uint32_t j = i; j <= hi; j += 3)
        ASSERT_EQ(lines.map_interval(i, j), one_by_one_interval(i, j)) << "round " << round << " " << i << ".." << j;
    }
  }
}

TEST(LineEdits, BlocksAreJoinedAndOrdered) {
  // Blocks are sorted, equal insert positions add their counts (1 + 3 at 9), and the zero count at
  // 5 is dropped.
  const LineEdits ins(Kind::InsertRows, {{9, 1}, {2, 2}, {9, 3}, {5, 0}});
  EXPECT_EQ(ins.blocks(), (std::vector<LineEdits::Block>{{2, 2}, {9, 4}}));
  EXPECT_EQ(ins.total(), 6u);
  // Rows 2..5 and 6..7 touch and become one block of six. Row 11 survives between the last two
  // blocks, so they stay apart.
  const LineEdits del(Kind::DeleteRows, {{6, 2}, {2, 4}, {10, 1}, {12, 2}});
  EXPECT_EQ(del.blocks(), (std::vector<LineEdits::Block>{{2, 6}, {10, 1}, {12, 2}}));
  // Opposite positions use the numbering after the edit: 10 less the 6 rows deleted before it is
  // 4, and 12 less 7 is 5.
  EXPECT_EQ(del.opposite().blocks(), (std::vector<LineEdits::Block>{{2, 6}, {4, 1}, {5, 2}}));
  // For inserts the earlier counts are added instead: 9 + 2 is 11.
  EXPECT_EQ(ins.opposite().blocks(), (std::vector<LineEdits::Block>{{2, 2}, {11, 4}}));
  ASSERT_EQ(del.ops().size(), 3u);
  EXPECT_EQ(del.ops().front().at, 12u);
}

}  // namespace
}  // namespace engine_formula
