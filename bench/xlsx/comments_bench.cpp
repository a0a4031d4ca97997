// Notes in files: a sheet of 20,000 notes over 100,000 row entries (so the
// box geometry meets many set heights). Its comment parts alone (the
// comments part and the VML drawing written into a package, then read back
// into a workbook with the same rows); the whole file written and read back
// through the save and load drivers; and the same file without its notes,
// so the difference shows the notes' share of the whole.
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "fmt_xlsx/comments.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace {

namespace ann = model_sheet::annotations;

model_sheet::Workbook rows_book() {
  model_sheet::Workbook wb;
  const engine_formula::SheetId s = wb.sheets().front().first;
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    model_sheet::RowInfo row;
    row.height = 12 + r % 7;
    (void)wb.set_row_info(s, r, row);
  }
  return wb;
}

model_sheet::Workbook noted_book() {
  model_sheet::Workbook wb = rows_book();
  const engine_formula::SheetId s = wb.sheets().front().first;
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

// The comment parts alone: what the notes add to a save and a load, without
// the sheet, the styles or the archive.
void BM_CommentPartsWriteAndRead_20kNotes_100kRows(benchmark::State& state) {
  const model_sheet::Workbook wb = noted_book();
  model_sheet::Workbook back = rows_book();
  const engine_formula::SheetId s = wb.sheets().front().first;
  const auto sheet_part = *fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml");
  const std::vector<model_sheet::Person> persons = fmt_xlsx::comments::persons_of(wb);
  std::size_t notes = 0, bytes = 0;
  for (auto _ : state) {
    fmt_ooxml::Package pkg;
    fmt_ooxml::Relationships rels;
    fmt_xlsx::comments::CommentParts parts;
    auto rid = parts.write(pkg, rels, wb, s, persons);
    if (!rid) {
      state.SkipWithError("write");
      return;
    }
    pkg.set_relationships(sheet_part, std::move(rels));
    (void)back.set_notes(s, {});
    std::set<fmt_ooxml::PartName> consumed;
    auto read = fmt_xlsx::comments::load(pkg, back, s, sheet_part, persons, *rid, consumed);
    if (!read) {
      state.SkipWithError("read");
      return;
    }
    notes = back.notes(s).size();
    bytes = 0;
    for (const auto& [name, part] : pkg.parts()) bytes += part.data.size();
  }
  state.counters["notes"] = static_cast<double>(notes);
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_CommentPartsWriteAndRead_20kNotes_100kRows)->Unit(benchmark::kMillisecond);

void BM_FileWriteAndRead_NoNotes_100kRows(benchmark::State& state) {
  const model_sheet::Workbook wb = rows_book();
  for (auto _ : state) {
    auto bytes = fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
    auto back = fmt_xlsx::read::read_with_context(*bytes);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_FileWriteAndRead_NoNotes_100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
