// Lambda calls through the helper functions: MAP and REDUCE over a column of
// 100,000 numbers with a small lambda, and one lambda called in place.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/parser/parser.h"

namespace ef = engine_formula;

namespace {

// Backs the evaluator with one column held in a map; run fills it before timing starts, and the
// timed loop only reads it.
class ColumnProvider : public ef::CellProvider {
 public:
  std::unordered_map<ef::CellCoord, ef::Value> cells;
  // Must equal the number of filled rows, since used_range derives the column's extent from it and
  // not from the map.
  std::uint32_t rows = 0;
  std::optional<ef::SheetId> sheet_id(std::string_view) const override { return ef::SheetId{0}; }
  const ef::Value& value(const ef::CellCoord& c) const override {
    // Static because value returns a reference, which has to outlive the call when the cell is
    // absent.
    static const ef::Value kEmpty;
    auto it = cells.find(c);
    return it == cells.end() ? kEmpty : it->second;
  }
  std::optional<ef::UsedRange> used_range(ef::SheetId) const override {
    // The last row counts from zero: 100000 rows give 99999. Without the test, zero rows would
    // wrap the unsigned subtraction.
    return ef::UsedRange{rows == 0 ? 0 : rows - 1, 0};
  }
};

double clock() { return 45000; }

// The formula over A1:A<n>, where A holds 1 to n.
void run(benchmark::State& state, const std::string& formula) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  ColumnProvider provider;
  provider.rows = n;
  for (std::uint32_t r = 0; r < n; ++r) {
    provider.cells[ef::CellCoord{ef::SheetId{0}, r, 0}] = ef::Value::number(r + 1);
  }
  std::string text = formula;
  // Replaces every placeholder; the loop ends because the digits put in never contain one.
  for (std::size_t at = text.find("<n>"); at != std::string::npos; at = text.find("<n>")) {
    text.replace(at, 3, std::to_string(n));
  }
  auto e = ef::parser::parse(text);
  if (!e) {
    state.SkipWithError("formula does not parse");
    return;
  }
  const ef::FunctionRegistry registry = ef::FunctionRegistry::with_builtins();
  // The formula stands in C1, outside the column it reads.
  const ef::EvalContext ctx{provider, registry, clock, ef::CellCoord{ef::SheetId{0}, 0, 2}};
  for (auto _ : state) benchmark::DoNotOptimize(ef::eval::evaluate_formula(*e, ctx));
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_MapAddOne(benchmark::State& state) { run(state, "=MAP(A1:A<n>,LAMBDA(x,x+1))"); }
BENCHMARK(BM_MapAddOne)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MapTwoArrays(benchmark::State& state) {
  run(state, "=MAP(A1:A<n>,A1:A<n>,LAMBDA(x,y,x*y))");
}
BENCHMARK(BM_MapTwoArrays)->Arg(100000)->Unit(benchmark::kMillisecond);

// For n = 100000 the running total ends at 100000 * 100001 / 2 = 5000050000.
void BM_ReduceSum(benchmark::State& state) { run(state, "=REDUCE(0,A1:A<n>,LAMBDA(a,x,a+x))"); }
BENCHMARK(BM_ReduceSum)->Arg(100000)->Unit(benchmark::kMillisecond);

// The lambda takes k from the enclosing LET, giving 3 * 2 = 6; no column cell is read, so Arg(1)
// counts one item per iteration.
void BM_LetLambdaInPlace(benchmark::State& state) {
  run(state, "=LET(k,2,LAMBDA(x,x*k)(3))");
}
BENCHMARK(BM_LetLambdaInPlace)->Arg(1);

}  // namespace
