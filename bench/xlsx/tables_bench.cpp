// Structured references in files: 200,000 cell formulas over 100 tables
// (2,000 data rows each, side by side in two columns of tables). The remap
// alone is timed both ways: on load, each file-form tree takes the display
// form of the table holding its cell (found through the sheet's index); on
// save, the reverse. The whole load and save of the file are timed beside.
//
//   bench_xlsx_tables                 the benchmarks
//   bench_xlsx_tables make OUT.xlsx   writes the file, for
//                                     bench/xlsx/vs_libreoffice.sh OUT.xlsx
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine_formula/parser/parser.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/write.h"

namespace {

namespace mt = model_sheet::tables;
using engine_formula::Expr;

constexpr std::uint32_t kTables = 100;
constexpr std::uint32_t kRows = 2'000;  // data rows a table; one formula each

struct Cell {
  std::uint32_t row, col;
  Expr tree;
};

// Table k lies in rows (k / 2) * (kRows + 2) + header, columns 0-2 or 4-6.
mt::Table table_at(std::uint32_t k) {
  const std::uint32_t r0 = (k / 2) * (kRows + 2), c0 = (k % 2) * 4;
  mt::Table t = mt::Table::make(k + 1, fmt::format("Sales{}", k), r0, c0, r0 + kRows, c0 + 2, {"Qty", "Price", "Amount"});
  t.columns[2].calculated_formula = "[@Qty]*[@Price]";
  return t;
}

model_sheet::Workbook book() {
  model_sheet::Workbook wb;
  const auto s = wb.sheets().front().first;
  std::vector<mt::Table> list;
  for (std::uint32_t k = 0; k < kTables; ++k) list.push_back(table_at(k));
  (void)wb.set_tables(s, list);
  wb.begin_batch();
  for (const mt::Table& t : list) {
    (void)wb.set_input({s, t.r0, t.c0}, "Qty");
    (void)wb.set_input({s, t.r0, t.c0 + 1}, "Price");
    (void)wb.set_input({s, t.r0, t.c0 + 2}, "Amount");
    for (std::uint32_t r = t.r0 + 1; r <= t.r1; ++r) {
      (void)wb.set_input({s, r, t.c0}, std::to_string(r % 17));
      (void)wb.set_input({s, r, t.c0 + 1}, std::to_string(r % 5));
      (void)wb.set_input({s, r, t.c0 + 2}, "=[@Qty]*[@Price]");
    }
  }
  (void)wb.end_batch();
  return wb;
}

std::vector<Cell> cells(bool file_form) {
  std::vector<Cell> out;
  out.reserve(kTables * kRows);
  for (std::uint32_t k = 0; k < kTables; ++k) {
    const mt::Table t = table_at(k);
    const std::string text = file_form ? fmt::format("=Sales{0}[[#This Row],[Qty]]*Sales{0}[[#This Row],[Price]]", k)
                                       : std::string("=[@Qty]*[@Price]");
    const Expr tree = *engine_formula::parser::parse(text);
    for (std::uint32_t r = t.r0 + 1; r <= t.r1; ++r) out.push_back({r, t.c0 + 2, tree});
  }
  return out;
}

void remap(benchmark::State& state, bool to_display) {
  std::vector<mt::Table> list;
  for (std::uint32_t k = 0; k < kTables; ++k) list.push_back(table_at(k));
  const fmt_xlsx::tables::TableIndex index(list);
  const std::vector<Cell> input = cells(!to_display);
  for (auto _ : state) {
    std::size_t mapped = 0;
    for (const Cell& c : input) {
      if (!fmt_xlsx::tables::has_structured(c.tree)) continue;
      const mt::Table* t = index.at(c.row, c.col);
      const std::optional<std::string_view> ctx = t ? std::optional<std::string_view>(t->name) : std::nullopt;
      Expr out = fmt_xlsx::tables::map_structured(
          c.tree, ctx, to_display ? &fmt_xlsx::tables::to_display_refs : &fmt_xlsx::tables::to_file_refs);
      benchmark::DoNotOptimize(out);
      ++mapped;
    }
    state.counters["formulas"] = static_cast<double>(mapped);
  }
  state.SetLabel("aim <= 200 ms");
}

void BM_TablesRemapOnLoad_200kFormulas_100Tables(benchmark::State& state) { remap(state, true); }
BENCHMARK(BM_TablesRemapOnLoad_200kFormulas_100Tables)->Unit(benchmark::kMillisecond);

void BM_TablesRemapOnSave_200kFormulas_100Tables(benchmark::State& state) { remap(state, false); }
BENCHMARK(BM_TablesRemapOnSave_200kFormulas_100Tables)->Unit(benchmark::kMillisecond);

void BM_TablesSaveAndLoad_200kFormulas_100Tables(benchmark::State& state) {
  const model_sheet::Workbook wb = book();
  for (auto _ : state) {
    auto bytes = fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
    auto back = fmt_xlsx::read::read_with_context(*bytes);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_TablesSaveAndLoad_200kFormulas_100Tables)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
    auto bytes = fmt_xlsx::write::write_with_context(book(), fmt_xlsx::XlsxContext{});
    if (!bytes) return 1;
    std::ofstream(argv[2], std::ios::binary) << *bytes;
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
