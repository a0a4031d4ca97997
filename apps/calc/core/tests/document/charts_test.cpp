// The chart commands through the document: a table of command texts on a
// small fixture → the sheet's chart list afterwards with the patch, or the
// error's code and text with nothing changed; the ids a new chart gets and
// the inverse that removes exactly it; the whole list back, order included,
// after a removal; undo and redo cycles of every kind; one "restoreCharts"
// per sheet whose charts a structural edit or a sheet deletion changed.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc_core/dispatch/error.h"
#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"

namespace calc_core {
namespace {

using testing::command;
using testing::json;

// Applies chart commands, mostly written as JSON, to a fixed two-sheet document and checks the
// charts, the patch and the inverse that come back. The macros are string literals that the
// compiler joins with their neighbours into whole command texts. Two texts describe the outcome: a
// short one for a single sheet, easy to write into a table, and a full one for all sheets, used to
// prove that nothing changed or that an undo brought everything back. Nearly every check begins
// with a new fixture, since its chart ids and their order are part of the expected results.
// Inverses are applied with true as the second argument.
#define ANCHOR R"({"type":"twoCell","from":{"col":4,"row":1},"to":{"col":9,"row":12}})"
#define BAR R"({"type":"bar","direction":"column","grouping":"clustered"})"
// The references name Sheet1 outright, so a chart on another sheet that uses this series still
// depends on Sheet1, which the structural and deletion tests build on.
#define SERIES R"({"name":{"type":"ref","formula":"Sheet1!$B$1"},"values":{"type":"ref","formula":"Sheet1!$B$2:$B$4"}})"
#define CATS R"({"type":"ref","formula":"Sheet1!$A$2:$A$4"})"
#define UNSUPPORTED R"({"type":"unsupported","kind":"surface","xml":"<c:surfaceChart/>"})"

// Sheet1 holds three rows of data under headers and charts 1 (a bar over
// B2:B4 with categories A2:A4) and 4 (a line, no series); sheet "Two" holds
// chart 2, of a kind the model cannot edit, and chart 3 over Sheet1's data.
CalcDocument fixture() {
  CalcDocument doc;
  // The second sheet must exist before the list below runs, because its last command puts charts
  // on sheet 1.
  EXPECT_TRUE(doc.workbook.add_sheet("Two"));
  // Charts 2 and 3 come in through restoreCharts because addChart refuses an unsupported kind. The
  // ids leave gaps on purpose for the tables: sheet 0 has 1 and 4, sheet 1 has 2 and 3.
  for (const char* text : {
           R"({"type":"setInput","sheet":0,"row":0,"col":1,"input":"Sales"})",
           R"({"type":"setInput","sheet":0,"row":1,"col":0,"input":"North"})",
           R"({"type":"setInput","sheet":0,"row":2,"col":0,"input":"South"})",
           R"({"type":"setInput","sheet":0,"row":3,"col":0,"input":"West"})",
           R"({"type":"setInput","sheet":0,"row":1,"col":1,"input":"10"})",
           R"({"type":"setInput","sheet":0,"row":2,"col":1,"input":"20"})",
           R"({"type":"setInput","sheet":0,"row":3,"col":1,"input":"30"})",
           R"({"type":"addChart","sheet":0,"id":1,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR
           R"(,"series":[)" SERIES R"(],"categories":)" CATS "}}",
           R"({"type":"addChart","sheet":0,"id":4,"anchor":)" ANCHOR
           R"(,"chart":{"kind":{"type":"line","grouping":"standard","markers":false}}})",
           R"({"type":"restoreCharts","sheet":1,"charts":[{"id":2,"name":"Kept","anchor":)" ANCHOR
           R"(,"chart":{"kind":)" UNSUPPORTED R"(}},{"id":3,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR
           R"(,"series":[)" SERIES R"(]}}]})",
       }) {
    // A non-fatal check is used because the fatal kind returns without a value and cannot stand in
    // a function that returns a document.
    auto done = doc.apply(command(text));
    EXPECT_TRUE(done) << text << ": " << (done ? "" : done.error().to_string());
  }
  return doc;
}

// "id:name" of each chart of the sheet, with "+s" per series, "+c" for
// categories and "@pivot".
std::string list(const CalcDocument& doc, std::uint32_t sheet = 0) {
  std::string out;
  // Charts are written in stored order, not by id, so comparing the text also checks their order.
  for (const model_sheet::ChartObject& o : doc.workbook.charts(SheetId{sheet})) {
    if (!out.empty()) out += ' ';
    out += fmt::format("{}:{}", o.id, o.name);
    for (std::size_t i = 0; i < o.chart.series.size(); ++i) out += "+s";
    if (o.chart.categories) out += "+c";
    if (o.pivot) out += fmt::format("@{}", *o.pivot);
  }
  return out;
}

// Every sheet's chart list in full with its chart-sheet mark.
std::string chart_state(const CalcDocument& doc) {
  std::string out;
  // Going by the workbook's sheet order means a missing, added or moved sheet changes the text as
  // well.
  for (SheetId s : doc.workbook.engine.sheet_order())
    out += json(doc.workbook.charts(s)) + (doc.workbook.is_chart_sheet(s) ? " chart sheet\n" : "\n");
  return out;
}

// Builds a JSON array of n equal series, with a comma before each but the first; n = 0 gives "[]".
// The tables use it on both sides of the limit, with 255 and 256.
std::string many_series(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + SERIES;
  return out + "]";
}

// One row of the table. The same field holds the expected list or the expected refusal; the test
// picks the reading by whether the command succeeded, so a wrong outcome shows up as differing
// texts.
struct Case {
  std::string text;
  std::string expect;  // list() of the command's sheet after, or "code: message"
};

std::vector<Case> cases() {
  // This prefix stops after the chart's kind, with the chart and the command still open. A row
  // ending in "}}" closes both at once; one that goes on with "},"id":4}" closes the chart, adds
  // an id and then closes the command.
  const std::string add = R"({"type":"addChart","sheet":0,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR;
  // An id that is absent, null or 0 is assigned: after 1 and 4 it is 5, and the gaps are not
  // filled. Several rows hold two errors to fix which is reported first: style 99 before the
  // duplicate id, the anchor before the style, the unknown sheet before the unsupported kind.
  // updateChart checks the new chart before looking up the id, while setChartSeries looks up the
  // id before counting series.
  return {
      {add + "}}", "1:Chart 1+s+c 4:Chart 4 5:Chart 5"},
      {add + R"(},"id":null,"name":null})", "1:Chart 1+s+c 4:Chart 4 5:Chart 5"},
      {add + R"(},"id":0,"name":""})", "1:Chart 1+s+c 4:Chart 4 5:Chart 5"},
      {add + R"(},"id":9,"name":"Sales"})", "1:Chart 1+s+c 4:Chart 4 9:Sales"},
      {add + R"(},"id":4})", "invalid_chart: invalid chart: duplicate chart id 4"},
      {add + R"(,"style":99},"id":4})", "invalid_chart: invalid chart: style 99"},
      {R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":4,"row":9},"to":{"col":2,"row":1}},"chart":{"kind":)" BAR
       R"(,"style":99}})",
       "invalid_chart: invalid chart: invalid anchor"},
      {R"({"type":"addChart","sheet":7,"anchor":)" ANCHOR R"(,"chart":{"kind":)" UNSUPPORTED "}}",
       "unknown_sheet: unknown sheet 7"},
      {R"({"type":"addChart","sheet":0,"anchor":)" ANCHOR R"(,"chart":{"kind":)" UNSUPPORTED "}}",
       "invalid_chart: invalid chart: unsupported chart type"},
      {add + R"(,"series":)" + many_series(255) + "}}", "1:Chart 1+s+c 4:Chart 4 5:Chart 5" + [] {
         // Writes the 255 series marks expected for the largest list that is accepted.
         std::string s;
         for (int i = 0; i < 255; ++i) s += "+s";
         return s;
       }()},
      {add + R"(,"series":)" + many_series(256) + "}}", "invalid_chart: invalid chart: more than 255 series"},
      {R"({"type":"insertPivotChart","sheet":0,"pivot":2,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR "}}",
       "unknown_pivot: unknown pivot table 2"},
      {R"({"type":"insertPivotChart","sheet":0,"pivot":2,"anchor":)" ANCHOR R"(,"chart":{"kind":)" UNSUPPORTED "}}",
       "invalid_chart: invalid chart: unsupported chart type"},
      {R"({"type":"insertPivotChart","sheet":5,"pivot":2,"anchor":)" ANCHOR R"(,"chart":{"kind":)" UNSUPPORTED "}}",
       "unknown_sheet: unknown sheet 5"},
      {R"({"type":"updateChart","sheet":0,"id":4,"chart":{"kind":)" BAR R"(,"series":[)" SERIES "]}}",
       "1:Chart 1+s+c 4:Chart 4+s"},
      {R"({"type":"updateChart","sheet":0,"id":3,"chart":{"kind":)" BAR R"(,"style":0}})",
       "invalid_chart: invalid chart: style 0"},
      {R"({"type":"updateChart","sheet":0,"id":3,"chart":{"kind":)" BAR "}}", "unknown_chart: unknown chart 3"},
      {R"({"type":"updateChart","sheet":1,"id":2,"chart":{"kind":)" BAR "}}",
       "invalid_chart: invalid chart: unsupported chart type"},
      {R"({"type":"updateChart","sheet":1,"id":3,"chart":{"kind":)" UNSUPPORTED "}}",
       "invalid_chart: invalid chart: unsupported chart type"},
      {R"({"type":"setChartAnchor","sheet":1,"id":2,"anchor":{"type":"absolute","x":0,"y":0,"width":5,"height":5}})",
       "2:Kept 3:Chart 3+s"},
      {R"({"type":"setChartAnchor","sheet":0,"id":1,"anchor":{"type":"absolute","x":0,"y":0,"width":-5,"height":5}})",
       "invalid_chart: invalid chart: invalid anchor"},
      {R"({"type":"setChartAnchor","sheet":0,"id":3,"anchor":{"type":"absolute","x":0,"y":0,"width":5,"height":5}})",
       "unknown_chart: unknown chart 3"},
      {R"({"type":"setChartSeries","sheet":0,"id":1,"series":[]})", "1:Chart 1 4:Chart 4"},
      {R"({"type":"setChartSeries","sheet":0,"id":4,"series":[)" SERIES "," SERIES R"(],"categories":)" CATS "}",
       "1:Chart 1+s+c 4:Chart 4+s+s+c"},
      {R"({"type":"setChartSeries","sheet":0,"id":3,"series":)" + many_series(256) + "}",
       "unknown_chart: unknown chart 3"},
      {R"({"type":"setChartSeries","sheet":0,"id":1,"series":)" + many_series(256) + "}",
       "invalid_chart: invalid chart: more than 255 series"},
      {R"({"type":"setChartSeries","sheet":1,"id":2,"series":[]})",
       "invalid_chart: invalid chart: unsupported chart type"},
      {R"({"type":"removeChart","sheet":0,"id":1})", "4:Chart 4"},
      {R"({"type":"removeChart","sheet":1,"id":2})", "3:Chart 3+s"},
      {R"({"type":"removeChart","sheet":0,"id":2})", "unknown_chart: unknown chart 2"},
      {R"({"type":"removeChart","sheet":3,"id":2})", "unknown_sheet: unknown sheet 3"},
      {R"({"type":"restoreCharts","sheet":0,"charts":[]})", ""},
      {R"({"type":"restoreCharts","sheet":0,"charts":[{"id":4,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR
       R"(}},{"id":4,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR "}}]}",
       "invalid_chart: invalid chart: duplicate chart id 4"},
  };
}

