// An edit as the page sends it: the request text through dispatch, the
// edit, its recalculation and the whole reply text (the patch of every
// changed cell). Each benchmark reports the reply's size per changed cell
// beside its aim.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <string>

#include "calc_core/dispatch/dispatch.h"

namespace {

using calc_core::CalcDocument;
using calc_core::SheetId;
using calc_core::dispatch::CalcHost;
using calc_core::dispatch::dispatch;
using calc_core::dispatch::release_reply;

constexpr std::uint32_t kChainRows = 100'000;

// A1 a number, A2 =A1+1, A3 =A2+1, … down `rows` rows.
CalcDocument chain_document(std::uint32_t rows) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  (void)doc.workbook.set_input({SheetId{0}, 0, 0}, "1");
  for (std::uint32_t r = 1; r < rows; ++r)
    (void)doc.workbook.set_input({SheetId{0}, r, 0}, "=A" + std::to_string(r) + "+1");
  (void)doc.workbook.end_batch();
  return doc;
}

std::string set_head(std::uint32_t value) {
  return R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0,"col":0,"input":")" +
         std::to_string(value) + R"("}})";
}

void report(benchmark::State& state, std::size_t bytes, std::size_t cells, const char* aim) {
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(cells);
  state.SetLabel(aim);
}

// The page faults of the process so far: a request that writes its reply
// into fresh memory faults each of its pages in. A benchmark's counter is
// their count a request over its run, the first request (which faults in
// what the later ones reuse) included.
double page_faults() {
  rusage usage{};
  (void)getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// The aim of a chain's edit: 30 ms at 100,000 rows, and a longer chain no
// dearer a cell (four times as long, four times the time).
std::string chain_aim(std::uint32_t rows, int requests) {
  const std::uint64_t ms = std::uint64_t{30} * requests * rows / kChainRows;
  return "aim <= " + std::to_string(ms) + " ms for " + (requests == 1 ? "the request" : "the two requests");
}

// setInput at the head of the chain: every one of its cells changes and is
// in the reply. Each reply is let go through release_reply, as the program
// lets a reply go once it has been sent.
void BM_DispatchSetInputChainHead(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  CalcHost host(chain_document(rows), calc_core::dispatch::kUndoLimit);
  std::uint32_t i = 2;
  std::size_t bytes = 0;
  const double faults = page_faults();
  for (auto _ : state) {
    std::string reply = dispatch(host, set_head(i++));
    bytes = reply.size();
    benchmark::DoNotOptimize(reply);
    release_reply(std::move(reply));
  }
  state.counters["page_faults"] = benchmark::Counter(page_faults() - faults, benchmark::Counter::kAvgIterations);
  report(state, bytes, rows, chain_aim(rows, 1).c_str());
}
BENCHMARK(BM_DispatchSetInputChainHead)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

// The same edit undone and redone: two requests, each with the whole chain.
// Counters `undo_ms` and `redo_ms` give each request's own time. Each reply
// is let go before the next request, as the program sends one before it
// reads the next (two replies held at once would take fresh memory where
// one reuses the last one's).
void BM_DispatchUndoRedoChainHead(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  CalcHost host(chain_document(rows), calc_core::dispatch::kUndoLimit);
  (void)dispatch(host, set_head(7));
  std::size_t bytes = 0;
  Clock::duration undo{}, redo{};
  const double faults = page_faults();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    {
      std::string a = dispatch(host, R"({"type":"undo"})");
      benchmark::DoNotOptimize(a);
      release_reply(std::move(a));
    }
    const Clock::time_point between = Clock::now();
    std::string b = dispatch(host, R"({"type":"redo"})");
    bytes = b.size();
    benchmark::DoNotOptimize(b);
    release_reply(std::move(b));
    undo += between - start;
    redo += Clock::now() - between;
  }
  report(state, bytes, rows, chain_aim(rows, 2).c_str());
  const auto ms = [&](Clock::duration d) {
    return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count() /
                              static_cast<double>(state.iterations()));
  };
  state.counters["page_faults"] = benchmark::Counter(page_faults() - faults, benchmark::Counter::kAvgIterations);
  state.counters["undo_ms"] = ms(undo);
  state.counters["redo_ms"] = ms(redo);
}
BENCHMARK(BM_DispatchUndoRedoChainHead)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

// Undoing the clearing of 100,000 plain numbers (A1:A100000 = 1..100000):
// the reply lists each number again.
void BM_DispatchUndoClear_100kPlainNumbers(benchmark::State& state) {
  CalcDocument doc;
  doc.workbook.begin_batch();
  for (std::uint32_t r = 0; r < kChainRows; ++r)
    (void)doc.workbook.set_input({SheetId{0}, r, 0}, std::to_string(r + 1));
  (void)doc.workbook.end_batch();
  CalcHost host(std::move(doc), calc_core::dispatch::kUndoLimit);
  (void)dispatch(host,
                 R"({"type":"apply","command":{"type":"clearRange","sheet":0,"r0":0,"c0":0,"r1":99999,"c1":0}})");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string undone = dispatch(host, R"({"type":"undo"})");
    bytes = undone.size();
    state.PauseTiming();
    std::string redone = dispatch(host, R"({"type":"redo"})");
    benchmark::DoNotOptimize(redone);
    state.ResumeTiming();
    benchmark::DoNotOptimize(undone);
  }
  report(state, bytes, kChainRows, "aim <= 40 bytes per changed plain number");
}
BENCHMARK(BM_DispatchUndoClear_100kPlainNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
