// Inserting, deleting and shifting rows, columns and cells, and the sheet
// commands, through the document and its undo host: every command undoes and
// redoes to the same workbook on a fixture with names, merges, 3-D
// references, a filter, a sort state and a hyperlink; the command-side examples hold; a
// new sheet's inverse finds the formulas that name it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "book_builder.h"
#include "corpus.h"
#include "doc_support.h"
#include "handler_support.h"
#include "fmt_xlsx/read.h"
#include "handlers/sheet_family.h"
#include "load_back.h"
#include "peer_run.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;

std::string workbook_snapshot(const CalcDocument& doc) {
  return model_sheet::snapshot::write(doc.workbook.to_snapshot());
}

// "Data" (0): A1:A5 1..5, B1:B5 =A*2, C1 =SUM(A1:A5), D7 bold, E2:F3
// merged, row 3 30 points high, column G 20 wide, an AutoFilter on A1:C5,
// the last sort over H8:I10 by column H, and a hyperlink on A3. "Calc" (1): =Data!A3*10, =SUM(Data:Third!A1),
// =SUM(Total), =Local. "Third" (2): A1 100. Names: Total (workbook) =
// Data!$A$1:$A$5, Local (on Data) = Data!$B$1.
CalcDocument fixture() {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  EXPECT_TRUE(wb.rename_sheet(SheetId{0}, "Data"));
  for (std::uint32_t r = 0; r < 5; ++r) {
    testing::input(doc, at(0, r, 0), std::to_string(r + 1));
    testing::input(doc, at(0, r, 1), "=A" + std::to_string(r + 1) + "*2");
  }
  testing::input(doc, at(0, 0, 2), "=SUM(A1:A5)");
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  EXPECT_TRUE(wb.set_style(at(0, 6, 3), wb.intern_style(bold)));
  EXPECT_TRUE(wb.merge_cells(RangeRef(SheetId{0}, 1, 4, 2, 5)));
  model_sheet::RowInfo tall;
  tall.height = 30;
  EXPECT_TRUE(wb.set_row_info(SheetId{0}, 2, tall));
  model_sheet::ColInfo wide;
  wide.width = 20;
  EXPECT_TRUE(wb.set_col_info(SheetId{0}, 6, wide));
  model_sheet::AutoFilter filter;
  filter.r1 = 4;
  filter.c1 = 2;
  EXPECT_TRUE(wb.set_auto_filter(SheetId{0}, filter));
  // The last sort lies apart from the filter, so edits there change the
  // sort state alone.
  model_sheet::SortState sort;
  sort.r0 = 7;
  sort.c0 = 7;
  sort.r1 = 9;
  sort.c1 = 8;
  model_sheet::SortKey key;
  key.col = 7;
  key.ascending = false;
  sort.keys.push_back(key);
  EXPECT_TRUE(wb.set_sort_state(SheetId{0}, sort));
  (*wb.sheet_data_mut(SheetId{0}))
      ->hyperlinks.edit().push_back(model_sheet::annotations::Hyperlink{
          2, 0, 2, 0, model_sheet::LinkTarget::Url{"https://example.com"}, std::nullopt, std::nullopt});
  EXPECT_TRUE(wb.add_sheet("Calc"));
  EXPECT_TRUE(wb.add_sheet("Third"));
  testing::input(doc, at(2, 0, 0), "100");
  EXPECT_TRUE(wb.define_name(model_sheet::DefinedName::make("Total", model_sheet::NameScope::workbook(),
                                                              "Data!$A$1:$A$5")));
  EXPECT_TRUE(wb.define_name(model_sheet::DefinedName::make(
      "Local", model_sheet::NameScope::sheet_scope(SheetId{0}), "Data!$B$1")));
  testing::input(doc, at(1, 0, 0), "=Data!A3*10");
  testing::input(doc, at(1, 1, 0), "=SUM(Data:Third!A1)");
  testing::input(doc, at(1, 2, 0), "=SUM(Total)");
  testing::input(doc, at(1, 3, 0), "=Data!Local");
  return doc;
}

// Apply, undo and redo through the host, comparing whole snapshots (the
// style table included: these commands intern no style).
void expect_round_trip(const std::string& text) {
  app_common::Host<CalcDocument> host(fixture(), 100);
  const std::string before = workbook_snapshot(host.document());
  auto applied = host.apply(command(text));
  ASSERT_TRUE(applied) << text << ": " << applied.error().to_string();
  const std::string after = workbook_snapshot(host.document());
  EXPECT_NE(before, after) << text << ": the command changed nothing";
  auto undone = host.undo();
  ASSERT_TRUE(undone && *undone) << text << ": undo " << (undone ? "had nothing" : undone.error().to_string());
  EXPECT_EQ(workbook_snapshot(host.document()), before) << text << ": undo";
  auto redone = host.redo();
  ASSERT_TRUE(redone && *redone) << text << ": redo " << (redone ? "had nothing" : redone.error().to_string());
  EXPECT_EQ(workbook_snapshot(host.document()), after) << text << ": redo";
  auto again = host.undo();
  ASSERT_TRUE(again && *again) << text << ": second undo";
  EXPECT_EQ(workbook_snapshot(host.document()), before) << text << ": second undo";
}

