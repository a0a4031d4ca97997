// The engine's stored cells: memory per cell and the cost of reading them.
// Memory is the heap bytes in use (mallinfo2) after storing and calculating
// the cells, over those before, divided by the cell count, with the resident
// high-water mark beside it. Workloads: a column of numbers, a column of
// short texts (each text its own allocation-free small string), and the
// chain A2=A1+1 ... with its first cell a number. Reading: one SUM over a
// column of numbers recalculated, ns_per_cell its time over the cells read.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "../xlsx/rss.h"
#include "engine_formula/engine/engine.h"

namespace engine_formula {
namespace {

constexpr SheetId S0{0};

double heap_bytes() { return static_cast<double>(mallinfo2().uordblks); }

template <class Fill>
void measure(benchmark::State& state, Fill fill, const char* aim = nullptr) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  double per_cell = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench_rss::reset_peak();
    const double before = heap_bytes();
    state.ResumeTiming();
    auto e = std::make_unique<Engine>();
    e->begin_batch();
    fill(*e, n);
    (void)e->end_batch();
    state.PauseTiming();
    per_cell = (heap_bytes() - before) / n;
    peak = bench_rss::status_mb("VmHWM");
    e.reset();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_cell"] = per_cell;
  state.counters["peak_rss_mb"] = peak;
  if (aim) state.SetLabel(aim);
}

void BM_Memory_NumberColumn(benchmark::State& state) {
  measure(state, [](Engine& e, std::uint32_t n) {
    for (std::uint32_t r = 0; r < n; ++r) {
      (void)e.set_content(CellCoord{S0, r, 0}, CellContent::constant(Value::number(r * 0.5)));
    }
  }, "aim <= 32 bytes a number");
}
BENCHMARK(BM_Memory_NumberColumn)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Memory_ShortTextColumn(benchmark::State& state) {
  measure(state, [](Engine& e, std::uint32_t n) {
    for (std::uint32_t r = 0; r < n; ++r) {
      (void)e.set_content(CellCoord{S0, r, 0},
                          CellContent::constant(Value::from_text("item " + std::to_string(r % 1000))));
    }
  });
}
BENCHMARK(BM_Memory_ShortTextColumn)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Memory_ChainFormulas(benchmark::State& state) {
  measure(state, [](Engine& e, std::uint32_t n) {
    (void)e.set_input(CellCoord{S0, 0, 0}, "1");
    for (std::uint32_t r = 1; r < n; ++r) {
      (void)e.set_input(CellCoord{S0, r, 0}, "=A" + std::to_string(r) + "+1");
    }
  }, "aim <= 120 bytes a chain formula");
}
BENCHMARK(BM_Memory_ChainFormulas)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadRange_SumOverNumberColumn(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    (void)e.set_content(CellCoord{S0, r, 0}, CellContent::constant(Value::number(r % 97)));
  }
  (void)e.set_input(CellCoord{S0, 0, 2}, "=SUM(A1:A" + std::to_string(n) + ")");
  (void)e.end_batch();
  for (auto _ : state) benchmark::DoNotOptimize(e.recalc_all());
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(n) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadRange_SumOverNumberColumn)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine_formula
