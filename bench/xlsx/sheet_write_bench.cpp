// The save side: the worksheet part of 1M cells (100k rows of 10, 60 %
// numbers, 40 % texts from 1,000 distinct ones, every tenth row's cells
// styled) before compression, the same sheet saved as a whole file, and a
// sheet holding only its two corner cells. For the whole file, model_rss_mb
// is the process holding the workbook before the saves and peak_rss_mb its
// high-water mark over them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "fmt_xlsx/write.h"
#include "rss.h"

namespace {

namespace ef = engine_formula;
using fmt_xlsx::write::SheetId;
using fmt_xlsx::write::Workbook;

std::unique_ptr<Workbook> million_cells() {
  auto wb = std::make_unique<Workbook>();
  model_sheet::CellStyle pct;
  pct.number_format = "0%";
  const auto style = wb->intern_style(pct);
  wb->begin_batch();
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    for (std::uint32_t c = 0; c < 10; ++c) {
      const ef::CellCoord at{SheetId{0}, r, c};
      ef::Value v = c < 6 ? ef::Value::number(r * 10.0 + c + 0.5)
                          : ef::Value::from_text(fmt::format("text {}", (r * 7 + c) % 1000));
      (void)wb->set_content(at, ef::CellContent::constant(std::move(v)));
      if (r % 10 == 0) (void)wb->set_style(at, style);
    }
  }
  (void)wb->end_batch();
  return wb;
}

const Workbook& shared_million() {
  static const std::unique_ptr<Workbook> wb = million_cells();
  return *wb;
}

void BM_SheetWrite_1MCells_60Numbers40Strings(benchmark::State& state) {
  const Workbook& wb = shared_million();
  std::size_t bytes = 0;
  for (auto _ : state) {
    fmt_xlsx::write::SharedStrings strings;
    bool dynamic = false;
    const std::string xml = fmt_xlsx::write::sheet_xml(wb, SheetId{0}, true, {strings, {}, dynamic}, {});
    bytes = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SheetWrite_1MCells_60Numbers40Strings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Save_1MCellWorkbook_Deflate6(benchmark::State& state) {
  const Workbook& wb = shared_million();
  bench_rss::reset_peak();
  const double base = bench_rss::status_mb("VmRSS");
  std::size_t zipped = 0;
  for (auto _ : state) {
    auto bytes = fmt_xlsx::write::write_with_context(wb, {});
    if (!bytes) state.SkipWithError("save failed");
    zipped = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["zipped_mb"] = static_cast<double>(zipped) / (1 << 20);
  state.counters["model_rss_mb"] = base;
  state.counters["peak_rss_mb"] = bench_rss::status_mb("VmHWM");
}
BENCHMARK(BM_Save_1MCellWorkbook_Deflate6)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SheetWrite_CornersA1AndXFD1048576(benchmark::State& state) {
  Workbook wb;
  (void)wb.set_input(ef::CellCoord{SheetId{0}, 0, 0}, "1");
  (void)wb.set_input(ef::CellCoord{SheetId{0}, ef::LAST_ROW, ef::LAST_COL}, "2");
  for (auto _ : state) {
    fmt_xlsx::write::SharedStrings strings;
    bool dynamic = false;
    benchmark::DoNotOptimize(fmt_xlsx::write::sheet_xml(wb, SheetId{0}, true, {strings, {}, dynamic}, {}));
  }
}
BENCHMARK(BM_SheetWrite_CornersA1AndXFD1048576)->Unit(benchmark::kMicrosecond);

}  // namespace