TEST(Structure, EveryCommandUndoesAndRedoesToTheSameWorkbook) {
  const std::string cases[] = {
      R"({"type":"insertRows","sheet":0,"at":1,"count":2})",
      R"({"type":"insertRows","sheet":0,"at":0,"count":1})",
      R"({"type":"deleteRows","sheet":0,"at":1,"count":2})",
      R"({"type":"deleteRows","sheet":0,"at":0,"count":7})",
      R"({"type":"insertCols","sheet":0,"at":0,"count":3})",
      R"({"type":"deleteCols","sheet":0,"at":0,"count":1})",
      R"({"type":"deleteCols","sheet":0,"at":4,"count":3})",
      // Only the sort state changes: its key's column goes, or all its rows.
      R"({"type":"deleteCols","sheet":0,"at":7,"count":1})",
      R"({"type":"deleteRows","sheet":0,"at":7,"count":3})",
      R"({"type":"deleteCells","sheet":0,"r0":0,"c0":7,"r1":1048575,"c1":7,"shift":"left"})",
      R"({"type":"deleteRows","sheet":1,"at":0,"count":2})",
      R"({"type":"insertCells","sheet":0,"r0":5,"c0":3,"r1":5,"c1":3,"shift":"down"})",
      R"({"type":"insertCells","sheet":0,"r0":6,"c0":0,"r1":6,"c1":0,"shift":"right"})",
      R"({"type":"deleteCells","sheet":0,"r0":6,"c0":3,"r1":6,"c1":3,"shift":"up"})",
      R"({"type":"deleteCells","sheet":0,"r0":6,"c0":0,"r1":6,"c1":3,"shift":"left"})",
      R"({"type":"deleteCells","sheet":1,"r0":0,"c0":0,"r1":0,"c1":0,"shift":"up"})",
      R"({"type":"insertCells","sheet":0,"r0":0,"c0":0,"r1":0,"c1":16383,"shift":"down"})",
      R"({"type":"addSheet","name":"Fourth"})",
      R"({"type":"addSheet","name":"First","index":0})",
      R"({"type":"renameSheet","sheet":0,"name":"Numbers"})",
      R"({"type":"deleteSheet","sheet":0})",
      R"({"type":"deleteSheet","sheet":2})",
      R"({"type":"deleteSheet","sheet":1})",
      R"x({"type":"duplicateSheet","sheet":0,"name":"Data (2)"})x",
      R"({"type":"duplicateSheet","sheet":2,"name":"Copy","index":0})",
      R"({"type":"moveSheet","sheet":2,"index":0})",
      R"({"type":"moveSheet","sheet":0,"index":2})",
      R"({"type":"setSheetTabColor","sheet":0,"color":{"kind":"rgb","value":"FF0000"}})",
      R"({"type":"setFreeze","sheet":0,"rows":2,"cols":1})",
      R"({"type":"setSheetView","sheet":0,"patch":{"zoom":150,"splitX":3000,"paneCol":4}})",
      R"({"type":"setSheetHidden","sheet":1,"hidden":true})",
      R"({"type":"setSheetHidden","sheet":1,"hidden":true,"veryHidden":true})",
      R"({"type":"restoreFilterState","sheet":0})",
      R"({"type":"compound","commands":[{"type":"insertRows","sheet":0,"at":0,"count":1},)"
      R"({"type":"deleteSheet","sheet":2},{"type":"setFreeze","sheet":0,"rows":1,"cols":0}]})",
  };
  for (const std::string& text : cases) expect_round_trip(text);
}

TEST(Structure, DeletingASheetAndUndoingBringsEverythingBack) {
  app_common::Host<CalcDocument> host(fixture(), 100);
  CalcDocument& doc = host.document();
  ASSERT_TRUE(doc.workbook.set_tab_color(SheetId{0}, core_model::Color::rgb(0x12, 0x34, 0x56)));
  ASSERT_TRUE(doc.workbook.set_frozen_at(SheetId{0}, 1, 0, 0, 0));
  const std::string before = workbook_snapshot(doc);
  auto deleted = host.apply(CalcCommand{DeleteSheet{0}});
  ASSERT_TRUE(deleted) << deleted.error().to_string();
  EXPECT_EQ(doc.workbook.formula_text(at(1, 0, 0)), "=#REF!*10");
  EXPECT_EQ(doc.workbook.names().size(), 1u) << "the name scoped to the sheet goes with it";
  EXPECT_FALSE(host.document().workbook.engine.sheet_name(SheetId{0}));
  auto undone = host.undo();
  ASSERT_TRUE(undone && *undone) << (undone ? "" : undone.error().to_string());
  EXPECT_EQ(workbook_snapshot(host.document()), before);
  EXPECT_EQ(host.document().workbook.formula_text(at(1, 0, 0)), "=Data!A3*10");
  EXPECT_EQ(host.document().workbook.value(at(1, 1, 0)), engine_formula::Value::number(131));

  // The patch shows the other sheets' new values, never the deleted sheet's
  // cells, and activates no sheet.
  CalcDocument direct = fixture();
  auto applied = direct.apply(CalcCommand{DeleteSheet{0}});
  ASSERT_TRUE(applied);
  EXPECT_FALSE(applied->patch.activate_sheet);
  ASSERT_EQ(applied->patch.cells.size(), 1u);
  EXPECT_EQ(applied->patch.cells[0].sheet, SheetId{1});
}

// ---- inverses, patches and refusals ------------------------------------------------

struct Example {
  const char* what;
  std::string command;
  // The inverse's JSON form; empty: not checked.
  std::string inverse = "";
  // The refusal's text; empty: the command succeeds.
  std::string error = "";
  std::function<void(CalcDocument&, const Applied&)> check = {};
};

// A plain sheet 0 "Sheet1" with A1 1 and A2 =A1+1, B1 =A5, and sheets
// "B" (1) and "C" (2).
CalcDocument small() {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 1, 0), "=A1+1");
  testing::input(doc, at(0, 0, 1), "=A5");
  EXPECT_TRUE(doc.workbook.add_sheet("B"));
  EXPECT_TRUE(doc.workbook.add_sheet("C"));
  return doc;
}

std::string structural_of(const CalcPatch& p) {
  std::string out;
  for (const StructuralChange& s : p.structural)
    out += std::to_string(s.sheet.id) + ":" + std::to_string(static_cast<int>(s.kind)) + ":" + std::to_string(s.at) +
           ":" + std::to_string(s.count) + ";";
  return out;
}

const std::string kView = R"("zoom":100,"showGridlines":true,"showHeadings":true,"topRow":0,"leftCol":0,)";

