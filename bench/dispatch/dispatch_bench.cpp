// The document protocol end to end: request text in, reply text out.
#include <benchmark/benchmark.h>

#include <string>

#include "calc_core/dispatch/dispatch.h"

namespace {

using calc_core::CalcDocument;
using calc_core::dispatch::CalcHost;
using calc_core::dispatch::dispatch;

// One setInput of a number into a cell no formula reads, on a sheet that
// already holds the previous inputs; the undo stack stays at its limit.
void BM_DispatchApplySetInputNoDependents(benchmark::State& state) {
  CalcHost host(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  std::uint32_t i = 0;
  for (auto _ : state) {
    const std::string request = R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":)" +
                                std::to_string(i % 1000) + R"(,"col":)" + std::to_string(i / 1000 % 50) +
                                R"(,"input":")" + std::to_string(i) + R"("}})";
    std::string reply = dispatch(host, request);
    benchmark::DoNotOptimize(reply);
    ++i;
  }
}
BENCHMARK(BM_DispatchApplySetInputNoDependents);

// The smallest round trip: a request with no members and its reply.
void BM_DispatchDocumentState(benchmark::State& state) {
  CalcHost host(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  for (auto _ : state) {
    std::string reply = dispatch(host, R"({"type":"documentState"})");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_DispatchDocumentState);

// An undo followed by its redo of one setInput.
void BM_DispatchUndoRedoSetInput(benchmark::State& state) {
  CalcHost host(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  (void)dispatch(host, R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0,"col":0,"input":"1"}})");
  for (auto _ : state) {
    std::string a = dispatch(host, R"({"type":"undo"})");
    std::string b = dispatch(host, R"({"type":"redo"})");
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_DispatchUndoRedoSetInput);

}  // namespace

namespace {

// A 1,000 x 20 block pasted from another program, as the page sends it (one
// {dr, dc, input} per cell: a third numbers, a third texts, a third decimals),
// then undone, so each round pastes into empty cells. The page's figure for
// the same block (key press to painted cells) is bench/paste-block.mjs.
void BM_DispatchPasteText_1000x20(benchmark::State& state) {
  std::string cells;
  for (int r = 0; r < 1000; ++r) {
    for (int c = 0; c < 20; ++c) {
      const std::string input = c % 3 == 0   ? std::to_string(r * 20 + c)
                                : c % 3 == 1 ? "item " + std::to_string(r) + "-" + std::to_string(c)
                                             : std::to_string((r + c) / 4.0);
      if (!cells.empty()) cells += ',';
      cells += R"({"dr":)" + std::to_string(r) + R"(,"dc":)" + std::to_string(c) + R"(,"input":")" + input + "\"}";
    }
  }
  const std::string request =
      R"({"type":"apply","command":{"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":{"sheet":0,"r0":0,"c0":0,"r1":999,"c1":19},"cells":[)" +
      cells + R"(],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1}})";
  CalcHost host(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reply = dispatch(host, request);
    bytes = reply.size();
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    (void)dispatch(host, R"({"type":"undo"})");
    state.ResumeTiming();
  }
  state.counters["request_bytes"] = static_cast<double>(request.size());
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DispatchPasteText_1000x20)->Unit(benchmark::kMillisecond);

}  // namespace
