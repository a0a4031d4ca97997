// Chart records in JSON: 50 series of 20,000 literal values each (a large
// chart's data as commands and snapshots carry it) written and read back, and
// the float writer on its own.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "codec/json.h"
#include "core_model/chart/data_ref.h"

namespace {

using core_model::chart::ChartValue;
using core_model::chart::DataRef;

constexpr int kSeries = 50;
constexpr int kValues = 20'000;

// Prices with two decimals, some whole numbers, a few blanks: what sheets
// hold.
std::vector<DataRef> chart_data() {
  std::mt19937 g(50);
  std::uniform_int_distribution<int> cents(-10'000'000, 10'000'000);
  std::vector<DataRef> series;
  series.reserve(kSeries);
  for (int s = 0; s < kSeries; ++s) {
    std::vector<ChartValue> values;
    values.reserve(kValues);
    for (int i = 0; i < kValues; ++i) {
      const int c = cents(g);
      if (c % 97 == 0)
        values.push_back(ChartValue::blank());
      else
        values.push_back(ChartValue::number(c % 5 == 0 ? c / 100 : c / 100.0));
    }
    series.push_back(DataRef::literal(std::move(values)));
  }
  return series;
}

void BM_WriteChartData_50Series_20kLiteralValues(benchmark::State& state) {
  const std::vector<DataRef> data = chart_data();
  std::string out;
  for (auto _ : state) {
    out.clear();
    auto status = codec::json::write_to(out, data);
    if (!status) state.SkipWithError(status.error().message.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetItemsProcessed(state.iterations() * kSeries * kValues);
  state.SetLabel("aim <= 60 ms");
}
BENCHMARK(BM_WriteChartData_50Series_20kLiteralValues)->Unit(benchmark::kMillisecond);

void BM_ReadChartData_50Series_20kLiteralValues(benchmark::State& state) {
  auto text = codec::json::write(chart_data());
  if (!text) {
    state.SkipWithError(text.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto back = codec::json::read<std::vector<DataRef>>(*text);
    if (!back) state.SkipWithError(back.error().message.c_str());
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * kSeries * kValues);
  state.SetLabel("aim <= 200 ms");
}
BENCHMARK(BM_ReadChartData_50Series_20kLiteralValues)->Unit(benchmark::kMillisecond);

// One number at a time into a kept buffer, as every float member is written:
// whole numbers, numbers of two decimal places, and full-precision numbers
// (thirds).
void BM_WriteFloat(benchmark::State& state, int kind) {
  std::mt19937 g(7);
  std::uniform_int_distribution<int> cents(-10'000'000, 10'000'000);
  std::vector<double> numbers(4096);
  for (double& d : numbers) {
    const int c = cents(g);
    d = kind == 0 ? c / 100 : kind == 1 ? c / 100.0 : c / 7.0;
  }
  std::string out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    codec::json::Writer w(out);
    w.number(numbers[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("aim <= 40 ns a number");
}
BENCHMARK_CAPTURE(BM_WriteFloat, WholeNumbers, 0);
BENCHMARK_CAPTURE(BM_WriteFloat, TwoPlaces, 1);
BENCHMARK_CAPTURE(BM_WriteFloat, FullPrecision, 2);

}  // namespace
