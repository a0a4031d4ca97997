// The cell, style, column, row and merge commands through the document and
// its undo host: every kind undoes and redoes to the same sheets, the
// command-side examples of each kind hold, and typed entry keeps the
// inherited-format rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app_common/undo/host.h"
#include "doc_support.h"
#include "engine_formula/numfmt/entry.h"
#include "handler_support.h"

namespace calc_core {
namespace {

using model_sheet::CellStyle;
using testing::at;
using testing::command;

// Sheet 0: A1 1, A2 =A1*2, B1 "text", B2 5 in bold (style 1), C3 bold
// without content, row 4 (index 3) formatted "0.00" (style 2), column E 12
// wide, G1:H2 merged; sheet 1 "Two".
CalcDocument fixture() {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  // No style is passed along with these four inputs, so every style id used in the expectations
  // comes from the two intern_style calls below.
  testing::input(doc, at(0, 0, 0), "1");
  testing::input(doc, at(0, 1, 0), "=A1*2");
  testing::input(doc, at(0, 0, 1), "text");
  testing::input(doc, at(0, 1, 1), "5");
  CellStyle bold;
  bold.font.bold = true;
  // The interning order is part of the fixture. Bold comes first and gets id 1, "0.00" comes
  // second and gets id 2, and 0 stands for no style of the cell's own. The tables below quote
  // these ids, as in [1,1,"5",1] for B2 or "style":2 for row 3, so an extra or reordered
  // intern_style call here would break them.
  const StyleId b = wb.intern_style(bold);
  EXPECT_TRUE(wb.set_style(at(0, 1, 1), b));
  EXPECT_TRUE(wb.set_style(at(0, 2, 2), b));
  CellStyle two_places;
  two_places.number_format = "0.00";
  // Only the style is set, so height stays unset and the row stays visible. The setRowHeight
  // example relies on that: its inverse expects height null, hidden false and style 2.
  model_sheet::RowInfo row;
  row.style = wb.intern_style(two_places);
  EXPECT_TRUE(wb.set_row_info(SheetId{0}, 3, row));
  model_sheet::ColInfo col;
  col.width = 12;
  EXPECT_TRUE(wb.set_col_info(SheetId{0}, 4, col));
  // The arguments run first row, first column, last row, last column: rows 0 to 1 and columns 6 to
  // 7. The merge examples expect this range again in their restoreMerges inverse.
  EXPECT_TRUE(wb.merge_cells(RangeRef(SheetId{0}, 0, 6, 1, 7)));
  EXPECT_TRUE(wb.add_sheet("Two"));
  return doc;
}

// kLine is built from kThin, so kThin must stay above it: constants in one source file are
// initialised in order of definition. Both are JSON fragments pasted into larger commands, so
// their braces must balance on their own.
const std::string kThin = R"({"style":"thin","color":{"kind":"rgb","value":"000000"}})";
const std::string kLine = R"({"kind":"line","side":)" + kThin + "}";

// ---- apply, undo, redo -------------------------------------------------------------

TEST(CellHandlers, EveryKindUndoesAndRedoesToTheSameSheets) {
  // The list mixes single cells with whole columns (r1 1048575 is the last row) and whole rows (c1
  // 16383 is the last column), where styles may sit on columns or rows as well as on cells. The
  // restoreCells case names A1 twice, first "9" and then empty, so undo has to bring back the "1"
  // from before the command, not the "9" written midway.
  const std::string cases[] = {
      R"({"type":"setInput","sheet":0,"row":5,"col":5,"input":"new"})",
      R"({"type":"setInput","sheet":0,"row":0,"col":1,"input":"=A1+A2"})",
      R"({"type":"setInput","sheet":0,"row":9,"col":0,"input":"12%"})",
      R"({"type":"setInput","sheet":0,"row":9,"col":1,"input":"=B2*A1"})",
      R"({"type":"clearRange","sheet":0,"r0":0,"c0":0,"r1":3,"c1":3})",
      R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":4,"c1":2,"patch":{"font":{"italic":true}}})",
      R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":1,"patch":{"font":{"italic":true}}})",
      R"({"type":"applyStyle","sheet":0,"r0":2,"c0":0,"r1":3,"c1":16383,"patch":{"numberFormat":"0%"}})",
      R"({"type":"setBorders","sheet":0,"r0":1,"c0":1,"r1":3,"c1":3,"edits":{"top":)" + kLine +
          R"(,"bottom":)" + kLine + R"(,"left":)" + kLine + R"(,"right":)" + kLine +
          R"(,"insideHorizontal":)" + kLine + R"(,"insideVertical":)" + kLine + "}}",
      R"({"type":"setBorders","sheet":0,"r0":0,"c0":1,"r1":1048575,"c1":2,"edits":{"left":)" + kLine +
          R"(,"right":)" + kLine + R"(,"insideHorizontal":)" + kLine + R"(,"top":)" + kLine + "}}",
      R"({"type":"setBorders","sheet":0,"r0":2,"c0":0,"r1":4,"c1":16383,"edits":{"top":)" + kLine +
          R"(,"bottom":{"kind":"none"},"diagonalUp":)" + kLine + "}}",
      R"({"type":"setColWidth","sheet":0,"col":0,"width":3.5})",
      R"({"type":"setColWidth","sheet":0,"col":4})",
      R"({"type":"setColHidden","sheet":0,"col":4,"hidden":true})",
      R"({"type":"setRowHeight","sheet":0,"row":3,"height":30})",
      R"({"type":"setRowHidden","sheet":0,"row":0,"hidden":true})",
      R"({"type":"mergeCells","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})",
      R"({"type":"unmergeCells","sheet":0,"r0":0,"c0":6,"r1":0,"c1":6})",
      R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"9",0],[7,7,"=A1",1],[0,0,"",0]]})",
      R"({"type":"restoreStyles","sheet":0,"cells":[[0,0,1],[2,2,0]]})",
      R"({"type":"restoreCols","sheet":0,"cols":[{"col":1,"width":20,"hidden":true,"style":1},)"
      R"({"col":4,"width":null,"hidden":false,"style":null}]})",
      R"({"type":"restoreRows","sheet":0,"rows":[{"row":3,"height":null,"hidden":false,"style":null},)"
      R"({"row":8,"height":40,"hidden":true,"style":1}]})",
      R"({"type":"restoreMerges","sheet":0,"merges":[{"r0":4,"c0":4,"r1":5,"c1":5}]})",
      R"({"type":"compound","commands":[{"type":"setInput","sheet":0,"row":5,"col":0,"input":"x"},)"
      R"({"type":"setInput","sheet":0,"row":5,"col":1,"input":"1/2/2024"}]})",
  };
  // Each case gets its own host over a newly built fixture, so no command sees the edits or undo
  // steps of another. The JSON text is also passed as the label.
  for (const std::string& text : cases) {
    app_common::Host<CalcDocument> host(fixture(), 100);
    testing::expect_round_trip(host, command(text), text);
  }
}

