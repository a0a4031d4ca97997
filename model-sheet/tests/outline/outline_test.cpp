// Outline: props and axis JSON, reading the state, and the plans of grouping,
// ungrouping, showing a level, collapsing, expanding and clearing, with the
// expansion's fast walk checked against the plain line-by-line definition.
#include "model_sheet/outline/outline.h"

#include <gtest/gtest.h>

#include <random>

#include "codec/json.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace json = codec::json;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using outline::Axis;
constexpr SheetId S0{0};

// One line in short form. Hidden and collapsed default to false, so {2, 1} means level 1, shown
// and open, and setting it also clears flags set earlier.
struct Line {
  std::uint32_t line;
  std::uint8_t level;
  bool hidden = false;
  bool collapsed = false;
};

void set_lines(Workbook& wb, Axis axis, std::initializer_list<Line> lines) {
  for (const Line& l : lines) {
    if (axis == Axis::Rows) {
      // Starts from the stored info and changes the three outline members only, so other settings
      // of the line, such as its height, survive.
      RowInfo r = wb.row_info(S0, l.line);
      r.outline_level = l.level;
      r.hidden = l.hidden;
      r.collapsed = l.collapsed;
      ASSERT_TRUE(wb.set_row_info(S0, l.line, r));
    } else {
      ColInfo c = wb.col_info(S0, l.line);
      c.outline_level = l.level;
      c.hidden = l.hidden;
      c.collapsed = l.collapsed;
      ASSERT_TRUE(wb.set_col_info(S0, l.line, c));
    }
  }
}

// Writes a plan into the workbook. The plan calls return what should change without changing it,
// so a test that wants to build on a result has to apply it first.
void apply(Workbook& wb, Axis axis, const OutlinePlan& plan) {
  for (const auto& [line, s] : plan) set_lines(wb, axis, {{line, s.level, s.hidden, s.collapsed}});
}

// Level first, unlike the member order hidden, collapsed, level that the braces fill.
OutlineState st(std::uint8_t level, bool hidden = false, bool collapsed = false) {
  return {hidden, collapsed, level};
}

TEST(OutlineRecords, Json) {
  EXPECT_EQ(json::write(OutlineProps{}).value_or(""),
            R"({"summaryBelow":true,"summaryRight":true})");
  EXPECT_EQ(json::write(OutlineProps{false, true}).value_or(""),
            R"({"summaryBelow":false,"summaryRight":true})");
  // An unknown key is skipped and a missing member keeps its default of true.
  auto above = json::read<OutlineProps>(R"({"summaryBelow":false,"other":1})");
  ASSERT_TRUE(above);
  EXPECT_EQ(*above, (OutlineProps{false, true}));
  auto empty = json::read<OutlineProps>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, OutlineProps{});
  // Reading is strict about the members it knows: a repeated key fails even though either value
  // alone would do, and the number 1 is not taken for true.
  EXPECT_FALSE(json::read<OutlineProps>(R"({"summaryRight":true,"summaryRight":false})"));
  EXPECT_FALSE(json::read<OutlineProps>(R"({"summaryRight":1})"));

  EXPECT_EQ(json::write(Axis::Cols).value_or(""), R"("cols")");
  auto rows = json::read<Axis>(R"("rows")");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, Axis::Rows);
  // Axis names are matched with their case.
  EXPECT_FALSE(json::read<Axis>(R"("Rows")"));
}

