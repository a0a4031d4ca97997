// Whole-document requests and large snapshots through the protocol: a 64x32
// block and the 2048x2048 maximum block of a dense 100k-cell sheet, and the
// recovery copy and snapshot load of a 1M-cell workbook.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "calc_core/dispatch/dispatch.h"
#include "codec/json.h"

namespace {

namespace ef = engine_formula;
using calc_core::CalcDocument;
using calc_core::dispatch::CalcHost;
using calc_core::dispatch::dispatch;

// rows x cols constants from A1, 60 % numbers and 40 % texts of 1,000
// distinct ones.
std::unique_ptr<CalcHost> host_with(std::uint32_t rows, std::uint32_t cols) {
  // The cells go straight into the workbook in one batch, not through dispatch, so no request text
  // is parsed while the sheet is being built.
  auto host = std::make_unique<CalcHost>(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  auto& wb = host->document().workbook;
  wb.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      // The column picks the kind: in each ten columns the first six hold numbers and the last
      // four texts, so the 60/40 split holds when `cols` is a multiple of ten. Row 2, column 3
      // gets 23.5; row 1, column 6 gets "text 13".
      ef::Value v = c % 10 < 6 ? ef::Value::number(r * 10.0 + c + 0.5)
                               : ef::Value::from_text(fmt::format("text {}", (r * 7 + c) % 1000));
      (void)wb.set_content(ef::CellCoord{ef::SheetId{0}, r, c},
                           ef::CellContent::constant(std::move(v)));
    }
  }
  (void)wb.end_batch();
  return host;
}

// The figure is the high-water mark of the whole process, so it takes in the building of the
// workbook and any benchmark run before this one, and it never falls from one benchmark to the
// next.
void peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so the division yields MiB.
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Built on the first call and kept until exit, so the benchmarks that share it must leave its
// cells as they are. They call it before their loops, which keeps the build out of the timing.
CalcHost& dense_100k() {
  static const std::unique_ptr<CalcHost> host = host_with(1000, 100);
  return *host;
}

void BM_DispatchSnapshot_64x32Block_Dense100kCellSheet(benchmark::State& state) {
  CalcHost& host = dense_100k();
  // Both corners are included: rows 500 to 563 are 64 and columns 40 to 71 are 32, all inside the
  // filled 1000 x 100 area.
  const std::string request = R"({"type":"snapshot","sheet":0,"r0":500,"c0":40,"r1":563,"c1":71})";
  for (auto _ : state) {
    std::string reply = dispatch(host, request);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_DispatchSnapshot_64x32Block_Dense100kCellSheet)->Unit(benchmark::kMicrosecond);

void BM_DispatchSnapshot_2048x2048MaxBlock_Dense100kCellSheet(benchmark::State& state) {
  CalcHost& host = dense_100k();
  // The block spans 4,194,304 positions, of which only the 100,000 in its top left corner hold
  // content.
  const std::string request = R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":2047,"c1":2047})";
  for (auto _ : state) {
    std::string reply = dispatch(host, request);
    benchmark::DoNotOptimize(reply);
  }
  peak_memory(state);
}
BENCHMARK(BM_DispatchSnapshot_2048x2048MaxBlock_Dense100kCellSheet)->Unit(benchmark::kMillisecond);

// Shared by the recovery benchmark and, as the source of the JSON, by the load benchmark; once
// built it counts towards the peak memory of both.
CalcHost& million() {
  static const std::unique_ptr<CalcHost> host = host_with(100'000, 10);
  return *host;
}

void BM_DispatchRecoverySnapshot_1MCellWorkbook(benchmark::State& state) {
  CalcHost& host = million();
  for (auto _ : state) {
    std::string reply = dispatch(host, R"({"type":"recoverySnapshot"})");
    benchmark::DoNotOptimize(reply);
  }
  peak_memory(state);
}
BENCHMARK(BM_DispatchRecoverySnapshot_1MCellWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DispatchLoadSnapshotJson_1MCellWorkbook(benchmark::State& state) {
  std::string json;
  {
    CalcHost& source = million();
    json = calc_core::dispatch::dispatch(source, R"({"type":"saveSnapshotJson"})");
  }
  // The reply's "json" member is the request's "json" member as it stands.
  const std::string_view head = R"({"ok":{"type":"snapshotJson",)";
  // Cuts off the head and the two closing braces, then closes the request with one:
  // {"ok":{"type":"snapshotJson","json":X}} becomes {"type":"loadSnapshotJson","json":X}. This
  // rests on the reply starting with exactly `head`, with nothing after "json".
  const std::string request = R"({"type":"loadSnapshotJson",)" +
                              json.substr(head.size(), json.size() - head.size() - 2) + "}";
  // One host takes all the loads, so only the first of them meets a newly made document.
  CalcHost host(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  for (auto _ : state) {
    std::string reply = dispatch(host, request);
    benchmark::DoNotOptimize(reply);
  }
  peak_memory(state);
}
BENCHMARK(BM_DispatchLoadSnapshotJson_1MCellWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
