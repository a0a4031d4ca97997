// Paste, paste special and fill through the document and its undo host: one
// table of commands with the inputs they leave (or the refusal they give),
// each applied, undone back to the sheets as they were and redone; and the
// fill preview, also as the request the front end sends.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "document/handlers.h"
#include "calc_core/dispatch/dispatch.h"
#include "doc_support.h"
#include "document/handlers/paste_family.h"
#include "handler_support.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using model_sheet::CellStyle;
using testing::at;

// A sheet-qualified A1 cell ("B5", "Two!B5", "My Data!A1") as a coordinate.
CellCoord cell_of(std::string_view text) {
  // The ids follow the order in which fixture() has its sheets: sheet 0 is there from the start,
  // then Two and My Data are added. The transparent std::less<> lets find take a string_view
  // without building a string first.
  static const std::map<std::string, std::uint32_t, std::less<>> sheets = {
      {"Sheet1", 0}, {"Two", 1}, {"My Data", 2}};
  std::uint32_t sheet = 0;
  // The part before the bang has to be a key of the map exactly as spelled there, so a sheet name
  // with a space is written without quotes: My Data!B3. Text without a bang means Sheet1.
  if (auto bang = text.find('!'); bang != std::string_view::npos) {
    sheet = sheets.find(text.substr(0, bang))->second;
    text.remove_prefix(bang + 1);
  }
  // CellRef gets the bare cell, since the sheet part was cut off above. Text that does not parse
  // fails the test but still yields the sheet's first cell, so the remaining checks of the case
  // run and report.
  auto ref = engine_formula::CellRef::parse(text);
  EXPECT_TRUE(ref) << text;
  return ref ? at(sheet, ref->row, ref->col) : at(sheet, 0, 0);
}

// Gives back the text one would type to get the content: a formula with its equals sign, a number
// kept as text with its leading apostrophe, and "" for an empty cell. The tables below compare
// against that form, so "'123" and "123" count as different results.
std::string input_at(const CalcDocument& doc, std::string_view cell) {
  return model_sheet::snapshot::content_to_input(doc.workbook.content(cell_of(cell)));
}

// "sheet":s,"r0":..,"c0":.. of a cell, or the five members of a range "A1:B2".
std::string corner_members(std::string_view text) {
  // Neither braces nor an outer comma are written, because callers splice the members into a
  // larger object. B5 gives sheet 0, r0 4, c0 1, as rows and columns count from 0.
  const CellCoord c = cell_of(text);
  return R"("sheet":)" + std::to_string(c.sheet.id) + R"(,"r0":)" + std::to_string(c.row) + R"(,"c0":)" +
         std::to_string(c.col);
}
// A range without a colon is a single cell, used as both corners.
std::string range_members(std::string_view text) {
  const auto colon = text.find(':');
  const CellCoord a = cell_of(text.substr(0, colon));
  std::string sheet_part;
  // Only the first corner carries the sheet name. In Two!B3:B4 the second half is just B4, which
  // cell_of would place on Sheet1, so the prefix up to and including the bang is put in front of
  // it before parsing.
  if (auto bang = text.find('!'); bang != std::string_view::npos) sheet_part = std::string(text.substr(0, bang + 1));
  const CellCoord b = colon == std::string_view::npos ? a : cell_of(sheet_part + std::string(text.substr(colon + 1)));
  return R"("sheet":)" + std::to_string(a.sheet.id) + R"(,"r0":)" + std::to_string(a.row) + R"(,"c0":)" +
         std::to_string(a.col) + R"(,"r1":)" + std::to_string(b.row) + R"(,"c1":)" + std::to_string(b.col);
}
// Drops the sheet member for objects that hold only the four corners. The search finds the comma
// before r0 and the + 1 steps over it, so K2:K3 gives r0 1, c0 10, r1 2, c1 10. This relies on
// range_members writing the sheet first.
std::string rect_members(std::string_view text) {
  std::string m = range_members(text);
  return m.substr(m.find(",\"r0\"") + 1);
}

// Builds a pasteRange command; the defaults stand for one full copy with an empty clip. The clip
// is given by hand in cells, each entry placed by dr and dc from the top left of src, and is not
// read from the document, so a case may paste contents that differ from what the fixture holds at
// src.
struct Paste {
  std::string dest;
  std::string src;
  std::string cells = "[]";
  std::string mode = "all";
  bool cut = false;
  // How often the source block is laid down and across from dest. These are 64 bits wide here so
  // that a case can ask for any 32-bit count: a two-row source repeated 4294967295 times spans
  // 8589934590 rows, more than 32 bits hold, and has to be refused instead of wrapping to a small
  // block.
  std::uint64_t repeat_rows = 1;
  std::uint64_t repeat_cols = 1;
  std::string extra = "";  // further members, each with a leading comma

  // The strings go in unescaped: cells must already be a JSON array, mode a bare word, and extra
  // either empty or starting with a comma.
  std::string json() const {
    return R"({"type":"pasteRange",)" + corner_members(dest) + R"(,"src":{)" + range_members(src) +
           R"(},"cells":)" + cells + R"(,"mode":")" + mode + R"(","cut":)" + (cut ? "true" : "false") +
           R"(,"repeatRows":)" + std::to_string(repeat_rows) + R"(,"repeatCols":)" + std::to_string(repeat_cols) +
           extra + "}";
  }
};

