// Inserting, deleting and shifting rows, columns and cells, and the sheet
// commands, through the document and its undo host: every command undoes and
// redoes to the same workbook on a fixture with names, merges, 3-D
// references, a filter, a sort state and a hyperlink; the command-side examples hold; a
// new sheet's inverse finds the formulas that name it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "doc_support.h"
#include "handler_support.h"
#include "handlers/sheet_family.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;

// Writes the whole workbook snapshot as text, so that one string comparison covers cells, names,
// views and sheet order together.
std::string workbook_snapshot(const CalcDocument& doc) {
  return model_sheet::snapshot::write(doc.workbook.to_snapshot());
}

// "Data" (0): A1:A5 1..5, B1:B5 =A*2, C1 =SUM(A1:A5), D7 bold, E2:F3
// merged, row 3 30 points high, column G 20 wide, an AutoFilter on A1:C5,
// the last sort over H8:I10 by column H, and a hyperlink on A3. "Calc" (1): =Data!A3*10, =SUM(Data:Third!A1),
// =SUM(Total), =Local. "Third" (2): A1 100. Names: Total (workbook) =
// Data!$A$1:$A$5, Local (on Data) = Data!$B$1.
CalcDocument fixture() {
  // A new document already has sheet 0, which is only renamed here. The sheets added later get the
  // ids 1 and 2.
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  EXPECT_TRUE(wb.rename_sheet(SheetId{0}, "Data"));
  // Rows count from 0 but formulas from 1, hence r + 1: for r = 2 the loop puts 3 in A3 and =A3*2
  // in B3.
  for (std::uint32_t r = 0; r < 5; ++r) {
    testing::input(doc, at(0, r, 0), std::to_string(r + 1));
    testing::input(doc, at(0, r, 1), "=A" + std::to_string(r + 1) + "*2");
  }
  testing::input(doc, at(0, 0, 2), "=SUM(A1:A5)");
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  // at takes sheet, row and column, so at(0, 6, 3) is D7. The cell has a style but no input, which
  // makes it a test of edits that must carry styles along.
  EXPECT_TRUE(wb.set_style(at(0, 6, 3), wb.intern_style(bold)));
  // The corners are given as r0, c0, r1, c1: rows 1 to 2 and columns 4 to 5 are E2:F3.
  EXPECT_TRUE(wb.merge_cells(RangeRef(SheetId{0}, 1, 4, 2, 5)));
  model_sheet::RowInfo tall;
  tall.height = 30;
  EXPECT_TRUE(wb.set_row_info(SheetId{0}, 2, tall));
  model_sheet::ColInfo wide;
  wide.width = 20;
  EXPECT_TRUE(wb.set_col_info(SheetId{0}, 6, wide));
  model_sheet::AutoFilter filter;
  // Only the lower right corner is set; r0 and c0 keep their defaults, which gives A1:C5.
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
  // The key names the column of the sheet, not an offset into the sorted range: 7 is H, the first
  // column of H8:I10. An edit that moves or deletes column H therefore concerns the key as well as
  // the range.
  key.col = 7;
  key.ascending = false;
  sort.keys.push_back(key);
  EXPECT_TRUE(wb.set_sort_state(SheetId{0}, sort));
  (*wb.sheet_data_mut(SheetId{0}))
      ->hyperlinks.edit().push_back(model_sheet::annotations::Hyperlink{
          // The first four numbers are r0, c0, r1, c1, so the link covers A3 alone.
          2, 0, 2, 0, model_sheet::LinkTarget::Url{"https://example.com"}, std::nullopt, std::nullopt});
  // Both sheets and both names are in place before the formulas on "Calc" that refer to them are
  // entered.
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
  // Local is scoped to "Data" and this formula stands on "Calc", so the name has to be qualified
  // with its sheet.
  testing::input(doc, at(1, 3, 0), "=Data!Local");
  return doc;
}

