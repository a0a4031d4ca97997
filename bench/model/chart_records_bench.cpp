// Chart records in JSON: 50 series of 20,000 literal values each (a large
// chart's data as commands and snapshots carry it) written and read back; the
// float writer on its own; and a chart of 255 series, each with 50 formatted
// data points and 2 error-bar sets, written, read and compared.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "codec/json.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/series.h"

namespace {

namespace chart = core_model::chart;
using chart::ChartValue;
using chart::DataRef;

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

// The most series a placed chart may hold, each of 50 points: a named series
// whose values and categories refer to cells with caches of 50, a line and a
// marker, data labels, a trendline and two error-bar sets (a fixed amount and
// a custom one with 50 plus and minus values each); with `point_formats`,
// also 50 data points with their own fill, outline and marker (five times
// the text, the heaviest chart a user could make).
constexpr int kDressedSeries = 255;
constexpr int kPoints = 50;

std::vector<chart::Series> dressed_chart(bool point_formats) {
  std::mt19937 g(255);
  std::uniform_int_distribution<int> cents(0, 1'000'000);
  auto numbers = [&] {
    std::vector<ChartValue> v;
    v.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) v.push_back(ChartValue::number(cents(g) / 100.0));
    return v;
  };
  std::vector<chart::Series> out;
  out.reserve(kDressedSeries);
  for (int s = 0; s < kDressedSeries; ++s) {
    const std::string col = std::to_string(s + 2);
    chart::Series series;
    series.name = chart::TextSource::ref("'Data 2024'!$A$" + col, "Series " + col);
    series.values = DataRef::ref("'Data 2024'!$B$" + col + ":$AY$" + col, numbers());
    std::vector<ChartValue> labels;
    for (int i = 0; i < kPoints; ++i) labels.push_back(ChartValue::text("Week " + std::to_string(i + 1)));
    series.categories = DataRef::ref("'Data 2024'!$B$1:$AY$1", std::move(labels));
    series.line = chart::LineFormat{false, core_model::Color::rgb(0x44, 0x72, 0xC4), 19050, chart::LineDash::Solid};
    series.marker = chart::Marker{chart::MarkerSymbol::Circle, 7, chart::Fill::solid(core_model::Color::auto_()),
                                  std::nullopt};
    for (std::uint32_t i = 0; point_formats && i < kPoints; ++i) {
      chart::DataPoint p;
      p.idx = i;
      p.fill = chart::Fill::solid(core_model::Color::theme(core_model::ThemeColorSlot::Accent1, -0.25));
      p.line = chart::LineFormat{false, core_model::Color::rgb(0, 0, 0), 9525, chart::LineDash::Dash};
      p.marker = chart::Marker{chart::MarkerSymbol::Diamond, 9, std::nullopt, std::nullopt};
      series.data_points.push_back(std::move(p));
    }
    chart::DataLabels labels_on;
    labels_on.show_value = true;
    labels_on.position = chart::LabelPosition::Top;
    labels_on.number_format = "0.00";
    series.data_labels = std::move(labels_on);
    series.trendline = chart::Trendline{chart::TrendlineKind{chart::TrendlineKind::Polynomial{3}}, "Trend", true,
                                        true, std::nullopt};
    series.smooth = false;
    series.error_bars.push_back(
        chart::ErrorBars{chart::ErrorBarDirection::Y, chart::ErrorBarType::Both, chart::ErrorAmount::fixed(2.5), false,
                         std::nullopt});
    series.error_bars.push_back(chart::ErrorBars{
        chart::ErrorBarDirection::Y, chart::ErrorBarType::Plus,
        chart::ErrorAmount{chart::ErrorAmount::Custom{DataRef::literal(numbers()), DataRef::literal(numbers())}}, true,
        chart::LineFormat{}});
    out.push_back(std::move(series));
  }
  return out;
}

void BM_WriteChart(benchmark::State& state, bool point_formats) {
  const std::vector<chart::Series> series = dressed_chart(point_formats);
  std::string out;
  for (auto _ : state) {
    out.clear();
    auto status = codec::json::write_to(out, series);
    if (!status) state.SkipWithError(status.error().message.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetLabel("aim <= 10 ms");
}
BENCHMARK_CAPTURE(BM_WriteChart, 255Series_50Points_2ErrorBars, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteChart, 255Series_50Points_50PointFormats_2ErrorBars, true)->Unit(benchmark::kMillisecond);

void BM_ReadChart(benchmark::State& state, bool point_formats) {
  auto text = codec::json::write(dressed_chart(point_formats));
  if (!text) {
    state.SkipWithError(text.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto back = codec::json::read<std::vector<chart::Series>>(*text);
    if (!back) state.SkipWithError(back.error().message.c_str());
    benchmark::DoNotOptimize(back);
  }
  state.counters["bytes"] = static_cast<double>(text->size());
  state.SetLabel("aim <= 30 ms");
}
BENCHMARK_CAPTURE(BM_ReadChart, 255Series_50Points_2ErrorBars, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadChart, 255Series_50Points_50PointFormats_2ErrorBars, true)->Unit(benchmark::kMillisecond);

// Two charts built apart (no storage shared), compared in whole: what the
// document does after every edit to tell whether a sheet's charts changed.
void BM_EqualCharts(benchmark::State& state, bool point_formats) {
  const std::vector<chart::Series> a = dressed_chart(point_formats);
  const std::vector<chart::Series> b = dressed_chart(point_formats);
  for (auto _ : state) {
    bool same = a == b;
    benchmark::DoNotOptimize(same);
    if (!same) state.SkipWithError("the two charts differ");
  }
  state.SetLabel("aim <= 1 ms");
}
BENCHMARK_CAPTURE(BM_EqualCharts, 255Series_50Points_2ErrorBars, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EqualCharts, 255Series_50Points_50PointFormats_2ErrorBars, true)->Unit(benchmark::kMicrosecond);

}  // namespace
