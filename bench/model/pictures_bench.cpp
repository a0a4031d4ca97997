// Pictures: a row inserted near the top of a sheet with 100,000 rows of
// their own height and 500 two-cell pictures placed Move or Fixed (each
// picture's rectangle is taken before the edit and laid out again after it:
// one layout of prefix sums serves them all), beside the same insert without
// pictures; the growth of the undo stack over 200 moves of one of 20
// pictures of 5 MB each (the entries share the image bytes); and the
// "sheetPictures" reply of those 20 pictures, in bytes of reply per second.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <string_view>
#include <vector>

#include "calc_core/dispatch/entry.h"
#include "calc_core/document/document.h"
#include "model_sheet/workbook/workbook.h"

namespace {

using namespace model_sheet;
using calc_core::dispatch::CalcHost;
using picture::ChartAnchor;
using picture::Picture;

constexpr SheetId kSheet{0};

Workbook tall_sheet(std::uint32_t pictures) {
  Workbook wb;
  RowInfo r;
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    r.height = 10.0 + i % 17;
    (void)wb.set_row_info(kSheet, i * 3, r);
  }
  std::vector<Picture> list;
  for (std::uint32_t i = 0; i < pictures; ++i) {
    Picture p;
    const std::uint32_t row = 100 + i * 500;
    p.anchor = ChartAnchor{ChartAnchor::TwoCell{{i % 50, row, 9525, 9525}, {i % 50 + 3, row + 20, 0, 0}}};
    p.edit_as = i % 2 ? picture::Placement::Move : picture::Placement::Fixed;
    p.media = core_model::Media("image/png", {1, 2, 3, 4});
    list.push_back(std::move(p));
  }
  if (!list.empty()) (void)wb.set_pictures(kSheet, std::move(list));
  return wb;
}

// The insert is timed; deleting the row again restores the sheet untimed.
void insert_row(benchmark::State& state, std::uint32_t pictures) {
  Workbook wb = tall_sheet(pictures);
  for (auto _ : state) {
    auto r = wb.insert_rows(kSheet, 5, 1);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    auto back = wb.delete_rows(kSheet, 5, 1);
    benchmark::DoNotOptimize(back);
    state.ResumeTiming();
  }
}
void BM_InsertRow_100kRowHeights_500MoveFixedPictures(benchmark::State& state) { insert_row(state, 500); }
void BM_InsertRow_100kRowHeights_NoPictures(benchmark::State& state) { insert_row(state, 0); }
BENCHMARK(BM_InsertRow_100kRowHeights_500MoveFixedPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRow_100kRowHeights_NoPictures)->Unit(benchmark::kMillisecond);

std::string send(CalcHost& host, std::string_view request) { return calc_core::dispatch::dispatch(host, request); }

// 20 pictures of 5 MB each on the first sheet.
CalcHost photo_host() {
  CalcHost host(calc_core::CalcDocument{}, calc_core::dispatch::kUndoLimit);
  std::vector<Picture> list;
  for (std::uint32_t i = 0; i < 20; ++i) {
    Picture p;
    p.anchor = ChartAnchor{ChartAnchor::OneCell{{i, i * 30, 0, 0}, 640 * 9525, 480 * 9525}};
    std::vector<std::uint8_t> bytes(5u << 20);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 31 + i);
    p.media = core_model::Media("image/jpeg", std::move(bytes));
    list.push_back(std::move(p));
  }
  (void)host.document().workbook.set_pictures(kSheet, std::move(list));
  return host;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// Each iteration makes the pictures, then (timed) 200 moves of the first
// one; the counter is the heap the 200 undo entries hold, in MB.
void BM_UndoGrowth_200Moves_20x5MBPictures(benchmark::State& state) {
  double grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CalcHost host = photo_host();
    const std::size_t before = heap_in_use();
    state.ResumeTiming();
    for (int i = 0; i < 200; ++i)
      benchmark::DoNotOptimize(send(host, R"({"type":"apply","command":{"type":"setPictureAnchor","sheet":0,"id":1,"anchor":{"type":"oneCell","from":{"col":)" +
                                              std::to_string(i % 40) + R"(,"row":3},"width":6096000,"height":4572000}}})"));
    state.PauseTiming();
    grown = static_cast<double>(heap_in_use() - before) / (1 << 20);
    if (host.undo_depth() != 200) state.SkipWithError("the moves were not all recorded");
    state.ResumeTiming();
  }
  state.counters["undo_MB"] = grown;
}
BENCHMARK(BM_UndoGrowth_200Moves_20x5MBPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SheetPictures_20x5MBPictures(benchmark::State& state) {
  CalcHost host = photo_host();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reply = send(host, R"({"type":"sheetPictures","sheet":0})");
    bytes += reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SheetPictures_20x5MBPictures)->Unit(benchmark::kMillisecond);

}  // namespace