// ---- inverses and patches ----------------------------------------------------------

struct Example {
  // Names the example in failure messages. The fields after the command have defaults, so a row of
  // the table can stop early. Note that the two "not checked" marks differ: an empty inverse skips
  // the comparison, while empty cells demand a patch without cells and only "-" skips it.
  const char* what;
  std::string command;
  // The inverse in its JSON form; empty: not checked.
  std::string inverse = "";
  // Cells of the patch as "sheet:(row,col)...", "" for none; "-" not checked.
  std::string cells = "-";
  // Further checks on the document after the command.
  std::function<void(const CalcDocument&, const Applied&)> check = {};
};

// Writes groups and cells in the order the patch holds them, without sorting, so the expected
// strings pin that order too. Cells (0,0) and (1,0) of sheet 0 give "0:(0,0)(1,0)". A group
// without cells would still write "0:", so an expected "" means that the patch has no group at
// all.
std::string patch_cells(const CalcPatch& p) {
  std::string out;
  for (const SheetCells& g : p.cells) {
    out += std::to_string(g.sheet.id) + ":";
    for (const CellView& v : g.cells) out += "(" + std::to_string(v.row) + "," + std::to_string(v.col) + ")";
  }
  return out;
}

// Looks at sheet 0 only, where all the style checks of the examples are made. It returns a
// reference, so the document must outlive its use.
const CellStyle& style_at(const CalcDocument& doc, std::uint32_t row, std::uint32_t col) {
  return doc.workbook.style(at(0, row, col));
}

