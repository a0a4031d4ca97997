// A pivot cache of 1M records by 8 fields (four text fields referenced by
// index, four number fields written as values) with one pivot table on it,
// loaded from its file and saved again. model_mb is what the loaded
// workbook holds (resident size after the load minus before it), peak_rss_mb
// the high-water mark over the load above the same base; the aims are a
// load within 3 s with a peak of at most 3 times the model, a save within
// 2 s. `bench_xlsx_pivot --write FILE` writes the file for
// bench/xlsx/pivot_vs_libreoffice.sh instead.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "rss.h"

namespace {

constexpr int kRecords = 1'000'000;

std::string rels(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

std::string rel(std::string_view id, std::string_view type, std::string_view target) {
  return fmt::format("<Relationship Id=\"{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/{}\" Target=\"{}\"/>",
                     id, type, target);
}

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Text fields and their item counts.
struct TextField {
  std::string_view name;
  int items;
};
constexpr TextField kTexts[] = {{"Region", 10}, {"Product", 100}, {"Channel", 3}, {"Code", 1000}};

std::string pivot_file() {
  fmt_ooxml::Package pkg;
  auto put = [&](std::string_view name, std::string_view type, std::string data) {
    pkg.insert_part(*fmt_ooxml::PartName::make(name), std::string(type), std::move(data));
  };
  auto set_rels = [&](std::string_view part, const std::string& body) {
    pkg.set_relationships(*fmt_ooxml::PartName::make(part), *fmt_ooxml::Relationships::parse(rels(body), "r"));
  };
  pkg.package_relationships_mut() =
      *fmt_ooxml::Relationships::parse(rels(rel("rId1", "officeDocument", "xl/workbook.xml")), "r");
  set_rels("/xl/workbook.xml", rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                   rel("rId2", "worksheet", "worksheets/sheet2.xml") +
                                   rel("rId3", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"));
  put("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      fmt::format("<workbook xmlns=\"{}\" xmlns:r=\"{}\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                  "<sheet name=\"Pivot\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                  "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId3\"/></pivotCaches></workbook>",
                  kMain, kRelNs));
  const std::string_view sheet_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  // The source range is named but not filled: the cache is what is measured.
  put("/xl/worksheets/sheet1.xml", sheet_type, fmt::format("<worksheet xmlns=\"{}\"><sheetData/></worksheet>", kMain));
  put("/xl/worksheets/sheet2.xml", sheet_type, fmt::format("<worksheet xmlns=\"{}\"><sheetData/></worksheet>", kMain));
  set_rels("/xl/worksheets/sheet2.xml", rel("rId1", "pivotTable", "../pivotTables/pivotTable1.xml"));

  std::string def = fmt::format(
      "<pivotCacheDefinition xmlns=\"{}\" xmlns:r=\"{}\" r:id=\"rId1\" recordCount=\"{}\">"
      "<cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:H{}\" sheet=\"Data\"/></cacheSource>"
      "<cacheFields count=\"8\">",
      kMain, kRelNs, kRecords, kRecords + 1);
  for (const TextField& t : kTexts) {
    def += fmt::format("<cacheField name=\"{}\" numFmtId=\"0\"><sharedItems count=\"{}\">", t.name, t.items);
    for (int i = 0; i < t.items; ++i) def += fmt::format("<s v=\"{} {}\"/>", t.name, i);
    def += "</sharedItems></cacheField>";
  }
  for (std::string_view n : {"Year", "Qty", "Price", "Amount"}) {
    def += fmt::format(
        "<cacheField name=\"{}\" numFmtId=\"0\"><sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" "
        "containsNumber=\"1\"/></cacheField>",
        n);
  }
  def += "</cacheFields></pivotCacheDefinition>";
  put("/xl/pivotCache/pivotCacheDefinition1.xml",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml", std::move(def));
  set_rels("/xl/pivotCache/pivotCacheDefinition1.xml", rel("rId1", "pivotCacheRecords", "pivotCacheRecords1.xml"));

  std::string records = fmt::format("<pivotCacheRecords xmlns=\"{}\" count=\"{}\">", kMain, kRecords);
  records.reserve(std::size_t{kRecords} * 90);
  for (int r = 0; r < kRecords; ++r) {
    fmt::format_to(std::back_inserter(records),
                   "<r><x v=\"{}\"/><x v=\"{}\"/><x v=\"{}\"/><x v=\"{}\"/><n v=\"{}\"/><n v=\"{}\"/><n v=\"{}.{}\"/>"
                   "<n v=\"{}.5\"/></r>",
                   r % 10, (r * 7) % 100, r % 3, (r * 13) % 1000, 2020 + r % 5, 1 + r % 50, r % 997, r % 100,
                   r % 100'000);
  }
  records += "</pivotCacheRecords>";
  put("/xl/pivotCache/pivotCacheRecords1.xml",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml", std::move(records));

  std::string table = fmt::format(
      "<pivotTableDefinition xmlns=\"{}\" name=\"Sales\" cacheId=\"1\" dataCaption=\"Values\">"
      "<location ref=\"A3:E14\" firstHeaderRow=\"1\" firstDataRow=\"2\" firstDataCol=\"1\"/><pivotFields count=\"8\">",
      kMain);
  table += "<pivotField axis=\"axisRow\" showAll=\"0\"><items count=\"11\">";
  for (int i = 0; i < 10; ++i) table += fmt::format("<item x=\"{}\"/>", i);
  table += "<item t=\"default\"/></items></pivotField>";
  table += "<pivotField showAll=\"0\"/><pivotField axis=\"axisCol\" showAll=\"0\"><items count=\"4\">"
           "<item x=\"0\"/><item x=\"1\"/><item x=\"2\"/><item t=\"default\"/></items></pivotField>";
  table += "<pivotField showAll=\"0\"/><pivotField showAll=\"0\"/><pivotField showAll=\"0\"/>"
           "<pivotField showAll=\"0\"/><pivotField dataField=\"1\" showAll=\"0\"/></pivotFields>"
           "<rowFields count=\"1\"><field x=\"0\"/></rowFields><colFields count=\"1\"><field x=\"2\"/></colFields>"
           "<dataFields count=\"1\"><dataField name=\"Sum of Amount\" fld=\"7\"/></dataFields></pivotTableDefinition>";
  put("/xl/pivotTables/pivotTable1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml",
      std::move(table));
  return *pkg.write();
}

const std::string& file() {
  static const std::string f = pivot_file();
  return f;
}

void BM_PivotLoad_1MRecords8Fields(benchmark::State& state) {
  const std::string& bytes = file();
  double model = 0;
  bench_rss::reset_peak();
  const double base = bench_rss::status_mb("VmRSS");
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(bytes);
    if (!loaded || loaded->workbook.pivot_caches.empty()) state.SkipWithError("load failed");
    state.PauseTiming();
    // Freed heap handed back first, so that the size is what the workbook holds.
    malloc_trim(0);
    model = bench_rss::status_mb("VmRSS") - base;
    { auto gone = std::move(loaded); }
    state.ResumeTiming();
  }
  const double peak = bench_rss::status_mb("VmHWM") - base;
  state.counters["zipped_mb"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["model_mb"] = model;
  state.counters["peak_mb"] = peak;
  state.counters["peak_per_model"] = model > 0 ? peak / model : 0;
  state.SetLabel("aim <= 3 s, peak <= 3x model");
}
BENCHMARK(BM_PivotLoad_1MRecords8Fields)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PivotSave_1MRecords8Fields(benchmark::State& state) {
  auto loaded = fmt_xlsx::read::read_with_context(file());
  if (!loaded) {
    state.SkipWithError("load failed");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
    if (!saved) state.SkipWithError("save failed");
    size = saved ? saved->size() : 0;
    benchmark::DoNotOptimize(saved);
  }
  state.counters["saved_mb"] = static_cast<double>(size) / (1 << 20);
  state.SetLabel("aim <= 2 s");
}
BENCHMARK(BM_PivotSave_1MRecords8Fields)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    std::ofstream(argv[2], std::ios::binary) << file();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
