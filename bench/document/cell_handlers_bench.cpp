// Cell-family commands at sheet scale: styling four whole columns of a sheet
// with 100k stored cells, 100k typed inputs in one compound, and the undo of
// that compound.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/document/document.h"
#include "fresh_document.h"

namespace {

using calc_core::CalcCommand;
using calc_core::CalcDocument;
using engine_formula::CellCoord;
using engine_formula::SheetId;

// `count` numbers spread over columns A:D.
CalcDocument filled(std::int64_t count) {
  CalcDocument doc;
  for (std::int64_t i = 0; i < count; ++i) {
    const auto row = static_cast<std::uint32_t>(i / 4), col = static_cast<std::uint32_t>(i % 4);
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, row, col}, std::to_string(i));
  }
  return doc;
}

CalcCommand inputs(std::int64_t count) {
  calc_core::Compound all;
  all.commands.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    all.commands.push_back(CalcCommand{calc_core::SetInput{0, static_cast<std::uint32_t>(i), 0, std::to_string(i)}});
  return CalcCommand{std::move(all)};
}

void BM_ApplyStyleColumnsAtoDOfStoredCells(benchmark::State& state) {
  model_sheet::CellStyle italic;
  italic.font.italic = true;
  const CalcCommand cmd{calc_core::ApplyStyle{0, 0, 0, engine_formula::LAST_ROW, 3, italic}};
  molvane_bench::time_apply(state, [&] { return filled(state.range(0)); }, cmd);
}
BENCHMARK(BM_ApplyStyleColumnsAtoDOfStoredCells)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetInputCompoundOfCells(benchmark::State& state) {
  molvane_bench::time_apply(state, [] { return CalcDocument{}; }, inputs(state.range(0)));
}
BENCHMARK(BM_SetInputCompoundOfCells)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoSetInputCompoundOfCells(benchmark::State& state) {
  molvane_bench::time_inverse(state, [] { return CalcDocument{}; }, inputs(state.range(0)), false);
}
BENCHMARK(BM_UndoSetInputCompoundOfCells)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