TEST(ChartCommands, EachKindByTable) {
  for (const Case& c : cases()) {
    // A new fixture for each row keeps rows independent; one that added chart 5 would otherwise
    // shift the ids of the next.
    CalcDocument doc = fixture();
    const std::string before = chart_state(doc);
    const CalcCommand cmd = command(c.text);
    auto done = doc.apply(cmd);
    // A refusal must match in code and message and leave the full chart text of every sheet as it
    // was.
    if (!done) {
      EXPECT_EQ(std::string(dispatch::error_code(done.error())) + ": " + done.error().to_string(), c.expect)
          << c.text.substr(0, 200);
      EXPECT_EQ(chart_state(doc), before) << c.text.substr(0, 200) << ": a refused command changed the charts";
      continue;
    }
    // The sheet is found by searching the command text. That is enough because each row that
    // succeeds targets sheet 0 or 1; those naming sheets 3, 5 and 7 are refused and never get
    // here.
    const auto sheet = c.text.find(R"("sheet":1)") != std::string::npos ? 1u : 0u;
    EXPECT_EQ(list(doc, sheet), c.expect) << c.text.substr(0, 200);
    // The patch names the sheet and nothing else; the inverse is recorded.
    CalcPatch only;
    // Comparing whole patches as JSON, and not just this field, also fails when the command
    // reports something it did not touch.
    only.chart_sheets = {SheetId{sheet}};
    EXPECT_EQ(json(done->patch), json(only)) << c.text.substr(0, 200);
    EXPECT_TRUE(done->inverse) << c.text.substr(0, 200);
  }
}

