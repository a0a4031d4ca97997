// Computing pivot tables at scale: a million records (Region 10 x Product
// 1,000 on rows, Year 3 on columns, sum of Sales), its peak memory against
// the cache's own; Customer 48,000 x 40 months (about two million cells);
// and the first layout with running total, rank and percent-of values next
// to its plain time. Thousands of row fields over five records, each
// table's peak memory: computed alone, and created in a workbook (the
// cells written and the values GETPIVOTDATA reads handed to the engine).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../xlsx/rss.h"
#include "model_sheet/pivot/compute/output.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet::pivot;

// Region, Product, Customer, Year, Month, Sales. The numbers come from a
// 64-bit linear congruential generator that lo_datapilot_timing.py repeats,
// so LibreOffice is timed on the very same records.
struct Lcg {
  std::uint64_t x = 98;
  std::uint32_t operator()() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(x >> 33);
  }
};

// 50,000 customers by 40 months would be (50,000 + 2) x 41 cells even
// without grand totals, past the 2,000,000-cell limit: 48,000 give about
// 1.97M, the largest such table that computes.
constexpr int kCustomers = 48000;

PivotCache sales_cache(std::size_t records) {
  Lcg rng;
  std::vector<std::string> regions, products, customers;
  for (int i = 0; i < 10; ++i) regions.push_back("Region " + std::to_string(i));
  for (int i = 0; i < 1000; ++i) products.push_back("Product " + std::to_string(i));
  for (int i = 0; i < kCustomers; ++i) customers.push_back("Customer " + std::to_string(i));
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::range("Data", 0, 0, static_cast<std::uint32_t>(records), 5);
  for (const char* name : {"Region", "Product", "Customer", "Year", "Month", "Sales"}) c.fields.emplace_back(name);
  std::vector<Record> rows;
  rows.reserve(records);
  for (std::size_t r = 0; r < records; ++r) {
    const std::uint32_t region = rng() % 10, product = rng() % 1000, year = rng() % 3, month = rng() % 40,
                        cents = rng() % 1000000;
    rows.push_back({Item::text(regions[region]), Item::text(products[product]),
                    Item::text(customers[r % customers.size()]), Item::number(2020 + static_cast<double>(year)),
                    Item::number(static_cast<double>(month)),
                    Item::number(static_cast<double>(cents) / 100.0)});
  }
  c.records = std::move(rows);
  c.normalize();
  return c;
}

double cache_mb = 0;

const PivotCache& million() {
  static const PivotCache cache = [] {
    bench_rss::reset_peak();
    const double before = bench_rss::status_mb("VmRSS");
    PivotCache c = sales_cache(1'000'000);
    cache_mb = bench_rss::status_mb("VmRSS") - before;
    return c;
  }();
  return cache;
}

AxisField axis(std::uint32_t field) {
  AxisField a;
  a.field = field;
  return a;
}

DataField sales(ShowAs show = show_as::Normal{}) {
  DataField d;
  d.field = 5;
  d.show_as = std::move(show);
  return d;
}

PivotTable region_product_year() {
  PivotTable t(1, "P", 1, 0, 0);
  t.rows = {axis(0), axis(1)};
  t.cols = {axis(3)};
  t.values = {sales()};
  return t;
}