TEST(Structure, CommandExamples) {
  const Example examples[] = {
      {"insertRows of 0 rows changes nothing", R"({"type":"insertRows","sheet":0,"at":3,"count":0})",
       R"({"type":"deleteRows","sheet":0,"at":3,"count":0})", "",
       [](CalcDocument&, const Applied& a) { EXPECT_EQ(structural_of(a.patch), ""); }},
      {"an insertion below every reference gives the bare opposite command",
       R"({"type":"insertRows","sheet":0,"at":10,"count":2})", R"({"type":"deleteRows","sheet":0,"at":10,"count":2})",
       "", [](CalcDocument&, const Applied& a) { EXPECT_EQ(structural_of(a.patch), "0:0:10:2;"); }},
      {"a formula whose reference shifts gets one entry at its old place; one above does not",
       R"({"type":"insertRows","sheet":0,"at":2,"count":1})",
       R"({"type":"compound","commands":[{"type":"deleteRows","sheet":0,"at":2,"count":1},)"
       R"({"type":"restoreCells","sheet":0,"cells":[[0,1,"=A5",0]]}]})"},
      {"insertCells over whole rows is insertRows",
       R"({"type":"insertCells","sheet":0,"r0":5,"c0":0,"r1":6,"c1":16383,"shift":"down"})",
       R"({"type":"deleteRows","sheet":0,"at":5,"count":2})", "",
       [](CalcDocument&, const Applied& a) { EXPECT_EQ(structural_of(a.patch), "0:0:5:2;"); }},
      {"deleteCells over whole columns is deleteCols, with no cell limit",
       R"({"type":"deleteCells","sheet":0,"r0":0,"c0":3,"r1":1048575,"c1":4,"shift":"left"})",
       R"({"type":"insertCols","sheet":0,"at":3,"count":2})"},
      {"a cell shift reports shiftCells with the op's at and count",
       R"({"type":"insertCells","sheet":0,"r0":4,"c0":2,"r1":5,"c1":3,"shift":"right"})",
       R"({"type":"deleteCells","sheet":0,"r0":4,"c0":2,"r1":5,"c1":3,"shift":"left"})", "",
       [](CalcDocument&, const Applied& a) { EXPECT_EQ(structural_of(a.patch), "0:4:2:2;"); }},
      {"deleting a cell lists it and rewrites the formula above",
       R"({"type":"deleteCells","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"shift":"up"})",
       R"({"type":"compound","commands":[{"type":"insertCells","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"shift":"down"},)"
       R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"1",0]]},)"
       R"({"type":"restoreCells","sheet":0,"cells":[[0,1,"=A5",0],[1,0,"=A1+1",0]]}]})"},
      {"deleteCells of more than 4194304 cells", R"({"type":"deleteCells","sheet":0,"r0":0,"c0":0,"r1":1000000,"c1":10,"shift":"up"})",
       "", "range has more than 4194304 cells"},
      {"deleteCells with r1 < r0", R"({"type":"deleteCells","sheet":0,"r0":5,"c0":0,"r1":4,"c1":0,"shift":"up"})", "",
       "invalid range"},
      {"a shift that splits a merged area", R"({"type":"compound","commands":[)"
       R"({"type":"mergeCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":1},)"
       R"({"type":"insertCells","sheet":0,"r0":2,"c0":0,"r1":2,"c1":2,"shift":"right"}]})",
       "", "We can't do that to a merged cell."},
      {"an unknown sheet", R"({"type":"deleteRows","sheet":9,"at":0,"count":1})", "", "unknown sheet 9"},
      {"a frozen view that moves is put back whole",
       R"({"type":"compound","commands":[{"type":"setFreeze","sheet":0,"rows":3,"cols":0},)"
       R"({"type":"insertRows","sheet":0,"at":0,"count":2}]})",
       "", "", [](CalcDocument& d, const Applied& a) {
         const std::string inv = command_text(*a.inverse);
         EXPECT_NE(inv.find(R"({"type":"setSheetView","sheet":0,"patch":{"frozenRows":3,"frozenCols":0,)" + kView +
                            R"("paneRow":3,"paneCol":0,"splitX":0,"splitY":0}})"),
                   std::string::npos)
             << inv;
         EXPECT_EQ(d.workbook.sheet_view(SheetId{0}).frozen_rows, 5u);
         ASSERT_TRUE(a.patch.sheets);
         EXPECT_EQ(a.patch.sheets->size(), 3u);
       }},
      {"addSheet appends at index = count", R"({"type":"addSheet","name":"D","index":3})",
       R"({"type":"deleteSheet","sheet":3})", "",
       [](CalcDocument& d, const Applied&) { EXPECT_EQ(d.workbook.sheet_position(SheetId{3}), 3u); }},
      {"addSheet one past the count", R"({"type":"addSheet","name":"D","index":4})", "", "sheet position 4 out of range"},
      {"addSheet under another sheet's name in other capitals", R"({"type":"addSheet","name":"sheet1"})", "",
       "a sheet named `sheet1` already exists"},
      {"renameSheet to its own name in other capitals", R"({"type":"renameSheet","sheet":1,"name":"b"})",
       R"({"type":"renameSheet","sheet":1,"name":"B"})"},
      {"renameSheet to another sheet's name", R"({"type":"renameSheet","sheet":1,"name":"c"})", "",
       "a sheet named `c` already exists"},
      {"moveSheet to the count is refused", R"({"type":"moveSheet","sheet":0,"index":3})", "",
       "sheet position 3 out of range"},
      {"moveSheet to its own place", R"({"type":"moveSheet","sheet":1,"index":1})",
       R"({"type":"moveSheet","sheet":1,"index":1})"},
      {"moveSheet back to the old position", R"({"type":"moveSheet","sheet":0,"index":2})",
       R"({"type":"moveSheet","sheet":0,"index":0})"},
      {"a tab colour removed comes back", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetTabColor","sheet":0,"color":{"kind":"rgb","value":"00FF00"}},)"
       R"({"type":"setSheetTabColor","sheet":0}]})",
       R"({"type":"compound","commands":[{"type":"setSheetTabColor","sheet":0,"color":{"kind":"rgb","value":"00FF00"}},)"
       R"({"type":"setSheetTabColor","sheet":0}]})"},
      {"setFreeze rows 3 without topRow", R"({"type":"setFreeze","sheet":0,"rows":3,"cols":0})",
       R"({"type":"setSheetView","sheet":0,"patch":{"frozenRows":0,"frozenCols":0,)" + kView +
           R"("paneRow":0,"paneCol":0,"splitX":0,"splitY":0}})",
       "", [](CalcDocument& d, const Applied&) {
         const auto v = d.workbook.sheet_view(SheetId{0});
         EXPECT_EQ(v.frozen_rows, 3u);
         EXPECT_EQ(v.top_row, 0u);
         EXPECT_EQ(v.pane_row, 3u);
       }},
      {"setFreeze past the last row", R"({"type":"setFreeze","sheet":0,"rows":1048576,"cols":0})", "",
       "invalid sheet view: frozen panes outside the sheet"},
      {"zoom 9", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":9}})", "", "invalid sheet view: zoom 9"},
      {"zoom 401", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":401}})", "", "invalid sheet view: zoom 401"},
      {"zoom 10", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":10}})"},
      {"zoom 400 and null members kept", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":400,"showGridlines":null}})",
       "", "", [](CalcDocument& d, const Applied&) { EXPECT_TRUE(d.workbook.sheet_view(SheetId{0}).show_gridlines); }},
      {"a split without frozen panes stays",
       R"({"type":"setSheetView","sheet":0,"patch":{"splitX":3000,"paneCol":4}})", "", "",
       [](CalcDocument& d, const Applied&) {
         EXPECT_EQ(d.workbook.sheet_view(SheetId{0}).split_x, 3000u);
         EXPECT_EQ(d.workbook.sheet_view(SheetId{0}).pane_col, 4u);
       }},
      {"a split beside frozen rows is dropped", R"({"type":"compound","commands":[)"
       R"({"type":"setFreeze","sheet":0,"rows":2,"cols":0},)"
       R"({"type":"setSheetView","sheet":0,"patch":{"splitX":3000,"paneCol":4}}]})",
       "", "", [](CalcDocument& d, const Applied&) { EXPECT_EQ(d.workbook.sheet_view(SheetId{0}).split_x, 0u); }},
      {"veryHidden without hidden shows the sheet",
       R"({"type":"setSheetHidden","sheet":1,"hidden":false,"veryHidden":true})",
       R"({"type":"setSheetHidden","sheet":1,"hidden":false})", "",
       [](CalcDocument& d, const Applied& a) {
         EXPECT_FALSE(d.workbook.is_sheet_very_hidden(SheetId{1}));
         EXPECT_EQ(a.patch.activate_sheet, SheetId{1}) << "showing a sheet activates it";
       }},
      {"hiding B activates C", R"({"type":"setSheetHidden","sheet":1,"hidden":true})",
       R"({"type":"setSheetHidden","sheet":1,"hidden":false})", "",
       [](CalcDocument&, const Applied& a) { EXPECT_EQ(a.patch.activate_sheet, SheetId{2}); }},
      {"hiding C activates B, the nearest before it", R"({"type":"setSheetHidden","sheet":2,"hidden":true})", "", "",
       [](CalcDocument&, const Applied& a) { EXPECT_EQ(a.patch.activate_sheet, SheetId{1}); }},
      {"with A hidden, hiding B activates C", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetHidden","sheet":0,"hidden":true},{"type":"setSheetHidden","sheet":1,"hidden":true}]})",
       "", "", [](CalcDocument&, const Applied& a) { EXPECT_EQ(a.patch.activate_sheet, SheetId{2}); }},
      {"the inverse of showing a very hidden sheet", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetHidden","sheet":1,"hidden":true,"veryHidden":true},)"
       R"({"type":"setSheetHidden","sheet":1,"hidden":false}]})",
       R"({"type":"compound","commands":[{"type":"setSheetHidden","sheet":1,"hidden":true,"veryHidden":true},)"
       R"({"type":"setSheetHidden","sheet":1,"hidden":false}]})"},
      {"hiding the last visible sheet", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetHidden","sheet":0,"hidden":true},{"type":"setSheetHidden","sheet":1,"hidden":true},)"
       R"({"type":"setSheetHidden","sheet":2,"hidden":true}]})",
       "", "a workbook needs at least one visible sheet"},
      {"deleting an empty sheet gives restoreSheet alone", R"({"type":"deleteSheet","sheet":2})",
       R"({"type":"restoreSheet","sheet":2,"name":"C","index":2,"format":{"defaultColWidth":8.43,"defaultRowHeight":15.0}})",
       "", [](CalcDocument&, const Applied& a) {
         EXPECT_FALSE(a.patch.activate_sheet);
         ASSERT_TRUE(a.patch.sheets);
         EXPECT_EQ(a.patch.sheets->size(), 2u);
       }},
      {"a hidden sheet's inverse hides it again", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetHidden","sheet":2,"hidden":true},{"type":"deleteSheet","sheet":2}]})",
       "", "", [](CalcDocument&, const Applied& a) {
         const std::string inv = command_text(*a.inverse);
         EXPECT_NE(inv.find(R"({"type":"setSheetHidden","sheet":2,"hidden":true})"), std::string::npos) << inv;
       }},
      {"the other sheet's formula comes back after the sheet's own cells", R"({"type":"compound","commands":[)"
       R"({"type":"setInput","sheet":2,"row":0,"col":0,"input":"7"},)"
       R"({"type":"setInput","sheet":1,"row":3,"col":3,"input":"=C!A1+1"},{"type":"deleteSheet","sheet":2}]})",
       "", "", [](CalcDocument& d, const Applied& a) {
         const std::string inv = command_text(*a.inverse);
         const auto own = inv.find(R"({"type":"restoreCells","sheet":2,"cells":[[0,0,"7",0]]})");
         const auto other = inv.find(R"({"type":"restoreCells","sheet":1,"cells":[[3,3,"=C!A1+1",0]]})");
         EXPECT_NE(own, std::string::npos) << inv;
         EXPECT_NE(other, std::string::npos) << inv;
         EXPECT_LT(own, other) << inv;
         EXPECT_EQ(d.workbook.formula_text(at(1, 3, 3)), "=#REF!+1");
       }},
      {"the only sheet cannot go", R"({"type":"compound","commands":[)"
       R"({"type":"deleteSheet","sheet":2},{"type":"deleteSheet","sheet":1},{"type":"deleteSheet","sheet":0}]})",
       "", "a workbook needs at least one sheet"},
      {"the only visible sheet cannot go", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetHidden","sheet":1,"hidden":true},{"type":"setSheetHidden","sheet":2,"hidden":true},)"
       R"({"type":"deleteSheet","sheet":0}]})",
       "", "a workbook needs at least one visible sheet"},
      {"an unknown sheet is not deleted", R"({"type":"deleteSheet","sheet":7})", "", "unknown sheet 7"},
      {"restoreFilterState of a filter the sheet lacks puts back none",
       R"({"type":"restoreFilterState","sheet":0,"autoFilter":{"r0":0,"c0":0,"r1":3,"c1":1}})",
       R"({"type":"restoreFilterState","sheet":0})", "",
       [](CalcDocument& d, const Applied& a) {
         EXPECT_TRUE(d.workbook.auto_filter(SheetId{0}));
         EXPECT_TRUE(a.patch.sheets);
       }},
      {"restoreFilterState refusing its sort state changes nothing",
       R"({"type":"restoreFilterState","sheet":0,"autoFilter":{"r0":0,"c0":0,"r1":3,"c1":1},)"
       R"("sortState":{"r0":5,"c0":0,"r1":1,"c1":1,"keys":[]}})",
       "", "invalid range"},
  };
  for (const Example& e : examples) {
    CalcDocument doc = small();
    const std::string before = workbook_snapshot(doc);
    auto applied = doc.apply(command(e.command));
    if (!e.error.empty()) {
      ASSERT_FALSE(applied) << e.what;
      EXPECT_EQ(applied.error().to_string(), e.error) << e.what;
      EXPECT_EQ(workbook_snapshot(doc), before) << e.what;
      continue;
    }
    ASSERT_TRUE(applied) << e.what << ": " << applied.error().to_string();
    ASSERT_TRUE(applied->inverse) << e.what;
    if (!e.inverse.empty()) {
      EXPECT_EQ(command_text(*applied->inverse), command_text(command(e.inverse))) << e.what;
    }
    if (e.check) e.check(doc, *applied);
  }
}