// Apply, undo and redo through the host, comparing whole snapshots (the
// style table included: these commands intern no style).
void expect_round_trip(const std::string& text) {
  // Each call builds its own fixture, so no case sees what another one did.
  app_common::Host<CalcDocument> host(fixture(), 100);
  const std::string before = workbook_snapshot(host.document());
  auto applied = host.apply(command(text));
  ASSERT_TRUE(applied) << text << ": " << applied.error().to_string();
  const std::string after = workbook_snapshot(host.document());
  // Without this check a command that does nothing would pass, because its undo and redo would
  // compare equal as well.
  EXPECT_NE(before, after) << text << ": the command changed nothing";
  auto undone = host.undo();
  // The result has two ways to fail: an error, or a false value when there was nothing to undo.
  // Both are tested, and the message tells them apart.
  ASSERT_TRUE(undone && *undone) << text << ": undo " << (undone ? "had nothing" : undone.error().to_string());
  EXPECT_EQ(workbook_snapshot(host.document()), before) << text << ": undo";
  auto redone = host.redo();
  ASSERT_TRUE(redone && *redone) << text << ": redo " << (redone ? "had nothing" : redone.error().to_string());
  EXPECT_EQ(workbook_snapshot(host.document()), after) << text << ": redo";
  // The first undo used the inverse made by the original command. This one follows a redo, so it
  // shows that redoing leaves a working inverse behind too.
  auto again = host.undo();
  ASSERT_TRUE(again && *again) << text << ": second undo";
  EXPECT_EQ(workbook_snapshot(host.document()), before) << text << ": second undo";
}

TEST(Structure, EveryCommandUndoesAndRedoesToTheSameWorkbook) {
  // The cases aim at parts of the fixture. Deleting 7 rows at 0 takes all the numbers and the bold
  // D7; deleting 3 columns at 4 takes E to G, with the merged area and the wide column. The
  // single-cell shifts at row 5 or 6 push or pull D7. Column 16383 and row 1048575 are the last
  // ones, so a range reaching them from 0 covers whole rows or columns. restoreFilterState without
  // a filter takes the fixture's filter away. The compound has three steps that one undo must
  // reverse together.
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
  // The tab colour and the frozen row are not in the fixture. They are added here so that the
  // inverse of the deletion has to bring back sheet properties as well as cells.
  ASSERT_TRUE(doc.workbook.set_tab_color(SheetId{0}, core_model::Color::rgb(0x12, 0x34, 0x56)));
  ASSERT_TRUE(doc.workbook.set_frozen_at(SheetId{0}, 1, 0, 0, 0));
  const std::string before = workbook_snapshot(doc);
  auto deleted = host.apply(CalcCommand{DeleteSheet{0}});
  ASSERT_TRUE(deleted) << deleted.error().to_string();
  // Sheet ids are not positions: with "Data" gone, "Calc" comes first but is still sheet 1. Its
  // reference to the deleted sheet has turned into #REF!.
  EXPECT_EQ(doc.workbook.formula_text(at(1, 0, 0)), "=#REF!*10");
  // Of the two names, Local belongs to the deleted sheet and goes. Total has workbook scope and
  // stays, although its range was on that sheet.
  EXPECT_EQ(doc.workbook.names().size(), 1u) << "the name scoped to the sheet goes with it";
  EXPECT_FALSE(host.document().workbook.engine.sheet_name(SheetId{0}));
  auto undone = host.undo();
  ASSERT_TRUE(undone && *undone) << (undone ? "" : undone.error().to_string());
  EXPECT_EQ(workbook_snapshot(host.document()), before);
  EXPECT_EQ(host.document().workbook.formula_text(at(1, 0, 0)), "=Data!A3*10");
  // The 3-D sum runs over A1 of all three sheets: 1 on "Data", 30 on "Calc" (=Data!A3*10 with A3
  // at 3) and 100 on "Third", which makes 131. It comes out right only if the sheet is back in its
  // old place, with its cells, and the formulas are calculated again.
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
  // Put in front of the failure messages, since all examples run in one test and a bare line
  // number would not tell them apart.
  const char* what;
  // The command as JSON. Where an example needs some state first, it is a compound whose earlier
  // steps set that state up, and the expected inverse then covers those steps too.
  std::string command;
  // The inverse's JSON form; empty: not checked.
  std::string inverse = "";
  // The refusal's text; empty: the command succeeds.
  std::string error = "";
  // Runs only after the command has succeeded, with the changed document and the result of apply.
  // The defaults here and above let an example leave out its trailing members.
  std::function<void(CalcDocument&, const Applied&)> check = {};
};

