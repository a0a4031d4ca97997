// The loop every function benchmark shares: formulas parsed once, then
// evaluated against an engine's cells at F1 with a fixed clock.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"

namespace bench_functions {

// Parsing happens once, ahead of the timed loop, so the measured time is evaluation alone. The
// constant clock gives formulas that read the time the same input on every iteration.
inline double clock() { return 45000; }

inline void run_all(benchmark::State& state, const engine_formula::Engine& engine,
                    const std::vector<std::string>& formulas) {
  namespace ef = engine_formula;
  std::vector<ef::Expr> parsed;
  for (const std::string& f : formulas) {
    auto e = ef::parser::parse(f);
    if (!e) {
      // One bad formula ends the whole benchmark before anything is timed, so a rate never covers
      // only part of the list.
      state.SkipWithError("formula does not parse");
      return;
    }
    parsed.push_back(std::move(*e));
  }
  // Row and column count from zero, so 0, 5 is F1.
  const ef::EvalContext ctx{engine, engine.registry(), &clock, ef::CellCoord{ef::SheetId{0}, 0, 5}};
  for (auto _ : state) {
    for (const ef::Expr& e : parsed) benchmark::DoNotOptimize(ef::eval::evaluate_formula(e, ctx));
  }
  // Items are formulas: 1,000 formulas add 1,000 items per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(parsed.size()));
}

inline void run(benchmark::State& state, const engine_formula::Engine& engine,
                const std::string& formula) {
  run_all(state, engine, std::vector<std::string>{formula});
}

}  // namespace bench_functions
