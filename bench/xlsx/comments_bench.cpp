// Notes in files: a sheet of 20,000 notes over 100,000 row entries (so the
// box geometry meets many set heights), its comment parts written and read
// back through the load driver.
#include <benchmark/benchmark.h>

#include <string>

#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace {

namespace ann = model_sheet::annotations;

model_sheet::Workbook noted_book() {
  model_sheet::Workbook wb;
  const engine_formula::SheetId s = wb.sheets().front().first;
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    model_sheet::RowInfo row;
    row.height = 12 + r % 7;
    (void)wb.set_row_info(s, r, row);
  }
  std::vector<ann::Note> notes;
  for (std::uint32_t i = 0; i < 20'000; ++i) {
    ann::Note n;
    n.row = i * 5;
    n.col = i % 20;
    n.author = "Author " + std::to_string(i % 50);
    n.text = {ann::NoteRun{"Note text " + std::to_string(i), {}}};
    n.visible = i % 3 == 0;
    if (i % 2) n.bounds = ann::NoteBounds{15, -3, 120, 60};
    notes.push_back(std::move(n));
  }
  (void)wb.set_notes(s, std::move(notes));
  return wb;
}

void BM_CommentsWriteAndRead_20kNotes_100kRows(benchmark::State& state) {
  const model_sheet::Workbook wb = noted_book();
  std::size_t notes = 0;
  for (auto _ : state) {
    auto bytes = fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
    auto back = fmt_xlsx::read::read_with_context(*bytes);
    notes = back ? back->workbook.notes(back->workbook.sheets().front().first).size() : 0;
    benchmark::DoNotOptimize(back);
  }
  state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_CommentsWriteAndRead_20kNotes_100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
