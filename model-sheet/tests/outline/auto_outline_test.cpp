// Automatic outline: the reference walk of one formula, blocks of summary
// formulas, their nesting and levels, and how existing outline levels of
// the range are replaced.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine_formula/parser/parser.h"
#include "model_sheet/outline/outline.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using outline::Axis;
using outline::LineSpan;
// A fresh Workbook already holds this sheet, and the formula cases below reach it by the name
// Sheet1 in either case of its first letter.
constexpr SheetId S0{0};

// The braces fill OutlineState by position as hidden, collapsed, level, while the parameters put
// the level first; swapping two of the bools here would still compile.
OutlineState st(std::uint8_t level, bool hidden = false, bool collapsed = false) {
  return {hidden, collapsed, level};
}

// Row and column count from 0, so row 3, column 1 is cell B4. A failed ASSERT leaves only this
// helper, and the calling test goes on with the cell unset.
void input(Workbook& wb, std::uint32_t row, std::uint32_t col, std::string_view text) {
  ASSERT_TRUE(wb.set_input({S0, row, col}, text)) << text;
}

// Corners are zero-based and inclusive, row before column: (0, 0, 8, 1) is A1:B9.
RangeRef range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return RangeRef{S0, r0, c0, r1, c1};
}

// On the row axis a reference counts only if it stays within the formula's own column; on the
// column axis, only if it stays within the formula's own row. B1:C3 covers two columns, so it
// gives no rows at all rather than just its part in column B.
TEST(AutoOutline, ReferencedLines) {
  struct Case {
    std::string_view formula;
    Axis axis;
    // Spans are zero-based and inclusive, in the order the references appear: B1:B3 is {0, 2} and
    // B5 is {4, 4}. They are not joined here; that is left to the block step.
    std::vector<LineSpan> spans;
  } cases[] = {
      {"=SUM(B1:B3)+B5*-B7", Axis::Rows, {{0, 2}, {4, 4}, {6, 6}}},
      {"=SUM(B1:C3)", Axis::Rows, {}},
      {"=SUM(A1:A3)", Axis::Rows, {}},         // another column
      {"=SUM(1:3)+SUM(B:B)", Axis::Rows, {}},  // whole rows and columns
      {"=SUM(sheet1!B1:B3)", Axis::Rows, {{0, 2}}},
      {"=SUM(Other!B1:B3)", Axis::Rows, {}},
      {"=SUM(Sheet1:Other!B1:B3)", Axis::Rows, {}},  // reaches another sheet too
      {"=IF(TRUE,SUM(A4:C4),0)", Axis::Cols, {{0, 2}}},
      {"=A4+C4+A5", Axis::Cols, {{0, 0}, {2, 2}}},
      {"=SUM({1,2})+\"B1\"", Axis::Rows, {}},
  };
  for (const Case& c : cases) {
    auto expr = engine_formula::parser::parse(c.formula);
    ASSERT_TRUE(expr) << c.formula;
    std::vector<LineSpan> spans{{9, 9}};  // appended to, never cleared
    // The formula is read as if it stood in B4 of Sheet1. That is why A4:C4 counts along the
    // columns, while A5, one row further down, is dropped from "=A4+C4+A5".
    outline::referenced_lines(*expr, "Sheet1", 3, 1, c.axis, spans);
    std::vector<LineSpan> want{{9, 9}};
    want.insert(want.end(), c.spans.begin(), c.spans.end());
    EXPECT_EQ(spans, want) << c.formula;
  }
}

