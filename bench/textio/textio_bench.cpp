// Text files at size: a 100 MB CSV of 1,000,000 records of 10 fields
// (numbers, short texts, quoted texts with separators and doubled quotes,
// dates) decoded, split, previewed, opened as a document and exported.
// With MOLVANE_TEXTIO_CSV set the file is also written there, so that
// compare_libreoffice.py times LibreOffice on the same bytes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "calc_core/document/text_files.h"
#include "model_sheet/textio/textio.h"
#include "model_sheet/workbook/workbook.h"

namespace {

namespace textio = model_sheet::textio;

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

constexpr std::uint32_t kRows = 1'000'000;

// About 100 bytes a record.
const std::string& csv() {
  static const std::string text = [] {
    std::string s;
    s.reserve(std::size_t{kRows} * 104);
    for (std::uint32_t r = 0; r < kRows; ++r) {
      const std::uint32_t a = mix(r), b = mix(r + 7), c = mix(r * 3 + 1);
      s += std::to_string(r);
      s += ',';
      s += std::to_string(a % 100000);
      s += '.';
      s += std::to_string(a % 100);
      s += ",item-";
      s += std::to_string(b % 5000);
      s += ",\"Müller, \"\"Hans\"\"\",";
      s += std::to_string(c % 1000);
      s += ",code";
      s += std::to_string(a % 97);
      s += ',';
      s += std::to_string(1 + b % 28) + "/" + std::to_string(1 + c % 12) + "/20" + std::to_string(10 + a % 15);
      s += ",-";
      s += std::to_string(b % 1000);
      s += ".5,Straße ";
      s += std::to_string(c % 300);
      s += ",end-of-record\r\n";
    }
    if (const char* path = std::getenv("MOLVANE_TEXTIO_CSV")) std::ofstream(path, std::ios::binary) << s;
    return s;
  }();
  return text;
}

textio::TextImportOptions comma() {
  textio::TextImportOptions o;
  o.split = textio::Delimited{.comma = true};
  return o;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1e3;
}

void BM_Decode_100MB_Utf8(benchmark::State& state) {
  const std::string& bytes = csv();
  for (auto _ : state) benchmark::DoNotOptimize(textio::decode_text(bytes, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetLabel("aim >= 1 GB/s");
}
BENCHMARK(BM_Decode_100MB_Utf8)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Decode_100MB_Windows1252(benchmark::State& state) {
  const std::string& bytes = csv();
  for (auto _ : state) benchmark::DoNotOptimize(textio::decode_text(bytes, textio::TextEncoding::Windows1252));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode_100MB_Windows1252)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Split_100MB_1Mx10(benchmark::State& state) {
  const std::string& text = csv();
  std::size_t held = 0, records = 0;
  for (auto _ : state) {
    const textio::Records r = textio::split_records(text, comma());
    held = r.memory_bytes();
    records = r.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["held_per_text_byte"] = static_cast<double>(held) / static_cast<double>(text.size());
  state.counters["records"] = static_cast<double>(records);
  state.SetLabel("aim >= 150 MB/s, held <= 3x the text");
}
BENCHMARK(BM_Split_100MB_1Mx10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SplitPreview_8Rows_100MB(benchmark::State& state) {
  const std::string& text = csv();
  for (auto _ : state) benchmark::DoNotOptimize(textio::split_preview(text, comma(), 8));
  state.SetLabel("aim <= 5 ms at any size");
}
BENCHMARK(BM_SplitPreview_8Rows_100MB)->Unit(benchmark::kMicrosecond);

// An unterminated qualifier at the start: the preview still reads one field.
void BM_SplitPreview_8Rows_QuoteBomb_100MB(benchmark::State& state) {
  const std::string text = "\"" + csv();
  for (auto _ : state) benchmark::DoNotOptimize(textio::split_preview(text, comma(), 8));
}
BENCHMARK(BM_SplitPreview_8Rows_QuoteBomb_100MB)->Unit(benchmark::kMillisecond);

void BM_OpenText_1Mx10(benchmark::State& state) {
  const std::string& text = csv();
  for (auto _ : state) {
    auto opened = calc_core::CalcDocument::open_text(text, "big.csv", comma());
    if (!opened) state.SkipWithError("the import failed");
    benchmark::DoNotOptimize(opened);
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.SetLabel("aim <= 10 s");
}
BENCHMARK(BM_OpenText_1Mx10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ToCsv_1Mx10(benchmark::State& state) {
  auto opened = calc_core::CalcDocument::open_text(csv(), "big.csv", comma());
  if (!opened) {
    state.SkipWithError("the import failed");
    return;
  }
  const auto& doc = opened->document;
  const textio::CsvOptions options{U',', false, false};
  for (auto _ : state) {
    auto out = doc.save_csv(doc.workbook.sheets().front().first, options);
    if (!out) state.SkipWithError("the export failed");
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows * 10, benchmark::Counter::kIsRate);
  state.SetLabel("aim >= 2M cells/s");
}
BENCHMARK(BM_ToCsv_1Mx10)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same export of a sheet whose cells were stored column by column, as
// typing down each column stores them: the cells are not met in the order
// they were stored and are looked up one by one.
void BM_ToCsv_100kx10_StoredByColumn(benchmark::State& state) {
  constexpr std::uint32_t kShortRows = 100'000;
  model_sheet::Workbook wb;
  const auto sheet = wb.sheets().front().first;
  wb.begin_batch();
  for (std::uint32_t c = 0; c < 10; ++c)
    for (std::uint32_t r = 0; r < kShortRows; ++r) {
      const std::uint32_t a = mix(r * 10 + c);
      auto v = c % 2 ? engine_formula::Value::from_text("item-" + std::to_string(a % 5000))
                     : engine_formula::Value::number(static_cast<double>(a % 100000) / 100);
      if (!wb.set_content({sheet, r, c}, engine_formula::CellContent::constant(std::move(v))))
        state.SkipWithError("a cell was refused");
    }
  wb.end_batch();
  const textio::CsvOptions options{U',', false, false};
  for (auto _ : state) {
    auto out = wb.to_csv(sheet, options);
    if (!out) state.SkipWithError("the export failed");
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kShortRows * 10, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToCsv_100kx10_StoredByColumn)->Unit(benchmark::kMillisecond);

}  // namespace