// A fill has one sheet for both ranges, taken from src. A sheet name in dst would be dropped by
// rect_members, so destinations are written without one.
std::string fill(std::string_view src, std::string_view dst, std::string_view mode = "auto") {
  const CellCoord s = cell_of(src.substr(0, src.find(':')));
  return R"({"type":"fillRange","sheet":)" + std::to_string(s.sheet.id) + R"(,"src":{)" + rect_members(src) +
         R"(},"dst":{)" + rect_members(dst) + R"(},"mode":")" + std::string(mode) + R"("})";
}

// Sheet1: A1 1, A2 2 (bold), A3 3, B1 =A1, B2 =$A$1+A$2+$A3, C1 =B1, D1 abc,
// E1 '123 in column E 12 wide, G1 x and G2 y both bold, H5 ={7,8} spilling
// into I5, K1 45000 as a date, L1 Mon, M1 Jan, M2 Mar, N1 Item 1, P11:P13
// =A11..=A13, Q1 Q07, R21 5 in row 21 formatted 0.00, S1 0.00-formatted
// 4 with a border. Two: A1 =Sheet1!B1, B3 b3. My Data: B3 7.
// The fixture's style ids, in the order it interns them.
constexpr StyleId kBold = 1;
// Some clips below write these ids as bare digits, "style":2 for the 0.00 format and "style":1 for
// bold, so changing the order of the intern calls means changing those cases as well. Id 0 is the
// style of a cell that was given none.
constexpr StyleId kTwoPlaces = 2;
constexpr StyleId kDate = 3;
constexpr StyleId kBordered = 4;

// Works on the workbook directly, before any undo host exists, so a host made from it starts
// without undo steps. The sheets are added first because the inputs name them, both as places and
// inside formulas.
CalcDocument fixture() {
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  EXPECT_TRUE(wb.add_sheet("Two"));
  EXPECT_TRUE(wb.add_sheet("My Data"));
  CellStyle s;
  s.font.bold = true;
  EXPECT_EQ(wb.intern_style(s), kBold);
  // Start again from the default style each time. Without this the bold of the first style would
  // carry over into the number formats, and the cases that tell bold from 0.00 would prove
  // nothing.
  s = {};
  s.number_format = "0.00";
  EXPECT_EQ(wb.intern_style(s), kTwoPlaces);
  s = {};
  s.number_format = "yyyy-mm-dd";
  EXPECT_EQ(wb.intern_style(s), kDate);
  s = {};
  s.number_format = "0.00";
  // A default side is enough, as the borders case only asks whether a left border is set, not how
  // it looks.
  s.borders.left = model_sheet::BorderSide{};
  EXPECT_EQ(wb.intern_style(s), kBordered);
  // I5 is missing on purpose: it is filled by the array in H5, and the refusal cases need a cell
  // that belongs to a spill without having an input of its own. The fills read A1:A3, K1 to N1,
  // P11:P13 and Q1, so a changed value here changes their expected results.
  const std::pair<const char*, const char*> inputs[] = {
      {"A1", "1"},        {"A2", "2"},           {"A3", "3"},          {"B1", "=A1"},
      {"B2", "=$A$1+A$2+$A3"}, {"C1", "=B1"},    {"D1", "abc"},        {"E1", "'123"},
      {"G1", "x"},        {"G2", "y"},           {"H5", "={7,8}"},     {"K1", "45000"},
      {"L1", "Mon"},      {"M1", "Jan"},         {"M2", "Mar"},        {"N1", "Item 1"},
      {"P11", "=A11"},    {"P12", "=A12"},       {"P13", "=A13"},      {"Q1", "Q07"},
      {"R21", "5"},       {"S1", "4"},           {"Two!A1", "=Sheet1!B1"}, {"Two!B3", "b3"},
      {"My Data!B3", "7"},
  };
  for (const auto& [cell, text] : inputs) testing::input(doc, cell_of(cell), text);
  for (const char* cell : {"A2", "G1", "G2"}) EXPECT_TRUE(wb.set_style(cell_of(cell), kBold));
  EXPECT_TRUE(wb.set_style(cell_of("K1"), kDate));
  EXPECT_TRUE(wb.set_style(cell_of("S1"), kBordered));
  model_sheet::RowInfo row;
  // The 0.00 format of R21 comes from its row alone; the cell itself is given no style. That lets
  // the fill case show that R23, which lies outside the styled row, receives the format as a style
  // of its own.
  row.style = kTwoPlaces;
  EXPECT_TRUE(wb.set_row_info(SheetId{0}, 20, row));
  model_sheet::ColInfo col;
  // Column E is the source of the column width case, which expects 12 in columns G and H.
  col.width = 12;
  EXPECT_TRUE(wb.set_col_info(SheetId{0}, 4, col));
  return doc;
}

// One row of the table: a JSON command with what it should lead to. When error is set, inputs and
// check are not looked at; the sheets must then equal the snapshot taken before the command.
struct Case {
  const char* what;
  std::string command;
  // The refusal's text; empty: the command succeeds.
  std::string error = "";
  // Cells and the inputs they hold afterwards.
  std::vector<std::pair<std::string, std::string>> inputs = {};
  // For results the input text cannot show, such as styles and column widths. Left empty when the
  // inputs say enough, and tested before it is called.
  std::function<void(const CalcDocument&)> check = {};
};

// Compares ids and not style contents, so a cleared cell shows as 0 and a kept one as the
// fixture's constant.
StyleId own_style(const CalcDocument& doc, std::string_view cell) { return doc.workbook.cell_style_id(cell_of(cell)); }