TEST(OutlineRead, StateAndProps) {
  Workbook wb;
  // Column 4 is at level 0 but collapsed, and column 5 has no entry; the two tell "outlined" apart
  // from "has a level".
  set_lines(wb, Axis::Cols, {{2, 1}, {3, 1}, {4, 0, false, true}, {6, 3, true}});
  RowInfo tall;
  tall.height = 30;  // an entry without outline settings
  ASSERT_TRUE(wb.set_row_info(S0, 1, tall));

  EXPECT_EQ(wb.outline_state(S0, Axis::Cols, 6), st(3, true));
  EXPECT_EQ(wb.outline_state(S0, Axis::Cols, 5), st(0));
  // Reading from an unknown sheet gives the plain state, not an error.
  EXPECT_EQ(wb.outline_state(SheetId{9}, Axis::Cols, 6), st(0));
  // Column 4 is listed for its collapsed flag alone.
  EXPECT_EQ(wb.outlined(S0, Axis::Cols), (std::vector<std::uint32_t>{2, 3, 4, 6}));
  // Row 1 has an entry, but only a height, which does not make it outlined.
  EXPECT_TRUE(wb.outlined(S0, Axis::Rows).empty());
  EXPECT_EQ(wb.max_outline_level(S0, Axis::Cols), 3);
  EXPECT_EQ(wb.max_outline_level(S0, Axis::Rows), 0);
  // Details are the unbroken run of deeper lines next to the summary, returned in ascending order.
  // From column 4 at level 0 the walk takes 3 and 2 and stops at column 1.
  EXPECT_EQ(wb.outline_detail(S0, Axis::Cols, 4), (std::vector<std::uint32_t>{2, 3}));
  // Column 2 is at the same level as column 3, not deeper, so it is no detail of it.
  EXPECT_TRUE(wb.outline_detail(S0, Axis::Cols, 3).empty());

  EXPECT_EQ(wb.outline_props(S0), OutlineProps{});
  ASSERT_TRUE(wb.set_outline_props(S0, true, false));
  EXPECT_EQ(wb.outline_props(S0), (OutlineProps{true, false}));
  // Summary columns on the left: the details of column 1 lie right of it.
  EXPECT_EQ(wb.outline_detail(S0, Axis::Cols, 1), (std::vector<std::uint32_t>{2, 3}));
  // Column 5 next to it is at level 0, so the run ends at once and column 6 is never reached, deep
  // as it is.
  EXPECT_TRUE(wb.outline_detail(S0, Axis::Cols, 4).empty());

  // Writing to an unknown sheet is an error, while reading its props falls back to the defaults.
  auto unknown = wb.set_outline_props(SheetId{3}, false, false);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "unknown sheet SheetId(3)");
  EXPECT_EQ(wb.outline_props(SheetId{3}), OutlineProps{});
}

TEST(OutlineGroup, GroupTwiceAndLimits) {
  Workbook wb;
  auto once = wb.group_plan(S0, Axis::Rows, 2, 4, false);
  ASSERT_TRUE(once);
  EXPECT_EQ(*once, (OutlinePlan{{2, st(1)}, {3, st(1)}, {4, st(1)}}));
  apply(wb, Axis::Rows, *once);
  // Hides row 3 between the two groupings, to show that a second grouping raises the level and
  // keeps the hidden flag.
  set_lines(wb, Axis::Rows, {{3, 1, true}});
  auto twice = wb.group_plan(S0, Axis::Rows, 2, 4, false);
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, (OutlinePlan{{2, st(2)}, {3, st(2, true)}, {4, st(2)}}));

  // Row 10 is at the deepest level, so grouping any range that holds it fails as a whole; the
  // other rows are not planned either.
  set_lines(wb, Axis::Rows, {{10, 7}});
  // Each of these gives the same "invalid range" error. The last one has the largest possible end,
  // where adding 1 to it would wrap to 0 and could slip past a limit check.
  struct Case {
    Axis axis;
    std::uint32_t first, last;
    bool ungroup;
  } bad[] = {
      {Axis::Rows, 8, 12, false},  // row 10 is at level 7 already
      {Axis::Rows, 5, 4, false},   // last before first
      {Axis::Rows, 5, 4, true},
      {Axis::Rows, 0, LAST_ROW + 1, false},  // past the last row
      {Axis::Cols, 0, LAST_COL + 1, true},
      {Axis::Rows, 0, UINT32_MAX, false},
  };
  for (const Case& c : bad) {
    auto r = wb.group_plan(S0, c.axis, c.first, c.last, c.ungroup);
    ASSERT_FALSE(r) << c.first << "-" << c.last;
    EXPECT_EQ(r.error().to_string(), "invalid range");
  }
  // An unknown sheet reads as empty: every line goes to level 1.
  auto unknown = wb.group_plan(SheetId{5}, Axis::Cols, LAST_COL - 1, LAST_COL, false);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(*unknown, (OutlinePlan{{LAST_COL - 1, st(1)}, {LAST_COL, st(1)}}));
}

