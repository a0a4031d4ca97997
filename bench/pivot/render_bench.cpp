// Pivot output in cells at scale: one engine batch writing a computed table
// of about two million cells (Customer 48,000 x 40 months, a number format
// on every value), the edit guard and the cell look-up beside and inside
// that output, and a row inserted above five pivot tables, whose outputs
// are rebuilt.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using pivot::Item;

constexpr SheetId S0{0};

struct Lcg {
  std::uint64_t x = 98;
  std::uint32_t operator()() {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(x >> 33);
  }
};

// Customer (48,000), Month (40), Product (1,000), Year (3), Sales.
PivotCache cache_of(std::size_t records) {
  Lcg rng;
  PivotCache c;
  c.id = 1;
  c.source = pivot::PivotSource::range("Data", 0, 0, static_cast<std::uint32_t>(records), 4);
  for (const char* name : {"Customer", "Month", "Product", "Year", "Sales"}) c.fields.emplace_back(name);
  std::vector<pivot::Record> rows;
  rows.reserve(records);
  for (std::size_t r = 0; r < records; ++r) {
    rows.push_back({Item::text("Customer " + std::to_string(r % 48000)), Item::number(rng() % 40),
                    Item::text("Product " + std::to_string(rng() % 1000)), Item::number(2020 + rng() % 3),
                    Item::number(static_cast<double>(rng() % 1000000) / 100.0)});
  }
  c.records = std::move(rows);
  c.normalize();
  return c;
}

// Without grand totals (totals = false) Customer x Month stays under the
// 2,000,000-cell limit.
PivotTable table(std::uint32_t id, std::uint32_t row_field, std::uint32_t col_field, std::uint32_t col,
                 bool totals = true) {
  PivotTable t(id, "PivotTable" + std::to_string(id), 1, 0, col);
  t.options.grand_total_cols = totals;
  t.options.grand_total_rows = totals;
  pivot::AxisField r, c;
  r.field = row_field;
  c.field = col_field;
  t.rows = {r};
  t.cols = {c};
  pivot::DataField d;
  d.field = 4;
  d.number_format = "#,##0.00";
  t.values = {d};
  return t;
}

// The Customer x Month table computed once; each run writes it into a new
// workbook.
const pivot::Render& big_render() {
  static const pivot::Render r = [] {
    Workbook wb;
    wb.set_pivot_caches({cache_of(240000)});
    (void)wb.set_pivots(S0, {table(1, 0, 1, 0, false)});
    auto out = wb.compute_pivot(S0, 1);
    return out ? std::move(*out) : pivot::Render{};
  }();
  return r;
}

void BM_RenderWriteBatch_2M(benchmark::State& state) {
  const pivot::Render& r = big_render();
  if (r.output.cells.empty()) state.SkipWithError("the table did not compute");
  for (auto _ : state) {
    state.PauseTiming();
    {
      Workbook wb;
      wb.set_pivot_caches({cache_of(10)});
      auto d = wb.sheet_data_mut(S0);
      (*d)->pivots.push_back(table(1, 0, 1, 0, false));
      wb.start_pivot_journal();
      pivot::Render copy = r;
      state.ResumeTiming();
      wb.begin_batch();
      auto ok = wb.write_render(std::move(copy), nullptr, S0);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(wb.end_batch());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(r.output.cells.size());
}
BENCHMARK(BM_RenderWriteBatch_2M)->Unit(benchmark::kMillisecond)->Iterations(3);

// A workbook holding the written 2M-cell output, its location one column
// wider than the output so that the range beside it lies inside it.
Workbook& big_workbook() {
  static Workbook wb = [] {
    Workbook w;
    w.set_pivot_caches({cache_of(10)});
    auto d = w.sheet_data_mut(S0);
    (*d)->pivots.push_back(table(1, 0, 1, 0, false));
    w.begin_batch();
    (void)w.write_render(big_render(), nullptr, S0);
    (void)w.end_batch();
    d = w.sheet_data_mut(S0);
    (*d)->pivots[0].location.c1 += 1;
    return w;
  }();
  return wb;
}

void BM_CheckPivotEdit_Beside2M(benchmark::State& state) {
  Workbook& wb = big_workbook();
  const pivot::PivotRect out = wb.pivot_output(1)->table_rect;
  const RangeRef beside(S0, out.r0, out.c1 + 1, out.r1, out.c1 + 1);
  for (auto _ : state) benchmark::DoNotOptimize(wb.check_pivot_edit(beside));
}
BENCHMARK(BM_CheckPivotEdit_Beside2M)->Unit(benchmark::kMicrosecond);

void BM_CheckPivotEdit_Inside2M(benchmark::State& state) {
  Workbook& wb = big_workbook();
  const pivot::PivotRect out = wb.pivot_output(1)->table_rect;
  const RangeRef inside(S0, out.r1 / 2, out.c1, out.r1 / 2 + 10, out.c1 + 1);
  for (auto _ : state) benchmark::DoNotOptimize(wb.check_pivot_edit(inside));
}
BENCHMARK(BM_CheckPivotEdit_Inside2M)->Unit(benchmark::kMicrosecond);

void BM_PivotCell_2M(benchmark::State& state) {
  Workbook& wb = big_workbook();
  const CellCoord cell{S0, 30000, 20};
  for (auto _ : state) benchmark::DoNotOptimize(wb.pivot_cell(cell));
}
BENCHMARK(BM_PivotCell_2M)->Unit(benchmark::kMicrosecond);

// Five Product x Year tables over 240,000 records side by side (about 5,000
// cells each), rendered; a row inserted above them moves and rebuilds all
// five (the deletion that puts them back is not timed).
void BM_RowInsertRebuildsFivePivots(benchmark::State& state) {
  Workbook wb;
  wb.set_pivot_caches({cache_of(240000)});
  std::vector<PivotTable> list;
  for (std::uint32_t i = 0; i < 5; ++i) list.push_back(table(i + 1, 2, 3, i * 8));
  (void)wb.set_pivots(S0, list);
  std::vector<std::pair<SheetId, std::uint32_t>> all;
  for (std::uint32_t i = 0; i < 5; ++i) all.emplace_back(S0, i + 1);
  if (!wb.render_pivots(all)) state.SkipWithError("render failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(wb.insert_rows(S0, 0, 1));
    state.PauseTiming();
    (void)wb.delete_rows(S0, 0, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RowInsertRebuildsFivePivots)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