TEST(ChartCommands, AddIsUndoneByTheAssignedIdAlone) {
  CalcDocument doc = fixture();
  // The command is given in its array form, with the fields by position and without an id.
  auto done = doc.apply(command(R"(["addChart",0,)" ANCHOR R"(,{"kind":)" BAR "}]"));
  ASSERT_TRUE(done && done->inverse);
  // The inverse must carry the id that was assigned, 5, since the command itself named none.
  EXPECT_EQ(command_text(*done->inverse), R"({"type":"removeChart","sheet":0,"id":5})");
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(list(doc), "1:Chart 1+s+c 4:Chart 4");
}

TEST(ChartCommands, RemovalIsUndoneWithTheWholeListInOrder) {
  CalcDocument doc = fixture();
  // The new chart goes to the end, making the order 1, 4, 2. Removing 4 then takes a chart from
  // the middle, which adding it again at the end could not undo.
  ASSERT_TRUE(doc.apply(command(R"({"type":"addChart","sheet":0,"id":2,"name":"Mid","anchor":)" ANCHOR
                                R"(,"chart":{"kind":)" BAR "}}")));
  auto done = doc.apply(command(R"({"type":"removeChart","sheet":0,"id":4})"));
  ASSERT_TRUE(done && done->inverse);
  EXPECT_EQ(list(doc), "1:Chart 1+s+c 2:Mid");
  // The inverse is a restore of the complete list starting with chart 1, which was never removed,
  // and this is how chart 4 gets back between 1 and 2.
  EXPECT_TRUE(command_text(*done->inverse).starts_with(R"({"type":"restoreCharts","sheet":0,"charts":[{"id":1,)"));
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(list(doc), "1:Chart 1+s+c 4:Chart 4 2:Mid");
}

