// Annotation commands and queries through the document: converting 20,000
// notes to threads, 200 notes set on a sheet with 50,000 threads (with the
// size of their undo entries), and "cellAnnotations" over the whole grid of
// a sheet of 1,000,000 content cells; comments and notes added by the
// thousand in one compound.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"

namespace {

using namespace calc_core;
namespace ann = model_sheet::annotations;

// One note a row in column A, each opening with its author's name and a line break, put in place
// through the workbook and not as commands.
CalcDocument with_notes(std::uint32_t count) {
  CalcDocument doc;
  std::vector<ann::Note> notes;
  for (std::uint32_t i = 0; i < count; ++i)
    notes.push_back(ann::Note{i, 0, "Ann", {ann::NoteRun{"Ann:\nnote " + std::to_string(i), {}}}, false, std::nullopt});
  (void)doc.workbook.set_notes(SheetId{0}, std::move(notes));
  return doc;
}

void BM_ConvertNotesToComments_20k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Converting uses up the notes, so each iteration needs a new document, built with the timer
    // stopped. The document is destroyed at the end of the body, after the timer has been resumed,
    // so that cost is in the figure.
    CalcDocument doc = with_notes(20'000);
    state.ResumeTiming();
    auto done = doc.apply(CalcCommand{ConvertNotesToComments{0, ann::Person::make("Me", ""), "2024-01-01"}});
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_ConvertNotesToComments_20k)->Unit(benchmark::kMillisecond);

void BM_SetNote200_On50kThreads(benchmark::State& state) {
  std::size_t undo_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CalcDocument doc;
    std::vector<model_sheet::Thread> threads;
    // The threads fill column B from row 0 to 49,999 with distinct ids, while the notes below go
    // into column A, so no note lands on a cell that has a thread.
    for (std::uint32_t i = 0; i < 50'000; ++i) {
      model_sheet::Thread t;
      t.id = "{T" + std::to_string(i) + "}";
      t.row = i;
      t.col = 1;
      t.author = ann::Person::make("Bo", "");
      t.text = "thread " + std::to_string(i);
      threads.push_back(std::move(t));
    }
    (void)doc.workbook.set_threads(SheetId{0}, std::move(threads));
    std::vector<CalcCommand> undo;
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < 200; ++i) {
      SetNote cmd{0, i, 0, {ann::NoteRun{"n", {}}}, std::nullopt, std::nullopt, std::nullopt};
      auto done = doc.apply(CalcCommand{cmd});
      // The inverse is moved out, not copied, to keep the harness's own share of the timed section
      // small.
      if (done && done->inverse) undo.push_back(std::move(*done->inverse));
    }
    state.PauseTiming();
    // Reset in each pass, so the counter describes one set of 200 edits and not a sum over
    // iterations. An inverse that carried every thread of the sheet would show here as 200 copies
    // of all 50,000.
    undo_bytes = 0;
    for (const CalcCommand& c : undo) undo_bytes += command_text(c).size();
    // The benchmark loop expects a running timer when its body ends, so the pause for the
    // measuring has to be undone here.
    state.ResumeTiming();
  }
  state.counters["undoTextMB"] = static_cast<double>(undo_bytes) / 1e6;
}
BENCHMARK(BM_SetNote200_On50kThreads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CellAnnotations_WholeGrid_1MCells(benchmark::State& state) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  // The formula goes into column A of every thousandth row (0, 1000, … 99,000), which makes 100
  // links among 1,000,000 cells; the other cells hold plain numbers.
  for (std::uint32_t r = 0; r < 100'000; ++r)
    for (std::uint32_t c = 0; c < 10; ++c)
      (void)doc.workbook.set_input(engine_formula::CellCoord{SheetId{0}, r, c},
                                   r % 1000 == 0 && c == 0 ? "=HYPERLINK(\"#A1\",\"go\")" : std::to_string(r + c));
  (void)doc.workbook.end_batch();
  for (auto _ : state) {
    // These are the last row and column of a grid of 1,048,576 x 16,384, some 17 billion
    // positions, so a query that stepped through positions and not through stored cells would
    // stand out at once.
    auto found = doc.cell_annotations(SheetId{0}, 0, 0, 1'048'575, 16'383);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CellAnnotations_WholeGrid_1MCells)->Unit(benchmark::kMillisecond);

// n comments (or notes) added to one column in one compound, through the
// road; each costs the same whatever the comments before it (aim: linear,
// 8,000 in about 8 times the time of 1,000, like the notes).
CalcCommand annotation_compound(std::uint32_t n, bool comments) {
  // Command i addresses row i of column A, so no two commands of a compound meet on one cell and
  // every one adds an annotation to an empty place.
  Compound all;
  all.commands.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (comments)
      all.commands.push_back(CalcCommand{AddComment{0, i, 0, "comment " + std::to_string(i), ann::Person::make("Ann", ""), "2024-01-01"}});
    else
      all.commands.push_back(CalcCommand{SetNote{0, i, 0, {ann::NoteRun{"note " + std::to_string(i), {}}}, std::nullopt, std::nullopt, std::nullopt}});
  }
  return CalcCommand{std::move(all)};
}

// The command is built once, before the loop, and only read by each pass. The document is new
// every time: a second pass over the same one would find the annotations of the first already
// there.
void time_compound(benchmark::State& state, bool comments) {
  const CalcCommand command = annotation_compound(static_cast<std::uint32_t>(state.range(0)), comments);
  for (auto _ : state) {
    state.PauseTiming();
    CalcDocument doc;
    state.ResumeTiming();
    auto done = doc.apply(command);
    // Without this a compound that was refused early would be reported as a very fast one.
    if (!done) state.SkipWithError(done.error().to_string().c_str());
    benchmark::DoNotOptimize(done);
  }
}

void BM_AddComments_OneCompound(benchmark::State& state) { time_compound(state, true); }
// The two sizes are there to be compared: 8 times the commands should take about 8 times as long,
// where a cost that grew with the comments already present would tend towards 64 times.
BENCHMARK(BM_AddComments_OneCompound)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_SetNotes_OneCompound(benchmark::State& state) { time_compound(state, false); }
BENCHMARK(BM_SetNotes_OneCompound)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
