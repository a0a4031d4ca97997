// The follow-up stages that fill a patch after a command (calculation state,
// rule, chart and sparkline marks, the circular-reference re-check) and the
// before-states of sheet objects with their comparisons.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "before_states.h"
#include "calc_core/document/document.h"
#include "follow_up.h"

namespace calc_core {
namespace {

using testing::at;
using testing::add_sheet;

using engine_formula::CellCoord;

// Gives direct access to a sheet's data, so tests can change it without a command and its
// follow-up stages. The sheet must exist: EXPECT_TRUE only records a failure, and the result is
// dereferenced anyway.
model_sheet::SheetData& data(CalcDocument& doc, SheetId id) {
  auto d = doc.workbook.sheet_data_mut(id);
  EXPECT_TRUE(d);
  return **d;
}

TEST(FollowUp, CycleIsReportedWhileItLasts) {
  CalcDocument doc;
  // B1 goes straight into the workbook; only the write of A1 through write_cells closes the loop,
  // and that path reports the cycle in its patch.
  ASSERT_TRUE(doc.workbook.set_input(at(0, 0, 1), "=A1"));
  std::vector<Write> writes;
  writes.push_back(Write{at(0, 0, 0), WriteContent{WriteContent::Input{"=B1"}}, std::nullopt});
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied);
  ASSERT_EQ(applied->patch.cycle, std::optional<std::string>("A1"));

  // This patch brings no change of its own. The stage finds the loop again from the cells
  // remembered in last_cycle and repeats the message.
  CalcPatch later;
  follow_up::cycle_stage(doc, later);
  EXPECT_EQ(later.cycle, std::optional<std::string>("A1"));
  EXPECT_TRUE(doc.last_cycle);

  CalcPatch own;
  own.cycle = "C3";
  follow_up::cycle_stage(doc, own);
  EXPECT_EQ(own.cycle, std::optional<std::string>("C3")) << "a patch's own message stays";

