// Slicers through the document: a setInput on a plain cell of a workbook
// with 30 slicers over 5 tables (every patch lists the sheets with their
// slicer views), one setInput inside a 200,000-row table watched by 4
// slicers, and a setSlicerSelection on a 1,000,000-row table of 100,000
// distinct values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "fresh_document.h"
#include "model_sheet/slicer/slicer.h"

namespace {

using calc_core::CalcCommand;
using calc_core::CalcDocument;
using engine_formula::CellCoord;
using engine_formula::SheetId;
using model_sheet::slicer::SlicerSource;

constexpr SheetId S0{0};

model_sheet::chart::ChartAnchor at(std::uint32_t row, std::uint32_t col) {
  return model_sheet::chart::ChartAnchor{
      model_sheet::chart::ChartAnchor::OneCell{model_sheet::chart::CellOffset{col, row, 0, 0}, 1828800, 2524125}};
}

// `tables` tables side by side, each of `rows` data rows and 3 columns (a
// key of `distinct` values, a number, a flag), with `per_table` slicers
// (on the key, the number, the flag, the key again, ...).
CalcDocument book(std::uint32_t tables, std::uint32_t rows, std::uint32_t distinct, std::uint32_t per_table) {
  CalcDocument doc;
  auto& wb = doc.workbook;
  wb.begin_batch();
  std::vector<model_sheet::tables::Table> list;
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::uint32_t c0 = t * 4;
    (void)wb.set_input(CellCoord{S0, 0, c0}, "Key" + std::to_string(t));
    (void)wb.set_input(CellCoord{S0, 0, c0 + 1}, "Amount");
    (void)wb.set_input(CellCoord{S0, 0, c0 + 2}, "Flag");
    for (std::uint32_t r = 1; r <= rows; ++r) {
      (void)wb.set_input(CellCoord{S0, r, c0}, "k" + std::to_string((r * 2654435761u) % distinct));
      (void)wb.set_input(CellCoord{S0, r, c0 + 1}, std::to_string(r));
      (void)wb.set_input(CellCoord{S0, r, c0 + 2}, r % 2 ? "y" : "n");
    }
    list.push_back(model_sheet::tables::Table::make(t + 1, "Data_" + std::to_string(t + 1), 0, c0, rows, c0 + 2,
                                                    {"Key" + std::to_string(t), "Amount", "Flag"}));
  }
  (void)wb.end_batch();
  if (auto ok = wb.set_tables(S0, list); !ok) std::fprintf(stderr, "tables: %s\n", ok.error().to_string().c_str());
  for (std::uint32_t t = 0; t < tables; ++t)
    for (std::uint32_t i = 0; i < per_table; ++i)
      if (auto id = wb.insert_slicer(S0, SlicerSource{SlicerSource::Table{t + 1, 1 + i % 3}}, at(i * 2, 30 + t)); !id)
        std::fprintf(stderr, "slicer %u/%u of %u rows: %s\n", t, i, rows, id.error().to_string().c_str());
  // The page has shown the sheets with their slicer views before any edit.
  benchmark::DoNotOptimize(doc.sheet_infos());
  return doc;
}

CalcCommand set_input(std::uint32_t row, std::uint32_t col, std::string text) {
  calc_core::SetInput c;
  c.sheet = 0;
  c.row = row;
  c.col = col;
  c.input = std::move(text);
  return CalcCommand{c};
}

void BM_SetInput_PlainCell_30Slicers_5Tables(benchmark::State& state) {
  molvane_bench::time_apply(state, [] { return book(5, 20, 10, 6); }, set_input(500, 60, "7"));
}
BENCHMARK(BM_SetInput_PlainCell_30Slicers_5Tables)->Unit(benchmark::kMillisecond);

void BM_SetInput_InTable_200kRows_4Slicers(benchmark::State& state) {
  molvane_bench::time_apply(state, [] { return book(1, 200'000, 1000, 4); }, set_input(10, 1, "99"));
}
BENCHMARK(BM_SetInput_InTable_200kRows_4Slicers)->Unit(benchmark::kMillisecond)->Iterations(3);

// What one slicer's view costs of that when the column is read afresh:
// the items of the key column of the 200,000-row table (one pass reading,
// showing and lower-casing each row, then the sort of the distinct items).
void BM_TableSlicerItems_200kRows_ReadAfresh(benchmark::State& state) {
  CalcDocument doc = book(1, 200'000, 1000, 0);
  for (auto _ : state) {
    model_sheet::slicer::forget_kept_items();
    benchmark::DoNotOptimize(doc.workbook.table_slicer_items(S0, 1, 0));
  }
}
BENCHMARK(BM_TableSlicerItems_200kRows_ReadAfresh)->Unit(benchmark::kMillisecond);

void BM_SetSlicerSelection_1MRows_100kDistinct(benchmark::State& state) {
  calc_core::SetSlicerSelection c;
  c.cache = "Slicer_Key0";
  c.selected = std::vector<std::string>{"k1", "k2", "k3"};
  molvane_bench::time_apply(state, [] { return book(1, 1'000'000, 100'000, 1); }, CalcCommand{c});
}
BENCHMARK(BM_SetSlicerSelection_1MRows_100kDistinct)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
