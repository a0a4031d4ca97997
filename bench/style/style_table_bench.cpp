// Interning speed: a loaded file interns every styled cell, mostly styles the
// table already holds.
#include <benchmark/benchmark.h>

#include <vector>

#include "model_sheet/style/style_table.h"

namespace {

using namespace model_sheet;

std::vector<CellStyle> distinct_styles(int count) {
  std::vector<CellStyle> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    CellStyle s;
    s.font.font = core_model::FontFace::named(i % 3 == 0 ? "Arial" : "Calibri");
    s.font.size = core_model::FontSize{static_cast<std::uint32_t>(800 + (i % 20) * 50)};
    s.font.bold = (i & 1) != 0;
    s.fill =
        Fill::solid(core_model::Color::theme(core_model::ThemeColorSlot::Accent1, (i / 20) * 0.01));
    s.borders.bottom = BorderSide{BorderStyle::Thin, core_model::Color::auto_()};
    s.number_format = i % 2 ? "0.00" : "General";
    out.push_back(std::move(s));
  }
  return out;
}

// 1M interns over 1k distinct styles, in a scattered order.
void BM_StyleIntern_1M_over_1k(benchmark::State& state) {
  const auto styles = distinct_styles(1000);
  for (auto _ : state) {
    StyleTable table;
    std::uint32_t x = 1;
    for (int i = 0; i < 1'000'000; ++i) {
      x = x * 1664525u + 1013904223u;
      benchmark::DoNotOptimize(table.intern(styles[(x >> 8) % styles.size()]));
    }
    benchmark::DoNotOptimize(table.len());
  }
}
BENCHMARK(BM_StyleIntern_1M_over_1k)->Unit(benchmark::kMillisecond);

}  // namespace
