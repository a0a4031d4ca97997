// Go To Special and the name tools: cells_to_rects over 4M cells (a
// checkerboard and a random half of a 512 x 16,384 block), the step-by-step
// reading beside the fast path on one pair of checkerboard rows (its search of
// every candidate per run is what the ratio shows), and names made from
// 100,000 label texts.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "calc_core/names/names.h"
#include "calc_core/tools/go_to.h"

namespace {

using calc_core::go_to::Cell;

constexpr std::uint32_t kWidth = 16'384;

// Row r holds the columns of one colour of a checkerboard.
std::vector<Cell> checkerboard(std::uint32_t rows) {
  std::vector<Cell> cells;
  cells.reserve(std::size_t{rows} * kWidth / 2);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = r % 2; c < kWidth; c += 2) cells.push_back({r, c});
  return cells;
}

std::vector<Cell> random_half(std::uint32_t rows) {
  std::mt19937 rng(81);
  std::vector<Cell> cells;
  cells.reserve(std::size_t{rows} * kWidth / 2 + kWidth);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < kWidth; ++c)
      if (rng() & 1u) cells.push_back({r, c});
  return cells;
}

void run_fast(benchmark::State& state, const std::vector<Cell>& cells) {
  std::size_t rects = 0;
  for (auto _ : state) {
    auto out = calc_core::go_to::cells_to_rects(cells);
    rects = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells"] = static_cast<double>(cells.size());
  state.counters["rects"] = static_cast<double>(rects);
}

void BM_CellsToRects_4MCellsCheckerboard(benchmark::State& state) {
  const std::vector<Cell> cells = checkerboard(512);
  state.SetLabel("aim <= 300 ms");
  run_fast(state, cells);
}
BENCHMARK(BM_CellsToRects_4MCellsCheckerboard)->Unit(benchmark::kMillisecond);

void BM_CellsToRects_4MCellsRandomHalf(benchmark::State& state) {
  const std::vector<Cell> cells = random_half(512);
  state.SetLabel("aim <= 300 ms");
  run_fast(state, cells);
}
BENCHMARK(BM_CellsToRects_4MCellsRandomHalf)->Unit(benchmark::kMillisecond);

// Two checkerboard rows: the second row's 8,192 runs each meet the first
// row's 8,192 rectangles as candidates.
void BM_CellsToRects_CheckerboardRowPair(benchmark::State& state) {
  const std::vector<Cell> cells = checkerboard(2);
  run_fast(state, cells);
}
BENCHMARK(BM_CellsToRects_CheckerboardRowPair)->Unit(benchmark::kMicrosecond);

void BM_CellsToRectsLiteral_CheckerboardRowPair(benchmark::State& state) {
  const std::vector<Cell> cells = checkerboard(2);
  for (auto _ : state) {
    auto out = calc_core::go_to::detail::cells_to_rects_literal(cells);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_CellsToRectsLiteral_CheckerboardRowPair)->Unit(benchmark::kMicrosecond);

void BM_NameFromText_100kLabels(benchmark::State& state) {
  const char* const stems[] = {"Sales 2024", "Q1 (est.)", "Größe", "Region North-East", "2024", "Total",
                               "Umsatz je Stück", "R1C1", "成本 合计", "  padded label  "};
  std::vector<std::string> labels;
  labels.reserve(100'000);
  for (std::size_t i = 0; i < 100'000; ++i) labels.push_back(std::string(stems[i % 10]) + " " + std::to_string(i));
  state.SetLabel("aim <= 50 ms");
  std::size_t made = 0;
  for (auto _ : state) {
    made = 0;
    for (const std::string& label : labels) {
      auto name = calc_core::names::name_from_text(label);
      made += name.has_value();
      benchmark::DoNotOptimize(name);
    }
  }
  state.counters["names"] = static_cast<double>(made);
}
BENCHMARK(BM_NameFromText_100kLabels)->Unit(benchmark::kMillisecond);

}  // namespace