// ---- the inverse of a new sheet ------------------------------------------------------

TEST(Structure, ANewSheetsInverseRewritesTheFormulasThatNameIt) {
  struct Case {
    const char* formula;
    bool listed;
  } cases[] = {
      {"=plan!A1", true},
      {"=SUM(PLAN!A1:B2)", true},
      {"=SUM(Sheet1:Plan!A1)", true},
      {"=Plan!Budget", true},
      {"=\"planet\"&\"Plan!A1\"", false},
      {"=SUM(A1:A3)", false},
      {"=Planet!A1", false},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    testing::input(doc, at(0, 0, 0), c.formula);
    auto applied = doc.apply(command(R"({"type":"addSheet","name":"Plan"})"));
    ASSERT_TRUE(applied) << c.formula;
    const std::string listed = R"({"type":"compound","commands":[{"type":"deleteSheet","sheet":1},)"
                               R"({"type":"restoreCells","sheet":0,"cells":[[0,0,)" +
                               testing::json(std::string(c.formula)) + ",0]]}]}";
    const std::string alone = R"({"type":"deleteSheet","sheet":1})";
    EXPECT_EQ(command_text(*applied->inverse), c.listed ? listed : alone) << c.formula;
  }
  // A formula on the new sheet itself is never listed; a quoted name with an
  // apostrophe is found through its doubled form.
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.add_sheet("It's"));
  testing::input(doc, at(1, 0, 0), "='It''s'!B1");
  testing::input(doc, at(0, 0, 0), "='It''s'!A1");
  EXPECT_EQ(command_text(handlers::detail::created_inverse(doc, SheetId{1}, "It's")),
            R"({"type":"compound","commands":[{"type":"deleteSheet","sheet":1},)"
            R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"='It''s'!A1",0]]}]})");
}