TEST(ChartCommands, SeriesWithoutCategoriesAndTheirUndo) {
  CalcDocument doc = fixture();
  auto done = doc.apply(command(R"({"type":"setChartSeries","sheet":0,"id":1,"series":[]})"));
  ASSERT_TRUE(done && done->inverse);
  EXPECT_EQ(list(doc), "1:Chart 1 4:Chart 4");
  EXPECT_EQ(command_text(*done->inverse),
            R"({"type":"setChartSeries","sheet":0,"id":1,"series":[)" SERIES R"(],"categories":)" CATS "}");
  // The undo puts back series and categories only: a style set meanwhile stays.
  const model_sheet::ChartObject* c = doc.workbook.chart(SheetId{0}, 1);
  ASSERT_TRUE(c);
  // The chart is copied while its series are already empty, so the update below changes the style
  // alone and what returns later can only come from the inverse.
  core_model::chart::Chart styled = c->chart;
  styled.style = 7;
  ASSERT_TRUE(doc.apply(CalcCommand{UpdateChart{0, 1, styled}}));
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(list(doc), "1:Chart 1+s+c 4:Chart 4");
  // The chart is looked up again, as the earlier pointer may no longer be good after the commands.
  EXPECT_EQ(doc.workbook.chart(SheetId{0}, 1)->chart.style, 7);
}

