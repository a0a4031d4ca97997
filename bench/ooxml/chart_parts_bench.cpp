// Chart parts: 1,000 series whose caches each declare 1,048,576 points
// (a hostile part of about 150 kB) read under the load's cache budget, with
// the entries charged to it and the peak memory as counters; 1,048,576
// numbers written as one numeric literal; the number text alone.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../xlsx/rss.h"
#include "chart/data.h"
#include "chart/series.h"
#include "fmt_ooxml/xml.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
namespace xml = fmt_ooxml::xml;

std::string amplifying_part(int series) {
  std::string s = "<c:barChart xmlns:c=\"c\">";
  for (int i = 0; i < series; ++i) {
    s += "<c:ser><c:idx val=\"" + std::to_string(i) + "\"/><c:val><c:numRef><c:f>Sheet1!$A$1:$A$1048576</c:f>"
         "<c:numCache><c:ptCount val=\"1048576\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache></c:numRef>"
         "</c:val></c:ser>";
  }
  return s + "</c:barChart>";
}

void BM_ReadAmplifyingCaches_1000Series_PtCount1048576(benchmark::State& state) {
  auto root = xml::parse(amplifying_part(1000), "/xl/charts/chart1.xml");
  if (!root) {
    state.SkipWithError("parse");
    return;
  }
  const cm::ChartKind bar = cm::ChartKind::clustered_columns();
  double peak = 0;
  std::size_t entries = 0;
  for (auto _ : state) {
    bench_rss::reset_peak();
    const double base = bench_rss::status_mb("VmHWM");
    chart::CacheBudget budget;
    chart::ReaderNotes notes(budget);
    std::vector<cm::Series> series;
    series.reserve(1000);
    for (const xml::El* ser : root->elements()) series.push_back(chart::read_series(*ser, bar, notes));
    benchmark::DoNotOptimize(series.data());
    entries = chart::CacheBudget::kEntries - budget.remaining();
    peak = bench_rss::status_mb("VmHWM") - base;
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ReadAmplifyingCaches_1000Series_PtCount1048576)->Unit(benchmark::kMillisecond)->Iterations(3);

class NoCells : public chart::ChartData {
 public:
  std::optional<chart::RefData> resolve(std::string_view) const override { return std::nullopt; }
};

cm::DataRef million_numbers() {
  std::mt19937 g(7);
  std::uniform_int_distribution<int> cents(-10'000'000, 10'000'000);
  std::vector<cm::ChartValue> values;
  values.reserve(1'048'576);
  for (int i = 0; i < 1'048'576; ++i) {
    const int c = cents(g);
    values.push_back(cm::ChartValue::number(c % 5 == 0 ? c / 100 : c / 100.0));
  }
  return cm::DataRef::literal(std::move(values));
}

// Into a fresh buffer each round, as a save writes a part: about a quarter
// of the time is the kernel faulting in the 45 MB.
void BM_WriteData_1048576Numbers(benchmark::State& state) {
  const cm::DataRef ref = million_numbers();
  const NoCells cells;
  std::size_t bytes = 0;
  for (auto _ : state) {
    xml::XmlOut out;
    out.reserve(48 << 20);
    chart::write_data(out, ref, &cells, true);
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_WriteData_1048576Numbers)->Unit(benchmark::kMillisecond);

void BM_NumberText_MixedValues(benchmark::State& state) {
  std::mt19937 g(3);
  std::uniform_int_distribution<int> cents(-10'000'000, 10'000'000);
  std::vector<double> xs;
  for (int i = 0; i < 4096; ++i) {
    const int c = cents(g);
    xs.push_back(c % 3 == 0 ? c : c / 100.0);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    std::string s = chart::number_text(xs[i++ & 4095]);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_NumberText_MixedValues);

}  // namespace
