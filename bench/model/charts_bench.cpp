// Sheet charts: resolving a chart of three series over whole columns A:A,
// B:B and C:C of a 100,000-row sheet with every tenth row hidden (visible
// cells only, so hidden flags are read line by line; 25,000 rows beside
// it show the time is linear); the sheets whose 200
// charts of 10 references each show any cell of a 100,000-cell paste; and
// the chart proposed for a block of 256 by 256 numbers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core_model/chart/chart.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/workbook/workbook.h"

namespace {

namespace cm = core_model::chart;
using engine_formula::CellCoord;
using engine_formula::SheetId;
using model_sheet::Workbook;

constexpr std::uint32_t kRows = 100'000;

Workbook column_sheet(std::uint32_t rows) {
  Workbook wb;
  const SheetId s{0};
  wb.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    (void)wb.set_input(CellCoord{s, r, 0}, std::to_string(r % 97));
    (void)wb.set_input(CellCoord{s, r, 1}, std::to_string(r * 0.5));
    (void)wb.set_input(CellCoord{s, r, 2}, r % 13 ? std::to_string(r) : std::string("x"));
  }
  (void)wb.end_batch();
  model_sheet::RowInfo hidden;
  hidden.hidden = true;
  for (std::uint32_t r = 0; r < rows; r += 10) (void)wb.set_row_info(s, r, hidden);
  return wb;
}

// The rows as the argument: 25,000 and 100,000 show that the time is linear.
void BM_ResolveChart_3SeriesWholeColumnsRowsHidden(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const Workbook wb = column_sheet(rows);
  cm::Chart c;
  for (const char* f : {"Sheet1!$A:$A", "Sheet1!$B:$B", "Sheet1!$C:$C"}) {
    cm::Series s;
    s.values = cm::DataRef::ref(f);
    c.series.push_back(s);
  }
  for (auto _ : state) {
    cm::ResolvedChart r = wb.resolve_chart(c, SheetId{0});
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * 3 * rows);
}
BENCHMARK(BM_ResolveChart_3SeriesWholeColumnsRowsHidden)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_SheetsWithChartsOn_200Charts10Refs_100kCellPaste(benchmark::State& state) {
  Workbook wb;
  (void)wb.add_sheet("Data");
  const SheetId data{1};
  for (int i = 0; i < 200; ++i) {
    model_sheet::ChartObject o;
    for (int k = 0; k < 10; ++k) {
      cm::Series s;
      const std::string col = cm::col_letters(static_cast<std::uint32_t>(100 + i));
      s.values = cm::DataRef::ref("Data!$" + col + "$" + std::to_string(k * 10 + 1) + ":$" + col + "$" +
                                  std::to_string(k * 10 + 9));
      o.chart.series.push_back(s);
    }
    (void)wb.add_chart(SheetId{static_cast<std::uint32_t>(i % 2)}, o);
  }
  // The paste misses every chart: each reference is tested.
  std::vector<CellCoord> cells;
  cells.reserve(kRows);
  for (std::uint32_t r = 0; r < 1000; ++r)
    for (std::uint32_t c = 0; c < 100; ++c) cells.push_back(CellCoord{data, r, c});
  for (auto _ : state) {
    std::vector<SheetId> on = wb.sheets_with_charts_on(cells);
    benchmark::DoNotOptimize(on);
  }
}
BENCHMARK(BM_SheetsWithChartsOn_200Charts10Refs_100kCellPaste)->Unit(benchmark::kMillisecond);

void BM_FromRange_256x256Numbers(benchmark::State& state) {
  const std::vector<std::vector<cm::CellClass>> grid(256, std::vector<cm::CellClass>(256, cm::CellClass::Number));
  for (auto _ : state) {
    auto c = cm::Chart::from_range("Sheet1", 0, 0, grid);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_FromRange_256x256Numbers)->Unit(benchmark::kMicrosecond);

}  // namespace