// The formula in B9 refers to rows 3 and 7 only, which join to 3-7. Row 3 is itself the summary of
// rows 0-2, so the outer block grows to 0-7. Rows 0-2 and 4-6 then lie in two blocks and get level
// 2, while the inner summaries 3 and 7 lie in one. Row 8 summarises everything and is not planned.
TEST(AutoOutline, NestedSumsSummaryBelow) {
  Workbook wb;
  input(wb, 3, 1, "=SUM(B1:B3)");
  input(wb, 7, 1, "=SUM(B5:B7)");
  input(wb, 8, 1, "=B4+B8");
  input(wb, 0, 1, "5");  // constants define nothing
  const auto [rows, cols] = wb.auto_outline_plan(range(0, 0, 8, 1));
  EXPECT_EQ(rows, (OutlinePlan{{0, st(2)},
                               {1, st(2)},
                               {2, st(2)},
                               {3, st(1)},
                               {4, st(2)},
                               {5, st(2)},
                               {6, st(2)},
                               {7, st(1)}}));
  EXPECT_TRUE(cols.empty());
  // A range that leaves out the first details has no block there, so the
  // outer block starts at row 3.
  const auto [cut, none] = wb.auto_outline_plan(range(1, 0, 8, 1));
  // The block of B4 would start at row 0, before the range, so it is dropped whole instead of
  // being cut to rows 1-2. With no block left at row 3, the outer one cannot grow past it.
  EXPECT_EQ(cut, (OutlinePlan{{3, st(1)}, {4, st(2)}, {5, st(2)}, {6, st(2)}, {7, st(1)}}));
}

TEST(AutoOutline, SummaryAboveAndLeft) {
  Workbook wb;
  // The two flags are summary below and summary right, in that order; both off puts summaries
  // above and to the left of their details.
  ASSERT_TRUE(wb.set_outline_props(S0, false, false));
  // One sheet tests both axes: B1 sums the rows right under it and A6 sums the columns right
  // beside it, so neither formula adds a block on the other axis.
  input(wb, 0, 1, "=SUM(B2:B4)");
  input(wb, 5, 0, "=SUM(B6:D6)");
  const auto [rows, cols] = wb.auto_outline_plan(range(0, 0, 9, 5));
  EXPECT_EQ(rows, (OutlinePlan{{1, st(1)}, {2, st(1)}, {3, st(1)}}));
  EXPECT_EQ(cols, (OutlinePlan{{1, st(1)}, {2, st(1)}, {3, st(1)}}));
  // Below the details the same formulas define nothing.
  ASSERT_TRUE(wb.set_outline_props(S0, true, true));
  const auto [below, right] = wb.auto_outline_plan(range(0, 0, 9, 5));
  EXPECT_TRUE(below.empty());
  EXPECT_TRUE(right.empty());
}

TEST(AutoOutline, SheetNamesAndShapes) {
  struct Case {
    std::string_view formula;
    // Whether the formula, placed in B4, makes rows 0-2 a block. "=B3+B1" does so although B2 is
    // not named: rows 2 and 0 are joined and the gap between them is filled, which gives the three
    // lines checked below.
    bool block;
  } cases[] = {
      {"=SUM(B1:C3)", false}, {"=SUM(Other!B1:B3)", false}, {"=SUM(sheet1!B1:B3)", true},
      {"=SUM(1:3)", false},   {"=SUM(B1:B2)", false},  // does not reach the line above the formula
      {"=B3+B1", true},
  };
  for (const Case& c : cases) {
    Workbook wb;
    input(wb, 3, 1, c.formula);
    const auto [rows, cols] = wb.auto_outline_plan(range(0, 0, 9, 9));
    EXPECT_EQ(rows.size(), c.block ? 3u : 0u) << c.formula;
    EXPECT_TRUE(cols.empty()) << c.formula;
  }
}

// The formula in row r names only row r - 1, but its block grows through the earlier ones back to
// row 0. Line l is therefore covered by 9 - l blocks: row 8 by one, row 2 by seven. Rows 1 and 0
// would reach 8 and 9 and are held at 7.
TEST(AutoOutline, ChainsNestAndLevelsStopAtSeven) {
  Workbook wb;
  // B2 = B1, B3 = B2, ...: every row summarises all the rows above it.
  for (std::uint32_t row = 1; row <= 9; ++row) {
    input(wb, row, 1, "=B" + std::to_string(row));
  }
  const auto [rows, cols] = wb.auto_outline_plan(range(0, 0, 9, 1));
  EXPECT_EQ(rows, (OutlinePlan{{0, st(7)},
                               {1, st(7)},
                               {2, st(7)},
                               {3, st(6)},
                               {4, st(5)},
                               {5, st(4)},
                               {6, st(3)},
                               {7, st(2)},
                               {8, st(1)}}));
}