// Expected formulas follow from the distance between src and dest. Copying B2 to C6 moves one
// column right and four rows down, so in =$A$1+A$2+$A3 the first reference stays, A$2 becomes B$2
// and $A3 becomes $A7. A cut leaves the moved formula's references alone unless they point into
// the moved block, and redirects references elsewhere that pointed at the source.
std::vector<Case> cases() {
  // The clip of cell B1 alone, without a style. A plain paste of it keeps the target's style,
  // while the same clip with an empty special object sets style 0.
  const std::string formula_b1 = R"([{"dr":0,"dc":0,"input":"=A1"}])";
  // Begins with the comma that Paste::extra needs; each case appends the object. Its mere presence
  // selects the paste special rules, so "{}" is not the same as leaving it out.
  const std::string special = R"(,"special":)";
  return {
      // ---- copies ----------------------------------------------------------------------
      {"a copy shifts a relative reference", Paste{"B5", "B1", formula_b1}.json(), "", {{"B5", "=A5"}}},
      {"a copy shifts only the relative parts of mixed references",
       Paste{"C6", "B2", R"([{"dr":0,"dc":0,"input":"=$A$1+A$2+$A3"}])"}.json(), "", {{"C6", "=$A$1+B$2+$A7"}}},
      {"a one-cell clip repeated 3 x 2 writes six cells, each shifted its own distance",
       Paste{"D5", "B1", formula_b1, "all", false, 3, 2}.json(),
       "",
       {{"D5", "=C5"}, {"E5", "=D5"}, {"D6", "=C6"}, {"E6", "=D6"}, {"D7", "=C7"}, {"E7", "=D7"}}},
      {"mode all clears what the clip leaves empty; a clip cell without style keeps the target's",
       Paste{"G1", "A1:A2", R"([{"dr":0,"dc":0,"input":"5"}])"}.json(),
       "",
       {{"G1", "5"}, {"G2", ""}},
       [](const CalcDocument& doc) {
         // The source has two rows but the clip lists only the first. G1 is therefore written by a
         // clip cell that brings no style, whereas G2 is reached by none and loses its input and
         // its bold together.
         EXPECT_EQ(own_style(doc, "G1"), kBold);
         EXPECT_EQ(own_style(doc, "G2"), 0u);
       }},
      {"values only clears inputs and keeps styles",
       Paste{"G1", "A1:A2", R"([{"dr":0,"dc":0,"input":"5"}])", "valuesOnly"}.json(),
       "",
       {{"G1", "5"}, {"G2", ""}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "G2"), kBold); }},
      {"formats only clears styles and keeps inputs",
       Paste{"G1", "A1:A2", R"([{"dr":0,"dc":0,"input":"5","style":0}])", "formatsOnly"}.json(),
       "",
       {{"G1", "x"}, {"G2", "y"}},
       [](const CalcDocument& doc) {
         // The two zeros arise differently: the clip states style 0 for G1, and G2 is cleared
         // because no clip cell covers it.
         EXPECT_EQ(own_style(doc, "G1"), 0u);
         EXPECT_EQ(own_style(doc, "G2"), 0u);
       }},
      {"an empty clip clears the whole block", Paste{"G1", "A1:A2"}.json(), "", {{"G1", ""}, {"G2", ""}}},
      {"values only writes a formula's value; an array gives its top-left element",
       Paste{"E5", "H5", R"([{"dr":0,"dc":0,"input":"={7,8}"}])", "valuesOnly"}.json(), "", {{"E5", "7"}, {"F5", ""}}},
      {"values only onto its own source keeps the values from before",
       Paste{"B1", "B1:C1", R"([{"dr":0,"dc":0,"input":"=A1"},{"dr":0,"dc":1,"input":"=B1"}])", "valuesOnly"}.json(),
       "",
       {{"B1", "1"}, {"C1", "1"}}},
      {"of two clip cells at one place the later wins",
       Paste{"E5", "A1", R"([{"dr":0,"dc":0,"input":"first"},{"dr":0,"dc":0,"input":"second"}])"}.json(),
       "",
       {{"E5", "second"}}},
      {"a block that ends on the last row is accepted",
       Paste{"A1048575", "A1:A2", R"([{"dr":1,"dc":0,"input":"end"}])"}.json(), "", {{"A1048576", "end"}}},

      // ---- cuts ------------------------------------------------------------------------
      {"a cut keeps its references, clears the source and moves references to it",
       Paste{"B5", "B1", formula_b1, "all", true}.json(),
       "",
       {{"B5", "=A1"}, {"B1", ""}, {"C1", "=B5"}, {"Two!A1", "=Sheet1!B5"}}},
      {"a cut to another sheet qualifies what stays behind",
       Paste{"Two!C3", "B1", formula_b1, "all", true}.json(),
       "",
       {{"Two!C3", "=Sheet1!A1"}, {"B1", ""}, {"C1", "=Two!C3"}, {"Two!A1", "=C3"}}},
      {"a cut onto an overlapping block clears only what lies outside it",
       Paste{"B2", "A1:B2",
             R"([{"dr":0,"dc":0,"input":"1"},{"dr":0,"dc":1,"input":"=A1"},{"dr":1,"dc":0,"input":"2","style":1},)"
             R"({"dr":1,"dc":1,"input":"=$A$1+A$2+$A3"}])",
             "all", true}
           .json(),
       "",
       {{"A1", ""},
        {"A2", ""},
        {"B1", ""},
        {"B2", "1"},
        {"C2", "=B2"},
        {"B3", "2"},
        {"C3", "=$B$2+B$3+$A3"},
        {"C1", "=C2"},
        {"Two!A1", "=Sheet1!C2"}},
       [](const CalcDocument& doc) {
         // The block moves one row down and one column right, to B2:C3. A2 lies outside the new
         // place and loses its bold, which arrives at B3 with the clip. By the same move
         // =$A$1+A$2+$A3 becomes =$B$2+B$3+$A3: A1 and A2 travelled with the block, A3 did not.
         EXPECT_EQ(own_style(doc, "A2"), 0u);
         EXPECT_EQ(own_style(doc, "B3"), kBold);
       }},

      // ---- refusals --------------------------------------------------------------------
      {"repeat rows 0", Paste{"E5", "A1", "[]", "all", false, 0, 1}.json(), "invalid range"},
      {"a cut repeated", Paste{"E5", "A1", "[]", "all", true, 2, 1}.json(), "invalid range"},
      {"a cut with paste special", Paste{"E5", "A1", "[]", "all", true, 1, 1, special + "{}"}.json(), "invalid range"},
      {"a block past the last row", Paste{"A1048576", "A1:A2"}.json(), "invalid range"},
      {"a repeat that would wrap 32 bits", Paste{"E5", "A1:A2", "[]", "all", false, 4294967295u, 1}.json(),
       "invalid range"},
      {"a block of too many cells", Paste{"A1", "A1", "[]", "all", false, 2049, 2048}.json(),
       "range has more than 4194304 cells"},
      {"a clip cell outside its source", Paste{"E5", "A1", R"([{"dr":1,"dc":0,"input":"x"}])"}.json(), "invalid range"},
      {"a clip style the table does not hold", Paste{"E5", "A1", R"([{"dr":0,"dc":0,"input":"x","style":99}])"}.json(),
       "unknown style StyleId(99)"},
      {"an unknown destination sheet",
       R"({"type":"pasteRange","sheet":5,"r0":0,"c0":0,"src":{"sheet":0,"r0":0,"c0":0,"r1":0,"c1":0},"cells":[],)"
       R"("mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
       "unknown sheet 5"},
      {"an unknown source sheet",
       R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":{"sheet":7,"r0":0,"c0":0,"r1":0,"c1":0},"cells":[],)"
       R"("mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
       "unknown sheet 7"},
      {"part of a spilled array", Paste{"I5", "A1", R"([{"dr":0,"dc":0,"input":"1"}])"}.json(),
       "You can't change part of an array."},
      {"formats only may style part of a spilled array",
       Paste{"I5", "A2", R"([{"dr":0,"dc":0,"input":"2","style":1}])", "formatsOnly"}.json(), "", {{"I5", ""}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "I5"), kBold); }},

      // ---- paste special -----------------------------------------------------------------
      {"{} pastes everything; a clip cell without style gives style 0",
       Paste{"G1", "B1", formula_b1, "all", false, 1, 1, special + "{}"}.json(), "", {{"G1", "=F1"}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "G1"), 0u); }},
      {"values keep a quoted number as text",
       Paste{"E5", "E1", R"([{"dr":0,"dc":0,"input":"'123"}])", "all", false, 1, 1,
             special + R"({"parts":"values"})"}
           .json(),
       "",
       {{"E5", "'123"}}},
      {"values of a formula are its value",
       Paste{"E5", "B2", R"([{"dr":0,"dc":0,"input":"=$A$1+A$2+$A3"}])", "all", false, 1, 1,
             special + R"({"parts":"values"})"}
           .json(),
       "",
       {{"E5", "6"}}},
      {"formats write styles and no input",
       Paste{"G1", "A2", R"([{"dr":0,"dc":0,"input":"2","style":0}])", "all", false, 1, 1,
             special + R"({"parts":"formats"})"}
           .json(),
       "",
       {{"G1", "x"}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "G1"), 0u); }},
      {"a blank copied cell is skipped with skipBlanks",
       Paste{"G1", "A1:A2", R"([{"dr":0,"dc":0,"input":"9"},{"dr":1,"dc":0,"input":"","style":0}])", "all", false, 1, 1,
             special + R"({"skipBlanks":true})"}
           .json(),
       "",
       {{"G1", "9"}, {"G2", "y"}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "G2"), kBold); }},
      {"dividing a number by a pasted 0 gives #DIV/0!",
       Paste{"A1", "D5", R"([{"dr":0,"dc":0,"input":"0"}])", "all", false, 1, 1,
             special + R"({"operation":"divide"})"}
           .json(),
       "",
       {{"A1", "#DIV/0!"}}},
      {"multiplying a formula wraps it",
       Paste{"B1", "D5", R"([{"dr":0,"dc":0,"input":"2"}])", "all", false, 1, 1,
             special + R"({"operation":"multiply"})"}
           .json(),
       "",
       {{"B1", "=(A1)*2"}}},
      {"adding to a formula and to empty cells",
       Paste{"B2", "D5", R"([{"dr":0,"dc":0,"input":"5"}])", "all", false, 3, 1, special + R"({"operation":"add"})"}
           .json(),
       "",
       {{"B2", "=($A$1+A$2+$A3)+5"}, {"B3", "5"}, {"B4", "5"}}},
      {"a pasted text changes nothing it lands on",
       Paste{"A1", "D1", R"([{"dr":0,"dc":0,"input":"abc"}])", "all", false, 1, 1,
             special + R"({"operation":"add"})"}
           .json(),
       "",
       {{"A1", "1"}}},
      {"an operation with parts formats writes nothing",
       Paste{"G1", "D5", R"([{"dr":0,"dc":0,"input":"2","style":0}])", "all", false, 1, 1,
             special + R"({"parts":"formats","operation":"add"})"}
           .json(),
       "",
       {{"G1", "x"}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "G1"), kBold); }},
      {"an operation with parts all writes no style",
       Paste{"A2", "D5", R"([{"dr":0,"dc":0,"input":"2","style":0}])", "all", false, 1, 1,
             special + R"({"operation":"add"})"}
           .json(),
       "",
       {{"A2", "4"}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "A2"), kBold); }},
      {"multiplying by blank copied cells gives 0, dividing #DIV/0!",
       R"({"type":"compound","commands":[)" +
           Paste{"A3", "D5:D6", "[]", "all", false, 1, 1, special + R"({"operation":"multiply"})"}.json() + "," +
           Paste{"G5", "D5", "[]", "all", false, 1, 1, special + R"({"operation":"divide"})"}.json() + "]}",
       "",
       {{"A3", "0"}, {"A4", "0"}, {"G5", "#DIV/0!"}}},
      {"transposing turns the block and its formulas",
       Paste{"J1", "A1:C2", R"([{"dr":0,"dc":2,"input":"x"},{"dr":1,"dc":0,"input":"=A1+$B2"}])", "all", false, 1, 1,
             special + R"({"transpose":true})"}
           .json(),
       "",
       {{"J3", "x"}, {"K1", "=J1+$B1"}, {"J2", ""}, {"K3", ""}}},
      {"links on the same sheet", Paste{"E5", "B3", "[]", "all", false, 1, 1, special + R"({"link":true})"}.json(), "",
       {{"E5", "=B3"}}},
      {"links to another sheet, blanks too even with skipBlanks",
       Paste{"E5", "Two!B3:B4", R"([{"dr":0,"dc":0,"input":"b3"}])", "all", false, 1, 1,
             special + R"({"link":true,"skipBlanks":true})"}
           .json(),
       "",
       {{"E5", "=Two!B3"}, {"E6", "=Two!B4"}}},
      {"links to a sheet whose name needs quotes",
       Paste{"E5", "My Data!B3", "[]", "all", false, 1, 1, special + R"({"link":true})"}.json(), "",
       {{"E5", "='My Data'!B3"}}},
      {"column widths go to the matching columns and nothing else",
       Paste{"G1", "E1", R"([{"dr":0,"dc":0,"input":"'123"}])", "all", false, 1, 2,
             special + R"({"parts":"columnWidths"})"}
           .json(),
       "",
       {{"G1", "x"}},
       [](const CalcDocument& doc) {
         // A one-column source repeated twice across covers columns 6 and 7, so both take the
         // width of E.
         EXPECT_EQ(doc.workbook.col_info(SheetId{0}, 6).width, 12);
         EXPECT_EQ(doc.workbook.col_info(SheetId{0}, 7).width, 12);
       }},
      {"formulas and number formats: the target keeps its style with the clip's format",
       Paste{"G1", "R21", R"([{"dr":0,"dc":0,"input":"5","style":2}])", "all", false, 1, 1,
             special + R"({"parts":"formulasAndNumberFormats"})"}
           .json(),
       "",
       {{"G1", "5"}},
       [](const CalcDocument& doc) {
         // Bold with 0.00 is a combination none of the fixture's styles has, so there is no
         // constant to compare with and the parts are checked one by one: bold from the target,
         // the format from the clip.
         const CellStyle& s = doc.workbook.style(cell_of("G1"));
         EXPECT_TRUE(s.font.bold);
         EXPECT_EQ(s.number_format, "0.00");
       }},
      {"all except borders: the clip style with the target's borders",
       Paste{"S1", "G1", R"([{"dr":0,"dc":0,"input":"x","style":1}])", "all", false, 1, 1,
             special + R"({"parts":"allExceptBorders"})"}
           .json(),
       "",
       {{"S1", "x"}},
       [](const CalcDocument& doc) {
         // The clip's style is bold without a number format, so the 0.00 of S1 must be gone while
         // its left border remains.
         const CellStyle& s = doc.workbook.style(cell_of("S1"));
         EXPECT_TRUE(s.font.bold);
         EXPECT_FALSE(s.number_format);
         EXPECT_TRUE(s.borders.left);
       }},
      {"paste special of 2 x 3 tiles", Paste{"E5", "A1", R"([{"dr":0,"dc":0,"input":"=B1"}])", "all", false, 2, 3,
                                             special + R"({"parts":"formulas"})"}.json(),
       "", {{"E5", "=F5"}, {"G6", "=H6"}}},
      {"paste special past the last row", Paste{"A1048576", "A1:A2", "[]", "all", false, 1, 1, special + "{}"}.json(),
       "invalid range"},

      // ---- fills -----------------------------------------------------------------------
      {"numbers continue their line", fill("A1:A3", "A4:A6"), "", {{"A4", "4"}, {"A5", "5"}, {"A6", "6"}}},
      {"copy mode repeats", fill("A1:A3", "A4:A7", "copy"), "", {{"A4", "1"}, {"A6", "3"}, {"A7", "1"}}},
      {"a date counts by days", fill("K1", "K2:K3"), "", {{"K2", "45001"}, {"K3", "45002"}}},
      {"day names", fill("L1", "L2:L3"), "", {{"L2", "Tue"}, {"L3", "Wed"}}},
      {"month names at a step", fill("M1:M2", "M3:M4"), "", {{"M3", "May"}, {"M4", "Jul"}}},
      {"a running number in text", fill("N1", "N2:N3"), "", {{"N2", "Item 2"}, {"N3", "Item 3"}}},
      {"formulas are copied with their references shifted", fill("B1:B2", "B3:B4"), "",
       {{"B3", "=A3"}, {"B4", "=$A$1+A$2+$A5"}}},
      {"an upward fill copies each source shifted up", fill("P11:P13", "P8:P10"), "",
       {{"P8", "=A8"}, {"P9", "=A9"}, {"P10", "=A10"}}},
      {"rightward and leftward fills", R"({"type":"compound","commands":[)" + fill("Q1", "R1:S1") + "," +
                                           fill("Q1", "O1:P1") + "]}",
       "", {{"R1", "Q08"}, {"S1", "Q09"}, {"O1", "Q05"}, {"P1", "Q06"}}},
      {"a filled cell takes the source's effective style as its own", fill("R21", "R22:R23"), "",
       {{"R22", "5"}},
       [](const CalcDocument& doc) { EXPECT_EQ(own_style(doc, "R23"), kTwoPlaces); }},
      {"a destination that does not touch the source", fill("A1:A3", "A5:A6"), "invalid range"},
      {"a destination one column wider", fill("A1:A3", "A4:B6"), "invalid range"},
      {"a destination equal to the source", fill("A1:A3", "A1:A3"), "invalid range"},
      {"a destination beside but on other rows", fill("A1:A3", "B2:B4"), "invalid range"},
      {"a fill into part of a spilled array", fill("I4", "I5"), "You can't change part of an array."},
  };
}

