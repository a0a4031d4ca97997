// Evaluating a chain of formulas (each cell adds 1 to the one above) through
// the evaluator with a map-backed provider, in the order the graph gives.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/graph/dependency_graph.h"
#include "engine_formula/parser/parser.h"

namespace ef = engine_formula;

namespace {

class MapProvider : public ef::CellProvider {
 public:
  std::unordered_map<ef::CellCoord, ef::Value> cells;
  std::optional<ef::SheetId> sheet_id(std::string_view) const override { return ef::SheetId{0}; }
  const ef::Value& value(const ef::CellCoord& c) const override {
    static const ef::Value kEmpty;
    auto it = cells.find(c);
    return it == cells.end() ? kEmpty : it->second;
  }
  std::optional<ef::UsedRange> used_range(ef::SheetId) const override {
    return ef::UsedRange{static_cast<std::uint32_t>(cells.size()), 0};
  }
};

class OneSheet : public ef::SheetResolver {
 public:
  std::optional<ef::SheetId> sheet_id(std::string_view) const override { return ef::SheetId{0}; }
};

double clock() { return 45000; }

// =A1+1, =A2+1, ... parsed: the formula of row r (from 1) at r - 1.
std::vector<ef::Expr> chain_formulas(std::uint32_t n) {
  std::vector<ef::Expr> formulas;
  formulas.reserve(n);
  for (std::uint32_t r = 1; r <= n; ++r) {
    auto e = ef::parser::parse("=A" + std::to_string(r) + "+1");
    formulas.push_back(e ? std::move(*e) : ef::Expr());
  }
  return formulas;
}

void BM_EvalChain(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<ef::Expr> formulas = chain_formulas(n);
  ef::DependencyGraph graph;
  const OneSheet sheets;
  for (std::uint32_t r = 1; r <= n; ++r) {
    graph.set_formula(ef::CellCoord{ef::SheetId{0}, r, 0}, formulas[r - 1], sheets, ef::SheetId{0});
  }
  const ef::Schedule schedule = graph.full_schedule();
  const ef::FunctionRegistry registry = ef::FunctionRegistry::with_builtins();
  MapProvider provider;
  provider.cells[ef::CellCoord{ef::SheetId{0}, 0, 0}] = ef::Value::number(0);
  for (auto _ : state) {
    for (const ef::CellCoord& cell : schedule.order) {
      const ef::EvalContext ctx{provider, registry, clock, cell};
      provider.cells[cell] = ef::eval::evaluate_formula(formulas[cell.row - 1], ctx);
    }
  }
  benchmark::DoNotOptimize(provider.cells.size());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EvalChain)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScheduleChain(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  ef::DependencyGraph graph;
  for (std::uint32_t r = 1; r <= n; ++r) {
    graph.set_precedents(ef::CellCoord{ef::SheetId{0}, r, 0},
                         {ef::Precedent{ef::Precedent::Cell{ef::CellCoord{ef::SheetId{0}, r - 1, 0}}}});
  }
  for (auto _ : state) benchmark::DoNotOptimize(graph.full_schedule().order.size());
}
BENCHMARK(BM_ScheduleChain)->Arg(100000)->Unit(benchmark::kMillisecond);

double heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);  // large arrays are mapped
}

// The graph's side of entering the chain A2=A1+1 ... (parsed beforehand):
// registering every formula, the kept order of the first recalculation, and
// destroying the graph; with `reserve`, the load first says how many
// formulas it brings. graph_bytes_per_formula is what the graph holds once
// the order is kept.
void graph_enter_chain(benchmark::State& state, bool reserve) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<ef::Expr> formulas = chain_formulas(n);
  const OneSheet sheets;
  double per_formula = 0;
  for (auto _ : state) {
    const double before = heap_in_use();
    auto graph = std::make_unique<ef::DependencyGraph>();
    if (reserve) graph->reserve_formulas(n);
    for (std::uint32_t r = 1; r <= n; ++r) {
      graph->set_formula(ef::CellCoord{ef::SheetId{0}, r, 0}, formulas[r - 1], sheets, ef::SheetId{0});
    }
    benchmark::DoNotOptimize(graph->formula_cells().size());
    benchmark::DoNotOptimize(graph->kept_schedule().order.size());
    state.PauseTiming();
    per_formula = (heap_in_use() - before) / n;
    state.ResumeTiming();
    graph.reset();
  }
  state.counters["graph_bytes_per_formula"] = per_formula;
}
void BM_GraphEnterChain(benchmark::State& state) { graph_enter_chain(state, false); }

// The same from the cells each formula reads, as the engine registers a
// formula of cells and numbers: no precedent list is built.
void BM_GraphEnterChainCells(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto graph = std::make_unique<ef::DependencyGraph>();
    for (std::uint32_t r = 1; r <= n; ++r) {
      const ef::CellCoord read{ef::SheetId{0}, r - 1, 0};
      graph->set_cells(ef::CellCoord{ef::SheetId{0}, r, 0}, std::span<const ef::CellCoord>(&read, 1));
    }
    benchmark::DoNotOptimize(graph->formula_cells().size());
    benchmark::DoNotOptimize(graph->kept_schedule().order.size());
    graph.reset();
  }
}
BENCHMARK(BM_GraphEnterChainCells)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphEnterChain)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_GraphEnterChainReserved(benchmark::State& state) { graph_enter_chain(state, true); }
BENCHMARK(BM_GraphEnterChainReserved)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
