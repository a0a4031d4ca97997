// The exact JSON of the patch and view records: members always written,
// members left out when empty, absent or false, declaration order; and the
// reading of column and row views.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "doc_support.h"
#include "app_common/undo/host.h"
#include "calc_core/document/patch.h"
#include "calc_core/document/region.h"
#include "calc_core/document/views.h"
#include "codec/json.h"
#include "codec/json/testing.h"

namespace calc_core {
namespace {

using testing::json;

// Compares the JSON of patch and view records with literal text, so that a renamed key, a moved
// member or a changed rule for leaving one out fails a string comparison. Each test builds its own
// records, often defaults with a few members set through the small builders here, and shares no
// state with the others. Writing goes through json(); reading goes through two wrappers that a
// table of cases names as functions. Long records are checked by key order or fragments, and a
// list of cells against the text of its single views.
ColView col_view(std::uint32_t col) {
  ColView v;
  v.col = col;
  return v;
}
RowView row_view(std::uint32_t row) {
  RowView v;
  v.row = row;
  return v;
}
SheetInfo sheet_info(std::uint32_t id, std::string name) {
  SheetInfo s;
  s.id = SheetId{id};
  s.name = std::move(name);
  return s;
}

// With nothing set, seven keys remain: sheets, styles and cycle as null, and the four lists as [].
// A member that is written only when set must not show up here, and a null must not turn into an
// empty list or the reverse.
TEST(ViewsJson, EmptyPatchWritesOnlyTheAlwaysMembers) {
  EXPECT_EQ(json(CalcPatch{}),
            R"({"sheets":null,"cells":[],"cols":[],"rows":[],"styles":null,"cycle":null,"structural":[]})");
  EXPECT_TRUE(CalcPatch{}.is_empty());
}

// Gives a value to each of the 22 keys listed below, so a key that is not found was dropped or
// moved by the writer. Several values are empty or default objects, just enough to make their key
// appear.
TEST(ViewsJson, FullPatchKeepsDeclarationOrder) {
  CalcPatch p;
  p.sheets = std::vector<SheetInfo>{sheet_info(0, "S")};
  p.cells.push_back(SheetCells{SheetId{0}, {}});
  p.cols.push_back(SheetCols{SheetId{0}, {col_view(1)}});
  p.rows.push_back(SheetRows{SheetId{0}, {row_view(2)}});
  p.styles = std::vector<model_sheet::CellStyle>{};
  p.cycle = "A1";
  p.structural.push_back(StructuralChange{SheetId{1}, StructuralKind::InsertRows, 4, 2});
  p.merges.push_back(SheetMerges{SheetId{0}, {model_sheet::MergeRect{0, 0, 1, 1}}});
  p.activate_sheet = SheetId{3};
  p.cf_sheets = {SheetId{1}};
  p.chart_sheets = {SheetId{2}};
  p.sparkline_sheets = {SheetId{3}};
  // An assigned empty list differs from one never set: names is absent from the default patch's
  // text, yet its key must be found here. The same holds for persons.
  p.names = std::vector<NameInfo>{};
  p.annotations.push_back(SheetAnnotations{SheetId{0}, {}, {}, {}});
  p.persons = std::vector<model_sheet::Person>{};
  p.pivot_sheets = {SheetId{4}};
  p.stale_pivots = std::vector<std::uint32_t>{7};
  p.duplicates = DuplicatesResult{3, 9};
  p.picture_sheets = {SheetId{5}};
  p.workbook_protection = std::make_unique<model_sheet::WorkbookProtection>();
  p.table_styles = std::make_unique<model_sheet::TableStyles>();
  p.calc = calc_tools::CalcState{};
  EXPECT_FALSE(p.is_empty());
  const std::string text = json(p);
  const char* order[] = {"\"sheets\"", "\"cells\"", "\"cols\"", "\"rows\"", "\"styles\"", "\"cycle\"",
                         "\"structural\"", "\"merges\"", "\"activateSheet\"", "\"cfSheets\"", "\"chartSheets\"",
                         "\"sparklineSheets\"", "\"names\"", "\"annotations\"", "\"persons\"", "\"pivotSheets\"",
                         "\"stalePivots\"", "\"duplicates\"", "\"pictureSheets\"", "\"workbookProtection\"",
                         "\"tableStyles\"", "\"calc\""};
  // Each search starts where the previous key was found, so a key written ahead of its predecessor
  // is not found. If cols came before cells, the search for cols would start past it and could end
  // in npos. Starting at the found position itself is enough, since the next key is a different
  // quoted word.
  std::size_t at = 0;
  for (const char* key : order) {
    const std::size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
  // The key order says nothing about values, so a few members are checked in full. Ids are written
  // as bare numbers and kinds as camel-case words: InsertRows on sheet 1 with 4 and 2 gives
  // "insertRows", "at":4 and "count":2.
  EXPECT_NE(text.find(R"("structural":[{"sheet":1,"kind":"insertRows","at":4,"count":2}])"), std::string::npos);
  EXPECT_NE(text.find(R"("merges":[{"sheet":0,"merges":[{"r0":0,"c0":0,"r1":1,"c1":1}]}])"), std::string::npos);
  EXPECT_NE(text.find(R"("activateSheet":3,"cfSheets":[1])"), std::string::npos);
  EXPECT_NE(text.find(R"("duplicates":{"removed":3,"remaining":9})"), std::string::npos);
  EXPECT_NE(text.find(R"("annotations":[{"sheet":0,"notes":[],"threads":[],"hyperlinks":[]}])"), std::string::npos);
}

// A default view shows the six members that are always written, even at zero or empty. The full
// view then sets the rest, and its literal fixes both their order and their form.
TEST(ViewsJson, CellView) {
  EXPECT_EQ(json(CellView{}), R"({"row":0,"col":0,"input":"","display":"","kind":"empty","style":0})");
  CellView full;
  full.row = 2;
  full.col = 3;
  full.input = "=SEQUENCE(4,2)";
  full.display = "1";
  full.kind = CellKind::Number;
  full.style = 5;
  full.spilled = std::pair<std::uint32_t, std::uint32_t>{1, 1};
  // Both corners are inclusive: four rows and two columns from row 2, column 3 end at row 2+4-1=5
  // and column 3+2-1=4. The spill is written as an object with named corners, while the spilled
  // pair above becomes a two-element array.
  full.spill = CellRect{2, 3, 5, 4};
  full.color = "#0000FF";
  full.fill_at = 1;
  full.fill_char = "-";
  full.narrow = true;
  full.note = true;
  full.comment = CommentState::Resolved;
  full.link = true;
  // The last three values are optional. The field is 0 but present, so "field":0 must be written;
  // only an absent value leaves its key out.
  full.pivot = PivotCellView{3, model_sheet::pivot::CellRole::RowLabel, 1, true, 0u, 2u};
  EXPECT_EQ(json(full),
            R"x({"row":2,"col":3,"input":"=SEQUENCE(4,2)","display":"1","kind":"number","style":5,)x"
            R"("spilled":[1,1],"spill":{"r0":2,"c0":3,"r1":5,"c1":4},"color":"#0000FF","fillAt":1,"fillChar":"-",)"
            R"("narrow":true,"note":true,"comment":"resolved","link":true,)"
            R"("pivot":{"id":3,"kind":"rowLabel","level":1,"collapsed":true,"field":0,"item":2}})");
  full.comment = CommentState::Open;
  EXPECT_NE(json(full).find(R"("comment":"open")"), std::string::npos);
}

// A list of cell views is written with plain views in one step each: the
// bytes must be those of each view's description, whatever the texts (short,
// at the 16-byte edge, long, needing escapes), kinds and extra members.
TEST(ViewsJson, CellViewListWritesAsEachViewsDescription) {
  // Sixteen and seventeen characters sit on either side of the edge. The last text is built with
  // an explicit length of 6, because a plain C string would end at the embedded zero and the
  // control character would go untested.
  const std::vector<std::string> texts = {"", "1", "abc", "=A1+1", "0123456789abcdef", "0123456789abcdefg",
                                          "say \"hi\"", "tab\there", "back\\slash", "é€", "=HYPERLINK(\"x\")",
                                          std::string(40, 'x'), std::string("nul\0in", 6)};
  // The seed is fixed and the generator's sequence is set by the standard, so a failing round
  // number points to the same data on the next run. Adding or removing a draw changes everything
  // drawn after it.
  std::mt19937 rng(63);
  // Gives 0 to n-1, so n must not be 0.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 50; ++round) {
    SheetCells group{SheetId{static_cast<std::uint32_t>(pick(3))}, {}};
    // The first round is a long list of 200 views; later rounds hold 0 to 79, so an empty list is
    // possible as well.
    const std::size_t count = round == 0 ? 200 : pick(80);
    std::string expected = R"({"sheet":)" + std::to_string(group.sheet.id) + R"(,"cells":[)";
    for (std::size_t i = 0; i < count; ++i) {
      CellView v;
      // One row in four is forced to the largest 32-bit number, which has ten digits, so the
      // widest text turns up often rather than by luck. The style below gets the same treatment
      // one time in three.
      v.row = pick(4) == 0 ? 4294967295u : static_cast<std::uint32_t>(rng());
      v.col = pick(4) == 0 ? 16383u : static_cast<std::uint32_t>(pick(100));
      v.input = texts[pick(texts.size())];
      v.display = texts[pick(texts.size())];
      // Casts 0 to 4 straight to a kind, so a kind numbered 5 or higher would not be drawn here.
      v.kind = static_cast<CellKind>(pick(5));
      v.style = pick(3) == 0 ? 4294967295u : static_cast<StyleId>(pick(20));
      v.narrow = pick(3) == 0;
      // Extras on about a third of the views, one or two at a time.
      if (pick(3) == 0) {
        // Draws 0 to 8, with 8 falling to the default. Case 3 sets the fill position and character
        // together, while the default sets the character alone, so each form of the pair is met.
        switch (pick(9)) {
          case 0: v.spilled = std::pair{1u, 2u}; break;
          case 1: v.spill = CellRect{1, 2, 3, 4}; break;
          case 2: v.color = "#FF0000"; break;
          case 3: v.fill_at = 2; v.fill_char = "*"; break;
          case 4: v.note = true; break;
          case 5: v.comment = CommentState::Resolved; break;
          case 6: v.link = true; break;
          case 7: v.pivot = PivotCellView{1, model_sheet::pivot::CellRole::Value, 0, std::nullopt, std::nullopt, std::nullopt}; break;
          default: v.fill_char = "-"; break;
        }
      }
      if (i) expected += ',';
      // The single view must be written before the move below empties its strings. Joining these
      // texts with commas gives the expected list without a second description of the format.
      expected += json(v);
      group.cells.push_back(std::move(v));
    }
    expected += "]}";
    ASSERT_EQ(json(group), expected) << "round " << round;
  }
}

// Width, height and style are written as null when unset, whereas outline level, collapsed and
// filtered vanish at their defaults. A whole number keeps its decimal point, so a height of 30 is
// written as 30.0.
TEST(ViewsJson, ColumnAndRowViews) {
  ColView c = col_view(3);
  EXPECT_EQ(json(c), R"({"col":3,"width":null,"hidden":false,"style":null})");
  c.outline_level = 2;
  c.collapsed = true;
  EXPECT_EQ(json(c), R"({"col":3,"width":null,"hidden":false,"style":null,"outlineLevel":2,"collapsed":true})");
  c = col_view(0);
  c.width = 12.5;
  c.hidden = true;
  c.style = 4;
  EXPECT_EQ(json(c), R"({"col":0,"width":12.5,"hidden":true,"style":4})");
  RowView r = row_view(7);
  r.hidden = true;
  r.filtered = true;
  r.outline_level = 1;
  EXPECT_EQ(json(r), R"({"row":7,"height":null,"hidden":true,"style":null,"filtered":true,"outlineLevel":1})");
  r = row_view(1);
  r.height = 30.0;
  EXPECT_EQ(json(r), R"({"row":1,"height":30.0,"hidden":false,"style":null})");
}

// Fixes the record type so that the table can hold a plain function. As the rows show, the result
// is the record written back as JSON, or "error: " and the message.
std::string read_row(std::string_view in, bool buffered) { return codec::json::testing::read_as<RowView>(in, buffered); }
std::string read_col(std::string_view in, bool buffered) { return codec::json::testing::read_as<ColView>(in, buffered); }

// Reading is looser than writing: nullable members may be absent, unknown keys are skipped with
// their nested values, and keys come in any order. The row or col number and hidden stay required,
// and a repeated key is an error. Since results are written back, they show the declared order and
// the null members.
TEST(ViewsJson, ReadingColumnAndRowViews) {
  using codec::json::testing::ModeCase;
  // The numeric limits are tried one step outside: -1 and 4294967296 for u32, 256 for u8. Arrays
  // are read by position in declared order, so [5,null,false,3] is row, height, hidden, style.
  // Four elements suffice for a row because the last three have defaults; three are too few and
  // eight too many. A column has no filtered member, so that key is skipped as unknown and its
  // array ends at six.
  const ModeCase cases[] = {
      {read_row, R"({"row":2,"hidden":true})", R"({"row":2,"height":null,"hidden":true,"style":null})", ""},
      {read_row, R"({"row":2})", "error: missing field `hidden`", ""},
      {read_row, R"({"row":2,"hidden":true,"extra":[1,{"a":2}]})",
       R"({"row":2,"height":null,"hidden":true,"style":null})", ""},
      {read_row, R"({"hidden":false,"row":1,"height":null,"style":null,"collapsed":true,"filtered":true})",
       R"({"row":1,"height":null,"hidden":false,"style":null,"filtered":true,"collapsed":true})", ""},
      {read_row, R"({"row":2,"hidden":true,"row":3})", "error: duplicate field `row`", ""},
      {read_row, R"({"row":2,"hidden":1})", "error: invalid type: integer `1`, expected a boolean", ""},
      {read_row, R"({"row":-1,"hidden":true})", "error: invalid value: integer `-1`, expected u32", ""},
      {read_row, R"({"row":4294967296,"hidden":true})",
       "error: invalid value: integer `4294967296`, expected u32", ""},
      {read_row, R"({"row":1,"hidden":true,"height":"12"})",
       "error: invalid type: string \"12\", expected f64", ""},
      {read_row, R"({"row":1,"hidden":true,"height":12})", R"({"row":1,"height":12.0,"hidden":true,"style":null})", ""},
      {read_row, R"({"row":1,"hidden":true,"outlineLevel":256})",
       "error: invalid value: integer `256`, expected u8", ""},
      {read_row, R"({"row":1,"hidden":true,"style":1.5})",
       "error: invalid type: floating point `1.5`, expected u32", ""},
      {read_row, "[5,null,false,3]", R"({"row":5,"height":null,"hidden":false,"style":3})", ""},
      {read_row, "[5,20.5,true,null,true,2,true]",
       R"({"row":5,"height":20.5,"hidden":true,"style":null,"filtered":true,"outlineLevel":2,"collapsed":true})", ""},
      {read_row, "[5,null,false]", "error: invalid length 3, expected struct RowView with 7 elements", ""},
      {read_row, "[5,null,false,null,false,0,false,1]",
       "error: invalid length 8, expected 7 elements in sequence", ""},
      {read_row, "3", "error: invalid type: integer `3`, expected struct RowView", ""},
      {read_col, R"({"col":3,"hidden":false,"width":null})", R"({"col":3,"width":null,"hidden":false,"style":null})", ""},
      {read_col, R"({"hidden":false})", "error: missing field `col`", ""},
      {read_col, R"({"col":3,"hidden":false,"filtered":true})",
       R"({"col":3,"width":null,"hidden":false,"style":null})", ""},
      {read_col, "[1,8.5,true,2,3,true]",
       R"({"col":1,"width":8.5,"hidden":true,"style":2,"outlineLevel":3,"collapsed":true})", ""},
      {read_col, "[1,8.5,true,2,3,true,0]",
       "error: invalid length 7, expected 6 elements in sequence", ""},
  };
  codec::json::testing::expect_both_modes(cases);
}

TEST(ViewsJson, SheetInfoLeavesOutDefaults) {
  SheetInfo s = sheet_info(1, "Data");
  EXPECT_EQ(json(s), R"({"id":1,"name":"Data"})");
  s.max_outline = {0, 2};
  EXPECT_EQ(json(s), R"({"id":1,"name":"Data","maxOutline":[0,2]})");
  // Both levels back at 0 make maxOutline disappear again, so the next literal shows the outline
  // member alone. That one is written whole: changing summaryBelow also brings out summaryRight at
  // its default.
  s.max_outline = {0, 0};
  s.outline.summary_below = false;
  EXPECT_EQ(json(s), R"({"id":1,"name":"Data","outline":{"summaryBelow":false,"summaryRight":true}})");
  s.outline.summary_below = true;
  s.hidden = true;
  s.very_hidden = true;
  s.view.zoom = 150;
  s.row_breaks = {4};
  s.chart_sheet = true;
  // Adds one default slicer, and the next line one default table, so the literal also fixes the
  // defaults of these nested records. The keys follow the declaration, not the order of these
  // assignments: tables come before rowBreaks and slicers.
  s.slicers.resize(1);
  s.tables.resize(1);
  EXPECT_EQ(json(s),
            R"({"id":1,"name":"Data","hidden":true,"veryHidden":true,"view":{"frozenRows":0,"frozenCols":0,)"
            R"("zoom":150,"showGridlines":true,"showHeadings":true},"tables":[{"id":0,"name":"","r0":0,"c0":0,"r1":0,"c1":0,"headerRow":true,"columns":[],"style":"",)"
            R"("look":{"firstColumn":false,"lastColumn":false,"bandedRows":true,"bandedColumns":false}}],"rowBreaks":[4],)"
            R"("slicers":[{"slicer":{"id":0,"name":"","cache":"","caption":"","style":"","anchor":{"type":"twoCell",)"
            R"("from":{"col":0,"row":0,"colOffset":0,"rowOffset":0},"to":{"col":0,"row":0,"colOffset":0,"rowOffset":0}}},)"
            R"("source":{"kind":"table","table":0,"column":0},"sort":"ascending","items":[]}],)"
            R"("chartSheet":true})");
}

// Builds the records by position, so swapping two members of the same type in a declaration would
// show here as swapped values.
TEST(ViewsJson, SmallRecords) {
  EXPECT_EQ(json(StructuralChange{SheetId{1}, StructuralKind::ShiftCells, 4, 2}),
            R"({"sheet":1,"kind":"shiftCells","at":4,"count":2})");
  EXPECT_EQ(json(FoundCell{SheetId{2}, 1, 0, "=A1", "3"}),
            R"({"sheet":2,"row":1,"col":0,"input":"=A1","display":"3"})");
  EXPECT_EQ(json(SheetCells{SheetId{1}, {CellView{}}}),
            R"({"sheet":1,"cells":[{"row":0,"col":0,"input":"","display":"","kind":"empty","style":0}]})");
  EXPECT_EQ(json(CellCf{1, 2, {}}), R"({"row":1,"col":2,"cf":{}})");
}

TEST(ViewsJson, RegionSnapshotAndWorkbookInfo) {
  // r0 is left at 0 on purpose of the literal below, which also shows the default column width and
  // row height. Merges and pivots stay out of the text until they hold something.
  RegionSnapshot r;
  r.c0 = 1;
  r.r1 = 63;
  r.c1 = 31;
  EXPECT_EQ(json(r), R"({"sheet":0,"r0":0,"c0":1,"r1":63,"c1":31,"cells":[],"cols":[],"rows":[],)"
                     R"("format":{"defaultColWidth":8.43,"defaultRowHeight":15.0}})");
  r.merges.push_back(model_sheet::MergeRect{0, 0, 0, 1});
  // The six flags are, in order, banded, banded columns, row headers, column headers, stale and
  // read-only. Header flags are written even when false; banded columns, stale and read-only
  // appear only when true, which the second check shows by flipping those three.
  r.pivots.push_back(PivotSummary{4, "PivotTable1", {2, 0, 2, 0}, {2, 0, 9, 3}, "PivotStyleLight16", true, false, true,
                                  false, true, false});
  EXPECT_EQ(json(r), R"({"sheet":0,"r0":0,"c0":1,"r1":63,"c1":31,"cells":[],"cols":[],"rows":[],)"
                     R"("format":{"defaultColWidth":8.43,"defaultRowHeight":15.0},)"
                     R"("merges":[{"r0":0,"c0":0,"r1":0,"c1":1}],"pivots":[{"id":4,"name":"PivotTable1",)"
                     R"("location":{"r0":2,"c0":0,"r1":2,"c1":0},"table":{"r0":2,"c0":0,"r1":9,"c1":3},)"
                     R"("style":"PivotStyleLight16","banded":true,"rowHeaders":true,"colHeaders":false,"stale":true}]})");
  r.pivots.back().banded_cols = true;
  r.pivots.back().stale = false;
  r.pivots.back().read_only = true;
  EXPECT_NE(json(r).find(R"("banded":true,"bandedCols":true,"rowHeaders":true,"colHeaders":false,"readOnly":true})"),
            std::string::npos);

  WorkbookInfo info;
  EXPECT_EQ(json(info), R"({"sheets":[],"styles":[],"revision":0,"activeSheet":0,)"
                        R"("calc":{"options":{"mode":"automatic","fullCalcOnLoad":true,"r1c1":false},"needsCalc":false}})");
  // The largest 64-bit number must come out with all its digits; passing through a double would
  // round it.
  info.revision = 18446744073709551615ull;
  info.stale_pivots = {2};
  info.workbook_protection = model_sheet::WorkbookProtection{};
  // The first 60 characters end just after the number: 36 up to the colon, 20 digits, then four
  // that begin the next key.
  EXPECT_EQ(json(info).substr(0, 60), R"({"sheets":[],"styles":[],"revision":18446744073709551615,"st)");
  EXPECT_NE(json(info).find(R"("stalePivots":[2],"workbookProtection":{)"), std::string::npos);
}

}  // namespace
}  // namespace calc_core


namespace calc_core {
namespace {

// The host's envelope around the document's patch, as the request layer
// sends it.
TEST(ViewsJson, EnvelopeOfAPatch) {
  // The patch keeps its own text inside the envelope, here the empty form with only cycle filled
  // in. The three flags are written even when false, as canRedo shows.
  app_common::Envelope<CalcPatch> env;
  env.revision = 1;
  env.patch.cycle = "B7";
  env.can_undo = true;
  env.dirty = true;
  EXPECT_EQ(json(env), R"({"revision":1,"patch":{"sheets":null,"cells":[],"cols":[],"rows":[],"styles":null,)"
                       R"("cycle":"B7","structural":[]},"canUndo":true,"canRedo":false,"dirty":true})");
  // Checked while compiling: a patch type that stops meeting the host's requirements breaks the
  // build here.
  static_assert(app_common::Patch<CalcPatch>);
}

}  // namespace
}  // namespace calc_core
