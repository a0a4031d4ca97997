// Annotations: a sheet with 100,000 notes and 100,000 threads moved by a row
// insert near the top, reordered by a sort permutation of 1,000,000 rows,
// and 10,000 fresh comment ids made with one working set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_sheet/annotations/comment_ids.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;

// Fills one sheet with notes in column 1 and threads in column 2, both on every tenth row, and
// hands the workbook to three benchmarks that build it outside their timed loops. With a count of
// 100,000 the last annotated row is 999,990, which fits within the million rows of the sort.
Workbook annotated(std::uint32_t count) {
  Workbook wb;
  std::vector<annotations::Note> notes;
  std::vector<Thread> threads;
  for (std::uint32_t i = 0; i < count; ++i) {
    annotations::Note n;
    n.row = i * 10;
    n.col = 1;
    n.text = {{"note", {}}};
    notes.push_back(std::move(n));
    Thread t;
    t.row = i * 10;
    t.col = 2;
    t.id = annotations::guid("t" + std::to_string(i));
    threads.push_back(std::move(t));
  }
  (void)wb.set_notes(SheetId{0}, std::move(notes));
  (void)wb.set_threads(SheetId{0}, std::move(threads));
  return wb;
}

void BM_InsertRow_100kNotes_100kThreads(benchmark::State& state) {
  Workbook wb = annotated(100000);
  const engine_formula::CellShift insert(engine_formula::StructuralOp{engine_formula::StructuralOp::Kind::InsertRows, 5, 1});
  // Undoes the insert, so rows do not drift between iterations: a note on row 10 goes to 11 and
  // back. Row 5 carries no annotation, and only row 0 lies above it.
  const engine_formula::CellShift remove(engine_formula::StructuralOp{engine_formula::StructuralOp::Kind::DeleteRows, 5, 1});
  for (auto _ : state) {
    wb.shift_annotations(SheetId{0}, insert);
    wb.shift_annotations(SheetId{0}, remove);
  }
  state.SetLabel("one insert and one delete per iteration");
  benchmark::DoNotOptimize(wb.notes(SheetId{0}).size());
}
BENCHMARK(BM_InsertRow_100kNotes_100kThreads)->Unit(benchmark::kMillisecond);

void BM_SortPermutation_1MRows_100kNotes_100kThreads(benchmark::State& state) {
  Workbook wb = annotated(100000);
  std::vector<std::uint32_t> after(1000000);
  std::iota(after.begin(), after.end(), 0u);
  std::mt19937 rng(7);
  // The fixed seed makes the same shuffle on each run with a given standard library.
  std::shuffle(after.begin(), after.end(), rng);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  pairs.reserve(after.size());
  for (std::uint32_t i = 0; i < after.size(); ++i) pairs.emplace_back(i, after[i]);
  // Each pass permutes the result of the one before. The pairs map rows 0 to 999,999 onto
  // themselves, so annotations stay in range.
  for (auto _ : state) wb.permute_annotation_rows(SheetId{0}, 0, 16383, pairs);
  benchmark::DoNotOptimize(wb.notes(SheetId{0}).size());
}
BENCHMARK(BM_SortPermutation_1MRows_100kNotes_100kThreads)->Unit(benchmark::kMillisecond);

void BM_FreshCommentIds_10k_100kThreads(benchmark::State& state) {
  const Workbook wb = annotated(100000);
  for (auto _ : state) {
    // Created anew in each iteration, so its construction from the workbook is timed too, and ids
    // made in an earlier iteration are not carried over.
    annotations::CommentIds used(wb);
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(used.fresh("c" + std::to_string(i)));
  }
}
BENCHMARK(BM_FreshCommentIds_10k_100kThreads)->Unit(benchmark::kMillisecond);

}  // namespace
