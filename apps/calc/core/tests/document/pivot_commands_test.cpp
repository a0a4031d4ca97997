// The pivot commands through the document: each arm applied and undone and
// redone 20 times, failures that change nothing (a refresh of every cache
// that fails half way, details whose table cannot be made, a fault at every
// step of the road), the stale marks edits set, restorePivots' patch, and
// the names of the sheets the commands add.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "calc_core/command/all.h"
#include "calc_core/document/pivot_queries.h"
#include "doc_support.h"
#include "document/handlers/pivot_family.h"
#include "document/road.h"
#include "model_sheet/snapshot/snapshot.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using model_sheet::pivot::PivotSource;
using Host = app_common::Host<CalcDocument>;

std::string snapshot(const CalcDocument& doc) { return model_sheet::snapshot::write(doc.workbook.to_snapshot()); }

// Data!A1:C4 (Region, City, Sales) summed by region on Report!A1, on cache 1.
struct PivotBook {
  CalcDocument doc;
  SheetId data{0};
  SheetId report;

  PivotBook() {
    Workbook& wb = doc.workbook;
    EXPECT_TRUE(wb.rename_sheet(data, "Data"));
    report = wb.add_sheet("Report")->sheet;
    const char* cells[][3] = {{"Region", "City", "Sales"}, {"East", "A", "10"}, {"West", "B", "20"}, {"East", "C", "5"}};
    for (std::uint32_t r = 0; r < 4; ++r)
      for (std::uint32_t c = 0; c < 3; ++c) put(r, c, cells[r][c]);
    add_cache(1, PivotSource::range("Data", 0, 0, 3, 2));
    model_sheet::PivotTable t(1, "PivotTable1", 1, 0, 0);
    model_sheet::pivot::AxisField row;
    row.field = 0;
    t.rows.push_back(row);
    t.values.push_back(model_sheet::pivot::DataField{"", std::nullopt, {}, 2, model_sheet::pivot::AggFunc::Sum});
    t.filters.push_back(model_sheet::pivot::PageField{model_sheet::pivot::PageSelection::All{}, 1});
    EXPECT_TRUE(wb.set_pivots(report, {t}));
    const std::pair<SheetId, std::uint32_t> one{report, 1};
    auto rendered = wb.render_pivots(std::span(&one, 1));
    EXPECT_TRUE(rendered) << rendered.error().to_string();
  }
  void put(std::uint32_t r, std::uint32_t c, const std::string& text) {
    ASSERT_TRUE(doc.workbook.set_input(CellCoord{data, r, c}, text));
  }
  void add_cache(std::uint32_t id, PivotSource source) {
    model_sheet::PivotCache cache;
    cache.id = id;
    cache.source = source;
    if (auto read = doc.workbook.read_pivot_source(source)) {
      cache.fields = std::move(read->first);
      cache.records = std::move(read->second);
    }
    std::vector<model_sheet::PivotCache> caches = doc.workbook.pivot_caches;
    caches.push_back(std::move(cache));
    doc.workbook.set_pivot_caches(std::move(caches));
  }
  // The first value cell of the output (row, col).
  std::pair<std::uint32_t, std::uint32_t> value_cell() const {
    const auto* out = doc.workbook.pivot_output(1);
    EXPECT_TRUE(out);
    for (const auto& cell : out->cells)
      if (cell.role == model_sheet::pivot::CellRole::Value) return {cell.row, cell.col};
    return {0, 0};
  }
};

