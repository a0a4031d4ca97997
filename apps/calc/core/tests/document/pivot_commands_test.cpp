// The pivot commands through the document: each arm applied and undone and
// redone 20 times, failures that change nothing (a refresh of every cache
// that fails half way, details whose table cannot be made, a fault at every
// step of the road), the stale marks edits set, restorePivots' patch, and
// the names of the sheets the commands add. The pivot queries' replies are
// in pivot_replies_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "calc_core/command/all.h"
#include "calc_core/document/pivot_queries.h"
#include "doc_support.h"
#include "pivot_book.h"
#include "document/handlers/pivot_family.h"
#include "document/road.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using model_sheet::pivot::PivotSource;
using testing::pivot_snapshot;
using testing::PivotBook;
using Host = app_common::Host<CalcDocument>;

// A case's command is built by a function because it needs the book: its sheet ids, or the place
// of a value cell once the table is rendered. Setup writes straight to the workbook, not through a
// command, so its change belongs to the state the cycles return to.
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
         // The new table has City (field 1) on its rows and starts at row 20, column 4 of the
         // report sheet, clear of the table already at its top left.
         model_sheet::pivot::PivotFields f;
         f.rows.emplace_back();
         f.rows.back().field = 1;
         return CalcCommand{CreatePivot{PivotSourceSpec::Range{b.data.id, 0, 0, 3, 2},
                                        PivotTarget::Cell{b.report.id, 20, 4}, f}};
       }},
      {"update: rename and tabular rows", nullptr,
       [](PivotBook&) {
         // Only the name and the layout are given; the other members of the patch keep their
         // defaults.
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
         // Region has two items, East and West, numbered 0 and 1, and the group takes in both.
         return CalcCommand{GroupPivotField{1, 0, model_sheet::pivot::GroupSpec::Items{{0, 1}}}};
       }},
      {"add a calculated field", nullptr,
       [](PivotBook&) { return CalcCommand{SetCalculatedField{1, std::nullopt, "Double", "=Sales*2"}}; }},
      {"details of a value cell", nullptr,
       [](PivotBook& b) {
         // The cell is taken from the rendered output, so the case doesn't depend on where the
         // layout puts its values.
         const auto [row, col] = b.value_cell();
         return CalcCommand{ShowPivotDetails{1, row, col}};
       }},
  };
  for (const Case& c : cases) {
    // Each case has a new book, since most commands change or remove table 1, which the others
    // need.
    PivotBook b;
    if (c.setup) c.setup(b);
    // Styles a rendering interned stay in the style table after an undo.
    testing::expect_cycles(b.doc, c.command(b), c.what, [](const CalcDocument& doc) {
      // Only the snapshot's list of styles is emptied, never the document's, and the rest of the
      // workbook is still compared.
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
  // The details command adds a sheet as well, so its inverse is a Compound, and the part that
  // restores the pivots has to be searched for among its steps.
  const RestorePivots* restore = nullptr;
  for (const CalcCommand& step : done->inverse->get<Compound>().commands)
    if (const auto* r = step.get_if<RestorePivots>()) restore = r;
  ASSERT_TRUE(restore);
  ASSERT_EQ(restore->caches.size(), 1u);
  const model_sheet::PivotCache& held = b.doc.workbook.pivot_caches[0];
  // The test is for shared storage, not equal values: a full copy of the records would be equal
  // too, and would make each undo entry as large as the cache.
  EXPECT_TRUE(restore->caches[0].records.shares(held.records));
  for (std::size_t f = 0; f < held.fields.size(); ++f)
    EXPECT_TRUE(restore->caches[0].fields[f].shared_items.shares(held.fields[f].shared_items)) << f;
}

// A refresh of every cache that fails at the second cache takes back the
// first one's refresh and the cells it rendered.
TEST(PivotCommands, AFailedRefreshOfEveryCacheChangesNothing) {
  // Cache 2 points to a name the book doesn't define, so its refresh must fail. The edit to 100
  // gives cache 1 a real change to take back: East would go from 15 to 105.
  PivotBook b;
  b.add_cache(2, PivotSource{PivotSource::Name{"Nowhere"}});
  b.put(1, 2, "100");
  // The snapshot is taken after both preparations, so they are part of what must remain.
  const std::string before = pivot_snapshot(b.doc);
  auto done = b.doc.apply(CalcCommand{RefreshPivot{}});
  ASSERT_FALSE(done);
  EXPECT_EQ(pivot_snapshot(b.doc), before);
  // The journal must be gone after a failure too; one left open would outlive the command it
  // belongs to.
  EXPECT_FALSE(b.doc.workbook.pivot_journal.has_value());
}

// A failure while the details' table is made removes the new sheet again.
TEST(PivotCommands, FailedDetailsLeaveNoSheet) {
  PivotBook b;
  const auto [row, col] = b.value_cell();
  const std::string before = pivot_snapshot(b.doc);
  road::FaultHook seam;
  // The hook is asked at the points of the road. An error returned makes the command fail there,
  // and nullopt lets it go on.
  seam.at = [](CalcDocument&, road::Point p, std::size_t) -> std::optional<CalcError> {
    if (p == road::Point::TableStep) return CalcError::goal_seek("injected");
    return std::nullopt;
  };
  // The hook is a global pointer to a local object. It is cleared right after the call and before
  // the first ASSERT, which could leave the test and let the pointer outlive its target.
  road::fault_hook = &seam;
  auto done = b.doc.apply(CalcCommand{ShowPivotDetails{1, row, col}});
  road::fault_hook = nullptr;
  ASSERT_FALSE(done);
  // The message shows that the injected fault came back and not some other refusal, which would
  // make the test pass for the wrong reason.
  EXPECT_EQ(done.error().to_string(), "goal seek: injected");
  EXPECT_EQ(pivot_snapshot(b.doc), before);
  // Two sheets remain, Data and Report.
  EXPECT_EQ(b.doc.workbook.engine.sheet_order().size(), 2u);
}

// A fault at every step of the road leaves the snapshot, the stacks and
// the revision as they were.
TEST(PivotCommands, AFaultAnywhereOnTheRoadChangesNothing) {
  // The loop needs no count of the road's points. Each round lets one more pass: with fail_at 3
  // the first two go through and the third fails. When the refresh has fewer points than fail_at,
  // nothing is injected, the command succeeds and the loop ends.
  for (std::size_t fail_at = 1;; ++fail_at) {
    PivotBook b;
    b.put(1, 2, "100");
    // The host takes the document by move, so from here on it is read through host.document() and
    // not through the book.
    Host host(std::move(b.doc), 200);
    const std::string before = pivot_snapshot(host.document());
    std::size_t calls = 0;
    road::FaultHook seam;
    seam.at = [&](CalcDocument&, road::Point, std::size_t) -> std::optional<CalcError> {
      // The count is raised before it is compared, so points are numbered from 1, like fail_at.
      return ++calls == fail_at ? std::optional(CalcError::goal_seek("injected")) : std::nullopt;
    };
    road::fault_hook = &seam;
    auto done = host.apply(CalcCommand{RefreshPivot{1u}});
    road::fault_hook = nullptr;
    if (done) {
      // A road that never asked the hook would succeed in the first round and prove nothing. This
      // demands that at least three rounds failed first.
      EXPECT_GT(fail_at, 3u) << "the road has more points than that";
      break;
    }
    EXPECT_EQ(pivot_snapshot(host.document()), before) << "fault at point " << fail_at;
    // The edit to 100 was made before the host existed, so a failed command must leave both the
    // depth and the revision at zero.
    EXPECT_EQ(host.undo_depth(), 0u);
    EXPECT_EQ(host.revision(), 0u);
  }
}

// Typing into a source marks its cache stale once; a fault after the stale
// stage takes the mark back; a refresh clears it.
TEST(PivotCommands, EditsMarkSourcesStale) {
  // The patch tells two cases apart: no list means that the stale marks did not change, an empty
  // list that no cache is stale any longer. The first edit therefore reports cache 1, the second,
  // on a cache already stale, reports no list, and the refresh reports an empty one.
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
  // Row 10, column 10 lies outside the source A1:C4, so no mark is set.
  auto outside = b.doc.apply(CalcCommand{SetInput{b.data.id, 10, 10, "1"}});
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->patch.stale_pivots);

  // The refresh above cleared the mark, so the edit below would set it anew. On a cache already
  // stale, the check for its removal would show nothing.
  const std::string before = pivot_snapshot(b.doc);
  road::FaultHook seam;
  seam.at = [](CalcDocument&, road::Point p, std::size_t) -> std::optional<CalcError> {
    return p == road::Point::Slicers ? std::optional(CalcError::goal_seek("injected")) : std::nullopt;
  };
  road::fault_hook = &seam;
  auto failed = b.doc.apply(CalcCommand{SetInput{b.data.id, 1, 2, "3"}});
  road::fault_hook = nullptr;
  ASSERT_FALSE(failed);
  EXPECT_EQ(pivot_snapshot(b.doc), before);
  EXPECT_FALSE(b.doc.workbook.pivot_caches[0].stale);
}

// restorePivots reports the sheets that held or hold pivot tables and the
// stale list even when empty; its own inverse is a restorePivots.
TEST(PivotCommands, RestorePivotsPatch) {
  PivotBook b;
  // This sheet never holds a pivot table, so it must not appear among the reported sheets.
  const SheetId third = b.doc.workbook.add_sheet("Three")->sheet;
  // The caches are passed as they are, but with no sheet lists, which takes the table off the
  // report sheet. That sheet is reported because it held one before.
  auto done = b.doc.apply(CalcCommand{RestorePivots{b.doc.workbook.pivot_caches, {}}}, true);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->patch.pivot_sheets, std::vector<SheetId>{b.report});
  EXPECT_EQ(done->patch.stale_pivots, std::optional(std::vector<std::uint32_t>{}));
  ASSERT_TRUE(done->inverse && done->inverse->holds<RestorePivots>());
  EXPECT_TRUE(b.doc.workbook.pivots(b.report).empty());
  // A sheet of the snapshot that is gone is skipped.
  RestorePivots back = done->inverse->get<RestorePivots>();
  // No sheet of the book has the id 77, so this entry has nowhere to go; the command must still
  // succeed and bring back the table on the report sheet.
  back.sheets.push_back(SheetPivots{SheetId{77}, {}});
  (void)third;
  auto again = b.doc.apply(CalcCommand{back}, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->patch.pivot_sheets, std::vector<SheetId>{b.report});
  EXPECT_EQ(b.doc.workbook.pivots(b.report).size(), 1u);
}