  // Breaks the loop behind the stage's back. The next run finds the remembered cells free of a
  // cycle, reports nothing and clears last_cycle, so the run after it has nothing left to check.
  ASSERT_TRUE(doc.workbook.set_input(at(0, 0, 1), "1"));
  CalcPatch broken;
  follow_up::cycle_stage(doc, broken);
  EXPECT_FALSE(broken.cycle);
  EXPECT_FALSE(doc.last_cycle);
  CalcPatch after;
  follow_up::cycle_stage(doc, after);
  EXPECT_FALSE(after.cycle);
}

TEST(FollowUp, CycleOnADeletedSheetIsForgotten) {
  CalcDocument doc;
  const SheetId two = add_sheet(doc, "Two");
  // The remembered cell is planted by hand on a sheet that is then removed. The stage has to drop
  // it rather than look up or name a cell whose sheet is gone.
  doc.last_cycle = std::vector{at(two.id, 0, 0)};
  ASSERT_TRUE(doc.workbook.remove_sheet(two));
  CalcPatch p;
  follow_up::cycle_stage(doc, p);
  EXPECT_FALSE(p.cycle);
  EXPECT_FALSE(doc.last_cycle);
}

TEST(FollowUp, CalcStateOnlyWhenItChanged) {
  CalcDocument doc;
  // Has to be taken before the settings change, as the stage compares it with the document's
  // present state and leaves the patch's calc unset when both agree.
  const calc_tools::CalcState before = doc.calc_state();
  CalcPatch same;
  follow_up::calc_stage(doc, before, same);
  EXPECT_FALSE(same.calc);
  model_sheet::CalcSettings settings;
  settings.r1c1 = true;
  (void)doc.workbook.set_calc_settings(settings);
  CalcPatch changed;
  follow_up::calc_stage(doc, before, changed);
  ASSERT_TRUE(changed.calc);
  EXPECT_TRUE(changed.calc->options.r1c1);
}

TEST(FollowUp, RuleChartAndSparklineMarksInTabOrder) {
  CalcDocument doc;
  const SheetId one = add_sheet(doc, "One");
  const SheetId two = add_sheet(doc, "Two");
  // Makes the tab order differ from the order in which the sheets were added.
  ASSERT_TRUE(doc.workbook.move_sheet(two, 0));  // tab order: Two, Sheet1, One
  data(doc, one).cf_rules.resize(1);
  data(doc, two).cf_rules.resize(2);
  data(doc, SheetId{0}).charts.resize(1);
  data(doc, two).sparklines.resize(1);

  // A patch without changed cells or rows marks no sheet, although rules, charts and sparklines
  // are there.
  CalcPatch quiet;
  follow_up::mark_cf_sheets(doc, quiet);
  follow_up::mark_chart_sheets(doc, quiet);
  follow_up::mark_sparkline_sheets(doc, quiet);
  EXPECT_TRUE(quiet.cf_sheets.empty());
  EXPECT_TRUE(quiet.chart_sheets.empty());

  CalcPatch cells;
  // A default CellView is row 0, column 0, so this patch changes Sheet1's A1. The rules on One and
  // Two are marked all the same, though neither sheet changed.
  cells.cells.push_back(SheetCells{SheetId{0}, {CellView{}}});
  cells.cf_sheets = {one};
  follow_up::mark_cf_sheets(doc, cells);
  // One was already listed, so it keeps its place and is not repeated; Two is added behind it.
  EXPECT_EQ(cells.cf_sheets, (std::vector<SheetId>{one, two}));
  follow_up::mark_chart_sheets(doc, cells);
  EXPECT_TRUE(cells.chart_sheets.empty()) << "no chart reads the patch cells";

  // A chart that shows one of the patch's cells marks its own sheet.
  model_sheet::ChartObject shows;
  core_model::chart::Series series;
  series.values = core_model::chart::DataRef::ref("One!$B$2:$B$9");
  shows.chart.series.push_back(series);
  ASSERT_TRUE(doc.workbook.add_chart(two, shows));
  CalcPatch on_one;
  on_one.cells.push_back(SheetCells{one, {CellView{}}});
  follow_up::mark_chart_sheets(doc, on_one);
  EXPECT_TRUE(on_one.chart_sheets.empty()) << "One!A1 is outside the chart's range";
  // Row 2, column 1 is B3, inside B2:B9. The mark goes to Two, where the chart stands, and not to
  // One, where its data lies.
  CellView b3;
  b3.row = 2;
  b3.col = 1;
  on_one.cells[0].cells.push_back(b3);
  follow_up::mark_chart_sheets(doc, on_one);
  EXPECT_EQ(on_one.chart_sheets, std::vector<SheetId>{two});
  // Leaves Sheet1's chart, which has no data references, as the only one for the row check.
  ASSERT_TRUE(doc.workbook.set_charts(two, {}));

  CalcPatch rows;
  // A row entry is enough to mark Sheet1's chart and Two's sparkline, even with an empty row list
  // and a chart that ignored the changed cells above.
  rows.rows.push_back(SheetRows{one, {}});
  follow_up::mark_chart_sheets(doc, rows);
  follow_up::mark_sparkline_sheets(doc, rows);
  EXPECT_EQ(rows.chart_sheets, std::vector<SheetId>{SheetId{0}});
  EXPECT_EQ(rows.sparkline_sheets, std::vector<SheetId>{two});
}

TEST(BeforeStates, CapturesAndComparisons) {
  CalcDocument doc;
  const SheetId one = add_sheet(doc, "One");
  EXPECT_TRUE(before::tables_state(doc).empty());
  EXPECT_TRUE(before::charts_state(doc).empty());
  // Rules are captured for both sheets even though neither has one, while tables and charts list
  // only sheets that hold some.
  EXPECT_EQ(before::rules_state(doc).size(), 2u);
  EXPECT_TRUE(before::annotations_state(doc).sheets.empty());

  // A first table: a restore with an empty list; equal states: nothing.
  auto tables_before = before::tables_state(doc);
  data(doc, one).tables = std::vector<model_sheet::tables::Table>(1);
  // One is absent from the earlier state, so its restore carries an empty list, which takes the
  // new table away again.
  auto restores = before::tables_changed(tables_before, before::tables_state(doc));
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0].sheet, one);
  EXPECT_TRUE(restores[0].tables.empty());
  EXPECT_TRUE(before::tables_changed(before::tables_state(doc), before::tables_state(doc)).empty());
  // The last table removed: the restore carries it.
  tables_before = before::tables_state(doc);
  data(doc, one).tables = model_sheet::tables::TableList{};
  restores = before::tables_changed(tables_before, before::tables_state(doc));
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0].tables.size(), 1u);

  // Rules: both lists changed on one sheet, a vanished sheet skipped.
  const SheetId gone = add_sheet(doc, "Gone");
  auto rules_before = before::rules_state(doc);
  data(doc, one).cf_rules.resize(1);
  data(doc, one).validations.resize(1);
  data(doc, gone).cf_rules.resize(1);
  // Gone is still in the captured state with a changed rule list. As rules_changed reads the
  // present side from the document, a removed sheet has nothing to compare and must be passed
  // over.
  ASSERT_TRUE(doc.workbook.remove_sheet(gone));
  std::vector<SheetId> sheets;
  auto changes = before::rules_changed(doc, rules_before, sheets);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].sheet, one);
  // Each list is optional: being present says that it changed, and its content is the old value,
  // here empty.
  EXPECT_TRUE(changes[0].rules && changes[0].rules->empty());
  EXPECT_TRUE(changes[0].validations && changes[0].validations->empty());
  EXPECT_EQ(sheets, std::vector<SheetId>{one});

  // Charts: only the sheets of the before-state are looked at.
  auto charts_before = before::charts_state(doc);
  data(doc, one).charts.resize(1);
  // Still holds One from the rules check, which would hide whether charts_changed adds a sheet.
  sheets.clear();
  EXPECT_TRUE(before::charts_changed(doc, charts_before, sheets).empty());
  charts_before = before::charts_state(doc);
  data(doc, one).charts.clear();
  auto chart_restores = before::charts_changed(doc, charts_before, sheets);
  ASSERT_EQ(chart_restores.size(), 1u);
  EXPECT_EQ(chart_restores[0].charts.size(), 1u);
  EXPECT_EQ(sheets, std::vector<SheetId>{one});

  // Annotations: by ascending sheet number, authors beside them.
  data(doc, one).notes.edit().resize(2);
  data(doc, SheetId{0}).hyperlinks.edit().resize(1);
  doc.workbook.persons.resize(1);
  auto notes = before::annotations_state(doc);
  ASSERT_EQ(notes.sheets.size(), 2u);
  EXPECT_EQ(notes.sheets.begin()->first, 0u);
  EXPECT_EQ(notes.sheets.at(one.id).notes.size(), 2u);
  EXPECT_EQ(notes.persons.size(), 1u);
  EXPECT_EQ(before::pivot_state(doc), before::PivotState{});
}

}  // namespace
}  // namespace calc_core