// A file's formulas and names kept as written because they refer into
// another workbook follow a sheet rename of this one, and its undo, like
// every other formula; the other workbook's sheet of the same name keeps
// its name; the save writes the renamed text over the result kept.
TEST(Structure, RenamesReachFormulasKeptAsWritten) {
  CalcDocument doc;
  ASSERT_TRUE(doc.workbook.rename_sheet(SheetId{0}, "Sheet1"));
  const engine_formula::Value eight = engine_formula::Value::number(8);
  ASSERT_TRUE(doc.workbook.set_content(at(0, 0, 1), engine_formula::CellContent::constant(eight)));
  fmt_xlsx::XlsxContext kept;
  kept.kept_formulas.push_back({SheetId{0}, 0, 1, "Sheet1!A1+[1]Sheet1!A1", eight});
  kept.external_names.push_back({std::nullopt, "Codes", "[1]Sheet1!$A$1:Sheet1!$A$2", std::nullopt, false});
  doc.xlsx = kept;
  app_common::Host<CalcDocument> host(std::move(doc), 100);
  ASSERT_TRUE(host.apply(command(R"({"type":"renameSheet","sheet":0,"name":"My data"})")));
  const fmt_xlsx::XlsxContext& now = *host.document().xlsx;
  EXPECT_EQ(now.kept_formulas[0].text, "'My data'!A1+[1]Sheet1!A1");
  EXPECT_EQ(now.external_names[0].text, "[1]Sheet1!$A$1:'My data'!$A$2");
  auto saved = host.document().save_xlsx();
  ASSERT_TRUE(saved) << saved.error().to_string();
  auto back = fmt_xlsx::read::read_with_context(*saved);
  ASSERT_TRUE(back) << back.error().text();
  // Read back, the formula is the engine's own, the other workbook's sheet
  // quoted.
  EXPECT_EQ(back->workbook.engine.formula_text(at(0, 0, 1)), "='My data'!A1+'[1]Sheet1'!A1");
  ASSERT_TRUE(host.undo());
  const fmt_xlsx::XlsxContext& undone = *host.document().xlsx;
  EXPECT_EQ(undone.kept_formulas, kept.kept_formulas);
  EXPECT_EQ(undone.external_names, kept.external_names);
}

// A file with a link to another workbook: sheet "S" holds A1 2, B1
// =VLOOKUP(A1,[1]Codelist!$A$2:$B$9,2,0) stored with "two", D1 =[1]!Total*A1
// stored with 6, A2 1, B2 =[1]Codelist!$C$1*A2 stored with 8, and then the
// `more` rows; sheet "Other" holds A1 5. `names` are the workbook's, `book`
// what the link part holds of the other workbook.
constexpr std::string_view kCodelistOnly = R"(<sheetNames><sheetName val="Codelist"/></sheetNames>)";
std::string linked_book(std::string_view more = "", std::string_view names = "",
                        std::string_view book = kCodelistOnly) {
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/><sheet name="Other" sheetId="2" r:id="rId2"/>)"
                    R"(</sheets><externalReferences><externalReference r:id="rId9"/></externalReferences>)" +
                    std::string(names)};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "worksheet", "worksheets/sheet2.xml"},
                              {"rId9", "externalLink", "externalLinks/externalLink1.xml"}});
  b.part("/xl/externalLinks/externalLink1.xml",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml",
         R"(<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><externalBook r:id="rId1">)" +
             std::string(book) + "</externalBook></externalLink>");
  b.rels("/xl/externalLinks/externalLink1.xml", {{"rId1", "externalLinkPath", "file:///C:/data/codes.xlsx", true}});
  b.sheet("/xl/worksheets/sheet1.xml",
          R"(<sheetData><row r="1"><c r="A1"><v>2</v></c>)"
          R"(<c r="B1" t="str"><f>VLOOKUP(A1,[1]Codelist!$A$2:$B$9,2,0)</f><v>two</v></c>)"
          R"(<c r="D1"><f>[1]!Total*A1</f><v>6</v></c></row>)"
          R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><f>[1]Codelist!$C$1*A2</f><v>8</v></c></row>)" +
              std::string(more) + "</sheetData>");
  b.sheet("/xl/worksheets/sheet2.xml", R"(<sheetData><row r="1"><c r="A1"><v>5</v></c></row></sheetData>)");
  return b.bytes();
}