// A plain sheet 0 "Sheet1" with A1 1 and A2 =A1+1, B1 =A5, and sheets
// "B" (1) and "C" (2).
CalcDocument small() {
  // B1 refers to the empty A5 so that a row inserted between the two shifts exactly one formula:
  // an insertion at row 2 turns =A5 into =A6 and leaves =A1+1 in A2 alone.
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 1, 0), "=A1+1");
  testing::input(doc, at(0, 0, 1), "=A5");
  EXPECT_TRUE(doc.workbook.add_sheet("B"));
  EXPECT_TRUE(doc.workbook.add_sheet("C"));
  return doc;
}

// Writes each change as sheet:kind:at:count; with the kind as its enum number. Two rows inserted
// at 10 on sheet 0 give "0:0:10:2;", a cell shift to the right at column 2 by 2 gives "0:4:2:2;",
// and no change gives an empty string. Reordering the enum would therefore break the expected
// texts.
std::string structural_of(const CalcPatch& p) {
  std::string out;
  for (const StructuralChange& s : p.structural)
    out += std::to_string(s.sheet.id) + ":" + std::to_string(static_cast<int>(s.kind)) + ":" + std::to_string(s.at) +
           ":" + std::to_string(s.count) + ";";
  return out;
}

// The middle part of a full view patch, with the values of an untouched sheet. It ends in a comma
// because the pane and split members follow it. One example searches for the resulting text as it
// stands, so the order of the members matters.
const std::string kView = R"("zoom":100,"showGridlines":true,"showHeadings":true,"topRow":0,"leftCol":0,)";

