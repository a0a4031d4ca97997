// Pictures: a row inserted near the top of a sheet with 100,000 rows of
// their own height and 500 two-cell pictures placed Move or Fixed (each
// picture's rectangle is taken before the edit and laid out again after it:
// one layout of prefix sums serves them all), beside the same insert without
// pictures; the growth of the undo stack over 200 moves of one of 20
// pictures of 5 MB each (the entries share the image bytes); and the
// "sheetPictures" reply of those 20 pictures, in bytes of reply per second.
// Beside them, 5,000 pictures over 50 images of 20 kB: the file opened and
// saved (each image read and written once) and their "sheetPictures" reply
// (each image carried once).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <string>
#include <string_view>
#include <vector>

#include "calc_core/dispatch/entry.h"
#include "calc_core/document/document.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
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

// 5,000 pictures on the first sheet, picture i showing image i % 50, each
// image of 20 kB in bytes of its own per picture (as pictures inserted one
// by one have them).
constexpr std::uint32_t kManyPictures = 5'000;
constexpr std::uint32_t kImages = 50;
constexpr std::size_t kImageBytes = 20'000;

std::vector<Picture> many_pictures() {
  std::vector<Picture> list;
  for (std::uint32_t i = 0; i < kManyPictures; ++i) {
    Picture p;
    p.anchor = ChartAnchor{ChartAnchor::OneCell{{i % 100, i / 100 * 5, 0, 0}, 60 * 9525, 40 * 9525}};
    std::vector<std::uint8_t> bytes(kImageBytes);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>((k * 131 + i % kImages * 7) >> 2);
    p.media = core_model::Media("image/png", std::move(bytes));
    list.push_back(std::move(p));
  }
  return list;
}

const std::string& many_pictures_file() {
  static const std::string file = [] {
    Workbook wb;
    (void)wb.set_pictures(kSheet, many_pictures());
    auto saved = fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
    return saved ? *saved : std::string();
  }();
  return file;
}

constexpr double kDistinctMB = static_cast<double>(kImages * kImageBytes) / (1 << 20);

// The heap the open workbook holds is about the distinct images' bytes.
void BM_Open_5000PicturesOver50Images(benchmark::State& state) {
  const std::string& file = many_pictures_file();
  double heap = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    auto loaded = fmt_xlsx::read::read_with_context(file);
    if (!loaded || loaded->workbook.pictures(loaded->workbook.sheets().front().first).size() != kManyPictures)
      state.SkipWithError("the file did not open with its pictures");
    heap = static_cast<double>(heap_in_use() - before) / (1 << 20);
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["heap_MB"] = heap;
  state.SetLabel(fmt::format("aim: <= 200 ms, heap <= 4 x the {:.2f} MB of images", kDistinctMB));
}
BENCHMARK(BM_Open_5000PicturesOver50Images)->Unit(benchmark::kMillisecond);

// Saving writes each image once: the file is about the distinct images.
void BM_Save_5000PicturesOver50Images(benchmark::State& state) {
  Workbook wb;
  (void)wb.set_pictures(kSheet, many_pictures());
  std::size_t size = 0;
  for (auto _ : state) {
    auto saved = fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
    if (!saved) state.SkipWithError("the save failed");
    size = saved ? saved->size() : 0;
    benchmark::DoNotOptimize(saved);
  }
  state.counters["file_MB"] = static_cast<double>(size) / (1 << 20);
  state.SetLabel(fmt::format("aim: <= 200 ms, file <= 2 x the {:.2f} MB of images", kDistinctMB));
}
BENCHMARK(BM_Save_5000PicturesOver50Images)->Unit(benchmark::kMillisecond);

// The reply names each picture's image and carries each image once.
void BM_SheetPictures_5000PicturesOver50Images(benchmark::State& state) {
  CalcHost host(calc_core::CalcDocument{}, calc_core::dispatch::kUndoLimit);
  (void)host.document().workbook.set_pictures(kSheet, many_pictures());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string reply = send(host, R"({"type":"sheetPictures","sheet":0})");
    size = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_MB"] = static_cast<double>(size) / (1 << 20);
  state.SetLabel("aim: <= 20 ms, reply <= 2 x the images' base64 text");
}
BENCHMARK(BM_SheetPictures_5000PicturesOver50Images)->Unit(benchmark::kMillisecond);

}  // namespace