// Ungrouping lowers each grouped line by one level and leaves hidden lines hidden. The summary
// line next to the range is opened only if the nearest line of the range is then no deeper than
// the summary. In the first case that line drops to 0 beside a summary at 0, so row 4 opens; in
// the second it drops to 1, so row 4 stays collapsed and is not planned.
TEST(OutlineGroup, Ungroup) {
  struct Case {
    const char* desc;
    bool below;
    std::initializer_list<Line> lines;
    std::uint32_t first, last;
    // The order matters in the comparison: the lines of the range come first and the summary last,
    // even when it lies above them, as in the "summary above" case.
    OutlinePlan plan;
  } cases[] = {
      {"collapsed summary below is opened",
       true,
       {{1, 1, true}, {2, 1, true}, {3, 1, true}, {4, 0, false, true}},
       1,
       3,
       {{1, st(0, true)}, {2, st(0, true)}, {3, st(0, true)}, {4, st(0, false, false)}}},
      {"boundary left deeper than the summary: summary stays collapsed",
       true,
       {{1, 2, true}, {2, 2, true}, {3, 2, true}, {4, 0, false, true}},
       1,
       3,
       {{1, st(1, true)}, {2, st(1, true)}, {3, st(1, true)}}},
      {"boundary at level 0 is not planned: summary opened",
       true,
       {{1, 1}, {4, 2, false, true}},
       1,
       3,
       {{1, st(0)}, {4, st(2)}}},
      {"summary above",
       false,
       {{0, 1, false, true}, {1, 2}, {2, 1}},
       1,
       2,
       {{1, st(1)}, {2, st(0)}, {0, st(1)}}},
      {"summary above at the first row: none",
       false,
       {{0, 1}, {1, 1}},
       0,
       1,
       {{0, st(0)}, {1, st(0)}}},
      {"nothing grouped", true, {{5, 0, false, true}}, 1, 3, {}},
  };
  for (const Case& c : cases) {
    Workbook wb;
    ASSERT_TRUE(wb.set_outline_props(S0, c.below, true));
    set_lines(wb, Axis::Rows, c.lines);
    auto plan = wb.group_plan(S0, Axis::Rows, c.first, c.last, true);
    ASSERT_TRUE(plan) << c.desc;
    EXPECT_EQ(*plan, c.plan) << c.desc;
  }
  // No summary line past the last row.
  Workbook wb;
  // The summary would be the row after LAST_ROW, which does not exist, so only the row itself is
  // planned.
  set_lines(wb, Axis::Rows, {{LAST_ROW, 1}});
  auto edge = wb.group_plan(S0, Axis::Rows, LAST_ROW, LAST_ROW, true);
  ASSERT_TRUE(edge);
  EXPECT_EQ(*edge, (OutlinePlan{{LAST_ROW, st(0)}}));
}

