// The whole load of an XLSX file from its bytes: a workbook of one sheet of
// 1M cells (100k rows of 10: 60 % numbers, 40 % shared strings out of 100k
// distinct texts, every tenth row styled), zipped like a saved file (about
// 8 MB). base_rss_mb is the process before the first load (the file's bytes
// made, everything else of the fixture freed); peak_rss_mb its high-water
// mark over the loads, each loaded workbook freed before the next. The
// second form gives the worksheet's used range ("dimension") as every
// writer does, which lets the reader size the cell table once; the third
// has a column of formulas in place of one of texts.
#include <benchmark/benchmark.h>

#include <string>

#include "rss.h"

#include <fmt/format.h>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/read.h"

namespace {

std::string rels(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

std::string rel(std::string_view id, std::string_view type, std::string_view target) {
  return fmt::format("<Relationship Id=\"{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/{}\" Target=\"{}\"/>",
                     id, type, target);
}

// With `formulas`, the last column holds =A{r}+B{r} with its cached value
// instead of a shared string.
std::string million_cells_file(bool dimension, bool formulas = false) {
  fmt_ooxml::Package pkg;
  auto put = [&](std::string_view name, std::string_view type, std::string data) {
    pkg.insert_part(*fmt_ooxml::PartName::make(name), std::string(type), std::move(data));
  };
  pkg.package_relationships_mut() = *fmt_ooxml::Relationships::parse(rels(rel("rId1", "officeDocument", "xl/workbook.xml")), "r");
  pkg.set_relationships(*fmt_ooxml::PartName::make("/xl/workbook.xml"),
                        *fmt_ooxml::Relationships::parse(rels(rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                                              rel("rId2", "styles", "styles.xml") +
                                                              rel("rId3", "sharedStrings", "sharedStrings.xml")),
                                                         "r"));
  put("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  put("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml",
      "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/></numFmts>"
      "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>");
  std::string sst = "<sst count=\"400000\" uniqueCount=\"100000\">";
  for (int i = 0; i < 100'000; ++i) fmt::format_to(std::back_inserter(sst), "<si><t>item {} of the list</t></si>", i * 7919 % 100'003);
  sst += "</sst>";
  put("/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml", std::move(sst));
  std::string x = dimension ? "<worksheet><dimension ref=\"A1:J100000\"/><sheetData>" : "<worksheet><sheetData>";
  x.reserve(48u << 20);
  for (int r = 1; r <= 100'000; ++r) {
    fmt::format_to(std::back_inserter(x), "<row r=\"{}\">", r);
    const char* s = r % 10 == 0 ? " s=\"1\"" : "";
    for (int c = 0; c < 10; ++c) {
      const char col = static_cast<char>('A' + c);
      if (formulas && c == 9) {
        fmt::format_to(std::back_inserter(x), "<c r=\"J{}\"{}><f>A{}+B{}</f><v>{}</v></c>", r, s, r, r,
                       r * 37 + (r * 7) % 1000 + r * 37 + 1013);
      } else if (c < 6) {
        fmt::format_to(std::back_inserter(x), "<c r=\"{}{}\"{}><v>{}.{}</v></c>", col, r, s, r * 37 + c * 1013,
                       (r * 7 + c) % 1000);
      } else {
        fmt::format_to(std::back_inserter(x), "<c r=\"{}{}\"{} t=\"s\"><v>{}</v></c>", col, r, s,
                       (r * 4 + c) % 100'000);
      }
    }
    x += "</row>";
  }
  x += "</sheetData></worksheet>";
  put("/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml", std::move(x));
  return *pkg.write();
}

void load(benchmark::State& state, const std::string& file, const char* aim = nullptr) {
  bench_rss::reset_peak();
  const double base = bench_rss::status_mb("VmRSS");
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(file);
    if (!loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    { auto gone = std::move(loaded); }
    state.ResumeTiming();
  }
  state.counters["zipped_mb"] = static_cast<double>(file.size()) / (1 << 20);
  state.counters["base_rss_mb"] = base;
  state.counters["peak_rss_mb"] = bench_rss::status_mb("VmHWM");
  if (aim) state.SetLabel(aim);
}

void BM_XlsxLoad_1MCells_8MBZipped(benchmark::State& state) {
  static const std::string file = million_cells_file(false);
  load(state, file);
}
BENCHMARK(BM_XlsxLoad_1MCells_8MBZipped)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XlsxLoad_1MCells_8MBZipped_DimensionGiven(benchmark::State& state) {
  static const std::string file = million_cells_file(true);
  load(state, file);
}
BENCHMARK(BM_XlsxLoad_1MCells_8MBZipped_DimensionGiven)->Unit(benchmark::kMillisecond)->Iterations(3);

// The workbook a user opens: numbers, short shared strings and one column of
// formulas, its dimension given.
void BM_XlsxLoad_1MCells_FormulaColumn(benchmark::State& state) {
  static const std::string file = million_cells_file(true, true);
  load(state, file, "aim <= 500 ms, peak <= 200 MB");
}
BENCHMARK(BM_XlsxLoad_1MCells_FormulaColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