// Ranges are given as sheet, first row, first column, last row, last column, all zero-based. Row
// 1048575 and column 16383 are the last valid ones. The cap on cells is inclusive: 1048576 rows by
// 4 columns make 4194304 and pass, a fifth column makes 5242880 and is refused. Corners in the
// wrong order are refused, not swapped.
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
    // A single cell stands for the region around it: row 2, column 1 becomes 0:0-3:2, the whole
    // table. A name passes through unresolved, as the book defines no "Sales".
    auto got = handlers::pivots::source_of(b.doc, c.spec);
    // Errors and all three kinds of source are turned into one text, so a single expected string
    // per case covers both the kind and its contents.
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

// Labels become sheet names in steps: spaces and quotes are stripped from the ends, forbidden
// characters become underscores, an empty rest becomes "(blank)", and the result is cut to 31
// characters. Names are compared without regard to case, so "sales" blocks "Sales", and "A_b"
// blocks "a/b" once its slash is replaced.
TEST(PivotCommands, SheetNamesFromLabels) {
  PivotBook b;
  ASSERT_TRUE(b.doc.workbook.add_sheet("sales"));
  ASSERT_TRUE(b.doc.workbook.add_sheet("A_b"));
  // This name fills all 31 characters. The suffix " (2)" needs four of them, so the expected name
  // keeps 27.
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
  // In the last case the label has 20 letters and 12 two-byte ones, 32 characters in all. One is
  // dropped, leaving 31 characters in 42 bytes, where a cut by bytes would have taken more.
  for (const Case& c : cases) EXPECT_EQ(handlers::pivots::free_sheet_name(b.doc, c.label), c.want) << c.label;
  // "Sheet{n}": the first free number, placed before the reference sheet.
  auto added = handlers::pivots::new_pivot_sheet(b.doc, b.report);
  ASSERT_TRUE(added);
  EXPECT_EQ(b.doc.workbook.engine.sheet_name(added->sheet), std::optional<std::string_view>("Sheet1"));
  EXPECT_EQ(b.doc.workbook.sheet_position(added->sheet), std::optional<std::size_t>(1));
  // "SHEET2" uses up the number 2 despite its capitals, so the next free name is Sheet3. Without a
  // reference sheet, the new one goes last.
  ASSERT_TRUE(b.doc.workbook.add_sheet("SHEET2"));
  auto next = handlers::pivots::new_pivot_sheet(b.doc, std::nullopt);
  ASSERT_TRUE(next);
  EXPECT_EQ(b.doc.workbook.engine.sheet_name(next->sheet), std::optional<std::string_view>("Sheet3"));
  EXPECT_EQ(b.doc.workbook.sheet_position(next->sheet), std::optional<std::size_t>(b.doc.workbook.engine.sheet_order().size() - 1));
}

