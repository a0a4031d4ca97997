// Recommended pivot tables and pivot charts at scale: the proposals for a
// source of a million records with their ten previews (sharing one reading
// of the records, and each computed alone for comparison), and the sync of
// fifty pivot charts over ten rendered pivot tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/pivot/recommend.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using pivot::Item;

constexpr SheetId S0{0};

struct Lcg {
  std::uint64_t x = 104;
  std::uint32_t operator()() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(x >> 33);
  }
};

// Region (6), Shop (4), Product (30), Order ID, Sales, Units, Cost: at least
// ten proposals, so ten previews.
PivotCache source(std::size_t records) {
  Lcg rng;
  PivotCache c;
  c.id = 1;
  c.source = pivot::PivotSource::range("Data", 0, 0, static_cast<std::uint32_t>(records), 6);
  for (const char* name : {"Region", "Shop", "Product", "Order ID", "Sales", "Units", "Cost"})
    c.fields.emplace_back(name);
  const char* regions[] = {"North", "South", "East", "West", "Centre", "Coast"};
  std::vector<pivot::Record> rows;
  rows.reserve(records);
  for (std::size_t r = 0; r < records; ++r) {
    rows.push_back({Item::text(regions[rng() % 6]), Item::text("Shop " + std::to_string(rng() % 4)),
                    Item::text("Product " + std::to_string(rng() % 30)), Item::number(static_cast<double>(r)),
                    Item::number(static_cast<double>(rng() % 1000000) / 100.0), Item::number(rng() % 50),
                    Item::number(static_cast<double>(rng() % 100000) / 100.0)});
  }
  c.records = std::move(rows);
  c.normalize();
  return c;
}

void BM_RecommendTenPreviews_1M(benchmark::State& state) {
  const PivotCache c = source(1'000'000);
  std::size_t n = 0;
  for (auto _ : state) {
    auto list = pivot::recommend::proposals(c);
    n = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["proposals"] = static_cast<double>(n);
}
BENCHMARK(BM_RecommendTenPreviews_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same previews each over a context of its own.
void BM_RecommendTenPreviewsUnshared_1M(benchmark::State& state) {
  const PivotCache c = source(1'000'000);
  for (auto _ : state) {
    for (const auto& r : pivot::recommend::recommend_pivots(c)) {
      auto rows = pivot::recommend::recommendation_preview(c, r.fields, pivot::recommend::kPreviewRows);
      benchmark::DoNotOptimize(rows);
    }
  }
}
BENCHMARK(BM_RecommendTenPreviewsUnshared_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten tables of 200 products by 8 regions, five charts on each.
void BM_SyncPivotCharts_50(benchmark::State& state) {
  Lcg rng;
  Workbook wb;
  PivotCache c;
  c.id = 1;
  c.source = pivot::PivotSource::range("Sheet1", 0, 0, 10, 2);
  for (const char* n : {"Product", "Region", "Sales"}) c.fields.emplace_back(n);
  std::vector<pivot::Record> rows;
  for (int i = 0; i < 20000; ++i)
    rows.push_back({Item::text("Product " + std::to_string(rng() % 200)), Item::text("R" + std::to_string(rng() % 8)),
                    Item::number(rng() % 1000)});
  c.records = std::move(rows);
  c.normalize();
  wb.set_pivot_caches({c});
  std::vector<PivotTable> tables;
  std::vector<std::pair<SheetId, std::uint32_t>> list;
  for (std::uint32_t k = 0; k < 10; ++k) {
    PivotTable t(k + 1, "PivotTable" + std::to_string(k + 1), 1, 0, 20 * k);
    pivot::AxisField r, col;
    r.field = 0;
    col.field = 1;
    pivot::DataField d;
    d.field = 2;
    t.rows = {r};
    t.cols = {col};
    t.values = {d};
    tables.push_back(std::move(t));
    list.emplace_back(S0, k + 1);
  }
  if (!wb.set_pivots(S0, std::move(tables)) || !wb.render_pivots(list)) {
    state.SkipWithError("render failed");
    return;
  }
  for (std::uint32_t k = 0; k < 50; ++k) {
    ChartObject o;
    o.anchor.value = ChartAnchor::OneCell{{}, 100, 100};
    o.pivot = k % 10 + 1;
    if (!wb.add_chart(S0, std::move(o))) {
      state.SkipWithError("chart refused");
      return;
    }
  }
  for (auto _ : state) wb.sync_pivot_charts();
}
BENCHMARK(BM_SyncPivotCharts_50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
