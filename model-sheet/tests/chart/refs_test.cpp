// Chart references under sheet edits: a two-sheet workbook with a chart
// sheet goes through a table of edits (whole rows and columns, banded cell
// shifts, rename, duplicate, delete); the formula texts, anchors, removed
// series and frozen caches after each, with untouched texts byte for byte.
// Then the expression walks and the query for sheets whose charts show
// changed cells (its index against a plain scan on random cells).
#include <random>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/chart/refs.h"
#include "model_sheet/workbook/workbook.h"
#include "chart_fixture.h"

namespace model_sheet {
namespace {

namespace cm = core_model::chart;
namespace ef = engine_formula;
using ef::CellCoord;
using ef::SheetId;
using Op = ef::StructuralOp;
using K = Op::Kind;

// The expected text is the whole chart_summary, so a chart that should not have changed is checked
// along with the one that should.
struct EditCase {
  const char* desc;
  std::function<void(Workbook&)> edit;
  const char* expected;
};

// Anchors in the summary count rows and columns from 0 with both ends included, while formulas
// count rows from 1: the chart over E2:I9 reads [1-8:4-8]. Two rows inserted at the top turn that
// into [3-10:4-8], and $B$2:$B$6 into $B$4:$B$8.
TEST(ChartRefs, TheFixtureThroughATableOfEdits) {
  // Deleting rows 2-4 (index 1, count 3) takes three of the five rows of $B$2:$B$6 and leaves
  // $B$2:$B$3. Data!$C$4 lies wholly inside the deleted rows, so its series is removed. View's
  // title keeps its blank and "=" until View itself is edited; then it is printed anew as
  // View!$A$4. Unqualified references get no sheet name from a rename.
  const EditCase cases[] = {
      {"nothing", [](Workbook&) {},
       "Data: [1-8:4-8] $B$2:$B$6; Data!$C$4 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$2:$A$6; "
       "Data!$B$1; Data!$B$2:$B$6; Data!$C$1; Data!$C$2:$C$6 | Sheet Chart: [0-20:0-10] Data!$C$2:$C$6"},
      {"insert two rows at the top of Data",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_rows(testing::kData, 0, 2)); },
       "Data: [3-10:4-8] $B$4:$B$8; Data!$C$6 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$4:$A$8; "
       "Data!$B$3; Data!$B$4:$B$8; Data!$C$3; Data!$C$4:$C$8 | Sheet Chart: [0-20:0-10] Data!$C$4:$C$8"},
      {"delete rows 2-4 of Data: the single-cell series goes",
       [](Workbook& wb) { ASSERT_TRUE(wb.delete_rows(testing::kData, 1, 3)); },
       "Data: [1-5:4-8] $B$2:$B$3 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$2:$A$3; "
       "Data!$B$1; Data!$B$2:$B$3; Data!$C$1; Data!$C$2:$C$3 | Sheet Chart: [0-20:0-10] Data!$C$2:$C$3"},
      {"insert a column before B of Data",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_cols(testing::kData, 1, 1)); },
       "Data: [1-8:5-9] $C$2:$C$6; Data!$D$4 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$2:$A$6; "
       "Data!$C$1; Data!$C$2:$C$6; Data!$D$1; Data!$D$2:$D$6 | Sheet Chart: [0-20:0-10] Data!$D$2:$D$6"},
      {"delete column B of Data: the series over B go",
       [](Workbook& wb) { ASSERT_TRUE(wb.delete_cols(testing::kData, 1, 1)); },
       "Data: [1-8:3-7] Data!$B$4 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$2:$A$6; "
       "Data!$B$1; Data!$B$2:$B$6 | Sheet Chart: [0-20:0-10] Data!$B$2:$B$6"},
      {"rows inserted in the chart sheet: its references stay, its anchor too",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_rows(testing::kChartSheet, 0, 3)); },
       "Data: [1-8:4-8] $B$2:$B$6; Data!$C$4 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$2:$A$6; "
       "Data!$B$1; Data!$B$2:$B$6; Data!$C$1; Data!$C$2:$C$6 | Sheet Chart: [0-20:0-10] Data!$C$2:$C$6"},
      {"rows inserted in View: its anchor moves, its title is reprinted",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_rows(testing::kView, 0, 3)); },
       "Data: [1-8:4-8] $B$2:$B$6; Data!$C$4 | View: [5-13:1-5] View!$A$4; Data!$A$2:$A$6; "
       "Data!$B$1; Data!$B$2:$B$6; Data!$C$1; Data!$C$2:$C$6 | Sheet Chart: [0-20:0-10] Data!$C$2:$C$6"},
      {"cells shifted down in columns A-B of Data: references move, anchors stay",
       [](Workbook& wb) { ASSERT_TRUE(wb.shift_cells(testing::kData, Op{K::InsertRows, 0, 1}, 0, 1)); },
       "Data: [1-8:4-8] $B$3:$B$7; Data!$C$4 | View: [2-10:1-5] ' =View!$A$1'; Data!$A$3:$A$7; "
       "Data!$B$2; Data!$B$3:$B$7; Data!$C$1; Data!$C$2:$C$6 | Sheet Chart: [0-20:0-10] Data!$C$2:$C$6"},
      {"rename Data to My Data",
       [](Workbook& wb) { ASSERT_TRUE(wb.rename_sheet(testing::kData, "My Data")); },
       "My Data: [1-8:4-8] $B$2:$B$6; 'My Data'!$C$4 | View: [2-10:1-5] ' =View!$A$1'; 'My Data'!$A$2:$A$6; "
       "'My Data'!$B$1; 'My Data'!$B$2:$B$6; 'My Data'!$C$1; 'My Data'!$C$2:$C$6 | "
       "Sheet Chart: [0-20:0-10] 'My Data'!$C$2:$C$6"},
      {"duplicate Data: the copy's chart shows the copy",
       [](Workbook& wb) { ASSERT_TRUE(wb.duplicate_sheet(testing::kData, "Data (2)")); },
       "Data: [1-8:4-8] $B$2:$B$6; Data!$C$4 | Data (2): [1-8:4-8] $B$2:$B$6; 'Data (2)'!$C$4 | "
       "View: [2-10:1-5] ' =View!$A$1'; Data!$A$2:$A$6; "
       "Data!$B$1; Data!$B$2:$B$6; Data!$C$1; Data!$C$2:$C$6 | Sheet Chart: [0-20:0-10] Data!$C$2:$C$6"},
      {"delete Data: references freeze",
       [](Workbook& wb) { ASSERT_TRUE(wb.remove_sheet(testing::kData)); },
       "View: [2-10:1-5] ' =View!$A$1'; #REF!; #REF!; #REF!; #REF!; #REF! | Sheet Chart: [0-20:0-10] #REF!"},
  };
  // A new fixture for each case keeps the edits from adding up, so the cases can be reordered or
  // extended freely.
  for (const EditCase& c : cases) {
    Workbook wb = testing::chart_fixture();
    c.edit(wb);
    EXPECT_EQ(testing::chart_summary(wb), c.expected) << c.desc;
    // Whatever an edit leaves behind must still pass the check that add_chart applies, "#REF!"
    // included; otherwise a chart produced by an edit could not be set again.
    for (const auto& [id, name] : wb.sheets()) {
      for (const ChartObject& o : wb.charts(id)) EXPECT_TRUE(chart::check_chart(o.chart)) << c.desc;
    }
  }
}