TEST(Structure, CommandExamples) {
  // The members are positional: what, command, inverse, error, check. An empty string has to hold
  // the place of an inverse or error that is not used when a check follows. With only a name and a
  // command, as for zoom 10, the example asserts that the command succeeds and can be undone or is
  // a view step.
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
         // The inverse is a compound with further steps, so the one of interest is searched for in
         // its text instead of comparing the whole.
         const std::string inv = command_text(*a.inverse);
         EXPECT_NE(inv.find(R"({"type":"setSheetView","sheet":0,"patch":{"frozenRows":3,"frozenCols":0,)" + kView +
                            R"("paneRow":3,"paneCol":0,"splitX":0,"splitY":0}})"),
                   std::string::npos)
             << inv;
         // Two rows inserted at the top, inside the three frozen ones, extend the frozen part to
         // 5. The inverse names the old 3 outright.
         EXPECT_EQ(d.workbook.sheet_view(SheetId{0}).frozen_rows, 5u);
         // Guards the dereference on the next line. Inside a lambda a failed ASSERT leaves only
         // the lambda, and the loop goes on with the next example.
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
         // Freezing three rows without a topRow leaves the view at row 0, and the lower pane
         // starts at row 3, the first one that is not frozen.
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
      {"a zoom alone is a view step without an inverse", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":150}})", "",
       "", [](CalcDocument& d, const Applied& a) {
         // The zoom does take effect, as the last check shows, but there is no inverse. The loop
         // below accepts a missing inverse for such a step only.
         EXPECT_TRUE(CalcDocument::view_only(a));
         EXPECT_FALSE(a.inverse);
         EXPECT_EQ(d.workbook.sheet_view(SheetId{0}).zoom, 150u);
       }},
      {"a zoom with gridlines off is an edit", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":150,"showGridlines":false}})",
       "", "", [](CalcDocument&, const Applied& a) {
         // One member besides the zoom is enough to make the whole patch an edit that can be
         // undone.
         EXPECT_FALSE(CalcDocument::view_only(a));
         EXPECT_TRUE(a.inverse);
       }},
      {"zoom 400 and null members kept", R"({"type":"setSheetView","sheet":0,"patch":{"zoom":400,"showGridlines":null}})",
       "", "", [](CalcDocument& d, const Applied&) { EXPECT_TRUE(d.workbook.sheet_view(SheetId{0}).show_gridlines); }},
      {"a split without frozen panes stays",
       R"({"type":"setSheetView","sheet":0,"patch":{"splitX":3000,"paneCol":4}})", "", "",
       [](CalcDocument& d, const Applied&) {
         // The split is kept because nothing is frozen. The next example freezes two rows first,
         // and there the same patch leaves splitX at 0.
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
         // veryHidden counts only together with hidden: with hidden false the sheet is shown and
         // the flag is not kept.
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
         // Deleting a sheet asks for no other sheet to be activated, unlike hiding one. The patch
         // carries the list of the two sheets that are left.
         EXPECT_FALSE(a.patch.activate_sheet);
         ASSERT_TRUE(a.patch.sheets);
         EXPECT_EQ(a.patch.sheets->size(), 2u);
       }},
      {"a hidden sheet's inverse hides it again", R"({"type":"compound","commands":[)"
       R"({"type":"setSheetHidden","sheet":2,"hidden":true},{"type":"deleteSheet","sheet":2}]})",
       "", "", [](CalcDocument&, const Applied& a) {
         // The compound's first step is undone by a setSheetHidden with hidden false. A step with
         // hidden true can therefore only come from the inverse of the deletion, which restores
         // the sheet and then its hidden state.
         const std::string inv = command_text(*a.inverse);
         EXPECT_NE(inv.find(R"({"type":"setSheetHidden","sheet":2,"hidden":true})"), std::string::npos) << inv;
       }},
      {"the other sheet's formula comes back after the sheet's own cells", R"({"type":"compound","commands":[)"
       R"({"type":"setInput","sheet":2,"row":0,"col":0,"input":"7"},)"
       R"({"type":"setInput","sheet":1,"row":3,"col":3,"input":"=C!A1+1"},{"type":"deleteSheet","sheet":2}]})",
       "", "", [](CalcDocument& d, const Applied& a) {
         // The place in the text stands for the order of execution. Sheet 2 must have its own 7 in
         // A1 again before the formula in D4 of sheet 1 that reads it is put back.
         const std::string inv = command_text(*a.inverse);
         const auto own = inv.find(R"({"type":"restoreCells","sheet":2,"cells":[[0,0,"7",0]]})");
         const auto other = inv.find(R"({"type":"restoreCells","sheet":1,"cells":[[3,3,"=C!A1+1",0]]})");
         EXPECT_NE(own, std::string::npos) << inv;
         EXPECT_NE(other, std::string::npos) << inv;
         EXPECT_LT(own, other) << inv;
         // The formula keeps its shape and only the reference is replaced, so the original text
         // can come from nowhere but the inverse.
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
         // The sheet had no filter before, so the command sets one here, and its inverse is a
         // restoreFilterState that names none.
         EXPECT_TRUE(d.workbook.auto_filter(SheetId{0}));
         EXPECT_TRUE(a.patch.sheets);
       }},
      {"restoreFilterState refusing its sort state changes nothing",
       R"({"type":"restoreFilterState","sheet":0,"autoFilter":{"r0":0,"c0":0,"r1":3,"c1":1},)"
       R"("sortState":{"r0":5,"c0":0,"r1":1,"c1":1,"keys":[]}})",
       "", "invalid range"},
  };
  // Each example starts from a new small workbook. The order of the table therefore has no
  // influence, and the ids in the commands hold throughout: 0 to 2 exist and the next sheet added
  // is 3.
  for (const Example& e : examples) {
    CalcDocument doc = small();
    const std::string before = workbook_snapshot(doc);
    auto applied = doc.apply(command(e.command));
    // A text in error decides which way an example goes; its inverse and check are then not looked
    // at.
    if (!e.error.empty()) {
      ASSERT_FALSE(applied) << e.what;
      EXPECT_EQ(applied.error().to_string(), e.error) << e.what;
      // For a compound this also shows that it applies as a whole or not at all. In the
      // merged-cell example the merge itself succeeds and the shift after it is refused, yet the
      // workbook must be as it was before the merge.
      EXPECT_EQ(workbook_snapshot(doc), before) << e.what;
      continue;
    }
    ASSERT_TRUE(applied) << e.what << ": " << applied.error().to_string();
    // a view step (a zoom alone) has nothing to undo
    ASSERT_TRUE(applied->inverse || CalcDocument::view_only(*applied)) << e.what;
    if (!e.inverse.empty()) {
      // The expected JSON is read into a command and written out again, so both sides have the
      // same form and spacing plays no part. The inverse is dereferenced here, so an example that
      // is only a view step must leave its expected inverse empty.
      EXPECT_EQ(command_text(*applied->inverse), command_text(command(e.inverse))) << e.what;
    }
    // Calling an empty std::function throws, so examples without a check are passed over.
    if (e.check) e.check(doc, *applied);
  }
}

// ---- the inverse of a new sheet ------------------------------------------------------

