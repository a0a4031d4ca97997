// Pivot sources at scale: reading a source range of 4,000,000 cells into
// fields and records (999,999 records of Region 10, Product 1,000, Date over
// three years and Sales, under one header row); rebuilding a cache of a
// million records from a fresh read (field matching, normalising, the date
// grouping by months and its years level regrouped, the item maps); and
// refreshing that million-record cache with two pivot tables on it (read,
// rebuild, renumber, render both).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model_sheet/pivot/book.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using pivot::DateGroupBy;
using pivot::FieldGroup;
using pivot::GroupKind;
using pivot::Item;

constexpr SheetId S0{0};
constexpr std::uint32_t kRecords = 999'999;  // with the header row, 4,000,000 cells

struct Lcg {
  std::uint64_t x = 98;
  std::uint32_t operator()() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(x >> 33);
  }
};

// The source values of record r (0-based), the same for every workload and
// for the LibreOffice script beside this file.
struct Row {
  std::string region, product;
  double date = 0, sales = 0;
};
std::vector<Row> rows_of(std::uint32_t n) {
  Lcg rng;
  std::vector<Row> out;
  out.reserve(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    Row row;
    row.region = "Region " + std::to_string(rng() % 10);
    row.product = "Product " + std::to_string(rng() % 1000);
    row.date = 45000 + static_cast<double>(rng() % 1096);
    row.sales = static_cast<double>(rng() % 1000000) / 100.0;
    out.push_back(std::move(row));
  }
  return out;
}

// Data!A1:D1000000: a header row and the records, the dates formatted.
Workbook& source_book() {
  static Workbook* wb = [] {
    auto* w = new Workbook();
    (void)w->rename_sheet(S0, "Data");
    w->engine.reserve_cells(S0, std::size_t{kRecords + 1} * 4);
    w->engine.begin_batch();
    const char* heads[] = {"Region", "Product", "Date", "Sales"};
    for (std::uint32_t c = 0; c < 4; ++c)
      (void)w->engine.set_content(CellCoord{S0, 0, c}, CellContent::constant(engine_formula::Value::from_text(heads[c])));
    const std::vector<Row> rows = rows_of(kRecords);
    for (std::uint32_t r = 0; r < kRecords; ++r) {
      const Row& x = rows[r];
      const std::uint32_t at = r + 1;
      (void)w->engine.set_content(CellCoord{S0, at, 0}, CellContent::constant(engine_formula::Value::from_text(x.region)));
      (void)w->engine.set_content(CellCoord{S0, at, 1}, CellContent::constant(engine_formula::Value::from_text(x.product)));
      (void)w->engine.set_content(CellCoord{S0, at, 2}, CellContent::constant(engine_formula::Value::number(x.date)));
      (void)w->engine.set_content(CellCoord{S0, at, 3}, CellContent::constant(engine_formula::Value::number(x.sales)));
    }
    (void)w->engine.end_batch();
    CellStyle date;
    date.number_format = "m/d/yyyy";
    const StyleId id = w->intern_style(date);
    ColInfo info;
    info.style = id;
    (void)w->set_col_info(S0, 2, info);
    return w;
  }();
  return *wb;
}

const pivot::PivotSource kSource = pivot::PivotSource::range("Data", 0, 0, kRecords, 3);

void BM_ReadPivotSource_4MCells(benchmark::State& state) {
  const Workbook& wb = source_book();
  for (auto _ : state) {
    auto read = wb.read_pivot_source(kSource);
    if (!read || read->second.size() != kRecords) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  state.SetLabel("aim <= 1 s");
}
BENCHMARK(BM_ReadPivotSource_4MCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cache as the first read made it, with Date grouped by months in
// place and a Years level field on it.
PivotCache first_cache(std::vector<pivot::CacheField> fields, std::vector<pivot::Record> records) {
  PivotCache c;
  c.id = 1;
  c.source = kSource;
  c.fields = std::move(fields);
  c.records = std::move(records);
  c.fields[2].group = FieldGroup{GroupKind::Date{DateGroupBy::Months, 0, 0, 0, true, true}, 2};
  pivot::CacheField years("Years");
  years.group = FieldGroup{GroupKind::Date{DateGroupBy::Years, 0, 0, 0, true, true}, 2};
  c.fields.push_back(std::move(years));
  c.normalize();
  c.regroup();
  return c;
}

void BM_RebuildCache_NormalizeRegroup_1MRecords(benchmark::State& state) {
  auto read = source_book().read_pivot_source(kSource);
  if (!read) {
    state.SkipWithError("read failed");
    return;
  }
  const PivotCache old = first_cache(read->first, read->second);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<pivot::CacheField> fields = read->first;
    std::vector<pivot::Record> records = read->second;
    state.ResumeTiming();
    auto rebuilt = pivot::rebuild_cache(old, 1, kSource, std::move(fields), std::move(records));
    benchmark::DoNotOptimize(rebuilt);
    state.PauseTiming();
    { auto drop = std::move(rebuilt); }
    state.ResumeTiming();
  }
  state.SetLabel("aim <= 0.5 s");
}
BENCHMARK(BM_RebuildCache_NormalizeRegroup_1MRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// Region x Years by Sum of Sales at F1 and Product by Months at K1 (1,000
// rows of 36 months), both on the cache; each run refreshes it.
void BM_RefreshCache_1MRecords_TwoTables(benchmark::State& state) {
  Workbook& wb = source_book();
  auto read = wb.read_pivot_source(kSource);
  if (!read) {
    state.SkipWithError("read failed");
    return;
  }
  wb.set_pivot_caches({first_cache(std::move(read->first), std::move(read->second))});
  const auto table = [](std::uint32_t id, std::uint32_t col, std::uint32_t row_field, std::uint32_t col_field) {
    PivotTable t(id, "PivotTable" + std::to_string(id), 1, 0, col);
    pivot::AxisField r, c;
    r.field = row_field;
    c.field = col_field;
    t.rows = {r};
    t.cols = {c};
    pivot::DataField d;
    d.field = 3;
    d.number_format = "#,##0.00";
    t.values = {d};
    return t;
  };
  if (!wb.set_pivots(S0, {table(1, 5, 0, 4), table(2, 10, 1, 2)})) {
    state.SkipWithError("install failed");
    return;
  }
  const std::pair<SheetId, std::uint32_t> both[] = {{S0, 1}, {S0, 2}};
  if (!wb.render_pivots(both)) {
    state.SkipWithError("render failed");
    return;
  }
  for (auto _ : state) {
    auto done = wb.refresh_cache(1);
    if (!done) state.SkipWithError(done.error().to_string().c_str());
    benchmark::DoNotOptimize(done);
  }
  state.SetLabel("aim <= 2 s");
}
BENCHMARK(BM_RefreshCache_1MRecords_TwoTables)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
