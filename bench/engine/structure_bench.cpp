// Engine workloads that change the shape of a sheet or read across sheets:
// inserting a row above 100,000 formulas that all move and change, a batch
// paste under 10,000 whole-row sums on another sheet, and inserting or
// deleting a row at the top of a sheet with a million constants.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine_formula/engine/engine.h"

namespace engine_formula {
namespace {

constexpr SheetId S0{0};

void set(Engine& e, CellCoord c, const std::string& text) {
  if (!e.set_input(c, text)) std::abort();
}

// Column A: 100,000 formulas =B{n}*$A$1 below A1; every one is rewritten by
// an insert above it.
void BM_InsertRowAbove100kFormulas(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Engine e;
    e.begin_batch();
    set(e, CellCoord{S0, 0, 0}, "2");
    for (std::uint32_t r = 1; r <= n; ++r) {
      set(e, CellCoord{S0, r, 1}, std::to_string(r));
      set(e, CellCoord{S0, r, 0}, "=B" + std::to_string(r + 1) + "*$A$1");
    }
    (void)e.end_batch();
    state.ResumeTiming();
    auto r = e.insert_rows(S0, 0, 1);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    {
      Engine gone = std::move(e);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRowAbove100kFormulas)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Sheet2 holds 10,000 formulas =SUM(Sheet1!{n}:{n}); one batch pastes a value
// into each of those rows of Sheet1.
void BM_BatchPasteUnder10kRowSums(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Engine e;
    auto s2 = e.add_sheet("Sheet2");
    if (!s2) std::abort();
    e.begin_batch();
    for (std::uint32_t r = 0; r < n; ++r) {
      const std::string row = std::to_string(r + 1);
      set(e, CellCoord{s2->sheet, r, 0}, "=SUM(Sheet1!" + row + ":" + row + ")");
    }
    (void)e.end_batch();
    state.ResumeTiming();
    e.begin_batch();
    for (std::uint32_t r = 0; r < n; ++r) set(e, CellCoord{S0, r, 2}, std::to_string(r));
    auto r = e.end_batch();
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    {
      Engine gone = std::move(e);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BatchPasteUnder10kRowSums)->Arg(10'000)->Unit(benchmark::kMillisecond);

// 1,000,000 constants (100,000 rows x 10 columns) and 100,000 formulas
// =SUM(A{n}:J{n}) beside them; one row inserted (0) or deleted (1) at the top.
void BM_RowEditAtTopOfLargeSheet(benchmark::State& state) {
  const bool remove = state.range(0) == 1;
  constexpr std::uint32_t kRows = 100'000;
  for (auto _ : state) {
    state.PauseTiming();
    Engine e;
    e.begin_batch();
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < 10; ++c) {
        if (!e.set_content(CellCoord{S0, r, c}, CellContent::constant(Value::number(r + c)))) {
          std::abort();
        }
      }
      const std::string row = std::to_string(r + 1);
      set(e, CellCoord{S0, r, 10}, "=SUM(A" + row + ":J" + row + ")");
    }
    (void)e.end_batch();
    state.ResumeTiming();
    auto r = remove ? e.delete_rows(S0, 0, 1) : e.insert_rows(S0, 0, 1);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    {
      Engine gone = std::move(e);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RowEditAtTopOfLargeSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine_formula
