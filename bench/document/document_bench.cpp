// Document core workloads: writing a patch of 100,000 cell views as JSON
// (about 8 MB), merging a compound's 1,000 patches that each re-send the
// same 1,000 cells, and building the views of 100,000 written cells.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "calc_core/document/patch.h"

namespace {

using namespace calc_core;

CellView sample_view(std::uint32_t i) {
  CellView v;
  v.row = i / 16;
  v.col = i % 16;
  if (i % 3 == 0) {
    v.input = "=SUM(A1:A" + std::to_string(i % 1000 + 1) + ")*2";
    v.display = std::to_string(i * 7);
    v.kind = CellKind::Number;
  } else if (i % 3 == 1) {
    v.input = "Item " + std::to_string(i);
    v.display = v.input;
    v.kind = CellKind::Text;
    v.style = 3;
  } else {
    v.input = std::to_string(i) + ".25";
    v.display = v.input;
    v.kind = CellKind::Number;
    if (i % 10 == 2) v.color = "#FF0000";
  }
  return v;
}

void BM_WritePatch_100000CellViews(benchmark::State& state) {
  CalcPatch patch;
  SheetCells& group = patch.cells.emplace_back();
  for (std::uint32_t i = 0; i < 100'000; ++i) group.cells.push_back(sample_view(i));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    write_patch(out, patch);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WritePatch_100000CellViews)->Unit(benchmark::kMillisecond);

void BM_MergeCompound_1000PatchesOf1000Cells(benchmark::State& state) {
  std::vector<CalcPatch> steps;
  for (auto _ : state) {
    state.PauseTiming();
    steps.clear();
    for (int p = 0; p < 1000; ++p) {
      CalcPatch step;
      SheetCells& group = step.cells.emplace_back();
      group.cells.reserve(1000);
      for (std::uint32_t i = 0; i < 1000; ++i) group.cells.push_back(sample_view(i));
      steps.push_back(std::move(step));
    }
    state.ResumeTiming();
    CalcPatch merged;
    for (CalcPatch& step : steps) merged.merge(std::move(step));
    benchmark::DoNotOptimize(merged.cells.data());
    state.PauseTiming();
    merged = CalcPatch{};
    steps.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeCompound_1000PatchesOf1000Cells)->Unit(benchmark::kMillisecond);

void BM_WriteCells_100000Inputs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CalcDocument doc;
    std::vector<Write> writes;
    writes.reserve(100'000);
    for (std::uint32_t i = 0; i < 100'000; ++i)
      writes.push_back(Write{CellCoord{SheetId{0}, i / 10, i % 10},
                             WriteContent{WriteContent::Input{std::to_string(i)}}, std::nullopt});
    state.ResumeTiming();
    auto applied = doc.write_cells(std::move(writes));
    benchmark::DoNotOptimize(applied);
    state.PauseTiming();
    applied = std::unexpected(CalcError::invalid_range());
    doc = CalcDocument{};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteCells_100000Inputs)->Unit(benchmark::kMillisecond);

}  // namespace