TEST(PivotCommands, EachArmCyclesTwentyTimes) {
  struct Case {
    const char* what;
    std::function<void(PivotBook&)> setup;
    std::function<CalcCommand(PivotBook&)> command;
  } cases[] = {
      {"refresh one table after its source changed", [](PivotBook& b) { b.put(1, 2, "100"); },
       [](PivotBook&) { return CalcCommand{RefreshPivot{1u}}; }},
      {"refresh every cache", [](PivotBook& b) { b.put(2, 0, "North"); },
       [](PivotBook&) { return CalcCommand{RefreshPivot{}}; }},
      {"change the source to fewer rows", nullptr,
       [](PivotBook& b) { return CalcCommand{ChangePivotSource{1, PivotSourceSpec::Range{b.data.id, 0, 0, 2, 2}}}; }},
      {"change the source to a one-cell range (its region)", [](PivotBook& b) { b.put(4, 0, "South"); },
       [](PivotBook& b) { return CalcCommand{ChangePivotSource{1, PivotSourceSpec::Range{b.data.id, 1, 1, 1, 1}}}; }},
      {"create on a new sheet", nullptr,
       [](PivotBook& b) {
         return CalcCommand{CreatePivot{PivotSourceSpec::Range{b.data.id, 0, 0, 3, 2}, PivotTarget::NewSheet{},
                                        model_sheet::pivot::PivotFields{}}};
       }},
      {"create at a cell", nullptr,
       [](PivotBook& b) {
         model_sheet::pivot::PivotFields f;
         f.rows.emplace_back();
         f.rows.back().field = 1;
         return CalcCommand{CreatePivot{PivotSourceSpec::Range{b.data.id, 0, 0, 3, 2},
                                        PivotTarget::Cell{b.report.id, 20, 4}, f}};
       }},
      {"update: rename and tabular rows", nullptr,
       [](PivotBook&) {
         PivotPatch p;
         p.name = "Sums";
         p.layout = model_sheet::pivot::PivotLayout::Tabular;
         return CalcCommand{UpdatePivot{1, p}};
       }},
      {"delete", nullptr, [](PivotBook&) { return CalcCommand{DeletePivot{1}}; }},
      {"move to a cell", nullptr,
       [](PivotBook& b) { return CalcCommand{MovePivot{1, PivotTarget::Cell{b.report.id, 30, 6}}}; }},
      {"move to a new sheet", nullptr, [](PivotBook&) { return CalcCommand{MovePivot{1, PivotTarget::NewSheet{}}}; }},
      {"collapse one item", nullptr,
       [](PivotBook&) { return CalcCommand{ExpandCollapse{1, 0, 1u, true}}; }},
      {"page filter on two items", nullptr,
       [](PivotBook&) { return CalcCommand{SetPageFilter{1, 1, std::vector<std::uint32_t>{2, 0, 2}}}; }},
      {"report filter pages", nullptr, [](PivotBook&) { return CalcCommand{ShowReportFilterPages{1, 1}}; }},
      {"group items", nullptr,
       [](PivotBook&) {
         return CalcCommand{GroupPivotField{1, 0, model_sheet::pivot::GroupSpec::Items{{0, 1}}}};
       }},
      {"add a calculated field", nullptr,
       [](PivotBook&) { return CalcCommand{SetCalculatedField{1, std::nullopt, "Double", "=Sales*2"}}; }},
      {"details of a value cell", nullptr,
       [](PivotBook& b) {
         const auto [row, col] = b.value_cell();
         return CalcCommand{ShowPivotDetails{1, row, col}};
       }},
  };
  for (const Case& c : cases) {
    PivotBook b;
    if (c.setup) c.setup(b);
    // Styles a rendering interned stay in the style table after an undo.
    testing::expect_cycles(b.doc, c.command(b), c.what, [](const CalcDocument& doc) {
      model_sheet::snapshot::WorkbookSnapshot snap = doc.workbook.to_snapshot();
      snap.styles.clear();
      return model_sheet::snapshot::write(snap);
    });
  }
}

// Undo entries share the caches' records and items with the workbook: a
// command that leaves the cache alone keeps no copy of it.
TEST(PivotCommands, UndoEntriesShareCacheStorage) {
  PivotBook b;
  const auto [row, col] = b.value_cell();
  auto done = b.doc.apply(CalcCommand{ShowPivotDetails{1, row, col}});
  ASSERT_TRUE(done && done->inverse) << (done ? "" : done.error().to_string());
  const RestorePivots* restore = nullptr;
  for (const CalcCommand& step : done->inverse->get<Compound>().commands)
    if (const auto* r = step.get_if<RestorePivots>()) restore = r;
  ASSERT_TRUE(restore);
  ASSERT_EQ(restore->caches.size(), 1u);
  const model_sheet::PivotCache& held = b.doc.workbook.pivot_caches[0];
  EXPECT_TRUE(restore->caches[0].records.shares(held.records));
  for (std::size_t f = 0; f < held.fields.size(); ++f)
    EXPECT_TRUE(restore->caches[0].fields[f].shared_items.shares(held.fields[f].shared_items)) << f;
}