// The field commands' refusals change nothing and name their reason.
TEST(PivotCommands, FieldCommandRefusals) {
  // The refusals follow from the book's layout: Region has only items 0 and 1, so 2 is no item;
  // City is a filter and can't be collapsed; Region is on the rows and can't be filtered as a
  // page.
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
    const std::string before = pivot_snapshot(b.doc);
    auto done = b.doc.apply(c.command);
    ASSERT_FALSE(done) << c.error;
    EXPECT_EQ(done.error().to_string(), c.error);
    EXPECT_EQ(pivot_snapshot(b.doc), before) << c.error;
  }
}

// A failed create on a new sheet leaves no sheet behind.
TEST(PivotCommands, AFailedCreateRemovesItsSheet) {
  PivotBook b;
  const std::string before = pivot_snapshot(b.doc);
  model_sheet::pivot::PivotFields f;
  f.rows.emplace_back();
  // The source has three columns, so field 9 doesn't exist. The comparison of snapshots covers the
  // list of sheets, so one left behind would show.
  f.rows.back().field = 9;
  auto done = b.doc.apply(CalcCommand{CreatePivot{PivotSourceSpec::Range{b.data.id, 0, 0, 3, 2}, PivotTarget::NewSheet{}, f}});
  ASSERT_FALSE(done);
  EXPECT_EQ(pivot_snapshot(b.doc), before);
}