// The formulas of a saved file's first sheet as written, by cell name.
std::map<std::string, std::string> saved_formulas(const CalcDocument& doc) {
  auto bytes = doc.save_xlsx();
  EXPECT_TRUE(bytes) << bytes.error().to_string();
  if (!bytes) return {};
  auto pkg = fmt_ooxml::Package::open(*bytes);
  EXPECT_TRUE(pkg);
  const auto* sheet = pkg ? fmt_xlsx::test::part_of(*pkg, "/xl/worksheets/sheet1.xml") : nullptr;
  EXPECT_NE(sheet, nullptr);
  if (!sheet) return {};
  std::map<std::string, std::string> out;
  static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"[^>]*><f>([^<]*)</f>)re");
  for (std::sregex_iterator it(sheet->data.begin(), sheet->data.end(), cell), end; it != end; ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

// A formula that refers into another workbook stays with its cell through
// every edit that moves or copies cells, its own references shifted as any
// formula's, and undo brings it back where it was; the saved file writes
// the other workbook's sheets as the file did.
TEST(Structure, FormulasIntoOtherWorkbooksFollowTheirCells) {
  const std::string lookup = "VLOOKUP(A1,[1]Codelist!$A$2:$B$9,2,0)";
  const std::map<std::string, std::string> as_read{
      {"B1", lookup}, {"D1", "[1]!Total*A1"}, {"B2", "[1]Codelist!$C$1*A2"}};
  struct Case {
    const char* what;
    std::string cmd;
    std::map<std::string, std::string> want;
  };
  const Case cases[] = {
      {"rows inserted above", R"({"type":"insertRows","sheet":0,"at":0,"count":1})",
       {{"B2", "VLOOKUP(A2,[1]Codelist!$A$2:$B$9,2,0)"}, {"D2", "[1]!Total*A2"}, {"B3", "[1]Codelist!$C$1*A3"}}},
      {"a column inserted before", R"({"type":"insertCols","sheet":0,"at":0,"count":1})",
       {{"C1", "VLOOKUP(B1,[1]Codelist!$A$2:$B$9,2,0)"}, {"E1", "[1]!Total*B1"}, {"C2", "[1]Codelist!$C$1*B2"}}},
      {"the row above deleted", R"({"type":"deleteRows","sheet":0,"at":0,"count":1})",
       {{"B1", "[1]Codelist!$C$1*A1"}}},
      {"cells shifted down", R"({"type":"insertCells","sheet":0,"r0":0,"c0":1,"r1":0,"c1":1,"shift":"down"})",
       {{"D1", "[1]!Total*A1"}, {"B2", lookup}, {"B3", "[1]Codelist!$C$1*A2"}}},
      {"sorted", R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"keys":[{"col":0,"ascending":true}],)"
                 R"("hasHeader":false,"caseSensitive":false})",
       {{"B1", "[1]Codelist!$C$1*A1"}, {"D1", "[1]!Total*A1"}, {"B2", "VLOOKUP(A2,[1]Codelist!$A$2:$B$9,2,0)"}}},
      {"filled down", R"({"type":"fillRange","sheet":0,"src":{"r0":1,"c0":1,"r1":1,"c1":1},)"
                      R"("dst":{"r0":2,"c0":1,"r1":2,"c1":1},"mode":"auto"})",
       {{"B1", lookup}, {"D1", "[1]!Total*A1"}, {"B2", "[1]Codelist!$C$1*A2"}, {"B3", "[1]Codelist!$C$1*A3"}}},
  };
  for (const Case& c : cases) {
    auto opened = CalcDocument::read_xlsx(linked_book(), "linked.xlsx");
    ASSERT_TRUE(opened) << opened.error().to_string();
    for (const auto& w : opened->texts) ADD_FAILURE() << c.what << ": " << w;
    app_common::Host<CalcDocument> host(std::move(opened->document), 100);
    EXPECT_EQ(saved_formulas(host.document()), as_read) << c.what;
    auto done = host.apply(command(c.cmd));
    ASSERT_TRUE(done) << c.what << ": " << done.error().to_string();
    EXPECT_EQ(saved_formulas(host.document()), c.want) << c.what;
    ASSERT_TRUE(host.undo()) << c.what;
    EXPECT_EQ(saved_formulas(host.document()), as_read) << c.what;
  }
}

// The result a file stored for a formula over a table the program cannot
// find stays with the formula when rows move it, shown and saved, and
// comes back in place on undo.
TEST(Structure, ResultsKeptForUnknownTablesFollowTheirCells) {
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml",
          R"(<sheetData><row r="1"><c r="B1"><f>SUM(Gone[Amount])</f><v>7</v></c></row></sheetData>)");
  auto opened = CalcDocument::read_xlsx(b.bytes(), "tables.xlsx");
  ASSERT_TRUE(opened) << opened.error().to_string();
  app_common::Host<CalcDocument> host(std::move(opened->document), 100);
  const engine_formula::Value seven = engine_formula::Value::number(7);
  const auto saved_value = [&](std::uint32_t row) {
    auto bytes = host.document().save_xlsx();
    EXPECT_TRUE(bytes);
    auto back = CalcDocument::read_xlsx(bytes ? *bytes : std::string(), "back.xlsx");
    EXPECT_TRUE(back);
    return back ? back->document.workbook.value(at(0, row, 1)) : engine_formula::Value();
  };
  ASSERT_TRUE(host.apply(command(R"({"type":"insertRows","sheet":0,"at":0,"count":2})")));
  EXPECT_EQ(host.document().workbook.value(at(0, 2, 1)), seven);
  EXPECT_EQ(saved_value(2), seven);
  ASSERT_TRUE(host.undo());
  EXPECT_EQ(host.document().workbook.value(at(0, 0, 1)), seven);
  EXPECT_EQ(saved_value(0), seven);
}