// Each case runs on a fresh fixture, so the order of the table does not matter and a case cannot
// lean on what an earlier one left behind.
TEST(Paste, CommandsLeaveTheirInputsAndUndoToTheSameSheets) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const CalcCommand cmd = testing::command(c.command);
    app_common::Host<CalcDocument> host(fixture(), 100);
    // The snapshot covers the sheets as a whole, so a stray change in a cell that the case does
    // not list is still noticed after a refusal, an undo or a redo.
    const std::string before = testing::sheets_snapshot(host.document());
    auto applied = host.apply(cmd);
    if (!c.error.empty()) {
      // An ASSERT that fails here ends the whole test and leaves the later cases unrun; the
      // EXPECTs let the loop go on. The traced name tells which case it was.
      ASSERT_FALSE(applied) << c.command;
      EXPECT_EQ(applied.error().to_string(), c.error);
      EXPECT_EQ(testing::sheets_snapshot(host.document()), before) << "a refusal changes nothing";
      continue;
    }
    ASSERT_TRUE(applied) << c.command << ": " << applied.error().to_string();
    for (const auto& [cell, expected] : c.inputs) EXPECT_EQ(input_at(host.document(), cell), expected) << cell;
    if (c.check) c.check(host.document());
    const std::string after = testing::sheets_snapshot(host.document());
    // A command can be accepted and still leave everything as it was, for example adding the text
    // abc to the number in A1. Its inputs and check have been verified above; what remains is that
    // the sheets did not change and that there is nothing to undo.
    if (host.undo_depth() == 0) {
      // No edit: the host keeps no step for a command that changed nothing.
      EXPECT_EQ(after, before) << "a step without an undo entry changed the sheets";
      // With an empty history undo does not fail: it succeeds with false inside.
      auto none = host.undo();
      ASSERT_TRUE(none);
      EXPECT_FALSE(*none);
      continue;
    }
    // Two questions in one: the outer test says that undo did not fail, the inner one that a step
    // was really taken back.
    auto undone = host.undo();
    ASSERT_TRUE(undone && *undone) << "undo";
    EXPECT_EQ(testing::sheets_snapshot(host.document()), before) << "undo";
    auto redone = host.redo();
    ASSERT_TRUE(redone && *redone) << "redo";
    EXPECT_EQ(testing::sheets_snapshot(host.document()), after) << "redo";
  }
}

