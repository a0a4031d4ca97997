// Sorting and filtering workloads on a million rows: sort_range over five
// columns by two keys, apply_filter with a 1k-entry values filter (with a
// wildcard and alone), filter_values over 100k distinct texts, and the current region
// of a 1M x 3 block.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model_sheet/sortfilter/matcher.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using engine_formula::CellContent;
using engine_formula::Value;

constexpr SheetId kSheet{0};
constexpr std::uint32_t kRows = 1'000'000;

// Constants entered in one batch, column by column.
void fill(Workbook& wb, std::uint32_t cols, const auto& value_at) {
  wb.begin_batch();
  for (std::uint32_t c = 0; c < cols; ++c)
    for (std::uint32_t r = 0; r < kRows; ++r)
      (void)wb.engine.set_content(CellCoord{kSheet, r, c}, CellContent::constant(value_at(r, c)));
  (void)wb.end_batch();
}

// Pseudo-random but fixed contents.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  return x ^ (x >> 16);
}

// 1M x 5: a text key with 1,000 values, then a number key; each run flips
// the direction so every run moves nearly every row.
void BM_SortRange_1Mx5_2Keys(benchmark::State& state) {
  Workbook wb;
  fill(wb, 5, [](std::uint32_t r, std::uint32_t c) {
    if (c == 0) return Value::from_text("k" + std::to_string(mix(r) % 1000));
    return Value::number(static_cast<double>(mix(r * 5 + c) % 100000));
  });
  bool ascending = true;
  for (auto _ : state) {
    SortSpec spec;
    SortKey text_key, number_key;
    text_key.col = 0;
    text_key.ascending = ascending;
    number_key.col = 1;
    number_key.ascending = !ascending;
    spec.keys = {text_key, number_key};
    auto r = wb.sort_range(RangeRef(kSheet, 0, 0, kRows - 1, 4), spec);
    benchmark::DoNotOptimize(r);
    ascending = !ascending;
  }
}
BENCHMARK(BM_SortRange_1Mx5_2Keys)->Unit(benchmark::kMillisecond)->Iterations(2);

// 1M rows: a values filter of 1,000 entries on column A and a wildcard
// criterion on column B; each run alternates two filters so rows change.
void BM_ApplyFilter_1M_Values1k_Wildcard(benchmark::State& state) {
  Workbook wb;
  fill(wb, 2, [](std::uint32_t r, std::uint32_t c) {
    return Value::from_text((c == 0 ? "item" : "code-") + std::to_string(mix(r + c) % 5000));
  });
  std::vector<std::string> values;
  for (int i = 0; i < 1000; ++i) values.push_back("ITEM" + std::to_string(i * 3));
  AutoFilter a;
  a.r1 = kRows - 1;
  a.c1 = 1;
  a.columns.push_back(FilterColumn{0, sortfilter::Filter::Values{values}});
  a.columns.push_back(
      FilterColumn{1, sortfilter::Filter::Custom{{sortfilter::Criterion{sortfilter::FilterOp::Eq, "*-1?7*"}}, false}});
  AutoFilter b = a;
  b.columns.pop_back();
  bool first = true;
  for (auto _ : state) {
    auto r = wb.apply_filter(kSheet, first ? a : b);
    benchmark::DoNotOptimize(r);
    first = !first;
  }
}
BENCHMARK(BM_ApplyFilter_1M_Values1k_Wildcard)->Unit(benchmark::kMillisecond)->Iterations(4);

// The same rows under a values filter of 1,000 entries alone, alternating
// two lists (ITEM0, ITEM3, ... and ITEM1, ITEM4, ...) so rows change: the
// workload LibreOffice's filter can be given through its API
// (compare_libreoffice.py).
void BM_ApplyFilter_1M_Values1k(benchmark::State& state) {
  Workbook wb;
  fill(wb, 2, [](std::uint32_t r, std::uint32_t c) {
    return Value::from_text((c == 0 ? "item" : "code-") + std::to_string(mix(r + c) % 5000));
  });
  AutoFilter lists[2];
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> values;
    for (int i = 0; i < 1000; ++i) values.push_back("ITEM" + std::to_string(i * 3 + k));
    lists[k].r1 = kRows - 1;
    lists[k].c1 = 1;
    lists[k].columns.push_back(FilterColumn{0, sortfilter::Filter::Values{values}});
  }
  int k = 0;
  for (auto _ : state) {
    auto r = wb.apply_filter(kSheet, lists[k]);
    benchmark::DoNotOptimize(r);
    k ^= 1;
  }
}
BENCHMARK(BM_ApplyFilter_1M_Values1k)->Unit(benchmark::kMillisecond)->Iterations(4);

// 1M rows of 100k distinct texts (each in two cases), counted and sorted.
void BM_FilterValues_1M_100kDistinct(benchmark::State& state) {
  Workbook wb;
  fill(wb, 1, [](std::uint32_t r, std::uint32_t) {
    return Value::from_text((r % 2 ? "Name " : "NAME ") + std::to_string(mix(r) % 100000));
  });
  AutoFilter af;
  af.r1 = kRows - 1;
  (void)wb.set_auto_filter(kSheet, af);
  for (auto _ : state) {
    auto r = wb.filter_values(kSheet, 0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FilterValues_1M_100kDistinct)->Unit(benchmark::kMillisecond)->Iterations(3);

// The region around a cell in the middle of a full 1M x 3 block.
void BM_CurrentRegion_1Mx3(benchmark::State& state) {
  Workbook wb;
  fill(wb, 3, [](std::uint32_t r, std::uint32_t) { return Value::number(r); });
  for (auto _ : state) {
    RangeRef r = wb.current_region(kSheet, kRows / 2, 1);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CurrentRegion_1Mx3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
