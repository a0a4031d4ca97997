// Sparklines on a crowded sheet: 50,000 sparklines in column F, each over
// its row's five numbers in A:E, 500 groups of 100. A row inserted above
// them all (every sparkline and reference moves) and below them all (no
// text changes, none is printed again); the sheets whose sparklines show a
// 100,000-cell paste beside them (every reference tested); the 64 x 32
// region snapshot the grid fetches per block; loading a saved workbook with
// the 50,000 sparklines. `bench_sparklines make OUT.xlsx` writes that
// workbook for sparklines_libreoffice.py, which times LibreOffice's load of
// it through UNO.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc_core/document/document.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace {

namespace sp = model_sheet::sparkline;
using engine_formula::CellCoord;
using engine_formula::SheetId;
using model_sheet::Workbook;

constexpr std::uint32_t kSparklines = 50'000;
constexpr SheetId kSheet{0};

void fill(Workbook& wb) {
  wb.begin_batch();
  for (std::uint32_t r = 0; r < kSparklines; ++r)
    for (std::uint32_t c = 0; c < 5; ++c) (void)wb.set_input(CellCoord{kSheet, r, c}, std::to_string((r * 7 + c * 3) % 23 - 9));
  (void)wb.end_batch();
  std::vector<sp::SparklineGroup> groups;
  for (std::uint32_t g = 0; g < kSparklines / 100; ++g) {
    std::vector<sp::Sparkline> list;
    for (std::uint32_t i = 0; i < 100; ++i) {
      const std::uint32_t r = g * 100 + i;
      const std::string row = std::to_string(r + 1);
      list.push_back(sp::Sparkline{r, 5, "Sheet1!A" + row + ":E" + row});
    }
    groups.push_back(sp::SparklineGroup::make(g % 3 ? sp::SparklineKind::Line : sp::SparklineKind::Column, std::move(list)));
  }
  (void)wb.set_sparkline_groups(kSheet, std::move(groups));
}

Workbook& crowded() {
  static Workbook wb = [] {
    Workbook w;
    fill(w);
    return w;
  }();
  return wb;
}

// The row as the argument: 0 above every sparkline, 60,000 below them all.
void BM_InsertRow_50000Sparklines(benchmark::State& state) {
  Workbook& wb = crowded();
  const auto at = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto done = wb.insert_rows(kSheet, at, 1);
    benchmark::DoNotOptimize(done);
    state.PauseTiming();
    (void)wb.delete_rows(kSheet, at, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRow_50000Sparklines)->Arg(0)->Arg(60'000)->Unit(benchmark::kMillisecond);

// The same row edit on the same cells without sparklines: what the cells
// themselves cost.
void BM_InsertRow_SameCellsNoSparklines(benchmark::State& state) {
  static Workbook wb = [] {
    Workbook w;
    fill(w);
    (void)w.set_sparkline_groups(kSheet, {});
    return w;
  }();
  for (auto _ : state) {
    auto done = wb.insert_rows(kSheet, 0, 1);
    benchmark::DoNotOptimize(done);
    state.PauseTiming();
    (void)wb.delete_rows(kSheet, 0, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRow_SameCellsNoSparklines)->Unit(benchmark::kMillisecond);

void BM_SheetsWithSparklinesOn_50000Sparklines_100kCellPaste(benchmark::State& state) {
  const Workbook& wb = crowded();
  std::vector<CellCoord> cells;
  cells.reserve(100'000);
  for (std::uint32_t r = 0; r < 1000; ++r)
    for (std::uint32_t c = 0; c < 100; ++c) cells.push_back(CellCoord{kSheet, r, 10 + c});
  for (auto _ : state) {
    std::vector<SheetId> on = wb.sheets_with_sparklines_on(cells);
    benchmark::DoNotOptimize(on);
  }
}
BENCHMARK(BM_SheetsWithSparklinesOn_50000Sparklines_100kCellPaste)->Unit(benchmark::kMillisecond);

void BM_RegionSnapshot_64x32_50000Sparklines(benchmark::State& state) {
  static calc_core::CalcDocument doc = [] {
    calc_core::CalcDocument d;
    fill(d.workbook);
    return d;
  }();
  std::size_t shown = 0;
  for (auto _ : state) {
    auto snap = doc.snapshot(kSheet, 20'032, 0, 20'095, 31);
    shown = 0;
    if (snap)
      for (const auto& v : snap->sparklines) shown += v.data.size();
    benchmark::DoNotOptimize(snap);
  }
  state.counters["sparklines"] = static_cast<double>(shown);
}
BENCHMARK(BM_RegionSnapshot_64x32_50000Sparklines)->Unit(benchmark::kMicrosecond);

std::string saved_file() {
  auto bytes = fmt_xlsx::write::write_with_context(crowded(), fmt_xlsx::XlsxContext{});
  return bytes ? std::move(*bytes) : std::string();
}

void BM_Load_50000Sparklines(benchmark::State& state) {
  static const std::string bytes = saved_file();
  std::size_t groups = 0;
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(bytes);
    groups = loaded ? loaded->workbook.sparkline_groups(kSheet).size() : 0;
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_Load_50000Sparklines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out << saved_file();
    return out.flush() ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
