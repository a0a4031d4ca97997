// Parsing, record reading and writing of a few MB of JSON, and base64 of a
// few MB of bytes; the workload size is in each benchmark's name.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec/json.h"

namespace {

namespace cj = codec::json;

struct Cell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string input;
  std::uint32_t style = 0;
  std::optional<double> width;
  static constexpr auto json =
      cj::members("Cell", cj::required("row", &Cell::row), cj::required("col", &Cell::col),
                  cj::defaulted("input", &Cell::input).skip_if_empty(),
                  cj::defaulted("style", &Cell::style).skip_if_default(),
                  cj::optional("width", &Cell::width).skip_if_empty());
};

struct Sheet {
  std::string name;
  std::vector<Cell> cells;
  static constexpr auto json =
      cj::members("Sheet", cj::required("name", &Sheet::name), cj::required("cells", &Sheet::cells));
};

Sheet make_sheet(std::size_t cells) {
  Sheet s{"Data \"quoted\"", {}};
  for (std::size_t i = 0; i < cells; ++i) {
    Cell c{static_cast<std::uint32_t>(i / 16), static_cast<std::uint32_t>(i % 16), {}, 0, std::nullopt};
    switch (i % 4) {
      case 0: c.input = "=SUM(A1:B" + std::to_string(i) + ")"; break;
      case 1: c.input = std::to_string(i * 1.25); break;
      case 2: c.input = "text with \"quotes\" and \u00e9"; c.style = 3; break;
      default: c.width = 12.5 + static_cast<double>(i % 7); break;
    }
    s.cells.push_back(std::move(c));
  }
  return s;
}

// About 4 MB of text.
constexpr std::size_t kCells = 80000;

const std::string& sheet_text() {
  static const std::string text = [] {
    auto t = cj::write(make_sheet(kCells));
    return t ? *t : std::string();
  }();
  return text;
}

void BM_JsonParse_4MB(benchmark::State& state) {
  const std::string& text = sheet_text();
  for (auto _ : state) {
    auto v = cj::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse_4MB);

void BM_JsonReadRecords_80000Cells(benchmark::State& state) {
  const std::string& text = sheet_text();
  for (auto _ : state) {
    auto s = cj::read<Sheet>(text);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadRecords_80000Cells);

void BM_JsonWriteRecords_80000Cells(benchmark::State& state) {
  Sheet sheet = make_sheet(kCells);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto t = cj::write(sheet);
    bytes = t ? t->size() : 0;
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonWriteRecords_80000Cells);

void BM_JsonWriteNumbers_100000(benchmark::State& state) {
  std::vector<double> numbers;
  for (int i = 0; i < 100000; ++i) numbers.push_back(i * 0.37 + 1e-3 * i);
  for (auto _ : state) {
    auto t = cj::write(numbers);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_JsonWriteNumbers_100000);

std::vector<std::uint8_t> bytes_4mb() {
  std::vector<std::uint8_t> b(4 << 20);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return b;
}

void BM_Base64Encode_4MB(benchmark::State& state) {
  auto bytes = bytes_4mb();
  for (auto _ : state) {
    auto t = codec::base64::encode(bytes);
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64Encode_4MB);

void BM_Base64Decode_4MB(benchmark::State& state) {
  auto text = codec::base64::encode(bytes_4mb());
  for (auto _ : state) {
    auto b = codec::base64::decode(text);
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode_4MB);

}  // namespace