// The cells vanish with the sheet, so their values have to be read into the caches before it is
// gone. Numbers are frozen as numbers and texts as texts.
TEST(ChartRefs, DeletingASheetFreezesWhatTheChartShowed) {
  Workbook wb = testing::chart_fixture();
  ASSERT_TRUE(wb.remove_sheet(testing::kData));
  const cm::Chart& c = wb.charts(testing::kView).at(0).chart;
  EXPECT_EQ(*codec::json::write(c.series[0].values),
            R"({"type":"ref","formula":"#REF!","cache":[1.0,2.0,3.0,4.0,5.0]})");
  EXPECT_EQ(*codec::json::write(*c.series[0].name), R"({"type":"ref","formula":"#REF!","cache":"East"})");
  EXPECT_EQ(*codec::json::write(*c.categories),
            R"({"type":"ref","formula":"#REF!","cache":["a","b","c","d","e"]})");
  // The frozen values are what the chart draws from then on.
  const cm::ResolvedChart r = wb.resolve_chart(c, testing::kView);
  EXPECT_EQ(*codec::json::write(r.series[0].values), "[1.0,2.0,3.0,4.0,5.0]");
  EXPECT_EQ(r.series[0].name, "East");
  // The title points at View, which still exists, so it is read from the live cell and not from a
  // cache.
  EXPECT_EQ(r.title, "Title");
}

// Categories in levels draw their labels, the last column of their cells,
// with the groups of the column before; a deleted sheet freezes each level
// apart, and the frozen levels draw the same groups.
TEST(ChartRefs, CategoriesInLevels) {
  // Data!A2:B6 has two columns: B, the last, gives the labels 1 to 5, and A gives the groups above
  // them.
  Workbook wb = testing::chart_fixture();
  auto charts = ChartObject::to_vec(wb.charts(testing::kView));
  cm::DataRef levels = cm::DataRef::ref("Data!$A$2:$B$6");
  // An empty outer_levels is enough to mark the reference as having levels. Its contents matter
  // only once the reference is frozen.
  levels.as_ref()->outer_levels.emplace();
  charts.at(0).chart.categories = levels;
  // A copy of the list is edited and set again as a whole, so the changed chart passes the usual
  // checks and keeps its id.
  ASSERT_TRUE(wb.set_charts(testing::kView, charts));
  // "b" and "c" under one group: the cell of the second is blank.
  ASSERT_TRUE(wb.clear(CellCoord{testing::kData, 3, 0}));
  const std::vector<std::string> labels{"1", "2", "3", "4", "5"};
  const std::string groups = R"([[{"label":"a","first":0,"count":1},{"label":"b","first":1,"count":2},)"
                             R"({"label":"d","first":3,"count":1},{"label":"e","first":4,"count":1}]])";
  // The same comparison serves the live and the frozen chart: labels are checked inside, and the
  // groups are returned as JSON. In the expected groups, "b" starts at index 1 and counts 2,
  // because the blank cell in row 4 continues it.
  const auto drawn = [&](const cm::Chart& c) {
    const cm::ResolvedSeries s = wb.resolve_chart(c, testing::kView).series.at(0);
    EXPECT_EQ(s.categories, labels);
    return *codec::json::write(s.category_levels);
  };
  EXPECT_EQ(drawn(wb.charts(testing::kView).at(0).chart), groups);
  ASSERT_TRUE(wb.remove_sheet(testing::kData));
  const cm::Chart& c = wb.charts(testing::kView).at(0).chart;
  // The frozen outer level keeps the raw cells, with null for the blank one, and not the finished
  // groups. The groups are worked out again when drawing, so losing the null would change them.
  EXPECT_EQ(*codec::json::write(*c.categories),
            R"({"type":"ref","formula":"#REF!","cache":[1.0,2.0,3.0,4.0,5.0],"outerLevels":[["a","b",null,"d","e"]]})");
  EXPECT_EQ(drawn(c), groups);
}

// A reference keeps its typed form, blanks and "=" included, as long as an edit leaves its cells
// where they are. Once it has to move, the whole formula is printed anew and that form is lost.
TEST(ChartRefs, AffectedFormulasAreReprintedOthersKeptAsTyped) {
  Workbook wb = testing::chart_fixture();
  cm::Chart c;
  cm::Series s;
  s.values = cm::DataRef::ref(" =Data!B2:B3 ");
  s.categories = cm::DataRef::ref(" =Data!Z100:Z200");
  // A function call is not drawn as a reference, yet the references inside it must still follow
  // the edits.
  s.name = cm::TextSource::ref("SUM(Data!B2:B3)");
  c.series.push_back(s);
  chart::ChartObject o;
  o.chart = c;
  ASSERT_TRUE(wb.add_chart(testing::kView, o));
  // The deletion starts at index 200, which is row 201, directly below the end of Z100:Z200. It is
  // the closest deletion that must leave that range alone.
  ASSERT_TRUE(wb.delete_rows(testing::kData, 200, 5));
  const cm::Series& after = wb.charts(testing::kView).back().chart.series.at(0);
  EXPECT_EQ(after.values.as_ref()->formula, " =Data!B2:B3 ");
  // A row inserted at the top moves every reference in the series, so the blanks and "=" go and
  // each row number grows by one.
  ASSERT_TRUE(wb.insert_rows(testing::kData, 0, 1));
  EXPECT_EQ(after.values.as_ref()->formula, "Data!B3:B4");
  EXPECT_EQ(after.categories->as_ref()->formula, "Data!Z101:Z201");
  EXPECT_EQ(std::get<cm::TextSource::Ref>(after.name->value).formula, "SUM(Data!B3:B4)");
}

// The expression puts references inside a function's arguments and under a minus sign, next to an
// array and two names. A walk that stopped at the top level would miss both sheets.
TEST(ChartRefs, RenameAndSheetTestsWalkTheWholeExpression) {
  auto e = chart::parse_ref("SUM(data!$B$2:$B$9, {1,2}, -Other!A1, MyName, Data!Name)");
  ASSERT_TRUE(e);
  EXPECT_TRUE(chart::refers_to_sheet(*e, "data"));
  EXPECT_TRUE(chart::refers_to_sheet(*e, "other"));
  // A bare name is not a sheet, even though it is an identifier like one.
  EXPECT_FALSE(chart::refers_to_sheet(*e, "myname"));
  // The match ignores case, so data! is renamed too. Data!Name keeps its prefix: the rename
  // changes cell references, not names qualified by a sheet.
  EXPECT_TRUE(chart::rename_refs(*e, "Data", "My Data"));
  EXPECT_EQ(e->to_string(), "SUM('My Data'!$B$2:$B$9,{1,2},-Other!A1,MyName,Data!Name)");
  EXPECT_EQ(chart::renamed("data!$B$2:$B$9", "DATA", "My Data"), "'My Data'!$B$2:$B$9");
  // No value means there is nothing to rewrite, and the caller keeps the text as typed. That
  // covers a formula on another sheet and, in the next line, one that does not parse.
  EXPECT_EQ(chart::renamed(" =Other!A1", "Data", "X"), std::nullopt);
  EXPECT_EQ(chart::renamed("A1:", "Data", "X"), std::nullopt);
  // Sheet names compare by the lower-case mapping of each character.
  EXPECT_EQ(chart::renamed("'ΣΑΣ'!A1", "σασ", "New"), "New!A1");
  // Without a sheet name the expression alone cannot tell which sheet it belongs to, so it matches
  // none. The sheet holding the chart has to supply that.
  auto unqualified = chart::parse_ref("A1:B2");
  EXPECT_FALSE(chart::refers_to_sheet(*unqualified, "sheet1"));
}

// A changed cell maps to the sheets whose charts show it, not to the sheet of the cell: one edit
// on Data can call for redrawing three sheets.
TEST(ChartRefs, SheetsWithChartsOnChangedCells) {
  Workbook wb = testing::chart_fixture();
  const auto on = [&](std::vector<CellCoord> cells) { return wb.sheets_with_charts_on(cells); };
  EXPECT_TRUE(on({}).empty());
  // C4 is shown by the single-cell series on Data, by the second series on View and by the chart
  // sheet, so all three come back, in tab order.
  EXPECT_EQ(on({CellCoord{testing::kData, 3, 2}}),
            (std::vector<SheetId>{testing::kData, testing::kView, testing::kChartSheet}));
  // Data's own chart is found through $B$2:$B$6, which has no sheet name and is read against the
  // sheet that holds the chart.
  EXPECT_EQ(on({CellCoord{testing::kData, 3, 1}}), (std::vector<SheetId>{testing::kData, testing::kView}));
  // A1 of Data lies next to the ranges but in none of them. A1 of View counts, because a title's
  // reference is searched like those of the series.
  EXPECT_EQ(on({CellCoord{testing::kData, 0, 0}}), std::vector<SheetId>{});
  EXPECT_EQ(on({CellCoord{testing::kView, 0, 0}}), std::vector<SheetId>{testing::kView});
  EXPECT_EQ(on({CellCoord{testing::kData, 40, 7}}), std::vector<SheetId>{});

  // Whole columns count; function calls and unions never do.
  cm::Chart c;
  cm::Series s;
  // $H:$H has no row limits, so H41, which matched nothing above, must now be found.
  s.values = cm::DataRef::ref("Data!$H:$H");
  s.name = cm::TextSource::ref("SUM(Data!J1:J3)");
  s.categories = cm::DataRef::ref("(Data!K1,Data!K2)");
  c.series.push_back(s);
  chart::ChartObject o;
  o.chart = c;
  ASSERT_TRUE(wb.add_chart(testing::kChartSheet, o));
  EXPECT_EQ(on({CellCoord{testing::kData, 40, 7}}), std::vector<SheetId>{testing::kChartSheet});
  // J2 lies inside the SUM argument and K1 inside the union. Neither formula is a single plain
  // reference, so a change there reports no sheet.
  EXPECT_EQ(on({CellCoord{testing::kData, 1, 9}, CellCoord{testing::kData, 0, 10}}), std::vector<SheetId>{});
}

// The index of changed cells answers as a scan over every cell does.
TEST(ChartRefs, ChangedCellIndexAgreesWithAPlainScan) {
  // The fixed seed repeats the same rectangles and cells in every run, so a failure can be
  // reproduced from the round and step it prints.
  std::mt19937 g(7);
  for (int round = 0; round < 30; ++round) {
    Workbook wb;
    // Coordinates are drawn from 1 to 40 rows and columns, small enough for hits and misses both
    // to be common. With a span of 1, everything falls on A1.
    const std::uint32_t span = 1 + g() % 40;
    std::vector<std::array<std::uint32_t, 4>> rects;
    chart::ChartObject o;
    for (int i = 0; i < 8; ++i) {
      std::uint32_t r0 = g() % span, r1 = g() % span, c0 = g() % span, c1 = g() % span;
      // The plain scan below needs the corners in order; with r0 above r1 it could never match.
      if (r0 > r1) std::swap(r0, r1);
      if (c0 > c1) std::swap(c0, c1);
      rects.push_back({r0, c0, r1, c1});
      cm::Series s;
      // The random rows count from 0 and the formula's rows from 1, hence the + 1. Row 4 and
      // column 2 give "C5".
      s.values = cm::DataRef::ref(cm::col_letters(c0) + std::to_string(r0 + 1) + ":" + cm::col_letters(c1) +
                                  std::to_string(r1 + 1));
      o.chart.series = {s};
      o.id = 0;
      // The previous chart is cleared first, so a non-empty answer can come only from the
      // rectangle of this step.
      wb.sheets_[0].charts.clear();
      ASSERT_TRUE(wb.add_chart(SheetId{0}, o));
      std::vector<CellCoord> cells;
      // The count may be 0, in which case the scan stays false and the query must return no sheet.
      for (std::uint32_t n = g() % 60; n > 0; --n) cells.push_back(CellCoord{SheetId{0}, g() % span, g() % span});
      bool scan = false;
      for (const CellCoord& cell : cells)
        scan = scan || (cell.row >= r0 && cell.row <= r1 && cell.col >= c0 && cell.col <= c1);
      EXPECT_EQ(!wb.sheets_with_charts_on(cells).empty(), scan) << round << " " << i;
    }
  }
}

}  // namespace
}  // namespace model_sheet