// More report filter pages than the cap are refused before any sheet is
// added; the cap itself passes the count check.
TEST(PivotCommands, ReportFilterPagesAreCapped) {
  // Each row gets a city of its own, C0, C1 and so on, so the filter field has as many items as
  // there are rows, and the command would add one sheet for each.
  for (const std::uint32_t items : {1001u, 3u}) {
    PivotBook b;
    for (std::uint32_t r = 0; r < items; ++r) {
      b.put(r + 1, 0, "East");
      b.put(r + 1, 1, "C" + std::to_string(r));
      b.put(r + 1, 2, "1");
    }
    // The last row is inclusive: the header at row 0 and then rows 1 to items. The change of
    // source also has to bring the new cities into the cache, since the filter pages are made from
    // its items.
    auto changed = b.doc.apply(CalcCommand{ChangePivotSource{1, PivotSourceSpec::Range{b.data.id, 0, 0, items, 2}}});
    ASSERT_TRUE(changed) << changed.error().to_string();
    // Counted after the change of source, so only sheets added by the next command make a
    // difference: with 3 items, 2 sheets become 5.
    const std::size_t sheets = b.doc.workbook.engine.sheet_order().size();
    auto done = b.doc.apply(CalcCommand{ShowReportFilterPages{1, 1}});
    if (items > handlers::pivots::kMaxReportPages) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().to_string(), "invalid pivot table: the report filter has too many items");
      EXPECT_EQ(b.doc.workbook.engine.sheet_order().size(), sheets);
    } else {
      ASSERT_TRUE(done) << done.error().to_string();
      EXPECT_EQ(b.doc.workbook.engine.sheet_order().size(), sheets + items);
      // The pages are named after their items, and the patch activates the first one.
      EXPECT_EQ(done->patch.activate_sheet, b.doc.workbook.sheet_id("C0"));
    }
  }
}

}  // namespace
}  // namespace calc_core
