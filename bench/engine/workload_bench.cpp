// The recalculation workloads of the engine's speed table, each named by
// what it does: a 100k chain (full recalculation, an edit of its head,
// entering it), a grid of =left+up (300 x 300, 1,000 x 100, 100 x 1,000),
// 10,000 exact VLOOKUPs into 100k rows (full, an edit of one key), 1,000
// two-criteria SUMIFS over 100k rows (full, an edit of one source cell), a
// column of =A{r}/SUM(A:A) (the load, an edit of column A), a spill of whole
// columns re-laid on an edit of its source and a chain entered from the top.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"

namespace engine_formula {
namespace {

constexpr SheetId S0{0};

CellCoord cell(std::uint32_t row, std::uint32_t col) { return CellCoord{S0, row, col}; }

void set(Engine& e, std::uint32_t row, std::uint32_t col, const std::string& text) {
  if (!e.set_input(cell(row, col), text)) std::abort();
}

Engine chain(std::uint32_t n) {
  Engine e;
  e.begin_batch();
  set(e, 0, 0, "1");
  for (std::uint32_t r = 1; r < n; ++r) set(e, r, 0, "=A" + std::to_string(r) + "+1");
  e.end_batch();
  return e;
}

void BM_ChainFullRecalc(benchmark::State& state) {
  Engine e = chain(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(e.recalc_all().changed.size());
}
BENCHMARK(BM_ChainFullRecalc)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ChainEnterFormulas(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Engine e = chain(n);
    benchmark::DoNotOptimize(e.value(cell(n - 1, 0)));
  }
}
BENCHMARK(BM_ChainEnterFormulas)->Arg(100'000)->Unit(benchmark::kMillisecond);

Engine grid(std::uint32_t rows, std::uint32_t cols) {
  Engine e;
  e.begin_batch();
  set(e, 0, 0, "1");
  auto name = [](std::uint32_t r, std::uint32_t c) {
    return ast::col_to_letters(c) + std::to_string(r + 1);
  };
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (r == 0 && c == 0) continue;
      std::string f = "=";
      if (r == 0) {
        f += name(r, c - 1);
      } else if (c == 0) {
        f += name(r - 1, c);
      } else {
        f += name(r, c - 1) + "+" + name(r - 1, c);
      }
      set(e, r, c, f);
    }
  }
  e.end_batch();
  return e;
}

// The square grid beside a tall and a wide one of as many cells.
void BM_GridLeftUpFullRecalc(benchmark::State& state) {
  Engine e = grid(static_cast<std::uint32_t>(state.range(0)),
                  static_cast<std::uint32_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(e.recalc_all().changed.size());
}
BENCHMARK(BM_GridLeftUpFullRecalc)
    ->Args({300, 300})
    ->Args({1'000, 100})
    ->Args({100, 1'000})
    ->Unit(benchmark::kMillisecond);

// A: keys 1..rows shuffled, B: "v<key>"; D1..D<lookups>: =VLOOKUP(C{r},
// $A$1:$B$rows,2,FALSE) with C the keys looked up.
Engine vlookups(std::uint32_t rows, std::uint32_t lookups) {
  Engine e;
  std::mt19937 rng(1);
  std::vector<std::uint32_t> keys(rows);
  for (std::uint32_t i = 0; i < rows; ++i) keys[i] = i + 1;
  std::shuffle(keys.begin(), keys.end(), rng);
  const std::string table = "$A$1:$B$" + std::to_string(rows);
  e.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    set(e, r, 0, std::to_string(keys[r]));
    set(e, r, 1, "v" + std::to_string(keys[r]));
  }
  for (std::uint32_t r = 0; r < lookups; ++r) {
    set(e, r, 2, std::to_string(1 + rng() % rows));
    set(e, r, 3, "=VLOOKUP(C" + std::to_string(r + 1) + "," + table + ",2,FALSE)");
  }
  e.end_batch();
  return e;
}

void BM_Vlookup10kInto100kFullRecalc(benchmark::State& state) {
  Engine e = vlookups(100'000, 10'000);
  for (auto _ : state) benchmark::DoNotOptimize(e.recalc_all().changed.size());
}
BENCHMARK(BM_Vlookup10kInto100kFullRecalc)->Unit(benchmark::kMillisecond);

void BM_Vlookup10kInto100kEditKeyCell(benchmark::State& state) {
  Engine e = vlookups(100'000, 10'000);
  std::uint32_t v = 0;
  for (auto _ : state) {
    // A key of the table's column: every lookup reads it.
    set(e, 500, 0, std::to_string(200'000 + (++v % 2)));
  }
}
BENCHMARK(BM_Vlookup10kInto100kEditKeyCell)->Unit(benchmark::kMillisecond);

// A: 100k numbers, B: one of 50 group texts; E1..E1000: =SUMIFS(A:A,A:A,
// ">"&D{r},B:B,"g"&(r mod 50)) with 50 distinct thresholds in D.
Engine sumifs(std::uint32_t rows, std::uint32_t formulas) {
  Engine e;
  std::mt19937 rng(2);
  e.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    set(e, r, 0, std::to_string(rng() % 1000));
    set(e, r, 1, "g" + std::to_string(rng() % 50));
  }
  for (std::uint32_t r = 0; r < formulas; ++r) {
    const std::string row = std::to_string(r + 1);
    set(e, r, 3, std::to_string((r % 50) * 20));
    set(e, r, 4, "=SUMIFS($A$1:$A$" + std::to_string(rows) + ",$A$1:$A$" +
                     std::to_string(rows) + ",\">\"&D" + row + ",$B$1:$B$" +
                     std::to_string(rows) + ",\"g" + std::to_string(r % 50) + "\")");
  }
  e.end_batch();
  return e;
}

void BM_Sumifs1000Over100kFullRecalc(benchmark::State& state) {
  Engine e = sumifs(100'000, 1'000);
  for (auto _ : state) benchmark::DoNotOptimize(e.recalc_all().changed.size());
}
BENCHMARK(BM_Sumifs1000Over100kFullRecalc)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sumifs1000Over100kEditSourceCell(benchmark::State& state) {
  Engine e = sumifs(100'000, 1'000);
  std::uint32_t v = 0;
  for (auto _ : state) set(e, 700, 0, std::to_string(++v % 1000));
}
BENCHMARK(BM_Sumifs1000Over100kEditSourceCell)->Unit(benchmark::kMillisecond)->Iterations(3);

// A column of shares: A1..A{rows} numbers, B{r} =A{r}/SUM(A:A), entered
// in one batch (the load), then an edit of one number of column A.
Engine shares(std::uint32_t rows) {
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < rows; ++r) {
    set(e, r, 0, std::to_string(r % 97 + 1));
    set(e, r, 1, "=A" + std::to_string(r + 1) + "/SUM(A:A)");
  }
  e.end_batch();
  return e;
}

void BM_SharesOfColumnSumLoad(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Engine e = shares(n);
    benchmark::DoNotOptimize(e.value(cell(n - 1, 1)));
  }
}
BENCHMARK(BM_SharesOfColumnSumLoad)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SharesOfColumnSumEditColumnA(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e = shares(n);
  std::uint32_t v = 0;
  for (auto _ : state) set(e, n / 2, 0, std::to_string(++v % 1000));
}
BENCHMARK(BM_SharesOfColumnSumEditColumnA)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A spill of five whole columns: G1 =E:A (5,242,880 cells) over n rows of
// stored cells in A:E, then an edit of one of its source cells.
void BM_WholeColumnSpillEditSource(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < n; ++r) {
    for (std::uint32_t c = 0; c < 5; ++c) set(e, r, c, std::to_string(r + c));
  }
  set(e, 0, 6, "=E:A");
  e.end_batch();
  std::uint32_t v = 0;
  for (auto _ : state) set(e, n / 2, 2, std::to_string(++v % 1000));
}
BENCHMARK(BM_WholeColumnSpillEditSource)->Arg(200)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A chain entered from its top: A1 =A2, then A2 =A3, ...
void BM_ChainEnteredTopDown(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Engine e;
    for (std::uint32_t r = 0; r < n; ++r) set(e, r, 0, "=A" + std::to_string(r + 2));
    benchmark::DoNotOptimize(e.value(cell(0, 0)));
  }
}
BENCHMARK(BM_ChainEnteredTopDown)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 formulas each reading its own tall range of columns A:B (rows
// 10r+1 .. 10r+2000, as lookups each into its own table would): the
// formulas that read one cell, asked of cells down column A.
void BM_DistinctTallRanges10kDependentsOfACell(benchmark::State& state) {
  DependencyGraph g;
  for (std::uint32_t r = 0; r < 10'000; ++r) {
    const RangeRef range(SheetId{0}, r * 10, 0, r * 10 + 1'999, 1);
    g.set_precedents(CellCoord{SheetId{0}, r, 5}, {Precedent{Precedent::Range{range}}});
  }
  std::uint32_t row = 0;
  for (auto _ : state) {
    row = (row + 7'919) % 100'000;
    benchmark::DoNotOptimize(g.direct_dependents(CellCoord{SheetId{0}, row, 0}).size());
  }
}
BENCHMARK(BM_DistinctTallRanges10kDependentsOfACell)->Unit(benchmark::kMicrosecond);

// Loading defined names one by one at the end of the list, as a workbook
// load does: n names, each a reference to its own cell.
void BM_LoadNames(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Engine e;
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto r = e.insert_name(SIZE_MAX, "n" + std::to_string(i), NameScope::workbook(),
                                   "=Sheet1!$A$" + std::to_string(i + 1));
      benchmark::DoNotOptimize(r.has_value());
    }
  }
}
BENCHMARK(BM_LoadNames)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Adding n empty sheets.
void BM_LoadSheets(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    Engine e;
    for (std::uint32_t i = 1; i < n; ++i) {
      benchmark::DoNotOptimize(e.add_sheet("S" + std::to_string(i)).has_value());
    }
  }
}
BENCHMARK(BM_LoadSheets)->Arg(10'000)->Arg(80'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace engine_formula

BENCHMARK_MAIN();
