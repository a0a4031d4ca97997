// Sorting and filtering through the document, end to end: the before-map,
// the workbook sort, the restore entries of the inverse and the patch of a
// sortRange over 1M rows x 3 columns by one key, a reapplyFilter over 1M
// data rows that hides every other row in one batch, a values filter of
// 1,000 entries chosen for an AutoFilter column through the protocol, and
// the value list of a column of 100,000 distinct values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calc_core/command/all.h"
#include "calc_core/dispatch/dispatch.h"
#include "calc_core/document/document.h"
#include "fresh_document.h"
#include "codec/json.h"
#include "model_sheet/sortfilter/sort.h"
#include "sheet_views.h"

namespace {

using calc_core::CalcCommand;
using calc_core::CalcDocument;
using calc_core::dispatch::CalcHost;
using engine_formula::CellCoord;
using engine_formula::SheetId;

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

// The formulas a sort book holds beside its constants.
enum class BookFormulas {
  None,
  // `=1+1` in K1, reading nothing.
  OneApart,
  // Every hundredth row's C a formula of its own row's A (moved with its
  // row), K1 the sum of column C and K2 twice the first key (both reading
  // the range).
  InAndBeside,
};

// Column A a shuffled key, B a text, C a number; `rows` rows from row 0.
CalcDocument sort_book(std::int64_t rows, BookFormulas formulas = BookFormulas::None) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::int64_t i = 0; i < rows; ++i) {
    const auto r = static_cast<std::uint32_t>(i);
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, r, 0}, std::to_string(mix(r) % 1'000'000));
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, r, 1}, "t" + std::to_string(mix(r + 7) % 5000));
    const bool formula = formulas == BookFormulas::InAndBeside && r % 100 == 0;
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, r, 2},
                                 formula ? "=A" + std::to_string(r + 1) + "*2" : std::to_string(r));
  }
  if (formulas == BookFormulas::OneApart) (void)doc.workbook.set_input(CellCoord{SheetId{0}, 0, 10}, "=1+1");
  if (formulas == BookFormulas::InAndBeside) {
    const std::string last = std::to_string(rows);
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, 0, 10}, "=SUM(C1:C" + last + ")");
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, 1, 10}, "=A1*2");
  }
  (void)doc.workbook.end_batch();
  return doc;
}

// The sortRange of the book's three columns by its first.
calc_core::SortRange sort_by_first_column(std::uint32_t rows) {
  calc_core::SortRange cmd;
  cmd.r1 = rows - 1;
  cmd.c1 = 2;
  model_sheet::SortKey key;
  key.col = 0;
  cmd.keys.push_back(key);
  return cmd;
}

// The second argument: 1 when the patch's cells are held as the reply text
// they write (the document as the request entry drives it, which is what
// the program runs), 0 as records.
void BM_SortRange_1Mx3_OneKey_EndToEnd(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const bool text = state.range(1) != 0;
  const calc_core::SortRange cmd = sort_by_first_column(rows);
  molvane_bench::time_apply(
      state,
      [&] {
        CalcDocument doc = sort_book(rows);
        doc.text_patches = text;
        return doc;
      },
      CalcCommand{cmd});
  if (text) state.SetLabel("aim: at most half LibreOffice's time");
}
BENCHMARK(BM_SortRange_1Mx3_OneKey_EndToEnd)
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The same sort through the protocol: the request text through dispatch,
// the sort and its whole reply text (about 250 MB), which takes the patch's
// text as its own buffer (`/1`, what dispatch does); `/0` writes the same
// reply by copying the patch's text into a buffer of its own.
// The third argument: the formulas beside the constants (BookFormulas:
// 0 none, 1 one apart, 2 in the range and beside it).
void BM_SortRange_1Mx3_OneKey_Protocol(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const bool one_pass = state.range(1) != 0;
  const auto formulas = static_cast<BookFormulas>(state.range(2));
  const calc_core::SortRange cmd = sort_by_first_column(rows);
  const std::string request = R"({"type":"apply","command":)" + calc_core::command_text(CalcCommand{cmd}) + "}";
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<CalcHost>(sort_book(rows, formulas), calc_core::dispatch::kUndoLimit);
    state.ResumeTiming();
    std::string reply;
    if (one_pass) {
      reply = calc_core::dispatch::dispatch(*host, request);
    } else {
      auto read = calc_core::dispatch::read_request(request);
      if (!read) {
        state.SkipWithError("the request did not read");
        break;
      }
      const auto outcome = calc_core::dispatch::handle(*host, std::move(*read));
      reply = calc_core::dispatch::write_reply(outcome);
    }
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    if (!reply.starts_with(R"({"ok":)")) {
      state.SkipWithError(reply.substr(0, 200).c_str());
      break;
    }
    bytes = reply.size();
    {
      auto gone = std::move(host);
      auto gone_too = std::move(reply);
    }
    state.ResumeTiming();
  }
  state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetLabel("aim: at most half LibreOffice's time");
}
BENCHMARK(BM_SortRange_1Mx3_OneKey_Protocol)
    ->Args({1'000'000, 1, 0})
    ->Args({1'000'000, 0, 0})
    ->Args({1'000'000, 1, 1})
    ->Args({1'000'000, 1, 2})
    ->Unit(benchmark::kMillisecond)->Iterations(2);