// A refresh of every cache that fails at the second cache takes back the
// first one's refresh and the cells it rendered.
TEST(PivotCommands, AFailedRefreshOfEveryCacheChangesNothing) {
  PivotBook b;
  b.add_cache(2, PivotSource{PivotSource::Name{"Nowhere"}});
  b.put(1, 2, "100");
  const std::string before = snapshot(b.doc);
  auto done = b.doc.apply(CalcCommand{RefreshPivot{}});
  ASSERT_FALSE(done);
  EXPECT_EQ(snapshot(b.doc), before);
  EXPECT_FALSE(b.doc.workbook.pivot_journal.has_value());
}

// A failure while the details' table is made removes the new sheet again.
TEST(PivotCommands, FailedDetailsLeaveNoSheet) {
  PivotBook b;
  const auto [row, col] = b.value_cell();
  const std::string before = snapshot(b.doc);
  road::FaultHook seam;
  seam.at = [](CalcDocument&, road::Point p, std::size_t) -> std::optional<CalcError> {
    if (p == road::Point::TableStep) return CalcError::goal_seek("injected");
    return std::nullopt;
  };
  road::fault_hook = &seam;
  auto done = b.doc.apply(CalcCommand{ShowPivotDetails{1, row, col}});
  road::fault_hook = nullptr;
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().to_string(), "goal seek: injected");
  EXPECT_EQ(snapshot(b.doc), before);
  EXPECT_EQ(b.doc.workbook.engine.sheet_order().size(), 2u);
}

// A fault at every step of the road leaves the snapshot, the stacks and
// the revision as they were.
TEST(PivotCommands, AFaultAnywhereOnTheRoadChangesNothing) {
  for (std::size_t fail_at = 1;; ++fail_at) {
    PivotBook b;
    b.put(1, 2, "100");
    Host host(std::move(b.doc), 200);
    const std::string before = snapshot(host.document());
    std::size_t calls = 0;
    road::FaultHook seam;
    seam.at = [&](CalcDocument&, road::Point, std::size_t) -> std::optional<CalcError> {
      return ++calls == fail_at ? std::optional(CalcError::goal_seek("injected")) : std::nullopt;
    };
    road::fault_hook = &seam;
    auto done = host.apply(CalcCommand{RefreshPivot{1u}});
    road::fault_hook = nullptr;
    if (done) {
      EXPECT_GT(fail_at, 3u) << "the road has more points than that";
      break;
    }
    EXPECT_EQ(snapshot(host.document()), before) << "fault at point " << fail_at;
    EXPECT_EQ(host.undo_depth(), 0u);
    EXPECT_EQ(host.revision(), 0u);
  }
}

// Typing into a source marks its cache stale once; a fault after the stale
// stage takes the mark back; a refresh clears it.
TEST(PivotCommands, EditsMarkSourcesStale) {
  PivotBook b;
  auto first = b.doc.apply(CalcCommand{SetInput{b.data.id, 2, 2, "8"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->patch.stale_pivots, std::optional(std::vector<std::uint32_t>{1}));
  auto second = b.doc.apply(CalcCommand{SetInput{b.data.id, 3, 2, "9"}});
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->patch.stale_pivots);
  auto refreshed = b.doc.apply(CalcCommand{RefreshPivot{1u}});
  ASSERT_TRUE(refreshed) << refreshed.error().to_string();
  EXPECT_EQ(refreshed->patch.stale_pivots, std::optional(std::vector<std::uint32_t>{}));
  auto outside = b.doc.apply(CalcCommand{SetInput{b.data.id, 10, 10, "1"}});
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->patch.stale_pivots);

  const std::string before = snapshot(b.doc);
  road::FaultHook seam;
  seam.at = [](CalcDocument&, road::Point p, std::size_t) -> std::optional<CalcError> {
    return p == road::Point::Slicers ? std::optional(CalcError::goal_seek("injected")) : std::nullopt;
  };
  road::fault_hook = &seam;
  auto failed = b.doc.apply(CalcCommand{SetInput{b.data.id, 1, 2, "3"}});
  road::fault_hook = nullptr;
  ASSERT_FALSE(failed);
  EXPECT_EQ(snapshot(b.doc), before);
  EXPECT_FALSE(b.doc.workbook.pivot_caches[0].stale);
}

