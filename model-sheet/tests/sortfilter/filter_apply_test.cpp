// Setting and applying filters: the hidden/filtered flags through apply,
// show and settle, the rows examined, growing by the edited cell, batches
// refused whole, table filters while tables are stand-ins, and current
// regions against the literal pass-by-pass growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model_sheet/sortfilter/matcher.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using sortfilter::Filter;
constexpr SheetId S0{0};

std::string code_of(const Error& e) { return std::string(e.code()); }

// "v" visible, "h" hidden by the user, "f" hidden by a filter.
std::string flags(const Workbook& wb, std::uint32_t r0, std::uint32_t r1) {
  std::string out;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    const RowInfo i = wb.row_info(S0, r);
    out += !i.hidden ? 'v' : i.filtered ? 'f' : 'h';
  }
  return out;
}

void hide(Workbook& wb, std::uint32_t row, bool filtered) {
  RowInfo info;
  info.hidden = true;
  info.filtered = filtered;
  ASSERT_TRUE(wb.set_row_info(S0, row, info).has_value());
}

// Rows 1..6 of column A hold x y x y x y under a header; the filter spans
// rows 0..10 and columns A..B.
Workbook sheet_with_filter(std::optional<Filter> on_a) {
  Workbook wb;
  EXPECT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "h").has_value());
  for (std::uint32_t r = 1; r <= 6; ++r)
    EXPECT_TRUE(wb.set_input(CellCoord{S0, r, 0}, r % 2 ? "x" : "y").has_value());
  AutoFilter af;
  af.r1 = 10;
  af.c1 = 1;
  if (on_a) af.columns.push_back(FilterColumn{0, std::move(*on_a)});
  EXPECT_TRUE(wb.set_auto_filter(S0, af).has_value());
  return wb;
}

TEST(ApplyFilter, FlagsOfPassingAndFailingRows) {
  // Before: row 1 hidden by the user (passes), row 2 hidden by the user
  // (fails), row 3 hidden by a filter (passes), row 4 hidden by a filter
  // (fails), row 9 left filtered by an earlier apply and now empty: the
  // rows examined reach it, and the empty rows 7 to 9 fail.
  Workbook wb = sheet_with_filter(Filter::Values{{"x"}});
  hide(wb, 1, false);
  hide(wb, 2, false);
  hide(wb, 3, true);
  hide(wb, 4, true);
  hide(wb, 9, true);
  auto change = wb.apply_auto_filter(S0);
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(flags(wb, 0, 10), "vhhvfvffffv");
  EXPECT_EQ(change->rows, (std::vector<std::uint32_t>{3, 6, 7, 8}));
  // Again at once: nothing to write.
  change = wb.apply_auto_filter(S0);
  ASSERT_TRUE(change.has_value());
  EXPECT_TRUE(change->rows.empty());
  // Clearing the column and applying shows exactly the rows a filter hid.
  ASSERT_TRUE(wb.set_filter_column(S0, 0, std::nullopt).has_value());
  EXPECT_TRUE(wb.auto_filter(S0)->columns.empty());
  change = wb.apply_auto_filter(S0);
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->rows, (std::vector<std::uint32_t>{4, 6, 7, 8, 9}));
  EXPECT_EQ(flags(wb, 0, 10), "vhhvvvvvvvv");
}

TEST(ApplyFilter, ShowSettleAndTheRowsExamined) {
  Workbook wb = sheet_with_filter(Filter::Values{{"x"}});
  ASSERT_TRUE(wb.apply_auto_filter(S0).has_value());
  EXPECT_EQ(flags(wb, 0, 7), "vvfvfvfv");
  ASSERT_EQ(wb.data_rows(S0, *wb.auto_filter(S0)), (std::pair<std::uint32_t, std::uint32_t>{1, 6}));
  auto shown = wb.show_filtered_rows(S0, 3, 6);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->rows, (std::vector<std::uint32_t>{4, 6}));
  EXPECT_EQ(flags(wb, 0, 7), "vvfvvvvv");

  // As a file leaves it: every hidden row marked filtered. Settling takes
  // the ones that pass as hidden by the user; nothing changes visibility.
  Workbook loaded = sheet_with_filter(Filter::Values{{"x"}});
  hide(loaded, 1, true);
  hide(loaded, 2, true);
  ASSERT_TRUE(loaded.settle_filtered_rows(S0).has_value());
  EXPECT_EQ(flags(loaded, 0, 3), "vhfv");
  // A filter without column filters settles nothing.
  Workbook plain = sheet_with_filter(std::nullopt);
  hide(plain, 1, true);
  ASSERT_TRUE(plain.settle_filtered_rows(S0).has_value());
  EXPECT_EQ(flags(plain, 0, 1), "vf");
}

