// Cell-family commands at sheet scale: styling four whole columns of a sheet
// with 100k stored cells, 100k typed inputs in one compound, and the undo of
// that compound; compounds of formulas that refer to the row before (a
// running total) or the row after, and of typing under a table, as pastes
// and the AI assistant's "apply values" build them.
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

// A1 = 1 and then, row by row, A{i} = A{i-1}+1 (`step` -1) or A{i} = A{i+1}+1 (`step` +1).
CalcCommand chained(std::int64_t count, int step) {
  calc_core::Compound all;
  all.commands.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string input = i == 0 ? "1" : "=A" + std::to_string(i + 1 + step) + "+1";
    all.commands.push_back(CalcCommand{calc_core::SetInput{0, static_cast<std::uint32_t>(i), 0, input}});
  }
  return CalcCommand{std::move(all)};
}

// A table over A1:B2 and `count` rows typed under it, two cells a row.
CalcDocument with_table() {
  CalcDocument doc;
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, 0, 0}, "Item");
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, 0, 1}, "Price");
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, 1, 0}, "a");
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, 1, 1}, "1");
  (void)doc.apply(CalcCommand{calc_core::CreateTable{0, 0, 0, 1, 1, true, std::nullopt}});
  return doc;
}

CalcCommand under_table(std::int64_t count) {
  calc_core::Compound all;
  all.commands.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count / 2; ++i) {
    const auto row = static_cast<std::uint32_t>(i + 2);
    all.commands.push_back(CalcCommand{calc_core::SetInput{0, row, 0, "item " + std::to_string(i)}});
    all.commands.push_back(CalcCommand{calc_core::SetInput{0, row, 1, std::to_string(i)}});
  }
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

void BM_SetInputCompoundRunningTotal(benchmark::State& state) {
  molvane_bench::time_apply(state, [] { return CalcDocument{}; }, chained(state.range(0), -1));
}
BENCHMARK(BM_SetInputCompoundRunningTotal)->Arg(2'500)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SetInputCompoundNextRow(benchmark::State& state) {
  molvane_bench::time_apply(state, [] { return CalcDocument{}; }, chained(state.range(0), +1));
}
BENCHMARK(BM_SetInputCompoundNextRow)->Arg(2'500)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The undo of those compounds: a clearRange a cell, newest first.
void BM_UndoSetInputCompoundRunningTotal(benchmark::State& state) {
  molvane_bench::time_inverse(state, [] { return CalcDocument{}; }, chained(state.range(0), -1), true);
}
BENCHMARK(BM_UndoSetInputCompoundRunningTotal)->Arg(2'500)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UndoSetInputCompoundNextRow(benchmark::State& state) {
  molvane_bench::time_inverse(state, [] { return CalcDocument{}; }, chained(state.range(0), +1), true);
}
BENCHMARK(BM_UndoSetInputCompoundNextRow)->Arg(2'500)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SetInputCompoundUnderTable(benchmark::State& state) {
  molvane_bench::time_apply(state, with_table, under_table(state.range(0)));
}
BENCHMARK(BM_SetInputCompoundUnderTable)->Arg(5'000)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