TEST(AutoOutline, ReplacesTheRangesOutline) {
  Workbook wb;
  input(wb, 3, 1, "=SUM(B1:B3)");
  // Writes a whole RowInfo, so whatever is not listed goes back to its default.
  auto row = [&](std::uint32_t r, std::uint8_t level, bool hidden, bool collapsed) {
    RowInfo info;
    info.outline_level = level;
    info.hidden = hidden;
    info.collapsed = collapsed;
    ASSERT_TRUE(wb.set_row_info(S0, r, info));
  };
  row(0, 1, true, false);    // same level, hidden: shown
  row(1, 1, false, false);   // same level: unchanged, not planned
  row(2, 0, true, false);    // hidden at level 0 stays hidden, gains a level
  row(3, 0, false, true);    // collapsed: planned open
  row(5, 2, true, false);    // outlined, no block: cleared and shown
  row(6, 0, true, false);    // hidden only: untouched
  row(20, 3, false, false);  // outside the range: untouched
  const auto [rows, cols] = wb.auto_outline_plan(range(0, 0, 9, 1));
  // Whether a row stays hidden depends on its old level. Row 0 was hidden at level 1, which counts
  // as hidden by its group, so it is shown; row 2 was hidden at level 0, which counts as the
  // user's own hiding, and that is kept.
  EXPECT_EQ(rows, (OutlinePlan{{0, st(1)}, {2, st(1, true)}, {3, st(0)}, {5, st(0)}}));
}

// The plan as first defined, for a sheet with formulas in column B only:
// blocks, nesting, then one level added per block and line.
OutlinePlan literal_rows(const Workbook& wb, std::uint32_t first, std::uint32_t last) {
  const bool after = wb.outline_props(S0).summary_below;
  // Keyed by the summary row; the value is the first and last detail row, both inclusive.
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> blocks;
  for (std::uint32_t row = first; row <= last; ++row) {
    const auto* f = wb.content({S0, row, 1}).if_formula();
    if (!f) continue;
    std::vector<LineSpan> spans;
    outline::referenced_lines(f->expr, "Sheet1", row, 1, Axis::Rows, spans);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> b;
    for (const LineSpan& sp : spans) {
      // Drops spans that are not wholly on the detail side. With summaries below, a span that
      // reaches the formula's own row or a later one is ignored entirely, not trimmed.
      if (after ? sp.last >= row : sp.first <= row) continue;
      // Joins the remaining spans into the smallest range that covers them, gaps included.
      b = b ? std::pair{std::min(b->first, sp.first), std::max(b->second, sp.last)}
            : std::pair{sp.first, sp.last};
    }
    // The joined range must touch the summary row and stay inside the planned range. For a formula
    // in row 3 with summaries below, it has to end at row 2.
    if (b && (after ? b->second + 1 == row && b->first >= first
                    : b->first == row + 1 && b->second <= last)) {
      blocks[row] = *b;
    }
  }
  std::vector<std::uint32_t> order;
  for (const auto& e : blocks) order.push_back(e.first);
  // Blocks are handled starting from the side their details lie on, so a block nested at the far
  // end of another has already grown to its full size when it is taken in.
  if (!after) std::reverse(order.begin(), order.end());
  for (std::uint32_t line : order) {
    // Bound by reference: the grown bounds are stored back in the map, where later blocks read
    // them.
    auto& [start, end] = blocks[line];
    for (;;) {
      // Looks for a block whose summary is the outermost detail line so far. A block 3-7 finds the
      // summary in row 3 with details 0-2, becomes 0-7 and looks again at row 0.
      const auto inner = blocks.find(after ? start : end);
      if (inner == blocks.end()) break;
      // Each turn has to move the outer edge further out, which also guarantees that the loop
      // ends.
      if (after ? inner->second.first >= start : inner->second.second <= end) break;
      if (after) {
        end = std::max(end, inner->second.second);
        start = inner->second.first;
      } else {
        start = std::min(start, inner->second.first);
        end = inner->second.second;
      }
    }
  }
  std::map<std::uint32_t, int> level;
  for (const auto& e : blocks) {
    for (std::uint32_t l = e.second.first; l <= e.second.second; ++l) {
      // A line not seen before starts from 0 in the map, so the result is the number of blocks
      // covering the line, at most 7.
      level[l] = std::min(level[l] + 1, 7);
    }
  }
  for (std::uint32_t l : wb.outlined(S0, Axis::Rows)) {
    // Outlined lines that no block covers enter at level 0, so their old outline is cleared;
    // try_emplace leaves the levels counted above as they are.
    if (l >= first && l <= last) level.try_emplace(l, 0);
  }
  OutlinePlan plan;
  for (const auto& [l, n] : level) {
    const OutlineState now = wb.outline_state(S0, Axis::Rows, l);
    // Only lines that would change are planned. Being hidden at level 0 is no reason by itself, so
    // a row that was merely hidden is left alone.
    if (now.level != n || (now.hidden && n > 0) || now.collapsed) {
      plan.emplace_back(
          l, OutlineState{now.hidden && now.level == 0, false, static_cast<std::uint8_t>(n)});
    }
  }
  return plan;
}

