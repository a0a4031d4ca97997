// The data tools through the document, end to end: removeDuplicates over 1M
// rows by 3 keys, subtotal of 200k rows in 20k groups and its undo,
// removeSubtotals of what that made, consolidate of 8 sources of 500k rows
// with 200k labels, and goal seek over a chain of 100k formulas.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "fresh_document.h"

namespace {

using calc_core::CalcCommand;
using calc_core::CalcDocument;
using engine_formula::CellCoord;
using engine_formula::SheetId;

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

void put(CalcDocument& doc, std::uint32_t sheet, std::uint32_t r, std::uint32_t c, const std::string& text) {
  (void)doc.workbook.set_input(CellCoord{SheetId{sheet}, r, c}, text);
}

// Three key columns whose combination repeats about every other row.
CalcDocument duplicates_book(std::uint32_t rows) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint32_t k = mix(r) % (rows / 2);
    put(doc, 0, r, 0, "k" + std::to_string(k % 1000));
    put(doc, 0, r, 1, std::to_string(k / 1000));
    put(doc, 0, r, 2, k % 2 ? "Yes" : "no");
  }
  (void)doc.workbook.end_batch();
  return doc;
}

// The second argument: 1 when the patch's cells are held as the reply text
// they write (the document as the request entry drives it, which is what
// the program runs), 0 as records.
CalcDocument as_program(CalcDocument doc, bool text_patches) {
  doc.text_patches = text_patches;
  return doc;
}

void BM_RemoveDuplicates_1Mx3Keys(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const bool text = state.range(1) != 0;
  calc_core::RemoveDuplicates cmd{0, 0, 0, rows - 1, 2, {}, false};
  molvane_bench::time_apply(state, [&] { return as_program(duplicates_book(rows), text); }, CalcCommand{cmd});
  if (text) state.SetLabel("aim <= 1 s");
}
BENCHMARK(BM_RemoveDuplicates_1Mx3Keys)
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A header and `rows` data rows in groups of ten by column A, a number in B.
CalcDocument subtotal_book(std::uint32_t rows) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  put(doc, 0, 0, 0, "Group");
  put(doc, 0, 0, 1, "Value");
  for (std::uint32_t r = 1; r <= rows; ++r) {
    put(doc, 0, r, 0, "g" + std::to_string((r - 1) / 10));
    put(doc, 0, r, 1, std::to_string(r % 97));
  }
  (void)doc.workbook.end_batch();
  return doc;
}

calc_core::Subtotal subtotal_cmd(std::uint32_t rows) {
  return calc_core::Subtotal{0, 0, 0, rows, 1, 0, calc_core::SubtotalFunction::Sum, {1}, false, true};
}

void BM_Subtotal_200kRows_20kGroups(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  molvane_bench::time_apply(state, [&] { return subtotal_book(rows); }, CalcCommand{subtotal_cmd(rows)});
}
BENCHMARK(BM_Subtotal_200kRows_20kGroups)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Undoing the subtotals: their inverse deletes the summary rows as one edit.
void BM_SubtotalUndo_200kRows_20kGroups(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  molvane_bench::time_inverse(state, [&] { return subtotal_book(rows); }, CalcCommand{subtotal_cmd(rows)}, true);
}
BENCHMARK(BM_SubtotalUndo_200kRows_20kGroups)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoveSubtotals_200kRows(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const auto make = [&] {
    CalcDocument doc = subtotal_book(rows);
    (void)doc.apply(CalcCommand{subtotal_cmd(rows)});
    return doc;
  };
  calc_core::RemoveSubtotals cmd{0, 0, 0, rows + rows / 5, 1};
  molvane_bench::time_apply(state, make, CalcCommand{cmd});
}
BENCHMARK(BM_RemoveSubtotals_200kRows)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Eight sheets of `rows` labelled rows (labels from a pool of 200k) and one
// number each, consolidated by their left labels.
CalcDocument consolidate_book(std::uint32_t rows) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::uint32_t s = 1; s <= 8; ++s) {
    (void)doc.workbook.add_sheet("S" + std::to_string(s));
    for (std::uint32_t r = 0; r < rows; ++r) {
      put(doc, s, r, 0, "L" + std::to_string(mix(r * 8 + s) % 200'000));
      put(doc, s, r, 1, std::to_string(r % 13));
    }
  }
  (void)doc.workbook.end_batch();
  return doc;
}

void BM_Consolidate_8x500kRows_200kLabels(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const bool text = state.range(1) != 0;
  calc_core::Consolidate cmd;
  cmd.col = 3;
  cmd.left_col = true;
  for (std::uint32_t s = 1; s <= 8; ++s) cmd.sources.push_back(calc_core::SheetRect{s, 0, 0, rows - 1, 1});
  molvane_bench::time_apply(state, [&] { return as_program(consolidate_book(rows), text); }, CalcCommand{cmd});
  if (text) state.SetLabel("aim <= 1 s");
}
BENCHMARK(BM_Consolidate_8x500kRows_200kLabels)
    ->Args({500'000, 1})
    ->Args({500'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A1 the changing cell, then B1 = A1 + 1, B2 = B1 + 1, ...; the set cell is
// the chain's end and the target needs A1 = 12345.
void BM_GoalSeek_Chain100k(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  CalcDocument doc;
  doc.workbook.begin_batch();
  put(doc, 0, 0, 0, "1");
  put(doc, 0, 0, 1, "=A1+1");
  for (std::uint32_t r = 1; r < rows; ++r) put(doc, 0, r, 1, "=B" + std::to_string(r) + "+1");
  (void)doc.workbook.end_batch();
  for (auto _ : state) {
    auto found = doc.goal_seek(SheetId{0}, rows - 1, 1, 12345.0 + rows, 0, 0);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_GoalSeek_Chain100k)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