// restorePivots reports the sheets that held or hold pivot tables and the
// stale list even when empty; its own inverse is a restorePivots.
TEST(PivotCommands, RestorePivotsPatch) {
  PivotBook b;
  const SheetId third = b.doc.workbook.add_sheet("Three")->sheet;
  auto done = b.doc.apply(CalcCommand{RestorePivots{b.doc.workbook.pivot_caches, {}}}, true);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->patch.pivot_sheets, std::vector<SheetId>{b.report});
  EXPECT_EQ(done->patch.stale_pivots, std::optional(std::vector<std::uint32_t>{}));
  ASSERT_TRUE(done->inverse && done->inverse->holds<RestorePivots>());
  EXPECT_TRUE(b.doc.workbook.pivots(b.report).empty());
  // A sheet of the snapshot that is gone is skipped.
  RestorePivots back = done->inverse->get<RestorePivots>();
  back.sheets.push_back(SheetPivots{SheetId{77}, {}});
  (void)third;
  auto again = b.doc.apply(CalcCommand{back}, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->patch.pivot_sheets, std::vector<SheetId>{b.report});
  EXPECT_EQ(b.doc.workbook.pivots(b.report).size(), 1u);
}

TEST(PivotCommands, SourceOfChecksTheRange) {
  PivotBook b;
  struct Case {
    PivotSourceSpec spec;
    std::string want;
  } cases[] = {
      {PivotSourceSpec::Range{9, 0, 0, 1, 1}, "unknown sheet 9"},
      {PivotSourceSpec::Range{0, 5, 0, 1, 1}, "invalid range"},
      {PivotSourceSpec::Range{0, 0, 2, 1, 1}, "invalid range"},
      {PivotSourceSpec::Range{0, 0, 0, 1048576, 1}, "invalid range"},
      {PivotSourceSpec::Range{0, 0, 0, 1, 16384}, "invalid range"},
      {PivotSourceSpec::Range{0, 0, 0, 1048575, 4}, "range has more than 4194304 cells"},
      {PivotSourceSpec::Range{0, 0, 0, 1048575, 3}, "range Data 0:0-1048575:3"},
      {PivotSourceSpec::Range{0, 2, 1, 2, 1}, "range Data 0:0-3:2"},
      {PivotSourceSpec::Range{0, 1, 1, 0, 0}, "invalid range"},
      {PivotSourceSpec::Name{"Sales"}, "name Sales"},
  };
  for (const Case& c : cases) {
    auto got = handlers::pivots::source_of(b.doc, c.spec);
    std::string shown;
    if (!got) {
      shown = got.error().to_string();
    } else if (const auto* r = std::get_if<PivotSource::Range>(&*got)) {
      shown = "range " + r->sheet + " " + std::to_string(r->r0) + ":" + std::to_string(r->c0) + "-" +
              std::to_string(r->r1) + ":" + std::to_string(r->c1);
    } else if (const auto* n = std::get_if<PivotSource::Name>(&*got)) {
      shown = "name " + n->name;
    } else {
      shown = "table " + std::get<PivotSource::Table>(*got).name;
    }
    EXPECT_EQ(shown, c.want);
  }
}

