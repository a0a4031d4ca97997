// The per-cell style map under four layouts of 1,000,000 styled cells, no two
// neighbours in a row sharing a style: one column, ten columns, cells at
// random over the whole sheet, and a dense 1000 x 1000 block. For each: 1M
// reads at random styled cells, 1M writes of another style at random styled
// cells, one row inserted and one deleted near the top, and one column
// inserted left of the styled cells.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model_sheet/workbook/cell_style_map.h"

namespace {

using model_sheet::CellStyleMap;
using model_sheet::StyleId;

enum class Layout { OneColumn, TenColumns, Random, DenseBlock };

std::vector<std::pair<std::uint32_t, std::uint32_t>> cells_of(Layout layout) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  out.reserve(1'000'000);
  switch (layout) {
    case Layout::OneColumn:
      for (std::uint32_t r = 0; r < 1'000'000; ++r) out.emplace_back(r, 3);
      break;
    case Layout::TenColumns:
      for (std::uint32_t r = 0; r < 100'000; ++r)
        for (std::uint32_t c = 0; c < 10; ++c) out.emplace_back(r, c);
      break;
    case Layout::Random: {
      std::mt19937 rng(7);
      for (int i = 0; i < 1'000'000; ++i) out.emplace_back(rng() % 1'048'576, rng() % 16'384);
      break;
    }
    case Layout::DenseBlock:
      for (std::uint32_t r = 0; r < 1000; ++r)
        for (std::uint32_t c = 0; c < 1000; ++c) out.emplace_back(r, c);
      break;
  }
  return out;
}

StyleId style_of(std::uint32_t r, std::uint32_t c) {
  return 1 + (r * 3 + c) % 5;
}

struct Sheet {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  CellStyleMap map;
  std::vector<std::uint32_t> picks;  // positions in `cells`, in random order
};

Sheet sheet_of(Layout layout) {
  Sheet s;
  s.cells = cells_of(layout);
  for (const auto& [r, c] : s.cells) s.map.set(r, c, style_of(r, c));
  std::mt19937 rng(11);
  s.picks.resize(1'000'000);
  for (std::uint32_t& p : s.picks) p = static_cast<std::uint32_t>(rng() % s.cells.size());
  return s;
}

void read(benchmark::State& state, Layout layout) {
  const Sheet s = sheet_of(layout);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::uint32_t p : s.picks) sum += s.map.get(s.cells[p].first, s.cells[p].second);
    benchmark::DoNotOptimize(sum);
  }
}

void write(benchmark::State& state, Layout layout) {
  Sheet s = sheet_of(layout);
  StyleId next = 6;
  for (auto _ : state) {
    for (std::uint32_t p : s.picks) s.map.set(s.cells[p].first, s.cells[p].second, next);
    next = next == 6 ? 7 : 6;
  }
}

void shift(benchmark::State& state, Layout layout, engine_formula::StructuralOp::Kind kind) {
  const Sheet s = sheet_of(layout);
  const engine_formula::CellShift shift(engine_formula::StructuralOp{
      kind, kind == engine_formula::StructuralOp::Kind::InsertCols ? 0u : 5u, 1});
  for (auto _ : state) {
    CellStyleMap moved = s.map.shifted(shift);
    benchmark::DoNotOptimize(moved);
    state.PauseTiming();
    { CellStyleMap gone = std::move(moved); }
    state.ResumeTiming();
  }
}

// The same reads and writes on a hash map from cell to style, as a yardstick
// on the machine at hand.
void BM_HashMapReadWrite1M_Random(benchmark::State& state) {
  const Sheet s = sheet_of(Layout::Random);
  std::unordered_map<std::uint64_t, StyleId> map;
  for (const auto& [r, c] : s.cells) map[std::uint64_t{r} << 16 | c] = style_of(r, c);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::uint32_t p : s.picks) {
      const auto it = map.find(std::uint64_t{s.cells[p].first} << 16 | s.cells[p].second);
      sum += it == map.end() ? 0 : it->second;
    }
    for (std::uint32_t p : s.picks)
      map[std::uint64_t{s.cells[p].first} << 16 | s.cells[p].second] = 6;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_HashMapReadWrite1M_Random)->Unit(benchmark::kMillisecond);

void BM_StyleMapRead1M_OneColumn(benchmark::State& s) {
  read(s, Layout::OneColumn);
}
void BM_StyleMapRead1M_TenColumns(benchmark::State& s) {
  read(s, Layout::TenColumns);
}
void BM_StyleMapRead1M_Random(benchmark::State& s) {
  read(s, Layout::Random);
}
void BM_StyleMapRead1M_DenseBlock(benchmark::State& s) {
  read(s, Layout::DenseBlock);
}
void BM_StyleMapWrite1M_OneColumn(benchmark::State& s) {
  write(s, Layout::OneColumn);
}
void BM_StyleMapWrite1M_TenColumns(benchmark::State& s) {
  write(s, Layout::TenColumns);
}
void BM_StyleMapWrite1M_Random(benchmark::State& s) {
  write(s, Layout::Random);
}
void BM_StyleMapWrite1M_DenseBlock(benchmark::State& s) {
  write(s, Layout::DenseBlock);
}
using Kind = engine_formula::StructuralOp::Kind;
void BM_StyleMapInsertRow_OneColumn(benchmark::State& s) {
  shift(s, Layout::OneColumn, Kind::InsertRows);
}
void BM_StyleMapInsertRow_TenColumns(benchmark::State& s) {
  shift(s, Layout::TenColumns, Kind::InsertRows);
}
void BM_StyleMapInsertRow_Random(benchmark::State& s) {
  shift(s, Layout::Random, Kind::InsertRows);
}
void BM_StyleMapInsertRow_DenseBlock(benchmark::State& s) {
  shift(s, Layout::DenseBlock, Kind::InsertRows);
}
void BM_StyleMapDeleteRow_OneColumn(benchmark::State& s) {
  shift(s, Layout::OneColumn, Kind::DeleteRows);
}
void BM_StyleMapDeleteRow_TenColumns(benchmark::State& s) {
  shift(s, Layout::TenColumns, Kind::DeleteRows);
}
void BM_StyleMapDeleteRow_Random(benchmark::State& s) {
  shift(s, Layout::Random, Kind::DeleteRows);
}
void BM_StyleMapDeleteRow_DenseBlock(benchmark::State& s) {
  shift(s, Layout::DenseBlock, Kind::DeleteRows);
}
void BM_StyleMapInsertColumn_OneColumn(benchmark::State& s) {
  shift(s, Layout::OneColumn, Kind::InsertCols);
}
void BM_StyleMapInsertColumn_TenColumns(benchmark::State& s) {
  shift(s, Layout::TenColumns, Kind::InsertCols);
}
void BM_StyleMapInsertColumn_Random(benchmark::State& s) {
  shift(s, Layout::Random, Kind::InsertCols);
}
void BM_StyleMapInsertColumn_DenseBlock(benchmark::State& s) {
  shift(s, Layout::DenseBlock, Kind::InsertCols);
}

BENCHMARK(BM_StyleMapRead1M_OneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapRead1M_TenColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapRead1M_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapRead1M_DenseBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapWrite1M_OneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapWrite1M_TenColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapWrite1M_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapWrite1M_DenseBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertRow_OneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertRow_TenColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertRow_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertRow_DenseBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapDeleteRow_OneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapDeleteRow_TenColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapDeleteRow_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapDeleteRow_DenseBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertColumn_OneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertColumn_TenColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertColumn_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleMapInsertColumn_DenseBlock)->Unit(benchmark::kMillisecond);

}  // namespace