TEST(ChartCommands, InsertPivotChartTakesItsTablesData) {
  CalcDocument doc = fixture();
  model_sheet::pivot::PivotCache cache;
  cache.id = 1;
  // The source names the fixture's data, but the records are set by hand below and their numbers
  // differ from the sheet's.
  cache.source = model_sheet::pivot::PivotSource::range("Sheet1", 0, 0, 3, 1);
  for (const char* n : {"Region", "Sales"}) cache.fields.emplace_back(n);
  std::vector<model_sheet::pivot::Record> records;
  // Three records with two different regions: North once with 0, South twice with 1 and 2. The
  // table therefore has two row items.
  for (int i = 0; i < 3; ++i)
    records.push_back({model_sheet::pivot::Item::text(i ? "South" : "North"), model_sheet::pivot::Item::number(i)});
  cache.records = std::move(records);
  cache.normalize();
  // The cache goes in first, then the table that refers to it by id, then the rendering; the chart
  // is inserted after all three.
  doc.workbook.set_pivot_caches({cache});
  // The table has id 1, belongs to cache 1 and starts at row 20, column 0 of sheet "Two".
  model_sheet::PivotTable t(1, "PivotTable1", 1, 20, 0);
  t.rows.emplace_back();
  t.values.emplace_back();
  t.values.back().field = 1;
  ASSERT_TRUE(doc.workbook.set_pivots(SheetId{1}, {t}));
  ASSERT_TRUE(doc.workbook.render_pivots(std::vector<std::pair<SheetId, std::uint32_t>>{{SheetId{1}, 1}}));
  auto done = doc.apply(command(R"({"type":"insertPivotChart","sheet":0,"pivot":1,"anchor":)" ANCHOR
                                R"(,"chart":{"kind":)" BAR "}}"));
  ASSERT_TRUE(done) << done.error().to_string();
  // The command gave just a kind, yet the chart has a series, categories and the link to table 1.
  EXPECT_EQ(list(doc), "1:Chart 1+s+c 4:Chart 4 5:Chart 5+s+c@1");
  const model_sheet::ChartObject* made = doc.workbook.chart(SheetId{0}, 5);
  ASSERT_NE(made, nullptr);
  // The table starts at row index 20, which is row 21 on the sheet; below that header, rows 22 and
  // 23 hold the two regions.
  EXPECT_EQ(made->chart.categories, core_model::chart::DataRef::ref("Two!$A$22:$A$23"));
}

