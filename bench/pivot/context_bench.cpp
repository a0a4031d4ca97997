// The context of a pivot computation at scale: built over a million records
// of six fields (Region 10, Product 1,000, Customer 50,000, Year 3, Qty,
// Sales) with a report filter and hidden items; 10,000 distinct item
// combinations aggregated over those records; and the snapshot of a cache of
// four million items (about 100 MB of JSON) written and read, with the peak
// memory of the read; sixteen calculated fields that name each other.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../xlsx/rss.h"
#include "model_sheet/pivot/compute/context.h"
#include "model_sheet/snapshot/snapshot.h"

namespace {

using namespace model_sheet::pivot;
namespace snapshot = model_sheet::snapshot;

PivotCache sales_cache(std::size_t records) {
  std::mt19937 rng(97);
  std::vector<std::string> regions, products, customers;
  for (int i = 0; i < 10; ++i) regions.push_back("Region " + std::to_string(i));
  for (int i = 0; i < 1000; ++i) products.push_back("Product " + std::to_string(i));
  for (int i = 0; i < 50000; ++i) customers.push_back("Customer " + std::to_string(i));
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::range("Data", 0, 0, static_cast<std::uint32_t>(records), 5);
  for (const char* name : {"Region", "Product", "Customer", "Year", "Qty", "Sales"}) c.fields.emplace_back(name);
  std::vector<Record> rows;
  rows.reserve(records);
  for (std::size_t r = 0; r < records; ++r) {
    rows.push_back({Item::text(regions[rng() % regions.size()]), Item::text(products[rng() % products.size()]),
                    Item::text(customers[rng() % customers.size()]), Item::number(2020 + static_cast<double>(rng() % 3)),
                    Item::number(static_cast<double>(rng() % 50)),
                    Item::number(static_cast<double>(rng() % 1000000) / 100.0)});
  }
  c.records = std::move(rows);
  c.normalize();
  return c;
}

const PivotCache& million() {
  static const PivotCache cache = sales_cache(1'000'000);
  return cache;
}

PivotTable sales_table() {
  PivotTable t(1, "PivotTable1", 1, 0, 0);
  AxisField region;
  region.field = 0;
  region.hidden_items = {9};
  AxisField product;
  product.field = 1;
  t.rows = {region, product};
  t.filters.push_back(PageField{PageSelection::Items{{0, 1}}, 3});
  DataField sales;
  sales.field = 5;
  t.values.push_back(sales);
  return t;
}

void BM_PivotCtxNew_1000000x6(benchmark::State& state) {
  const PivotCache& cache = million();
  const PivotTable table = sales_table();
  std::size_t passing = 0;
  for (auto _ : state) {
    Ctx ctx(table, cache);
    passing = ctx.passing.size();
    benchmark::DoNotOptimize(ctx.passing.data());
  }
  state.counters["passing"] = static_cast<double>(passing);
  state.SetLabel("aim <= 150 ms");
}
BENCHMARK(BM_PivotCtxNew_1000000x6)->Unit(benchmark::kMillisecond);

// Every (Region, Product) pair once, in a fresh context: the posting lists
// are built inside the measured part.
void BM_PivotAggKeyAt_10000keys_1000000(benchmark::State& state) {
  const PivotCache& cache = million();
  const PivotTable table = sales_table();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto ctx = std::make_unique<Ctx>(table, cache);
    state.ResumeTiming();
    total = 0;
    for (std::uint32_t region = 0; region < 10; ++region)
      for (std::uint32_t product = 0; product < 1000; ++product) {
        const FieldItem key[] = {{0, region}, {1, product}};
        const auto v = ctx->agg_key_at(key, 0, AggFunc::Sum);
        if (const double* x = v.if_number()) total += *x;
      }
    state.PauseTiming();
    ctx.reset();
    state.ResumeTiming();
  }
  state.counters["total"] = total;
  state.SetLabel("aim <= 200 ms");
}
BENCHMARK(BM_PivotAggKeyAt_10000keys_1000000)->Unit(benchmark::kMillisecond);

// Sixteen calculated fields that each name all the others, over 10,000
// records: one value in a fresh context, ending in the depth limit.
void BM_PivotCalcFields_16Mutual(benchmark::State& state) {
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::Name{"N"};
  c.fields.emplace_back("Sales");
  std::vector<Record> rows;
  for (int r = 0; r < 10'000; ++r) rows.push_back({Item::number(r % 100)});
  c.records = std::move(rows);
  c.normalize();
  for (int i = 0; i < 16; ++i) {
    std::string formula = "Sales";
    for (int j = 0; j < 16; ++j)
      if (j != i) formula += "+F" + std::to_string(j);
    CacheField f("F" + std::to_string(i));
    f.formula = formula;
    c.fields.push_back(std::move(f));
  }
  PivotTable t(1, "P", 1, 0, 0);
  DataField d;
  d.field = 1;
  t.values.push_back(d);
  for (auto _ : state) {
    Ctx ctx(t, c);
    auto v = ctx.agg_key_at({}, 0, AggFunc::Sum);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel("aim <= 100 ms");
}
BENCHMARK(BM_PivotCalcFields_16Mutual)->Unit(benchmark::kMillisecond);

// A cache of 1,000,000 records of four fields: 4,000,000 items.
snapshot::WorkbookSnapshot big_snapshot() {
  std::mt19937 rng(7);
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::range("Data", 0, 0, 1'000'000, 3);
  for (const char* name : {"Region", "Product", "Qty", "Price"}) c.fields.emplace_back(name);
  std::vector<Record> rows;
  rows.reserve(1'000'000);
  for (int r = 0; r < 1'000'000; ++r) {
    rows.push_back({Item::text("Region " + std::to_string(rng() % 10)),
                    Item::text("Product " + std::to_string(rng() % 1000)), Item::number(static_cast<double>(rng() % 50)),
                    Item::number(static_cast<double>(rng() % 100000) / 100.0)});
  }
  c.records = std::move(rows);
  c.normalize();
  snapshot::WorkbookSnapshot snap;
  snap.sheets.emplace_back();
  snap.sheets[0].name = "Data";
  snap.styles.emplace_back();
  snap.pivot_caches.push_back(std::move(c));
  return snap;
}

void BM_PivotSnapshotWrite_4000000items(benchmark::State& state) {
  const snapshot::WorkbookSnapshot snap = big_snapshot();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = snapshot::write(snap);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetLabel("aim <= 1.5 s");
}
BENCHMARK(BM_PivotSnapshotWrite_4000000items)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peak is the resident memory the read adds on top of the text it
// reads, and with the text, both over the text's size.
void BM_PivotSnapshotRead_4000000items(benchmark::State& state) {
  const std::string text = snapshot::write(big_snapshot());
  const double json_mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  double added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench_rss::reset_peak();
    const double before = bench_rss::status_mb("VmRSS");
    state.ResumeTiming();
    auto snap = snapshot::read(text);
    state.PauseTiming();
    const bool ok = snap.has_value();
    if (!ok) state.SkipWithError(snap.error().text().c_str());
    added = bench_rss::status_mb("VmHWM") - before;
    snap = std::unexpected(codec::json::JsonError{});
    state.ResumeTiming();
    if (!ok) break;
  }
  state.counters["json_MB"] = json_mb;
  state.counters["peak_added_over_json"] = added / json_mb;
  state.counters["peak_with_text_over_json"] = (added + json_mb) / json_mb;
  state.SetLabel("aim <= 2.5 s, peak <= 2.5x the JSON");
}
BENCHMARK(BM_PivotSnapshotRead_4000000items)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