TEST(Structure, ANewSheetsInverseRewritesTheFormulasThatNameIt) {
  // listed tells whether the inverse must put the formula back after deleting the new sheet. Sheet
  // names match in any capitals, as the end of a 3-D range and in front of a name. A match inside
  // a string literal does not count, nor does a longer name such as Planet.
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
    // Entered while no sheet "Plan" exists, so it is the addition of the sheet that gives the
    // reference a target. The new sheet gets id 1, next to the "Sheet1" the document starts with.
    testing::input(doc, at(0, 0, 0), c.formula);
    auto applied = doc.apply(command(R"({"type":"addSheet","name":"Plan"})"));
    ASSERT_TRUE(applied) << c.formula;
    // Built for each case, also where it is not used. testing::json quotes the formula, which the
    // case with quotation marks in it needs. The text is the one typed in: =plan!A1 comes back
    // with its small p.
    const std::string listed = R"({"type":"compound","commands":[{"type":"deleteSheet","sheet":1},)"
                               R"({"type":"restoreCells","sheet":0,"cells":[[0,0,)" +
                               testing::json(std::string(c.formula)) + ",0]]}]}";
    const std::string alone = R"({"type":"deleteSheet","sheet":1})";
    EXPECT_EQ(command_text(*applied->inverse), c.listed ? listed : alone) << c.formula;
  }
  // A formula on the new sheet itself is never listed; a quoted name with an
  // apostrophe is found through its doubled form.
  CalcDocument doc;
  // The sheet is added directly and the inverse is asked for afterwards, so both formulas can be
  // entered with the sheet already there, one of them on the sheet itself.
  ASSERT_TRUE(doc.workbook.add_sheet("It's"));
  testing::input(doc, at(1, 0, 0), "='It''s'!B1");
  testing::input(doc, at(0, 0, 0), "='It''s'!A1");
  // Only A1 of sheet 0 is listed. The formula on sheet 1 disappears with the deletion, so a step
  // for it would address a sheet that is gone.
  EXPECT_EQ(command_text(handlers::detail::created_inverse(doc, SheetId{1}, "It's")),
            R"({"type":"compound","commands":[{"type":"deleteSheet","sheet":1},)"
            R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"='It''s'!A1",0]]}]})");
}

TEST(Structure, HyperlinksMoveWithTheirCells) {
  // Each case edits a document whose only link covers B3:C4, that is rows 2 to 3 and columns 1 to
  // 2.
  struct Case {
    const char* what;
    std::string command;
    std::optional<model_sheet::annotations::Hyperlink> link;  // B3:C4 after the edit
  };
  // Every link gets the same target, so comparing whole structs fails on a wrong corner and also
  // on a target lost during the move.
  const auto link = [](std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
    return model_sheet::annotations::Hyperlink{r0, c0, r1, c1, model_sheet::LinkTarget::Url{"u"}, std::nullopt,
                                               std::nullopt};
  };
  // Where the edit falls decides the outcome. An insertion at 3 lies between the link's two rows
  // and moves only the lower edge, from 3 to 4; one at 4 comes after the last row and changes
  // nothing. Deleting 4 rows at 1 takes rows 1 to 4 and the whole link with them. The shift down
  // spans columns 0 to 4, so both columns of the link move together, while a shift in column 5
  // misses it.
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
    // Read after the command and read again after the undo, so neither check depends on a
    // reference that an edit may have left behind.
    const auto& links = host.document().workbook.sheet_data(SheetId{0}).hyperlinks;
    if (c.link) {
      // Must stop the test when the link is gone, because the next line indexes the first element.
      ASSERT_EQ(links.size(), 1u) << c.what;
      EXPECT_EQ(links[0], *c.link) << c.what;
    } else {
      EXPECT_TRUE(links.empty()) << c.what;
    }
    auto undone = host.undo();
    ASSERT_TRUE(undone && *undone) << c.what << (undone ? "" : undone.error().to_string());
    const auto& back = host.document().workbook.sheet_data(SheetId{0}).hyperlinks;
    ASSERT_EQ(back.size(), 1u) << c.what;
    // Also holds for the case that deleted the link, so its inverse has to bring back the target
    // as well as the corners.
    EXPECT_EQ(back[0], link(2, 1, 3, 2)) << c.what;
  }
}

}  // namespace
}  // namespace calc_core
