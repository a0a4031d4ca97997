// Parsing and printing 1,000,000 formulas drawn from ten templates of the
// kinds sheets are full of (sums, lookups, conditions, cross-sheet and
// whole-column references), each instance with its own cell addresses.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/transform.h"

namespace {

using namespace engine_formula;

// Builds one shared list of formula texts and one shared list of parsed trees, then times parsing,
// parsing with spans, printing and reference shifting over them. Each benchmark fetches its list
// before its timed loop, so building it is not measured. One iteration walks the whole list, which
// is why the rate is iterations times this count. The last benchmark stands apart and parses a
// single very long formula.
constexpr int kFormulas = 1'000'000;

const std::vector<std::string>& formulas() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    out.reserve(kFormulas);
    for (int i = 0; i < kFormulas; ++i) {
      // Rows run from 2 to 5001, so r - 1 below is at least 1. Because 10 divides 5000, the texts
      // repeat every 5,000 entries: i = 8 and i = 5008 both give r = 10 and "=(A10-A9)/A9%".
      const int r = 2 + i % 5000;
      switch (i % 10) {
        case 0: out.push_back(fmt::format("=SUM(B{}:B{})", r, r + 20)); break;
        case 1: out.push_back(fmt::format("=A{}*B{}+C{}", r, r, r)); break;
        case 2: out.push_back(fmt::format("=IF(D{}>0,D{}*1.2,\"none\")", r, r)); break;
        case 3: out.push_back(fmt::format("=VLOOKUP($A{},Prices!$A$2:$D$500,3,FALSE)", r)); break;
        case 4: out.push_back(fmt::format("=ROUND(AVERAGE(C{}:H{}),2)", r, r)); break;
        case 5: out.push_back(fmt::format("='Q1 Data'!B{}-'Q1 Data'!C{}", r, r)); break;
        case 6: out.push_back(fmt::format("=SUMIFS(Sales!D:D,Sales!A:A,A{},Sales!B:B,\">=\"&B{})", r, r)); break;
        case 7: out.push_back(fmt::format("=IFERROR(INDEX(E:E,MATCH(F{},G:G,0)),0)", r)); break;
        case 8: out.push_back(fmt::format("=(A{}-A{})/A{}%", r, r - 1, r - 1)); break;
        case 9: out.push_back(fmt::format("=A{}&\" \"&UPPER(B{})&TEXT(C{},\"0.00\")", r, r, r)); break;
      }
    }
    return out;
  }();
  return all;
}

// Parsed once on the first call, which also builds the texts if no benchmark has yet; later
// callers share the same const trees.
const std::vector<Expr>& trees() {
  static const std::vector<Expr> all = [] {
    std::vector<Expr> out;
    out.reserve(kFormulas);
    for (const std::string& f : formulas()) {
      auto e = parser::parse(f);
      // A text that does not parse still takes a slot, as a default Expr, so the size stays at
      // kFormulas and the item counts hold.
      out.push_back(e ? std::move(*e) : Expr());
    }
    return out;
  }();
  return all;
}

void BM_ParseTemplates(benchmark::State& state) {
  const auto& all = formulas();
  for (auto _ : state) {
    for (const std::string& f : all) {
      // The result lives inside the loop body, so destroying it is part of the measured time.
      auto e = parser::parse(f);
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_ParseTemplates)->Name("BM_ParseTemplates/1000000")->Unit(benchmark::kMillisecond);

void BM_ParseWithSpansTemplates(benchmark::State& state) {
  const auto& all = formulas();
  for (auto _ : state) {
    for (const std::string& f : all) {
      auto e = parser::parse_with_spans(f);
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_ParseWithSpansTemplates)
    ->Name("BM_ParseWithSpansTemplates/1000000")
    ->Unit(benchmark::kMillisecond);

void BM_PrintTemplates(benchmark::State& state) {
  const auto& all = trees();
  for (auto _ : state) {
    for (const Expr& e : all) {
      std::string text = e.to_string();
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_PrintTemplates)->Name("BM_PrintTemplates/1000000")->Unit(benchmark::kMillisecond);

void BM_InsertRowsTemplates(benchmark::State& state) {
  const auto& all = trees();
  const CellShift shift(StructuralOp{StructuralOp::Kind::InsertRows, 100, 3});
  for (auto _ : state) {
    for (const Expr& e : all) {
      // The source tree is const and the result is a separate Expr, so every iteration starts from
      // the same references.
      Expr out = transform::adjust_references_shift(e, "Sheet1", "Sheet1", shift);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_InsertRowsTemplates)
    ->Name("BM_InsertRowsTemplates/1000000")
    ->Unit(benchmark::kMillisecond);

void BM_ParseFlatChain(benchmark::State& state) {
  std::string text = "=1";
  // Starts at 1 because "=1" is already the first operand: an argument of 3 gives "=1+A1+A1".
  for (int i = 1; i < state.range(0); ++i) text += "+A1";
  for (auto _ : state) {
    auto e = parser::parse(text);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ParseFlatChain)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
