// Array functions on large arguments: SORT of 100,000 text rows, UNIQUE of
// 100,000 distinct rows and of rows with many repeats, SEQUENCE at its
// largest size, and a whole-sheet SORT that must stop at the array cap.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"
#include "formula_run.h"

namespace ef = engine_formula;

namespace {

using bench_functions::run;

// Column A holds n texts of mixed case in shuffled order, column B n numbers;
// `distinct` of them differ, the rest repeat.
std::unique_ptr<ef::Engine> book(std::uint32_t n, std::uint32_t distinct) {
  auto engine = std::make_unique<ef::Engine>();
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::uint32_t> pick(0, distinct - 1);
  engine->begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    const std::uint32_t k = distinct == n ? (r * 7919u) % n : pick(rng);
    const std::string text = (k % 2 ? "Item-" : "item-") + std::to_string(k);
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 0}, text);
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 1}, std::to_string(k));
  }
  (void)engine->end_batch();
  return engine;
}


std::string rows_of(const benchmark::State& state, const char* cols) {
  return std::string(cols) + std::to_string(state.range(0));
}

void BM_SortTextRows(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto engine = book(n, n);
  run(state, *engine, "=SORT(" + rows_of(state, "A1:A") + ")");
}
BENCHMARK(BM_SortTextRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByNumberKey(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto engine = book(n, n);
  run(state, *engine, "=SORTBY(" + rows_of(state, "A1:B") + "," + rows_of(state, "B1:B") + ",-1)");
}
BENCHMARK(BM_SortByNumberKey)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UniqueDistinctRows(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto engine = book(n, n);
  run(state, *engine, "=UNIQUE(" + rows_of(state, "A1:B") + ")");
}
BENCHMARK(BM_UniqueDistinctRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UniqueRepeatedRows(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto engine = book(n, 100);
  run(state, *engine, "=UNIQUE(" + rows_of(state, "A1:A") + ")");
}
BENCHMARK(BM_UniqueRepeatedRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SequenceLargest(benchmark::State& state) {
  const ef::Engine engine;
  run(state, engine, "=SEQUENCE(1048576,16)");
}
BENCHMARK(BM_SequenceLargest)->Unit(benchmark::kMillisecond);

void BM_SortWholeSheetOverCap(benchmark::State& state) {
  ef::Engine engine;
  (void)engine.set_input(ef::CellCoord{ef::SheetId{0}, 0, 0}, "1");
  (void)engine.set_input(ef::CellCoord{ef::SheetId{0}, ef::LAST_ROW, ef::LAST_COL}, "2");
  run(state, engine, "=SORT(A:XFD)");
}
BENCHMARK(BM_SortWholeSheetOverCap);

}  // namespace