// The workbook's names as a saved file writes them, name=text.
std::vector<std::string> saved_names(const CalcDocument& doc) {
  auto bytes = doc.save_xlsx();
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  auto pkg = fmt_ooxml::Package::open(*bytes);
  const auto* book = pkg ? fmt_xlsx::test::part_of(*pkg, "/xl/workbook.xml") : nullptr;
  EXPECT_NE(book, nullptr);
  if (!book) return {};
  std::vector<std::string> out;
  static const std::regex name(R"re(<definedName name="([^"]*)"[^>]*>([^<]*)</definedName>)re");
  for (std::sregex_iterator it(book->data.begin(), book->data.end(), name), end; it != end; ++it)
    out.push_back(std::string((*it)[1]) + "=" + std::string((*it)[2]));
  return out;
}

// Removing a sheet makes every reference to it "#REF!" in the formulas and
// names a file keeps as written because they refer into another workbook,
// as in every other formula; undo brings their texts back.
TEST(Structure, SheetRemovalReachesFormulasKeptAsWritten) {
  auto opened = CalcDocument::read_xlsx(
      linked_book(R"(<row r="5"><c r="A5"><f>[1]Codelist!$C$1+Other!A1</f><v>9</v></c>)"
                  R"(<c r="B5"><f>SUM([1]A:B!A1)+Other!A1</f><v>4</v></c></row>)",
                  R"(<definedNames><definedName name="Mixed">[1]Codelist!$A$1+Other!$A$1:$B$2</definedName>)"
                  R"(<definedName name="Plain">[1]Codelist!$A$1+S!$A$1</definedName></definedNames>)"),
      "linked.xlsx");
  ASSERT_TRUE(opened) << opened.error().to_string();
  app_common::Host<CalcDocument> host(std::move(opened->document), 100);
  const std::map<std::string, std::string> formulas = saved_formulas(host.document());
  const std::vector<std::string> names = saved_names(host.document());
  EXPECT_EQ(formulas.at("A5"), "[1]Codelist!$C$1+Other!A1");
  EXPECT_EQ(formulas.at("B5"), "SUM([1]A:B!A1)+Other!A1");
  EXPECT_EQ(names, (std::vector<std::string>{"Mixed=[1]Codelist!$A$1+Other!$A$1:$B$2", "Plain=[1]Codelist!$A$1+S!$A$1"}));
  ASSERT_TRUE(host.apply(command(R"({"type":"deleteSheet","sheet":1})")));
  const std::map<std::string, std::string> gone = saved_formulas(host.document());
  EXPECT_EQ(gone.at("A5"), "[1]Codelist!$C$1+#REF!");
  EXPECT_EQ(gone.at("B5"), "SUM([1]A:B!A1)+#REF!");
  EXPECT_EQ(gone.at("B1"), formulas.at("B1"));
  EXPECT_EQ(saved_names(host.document()),
            (std::vector<std::string>{"Mixed=[1]Codelist!$A$1+#REF!", "Plain=[1]Codelist!$A$1+S!$A$1"}));
  ASSERT_TRUE(host.undo());
  EXPECT_EQ(saved_formulas(host.document()), formulas);
  EXPECT_EQ(saved_names(host.document()), names);
  ASSERT_TRUE(host.redo());
  EXPECT_EQ(saved_formulas(host.document()), gone);
}

// What a link part holds of another workbook with two sheets, Codelist
// (C1 8, A2:B4 1 "one", 2 "two", 3 "three") and Prices (A1 100, B1 TRUE,
// C1 #N/A); cached_link_book adds formulas and a name into it on row 3.
constexpr std::string_view kCachedBook =
      R"(<sheetNames><sheetName val="Codelist"/><sheetName val="Prices"/></sheetNames><sheetDataSet>)"
      R"(<sheetData sheetId="0"><row r="1"><cell r="C1"><v>8</v></cell></row>)"
      R"(<row r="2"><cell r="A2"><v>1</v></cell><cell r="B2" t="str"><v>one</v></cell></row>)"
      R"(<row r="3"><cell r="A3"><v>2</v></cell><cell r="B3" t="str"><v>two</v></cell></row>)"
      R"(<row r="4"><cell r="A4"><v>3</v></cell><cell r="B4" t="str"><v>three</v></cell></row></sheetData>)"
      R"(<sheetData sheetId="1"><row r="1"><cell r="A1"><v>100</v></cell><cell r="B1" t="b"><v>1</v></cell>)"
      R"(<cell r="C1" t="e"><v>#N/A</v></cell></row></sheetData></sheetDataSet>)";
std::string cached_link_book() {
  const std::string_view more =
      R"(<row r="3"><c r="A3"><v>4</v></c><c r="C3"><f>[1]Codelist!A2+A3</f><v>5</v></c>)"
      R"(<c r="D3"><f>SUM([1]Codelist!$A$2:$A$11012)+A3</f><v>10</v></c><c r="E3"><f>[1]Codelist!Z99+A3</f><v>4</v></c>)"
      R"(<c r="F3"><f>[2]Codelist!A1+A3</f><v>0</v></c><c r="G3"><f>[1]Nope!A1+A3</f><v>1</v></c>)"
      R"(<c r="H3"><f>SUM([1]Codelist:Prices!A1)+A3</f><v>104</v></c><c r="I3"><f>Total*A3</f><v>32</v></c>)"
      R"(<c r="J3"><f>IF([1]Prices!B1,A3)</f><v>4</v></c><c r="K3" t="e"><f>IF(A3,[1]Prices!C1)</f><v>#N/A</v></c></row>)";
  const std::string_view names = R"(<definedNames><definedName name="Total">[1]Codelist!$C$1</definedName></definedNames>)";
  return linked_book(more, names, kCachedBook);
}

// A formula into another workbook reads the values the file cached for
// that workbook once its own precedents change, as a fill of it does; the
// cache is saved back as read and the formulas and names as written.
TEST(Structure, ReferencesIntoOtherWorkbooksReadTheFileCache) {
  const std::string file = cached_link_book();
  auto opened = CalcDocument::read_xlsx(file, "linked.xlsx");
  ASSERT_TRUE(opened) << opened.error().to_string();
  for (const auto& w : opened->texts) ADD_FAILURE() << w;
  app_common::Host<CalcDocument> host(std::move(opened->document), 100);
  for (const char* input : {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"3"})",
                            R"({"type":"setInput","sheet":0,"row":1,"col":0,"input":"2"})",
                            R"({"type":"setInput","sheet":0,"row":2,"col":0,"input":"5"})",
                            R"({"type":"fillRange","sheet":0,"src":{"r0":2,"c0":2,"r1":2,"c1":2},)"
                            R"("dst":{"r0":3,"c0":2,"r1":3,"c1":2},"mode":"auto"})"}) {
    ASSERT_TRUE(host.apply(command(input))) << input;
  }
  using engine_formula::ErrorKind;
  using engine_formula::Value;
  const struct {
    std::uint32_t row, col;
    Value want;
  } cells[] = {
      {0, 1, Value::from_text("three")},        // VLOOKUP over the cached column
      {1, 1, Value::number(16)},                // a single cached cell
      {2, 2, Value::number(6)},                 // a relative reference
      {3, 2, Value::number(2)},                 // its fill, one row down
      {2, 3, Value::number(11)},                // SUM over a tall range of it
      {2, 4, Value::number(5)},                 // a cell the cache does not hold
      {2, 5, Value::from_error(ErrorKind::Ref)},  // a workbook the file does not link
      {2, 6, Value::from_error(ErrorKind::Ref)},  // a sheet the linked workbook lacks
      {2, 7, Value::number(105)},               // a span over both of its sheets
      {2, 8, Value::number(40)},                // a name into it
      {2, 9, Value::number(5)},                 // a cached truth value
      {2, 10, Value::from_error(ErrorKind::NA)},  // a cached error
  };
  for (const auto& c : cells) {
    const Value got = host.document().workbook.value(at(0, c.row, c.col));
    EXPECT_EQ(got, c.want) << c.row << "," << c.col << ": " << got.debug();
  }
  // Only the workbook's own cells are precedents or ranges to show.
  auto precedents = host.document().precedents(engine_formula::SheetId{0}, 2, 2);
  ASSERT_TRUE(precedents);
  ASSERT_EQ(precedents->size(), 1u);
  EXPECT_EQ((*precedents)[0].r0, 2u);
  const std::vector<NameInfo> infos = host.document().name_infos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].refers_to, "'[1]Codelist'!$C$1");
  EXPECT_FALSE(infos[0].range);

  // Saved: the link part as read, the formulas and the name as written.
  auto bytes = host.document().save_xlsx();
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  auto saved = fmt_ooxml::Package::open(*bytes);
  auto source = fmt_ooxml::Package::open(file);
  ASSERT_TRUE(saved && source);
  EXPECT_EQ(fmt_xlsx::test::part_of(*saved, "/xl/externalLinks/externalLink1.xml")->data,
            fmt_xlsx::test::part_of(*source, "/xl/externalLinks/externalLink1.xml")->data);
  const std::map<std::string, std::string> formulas = saved_formulas(host.document());
  EXPECT_EQ(formulas.at("C4"), "[1]Codelist!A3+A4");
  EXPECT_EQ(formulas.at("H3"), "SUM([1]Codelist:Prices!A1)+A3");
  EXPECT_EQ(saved_names(host.document()), std::vector<std::string>{"Total=[1]Codelist!$C$1"});
  auto back = CalcDocument::read_xlsx(*bytes, "back.xlsx");
  ASSERT_TRUE(back) << back.error().to_string();
  for (const auto& c : cells) {
    const Value got = back->document.workbook.value(at(0, c.row, c.col));
    EXPECT_EQ(got, c.want) << "read back " << c.row << "," << c.col << ": " << got.debug();
  }
  // The span over the other workbook's sheets moves with its cell too.
  ASSERT_TRUE(host.apply(command(R"({"type":"insertRows","sheet":0,"at":0,"count":1})")));
  EXPECT_EQ(saved_formulas(host.document()).at("H4"), "SUM([1]Codelist:Prices!A1)+A4");
  EXPECT_EQ(host.document().workbook.value(at(0, 3, 7)), Value::number(105));
}