TEST(AutoOutline, MatchesTheDefinitionOnRandomSheets) {
  // The fixed seed repeats the same sheets on each run, so the round number in a failure message
  // is enough to find the case again.
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    Workbook wb;
    ASSERT_TRUE(wb.set_outline_props(S0, rng() % 2, true));
    for (std::uint32_t row = 0; row < 16; ++row) {
      if (rng() % 3 == 0) {
        RowInfo info;
        info.outline_level = static_cast<std::uint8_t>(rng() % 3);
        info.hidden = rng() % 2;
        info.collapsed = rng() % 4 == 0;
        ASSERT_TRUE(wb.set_row_info(S0, row, info));
      }
      if (rng() % 2 == 0) continue;
      // The two ends are drawn independently, so ranges written backwards, ranges over the
      // formula's own row and ranges on the wrong side of it all turn up.
      const std::uint32_t a = rng() % 16, b = rng() % 16;
      std::string text = "=SUM(B" + std::to_string(a + 1) + ":B" + std::to_string(b + 1) + ")";
      if (rng() % 3 == 0) text += "+B" + std::to_string(rng() % 16 + 1);
      input(wb, row, 1, text);
    }
    // The range leaves out up to three rows at either end of the 16, so that some blocks and
    // outlined rows fall outside it.
    const std::uint32_t first = rng() % 4, last = 12 + rng() % 4;
    const auto [rows, cols] = wb.auto_outline_plan(range(first, 0, last, 3));
    EXPECT_EQ(rows, literal_rows(wb, first, last)) << "round " << round;
  }
}

TEST(AutoOutline, UnknownSheet) {
  Workbook wb;
  input(wb, 3, 1, "=SUM(B1:B3)");
  // The formula would give a block on S0, so an empty plan shows that the sheet id is respected.
  const auto [rows, cols] = wb.auto_outline_plan(RangeRef{SheetId{7}, 0, 0, 9, 9});
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(cols.empty());
  // Corners out of order: nothing, not even the outlined lines between them.
  RowInfo grouped;
  // Without an outlined row, an empty plan for the turned range would prove little, as there would
  // be no old outline to clear.
  grouped.outline_level = 1;
  ASSERT_TRUE(wb.set_row_info(S0, 2, grouped));
  RangeRef turned;  // set member by member: the constructor orders the corners
  turned.r0 = turned.c0 = 9;
  const auto [back, none] = wb.auto_outline_plan(turned);
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace model_sheet
