// Structural edits on a crowded sheet, the engine's part left out (its sheet
// is empty): one row inserted near the top of a sheet with 1,000,000 styled
// cells (every cell a style of its own neighbours do not share), 200,000 row
// records and 10,000 merged areas, and the same sheet's cells shifted down
// inside a band of columns.
#include <benchmark/benchmark.h>

#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using Kind = StructuralOp::Kind;

constexpr SheetId kSheet{0};

Workbook crowded_sheet(bool with_merges) {
  Workbook wb;
  auto data = wb.sheet_data_mut(kSheet);
  if (!data) return wb;
  SheetData& d = **data;
  // 100,000 rows of 10 cells; no two neighbours share a style, so every cell
  // is a run of its own.
  for (std::uint32_t r = 0; r < 100'000; ++r)
    for (std::uint32_t c = 0; c < 10; ++c) d.set_cell_style(r, c, 1 + (r * 3 + c) % 5);
  RowInfo tall;
  tall.height = 20;
  tall.outline_level = 1;
  for (std::uint32_t r = 0; r < 1'000'000; r += 5) d.set_row(r, tall);
  if (!with_merges) return wb;
  d.merges.reserve(10'000);
  for (std::uint32_t i = 0; i < 10'000; ++i) d.merges.push_back(MergeRect{i * 3, 12, i * 3 + 1, 13});
  return wb;
}

// The insert is timed; deleting the row again restores the sheet untimed.
void BM_InsertRowNearTop_1MStyled_200kRows_10kMerges(benchmark::State& state) {
  Workbook wb = crowded_sheet(true);
  for (auto _ : state) {
    auto r = wb.insert_rows(kSheet, 5, 1);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    auto back = wb.delete_rows(kSheet, 5, 1);
    benchmark::DoNotOptimize(back);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRowNearTop_1MStyled_200kRows_10kMerges)->Unit(benchmark::kMillisecond);

// Cells of columns 0-4 shifted down by one from row 5: half of every row
// moves, the other half stays, and both meet again in one merge of the runs.
void BM_ShiftCellsDownHalfTheColumns_1MStyled(benchmark::State& state) {
  Workbook wb = crowded_sheet(false);
  for (auto _ : state) {
    auto r = wb.shift_cells(kSheet, StructuralOp{Kind::InsertRows, 5, 1}, 0, 4);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    auto back = wb.shift_cells(kSheet, StructuralOp{Kind::DeleteRows, 5, 1}, 0, 4);
    benchmark::DoNotOptimize(back);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShiftCellsDownHalfTheColumns_1MStyled)->Unit(benchmark::kMillisecond);

}  // namespace