// The workbook's sort alone on the same workbook: what the document adds is
// the difference to the end-to-end figure.
void BM_WorkbookSortRange_1Mx3_OneKey(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  model_sheet::SortSpec spec;
  model_sheet::SortKey key;
  key.col = 0;
  spec.keys.push_back(key);
  for (auto _ : state) {
    state.PauseTiming();
    CalcDocument doc = sort_book(rows);
    state.ResumeTiming();
    auto sorted = doc.workbook.sort_range(engine_formula::RangeRef(SheetId{0}, 0, 0, rows - 1, 2), spec);
    benchmark::DoNotOptimize(sorted);
    state.PauseTiming();
    {
      auto gone = std::move(doc);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorkbookSortRange_1Mx3_OneKey)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The patch of a sorted 1M x 3 range alone: the views of its 3M cells as
// their reply text, on the threads a patch that long takes (`/1`) or on one
// (`/0`). The workbook is sorted once beforehand, so that the cells' entries
// and text boxes lie in no row order, as after a sortRange.
void BM_SortedRangePatch_1Mx3(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const bool sliced = state.range(1) != 0;
  CalcDocument doc = sort_book(rows);
  model_sheet::SortSpec spec;
  spec.keys.push_back(model_sheet::SortKey{});
  (void)doc.workbook.sort_range(engine_formula::RangeRef(SheetId{0}, 0, 0, rows - 1, 2), spec);
  doc.text_patches = true;
  std::vector<CellCoord> cells;
  cells.reserve(std::size_t{rows} * 3);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) cells.push_back(CellCoord{SheetId{0}, r, c});
  // The size from which the document slices, kept for the other runs.
  const std::size_t from = calc_core::set_sliced_views_from(std::numeric_limits<std::size_t>::max());
  if (sliced) calc_core::set_sliced_views_from(from);
  for (auto _ : state) {
    auto groups = doc.cells_patch(cells);
    benchmark::DoNotOptimize(groups);
    state.PauseTiming();
    { auto gone = std::move(groups); }
    state.ResumeTiming();
  }
  calc_core::set_sliced_views_from(from);
}
BENCHMARK(BM_SortedRangePatch_1Mx3)
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A header and `rows` data rows of "a" and "b" in turn, with an AutoFilter
// whose column keeps "a": stored, not yet applied, so the reapply hides
// every "b" row.
CalcDocument filter_book(std::int64_t rows) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, 0, 0}, "Key");
  for (std::int64_t i = 1; i <= rows; ++i)
    (void)doc.workbook.set_input(CellCoord{SheetId{0}, static_cast<std::uint32_t>(i), 0}, i % 2 ? "a" : "b");
  (void)doc.workbook.end_batch();
  model_sheet::AutoFilter filter{0, 0, static_cast<std::uint32_t>(rows), 0, {}};
  filter.columns.push_back({0, model_sheet::sortfilter::Filter{model_sheet::sortfilter::Filter::Values{{"a"}}}});
  (void)doc.workbook.set_auto_filter(SheetId{0}, filter);
  return doc;
}

void BM_ReapplyFilter_1MRows_OneBatch(benchmark::State& state) {
  molvane_bench::time_apply(state, [&] { return filter_book(state.range(0)); }, CalcCommand{calc_core::ReapplyFilter{0}});
}
BENCHMARK(BM_ReapplyFilter_1MRows_OneBatch)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A values filter of 1,000 entries chosen for column A of an AutoFilter
// over 1M rows of two texts, as the filter panel's OK sends it: the request
// text through dispatch to the whole reply text (the rows it hides and
// shows), two lists taken in turn so that rows change at every run. The
// data and the lists are those of the workbook's own filter benchmark
// (bench/sortfilter) and of LibreOffice's database-range filter refresh that
// bench/sortfilter/compare_libreoffice.py times beside this one: the same
// rows hidden on both sides, end to end.
void BM_SetFilterColumn_1M_Values1k_Protocol(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t r = 0; r < rows; ++r)
      (void)doc.workbook.set_input(CellCoord{SheetId{0}, r, c}, (c == 0 ? "item" : "code-") + std::to_string(mix(r + c) % 5000));
  (void)doc.workbook.end_batch();
  (void)doc.workbook.set_auto_filter(SheetId{0}, model_sheet::AutoFilter{0, 0, rows - 1, 1, {}});
  CalcHost host(std::move(doc), calc_core::dispatch::kUndoLimit);
  std::string requests[2];
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> values;
    for (int i = 0; i < 1000; ++i) values.push_back("ITEM" + std::to_string(i * 3 + k));
    calc_core::SetFilterColumn cmd{0, 0, model_sheet::sortfilter::Filter{model_sheet::sortfilter::Filter::Values{values}}};
    requests[k] = R"({"type":"apply","command":)" + calc_core::command_text(CalcCommand{std::move(cmd)}) + "}";
  }
  int k = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reply = calc_core::dispatch::dispatch(host, requests[k]);
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    if (!reply.starts_with(R"({"ok":)")) {
      state.SkipWithError(reply.substr(0, 200).c_str());
      break;
    }
    bytes = std::max(bytes, reply.size());
    { auto gone = std::move(reply); }
    k ^= 1;
    state.ResumeTiming();
  }
  state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SetFilterColumn_1M_Values1k_Protocol)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The value list of a filter column of 100,000 distinct texts, as the
// filter panel asks for it, written as its JSON reply.
void BM_FilterValues_100kDistinct_WithReply(benchmark::State& state) {
  CalcDocument doc;
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  doc.workbook.begin_batch();
  (void)doc.workbook.set_input(CellCoord{SheetId{0}, 0, 0}, "Key");
  for (std::uint32_t r = 1; r <= rows; ++r) (void)doc.workbook.set_input(CellCoord{SheetId{0}, r, 0}, "item " + std::to_string(r));
  (void)doc.workbook.end_batch();
  (void)doc.workbook.set_auto_filter(SheetId{0}, model_sheet::AutoFilter{0, 0, rows, 0, {}});
  for (auto _ : state) {
    auto values = doc.filter_values(SheetId{0}, 0);
    auto text = codec::json::write(*values);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FilterValues_100kDistinct_WithReply)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
