// Pivot caches at scale: normalise, regroup and read the items of every
// field of a million records (10 regions, 1,000 products, three years of
// dates grouped by months with a years level, 50,000 customers); the manual
// order of a field of 100,000 items; 100,000 new base items taken in by an
// item grouping.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model_sheet/pivot/mod.h"

namespace {

using namespace model_sheet::pivot;

// Fields: Region, Product, Date (grouped by months in place), Customer, Years
// (a level field on Date). Nothing normalised yet.
PivotCache sales_cache(std::size_t records) {
  PivotCache c;
  for (const char* n : {"Region", "Product", "Date", "Customer", "Years"}) c.fields.emplace_back(n);
  c.fields[2].number_format = "m/d/yyyy";
  c.fields[2].group = FieldGroup{GroupKind::Date{DateGroupBy::Months, 0, 0, 0, true, true}, 2};
  c.fields[4].group = FieldGroup{GroupKind::Date{DateGroupBy::Years, 0, 0, 0, true, true}, 2};
  std::mt19937 rng(42);
  std::vector<std::string> regions, products, customers;
  for (int i = 0; i < 10; ++i) regions.push_back("Region " + std::to_string(i));
  for (int i = 0; i < 1000; ++i) products.push_back("Product " + std::to_string(i));
  for (int i = 0; i < 50000; ++i) customers.push_back("Customer " + std::to_string(i));
  std::vector<Record> rows;
  rows.reserve(records);
  for (std::size_t r = 0; r < records; ++r) {
    rows.push_back({Item::text(regions[rng() % regions.size()]), Item::text(products[rng() % products.size()]),
                    Item::number(45000 + static_cast<double>(rng() % 1096)),
                    Item::text(customers[rng() % customers.size()]), Item()});
  }
  c.records = std::move(rows);
  return c;
}

void BM_PivotRecords_NormalizeRegroupRecordItems_1M(benchmark::State& state) {
  const PivotCache source = sales_cache(1'000'000);
  for (auto _ : state) {
    PivotCache c = source;  // shares the records
    c.normalize();
    c.regroup();
    std::size_t sum = 0;
    for (std::uint32_t f = 0; f < c.fields.size(); ++f) sum += c.record_items(f)[7];
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PivotRecords_NormalizeRegroupRecordItems_1M)->Unit(benchmark::kMillisecond);

// The three steps on their own: normalise; regroup a normalised cache; the
// items of one field (range(0): 0 Region, 1 Product, 2 Date by months,
// 3 Customer, 4 Years).
void BM_PivotRecords_Normalize_1M(benchmark::State& state) {
  const PivotCache source = sales_cache(1'000'000);
  for (auto _ : state) {
    PivotCache c = source;
    c.normalize();
    benchmark::DoNotOptimize(c.fields[3].shared_items->size());
  }
}
BENCHMARK(BM_PivotRecords_Normalize_1M)->Unit(benchmark::kMillisecond);

void BM_PivotRecords_Regroup_1M(benchmark::State& state) {
  PivotCache source = sales_cache(1'000'000);
  source.normalize();
  for (auto _ : state) {
    PivotCache c = source;
    c.regroup();
    benchmark::DoNotOptimize(c.fields[4].shared_items->size());
  }
}
BENCHMARK(BM_PivotRecords_Regroup_1M)->Unit(benchmark::kMillisecond);

void BM_PivotRecords_RecordItems_1M(benchmark::State& state) {
  PivotCache c = sales_cache(1'000'000);
  c.normalize();
  c.regroup();
  const auto field = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(c.record_items(field)[7]);
}
BENCHMARK(BM_PivotRecords_RecordItems_1M)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A field of 100,000 texts; the manual order lists `listed` of them (from
// the last backwards), the rest follow in ascending order.
void BM_PivotItemOrder_Manual_100k(benchmark::State& state) {
  const auto listed = static_cast<std::uint32_t>(state.range(0));
  PivotCache c;
  c.fields.emplace_back("F");
  std::vector<Item> items;
  std::mt19937 rng(1);
  for (int i = 0; i < 100'000; ++i) items.push_back(Item::text("Item " + std::to_string(rng())));
  c.fields[0].shared_items = std::move(items);
  PivotTable t(1, "P", 0, 0, 0);
  AxisField a;
  a.field = 0;
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < listed; ++i) order.push_back(99'999 - i);
  a.sort = SortOrder::Manual{order};
  t.rows.push_back(a);
  for (auto _ : state) benchmark::DoNotOptimize(t.item_order(c, 0));
}
BENCHMARK(BM_PivotItemOrder_Manual_100k)->Arg(100'000)->Arg(1'000)->Unit(benchmark::kMillisecond);

// An item grouping made when its base had one item; 100,000 new base values
// arrive and normalise takes them in.
void BM_PivotNormalize_ItemGroupingNewItems_100k(benchmark::State& state) {
  PivotCache source;
  source.fields.emplace_back("Customer");
  source.fields.emplace_back("Customer2");
  std::vector<Record> rows;
  for (int i = 0; i < 100'000; ++i) rows.push_back({Item::text("Customer " + std::to_string(i)), Item()});
  source.records = std::move(rows);
  source.fields[0].shared_items = std::vector<Item>{Item::text("Customer 0")};
  source.fields[1].shared_items = std::vector<Item>{Item::text("Group1")};
  source.fields[1].group = FieldGroup{GroupKind::Items{{0}}, 0};
  for (auto _ : state) {
    PivotCache c = source;
    c.normalize();
    benchmark::DoNotOptimize(c.fields[1].shared_items->size());
  }
}
BENCHMARK(BM_PivotNormalize_ItemGroupingNewItems_100k)->Unit(benchmark::kMillisecond);

}  // namespace
