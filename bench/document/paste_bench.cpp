// Pasting and filling through CalcDocument::apply: a 316 x 316 block of
// constants and of relative formulas, one row of 100 series cells filled down
// 10,000 rows, and a 10 x 10 block cut and pasted in a workbook with 200,000
// formulas. Each step is undone outside the timing so every run starts from
// the same workbook.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"

namespace {

using namespace calc_core;

constexpr std::uint32_t kSide = 316;

PasteRange block_paste(bool formulas) {
  PasteRange p;
  p.sheet = 0;
  p.r0 = 0;
  p.c0 = 400;
  p.src = SheetRect{0, 0, 0, kSide - 1, kSide - 1};
  p.cells.reserve(std::size_t{kSide} * kSide);
  for (std::uint32_t r = 0; r < kSide; ++r)
    for (std::uint32_t c = 0; c < kSide; ++c)
      p.cells.push_back(ClipCell{r, c, formulas ? "=A" + std::to_string(r + 1) + "+B" + std::to_string(r + 2)
                                                : std::to_string(r * kSide + c),
                                 std::nullopt});
  return p;
}

// Applies the command in the timed part and its inverse outside it.
void apply_and_undo(benchmark::State& state, CalcDocument& doc, const CalcCommand& command) {
  for (auto _ : state) {
    auto done = doc.apply(command);
    if (!done || !done->inverse) {
      state.SkipWithError("the command failed");
      return;
    }
    state.PauseTiming();
    (void)doc.apply(*done->inverse, true);
    state.ResumeTiming();
  }
}

void BM_PasteConstants_316x316(benchmark::State& state) {
  CalcDocument doc;
  apply_and_undo(state, doc, CalcCommand{block_paste(false)});
}
BENCHMARK(BM_PasteConstants_316x316)->Unit(benchmark::kMillisecond);

void BM_PasteRelativeFormulas_316x316(benchmark::State& state) {
  CalcDocument doc;
  apply_and_undo(state, doc, CalcCommand{block_paste(true)});
}
BENCHMARK(BM_PasteRelativeFormulas_316x316)->Unit(benchmark::kMillisecond);

void BM_FillSeriesRow100_Down10000(benchmark::State& state) {
  CalcDocument doc;
  for (std::uint32_t c = 0; c < 100; ++c) (void)doc.workbook.set_input({SheetId{0}, 0, c}, std::to_string(c));
  apply_and_undo(state, doc, CalcCommand{FillRange{0, Rect{0, 0, 0, 99}, Rect{1, 0, 10'000, 99}, FillMode::Series}});
}
BENCHMARK(BM_FillSeriesRow100_Down10000)->Unit(benchmark::kMillisecond);

void BM_CutPaste10x10_200kFormulas(benchmark::State& state) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    const std::string row = std::to_string(r + 1);
    (void)doc.workbook.set_input({SheetId{0}, r, 0}, row);
    (void)doc.workbook.set_input({SheetId{0}, r, 1}, "=A" + row + "*2");
    (void)doc.workbook.set_input({SheetId{0}, r, 2}, "=B" + row + "+1");
  }
  for (std::uint32_t r = 0; r < 10; ++r)
    for (std::uint32_t c = 0; c < 10; ++c)
      (void)doc.workbook.set_input({SheetId{0}, r, 4 + c}, c == 0 ? "=A" + std::to_string(r + 1) : std::to_string(c));
  (void)doc.workbook.end_batch();
  PasteRange cut;
  cut.sheet = 0;
  cut.r0 = 20;
  cut.c0 = 20;
  cut.src = SheetRect{0, 0, 4, 9, 13};
  cut.cut = true;
  cut.cells.reserve(100);
  for (std::uint32_t r = 0; r < 10; ++r)
    for (std::uint32_t c = 0; c < 10; ++c)
      cut.cells.push_back(ClipCell{r, c, c == 0 ? "=A" + std::to_string(r + 1) : std::to_string(c), 0});
  apply_and_undo(state, doc, CalcCommand{std::move(cut)});
}
BENCHMARK(BM_CutPaste10x10_200kFormulas)->Unit(benchmark::kMillisecond);

}  // namespace