// ---- the plain paste against its literal rule ------------------------------------------

// What a plain paste of constants leaves, worked out write by write as the
// rule states it: the cut source cleared first, then every clip cell of every
// tile in list order, then every occupied cell of the block that no clip cell
// reached cleared as the mode says.
using Cells = std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::string, StyleId>>;

// A slow model of the paste that shares no code with the handler. Cells maps row and column to
// input and style id, and a place missing from the map is empty with style 0. It knows nothing of
// formulas, so it holds only for constants.
Cells literal_paste(Cells cells, const PasteRange& p) {
  const std::uint32_t h = p.src.r1 - p.src.r0 + 1;
  const std::uint32_t w = p.src.c1 - p.src.c0 + 1;
  // Both limits are inclusive. Two source rows repeated twice from row 3 end at 3 + 2 * 2 - 1 = 6.
  const std::uint32_t last_row = p.r0 + h * p.repeat_rows - 1;
  const std::uint32_t last_col = p.c0 + w * p.repeat_cols - 1;
  const auto in_block = [&](std::uint32_t r, std::uint32_t c) {
    return r >= p.r0 && r <= last_row && c >= p.c0 && c <= last_col;
  };
  // The cells as they were before the paste. The steps below change cells, and both the cut and
  // the final clearing must look only at what was occupied beforehand, not at what the paste has
  // just written.
  const Cells before = cells;
  // A cut empties its source entirely, input and style, whatever the mode. Source cells that also
  // lie in the target block are left out here, because they are treated as target cells by the
  // later steps.
  if (p.cut)
    for (const auto& [at, cell] : before)
      if (at.first >= p.src.r0 && at.first <= p.src.r1 && at.second >= p.src.c0 && at.second <= p.src.c1 &&
          !in_block(at.first, at.second))
        cells[at] = {"", 0};
  // Places reached by a clip cell, kept apart from their contents: a clip cell with an empty input
  // and no style still counts as written, so the last step must not take the target's style away
  // there.
  std::set<std::pair<std::uint32_t, std::uint32_t>> written;
  for (std::uint32_t i = 0; i < p.repeat_rows; ++i)
    for (std::uint32_t j = 0; j < p.repeat_cols; ++j)
      for (const ClipCell& c : p.cells) {
        // Tile i, j starts i * h rows and j * w columns from the destination. With a source two
        // rows high, the clip cell at dr 1 in the second tile lands three rows below r0.
        const std::pair at{p.r0 + i * h + c.dr, p.c0 + j * w + c.dc};
        written.insert(at);
        // Creates an empty cell if there was none. When two clip cells share a place the later
        // overwrites only what it carries: without a style of its own it leaves the style the
        // earlier one set.
        auto& [input, style] = cells[at];
        if (p.mode != PasteMode::FormatsOnly) input = c.input;
        if (p.mode != PasteMode::ValuesOnly && c.style) style = *c.style;
      }
  // Clears by mode: values only drops the input and keeps the style, formats only does the
  // reverse, and the remaining mode drops both.
  for (const auto& [at, cell] : before) {
    if (!in_block(at.first, at.second) || written.contains(at)) continue;
    if (cell.first.empty() && cell.second == 0) continue;
    if (p.mode != PasteMode::FormatsOnly) cells[at].first = "";
    if (p.mode != PasteMode::ValuesOnly) cells[at].second = 0;
  }
  return cells;
}