TEST(OutlineLevel, ShowLevels) {
  Workbook wb;
  // Two inner groups, 0-2 under row 3 and 4-6 under row 7, inside an outer group 0-7 under row 8.
  set_lines(wb, Axis::Rows, {{0, 2}, {1, 2}, {2, 2}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 1}});
  // Showing level n hides the lines at level n or deeper and marks the summaries of the hidden
  // groups collapsed. At level 1 that takes in rows 3 and 7, which are hidden and collapsed at
  // once, and row 8, which has no level but closes the outer group.
  const OutlinePlan one = wb.level_plan(S0, Axis::Rows, 1);
  EXPECT_EQ(one, (OutlinePlan{{0, st(2, true)},
                              {1, st(2, true)},
                              {2, st(2, true)},
                              {3, st(1, true, true)},
                              {4, st(2, true)},
                              {5, st(2, true)},
                              {6, st(2, true)},
                              {7, st(1, true, true)},
                              {8, st(0, false, true)}}));
  // Level 0 is treated as level 1.
  EXPECT_EQ(wb.level_plan(S0, Axis::Rows, 0), one);
  // Rows 3 and 7 stay visible at level 2, so row 8 closes nothing and is missing from the plan.
  const OutlinePlan two = wb.level_plan(S0, Axis::Rows, 2);
  EXPECT_EQ(two, (OutlinePlan{{0, st(2, true)},
                              {1, st(2, true)},
                              {2, st(2, true)},
                              {3, st(1, false, true)},
                              {4, st(2, true)},
                              {5, st(2, true)},
                              {6, st(2, true)},
                              {7, st(1, false, true)}}));
  // Applied, showing the same level again changes nothing; level 3 opens all.
  apply(wb, Axis::Rows, two);
  EXPECT_TRUE(wb.level_plan(S0, Axis::Rows, 2).empty());
  // Six details are shown again and two summaries opened, which makes the 8 entries.
  EXPECT_EQ(wb.level_plan(S0, Axis::Rows, 3).size(), 8u);

  // Summary columns left, and no neighbour past the last column.
  Workbook cols;
  ASSERT_TRUE(cols.set_outline_props(S0, true, false));
  set_lines(cols, Axis::Cols, {{1, 1}, {2, 1}, {LAST_COL, 1}});
  // With summaries on the left, columns 0 and LAST_COL - 1 are marked collapsed although they had
  // no outline entry before.
  EXPECT_EQ(cols.level_plan(S0, Axis::Cols, 1), (OutlinePlan{{0, st(0, false, true)},
                                                             {1, st(1, true)},
                                                             {2, st(1, true)},
                                                             {LAST_COL - 1, st(0, false, true)},
                                                             {LAST_COL, st(1, true)}}));
  // Summary rows below the last row would lie past the sheet: not planned.
  Workbook last;
  set_lines(last, Axis::Rows, {{LAST_ROW, 1}});
  EXPECT_EQ(last.level_plan(S0, Axis::Rows, 1), (OutlinePlan{{LAST_ROW, st(1, true)}}));
}

TEST(OutlineCollapse, CollapseAndExpand) {
  Workbook wb;
  set_lines(wb, Axis::Rows, {{0, 1}, {1, 1, true}, {2, 1}});
  // The plan puts the summary first and then the details in ascending order. Row 1 is hidden
  // already and needs no entry.
  EXPECT_EQ(wb.collapse_plan(S0, Axis::Rows, 3, true),
            (OutlinePlan{{3, st(0, false, true)}, {0, st(1, true)}, {2, st(1, true)}}));
  // Row 0 is no deeper than row 1, so row 1 has no details and there is nothing to collapse. Row 9
  // has none either, which makes expanding it empty too.
  EXPECT_TRUE(wb.collapse_plan(S0, Axis::Rows, 1, true).empty());
  EXPECT_TRUE(wb.collapse_plan(S0, Axis::Rows, 9, false).empty());

  // Outer group rows 0-6 under row 7; inner group rows 2-4 under row 5,
  // still collapsed; the outer group is collapsed.
  Workbook nested;
  set_lines(nested, Axis::Rows,
            {{0, 1, true},
             {1, 1, true},
             {2, 2, true},
             {3, 2, true},
             {4, 2, true},
             {5, 1, true, true},
             {6, 1, true},
             {7, 0, false, true}});
  // Row 5 becomes visible but keeps its collapsed flag, so rows 2-4 remain hidden and are absent
  // from the plan.
  EXPECT_EQ(
      nested.collapse_plan(S0, Axis::Rows, 7, false),
      (OutlinePlan{
          {7, st(0, false, false)}, {0, st(1)}, {1, st(1)}, {5, st(1, false, true)}, {6, st(1)}}));
  // With the inner group open, its rows show as well.
  set_lines(nested, Axis::Rows, {{5, 1, true, false}});
  // The plan above was not applied, so row 7 is still collapsed here: 8 entries are row 7 and all
  // of rows 0-6.
  EXPECT_EQ(nested.collapse_plan(S0, Axis::Rows, 7, false).size(), 8u);

  // Details only two levels down: the summary being opened counts as open.
  Workbook deep;
  // There is no level 1 line, so row 2 closes both the level 1 and the level 2 group. If its
  // stored collapsed flag still counted for the inner one, rows 0 and 1 would stay hidden after
  // expanding.
  set_lines(deep, Axis::Rows, {{0, 2, true}, {1, 2, true}, {2, 0, false, true}});
  EXPECT_EQ(deep.collapse_plan(S0, Axis::Rows, 2, false),
            (OutlinePlan{{2, st(0)}, {0, st(2)}, {1, st(2)}}));
}