TEST(ApplyFilter, RefusalsChangeNothing) {
  Workbook none;
  EXPECT_EQ(code_of(none.apply_auto_filter(S0).error()), "no_auto_filter");
  EXPECT_EQ(code_of(none.set_filter_column(S0, 0, std::nullopt).error()), "no_auto_filter");
  Workbook wb = sheet_with_filter(Filter::Values{{"x"}});
  EXPECT_EQ(code_of(wb.set_filter_column(S0, 2, std::nullopt).error()), "invalid_range");
  EXPECT_EQ(wb.auto_filter(S0)->columns.size(), 1u);
  EXPECT_EQ(code_of(wb.apply_table_filter(S0, 3).error()), "unknown_table");
  EXPECT_EQ(code_of(wb.set_table_filter_column(S0, 3, 0, std::nullopt).error()), "unknown_table");
  // A bad entry anywhere in a batch refuses the whole batch.
  RowInfo hidden;
  hidden.hidden = true;
  RowInfo bad;
  bad.height = -1;
  const std::pair<std::uint32_t, RowInfo> batch[] = {{1, hidden}, {2, hidden}, {3, bad}};
  auto r = wb.set_rows_batch(S0, batch);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(code_of(r.error()), "invalid_dimension");
  EXPECT_EQ(flags(wb, 1, 3), "vvv");
  const std::pair<std::uint32_t, RowInfo> off_grid[] = {{1, hidden}, {1u << 20, hidden}};
  EXPECT_FALSE(wb.set_rows_batch(S0, off_grid).has_value());
  EXPECT_EQ(flags(wb, 1, 1), "v");
  EXPECT_EQ(code_of(wb.set_rows_batch(SheetId{9}, batch).error()), "invalid_dimension");
  const std::pair<std::uint32_t, RowInfo> good[] = {{1, hidden}};
  EXPECT_EQ(code_of(wb.set_rows_batch(SheetId{9}, good).error()), "unknown_sheet");
}

// A batch of ascending rows goes in by runs (the sheet's rows in one pass,
// the engine a run at a time); on random batches over random earlier rows
// it leaves the sheet's and the engine's records as one set_row_info a row
// does, heights and the filtered flag of a shown row included.
TEST(ApplyFilter, RowBatchByRunsMatchesOneRowAtATime) {
  std::mt19937 rng(1228);
  const auto random_info = [&] {
    RowInfo info;
    switch (rng() % 5) {
      case 0: break;  // the default: the entry goes
      case 1: info.hidden = true; break;
      case 2: info.hidden = true; info.filtered = true; break;
      case 3: info.filtered = true; break;  // not stored as filtered
      default: info.height = 12.5 + rng() % 4; info.hidden = rng() % 2 == 0; break;
    }
    return info;
  };
  for (int round = 0; round < 150; ++round) {
    Workbook bulk;
    Workbook single;
    for (int k = 0; k < 20; ++k) {
      const std::uint32_t row = rng() % 60;
      const RowInfo info = random_info();
      ASSERT_TRUE(bulk.set_row_info(S0, row, info).has_value());
      ASSERT_TRUE(single.set_row_info(S0, row, info).has_value());
    }
    std::vector<std::pair<std::uint32_t, RowInfo>> batch;
    for (std::uint32_t row = rng() % 5; row < 60; row += 1 + (rng() % 4 == 0 ? rng() % 5 : 0))
      batch.emplace_back(row, random_info());
    // Every fifth round takes a batch out of order, which goes a row at a time.
    if (round % 5 == 4) std::ranges::reverse(batch);
    auto done = bulk.set_rows_batch(S0, batch);
    ASSERT_TRUE(done.has_value());
    std::vector<std::uint32_t> rows;
    for (const auto& [row, info] : batch) {
      ASSERT_TRUE(single.set_row_info(S0, row, info).has_value());
      rows.push_back(row);
    }
    EXPECT_EQ(done->rows, rows) << "round " << round;
    EXPECT_EQ(bulk.rows(S0), single.rows(S0)) << "round " << round;
    EXPECT_EQ(bulk.engine.sheet(S0)->hidden_rows(), single.engine.sheet(S0)->hidden_rows()) << "round " << round;
  }
}