TEST(PivotCommands, SheetNamesFromLabels) {
  PivotBook b;
  ASSERT_TRUE(b.doc.workbook.add_sheet("sales"));
  ASSERT_TRUE(b.doc.workbook.add_sheet("A_b"));
  const std::string long_name(31, 'x');
  ASSERT_TRUE(b.doc.workbook.add_sheet(long_name));
  struct Case {
    std::string label;
    std::string want;
  } cases[] = {
      {"Sales", "Sales (2)"},
      {"a/b", "a_b (2)"},
      {"[x]:*?", "_x____"},
      {"' ' '", "(blank)"},
      {"", "(blank)"},
      {"  'East'  ", "East"},
      {long_name, std::string(27, 'x') + " (2)"},
      {std::string(40, 'y'), std::string(31, 'y')},
      // Characters, not bytes.
      {std::string(20, 'a') + "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
       std::string(20, 'a') + "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
  };
  for (const Case& c : cases) EXPECT_EQ(handlers::pivots::free_sheet_name(b.doc, c.label), c.want) << c.label;
  // "Sheet{n}": the first free number, placed before the reference sheet.
  auto added = handlers::pivots::new_pivot_sheet(b.doc, b.report);
  ASSERT_TRUE(added);
  EXPECT_EQ(b.doc.workbook.engine.sheet_name(added->sheet), std::optional<std::string_view>("Sheet1"));
  EXPECT_EQ(b.doc.workbook.sheet_position(added->sheet), std::optional<std::size_t>(1));
  ASSERT_TRUE(b.doc.workbook.add_sheet("SHEET2"));
  auto next = handlers::pivots::new_pivot_sheet(b.doc, std::nullopt);
  ASSERT_TRUE(next);
  EXPECT_EQ(b.doc.workbook.engine.sheet_name(next->sheet), std::optional<std::string_view>("Sheet3"));
  EXPECT_EQ(b.doc.workbook.sheet_position(next->sheet), std::optional<std::size_t>(b.doc.workbook.engine.sheet_order().size() - 1));
}

// The field commands' refusals change nothing and name their reason.
TEST(PivotCommands, FieldCommandRefusals) {
  struct Case {
    CalcCommand command;
    std::string error;
  } cases[] = {
      {CalcCommand{ExpandCollapse{1, 0, 2u, true}}, "invalid pivot table: no such item"},
      {CalcCommand{ExpandCollapse{1, 1, std::nullopt, true}}, "invalid pivot table: the field is not on rows or columns"},
      {CalcCommand{ExpandCollapse{9, 0, std::nullopt, true}}, "unknown pivot table 9"},
      {CalcCommand{SetPageFilter{1, 0, std::nullopt}}, "invalid pivot table: the field is not a filter"},
      {CalcCommand{ShowReportFilterPages{1, 0}}, "invalid pivot table: the field is not a report filter"},
      {CalcCommand{ShowReportFilterPages{7, 1}}, "unknown pivot table 7"},
      {CalcCommand{UpdatePivot{9, {}}}, "unknown pivot table 9"},
      {CalcCommand{CreatePivot{PivotSourceSpec::Range{0, 0, 0, 3, 2}, PivotTarget::Cell{8, 0, 0}, {}}},
       "unknown sheet 8"},
  };
  for (const Case& c : cases) {
    PivotBook b;
    const std::string before = snapshot(b.doc);
    auto done = b.doc.apply(c.command);
    ASSERT_FALSE(done) << c.error;
    EXPECT_EQ(done.error().to_string(), c.error);
    EXPECT_EQ(snapshot(b.doc), before) << c.error;
  }
}

// A failed create on a new sheet leaves no sheet behind.
TEST(PivotCommands, AFailedCreateRemovesItsSheet) {
  PivotBook b;
  const std::string before = snapshot(b.doc);
  model_sheet::pivot::PivotFields f;
  f.rows.emplace_back();
  f.rows.back().field = 9;
  auto done = b.doc.apply(CalcCommand{CreatePivot{PivotSourceSpec::Range{b.data.id, 0, 0, 3, 2}, PivotTarget::NewSheet{}, f}});
  ASSERT_FALSE(done);
  EXPECT_EQ(snapshot(b.doc), before);
}

// More report filter pages than the cap are refused before any sheet is
// added; the cap itself passes the count check.
TEST(PivotCommands, ReportFilterPagesAreCapped) {
  for (const std::uint32_t items : {1001u, 3u}) {
    PivotBook b;
    for (std::uint32_t r = 0; r < items; ++r) {
      b.put(r + 1, 0, "East");
      b.put(r + 1, 1, "C" + std::to_string(r));
      b.put(r + 1, 2, "1");
    }
    auto changed = b.doc.apply(CalcCommand{ChangePivotSource{1, PivotSourceSpec::Range{b.data.id, 0, 0, items, 2}}});
    ASSERT_TRUE(changed) << changed.error().to_string();
    const std::size_t sheets = b.doc.workbook.engine.sheet_order().size();
    auto done = b.doc.apply(CalcCommand{ShowReportFilterPages{1, 1}});
    if (items > handlers::pivots::kMaxReportPages) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().to_string(), "invalid pivot table: the report filter has too many items");
      EXPECT_EQ(b.doc.workbook.engine.sheet_order().size(), sheets);
    } else {
      ASSERT_TRUE(done) << done.error().to_string();
      EXPECT_EQ(b.doc.workbook.engine.sheet_order().size(), sheets + items);
      EXPECT_EQ(done->patch.activate_sheet, b.doc.workbook.sheet_id("C0"));
    }
  }
}

