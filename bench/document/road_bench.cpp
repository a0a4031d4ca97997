// The road of one edit: setInput through CalcDocument::apply (gate,
// captures, handler, every follow-up stage, the kept inverse) in a workbook
// with 1,000 defined names and 100,000 formulas, the edited cell feeding
// none of them; and the same edit undone and redone through the host.
#include <benchmark/benchmark.h>

#include <string>

#include "app_common/undo/host.h"
#include "calc_core/command/all.h"
#include "calc_core/document/document.h"

namespace {

using namespace calc_core;

CalcDocument big_document() {
  CalcDocument doc;
  for (std::uint32_t r = 0; r < 1000; ++r) {
    model_sheet::DefinedName name;
    name.name = "Name" + std::to_string(r);
    name.refers_to = "Sheet1!$A$" + std::to_string(r + 1);
    (void)doc.workbook.define_name(name);
  }
  doc.workbook.begin_batch();
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    (void)doc.workbook.set_input({SheetId{0}, r, 0}, std::to_string(r));
    (void)doc.workbook.set_input({SheetId{0}, r, 1}, "=A" + std::to_string(r + 1) + "*2");
  }
  (void)doc.workbook.end_batch();
  return doc;
}

void BM_Road_SetInput_1000Names_100kFormulas(benchmark::State& state) {
  CalcDocument doc = big_document();
  std::uint32_t i = 0;
  for (auto _ : state) {
    auto done = doc.apply(CalcCommand{SetInput{0, 200'000 + (i % 1000), 5, std::to_string(i)}});
    ++i;
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_Road_SetInput_1000Names_100kFormulas)->Unit(benchmark::kMillisecond);

void BM_Road_UndoRedo_1000Names_100kFormulas(benchmark::State& state) {
  app_common::Host<CalcDocument> host(big_document(), 200);
  (void)host.apply(CalcCommand{SetInput{0, 200'000, 5, "x"}});
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.undo());
    benchmark::DoNotOptimize(host.redo());
  }
}
BENCHMARK(BM_Road_UndoRedo_1000Names_100kFormulas)->Unit(benchmark::kMillisecond);

}  // namespace