TEST(ChartCommands, UpdateKeepsNameAnchorAndPivot) {
  CalcDocument doc = fixture();
  // A pivot chart as a file brings it: restored with its link.
  ASSERT_TRUE(doc.apply(command(R"({"type":"restoreCharts","sheet":0,"charts":[{"id":6,"name":"Pivoted","anchor":)" ANCHOR
                                R"(,"chart":{"kind":)" BAR R"(},"pivot":3}]})")));
  // A copy, not a reference, because the update is about to change the stored chart and the old
  // anchor is needed for comparison.
  const model_sheet::ChartObject before = *doc.workbook.chart(SheetId{0}, 6);
  auto done = doc.apply(command(R"({"type":"updateChart","sheet":0,"id":6,"chart":{"kind":)" BAR
                                R"(,"style":12,"series":[)" SERIES "]}}"));
  ASSERT_TRUE(done) << done.error().to_string();
  const model_sheet::ChartObject& after = *doc.workbook.chart(SheetId{0}, 6);
  EXPECT_EQ(after.name, "Pivoted");
  EXPECT_EQ(after.anchor, before.anchor);
  // The link to table 3 survives although the command does not mention it and the fixture has no
  // pivot table.
  EXPECT_EQ(after.pivot, std::optional<std::uint32_t>(3));
  EXPECT_EQ(after.chart.style, 12);
}

TEST(ChartCommands, ChartSheetMarkAndItsInverse) {
  CalcDocument doc = fixture();
  // The steps are unmarked to unmarked, unmarked to marked, and marked to marked. Setting the mark
  // it already has still succeeds and still gives an inverse, which holds the mark from before the
  // step.
  for (bool mark : {false, true, true}) {
    const bool was = doc.workbook.is_chart_sheet(SheetId{1});
    auto done = doc.apply(CalcCommand{SetChartSheet{1, mark}});
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(doc.workbook.is_chart_sheet(SheetId{1}), mark);
    ASSERT_TRUE(done->inverse);
    EXPECT_EQ(*done->inverse, CalcCommand(SetChartSheet{1, was}));
    // Unlike the plain chart commands, this one also sends the sheet list, with an entry for each
    // of the two sheets.
    ASSERT_TRUE(done->patch.sheets);
    EXPECT_EQ(done->patch.sheets->size(), 2u);
    EXPECT_NE(std::ranges::find(done->patch.chart_sheets, SheetId{1}), done->patch.chart_sheets.end());
  }
  auto refused = doc.apply(CalcCommand{SetChartSheet{8, true}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "unknown sheet 8");
}

TEST(ChartCommands, UndoAndRedoCycles) {
  // One text per kind of command, with addChart both with and without an id. The compound changes
  // charts on both sheets, so its undo has to bring back two lists.
  const std::string kCommands[] = {
      R"({"type":"addChart","sheet":0,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR "}}",
      R"({"type":"addChart","sheet":0,"id":9,"name":"N","anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR "}}",
      R"({"type":"updateChart","sheet":0,"id":1,"chart":{"kind":)" BAR R"(,"style":3}})",
      R"({"type":"setChartAnchor","sheet":1,"id":2,"anchor":{"type":"absolute","x":0,"y":0,"width":5,"height":5}})",
      R"({"type":"setChartSeries","sheet":0,"id":1,"series":[]})",
      R"({"type":"setChartSeries","sheet":0,"id":4,"series":[)" SERIES R"(],"categories":)" CATS "}",
      R"({"type":"removeChart","sheet":0,"id":1})",
      R"({"type":"removeChart","sheet":1,"id":2})",
      R"({"type":"setChartSheet","sheet":1,"chartSheet":true})",
      R"({"type":"restoreCharts","sheet":0,"charts":[]})",
      R"({"type":"compound","commands":[{"type":"addChart","sheet":1,"anchor":)" ANCHOR R"(,"chart":{"kind":)" BAR
      R"(}},{"type":"removeChart","sheet":0,"id":4}]})",
  };
  for (const std::string& text : kCommands) {
    CalcDocument doc = fixture();
    // chart_state is passed along so that the cycles are judged by the complete chart lists and
    // the chart-sheet marks.
    testing::expect_cycles(doc, command(text), text, chart_state);
  }
}

