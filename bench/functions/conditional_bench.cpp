// Conditional aggregates over whole columns: 1,000 SUMIFS formulas with two
// criteria each over a 100,000-row sheet (one criterion an exact text, or
// none), and COUNTIFS whose criteria accept blanks, on a sheet whose last
// row is in use.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"
#include "formula_run.h"

namespace ef = engine_formula;

namespace {

using bench_functions::run;
using bench_functions::run_all;

// Column A holds one of 50 region texts, B a number 0..999, C the amount.
std::unique_ptr<ef::Engine> book(std::uint32_t n) {
  auto engine = std::make_unique<ef::Engine>();
  for (std::uint32_t r = 0; r < n; ++r) {
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 0}, "r" + std::to_string(r % 50));
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 1}, std::to_string((r * 7919) % 1000));
    (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, r, 2}, std::to_string(r % 97));
  }
  return engine;
}


// Items per second is formulas per second.
void BM_SumIfsWholeColumns(benchmark::State& state) {
  const auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::string> formulas;
  for (int i = 0; i < 1000; ++i) {
    formulas.push_back("=SUMIFS(C:C,A:A,\"r" + std::to_string(i % 50) + "\",B:B,\">" +
                       std::to_string(i) + "\")");
  }
  run_all(state, *engine, formulas);
}
BENCHMARK(BM_SumIfsWholeColumns)->Arg(100000)->Unit(benchmark::kMillisecond);

// Criteria no index answers: every stored amount is probed.
void BM_SumIfsNumericWholeColumns(benchmark::State& state) {
  const auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::string> formulas;
  for (int i = 0; i < 100; ++i) {
    formulas.push_back("=SUMIFS(C:C,B:B,\">" + std::to_string(i) + "\",A:A,\"<>r" + std::to_string(i % 50) + "\")");
  }
  run_all(state, *engine, formulas);
}
BENCHMARK(BM_SumIfsNumericWholeColumns)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CountIfsBlanksWholeColumns(benchmark::State& state) {
  auto engine = book(static_cast<std::uint32_t>(state.range(0)));
  (void)engine->set_input(ef::CellCoord{ef::SheetId{0}, ef::LAST_ROW, 5}, "1");
  run_all(state, *engine, {"=COUNTIFS(A:A,\"<>r1\",D:D,\"\")"});
}
BENCHMARK(BM_CountIfsBlanksWholeColumns)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