// Expansion as first defined: for each deeper line, walk line by line
// towards the summary side for each level; the line being expanded counts
// as open.
OutlinePlan literal_expand(const Workbook& wb, bool after, std::uint32_t s) {
  auto at = [&](std::int64_t line) { return wb.outline_state(S0, Axis::Rows, line); };
  OutlinePlan plan;
  const int ls = at(s).level;
  std::vector<std::uint32_t> details;
  // Collects the unbroken run of deeper lines. For s = 0 with summaries below, s - 1 wraps to a
  // huge line number without an entry; it reads as level 0, so the walk ends without details.
  for (std::int64_t x = after ? s - 1 : s + 1; x >= 0 && at(x).level > ls; x += after ? -1 : 1) {
    details.push_back(static_cast<std::uint32_t>(x));
  }
  if (details.empty()) return plan;
  // With summaries below the walk runs upwards, but the details have to be planned in ascending
  // order.
  std::sort(details.begin(), details.end());
  plan.emplace_back(s, OutlineState{at(s).hidden, false, at(s).level});
  for (std::uint32_t x : details) {
    const OutlineState now = at(x);
    // A line just one level deeper lies in no group but the one being opened, so it is always
    // shown.
    if (now.level < ls + 2) {
      if (now.hidden) plan.emplace_back(x, OutlineState{false, now.collapsed, now.level});
      continue;
    }
    bool hidden = false;
    // Checks each inner group that holds the line. For level k, the first line towards the summary
    // side with a level below k is that group's summary, and one collapsed summary is enough to
    // hide the line.
    for (int k = ls + 2; k <= now.level; ++k) {
      // The walk meets s at the latest, since s has level ls and k is at least ls + 2.
      for (std::int64_t y = after ? x + 1 : std::int64_t{x} - 1; y >= 0; y += after ? 1 : -1) {
        if (at(y).level < k) {
          hidden = hidden || (y != s && at(y).collapsed);
          break;
        }
      }
    }
    // The result can also hide a line that is visible now, when an inner group is marked collapsed
    // but its rows were left shown.
    if (hidden != now.hidden) plan.emplace_back(x, OutlineState{hidden, now.collapsed, now.level});
  }
  return plan;
}

TEST(OutlineCollapse, ExpandMatchesLineByLineWalk) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    Workbook wb;
    const bool after = rng() % 2;
    ASSERT_TRUE(wb.set_outline_props(S0, after, true));
    for (std::uint32_t line = 0; line < 14; ++line) {
      // Levels and flags are drawn independently, so states that grouping alone would not produce
      // are covered too, such as hidden lines under an open summary.
      set_lines(wb, Axis::Rows,
                {{line, static_cast<std::uint8_t>(rng() % 5), rng() % 2 == 0, rng() % 3 == 0}});
    }
    const std::uint32_t s = rng() % 14;
    EXPECT_EQ(wb.collapse_plan(S0, Axis::Rows, s, false), literal_expand(wb, after, s))
        << "round " << round;
  }
}

TEST(OutlineClear, ShowsEverythingKeepsPlainHidden) {
  Workbook wb;
  set_lines(wb, Axis::Cols, {{0, 1, true}, {1, 2, true}, {2, 0, true, true}, {3, 0, true}});
  // Columns 0 and 1 were hidden inside a group and are shown. Column 2 was hidden at level 0, so
  // it stays hidden and loses only its collapsed flag; column 3 has no outline to clear and is
  // left out.
  EXPECT_EQ(wb.clear_outline_plan(S0, Axis::Cols),
            (OutlinePlan{{0, st(0)}, {1, st(0)}, {2, st(0, true)}}));
  EXPECT_TRUE(wb.clear_outline_plan(S0, Axis::Rows).empty());
  EXPECT_TRUE(wb.clear_outline_plan(SheetId{4}, Axis::Cols).empty());
}

}  // namespace
}  // namespace model_sheet