TEST(Paste, PlainPastesOfConstantsFollowTheLiteralRule) {
  // A fixed seed makes a failing round repeatable. The plain modulo, unlike the standard
  // distributions, gives the same numbers with every standard library, and the braced initialisers
  // below draw theirs in a set order, left to right.
  std::mt19937 rng(7);
  const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    CalcDocument doc;
    CellStyle bold;
    bold.font.bold = true;
    // With bold as id 1, pick(2) yields a valid style id directly: 0 or 1.
    ASSERT_EQ(doc.workbook.intern_style(bold), 1u);
    Cells cells;
    for (std::uint32_t r = 0; r < 8; ++r)
      for (std::uint32_t c = 0; c < 8; ++c) {
        // About a third of the 8 x 8 cells are considered, and a quarter of those get a style
        // without text. Texts such as v35 are neither formulas nor numbers, so no reference or
        // conversion rule comes into play.
        if (pick(3) != 0) continue;
        const std::string text = pick(4) == 0 ? "" : "v" + std::to_string(r) + std::to_string(c);
        const StyleId style = pick(2);
        // Would be an empty cell with the default style, which the model expresses by having no
        // entry.
        if (text.empty() && style == 0) continue;
        testing::input(doc, at(0, r, c), text);
        ASSERT_TRUE(doc.workbook.set_style(at(0, r, c), style));
        cells[{r, c}] = {text, style};
      }
    PasteRange p;
    p.src = SheetRect{0, pick(4), pick(4), 0, 0};
    // One to three rows and columns, so the source ends at row and column 5 at the latest, inside
    // the filled area.
    p.src.r1 = p.src.r0 + pick(3);
    p.src.c1 = p.src.c0 + pick(3);
    p.cut = pick(3) == 0;
    // Draws 0, 1 or 2 and casts it, which relies on the mode enum numbering its modes from 0.
    p.mode = static_cast<PasteMode>(pick(3));
    // A cut that repeats is refused, as the table above shows, so cuts always get a single tile.
    p.repeat_rows = p.cut ? 1 : 1 + pick(2);
    p.repeat_cols = p.cut ? 1 : 1 + pick(2);
    p.r0 = pick(6);
    p.c0 = pick(6);
    // Up to five clip cells, kept inside the source by the remainders because a cell outside it
    // would be refused. Places may coincide; the countdown gives each non-empty input its own
    // number, so a mismatch shows which of the two won.
    for (std::uint32_t n = pick(6); n > 0; --n) {
      ClipCell c{pick(p.src.r1 - p.src.r0 + 1), pick(p.src.c1 - p.src.c0 + 1), pick(4) == 0 ? "" : "c" + std::to_string(n),
                 std::nullopt};
      if (pick(2)) c.style = pick(2);
      p.cells.push_back(std::move(c));
    }
    const Cells expected = literal_paste(cells, p);
    auto done = handlers::apply_cmd(doc, CalcCommand{p});
    ASSERT_TRUE(done) << done.error().to_string();
    // A block starts at row 5 at the latest and spans at most 3 * 2 rows, so it ends by row 10.
    // Comparing 16 x 16 also takes in cells beyond it, where nothing may appear.
    for (std::uint32_t r = 0; r < 16; ++r)
      for (std::uint32_t c = 0; c < 16; ++c) {
        const auto it = expected.find({r, c});
        const std::string input = it == expected.end() ? "" : it->second.first;
        const StyleId style = it == expected.end() ? 0 : it->second.second;
        EXPECT_EQ(model_sheet::snapshot::content_to_input(doc.workbook.content(at(0, r, c))), input) << r << "," << c;
        EXPECT_EQ(doc.workbook.cell_style_id(at(0, r, c)), style) << r << "," << c;
      }
  }
}