// The recommended pivot tables of a source: the proposals in their written
// form, a one-cell source standing for its region, a source without records
// giving none, and the source's refusals; none changes the document.
TEST(PivotReplies, RecommendedPivotTables) {
  PivotBook b;
  Workbook& wb = b.doc.workbook;
  const SheetId sales = wb.add_sheet("Sales")->sheet;
  const char* regions[] = {"North", "South", "East", "West", "Centre", "Coast"};
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 0}, "Region"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 1}, "Sales"));
  for (std::uint32_t i = 0; i < 60; ++i) {
    ASSERT_TRUE(wb.set_input(CellCoord{sales, i + 1, 0}, regions[i % 6]));
    ASSERT_TRUE(wb.set_input(CellCoord{sales, i + 1, 1}, std::to_string(i * 10 + 3)));
  }
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 4}, "Lone"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 6}, "A"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 1, 6}, "x"));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 0, 8}, ""));
  ASSERT_TRUE(wb.set_input(CellCoord{sales, 1, 8}, "1"));
  const std::string before = snapshot(b.doc);

  const std::string whole =
      R"([{"title":"Sum of Sales by Region","fields":{"rows":[{"field":0,"sort":{"kind":"ascending"},)"
      R"("subtotals":{"kind":"automatic"},"layout":"compact"}],"cols":[],"values":[{"field":1,"func":"sum",)"
      R"("showAs":{"kind":"normal"}}],"filters":[]},"preview":[["Row Labels","Sum of Sales"],["Centre","3130"],)"
      R"(["Coast","3230"],["East","2930"],["North","2730"],["South","2830"],["West","3030"],)"
      R"(["Grand Total","17880"]]}])";
  const std::uint32_t s = sales.id;
  struct Case {
    PivotSourceSpec source;
    std::string want;
  } cases[] = {
      {PivotSourceSpec::Range{s, 0, 0, 60, 1}, whole},
      {PivotSourceSpec::Range{s, 17, 1, 17, 1}, whole},  // one cell: its region
      {PivotSourceSpec::Range{s, 0, 4, 0, 4}, "[]"},      // a header without records
      {PivotSourceSpec::Range{s, 0, 6, 1, 6}, "[]"},      // one text field: no value field
      {PivotSourceSpec::Range{9, 0, 0, 1, 1}, "unknown sheet 9"},
      {PivotSourceSpec::Range{s, 2, 0, 1, 1}, "invalid range"},
      {PivotSourceSpec::Range{s, 0, 0, 1048575, 4}, "range has more than 4194304 cells"},
      {PivotSourceSpec::Range{s, 0, 7, 1, 8}, "invalid pivot table: the source needs a name in every header cell"},
      {PivotSourceSpec::Name{"Nowhere"}, "invalid pivot table: the source range does not exist"},
  };
  for (const Case& c : cases) {
    auto got = recommend_pivots(b.doc, c.source);
    EXPECT_EQ(got ? testing::json(*got) : got.error().to_string(), c.want) << testing::json(c.source);
  }
  EXPECT_EQ(snapshot(b.doc), before);
  EXPECT_EQ(testing::json(PivotRecommendation{"T", {}, {}}),
            R"({"title":"T","fields":{"rows":[],"cols":[],"values":[],"filters":[]},"preview":[]})");
}