// LibreOffice opens the save of a workbook linked to another, after an
// edit: the link part, the formulas and the name into it as written.
TEST(Structure, LibreOfficeOpensSavesWithLinksToOtherWorkbooks) {
  if (!std::filesystem::exists("/usr/bin/python3") || !peer::have_peer("soffice"))
    GTEST_SKIP() << "no soffice or python3";
  auto opened = CalcDocument::read_xlsx(cached_link_book(), "linked.xlsx");
  ASSERT_TRUE(opened) << opened.error().to_string();
  app_common::Host<CalcDocument> host(std::move(opened->document), 100);
  ASSERT_TRUE(host.apply(command(R"({"type":"insertRows","sheet":0,"at":0,"count":1})")));
  auto bytes = host.document().save_xlsx();
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path book = dir.path() / "linked.xlsx", list = dir.path() / "list.txt",
                              out = dir.path() / "out.txt", log = dir.path() / "log.txt";
  std::ofstream(book, std::ios::binary) << *bytes;
  std::ofstream(list) << book.string() << '\n';
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const std::filesystem::path script = std::filesystem::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "lo_opens.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), list.string(), out.string(), dir.path().string()},
                                log, 300),
            0)
      << corpus::bytes_of(log);
  EXPECT_EQ(corpus::bytes_of(out), "linked.xlsx|2\ndone\n") << corpus::bytes_of(log);
}

TEST(Structure, HyperlinksMoveWithTheirCells) {
  struct Case {
    const char* what;
    std::string command;
    std::optional<model_sheet::annotations::Hyperlink> link;  // B3:C4 after the edit
  };
  const auto link = [](std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
    return model_sheet::annotations::Hyperlink{r0, c0, r1, c1, model_sheet::LinkTarget::Url{"u"}, std::nullopt,
                                               std::nullopt};
  };
  const Case cases[] = {
      {"rows above", R"({"type":"insertRows","sheet":0,"at":0,"count":2})", link(4, 1, 5, 2)},
      {"rows inside grow it", R"({"type":"insertRows","sheet":0,"at":3,"count":1})", link(2, 1, 4, 2)},
      {"rows below leave it", R"({"type":"insertRows","sheet":0,"at":4,"count":1})", link(2, 1, 3, 2)},
      {"a column deleted before it", R"({"type":"deleteCols","sheet":0,"at":0,"count":1})", link(2, 0, 3, 1)},
      {"all its rows deleted", R"({"type":"deleteRows","sheet":0,"at":1,"count":4})", std::nullopt},
      {"cells shifted down under it", R"({"type":"insertCells","sheet":0,"r0":0,"c0":0,"r1":0,"c1":4,"shift":"down"})",
       link(3, 1, 4, 2)},
      {"a shift beside it", R"({"type":"insertCells","sheet":0,"r0":0,"c0":5,"r1":0,"c1":5,"shift":"down"})",
       link(2, 1, 3, 2)},
  };
  for (const Case& c : cases) {
    app_common::Host<CalcDocument> host(CalcDocument{}, 10);
    (*host.document().workbook.sheet_data_mut(SheetId{0}))->hyperlinks.edit().push_back(link(2, 1, 3, 2));
    ASSERT_TRUE(host.apply(command(c.command))) << c.what;
    const auto& links = host.document().workbook.sheet_data(SheetId{0}).hyperlinks;
    if (c.link) {
      ASSERT_EQ(links.size(), 1u) << c.what;
      EXPECT_EQ(links[0], *c.link) << c.what;
    } else {
      EXPECT_TRUE(links.empty()) << c.what;
    }
    auto undone = host.undo();
    ASSERT_TRUE(undone && *undone) << c.what << (undone ? "" : undone.error().to_string());
    const auto& back = host.document().workbook.sheet_data(SheetId{0}).hyperlinks;
    ASSERT_EQ(back.size(), 1u) << c.what;
    EXPECT_EQ(back[0], link(2, 1, 3, 2)) << c.what;
  }
}

}  // namespace
}  // namespace calc_core
