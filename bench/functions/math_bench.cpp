// Math functions on large arguments: SUMPRODUCT and SUMXMY2 over whole
// columns and the whole sheet with few stored cells, ROUND lifted over a
// column, and the matrix functions at the sizes they accept.
#include <benchmark/benchmark.h>

#include <string>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"
#include "formula_run.h"

namespace ef = engine_formula;

namespace {

using bench_functions::run;

// Column A holds 1..n and column B 2..n+1; XFD1048576 is used so that whole
// columns reach the last row.
std::unique_ptr<ef::Engine> book(std::uint32_t n) {
  auto engine = std::make_unique<ef::Engine>();
  for (std::uint32_t r = 0; r < n; ++r) {
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 0}, std::to_string(r + 1));
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 1}, std::to_string(r + 2));
  }
  (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, ef::LAST_ROW, ef::LAST_COL}, "1");
  return engine;
}


void BM_SumProductWholeColumns(benchmark::State& state) {
  const auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  run(state, *engine, "=SUMPRODUCT(A:A,B:B)");
}
BENCHMARK(BM_SumProductWholeColumns)->Arg(1000)->Arg(100000);

void BM_SumProductWholeSheet(benchmark::State& state) {
  const auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  run(state, *engine, "=SUMPRODUCT(A:XFD,A:XFD)");
}
BENCHMARK(BM_SumProductWholeSheet)->Arg(1000);

void BM_SumXMY2WholeColumns(benchmark::State& state) {
  const auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  run(state, *engine, "=SUMXMY2(A:A,B:B)");
}
BENCHMARK(BM_SumXMY2WholeColumns)->Arg(100000);

void BM_RoundLiftedColumn(benchmark::State& state) {
  const auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  run(state, *engine, "=ROUND(A1:A" + std::to_string(state.range(0)) + "/7,2)");
}
BENCHMARK(BM_RoundLiftedColumn)->Arg(100000);

void BM_MInverse(benchmark::State& state) {
  const ef::Engine engine;
  const std::string n = std::to_string(state.range(0));
  run(state, engine, "=MINVERSE(MUNIT(" + n + ")*2+1)");
}
BENCHMARK(BM_MInverse)->Arg(100)->Arg(580);

void BM_MMultLargest(benchmark::State& state) {
  const ef::Engine engine;
  const std::string n = std::to_string(state.range(0));
  run(state, engine, "=MMULT(MUNIT(" + n + "),MUNIT(" + n + "))");
}
BENCHMARK(BM_MMultLargest)->Arg(640);

void BM_MDetermOverBudget(benchmark::State& state) {
  const ef::Engine engine;
  run(state, engine, "=MDETERM(MUNIT(4096))");
}
BENCHMARK(BM_MDetermOverBudget);

}  // namespace
