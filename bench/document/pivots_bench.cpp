// Pivot commands through the document: expandCollapse on a pivot table over
// a 1,000,000-record cache (the whole apply, with the bytes its undo entry
// holds of its own: the caches' items and records are shared with the
// workbook), its undo and redo, and a setInput on a plain cell of a
// workbook with 5 caches of 200,000 records each (the stale stage looks at
// every cache's source).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"

namespace {

using namespace calc_core;
using engine_formula::CellCoord;
using model_sheet::pivot::Item;

// A cache of `records` records over three fields: 100 regions, 1,000
// products and a number; its source is a range of sheet "Data" (no cells).
model_sheet::PivotCache cache_of(std::uint32_t id, std::uint32_t records) {
  model_sheet::PivotCache cache;
  cache.id = id;
  cache.source = model_sheet::pivot::PivotSource::range("Data", 0, 0, records, 2);
  cache.fields.emplace_back("Region");
  cache.fields.emplace_back("Product");
  cache.fields.emplace_back("Sales");
  std::vector<model_sheet::pivot::Record> list;
  list.reserve(records);
  for (std::uint32_t r = 0; r < records; ++r)
    list.push_back({Item::text("R" + std::to_string(r % 100)), Item::text("P" + std::to_string(r % 1000)),
                    Item::number(static_cast<double>(r % 977))});
  cache.records = std::move(list);
  cache.normalize();
  return cache;
}

// Workbook with a "Data" sheet and, on sheet "Report", one pivot table per
// cache: regions down, the sum of sales.
CalcDocument pivot_document(std::uint32_t caches, std::uint32_t records) {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  (void)wb.rename_sheet(SheetId{0}, "Data");
  const SheetId report = wb.add_sheet("Report")->sheet;
  std::vector<model_sheet::PivotCache> list;
  std::vector<model_sheet::PivotTable> tables;
  std::vector<std::pair<SheetId, std::uint32_t>> render;
  for (std::uint32_t i = 1; i <= caches; ++i) {
    list.push_back(cache_of(i, records));
    model_sheet::PivotTable t(i, "PivotTable" + std::to_string(i), i, 0, (i - 1) * 4);
    model_sheet::pivot::AxisField row;
    row.field = 0;
    t.rows.push_back(row);
    t.values.push_back(model_sheet::pivot::DataField{"", std::nullopt, {}, 2, model_sheet::pivot::AggFunc::Sum});
    tables.push_back(std::move(t));
    render.emplace_back(report, i);
  }
  wb.set_pivot_caches(std::move(list));
  (void)wb.set_pivots(report, std::move(tables));
  (void)wb.render_pivots(render);
  return doc;
}

// The bytes of the undo entry that it does not share with the workbook: the
// entry written with every cache's items and records left out.
std::size_t own_bytes(CalcCommand inverse) {
  auto strip = [](CalcCommand& c) {
    if (auto* r = c.get_if<RestorePivots>())
      for (auto& cache : r->caches) {
        cache.records = {};
        for (auto& f : cache.fields) f.shared_items = {};
      }
  };
  if (auto* comp = inverse.get_if<Compound>())
    for (CalcCommand& step : comp->commands) strip(step);
  else
    strip(inverse);
  return command_text(inverse).size();
}

void BM_ExpandCollapse_1MRecordCache(benchmark::State& state) {
  CalcDocument doc = pivot_document(1, 1'000'000);
  bool collapsed = true;
  std::size_t bytes = 0;
  bool shared = false;
  for (auto _ : state) {
    auto done = doc.apply(CalcCommand{ExpandCollapse{1, 0, 0u, collapsed}});
    collapsed = !collapsed;
    if (!done || !done->inverse) {
      state.SkipWithError(done ? "no inverse" : done.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    bytes = own_bytes(*done->inverse);
    for (const CalcCommand& step : done->inverse->get<Compound>().commands)
      if (const auto* r = step.get_if<RestorePivots>())
        shared = !r->caches.empty() && r->caches[0].records.shares(doc.workbook.pivot_caches[0].records);
    state.ResumeTiming();
  }
  state.counters["undo_own_bytes"] = static_cast<double>(bytes);
  state.counters["records_shared"] = shared ? 1 : 0;
}
BENCHMARK(BM_ExpandCollapse_1MRecordCache)->Unit(benchmark::kMillisecond);

// The undo of that expandCollapse and its redo, one apply each: restoring
// the pivot state brings back the unchanged 1,000,000-record cache, which
// is taken as held rather than scanned again.
void BM_ExpandCollapseUndoRedo_1MRecordCache(benchmark::State& state) {
  CalcDocument doc = pivot_document(1, 1'000'000);
  auto done = doc.apply(CalcCommand{ExpandCollapse{1, 0, 0u, true}});
  if (!done || !done->inverse) {
    state.SkipWithError(done ? "no inverse" : done.error().to_string().c_str());
    return;
  }
  CalcCommand step = std::move(*done->inverse);
  for (auto _ : state) {
    auto back = doc.apply(step, true);
    if (!back || !back->inverse) {
      state.SkipWithError(back ? "no inverse" : back.error().to_string().c_str());
      return;
    }
    step = std::move(*back->inverse);
  }
}
BENCHMARK(BM_ExpandCollapseUndoRedo_1MRecordCache)->Unit(benchmark::kMillisecond);

void BM_SetInput_PlainCell_5Caches200kRecords(benchmark::State& state) {
  CalcDocument doc = pivot_document(5, 200'000);
  const SheetId other = doc.workbook.add_sheet("Other")->sheet;
  std::uint64_t n = 0;
  for (auto _ : state) {
    auto done = doc.apply(CalcCommand{SetInput{other.id, 3, 3, std::to_string(++n)}});
    if (!done) {
      state.SkipWithError(done.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_SetInput_PlainCell_5Caches200kRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

