// The two value operations on every hot path: compare (sorting, lookups) and
// format_general (every number shown or converted to text).
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine_formula/value/value.h"

namespace {

using engine_formula::Value;

// The seed is fixed, so each call and each run gets the same numbers and results can be compared
// between runs.
std::vector<Value> random_numbers(std::size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<Value> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = d(rng);
    v.push_back(Value::number(x));
  }
  return v;
}

// Eight random letters a to z per text. Without `ascii`, the two UTF-8 bytes of é follow them, so
// a text is 10 bytes long and its only non-ASCII character comes last.
std::vector<Value> random_texts(std::size_t n, bool ascii) {
  std::mt19937_64 rng(11);
  std::vector<Value> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string s;
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<char>('a' + rng() % 26));
    if (!ascii) s += "\xc3\xa9";
    v.push_back(Value::from_text(std::move(s)));
  }
  return v;
}

// Walks `v` in overlapping neighbour pairs and wraps by masking instead of dividing, which needs
// `v.size()` to be a power of two. With 4096 elements, i = 4095 compares element 4095 with element
// 0.
void run_compare_pairs(benchmark::State& state, const std::vector<Value>& v) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Value& a = v[i & (v.size() - 1)];
    const Value& b = v[(i + 1) & (v.size() - 1)];
    benchmark::DoNotOptimize(engine_formula::value::compare(a, b));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CompareNumbers(benchmark::State& state) {
  run_compare_pairs(state, random_numbers(4096));
}
BENCHMARK(BM_CompareNumbers);

void BM_CompareNumbersNearTies(benchmark::State& state) {
  auto v = random_numbers(4096);
  // Pair every number with its neighbouring double: only the decimal
  // rounding can tell them apart.
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    const double x = *v[i].if_number();
    // Replaces the odd elements with the next double above their even neighbour. The pairs then
    // alternate: 0 and 1 are near ties, 1 and 2 are unrelated numbers.
    v[i + 1] = Value::number(std::nextafter(x, HUGE_VAL));
  }
  run_compare_pairs(state, v);
}
BENCHMARK(BM_CompareNumbersNearTies);

void BM_CompareTextsAscii(benchmark::State& state) { run_compare_pairs(state, random_texts(4096, true)); }
BENCHMARK(BM_CompareTextsAscii);

void BM_CompareTextsUnicode(benchmark::State& state) {
  run_compare_pairs(state, random_texts(4096, false));
}
BENCHMARK(BM_CompareTextsUnicode);

void BM_SortNumbers(benchmark::State& state) {
  const auto base = random_numbers(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Each iteration must sort a fresh copy, or all but the first would get sorted input. The copy
    // is inside the timed loop and counts towards the result.
    auto v = base;
    std::sort(v.begin(), v.end(), [](const Value& a, const Value& b) {
      auto r = engine_formula::value::compare(a, b);
      // An empty compare result counts as "not less".
      return r && *r < 0;
    });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortNumbers)->Arg(100000);

void BM_FormatGeneral(benchmark::State& state, double scale) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> d(0, scale);
  std::vector<double> xs(4096);
  // Filled before the loop so that drawing random numbers isn't timed; the 4096 entries also allow
  // the mask used below.
  for (double& x : xs) x = d(rng);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine_formula::value::format_general(xs[i++ & (xs.size() - 1)]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FormatGeneral, Fractions, 1.0);
BENCHMARK_CAPTURE(BM_FormatGeneral, Large, 1e20);

void BM_FormatGeneralIntegers(benchmark::State& state) {
  std::size_t i = 0;
  // Cycles through the whole numbers 0 to 999999.
  for (auto _ : state) benchmark::DoNotOptimize(engine_formula::value::format_general(static_cast<double>(i++ % 1000000)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatGeneralIntegers);

}  // namespace