TEST(CellHandlers, CommandExamples) {
  // These are complete edits objects, spliced in after "edits":, so the command text around them
  // only has to close its own brace.
  const std::string top_line = R"({"top":)" + kLine + "}";
  const std::string inside_line = R"({"insideHorizontal":)" + kLine + "}";
  // A border edit that changes no cell is no edit: no undo step.
  const std::string no_edit = R"({"type":"compound","commands":[]})";
  // In these inverses a restoreCells entry is row, column, input, style id, and a restoreStyles
  // entry is row, column, style id. Merging A1:B2 lists (0,1), (1,0) and (1,1) but not (0,0),
  // because the top left cell keeps its content. restoreMerges carries the sheet's whole earlier
  // list, here G1:H2, rather than the one merge to take away.
  const Example examples[] = {
      {"text into an empty cell", R"({"type":"setInput","sheet":0,"row":5,"col":5,"input":"x"})",
       R"({"type":"clearRange","sheet":0,"r0":5,"c0":5,"r1":5,"c1":5})", "0:(5,5)"},
      {"text into a cell holding 5", R"({"type":"setInput","sheet":0,"row":1,"col":1,"input":"x"})",
       R"({"type":"setInput","sheet":0,"row":1,"col":1,"input":"5"})"},
      {"a typed percentage gains its format and a compound inverse",
       R"({"type":"setInput","sheet":0,"row":6,"col":0,"input":"15%"})",
       R"({"type":"compound","commands":[{"type":"restoreStyles","sheet":0,"cells":[[6,0,0]]},)"
       R"({"type":"clearRange","sheet":0,"r0":6,"c0":0,"r1":6,"c1":0}]})",
       "0:(6,0)",
       [](const CalcDocument& d, const Applied& a) {
         // The fixture has no "0%" style, so typing 15% creates one and the patch must bring the
         // style list. The inverse needs two steps because clearRange leaves styles in place:
         // clearing alone would empty the cell but leave it formatted as a percentage.
         EXPECT_EQ(style_at(d, 6, 0).number_format, "0%");
         EXPECT_TRUE(a.patch.styles) << "a new style sends the style list";
       }},
      {"a formula in a row formatted 0.00 keeps the row's format",
       R"({"type":"setInput","sheet":0,"row":3,"col":0,"input":"=B2*2"})",
       R"({"type":"clearRange","sheet":0,"r0":3,"c0":0,"r1":3,"c1":0})"},
      {"clearRange keeps styles and lists content only",
       R"({"type":"clearRange","sheet":0,"r0":0,"c0":0,"r1":3,"c1":3})",
       R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"1",0],[0,1,"text",0],[1,0,"=A1*2",0],[1,1,"5",1]]})",
       "0:(0,0)(0,1)(1,0)(1,1)",
       [](const CalcDocument& d, const Applied&) {
         // B2 loses its 5 but stays bold. C3 lies in the cleared range as well, yet appears in
         // neither the inverse nor the patch, since it has a style but no content to clear.
         EXPECT_EQ(d.workbook.cell_style_id(at(0, 1, 1)), 1u);
         EXPECT_TRUE(d.workbook.content(at(0, 1, 1)).is_empty());
       }},
      {"clearRange over style-only cells is no edit", R"({"type":"clearRange","sheet":0,"r0":2,"c0":2,"r1":9,"c1":9})",
       R"({"type":"compound","commands":[]})", ""},
      {"a top line on one cell clears the bottom of the cell above",
       R"({"type":"setBorders","sheet":0,"r0":5,"c0":1,"r1":5,"c1":1,"edits":)" + top_line + "}", "", "0:(5,1)",
       [](const CalcDocument& d, const Applied&) { EXPECT_TRUE(style_at(d, 5, 1).borders.top); }},
      {"a top line on row 0 has no neighbour",
       R"({"type":"setBorders","sheet":0,"r0":0,"c0":3,"r1":0,"c1":3,"edits":)" + top_line + "}",
       R"({"type":"restoreStyles","sheet":0,"cells":[[0,3,0]]})", "0:(0,3)"},
      {"a bottom none on the last row changes nothing",
       R"({"type":"setBorders","sheet":0,"r0":1048575,"c0":0,"r1":1048575,"c1":0,"edits":{"bottom":{"kind":"none"}}})",
       no_edit, ""},
      {"insideHorizontal over one row changes nothing",
       R"({"type":"setBorders","sheet":0,"r0":6,"c0":0,"r1":6,"c1":2,"edits":)" + inside_line + "}", no_edit, ""},
      {"insideHorizontal over two rows: bottom of the first, top of the second",
       R"({"type":"setBorders","sheet":0,"r0":6,"c0":0,"r1":7,"c1":0,"edits":)" + inside_line + "}", "",
       "0:(6,0)(7,0)",
       [](const CalcDocument& d, const Applied&) {
         // The one boundary between rows 6 and 7 is stored on both sides, as bottom above and top
         // below. The outer edges of the range must stay unset, which the negated halves check.
         EXPECT_TRUE(style_at(d, 6, 0).borders.bottom && !style_at(d, 6, 0).borders.top);
         EXPECT_TRUE(style_at(d, 7, 0).borders.top && !style_at(d, 7, 0).borders.bottom);
       }},
      {"empty edits change nothing", R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":9,"c1":9,"edits":{}})",
       no_edit, ""},
      {"a border on a cell styled by its row gives it an own style; the row keeps its style",
       R"({"type":"setBorders","sheet":0,"r0":3,"c0":2,"r1":3,"c1":2,"edits":)" + top_line + "}", "", "-",
       [](const CalcDocument& d, const Applied&) {
         // The cell had no style of its own and showed the row's. Its new style has to combine the
         // row's "0.00" with the line, or the border would cost the cell its number format. The
         // row must still point at style 2, so its other cells are unaffected.
         EXPECT_NE(d.workbook.cell_style_id(at(0, 3, 2)), 0u);
         EXPECT_EQ(style_at(d, 3, 2).number_format, "0.00");
         EXPECT_EQ(d.workbook.row_info(SheetId{0}, 3).style, 2u);
       }},
      {"horizontal alignment keeps the font",
       R"({"type":"applyStyle","sheet":0,"r0":1,"c0":1,"r1":1,"c1":1,"patch":{"alignment":{"horizontal":"center"}}})",
       R"({"type":"restoreStyles","sheet":0,"cells":[[1,1,1]]})", "0:(1,1)",
       [](const CalcDocument& d, const Applied&) { EXPECT_TRUE(style_at(d, 1, 1).font.bold); }},
      {"a style that exists already sends no style list",
       R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"patch":{"font":{"bold":true}}})",
       R"({"type":"restoreStyles","sheet":0,"cells":[[0,0,0]]})", "0:(0,0)",
       [](const CalcDocument&, const Applied& a) { EXPECT_FALSE(a.patch.styles); }},
      {"a width change redraws the column's numbers only", R"({"type":"setColWidth","sheet":0,"col":0,"width":2})",
       R"({"type":"restoreCols","sheet":0,"cols":[{"col":0,"width":null,"hidden":false,"style":null}]})",
       "0:(0,0)(1,0)"},
      {"no width removes the column's own width and keeps the rest", R"({"type":"setColWidth","sheet":0,"col":4})",
       R"({"type":"restoreCols","sheet":0,"cols":[{"col":4,"width":12.0,"hidden":false,"style":null}]})", "",
       [](const CalcDocument& d, const Applied&) { EXPECT_FALSE(d.workbook.col_info(SheetId{0}, 4).width); }},
      {"width 0 is a width", R"({"type":"setColWidth","sheet":0,"col":9,"width":0})", "", "",
       [](const CalcDocument& d, const Applied&) { EXPECT_EQ(d.workbook.col_info(SheetId{0}, 9).width, 0.0); }},
      {"width -0.0 is accepted", R"({"type":"setColWidth","sheet":0,"col":9,"width":-0.0})", "", ""},
      {"hiding a column keeps its width and sends no cells",
       R"({"type":"setColHidden","sheet":0,"col":4,"hidden":true})", "", "",
       [](const CalcDocument& d, const Applied& a) {
         // Hidden and width are both part of the column's info, so changing one must carry the
         // other over: column 4 ends up hidden and still 12 wide.
         EXPECT_TRUE(d.workbook.col_info(SheetId{0}, 4).hidden);
         EXPECT_EQ(d.workbook.col_info(SheetId{0}, 4).width, 12.0);
         // cols holds one entry per sheet, each with its own list of columns. The ASSERT stops the
         // check before index 0 is read if there is no entry.
         ASSERT_EQ(a.patch.cols.size(), 1u);
         EXPECT_EQ(a.patch.cols[0].cols.size(), 1u);
       }},
      {"a row height keeps the row's style", R"({"type":"setRowHeight","sheet":0,"row":3,"height":30})",
       R"({"type":"restoreRows","sheet":0,"rows":[{"row":3,"height":null,"hidden":false,"style":2}]})", "",
       [](const CalcDocument& d, const Applied&) { EXPECT_EQ(d.workbook.row_info(SheetId{0}, 3).style, 2u); }},
      {"restoreCols of no columns sends one empty column list", R"({"type":"restoreCols","sheet":0,"cols":[]})",
       R"({"type":"restoreCols","sheet":0,"cols":[]})", "",
       [](const CalcDocument&, const Applied& a) {
         // The sheet's entry must exist even though it lists no columns, so an empty restore is
         // different from a patch that doesn't mention columns.
         ASSERT_EQ(a.patch.cols.size(), 1u);
         EXPECT_TRUE(a.patch.cols[0].cols.empty());
       }},
      {"merging over content lists the covered cells", R"({"type":"mergeCells","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})",
       R"({"type":"compound","commands":[{"type":"restoreMerges","sheet":0,"merges":[{"r0":0,"c0":6,"r1":1,"c1":7}]},)"
       R"({"type":"restoreCells","sheet":0,"cells":[[0,1,"text",0],[1,0,"=A1*2",0],[1,1,"5",1]]}]})",
       "-",
       [](const CalcDocument&, const Applied& a) {
         // The patch sends the sheet's full merge list: G1:H2 from the fixture and the new A1:B2
         // make two.
         ASSERT_EQ(a.patch.merges.size(), 1u);
         EXPECT_EQ(a.patch.merges[0].merges.size(), 2u);
       }},
      {"merging empty cells gives a plain restoreMerges",
       R"({"type":"mergeCells","sheet":0,"r0":8,"c0":0,"r1":9,"c1":1})",
       R"({"type":"restoreMerges","sheet":0,"merges":[{"r0":0,"c0":6,"r1":1,"c1":7}]})"},
      {"restoreCells of nothing", R"({"type":"restoreCells","sheet":0,"cells":[]})",
       R"({"type":"restoreCells","sheet":0,"cells":[]})", ""},
  };
  for (const Example& e : examples) {
    // The fixture is rebuilt for each example, so the cells and style ids in the table always
    // refer to the same starting sheets. The command goes straight to the document, without an
    // undo host.
    CalcDocument doc = fixture();
    auto applied = doc.apply(command(e.command));
    ASSERT_TRUE(applied) << e.what << ": " << applied.error().to_string();
    // Both sides go through command_text, the expected one after being parsed, so spacing in the
    // table's JSON has no effect on the comparison.
    if (!e.inverse.empty()) {
      ASSERT_TRUE(applied->inverse) << e.what;
      EXPECT_EQ(command_text(*applied->inverse), command_text(command(e.inverse))) << e.what;
    }
    // An empty string is compared like any other value here; it is the claim that no cells are
    // sent.
    if (e.cells != "-") {
      EXPECT_EQ(patch_cells(applied->patch), e.cells) << e.what;
    }
    if (e.check) e.check(doc, *applied);
  }
}

