// Structural edits and sheet deletion at sheet scale: inserting a row above
// 100k formulas of the same sheet and undoing it, and deleting a sheet of
// 200k cells and undoing that.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/document/document.h"
#include "fresh_document.h"

namespace {

using calc_core::CalcCommand;
using calc_core::CalcDocument;
using engine_formula::CellCoord;
using engine_formula::SheetId;

// Column A holds numbers, column B a formula reading the number beside it.
CalcDocument formulas(std::int64_t count) {
  CalcDocument doc;
  auto& wb = doc.workbook;
  wb.begin_batch();
  for (std::int64_t i = 0; i < count; ++i) {
    const auto row = static_cast<std::uint32_t>(i + 1);
    (void)wb.set_input(CellCoord{SheetId{0}, row, 0}, std::to_string(i));
    (void)wb.set_input(CellCoord{SheetId{0}, row, 1}, "=A" + std::to_string(row + 1) + "*2");
  }
  (void)wb.end_batch();
  return doc;
}

// Sheet 1 "Big" holds `count` numbers over ten columns; sheet 0 sums them.
CalcDocument big_sheet(std::int64_t count) {
  CalcDocument doc;
  auto& wb = doc.workbook;
  (void)wb.add_sheet("Big");
  wb.begin_batch();
  for (std::int64_t i = 0; i < count; ++i) {
    const auto row = static_cast<std::uint32_t>(i / 10), col = static_cast<std::uint32_t>(i % 10);
    (void)wb.set_input(CellCoord{SheetId{1}, row, col}, std::to_string(i));
  }
  (void)wb.set_input(CellCoord{SheetId{0}, 0, 0}, "=SUM(Big!A:J)");
  (void)wb.end_batch();
  return doc;
}

const CalcCommand kInsertRow{calc_core::InsertRows{0, 1, 1}};
const CalcCommand kDeleteSheet{calc_core::DeleteSheet{1}};

void BM_InsertRowAtRow1Above100kFormulas(benchmark::State& state) {
  molvane_bench::time_apply(state, [&] { return formulas(state.range(0)); }, kInsertRow);
}
BENCHMARK(BM_InsertRowAtRow1Above100kFormulas)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoInsertRowAtRow1Above100kFormulas(benchmark::State& state) {
  molvane_bench::time_inverse(state, [&] { return formulas(state.range(0)); }, kInsertRow, true);
}
BENCHMARK(BM_UndoInsertRowAtRow1Above100kFormulas)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteSheetOf200kCells(benchmark::State& state) {
  molvane_bench::time_apply(state, [&] { return big_sheet(state.range(0)); }, kDeleteSheet);
}
BENCHMARK(BM_DeleteSheetOf200kCells)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoDeleteSheetOf200kCells(benchmark::State& state) {
  molvane_bench::time_inverse(state, [&] { return big_sheet(state.range(0)); }, kDeleteSheet, true);
}
BENCHMARK(BM_UndoDeleteSheetOf200kCells)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