// ---- the fill preview ------------------------------------------------------------------

TEST(Paste, FillPreviewShowsTheFarthestCell) {
  const struct {
    const char* what;
    std::string src;
    std::string dst;
    // Nothing here means that the fill is valid but has no text to preview, which differs from a
    // refusal.
    std::optional<std::string> shown;
  } cases[] = {
      {"down: the last cell", "A1:A3", "A4:A6", "6"},
      {"down over two lanes: the last cell of the last lane", "L1:M1", "L2:M3", "Mar"},
      {"left: the first cell", "Q1", "O1:P1", "Q05"},
      {"a date in its format", "K1", "K2:K3", "2023-03-17"},
      {"a copied number in the source's format", "R21", "R22:R24", "5.00"},
      {"a copied formula shows nothing", "B1", "B2:B3", std::nullopt},
      {"a copied empty cell shows nothing", "Z1", "Z2", std::nullopt},
  };
  // One document serves all cases, as the preview takes it const. The expected texts follow from
  // its cells: K1 is 45000, so two days on K3 is 45002, shown as 2023-03-17; Jan in M1 reaches Mar
  // in M3, the far end of the second lane.
  const CalcDocument doc = fixture();
  for (const auto& c : cases) {
    const CellCoord s = cell_of(c.src.substr(0, c.src.find(':')));
    // Rect has no sheet, so that is passed separately from the source's first cell.
    auto rect = [](const std::string& text) {
      const CellCoord a = cell_of(text.substr(0, text.find(':')));
      const CellCoord b = text.find(':') == std::string::npos ? a : cell_of(text.substr(text.find(':') + 1));
      return Rect{a.row, a.col, b.row, b.col};
    };
    auto shown = handlers::detail::fill_preview(doc, s.sheet, rect(c.src), rect(c.dst), FillMode::Auto);
    ASSERT_TRUE(shown) << c.what << ": " << shown.error().to_string();
    // The outer result was tested above; this compares the optional inside it, so a missing text
    // and an empty one are different outcomes.
    EXPECT_EQ(*shown, c.shown) << c.what;
  }
  // The source ends at row 2 and the destination begins at row 5. The gap makes the preview refuse
  // with the same text as the fill command.
  auto refused = handlers::detail::fill_preview(doc, SheetId{0}, Rect{0, 0, 2, 0}, Rect{5, 0, 6, 0}, FillMode::Auto);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid range");
}

