// Reading a "pasteRange" command of 100,000 clip cells (about 4 MB of text)
// from its text, with the peak of memory taken while reading reported beside
// the text's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "calc_core/command/all.h"

namespace {

// Live and peak bytes of every allocation of this program.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note(std::size_t n) {
  const std::size_t now = g_live.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  note(n);
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  g_live.fetch_sub(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

std::string paste_text(std::size_t cells) {
  std::string out =
      R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":{"sheet":0,"r0":0,"c0":0,"r1":99999,"c1":9},)"
      R"("mode":"all","cut":false,"repeatRows":1,"repeatCols":1,"cells":[)";
  for (std::size_t i = 0; i < cells; ++i) {
    if (i) out += ',';
    const std::size_t r = i / 10, c = i % 10;
    out += R"({"dr":)" + std::to_string(r) + R"(,"dc":)" + std::to_string(c) + R"(,"input":")";
    out += c % 3 == 0 ? "=A" + std::to_string(r + 1) + "*2+B" + std::to_string(r + 1) : "item " + std::to_string(i);
    out += R"(","style":)" + std::to_string(i % 7) + "}";
  }
  out += "]}";
  return out;
}

void BM_ReadPasteRange_100kClipCells(benchmark::State& state) {
  const std::string text = paste_text(100'000);
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = g_live.load();
    g_peak.store(before);
    auto cmd = calc_core::read_command_text(text);
    if (!cmd) state.SkipWithError(cmd.error().message.c_str());
    benchmark::DoNotOptimize(cmd);
    peak = std::max(peak, g_peak.load() - before);
  }
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_over_text"] = static_cast<double>(peak) / static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPasteRange_100kClipCells)->Unit(benchmark::kMillisecond);

}  // namespace