TEST(CellHandlers, RefusalsCarryTheModelsTextsAndChangeNothing) {
  // The limits are tested one step past the end: row 1048576 and column 16384. Full columns 0 to 4
  // make 1048576 * 5 = 5242880 cells, over the limit of 4194304, which four full columns would
  // meet exactly. Style 3 is the first unknown id, as the fixture creates 1 and 2. In both
  // restoreStyles cases a valid entry precedes the bad one, so it must leave no trace. An unknown
  // sheet is refused even with an empty cell list.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"setInput","sheet":0,"row":1048576,"col":0,"input":"x"})", "cell coordinate out of range"},
      {R"({"type":"setInput","sheet":4,"row":0,"col":0,"input":"x"})", "unknown sheet 4"},
      {R"({"type":"setColWidth","sheet":0,"col":9,"width":-1})", "invalid width/height -1"},
      {R"({"type":"setColWidth","sheet":0,"col":16384,"width":1})", "cell coordinate out of range"},
      {R"({"type":"restoreStyles","sheet":0,"cells":[[0,0,1],[0,1,3]]})", "unknown style StyleId(3)"},
      {R"({"type":"restoreStyles","sheet":0,"cells":[[0,0,1],[1048576,0,1]]})", "cell coordinate out of range"},
      {R"({"type":"restoreCells","sheet":7,"cells":[]})", "unknown sheet 7"},
      {R"({"type":"clearRange","sheet":0,"r0":2,"c0":0,"r1":1,"c1":0})", "invalid range"},
      {R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":4,"patch":{}})",
       "range has more than 4194304 cells"},
      {R"({"type":"mergeCells","sheet":0,"r0":0,"c0":5,"r1":0,"c1":16384})", "invalid range"},
  };
  for (const auto& [text, message] : cases) {
    CalcDocument doc = fixture();
    // Taken before the command, so that the comparison after the refusal would show a partial
    // edit.
    const std::string before = testing::sheets_snapshot(doc);
    auto r = doc.apply(command(text));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().to_string(), message) << text;
    EXPECT_EQ(testing::sheets_snapshot(doc), before) << text;
  }
}