// Structural edits and a sheet's deletion: one restore per sheet whose
// charts changed, each such sheet listed in chartSheets, and undo puts back
// the charts whose references broke.
TEST(ChartCommands, EditsYieldOneRestorePerChangedSheet) {
  // The restores: one per sheet whose charts changed, and the edited
  // sheet's whenever it has charts (the opposite edit does not take every
  // anchor back where it was, so a whole-line edit keeps them changed or not).
  struct Edit {
    const char* text;
    std::vector<SheetId> sheets;
    std::size_t restores;
  };
  // Two rows inserted at the top of Sheet1 move its anchors and also the references of chart 3 on
  // "Two", hence two restores. A deleted column on "Two" touches that sheet alone. Rows inserted
  // at 100 lie below all anchors and data, so no chart changes, yet the edited sheet still gets
  // its one restore.
  const Edit kEdits[] = {
      {R"({"type":"insertRows","sheet":0,"at":0,"count":2})", {SheetId{0}, SheetId{1}}, 2},
      {R"({"type":"deleteCols","sheet":1,"at":0,"count":1})", {SheetId{1}}, 1},
      {R"({"type":"insertRows","sheet":0,"at":100,"count":2})", {}, 1},
  };
  for (const auto& [text, sheets, expected_restores] : kEdits) {
    CalcDocument doc = fixture();
    const std::string before = chart_state(doc);
    auto done = doc.apply(command(text));
    ASSERT_TRUE(done && done->inverse) << text;
    // Every sheet whose charts changed is redrawn (the road may list more).
    for (SheetId changed : sheets)
      EXPECT_NE(std::ranges::find(done->patch.chart_sheets, changed), done->patch.chart_sheets.end()) << text;
    const std::string inverse = command_text(*done->inverse);
    std::size_t restores = 0;
    // Counts the restores by their name in the inverse's text; each search starts one character
    // past the last hit.
    for (std::size_t at = inverse.find("restoreCharts"); at != std::string::npos;
         at = inverse.find("restoreCharts", at + 1))
      ++restores;
    EXPECT_EQ(restores, expected_restores) << text << ": " << inverse.substr(0, 300);
    ASSERT_TRUE(doc.apply(*done->inverse, true)) << text;
    EXPECT_EQ(chart_state(doc), before) << text;
  }
}

TEST(ChartCommands, SheetDeletionIsUndoneWithBrokenReferencesElsewhere) {
  CalcDocument doc = fixture();
  // The mark is set first so that the deletion has something beyond the charts to remember.
  ASSERT_TRUE(doc.apply(CalcCommand{SetChartSheet{0, true}}));
  const std::string before = chart_state(doc);
  auto done = doc.apply(command(R"({"type":"deleteSheet","sheet":0})"));
  ASSERT_TRUE(done && done->inverse) << (done ? "" : done.error().to_string());
  // Chart 3 on "Two" now points at #REF!.
  EXPECT_EQ(done->patch.chart_sheets, std::vector<SheetId>{SheetId{1}});
  EXPECT_NE(json(doc.workbook.charts(SheetId{1})).find("#REF!"), std::string::npos);
  const std::string inverse = command_text(*done->inverse);
  // The inverse needs three parts: the mark of the deleted sheet, its own charts, and the charts
  // of "Two", whose references the deletion broke and which bringing back the sheet would not mend
  // by itself.
  EXPECT_NE(inverse.find(R"({"type":"setChartSheet","sheet":0,"chartSheet":true})"), std::string::npos) << inverse;
  EXPECT_NE(inverse.find(R"({"type":"restoreCharts","sheet":0,)"), std::string::npos);
  EXPECT_NE(inverse.find(R"({"type":"restoreCharts","sheet":1,)"), std::string::npos);
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  EXPECT_EQ(chart_state(doc), before);
}

#undef ANCHOR
#undef BAR
#undef SERIES
#undef CATS
#undef UNSUPPORTED

}  // namespace
}  // namespace calc_core