TEST(Paste, FillPreviewRequest) {
  dispatch::CalcHost host(fixture(), dispatch::kUndoLimit);
  // Stops inside the mode string, so that each request below adds its mode and the closing brace.
  const std::string ask = R"({"type":"fillPreview","sheet":0,"src":{"r0":0,"c0":0,"r1":2,"c1":0},"dst":{"r0":3,)"
                          R"("c0":0,"r1":5,"c1":0},"mode":")";
  // The source A1:A3 holds 1, 2, 3 and the farthest cell is A6: continuing the line gives 6,
  // repeating the three values gives 3.
  EXPECT_EQ(dispatch::dispatch(host, ask + R"(auto"})"), R"({"ok":{"type":"fillPreview","text":"6"}})");
  EXPECT_EQ(dispatch::dispatch(host, ask + R"(copy"})"), R"({"ok":{"type":"fillPreview","text":"3"}})");
  // B1 holds a formula, so there is no text; the reply still carries the member, as null.
  EXPECT_EQ(dispatch::dispatch(host, R"({"type":"fillPreview","sheet":0,"src":{"r0":0,"c0":1,"r1":0,"c1":1},)"
                                     R"("dst":{"r0":1,"c0":1,"r1":1,"c1":1},"mode":"auto"})"),
            R"({"ok":{"type":"fillPreview","text":null}})");
  EXPECT_EQ(dispatch::dispatch(host, R"({"type":"fillPreview","sheet":9,"src":{"r0":0,"c0":0,"r1":0,"c1":0},)"
                                     R"("dst":{"r0":1,"c0":0,"r1":1,"c1":0},"mode":"auto"})"),
            R"({"err":{"code":"unknown_sheet","message":"unknown sheet 9"}})");
  // Still 0 after the four requests above, the refused one included: asking for a preview does not
  // count as an edit.
  EXPECT_EQ(host.revision(), 0u);
}

// ---- the clip of a block ---------------------------------------------------------------

TEST(Paste, BlockClipListsOccupiedCellsWithTheirOwnStyles) {
  const CalcDocument doc = fixture();
  const std::vector<ClipCell> clip = handlers::detail::block_clip(doc.workbook, RangeRef(SheetId{0}, 0, 0, 1, 1));
  // Equality of the vectors fixes the order too: row by row, left to right. Unstyled cells are
  // listed with style 0 and not without one, which matters when the clip is pasted plainly: an
  // explicit 0 resets the target's style, a missing one keeps it.
  const std::vector<ClipCell> expected = {
      {0, 0, "1", 0}, {0, 1, "=A1", 0}, {1, 0, "2", kBold}, {1, 1, "=$A$1+A$2+$A3", 0}};
  EXPECT_EQ(clip, expected);
}

}  // namespace
}  // namespace calc_core
