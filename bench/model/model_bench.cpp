// Workbook model workloads: a style patch over whole columns, random style
// reads and writes on a heavily styled sheet, the locked-cell check over a
// whole sheet, and making and checking a protection password.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

constexpr SheetId kSheet{0};

CellStyle bold() {
  CellStyle s;
  s.font.bold = true;
  return s;
}

// Bold over A:D (4,194,304 cells, the most one patch takes) on an empty
// sheet: every cell gains an entry.
void BM_BoldFourWholeColumns(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Workbook wb;
    state.ResumeTiming();
    auto r = wb.apply_style_patch(RangeRef(kSheet, 0, 0, LAST_ROW, 3), bold());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BoldFourWholeColumns)->Unit(benchmark::kMillisecond);

// The same patch again: every cell is already bold, nothing changes.
void BM_BoldFourWholeColumnsRepeat(benchmark::State& state) {
  Workbook wb;
  (void)wb.apply_style_patch(RangeRef(kSheet, 0, 0, LAST_ROW, 3), bold());
  for (auto _ : state) {
    auto r = wb.apply_style_patch(RangeRef(kSheet, 0, 0, LAST_ROW, 3), bold());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BoldFourWholeColumnsRepeat)->Unit(benchmark::kMillisecond);

// A sheet with a 1000 x 1000 block of cells in eight styles, neighbours
// mostly different.
Workbook styled_sheet(std::vector<StyleId>& ids) {
  Workbook wb;
  for (int i = 0; i < 8; ++i) {
    CellStyle s;
    s.font.size = core_model::FontSize{static_cast<std::uint32_t>(900 + i * 100)};
    ids.push_back(wb.intern_style(s));
  }
  std::mt19937 rng(1);
  SheetData& data = wb.sheets_[0];
  for (std::uint32_t r = 0; r < 1000; ++r)
    for (std::uint32_t c = 0; c < 1000; ++c) data.set_cell_style(r, c, ids[rng() % 8]);
  return wb;
}

// 1M operations at random cells of the block: half reads of the effective
// style, half writes of another style.
void BM_RandomStyleReadWrite(benchmark::State& state) {
  std::vector<StyleId> ids;
  Workbook wb = styled_sheet(ids);
  const auto n = static_cast<std::size_t>(state.range(0));
  std::mt19937 rng(2);
  std::vector<std::uint32_t> cells(n * 3);
  for (std::uint32_t& v : cells) v = rng();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const CellCoord at{kSheet, cells[3 * i] % 1000, cells[3 * i + 1] % 1000};
      if (cells[3 * i + 2] & 1) {
        sum += wb.style_id(at);
      } else {
        (void)wb.set_style(at, ids[cells[3 * i + 2] % 8]);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RandomStyleReadWrite)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Nearly the whole sheet over 1M scattered cell styles, all unlocked but the
// last: the answer needs a walk over every entry.
void BM_RangeHasLockedWholeSheet(benchmark::State& state) {
  Workbook wb;
  CellStyle open;
  open.protection.locked = false;
  const StyleId unlocked = wb.intern_style(open);
  open.protection.hidden = true;
  const StyleId unlocked_hidden = wb.intern_style(open);
  const StyleId locked = wb.intern_style(bold());
  SheetData& data = wb.sheets_[0];
  for (std::uint32_t r = 0; r < 1000; ++r)
    for (std::uint32_t c = 0; c < 1000; ++c)
      data.set_cell_style(1 + r * 7, c * 3, (r + c) % 2 ? unlocked : unlocked_hidden);
  data.set_cell_style(6994, 2997, locked);
  const RangeRef sub(kSheet, 1, 0, LAST_ROW, LAST_COL);  // not the whole extent
  bool answer = false;
  for (auto _ : state) {
    answer = wb.range_has_locked(sub);
    benchmark::DoNotOptimize(answer);
  }
  if (!answer) state.SkipWithError("the locked cell was not found");
}
BENCHMARK(BM_RangeHasLockedWholeSheet)->Unit(benchmark::kMillisecond);

// The walk a save makes: every cell of the sheet with content or an own
// style, here A:D bold (4,194,304 cells) and 10,000 numbers beside them.
void BM_WalkWholeSheet(benchmark::State& state) {
  Workbook wb;
  (void)wb.apply_style_patch(RangeRef(kSheet, 0, 0, LAST_ROW, 3), bold());
  wb.begin_batch();
  for (std::uint32_t r = 0; r < 10000; ++r)
    (void)wb.set_input(CellCoord{kSheet, r * 100, 2 + r % 4}, "1");
  (void)wb.end_batch();
  for (auto _ : state) {
    std::uint64_t n = 0;
    CellWalk w = wb.cells_in(RangeRef(kSheet, 0, 0, LAST_ROW, LAST_COL));
    while (w.next()) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_WalkWholeSheet)->Unit(benchmark::kMillisecond);

void BM_NewPassword(benchmark::State& state) {
  const std::string salt(16, '\x5a');
  for (auto _ : state) benchmark::DoNotOptimize(Password::make("correct horse", salt));
}
BENCHMARK(BM_NewPassword)->Unit(benchmark::kMillisecond);

void BM_VerifyPassword(benchmark::State& state) {
  const Password p = Password::make("correct horse", std::string(16, '\x5a'));
  for (auto _ : state) benchmark::DoNotOptimize(p.verify("correct horse"));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

}  // namespace