void run(benchmark::State& state, const PivotTable& table) {
  const PivotCache& cache = million();
  std::size_t cells = 0;
  double added = 0;
  for (auto _ : state) {
    bench_rss::reset_peak();
    const double before = bench_rss::status_mb("VmRSS");
    auto out = table.compute(cache);
    added = bench_rss::status_mb("VmHWM") - before;
    if (!out) state.SkipWithError(out.error().to_string().c_str());
    cells = out ? out->cells.size() : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cache_MB"] = cache_mb;
  state.counters["peak_added_over_cache"] = cache_mb > 0 ? added / cache_mb : 0;
}

void BM_PivotCompute_Region10xProduct1000xYear3(benchmark::State& state) {
  run(state, region_product_year());
  state.SetLabel("aim <= 0.3 s, peak <= 3x the cache");
}
BENCHMARK(BM_PivotCompute_Region10xProduct1000xYear3)->Unit(benchmark::kMillisecond);

void BM_PivotCompute_Customer48000xMonth40(benchmark::State& state) {
  PivotTable t(1, "P", 1, 0, 0);
  t.options.grand_total_cols = false;
  t.options.grand_total_rows = false;
  t.rows = {axis(2)};
  t.cols = {axis(4)};
  t.values = {sales()};
  run(state, t);
  state.SetLabel("aim <= 3 s");
}
BENCHMARK(BM_PivotCompute_Customer48000xMonth40)->Unit(benchmark::kMillisecond);

void BM_PivotCompute_ThreePlainValues(benchmark::State& state) {
  PivotTable t = region_product_year();
  t.values = {sales(), sales(), sales()};
  run(state, t);
  state.SetLabel("the plain time of the layout below");
}
BENCHMARK(BM_PivotCompute_ThreePlainValues)->Unit(benchmark::kMillisecond);

void BM_PivotCompute_ShowAsRunningRankPercentOf(benchmark::State& state) {
  PivotTable t = region_product_year();
  t.values = {sales(show_as::RunningTotal{1}), sales(show_as::Rank{1}),
              sales(show_as::PercentOf{3, BaseItem::Item{0}})};
  run(state, t);
  state.SetLabel("aim <= 2x ThreePlainValues");
}
BENCHMARK(BM_PivotCompute_ShowAsRunningRankPercentOf)->Unit(benchmark::kMillisecond);

// N fields over five records, two items each (records 0, 2, 4 against 1
// and 3), then the number summed: every field on rows makes two chains of N
// header and subtotal lines, each line N fields deep on average.
void BM_PivotCompute_ManyRowFields(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::range("Data", 0, 0, 5, n);
  for (std::uint32_t f = 0; f <= n; ++f) c.fields.emplace_back(f < n ? fmt::format("F{}", f) : std::string("Sales"));
  std::vector<Record> rows;
  for (int r = 0; r < 5; ++r) {
    Record rec;
    for (std::uint32_t f = 0; f < n; ++f) rec.push_back(Item::number(r % 2));
    rec.push_back(Item::number(r + 1));
    rows.push_back(std::move(rec));
  }
  c.records = std::move(rows);
  c.normalize();
  PivotTable t(1, "P", 1, 0, 0);
  for (std::uint32_t f = 0; f < n; ++f) t.rows.push_back(axis(f));
  DataField d;
  d.field = n;
  t.values = {d};
  double added = 0;
  std::size_t cells = 0;
  for (auto _ : state) {
    bench_rss::reset_peak();
    const double before = bench_rss::status_mb("VmRSS");
    auto out = t.compute(c);
    added = bench_rss::status_mb("VmHWM") - before;
    if (!out) state.SkipWithError(out.error().to_string().c_str());
    cells = out ? out->cells.size() : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["peak_added_MB"] = added;
  state.SetLabel("aim: peak linear in the fields");
}
BENCHMARK(BM_PivotCompute_ManyRowFields)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PivotCreate_ManyRowFields(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  double added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    model_sheet::Workbook wb;
    const model_sheet::SheetId data{0};
    for (std::uint32_t r = 0; r <= 5; ++r)
      for (std::uint32_t f = 0; f <= n; ++f) {
        const std::string text = r == 0 ? fmt::format("F{}", f) : std::to_string(f < n ? r % 2 : r);
        if (!wb.set_input(model_sheet::CellCoord{data, r, f}, text)) state.SkipWithError("set_input");
      }
    const auto report = wb.add_sheet("Report");
    if (!report) state.SkipWithError("add_sheet");
    PivotFields fields;
    for (std::uint32_t f = 0; f < n; ++f) fields.rows.push_back(axis(f));
    DataField d;
    d.field = n;
    fields.values = {d};
    bench_rss::reset_peak();
    const double before = bench_rss::status_mb("VmRSS");
    state.ResumeTiming();
    auto made = wb.create_pivot(PivotSource::range("Sheet1", 0, 0, 5, n), report ? report->sheet : data, 0, 0, fields);
    state.PauseTiming();
    added = bench_rss::status_mb("VmHWM") - before;
    if (!made) state.SkipWithError(made.error().to_string().c_str());
    benchmark::DoNotOptimize(made);
    state.ResumeTiming();
  }
  state.counters["peak_added_MB"] = added;
  state.SetLabel("aim: peak linear in the fields");
}
BENCHMARK(BM_PivotCreate_ManyRowFields)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