// The reply records in their written form: members present only when their
// condition holds, in their order.
TEST(PivotReplies, GoldenJson) {
  using model_sheet::pivot::Item;
  PivotBook b;
  auto info = pivot_info(b.doc, 1);
  ASSERT_TRUE(info);
  info->table.rows.clear();
  info->table.filters.clear();
  EXPECT_EQ(testing::json(*info),
            R"({"sheet":1,"table":{"id":1,"name":"PivotTable1","cacheId":1,"location":{"r0":0,"c0":0,"r1":5,"c1":1},)"
            R"("rows":[],"cols":[],"filters":[],"values":[{"field":2,"func":"sum","showAs":{"kind":"normal"}}],)"
            R"("options":{"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1}},)"
            R"("source":{"kind":"range","sheet":"Data","r0":0,"c0":0,"r1":3,"c1":2},)"
            R"("fields":[{"index":0,"name":"Region","kind":"text","items":2,"area":"rows"},)"
            R"({"index":1,"name":"City","kind":"text","items":3,"area":"filters"},)"
            R"({"index":2,"name":"Sales","kind":"number","items":3,"value":true}],"captions":["Sum of Sales"]})");
  PivotInfo full;
  full.sheet = SheetId{2};
  full.table = model_sheet::PivotTable(4, "P", 3, 0, 0);
  full.source = PivotSource{PivotSource::Table{"T"}};
  full.fields.push_back(PivotFieldInfo{0, "When", model_sheet::pivot::FieldKind::Date, 12, PivotArea::Columns, true,
                                       "=a*2", model_sheet::pivot::FieldGroup{
                                                   model_sheet::pivot::GroupKind::Items{{0, 0, 1}}, 1}});
  full.captions = {"Total"};
  full.stale = true;
  full.read_only = true;
  full.calculated_items.push_back(PivotCalcItemInfo{0, 3, "Both", "=a+b"});
  const std::string written = testing::json(full);
  EXPECT_NE(written.find(R"("source":{"kind":"table","name":"T"},"fields":[{"index":0,"name":"When","kind":"date",)"
                         R"("items":12,"area":"columns","value":true,"formula":"=a*2","group":{"base":1,"kind":"items",)"
                         R"("map":[0,0,1]}}],"captions":["Total"],"stale":true,"readOnly":true,)"
                         R"("calculatedItems":[{"field":0,"item":3,"name":"Both","formula":"=a+b"}]})"),
            std::string::npos)
      << written;

  auto items = pivot_items(b.doc, 1, 0);
  ASSERT_TRUE(items);
  EXPECT_EQ(testing::json(*items), R"([{"index":0,"label":"East","value":{"t":"text","v":"East"},"checked":true,)"
                                   R"("hasData":true},{"index":1,"label":"West","value":{"t":"text","v":"West"},)"
                                   R"("checked":true,"hasData":true}])");
  EXPECT_EQ(testing::json(PivotItemInfo{5, "(blank)", Item(), false, true, false, true}),
            R"x({"index":5,"label":"(blank)","value":{"t":"blank"},"checked":false,"collapsed":true,)x"
            R"("hasData":false,"calculated":true})");
  EXPECT_EQ(pivot_items(b.doc, 1, 3).error().to_string(), "invalid pivot table: no such field");
  EXPECT_EQ(pivot_items(b.doc, 9, 0).error().to_string(), "unknown pivot table 9");

  auto at = pivot_at(b.doc, b.report, 3, 0);
  ASSERT_TRUE(at && *at);
  EXPECT_EQ(testing::json(**at),
            R"({"id":1,"name":"PivotTable1","cell":{"id":1,"kind":"rowLabel","level":0,"field":0,"item":0}})");
  // Inside the location, between the report filter and the body: no cell.
  auto gap = pivot_at(b.doc, b.report, 1, 0);
  ASSERT_TRUE(gap && *gap);
  EXPECT_EQ(testing::json(**gap), R"({"id":1,"name":"PivotTable1"})");
  auto outside = pivot_at(b.doc, b.report, 40, 40);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(*outside);
  EXPECT_EQ(pivot_at(b.doc, SheetId{9}, 0, 0).error().to_string(), "unknown sheet 9");

  const std::vector<PivotSummary> summaries = pivot_summaries(b.doc, b.report);
  EXPECT_EQ(testing::json(summaries),
            R"([{"id":1,"name":"PivotTable1","location":{"r0":0,"c0":0,"r1":5,"c1":1},)"
            R"("table":{"r0":0,"c0":0,"r1":5,"c1":1},"style":"PivotStyleLight16","banded":false,)"
            R"("rowHeaders":true,"colHeaders":true}])");
}

}  // namespace
}  // namespace calc_core
