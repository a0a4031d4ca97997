// Rendering cells with a mix of codes (through the parsed-code cache) and
// recognising a mix of typed inputs, one million of each per iteration.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/numfmt/entry.h"
#include "engine_formula/numfmt/format.h"

namespace {

using namespace engine_formula;

constexpr std::array<std::string_view, 12> kCodes = {
    "General", "0.00", "#,##0", "#,##0.00", "0%", "0.00E+00", "# ?/?", "m/d/yyyy",
    "h:mm:ss AM/PM", R"("$"#,##0.00_);\("$"#,##0.00\))", "[Red]0.0;[Blue](0.0)", "d-mmm-yy"};

void BM_RenderMixedCodes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<double>(i % 100000) * 1.37 - 5000;
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = values[i];
      const std::string_view code = kCodes[i % kCodes.size()];
      const double x = code.find_first_of("dhm") != std::string_view::npos && v < 0 ? -v : v;
      const auto r = numfmt::format_cell(code, x);
      if (r) total += r->text.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_RenderMixedCodes)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One cell rendered with a code of "0" and then n thousands separators.
void BM_RenderCodeWithManySeparators(benchmark::State& state) {
  const std::string code = "0" + std::string(static_cast<std::size_t>(state.range(0)), ',');
  for (auto _ : state) benchmark::DoNotOptimize(numfmt::format_cell(code, 1234567.0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RenderCodeWithManySeparators)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RecognizeMixedInputs(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::array<std::string, 12> forms = {"1234", "1,234.5", "12.5%", "$1,234", "1 3/4",
                                             "3/15/2024", "15.3.2024", "Mar 15, 2024", "10:30 PM",
                                             "3/15/2024 10:30", "hello", "1.5E3"};
  std::vector<std::string> inputs(n);
  for (std::size_t i = 0; i < n; ++i) inputs[i] = forms[i % forms.size()];
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const std::string& s : inputs)
      if (entry::recognize_in_year(s, 2024)) ++hits;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_RecognizeMixedInputs)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The General text of a million numbers of one kind: short decimals as typed
// (5040.5), long ones as computed (1/3 steps), whole numbers, and numbers
// that need the scientific form.
void BM_GeneralText(benchmark::State& state, int kind) {
  constexpr std::size_t kCount = 1000000;
  std::vector<double> values(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto n = static_cast<double>(i % 100000);
    values[i] = kind == 0 ? n * 10 + 0.5 : kind == 1 ? n / 3 + 0.1 : kind == 2 ? n * 7 : (n + 1) * 1.37e-9;
  }
  for (auto _ : state) {
    std::size_t total = 0;
    for (const double v : values) total += numfmt::general(v).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}
BENCHMARK_CAPTURE(BM_GeneralText, ShortDecimals1M, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeneralText, LongDecimals1M, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeneralText, WholeNumbers1M, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeneralText, Scientific1M, 3)->Unit(benchmark::kMillisecond);

}  // namespace