TEST(CellHandlers, RestoreListsRollBackAtTheFirstBadEntry) {
  // Each list starts with entries that are valid and would change the sheet, and ends with one
  // that is refused: a column past the last, a negative height, an unknown style 99, a formula
  // that does not parse. The earlier entries have been accepted by then, so only a rollback brings
  // the old sheets back.
  const char* const cases[] = {
      R"({"type":"restoreCols","sheet":0,"cols":[{"col":0,"width":3,"hidden":true,"style":null},)"
      R"({"col":4,"width":1,"hidden":false,"style":null},{"col":16384,"width":1,"hidden":false,"style":null}]})",
      R"({"type":"restoreRows","sheet":0,"rows":[{"row":0,"height":3,"hidden":true,"style":null},)"
      R"({"row":1,"height":-2,"hidden":false,"style":null}]})",
      R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"7",0],[0,1,"8",0],[0,2,"9",99]]})",
      R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"7",0],[0,1,"=SUM(",0]]})",
  };
  for (const char* text : cases) {
    CalcDocument doc = fixture();
    const std::string before = testing::sheets_snapshot(doc);
    ASSERT_FALSE(doc.apply(command(text))) << text;
    EXPECT_EQ(testing::sheets_snapshot(doc), before) << text;
  }
}

TEST(CellHandlers, RowVisibilitySendsTheRecalculatedCellsAndKeepsFilterMarks) {
  CalcDocument doc = fixture();
  // With 109, SUBTOTAL sums and leaves out hidden rows. A1 is 1 and A2 is 2, so it gives 3 until
  // row index 1 is hidden and 1 afterwards.
  testing::input(doc, at(0, 20, 0), "=SUBTOTAL(109,A1:A2)");
  auto hidden = doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":1,"hidden":true})"));
  ASSERT_TRUE(hidden);
  // Only the formula whose value changed is sent; the cells of the hidden row itself are not.
  EXPECT_EQ(patch_cells(hidden->patch), "0:(20,0)");
  EXPECT_EQ(doc.cell_view(at(0, 20, 0)).display, "1");

  model_sheet::RowInfo filtered;
  // A row hidden by a filter carries both flags. It is set directly on the workbook, so the
  // commands below start from a row that is already filtered.
  filtered.hidden = filtered.filtered = true;
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 7, filtered));
  ASSERT_TRUE(doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":7,"hidden":true})")));
  // Hiding a row that the filter has hidden already must not turn it into a plainly hidden one.
  EXPECT_TRUE(doc.workbook.row_info(SheetId{0}, 7).filtered);
  ASSERT_TRUE(doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":7,"hidden":false})")));
  // Showing the row clears the filter mark along with hidden. Comparing with a default RowInfo
  // also proves that no height or style was left behind.
  EXPECT_EQ(doc.workbook.row_info(SheetId{0}, 7), model_sheet::RowInfo{});
}

