// Outline workloads: grouping every row of a sheet, expanding one group of
// a million rows with nested collapsed groups inside, and the automatic
// outline of a column of running totals (every block nested in the next).
#include <benchmark/benchmark.h>

#include <string>

#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using engine_formula::LAST_ROW;
using outline::Axis;

constexpr SheetId kSheet{0};

void BM_GroupAllRows(benchmark::State& state) {
  Workbook wb;
  for (auto _ : state) {
    auto plan = wb.group_plan(kSheet, Axis::Rows, 0, LAST_ROW, false);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_GroupAllRows)->Unit(benchmark::kMillisecond);

// Rows 0 .. n-1 under summary row n; every tenth row a collapsed summary of
// the nine rows above it at level 2.
void BM_ExpandGroup(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Workbook wb;
  for (std::uint32_t row = 0; row < n; ++row) {
    RowInfo info;
    info.hidden = true;
    const bool summary = row % 10 == 9;
    info.outline_level = summary ? 1 : 2;
    info.collapsed = summary;
    (void)wb.set_row_info(kSheet, row, info);
  }
  RowInfo top;
  top.collapsed = true;
  (void)wb.set_row_info(kSheet, n, top);
  for (auto _ : state) {
    auto plan = wb.collapse_plan(kSheet, Axis::Rows, n, false);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_ExpandGroup)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// B2 = SUM(B$1:B1), B3 = SUM(B$1:B2), ...: block k covers rows 0..k-1.
void BM_AutoOutlineRunningTotals(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Workbook wb;
  wb.begin_batch();
  for (std::uint32_t row = 1; row < n; ++row) {
    (void)wb.set_input({kSheet, row, 1}, "=SUM(B$1:B" + std::to_string(row) + ")");
  }
  (void)wb.end_batch();
  for (auto _ : state) {
    auto plans = wb.auto_outline_plan(RangeRef{kSheet, 0, 0, n - 1, 1});
    benchmark::DoNotOptimize(plans);
  }
}
BENCHMARK(BM_AutoOutlineRunningTotals)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
