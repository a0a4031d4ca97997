// Drawings in files: one sheet whose drawing holds 5,000 pictures over 50
// image parts of 20 kB each and 200 charts (3 series of 100 points), loaded
// whole. The counters give the pictures and charts read, the distinct image
// buffers they hold (each image part read once), the resident memory the load
// adds and the heap the loaded workbook holds, to set beside the 1 MB of
// distinct image bytes.
// And a workbook of 1,000 charts, 20 on each of 50 sheets (3 series of 100
// points over the sheet's own cells), loaded whole; `bench_xlsx_drawings make
// OUT.xlsx` writes it for drawings_libreoffice.py, which times LibreOffice's
// load of the same file.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/picture/picture.h"
#include "rss.h"

namespace {

constexpr std::size_t kImages = 50, kPictures = 5'000, kCharts = 200;
constexpr std::uint32_t kChartSheets = 50, kChartsPerSheet = 20;

// The heap's bytes in use (small blocks and mapped ones) in MiB: what the
// loaded workbook holds, without the pages the allocator keeps.
double heap_in_use_mb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// 101 rows of 4 columns on `s` (a header row, a label column, three number
// columns) and the chart the grid proposes for them on sheet `name`.
core_model::chart::Chart chart_data(model_sheet::Workbook& wb, engine_formula::SheetId s, std::string_view name) {
  std::vector<std::vector<core_model::chart::CellClass>> grid(101, std::vector<core_model::chart::CellClass>(4));
  for (std::uint32_t r = 0; r <= 100; ++r) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      const std::string text = r == 0 ? fmt::format("S{}", c) : fmt::format("{}", r * 10 + c);
      (void)wb.set_input(engine_formula::CellCoord{s, r, c}, text);
      grid[r][c] = r == 0 || c == 0 ? core_model::chart::CellClass::Other : core_model::chart::CellClass::Number;
    }
  }
  return *core_model::chart::Chart::from_range(name, 0, 0, grid);
}

// The file: the workbook saved with 50 pictures and 200 charts, then its
// drawing replaced by one whose 5,000 pictures name the 50 image parts in
// turn, as a file of another program may.
std::string drawing_file() {
  model_sheet::Workbook wb;
  const engine_formula::SheetId s = wb.sheets().front().first;
  const auto proposed = chart_data(wb, s, "Sheet1");
  std::vector<model_sheet::chart::ChartObject> charts;
  for (std::uint32_t i = 0; i < kCharts; ++i) {
    model_sheet::chart::ChartObject c;
    c.anchor = model_sheet::chart::ChartAnchor{model_sheet::chart::ChartAnchor::TwoCell{{i % 20, i, 0, 0}, {i % 20 + 5, i + 10, 0, 0}}};
    c.chart = proposed;
    charts.push_back(std::move(c));
  }
  (void)wb.set_charts(s, std::move(charts));
  std::mt19937 rng(7);
  std::vector<model_sheet::picture::Picture> pictures;
  for (std::size_t i = 0; i < kImages; ++i) {
    std::vector<std::uint8_t> bytes(20'000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    model_sheet::picture::Picture p;
    p.anchor = model_sheet::chart::ChartAnchor{model_sheet::chart::ChartAnchor::OneCell{{1, 1, 0, 0}, 9525, 9525}};
    p.media = core_model::Media("image/png", std::move(bytes));
    pictures.push_back(std::move(p));
  }
  (void)wb.set_pictures(s, std::move(pictures));
  auto saved = fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
  auto pkg = fmt_ooxml::Package::open(*saved);
  const auto drawing = *fmt_ooxml::PartName::make("/xl/drawings/drawing1.xml");
  std::string xml = pkg->part(drawing)->data;
  const std::size_t first_pic = xml.find("<xdr:oneCellAnchor>");
  const std::size_t end = xml.rfind("</xdr:wsDr>");
  std::string pics;
  for (std::size_t i = 0; i < kPictures; ++i) {
    // The images' relationships follow the charts': rId201 onwards.
    pics += fmt::format(
        "<xdr:oneCellAnchor><xdr:from><xdr:col>{}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>{}</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"9525\" cy=\"9525\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr "
        "id=\"{}\" name=\"Picture {}\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"rId{}\"/>"
        "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/>"
        "</a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>",
        i % 100, i / 100, i + 300, i + 1, kCharts + 1 + i % kImages);
  }
  xml = xml.substr(0, first_pic) + pics + xml.substr(end);
  pkg->insert_part(drawing, "application/vnd.openxmlformats-officedocument.drawing+xml", std::move(xml));
  return *pkg->write();
}

void BM_Load_5000Pictures50Images_200Charts(benchmark::State& state) {
  const std::string file = drawing_file();
  std::size_t pictures = 0, charts = 0, buffers = 0;
  double added_mb = 0, heap_mb = 0;
  for (auto _ : state) {
    bench_rss::reset_peak();
    const double before = bench_rss::status_mb("VmRSS");
    const double heap_before = heap_in_use_mb();
    auto loaded = fmt_xlsx::read::read_with_context(file);
    if (!loaded) {
      state.SkipWithError(loaded.error().text().c_str());
      return;
    }
    const engine_formula::SheetId s = loaded->workbook.sheets().front().first;
    pictures = loaded->workbook.pictures(s).size();
    charts = loaded->workbook.charts(s).size();
    std::set<const void*> distinct;
    for (const auto& p : loaded->workbook.pictures(s)) distinct.insert(p.media.data.get());
    buffers = distinct.size();
    added_mb = bench_rss::status_mb("VmRSS") - before;
    heap_mb = heap_in_use_mb() - heap_before;
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["charts"] = static_cast<double>(charts);
  state.counters["image_buffers"] = static_cast<double>(buffers);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["loaded_MB"] = added_mb;
  state.counters["heap_MB"] = heap_mb;
}
BENCHMARK(BM_Load_5000Pictures50Images_200Charts)->Unit(benchmark::kMillisecond);

// 50 sheets of 20 charts each, every chart over its own sheet's cells.
std::string charts_file() {
  model_sheet::Workbook wb;
  for (std::uint32_t n = 0; n < kChartSheets; ++n) {
    const std::string name = fmt::format("Sheet{}", n + 1);
    const engine_formula::SheetId s = n == 0 ? wb.sheets().front().first : wb.add_sheet(name)->sheet;
    const auto proposed = chart_data(wb, s, name);
    std::vector<model_sheet::chart::ChartObject> charts;
    for (std::uint32_t i = 0; i < kChartsPerSheet; ++i) {
      model_sheet::chart::ChartObject c;
      c.anchor = model_sheet::chart::ChartAnchor{
          model_sheet::chart::ChartAnchor::TwoCell{{5 + i % 4 * 6, i / 4 * 15, 0, 0}, {10 + i % 4 * 6, i / 4 * 15 + 14, 0, 0}}};
      c.chart = proposed;
      charts.push_back(std::move(c));
    }
    (void)wb.set_charts(s, std::move(charts));
  }
  return *fmt_xlsx::write::write_with_context(wb, fmt_xlsx::XlsxContext{});
}

void BM_Load_1000Charts_50Sheets(benchmark::State& state) {
  const std::string file = charts_file();
  std::size_t charts = 0;
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(file);
    if (!loaded) {
      state.SkipWithError(loaded.error().text().c_str());
      return;
    }
    charts = 0;
    for (const auto& [id, name] : loaded->workbook.sheets()) charts += loaded->workbook.charts(id).size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["charts"] = static_cast<double>(charts);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_Load_1000Charts_50Sheets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out << charts_file();
    return out.flush() ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