TEST(CellHandlers, InputRightBelowAnAutoFilterGrowsIt) {
  struct Case {
    std::uint32_t row, col;
    const char* input;
    bool grows;
  };
  // The filter ends at row 1 and column 1, so row 2 is the row right below it. In order: column 2
  // is outside the filter, row 3 leaves a gap, an empty input adds nothing, and text at (2,1)
  // extends the filter's last row from 1 to 2.
  const Case cases[] = {{2, 2, "x", false}, {3, 0, "x", false}, {2, 0, "", false}, {2, 1, "x", true}};
  for (const Case& c : cases) {
    CalcDocument doc = fixture();
    model_sheet::AutoFilter filter;
    filter.r1 = 1;
    filter.c1 = 1;
    ASSERT_TRUE(doc.workbook.set_auto_filter(SheetId{0}, filter));
    auto r = doc.apply(CalcCommand{SetInput{0, c.row, c.col, c.input}});
    ASSERT_TRUE(r);
    EXPECT_EQ(doc.workbook.auto_filter(SheetId{0})->r1, c.grows ? 2u : 1u) << c.row << "," << c.col;
    // The sheet info is sent only when the filter has changed.
    EXPECT_EQ(r->patch.sheets.has_value(), c.grows);
    const std::string inverse = command_text(*r->inverse);
    // Searches the inverse's text instead of comparing it whole, so it matters only that a filter
    // restore is somewhere in it when the filter grew, and nowhere when it did not.
    EXPECT_EQ(inverse.find("restoreFilterState") != std::string::npos, c.grows) << inverse;
  }
}