TEST(GrowAutoFilter, OnlyAValueJustBelowWithinTheColumns) {
  struct Case {
    std::uint32_t row, col;
    const char* input;
    bool grows;
  };
  const Case kCases[] = {{11, 0, "v", true}, {11, 1, "v", true}, {12, 0, "v", false},
                         {11, 2, "v", false}, {11, 0, "", false}};
  for (const Case& c : kCases) {
    Workbook wb = sheet_with_filter(std::nullopt);
    if (*c.input) {
      ASSERT_TRUE(wb.set_input(CellCoord{S0, c.row, c.col}, c.input).has_value());
    }
    auto grew = wb.grow_auto_filter(S0, c.row, c.col);
    ASSERT_TRUE(grew.has_value());
    EXPECT_EQ(*grew, c.grows) << c.row << "," << c.col;
    EXPECT_EQ(wb.auto_filter(S0)->r1, c.grows ? 11u : 10u);
  }
  Workbook none;
  EXPECT_FALSE(*none.grow_auto_filter(S0, 1, 0));
}

// The literal growth: fixed bounds per pass, one line per side per pass.
RangeRef literal_region(const Workbook& wb, std::uint32_t row, std::uint32_t col) {
  const auto used = wb.engine.used_range(S0);
  if (!used) return RangeRef(S0, row, col, row, col);
  const std::uint32_t lr = used->last_row, lc = used->last_col;
  std::uint32_t r0 = row, r1 = row, c0 = col, c1 = col;
  const auto any = [&](std::uint32_t ra, std::uint32_t rb, std::uint32_t ca, std::uint32_t cb) {
    for (std::uint32_t r = ra; r <= rb; ++r)
      for (std::uint32_t c = ca; c <= cb; ++c)
        if (!wb.content(CellCoord{S0, r, c}).is_empty()) return true;
    return false;
  };
  for (bool grew = true; grew;) {
    grew = false;
    const std::uint32_t cl = c0 ? c0 - 1 : 0, ch = std::min(c1 + 1, lc);
    const std::uint32_t rl = r0 ? r0 - 1 : 0, rh = std::min(r1 + 1, lr);
    if (r0 > 0 && any(r0 - 1, r0 - 1, cl, ch)) --r0, grew = true;
    if (r1 < lr && any(r1 + 1, r1 + 1, cl, ch)) ++r1, grew = true;
    if (c0 > 0 && any(rl, rh, c0 - 1, c0 - 1)) --c0, grew = true;
    if (c1 < lc && any(rl, rh, c1 + 1, c1 + 1)) ++c1, grew = true;
  }
  return RangeRef(S0, r0, c0, r1, c1);
}

TEST(CurrentRegion, DiagonalBlocksAndTheLiteralGrowth) {
  Workbook empty;
  EXPECT_EQ(empty.current_region(S0, 5, 5), RangeRef(S0, 5, 5, 5, 5));
  Workbook wb;
  for (std::uint32_t r = 1; r <= 2; ++r)
    for (std::uint32_t c = 1; c <= 2; ++c) ASSERT_TRUE(wb.set_input(CellCoord{S0, r, c}, "1").has_value());
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 3, 3}, "=1").has_value());  // touches at a corner
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 5, 3}, "far").has_value());
  CellStyle bold;
  bold.font.bold = true;
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 4, 3}, wb.intern_style(bold)).has_value());  // style is no content
  EXPECT_EQ(wb.current_region(S0, 1, 1), RangeRef(S0, 1, 1, 3, 3));
  EXPECT_EQ(wb.current_region(S0, 4, 3), RangeRef(S0, 1, 1, 5, 3));
  EXPECT_EQ(wb.current_region(S0, 0, 0), RangeRef(S0, 0, 0, 3, 3));

  std::mt19937 rng(6);
  for (int round = 0; round < 300; ++round) {
    Workbook w;
    const int cells = 1 + static_cast<int>(rng() % 25);
    for (int i = 0; i < cells; ++i)
      ASSERT_TRUE(w.set_input(CellCoord{S0, std::uint32_t(rng() % 9), std::uint32_t(rng() % 9)}, "1").has_value());
    const std::uint32_t r = rng() % 11, c = rng() % 11;
    ASSERT_EQ(w.current_region(S0, r, c), literal_region(w, r, c)) << "round " << round << " at " << r << "," << c;
  }
}

}  // namespace
}  // namespace model_sheet
