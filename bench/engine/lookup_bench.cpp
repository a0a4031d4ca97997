// Lookup workloads: n exact VLOOKUP, MATCH or XLOOKUP formulas into one
// n-row table of shuffled keys, n approximate MATCH formulas into a sorted
// column, and n exact HLOOKUP or MATCH formulas into a row of w shuffled keys
// (a row holds at most 16,384 cells). The formulas are evaluated one after
// the other against the engine, as a recalculation evaluates them, so the
// time is the lookups' own (the exact-match index makes the column and the
// row linear, not quadratic).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

void set(Engine& e, std::uint32_t row, std::uint32_t col, const std::string& text) {
  if (!e.set_input(CellCoord{SheetId{0}, row, col}, text)) std::abort();
}

double fixed_clock() { return 45366.5; }

// Evaluates formula(row) for every row as if it stood in column D of that row.
template <class Formula>
void evaluate_column(benchmark::State& state, const Engine& e, std::uint32_t n, Formula formula) {
  std::vector<Expr> exprs;
  exprs.reserve(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    auto parsed = parser::parse(formula(std::to_string(r + 1)));
    if (!parsed) std::abort();
    exprs.push_back(std::move(*parsed));
  }
  for (auto _ : state) {
    for (std::uint32_t r = 0; r < n; ++r) {
      const EvalContext ctx{e, e.registry(), &fixed_clock, CellCoord{SheetId{0}, r, 3}};
      benchmark::DoNotOptimize(eval::evaluate_formula(exprs[r], ctx));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

// A: the keys 1..n shuffled, B: "v<key>", C: the keys looked up (each one
// present).
Engine keyed_table(std::uint32_t n) {
  Engine e;
  std::mt19937 rng(1);
  std::vector<std::uint32_t> keys(n);
  for (std::uint32_t i = 0; i < n; ++i) keys[i] = i + 1;
  std::shuffle(keys.begin(), keys.end(), rng);
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    set(e, r, 0, std::to_string(keys[r]));
    set(e, r, 1, "v" + std::to_string(keys[r]));
    set(e, r, 2, std::to_string(1 + rng() % n));
  }
  e.end_batch();
  return e;
}

void BM_VlookupExactColumn(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const Engine e = keyed_table(n);
  const std::string last = std::to_string(n);
  evaluate_column(state, e, n, [&](const std::string& row) {
    return "=VLOOKUP(C" + row + ",$A$1:$B$" + last + ",2,FALSE)";
  });
}

void BM_MatchExactColumn(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const Engine e = keyed_table(n);
  const std::string last = std::to_string(n);
  evaluate_column(state, e, n, [&](const std::string& row) {
    return "=MATCH(C" + row + ",$A$1:$A$" + last + ",0)";
  });
}

void BM_XlookupExactColumn(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const Engine e = keyed_table(n);
  const std::string last = std::to_string(n);
  evaluate_column(state, e, n, [&](const std::string& row) {
    return "=XLOOKUP(C" + row + ",$A$1:$A$" + last + ",$B$1:$B$" + last + ")";
  });
}

// E: 1..n in order; C: needles between the keys.
void BM_MatchApproxColumn(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  std::mt19937 rng(2);
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    set(e, r, 4, std::to_string(r + 1));
    set(e, r, 2, std::to_string(rng() % (n + 1)) + ".5");
  }
  e.end_batch();
  const std::string last = std::to_string(n);
  evaluate_column(state, e, n, [&](const std::string& row) {
    return "=MATCH(C" + row + ",$E$1:$E$" + last + ")";
  });
}

// Row 1: the keys 1..w shuffled, row 2: "v<key>"; the needles are n keys
// drawn at random (each one present), written into the formulas.
struct KeyedRow {
  Engine engine;
  std::string last_col;
  std::vector<std::uint32_t> needles;
};

KeyedRow keyed_row(std::uint32_t n, std::uint32_t w) {
  KeyedRow t;
  std::mt19937 rng(3);
  std::vector<std::uint32_t> keys(w);
  for (std::uint32_t i = 0; i < w; ++i) keys[i] = i + 1;
  std::shuffle(keys.begin(), keys.end(), rng);
  t.engine.begin_batch();
  for (std::uint32_t c = 0; c < w; ++c) {
    set(t.engine, 0, c, std::to_string(keys[c]));
    set(t.engine, 1, c, "v" + std::to_string(keys[c]));
  }
  t.engine.end_batch();
  t.last_col = ast::col_to_letters(w - 1);
  t.needles.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) t.needles.push_back(1 + rng() % w);
  return t;
}

// Arguments: n lookups, w cells in the row.
void BM_HlookupExactRow(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const KeyedRow t = keyed_row(n, static_cast<std::uint32_t>(state.range(1)));
  evaluate_column(state, t.engine, n, [&](const std::string& row) {
    const std::string needle = std::to_string(t.needles[std::stoul(row) - 1]);
    return "=HLOOKUP(" + needle + ",$A$1:$" + t.last_col + "$2,2,FALSE)";
  });
}

void BM_MatchExactRow(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const KeyedRow t = keyed_row(n, static_cast<std::uint32_t>(state.range(1)));
  evaluate_column(state, t.engine, n, [&](const std::string& row) {
    const std::string needle = std::to_string(t.needles[std::stoul(row) - 1]);
    return "=MATCH(" + needle + ",$A$1:$" + t.last_col + "$1,0)";
  });
}

BENCHMARK(BM_VlookupExactColumn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchExactColumn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlookupExactColumn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchApproxColumn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HlookupExactRow)
    ->Args({1000, 1000})
    ->Args({100000, 16384})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchExactRow)
    ->Args({1000, 1000})
    ->Args({100000, 16384})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine_formula