// ---- typed entry -------------------------------------------------------------------

TEST(CellHandlers, TypedEntryKeepsTheInheritedFormatRules) {
  struct Case {
    // A format the cell already has wins: a date typed into "0.00" is stored as 45352 and keeps
    // "0.00". General in any letter case counts as no format, so 12% typed into "GENERAL" becomes
    // "0%". Only exactly "@" makes entries text; under "@@" or "@;@" a typed 123 stays a number.
    const char* format;  // of the typed-into cell; "" General
    const char* typed;
    // The content written back as input, not the typed text: 12% comes back as 0.12, and 123 under
    // "@" as '123, where the apostrophe marks text that would otherwise read as a number.
    const char* stored;
    // For a formula in an unformatted cell this is the format of the first formatted reference in
    // its arithmetic. =-B1+C1/A1 passes over B1 and C1, which have none, and takes A1's; a
    // reference to an unknown sheet is passed over too. Functions, ranges, comparisons, joined
    // text and a percent sign pass no format on.
    const char* result_format;  // the cell's format afterwards; "" General
  };
  // A1 holds 2 formatted "$#,##0.00", B1 3 unformatted, Two!A1 a date.
  const Case cases[] = {
      {"", "12%", "0.12", "0%"},
      {"", "1234", "1234", ""},
      {"", "hello", "hello", ""},
      {"0.00", "3/1/2024", "45352", "0.00"},
      {"@", "123", "'123", "@"},
      {"@", "TRUE", "'TRUE", "@"},
      {"@", "abc", "abc", "@"},
      {"@", "=A1", "=A1", "@"},
      {"@", "'123", "'123", "@"},
      {"@", "", "", "@"},
      {"GENERAL", "12%", "0.12", "0%"},
      {"@@", "123", "123", "@@"},
      {"@;@", "123", "123", "@;@"},
      {"", "=A1*2", "=A1*2", "$#,##0.00"},
      {"", "=(A1)", "=(A1)", "$#,##0.00"},
      {"", "=+A1", "=+A1", "$#,##0.00"},
      {"", "=B1+A1", "=B1+A1", "$#,##0.00"},
      {"", "=-B1+C1/A1", "=-B1+C1/A1", "$#,##0.00"},
      {"", "=B1+C1", "=B1+C1", ""},
      {"", "=Two!A1*3", "=Two!A1*3", "d-mmm-yy"},
      {"", "=Nowhere!A1+A1", "=Nowhere!A1+A1", "$#,##0.00"},
      {"", "=A1%", "=A1%", ""},
      {"", "=A1:A2", "=A1:A2", ""},
      {"", "=2*PI()", "=2*PI()", ""},
      {"", "=A1&B1", "=A1&B1", ""},
      {"", "=A1+\"x\"", "=A1+\"x\"", ""},
      {"", "=SUM(A1:A3)", "=SUM(A1:A3)", ""},
      {"", "=A1>0", "=A1>0", ""},
      {"", "=SUM(", "=SUM(", ""},
      {"0.0", "=A1*2", "=A1*2", "0.0"},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    Workbook& wb = doc.workbook;
    ASSERT_TRUE(wb.add_sheet("Two"));
    testing::input(doc, at(0, 0, 0), "2");
    testing::input(doc, at(0, 0, 1), "3");
    testing::input(doc, at(1, 0, 0), "45000");
    CellStyle money, date;
    money.number_format = "$#,##0.00";
    date.number_format = "d-mmm-yy";
    ASSERT_TRUE(wb.set_style(at(0, 0, 0), wb.intern_style(money)));
    ASSERT_TRUE(wb.set_style(at(1, 0, 0), wb.intern_style(date)));
    // F6 lies outside every cell and range the formulas mention, so none of them refers to itself.
    const auto target = at(0, 5, 5);
    // An empty format leaves the cell without any style of its own, while "GENERAL" gives it one
    // that names the format.
    if (*c.format) {
      CellStyle own;
      own.number_format = c.format;
      ASSERT_TRUE(wb.set_style(target, wb.intern_style(own)));
    }
    auto r = doc.apply(CalcCommand{SetInput{0, 5, 5, c.typed}});
    // The string_view makes this a comparison of characters; two const char pointers would be
    // compared by address. The row must skip the checks below, because a refused command has no
    // result and stores nothing.
    if (std::string_view(c.typed) == "=SUM(") {
      EXPECT_FALSE(r) << "a formula that does not parse is refused by the engine";
      continue;
    }
    ASSERT_TRUE(r) << c.typed << ": " << r.error().to_string();
    EXPECT_EQ(model_sheet::snapshot::content_to_input(wb.content(target)), c.stored) << c.format << " " << c.typed;
    // A missing number format reads as "", the table's mark for General.
    EXPECT_EQ(wb.style(target).number_format.value_or(""), c.result_format) << c.format << " " << c.typed;
  }
}

// Recognised dates, times and currency take the code recognition names.
TEST(CellHandlers, TypedValuesTakeTheRecognisedCode) {
  for (const char* typed : {"$1,234.50", "3/1/2024", "12:30", "1.5E3", "1 1/2"}) {
    CalcDocument doc;
    auto r = doc.apply(CalcCommand{SetInput{0, 0, 0, typed}});
    ASSERT_TRUE(r) << typed;
    // The expected code comes from the recogniser itself, so this checks that the document passes
    // its answer on, not which code belongs to which text.
    const auto recognized = engine_formula::entry::recognize(typed);
    ASSERT_TRUE(recognized) << typed;
    const auto format = doc.workbook.style(at(0, 0, 0)).number_format;
    // Recognition may name no code for a value; the cell must then stay without a number format.
    if (recognized->format)
      EXPECT_EQ(format, std::string(*recognized->format)) << typed;
    else
      EXPECT_FALSE(format) << typed;
    EXPECT_EQ(doc.cell_view(at(0, 0, 0)).input.empty(), false);
  }
}

}  // namespace
}  // namespace calc_core
