// The worksheet reader over small sheet parts: cell types and cached values,
// shared, array and other formulas, styles, rows and column runs, views and
// panes, breaks, merges, hyperlinks, dropped features and the failures that
// end a load.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/shared_strings.h"
#include "fmt_xlsx/sheet_reader.h"
#include "model_sheet/snapshot/snapshot.h"

namespace fmt_xlsx {
namespace {

namespace ef = engine_formula;
using ef::CellCoord;
using ef::ErrorKind;
using ef::Value;
using model_sheet::ColInfo;
using model_sheet::RowInfo;

// Tests load into this sheet without adding one first, so they depend on a newly built Workbook
// already having a sheet with id 0.
constexpr SheetId S0{0};
// Handed to the loader as the part's name. FailuresEndTheLoad expects the same text back in the
// part field of an XML error.
constexpr std::string_view kPart = "/xl/worksheets/sheet1.xml";

// A workbook with two styles beyond the default, the style map
// [0, a, b] and two shared strings.
struct Fixture {
  Workbook wb;
  // Indexed by a cell's "s" attribute and holding the workbook's own style ids. Indices 0 to 2
  // exist, so s="7" or s="9" is past the end and must give style 0.
  std::vector<StyleId> style_ids;
  // Shared string indices 0 and 1 are the valid ones; a cell that asks for index 3 is out of
  // range.
  std::vector<std::string> strings{"first", "second"};
  warn::Warnings warnings;
  // This and the next three fields are moved out of the loader once a load ends, because the
  // loader is a local of load() and would take its results with it.
  std::vector<RawLink> links;
  std::optional<std::string> drawing_rid;
  std::vector<RawSubtree> subtrees;
  std::vector<RawSubtree> kept;

  // The ids come from interning and are not assumed to be 1 and 2, so tests compare against
  // style_ids[n] and not against a literal number.
  Fixture() {
    model_sheet::CellStyle a;
    a.number_format = "0.00";
    model_sheet::CellStyle b;
    b.number_format = "0%";
    style_ids = {0, wb.intern_style(a), wb.intern_style(b)};
  }

  // Runs a loader over the body wrapped in a worksheet root. The loader's side results are moved
  // into the fixture before the outcome is returned, whether the load succeeded or failed, and a
  // second call on the same fixture replaces them while the workbook and the warnings carry on.
  std::expected<void, Error> load(std::string_view body) {
    // The root declares the main namespace as the default and binds the "r" prefix, so a test body
    // can write r:id without declaring anything itself.
    const std::string xml = std::string(R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
                            std::string(body) + "</worksheet>";
    SheetLoader loader{wb, S0, "Data", style_ids, {}, strings, warnings};
    auto r = loader.load(xml, kPart);
    links = std::move(loader.links);
    drawing_rid = std::move(loader.drawing_rid);
    subtrees = std::move(loader.ext_subtrees);
    kept = std::move(loader.kept_elements);
    return r;
  }
  // For tests that need rows and cells alone. Elements that sit beside sheetData, such as cols or
  // mergeCells, have to go through load() instead.
  std::expected<void, Error> cells(std::string_view cells) {
    return load("<sheetData>" + std::string(cells) + "</sheetData>");
  }
  // Consumes the collected warnings, so a test calls it once per fixture and after its load.
  std::vector<warn::ReaderWarning> finished() { return std::move(warnings).finish().warnings; }
  Value value(std::uint32_t row, std::uint32_t col) const { return wb.value(CellCoord{S0, row, col}); }
  // Gives an empty string for a cell that holds no formula, so a wrong cell kind shows up as a
  // text mismatch and not as a null dereference. Stored text starts with "=", which the sheet part
  // leaves out.
  std::string formula(std::uint32_t row, std::uint32_t col) const {
    const auto* f = wb.content(CellCoord{S0, row, col}).if_formula();
    return f ? f->text : std::string();
  }
  // Looks at content only: a cell that has a style but neither value nor formula still counts as
  // empty.
  bool empty_at(std::uint32_t row, std::uint32_t col) const { return wb.content(CellCoord{S0, row, col}).is_empty(); }
};

// Keeps the order in which the warnings were reported, so tests that compare the list also pin
// that order.
std::vector<std::string> codes(const std::vector<warn::ReaderWarning>& ws) {
  std::vector<std::string> out;
  for (const auto& w : ws) out.push_back(w.code);
  return out;
}

TEST(SheetCells, ConstantsByType) {
  struct Case {
    std::string xml;          // one "c" element in A1
    std::optional<Value> want;  // none: nothing stored
    std::string warning;      // "" for none
  };
  // Index 3 parses but lies past the two strings, so it warns; -1, 1.0 and the 23-digit index
  // leave the cell empty in silence. A number that overflows a double, is not finite or has
  // trailing characters warns and stores nothing, while blank text is just no value. An unknown
  // type such as "q" reads as a number, and of two "v" elements the last counts. Rich runs are
  // joined and the phonetic run is left out. An empty "is" stores empty text, but a cell with
  // neither "is" nor "v" stores nothing.
  const std::vector<Case> cases = {
      {R"(<c r="A1" t="s"><v>3</v></c>)", std::nullopt, "xlsx.cell.sharedStringRange"},
      {R"(<c r="A1" t="s"><v> 1 </v></c>)", Value::from_text("second"), ""},
      {R"(<c r="A1" t="s"><v>+0</v></c>)", Value::from_text("first"), ""},
      {R"(<c r="A1" t="s"><v>-1</v></c>)", std::nullopt, ""},
      {R"(<c r="A1" t="s"><v>1.0</v></c>)", std::nullopt, ""},
      {R"(<c r="A1" t="s"><v>99999999999999999999999</v></c>)", std::nullopt, ""},
      {R"(<c r="A1"><v>1e400</v></c>)", std::nullopt, "xlsx.cell.invalidNumber"},
      {R"(<c r="A1"><v>nan</v></c>)", std::nullopt, "xlsx.cell.invalidNumber"},
      {R"(<c r="A1"><v>   </v></c>)", std::nullopt, ""},
      {R"(<c r="A1" t="q"><v>2.5</v></c>)", Value::number(2.5), ""},
      {R"(<c r="A1"><v> -1.5E2 </v></c>)", Value::number(-150), ""},
      {R"(<c r="A1" t="e"><v>#n/a</v></c>)", Value::from_error(ErrorKind::NA), ""},
      {R"(<c r="A1" t="e"><v>#OOPS</v></c>)", Value::from_text("#OOPS"), "xlsx.cell.unknownError"},
      {R"(<c r="A1" t="b"><v>yes</v></c>)", Value::from_bool(false), ""},
      {R"(<c r="A1" t="b"><v>1</v></c>)", Value::from_bool(true), ""},
      {R"(<c r="A1" t="d"/>)", std::nullopt, "xlsx.cell.isoDate"},
      {R"(<c r="A1" t="d"><v>2024-01-02</v></c>)", Value::from_text("2024-01-02"), "xlsx.cell.isoDate"},
      {R"(<c r="A1" t="str"><v>a_x000D_b</v></c>)", Value::from_text("a\rb"), ""},
      {R"(<c r="A1" t="inlineStr"><is><r><t>ab</t></r><r><t xml:space="preserve"> c</t></r><rPh><t>ヨミ</t></rPh></is></c>)",
       Value::from_text("ab c"), ""},
      {R"(<c r="A1" t="inlineStr"><is/></c>)", Value::from_text(""), ""},
      {R"(<c r="A1" t="inlineStr"><v>cached</v></c>)", Value::from_text("cached"), ""},
      {R"(<c r="A1" t="inlineStr"/>)", std::nullopt, ""},
      {R"(<c r="A1"><v>1</v><v>2</v></c>)", Value::number(2), ""},
      {R"(<c r="A1"><v>1&amp;</v></c>)", std::nullopt, "xlsx.cell.invalidNumber"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // A new fixture for each case: the cases all write A1, and a value or warning left by one
    // would hide what the next one does.
    Fixture f;
    ASSERT_TRUE(f.cells("<row r=\"1\">" + c.xml + "</row>"));
    if (c.want) {
      EXPECT_EQ(f.value(0, 0), *c.want) << f.value(0, 0).debug();
    } else {
      EXPECT_TRUE(f.empty_at(0, 0));
    }
    const auto ws = f.finished();
    if (c.warning.empty()) {
      EXPECT_TRUE(ws.empty()) << ws.front().text;
    } else {
      // The count is asserted, not just expected, because the lines below index the first warning
      // and would read past an empty list.
      ASSERT_EQ(ws.size(), 1u);
      EXPECT_EQ(ws[0].code, c.warning);
      EXPECT_EQ(ws[0].params.at("cell"), "A1");
      // The sheet name in a warning is the one given to the loader, "Data", not a name looked up
      // in the workbook.
      EXPECT_EQ(ws[0].params.at("sheet"), "Data");
    }
  }
}

// The cells of one shared string hold one text between them, not a copy
// each; other strings, and texts written in the cell, stay their own.
TEST(SheetCells, CellsOfASharedStringShareItsText) {
  Fixture f;
  // A1, C1 and A2 use shared string 1, and B1 uses string 0. D1 spells out the same word as string
  // 1 but as its own "str" text, which separates equal text from shared text.
  ASSERT_TRUE(f.cells(R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c>)"
                      R"(<c r="C1" t="s"><v>1</v></c><c r="D1" t="str"><v>second</v></c></row>)"
                      R"(<row r="2"><c r="A2" t="s"><v>1</v></c></row>)"));
  // Returns the address of the stored text, or null when the cell holds no text value. Comparing
  // addresses is what tells sharing from equal copies, so later checks compare the pointers and
  // only dereference them after a null check.
  auto text_at = [&](std::uint32_t row, std::uint32_t col) {
    const Value* v = f.wb.content(CellCoord{S0, row, col}).if_value();
    return v ? v->if_text() : nullptr;
  };
  ASSERT_NE(text_at(0, 0), nullptr);
  EXPECT_EQ(*text_at(0, 0), "second");
  EXPECT_EQ(text_at(0, 2), text_at(0, 0));
  EXPECT_EQ(text_at(1, 0), text_at(0, 0));
  ASSERT_NE(text_at(0, 1), nullptr);
  EXPECT_EQ(*text_at(0, 1), "first");
  ASSERT_NE(text_at(0, 3), nullptr);
  EXPECT_EQ(*text_at(0, 3), "second");
  // Equal characters at a different address: text written in the cell is not matched up with the
  // shared strings.
  EXPECT_NE(text_at(0, 3), text_at(0, 0));
  EXPECT_TRUE(f.finished().empty());
}

// A cell's position, style and type read the same however its tag is laid
// out: the common layout and every variation of quotes, white space,
// prefixes, references, repeats and junk.
TEST(SheetCells, CellTagLayouts) {
  struct Case {
    std::string tag;  // the start tag of a cell holding <v>1</v>, in row 1 after a cell in A1
    std::uint32_t row, col;
    bool text;       // read as shared string 1 ("second")
    std::size_t style;  // index into the fixture's style map
  };
  // C4 is row 3, column 2 counted from zero. Of repeated attributes the first wins, and prefixes
  // are ignored. A reference that cannot be used, such as " C4" with its leading space or XFE1,
  // one column past the last, makes the cell take the next position, B1. The style tolerates
  // spaces around its number, but the type must match exactly: "s " is not "s", so the value reads
  // as a plain number. A lower-case c4 is accepted.
  const std::vector<Case> cases = {
      {R"(<c r="C4" s="2" t="s">)", 3, 2, true, 2},
      {R"(<c t='s' s='2' r='C4'>)", 3, 2, true, 2},
      {"<c\n r=\"C4\"\t s=\"2\"\r\n t=\"s\" >", 3, 2, true, 2},
      {R"(<c x:r="C4" x:s="2" x:t="s">)", 3, 2, true, 2},
      {R"(<c r="&#67;4" s="&#x32;" t="&#115;">)", 3, 2, true, 2},
      {R"(<c r = "C4" s= "2" t ="s">)", 3, 2, true, 2},
      {R"(<c r="C4" r="D5" s="2" s="1" t="s" t="n">)", 3, 2, true, 2},
      {R"(<c junk r="C4" s="2" t="s">)", 3, 2, true, 2},
      {R"(<c r="C4"s="2" t="s">)", 3, 2, true, 2},
      {R"(<c r1="C4" s="2">)", 0, 1, false, 2},
      {R"(<c r="C4" s=" 2 " t="s">)", 3, 2, true, 2},
      {R"(<c r=" C4" s="1">)", 0, 1, false, 1},
      {R"(<c r="c4" t="n">)", 3, 2, false, 0},
      {R"(<c s="2">)", 0, 1, false, 2},
      {R"(<c r="C4" s="9" t="s">)", 3, 2, true, 0},
      {R"(<c r="C4" s="2" t="s " >)", 3, 2, false, 2},
      {"<c r=\"C4\" s=\"2\" t=\"s\" \xC3\xA9=\"1\">", 3, 2, true, 2},
      {"<c r=\"C4\" s=\"2\" t=\"s\" e=\"\xC3\xA9\">", 3, 2, true, 2},
      {R"(<c x="a'b" r="C4" s="2" y='"' t="s">)", 3, 2, true, 2},
      {R"(<c r="C4" s="2" t="s" x="a)" "\t" R"(b">)", 3, 2, true, 2},
      {R"(<c r="XFD1048576" t="s">)", 1048575, 16383, true, 0},
      {R"(<c r="XFE1" t="s">)", 0, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Fixture f;
    // The cell in A1 comes first so that a tag without a usable reference lands in B1, at (0, 1).
    // Without it the counted position would be A1, the same as a reader that simply gave up and
    // used zero.
    ASSERT_TRUE(f.cells(R"(<row r="1"><c r="A1"><v>0</v></c>)" + c.tag + "<v>1</v></c></row>"));
    const CellCoord at{S0, c.row, c.col};
    // The same <v>1</v> has two readings: shared string 1, which is "second", or the number 1. The
    // value therefore shows whether the type attribute was understood.
    EXPECT_EQ(f.wb.value(at), c.text ? Value::from_text("second") : Value::number(1)) << f.wb.value(at).debug();
    // An index past the map is expected to give style 0. For s="9" the minimum is 3, the size of
    // the map, so the next line takes the 0 branch.
    const std::size_t style = std::min(c.style, f.style_ids.size());
    EXPECT_EQ(f.wb.cell_style_id(at), style < f.style_ids.size() ? f.style_ids[style] : 0u);
  }
}

TEST(SheetCells, StylesBeforeContent) {
  Fixture f;
  // A1 has a style and no value, B1 an index past the map, and C1 a style that is not a number. A
  // bad style must neither stop the value from being read nor cause a warning.
  ASSERT_TRUE(f.cells(R"(<row r="1"><c r="A1" s="1"/><c r="B1" s="7"><v>1</v></c><c r="C1" s="x" t="s"><v>0</v></c></row>)"));
  EXPECT_EQ(f.wb.cell_style_id(CellCoord{S0, 0, 0}), f.style_ids[1]);
  EXPECT_TRUE(f.empty_at(0, 0));
  EXPECT_EQ(f.wb.cell_style_id(CellCoord{S0, 0, 1}), 0u);  // past the formats: no style
  EXPECT_EQ(f.value(0, 1), Value::number(1));
  EXPECT_EQ(f.value(0, 2), Value::from_text("first"));
  EXPECT_TRUE(f.finished().empty());
}

TEST(SheetCells, SharedFormulasMoveTheMastersTree) {
  Fixture f;
  // B2 is the master of index 0 and C4 follows it. A2 refers to index 1, which no cell here
  // defines, and D4 is marked shared but carries neither an index nor text.
  ASSERT_TRUE(f.cells(R"(
    <row r="1"><c r="A1"><v>5</v></c></row>
    <row r="2"><c r="A2"><f t="shared" si="1"/><v>42</v></c>
               <c r="B2"><f t="shared" ref="B2:C4" si="0">A1+$A$1+1</f><v>11</v></c></row>
    <row r="4"><c r="C4"><f t="shared" si="0"/><v>0</v></c><c r="D4"><f t="shared"/><v>3</v></c></row>)"));
  EXPECT_EQ(f.formula(1, 1), "=A1+$A$1+1");
  // C4 is two rows below and one column right of the master, so the relative A1 becomes B3 while
  // the absolute $A$1 stays where it is.
  EXPECT_EQ(f.formula(3, 2), "=B3+$A$1+1");
  EXPECT_EQ(f.value(1, 1), Value::number(11));
  // A dependent before its master keeps its cached value.
  EXPECT_EQ(f.value(1, 0), Value::number(42));
  // Without "si": the cached value, silently.
  EXPECT_EQ(f.value(3, 3), Value::number(3));
  const auto ws = f.finished();
  // One warning for two cells that fall back to their cached values: A2 names an index that can be
  // reported, D4 names none.
  ASSERT_EQ(ws.size(), 1u);
  EXPECT_EQ(ws[0].code, "xlsx.formula.sharedNoMaster");
  EXPECT_EQ(ws[0].params.at("index"), "1");
  EXPECT_EQ(ws[0].params.at("cell"), "A2");
}

// Every follower of a shared formula shares its master's "legacy, never
// spills" mark: the same formula written out in each cell would have it.
TEST(SheetCells, SharedFollowersKeepTheLegacyMark) {
  Fixture f;
  // ROW of a three-row range yields three values, so each of these formulas would spill if it were
  // taken as a dynamic one. K5 holds a plain formula of the same shape for comparison with the
  // shared ones.
  ASSERT_TRUE(f.cells(R"(
    <row r="1"><c r="J1"><f t="shared" ref="J1:J3" si="1">ROW(A1:A3)</f><v>1</v></c></row>
    <row r="2"><c r="J2"><f t="shared" si="1"/><v>2</v></c></row>
    <row r="3"><c r="J3"><f t="shared" si="1"/><v>3</v></c></row>
    <row r="5"><c r="K5"><f>ROW(A5:A7)</f><v>5</v></c></row>)"));
  for (std::uint32_t row : {0u, 1u, 2u}) {
    SCOPED_TRACE(row);
    const auto* formula = f.wb.content(CellCoord{S0, row, 9}).if_formula();
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(formula->legacy);
    // The followers' ranges move with them: J2 holds ROW(A2:A4) and J3 holds ROW(A3:A5), so the
    // single values are 1, 2 and 3, which is the zero-based row plus one.
    EXPECT_EQ(f.value(row, 9), Value::number(row + 1));
    EXPECT_FALSE(f.wb.engine.spill(CellCoord{S0, row, 9}).has_value());
  }
  const auto* plain = f.wb.content(CellCoord{S0, 4, 10}).if_formula();
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->legacy);
  EXPECT_EQ(f.value(4, 10), Value::number(5));
  EXPECT_TRUE(f.finished().empty());
}

TEST(SheetCells, ArrayFormulasOwnTheirRange) {
  Fixture f;
  // A2 and A3 lie inside the range of A1's array formula and carry cached values of their own, and
  // A2 also has a style. The array formula in A5 has no "ref", so it covers just its own cell.
  ASSERT_TRUE(f.cells(R"(
    <row r="1"><c r="A1"><f t="array" ref="A1:A3">B1:B3*2</f><v>2</v></c><c r="B1"><v>1</v></c></row>
    <row r="2"><c r="A2" s="1"><v>4</v></c><c r="B2"><v>2</v></c></row>
    <row r="3"><c r="A3"><v>6</v></c><c r="B3"><v>3</v></c></row>
    <row r="5"><c r="A5"><f t="array">SUM(B1:B3)</f><v>6</v></c></row>)"));
  EXPECT_EQ(f.formula(0, 0), "=B1:B3*2");
  // The cached values inside the range are not kept: the engine's spill
  // of the formula fills those cells.
  EXPECT_FALSE(f.wb.content(CellCoord{S0, 1, 0}).is_value());
  // Dropping the cached value of a covered cell must not drop its style, which is stored apart
  // from the content.
  EXPECT_EQ(f.wb.cell_style_id(CellCoord{S0, 1, 0}), f.style_ids[1]);
  EXPECT_FALSE(f.wb.content(CellCoord{S0, 2, 0}).is_value());
  // Read from the formula's result, since A3 stores no value itself: B3 is 3, times 2 gives 6.
  EXPECT_EQ(f.value(2, 0), Value::number(6));
  EXPECT_EQ(f.value(1, 1), Value::number(2));
  EXPECT_EQ(f.formula(4, 0), "=SUM(B1:B3)");
  EXPECT_TRUE(f.finished().empty());
}

// An array formula without cell metadata predates dynamic arrays: it fills
// its whole range (a single value in every cell, a row or column repeated,
// "#N/A" past its result) and never spills past it; with "cm" it is a
// dynamic-array formula.
TEST(SheetCells, LegacyArrayFormulasFillTheirRange) {
  Fixture f;
  // A1 is 1*3 + 2*4 = 11, one value for three cells. E1:F3 is one row taller than the two-by-two
  // result of B1:C2*10, so its third row has nothing to show. A5 asks for an array of row numbers
  // 3 to 8 in a single cell. B5 is the one formula here with "cm".
  ASSERT_TRUE(f.cells(R"(
    <row r="1"><c r="A1"><f t="array" ref="A1:A3">SUM(B1:C1*B2:C2)</f><v>11</v></c>
      <c r="B1"><v>1</v></c><c r="C1"><v>2</v></c>
      <c r="E1"><f t="array" ref="E1:F3">B1:C2*10</f><v>10</v></c><c r="F1"><v>20</v></c></row>
    <row r="2"><c r="A2"><v>11</v></c><c r="B2"><v>3</v></c><c r="C2"><v>4</v></c>
      <c r="E2"><v>30</v></c><c r="F2"><v>40</v></c></row>
    <row r="3"><c r="A3"><v>11</v></c><c r="E3"><v>#N/A</v></c><c r="F3"><v>#N/A</v></c></row>
    <row r="5"><c r="A5"><f t="array" ref="A5">ROW(L3:Q8)</f><v>3</v></c>
      <c r="B5" cm="1"><f t="array" ref="B5:B7">ROW(L3:L5)</f><v>3</v></c></row>)"));
  for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(f.value(r, 0), Value::number(11)) << r;
  // Row by row over E1:F3: index i is row i / 2 and column 4 + i % 2. For example i = 3 is row 1,
  // column 5, which is F2 and holds 40.
  const std::vector<Value> block{Value::number(10), Value::number(20), Value::number(30), Value::number(40),
                                 Value::from_error(ErrorKind::NA), Value::from_error(ErrorKind::NA)};
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(f.value(i / 2, 4 + i % 2), block[i]) << i;
  const auto* a1 = f.wb.content(CellCoord{S0, 0, 0}).stored_formula();
  ASSERT_NE(a1, nullptr);
  // The pair is the number of rows, then of columns, that the formula fills: A1:A3 is three by
  // one.
  EXPECT_EQ(a1->legacy_array(), (std::pair<std::uint32_t, std::uint32_t>{3, 1}));
  // One cell: the top-left of the array, no spill.
  EXPECT_EQ(f.value(4, 0), Value::number(3));
  EXPECT_FALSE(f.wb.engine.spill(CellCoord{S0, 4, 0}).has_value());
  EXPECT_EQ(f.wb.content(CellCoord{S0, 4, 0}).stored_formula()->legacy_array(),
            (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  // With cell metadata: a dynamic-array formula.
  const auto* b5 = f.wb.content(CellCoord{S0, 4, 1}).if_formula();
  ASSERT_NE(b5, nullptr);
  EXPECT_FALSE(b5->legacy);
  // B7 is the third cell below and including B5, so it shows the third value of ROW(L3:L5), which
  // is 5.
  EXPECT_EQ(f.value(6, 1), Value::number(5));
  EXPECT_TRUE(f.finished().empty());
}

TEST(SheetCells, ArrayRangesFoundByRow) {
  // Rectangles are first row, first column, last row, last column, counted from zero with both
  // ends included. The second and third overlap in rows 50 to 100, columns 2 to 4, and the last
  // one added is a single cell inside both.
  ArrayRanges idx;
  idx.add({0, 0, 0, 0});
  idx.add({5, 2, 100, 4});
  idx.add({50, 0, ef::LAST_ROW, ef::LAST_COL});
  idx.add({60, 3, 60, 3});
  struct Q {
    std::uint32_t row, col;
    std::optional<ef::CellRect> want;
  };
  // (49, 5) is right of the second rectangle and one row above the third, so nothing holds it.
  // (60, 5) is also right of the second but inside the third. (60, 3) is in three of them, and the
  // order of adding decides, not the tightest fit.
  const std::vector<Q> qs = {{0, 0, ef::CellRect{0, 0, 0, 0}},
                             {0, 1, std::nullopt},
                             {5, 2, ef::CellRect{5, 2, 100, 4}},
                             {49, 5, std::nullopt},
                             {60, 3, ef::CellRect{5, 2, 100, 4}},  // the first added wins
                             {60, 5, ef::CellRect{50, 0, ef::LAST_ROW, ef::LAST_COL}},
                             {ef::LAST_ROW, ef::LAST_COL, ef::CellRect{50, 0, ef::LAST_ROW, ef::LAST_COL}}};
  for (const Q& q : qs) {
    SCOPED_TRACE(testing::Message() << q.row << "," << q.col);
    EXPECT_EQ(idx.first_holding(q.row, q.col), q.want);
  }
}

TEST(SheetCells, FormulaKindsAndText) {
  Fixture f;
  // A1 is a data table, B1 does not parse, C1 has a function prefix and uneven spacing, D1 has a
  // blank formula, and E1 uses a range where a single value is needed. The cached value is what
  // remains wherever no formula can be stored.
  ASSERT_TRUE(f.cells(R"(
    <row r="1"><c r="A1"><f t="dataTable" ref="A1:B2" dt2D="1">ignored</f><v>7</v></c>
      <c r="B1"><f>SUM(1,,</f><v>3</v></c>
      <c r="C1"><f>_xlfn.CONCAT( "a" ,  "b")</f><v>x</v></c>
      <c r="D1"><f>   </f><v>9</v></c>
      <c r="E1"><f>A1:A3+1</f><v>8</v></c></row>)"));
  EXPECT_EQ(f.value(0, 0), Value::number(7));
  EXPECT_EQ(f.value(0, 1), Value::number(3));
  // Unchanged by the conversions: the text as written, without the prefix.
  EXPECT_EQ(f.formula(0, 2), R"(=CONCAT( "a" ,  "b"))");
  // A formula of nothing but spaces counts as no formula: the cached value stays, and the warning
  // list below has no entry for it.
  EXPECT_EQ(f.value(0, 3), Value::number(9));
  // Changed by the legacy intersection: the canonical printing.
  const std::string e1 = f.formula(0, 4);
  EXPECT_NE(e1, "=A1:A3+1");
  EXPECT_TRUE(e1.starts_with("=")) << e1;
  EXPECT_NE(e1.find('@'), std::string::npos) << e1;
  const auto ws = f.finished();
  // In cell order, A1 and then B1. The formula reported for B1 has the "=" added, and its error
  // text includes the position where parsing stopped.
  ASSERT_EQ(codes(ws), (std::vector<std::string>{"xlsx.formula.dataTable", "xlsx.formula.unsupported"}));
  EXPECT_EQ(ws[1].params.at("formula"), "=SUM(1,,");
  EXPECT_NE(ws[1].params.at("error").find(" at position "), std::string::npos);
}

TEST(SheetRows, PositionsAndSettings) {
  Fixture f;
  // Cells without a reference count on from the one before: A5, B5, then the stated D5, then E5.
  // The row without a number follows row 5 and becomes row 6. The model counts from zero, so row 8
  // of the file is index 7 in the checks.
  ASSERT_TRUE(f.cells(R"(
    <row r="5"><c><v>1</v></c><c><v>2</v></c><c r="D5"><v>4</v></c><c><v>5</v></c></row>
    <row><c><v>6</v></c></row>
    <row r="8" ht="30"/><row r="9" ht="30" customHeight="1"/><row r="10" s="1"/>
    <row r="11" s="1" customFormat="1"/><row r="12" outlineLevel="9"/><row r="13" hidden="true" collapsed="1"/>
    <row r="14" ht="15"/><row r="15" ht="15" customHeight="1"/><row r="16" ht="22.5" customHeight="0"/>)"));
  EXPECT_EQ(f.value(4, 0), Value::number(1));
  EXPECT_EQ(f.value(4, 1), Value::number(2));
  EXPECT_EQ(f.value(4, 3), Value::number(4));
  EXPECT_EQ(f.value(4, 4), Value::number(5));
  EXPECT_EQ(f.value(5, 0), Value::number(6));
  const auto& rows = f.wb.rows(S0);
  // A height without "customHeight" is the one the writer worked out from
  // the row's contents: kept where it is not the default.
  EXPECT_EQ(f.wb.row_info(S0, 7).height, 30.0);
  EXPECT_EQ(f.wb.row_info(S0, 8).height, 30.0);
  // Row 10 names a style without "customFormat", so the style is not applied and nothing is stored
  // for the row.
  EXPECT_FALSE(rows.contains(9));
  // Row 14 states the default height of 15 and does not mark it as custom, so it adds no entry.
  // Row 15 has the same height with "customHeight" set and is kept.
  EXPECT_FALSE(rows.contains(13));
  EXPECT_EQ(f.wb.row_info(S0, 14).height, 15.0);
  EXPECT_EQ(f.wb.row_info(S0, 15).height, 22.5);
  EXPECT_EQ(f.wb.row_info(S0, 10).style, f.style_ids[1]);
  // An outline level of 9 is brought down to 7, the deepest level kept; columns have the same
  // limit.
  EXPECT_EQ(f.wb.row_info(S0, 11).outline_level, 7);
  EXPECT_TRUE(f.wb.row_info(S0, 12).hidden);
  EXPECT_TRUE(f.wb.row_info(S0, 12).collapsed);
  // The file's rows 8, 9, 11, 12, 13, 15 and 16. Rows 5 and 6 hold cells but have no settings, so
  // they are not in this map.
  EXPECT_EQ(rows.size(), 7u);
}

TEST(SheetRows, PastTheGrid) {
  {
    Fixture f;  // a row past the grid without settings is skipped
    EXPECT_TRUE(f.cells(R"(<row r="1048577"/>)"));
  }
  {
    Fixture f;  // hidden: the model refuses, the load ends
    // Row 1048577 is one past the last row. Without settings there is nothing to store and the row
    // is passed over; "hidden" has to be written to the model, and that write fails.
    auto r = f.cells(R"(<row r="1048577" hidden="1"/>)");
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<Error::Model>(r.error().value));
  }
  {
    Fixture f;  // a styled cell past the last column by counting
    // XFD is the last column, so the second cell, which has no reference, counts on to a column
    // that does not exist. Its style is what forces a write there.
    auto r = f.cells(R"(<row r="1"><c r="XFD1"/><c s="1"/></row>)");
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<Error::Model>(r.error().value));
  }
}

TEST(SheetCols, RunsAndDefaults) {
  Fixture f;
  // Runs with min above max, with min 0 or starting past column 16384 are skipped, while one that
  // only ends past it is cut at the last column. The first column's width differs from the default
  // of 10 by a rounding error and counts as equal. Columns 3 and 4 have exactly the default width
  // but state it as custom, so they keep it.
  ASSERT_TRUE(f.load(R"(<sheetFormatPr defaultColWidth="10" defaultRowHeight="20"/><cols>
    <col min="3" max="1" width="5" customWidth="1"/>
    <col min="16380" max="20000" hidden="1"/>
    <col min="1" max="1" width="10.0000000001"/>
    <col min="2" max="2" width="12"/>
    <col min="3" max="4" width="10" customWidth="1" style="2" outlineLevel="8"/>
    <col min="0" max="5" hidden="1"/>
    <col min="16385" max="16390" hidden="1"/>
  </cols>)"));
  EXPECT_EQ(f.wb.sheet_format(S0), (model_sheet::SheetFormat{10, 20}));
  const auto& cols = f.wb.cols(S0);
  EXPECT_FALSE(cols.contains(0));
  EXPECT_EQ(f.wb.col_info(S0, 1).width, 12.0);
  const ColInfo c = f.wb.col_info(S0, 2);
  EXPECT_EQ(c.width, 10.0);
  EXPECT_EQ(c.style, f.style_ids[2]);
  EXPECT_EQ(c.outline_level, 7);
  EXPECT_EQ(f.wb.col_info(S0, 3), c);
  for (std::uint32_t col = 16379; col <= ef::LAST_COL; ++col) EXPECT_TRUE(f.wb.col_info(S0, col).hidden);
  // Columns 2, 3 and 4 of the file, and the five from 16380 to 16384 left after the cut.
  EXPECT_EQ(cols.size(), 3u + 5u);
}

// Without "defaultColWidth" the default is "baseColWidth" digits of the
// default font (7 pixels wide) and 5 pixels of margins, in 1/256.
TEST(SheetCols, DefaultWidthFromTheBaseWidth) {
  struct Case {
    std::string xml;
    double width;
  };
  // For 10 digits, (10 * 7 + 5) / 7 is 10.714..., which cut down to whole 256ths is 2742 / 256 =
  // 10.7109375. A stated "defaultColWidth" takes precedence over the base width. A base of -3 or
  // 300 is out of range and gives the standard 8.43.
  const std::vector<Case> cases = {
      {R"(<sheetFormatPr baseColWidth="10" defaultRowHeight="15"/>)", 10.7109375},
      // The attribute's default, stated: the standard width, as when absent.
      {R"(<sheetFormatPr baseColWidth="8" defaultRowHeight="15"/>)", 8.43},
      {R"(<sheetFormatPr baseColWidth="9" defaultRowHeight="15"/>)", 9.7109375},
      {R"(<sheetFormatPr baseColWidth="0" defaultRowHeight="15"/>)", 0.7109375},
      {R"(<sheetFormatPr baseColWidth="10" defaultColWidth="12" defaultRowHeight="15"/>)", 12},
      {R"(<sheetFormatPr baseColWidth="-3" defaultRowHeight="15"/>)", 8.43},
      {R"(<sheetFormatPr baseColWidth="300" defaultRowHeight="15"/>)", 8.43},
      {R"(<sheetFormatPr defaultRowHeight="15"/>)", 8.43},
  };
  for (const Case& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.load(c.xml)) << c.xml;
    // Exact comparison works for the computed widths because multiples of 1/256 have an exact
    // binary form.
    EXPECT_EQ(f.wb.sheet_format(S0).default_col_width, c.width) << c.xml;
  }
  // A column of the default width has none of its own.
  Fixture f;
  // Here the default is 10.7109375, so the first column needs no entry, while 8.43, the standard
  // width elsewhere, now differs from the default and must be stored.
  ASSERT_TRUE(f.load(R"(<sheetFormatPr baseColWidth="10"/><cols><col min="1" max="1" width="10.7109375"/>
    <col min="2" max="2" width="8.43"/></cols>)"));
  EXPECT_FALSE(f.wb.cols(S0).contains(0));
  EXPECT_EQ(f.wb.col_info(S0, 1).width, 8.43);
}

TEST(SheetCols, FarCornersAndAFullRunLoadAtOnce) {
  Fixture f;
  // The merge covers the whole grid, 1048576 * 16384 or about 17 billion cells. Nothing here
  // measures time, but a loader that visited each covered cell would not finish in any useful
  // time.
  ASSERT_TRUE(f.load(R"(<cols><col min="1" max="16384" width="3" customWidth="1"/></cols><sheetData>
    <row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row></sheetData>
    <mergeCells><mergeCell ref="A1:XFD1048576"/></mergeCells>)"));
  EXPECT_EQ(f.value(0, 0), Value::number(1));
  // This cell is inside the merge without being its top-left corner, and its value is still kept.
  EXPECT_EQ(f.value(ef::LAST_ROW, ef::LAST_COL), Value::number(2));
  EXPECT_EQ(f.wb.col_info(S0, ef::LAST_COL).width, 3.0);
  ASSERT_EQ(f.wb.merges(S0).size(), 1u);
  const auto used = f.wb.used_range(S0);
  ASSERT_TRUE(used);
}

TEST(SheetView, ViewsAndPanes) {
  struct Case {
    std::string xml;
    model_sheet::SheetView want;
  };
  // Builds the expected view from the defaults, so each case states just the fields that its XML
  // should change.
  auto view = [](auto&& edit) {
    model_sheet::SheetView v;
    edit(v);
    return v;
  };
  // Zoom is held between 10 and 400, and 0 means the default. In a frozen pane the splits count
  // rows and columns. With A1048575 on top only two rows are left, so a freeze of three is cut to
  // one and the last row remains for the pane. Without a frozen state the splits are sizes: 2400.4
  // becomes 2400 and -5 is dropped. Only the first sheetView counts, and a pane outside a view is
  // ignored.
  const std::vector<Case> cases = {
      {"", {}},
      {R"(<sheetView zoomScale="5"/>)", view([](auto& v) { v.zoom = 10; })},
      {R"(<sheetView zoomScale="0"/>)", view([](auto&) {})},
      {R"(<sheetView zoomScale="1000" showGridLines="0" showRowColHeaders="off"/>)", view([](auto& v) {
         v.zoom = 400;
         v.show_gridlines = false;
         v.show_headings = false;
       })},
      {R"(<sheetView><pane xSplit="2" ySplit="3" topLeftCell="C4" state="frozen"/></sheetView>)", view([](auto& v) {
         v.frozen_rows = 3;
         v.frozen_cols = 2;
         v.pane_row = 3;
         v.pane_col = 2;
       })},
      {R"(<sheetView topLeftCell="A1048575"><pane ySplit="3" state="frozenSplit"/></sheetView>)", view([](auto& v) {
         v.top_row = 1048574;
         v.frozen_rows = 1;
         v.pane_row = 1048575;
       })},
      {R"(<sheetView><pane xSplit="2400.4" ySplit="-5" topLeftCell="D1"/></sheetView>)", view([](auto& v) {
         v.split_x = 2400;
         v.pane_col = 3;
       })},
      {R"(<sheetView zoomScale="50"/><sheetView zoomScale="200"><pane xSplit="9"/></sheetView><pane xSplit="4"/>)",
       view([](auto& v) { v.zoom = 50; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    Fixture f;
    ASSERT_TRUE(f.load("<sheetViews>" + c.xml + "</sheetViews><sheetData/>"));
    model_sheet::Workbook expect;
    // The expected view goes through the model's own setter in a fresh workbook, so whatever the
    // setter adjusts is adjusted on both sides of the comparison.
    ASSERT_TRUE(expect.set_sheet_view(S0, c.want));
    EXPECT_EQ(f.wb.sheet_view(S0), expect.sheet_view(S0));
    EXPECT_TRUE(f.finished().empty());
  }
}

TEST(SheetParts, MergesBreaksFeaturesLinks) {
  Fixture f;
  // Mixes valid entries with ones to be dropped: merges of one cell, a merge and a hyperlink
  // without "ref", breaks with id 0 or no number, and a "brk" outside either break list. The first
  // "oleObjects" is empty and must still be kept.
  ASSERT_TRUE(f.load(R"(<sheetPr><tabColor rgb="FF00FF00"/><outlinePr summaryBelow="0"/></sheetPr>
    <sheetData/><sheetProtection sheet="1" formatCells="0"/>
    <mergeCells><mergeCell ref="A1:B2"/><mergeCell ref="C3"/><mergeCell ref="A1:A1"/><mergeCell ref="D5:C4"/><mergeCell/></mergeCells>
    <hyperlinks><hyperlink ref="A1" r:id="rId3" tooltip="t&amp;t"/><hyperlink location="S!A1"/><hyperlink ref="B2" location="Sheet2!A1" display="go"/></hyperlinks>
    <rowBreaks><brk id="5" max="16383"/><brk id="0"/><brk id="x"/><brk id="3"/></rowBreaks><brk id="9"/>
    <colBreaks count="1"><brk id="2"/></colBreaks>
    <drawing r:id="rId9"/><oleObjects/><picture r:id="rId1"/><oleObjects><oleObject progId="P" shapeId="1025" r:id="rId2"/></oleObjects>
    <conditionalFormatting sqref="A1"><cfRule type="expression"><formula>A1&gt;1</formula></cfRule></conditionalFormatting>
    <extLst><ext uri="{x}"><x14:thing xmlns:x14="urn:x14"/></ext></extLst>)"));
  ASSERT_EQ(f.wb.merges(S0).size(), 2u);
  // The file writes this one as D5:C4. The corners are put in order, giving rows 3 to 4 and
  // columns 2 to 3, which is C4:D5.
  EXPECT_EQ(f.wb.merges(S0)[1], (model_sheet::MergeRect{3, 2, 4, 3}));
  const auto rb = f.wb.page_breaks(S0, model_sheet::BreakAxis::Rows);
  // Breaks come out sorted, 3 before 5, although the file lists 5 first. The stray id 9 is not
  // among them.
  EXPECT_EQ(std::vector<std::uint32_t>(rb.begin(), rb.end()), (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(f.wb.page_breaks(S0, model_sheet::BreakAxis::Cols).size(), 1u);
  EXPECT_TRUE(f.wb.tab_color(S0).has_value());
  // Only "summaryBelow" was written; the other side keeps its default of true, checked on the next
  // line.
  EXPECT_FALSE(f.wb.outline_props(S0).summary_below);
  EXPECT_TRUE(f.wb.outline_props(S0).summary_right);
  ASSERT_TRUE(f.wb.sheet_protection(S0));
  EXPECT_TRUE(f.wb.sheet_protection(S0)->sheet);
  ASSERT_EQ(f.links.size(), 2u);
  // The fields are the range, relationship id, location, display text and tooltip. Absent
  // attributes stay unset rather than becoming empty strings, and the tooltip's reference is
  // decoded to "t&t".
  EXPECT_EQ(f.links[0], (RawLink{"A1", "rId3", std::nullopt, std::nullopt, "t&t"}));
  EXPECT_EQ(f.links[1], (RawLink{"B2", std::nullopt, "Sheet2!A1", "go", std::nullopt}));
  EXPECT_EQ(f.drawing_rid, "rId9");
  ASSERT_EQ(f.subtrees.size(), 2u);
  EXPECT_EQ(f.subtrees[0].name, "conditionalFormatting");
  // The subtree is kept as its source text from the opening tag through the closing one, so a
  // later reader can parse it by itself.
  EXPECT_TRUE(f.subtrees[0].bytes->starts_with("<conditionalFormatting sqref=\"A1\">"));
  EXPECT_TRUE(f.subtrees[1].bytes->ends_with("</extLst>"));
  const auto ws = f.finished();
  ASSERT_EQ(codes(ws), (std::vector<std::string>{"xlsx.sheet.mergeInvalid"}));
  // What the program cannot edit is kept as read, for the driver.
  ASSERT_EQ(f.kept.size(), 3u);
  EXPECT_EQ(*f.kept[0].bytes, "<oleObjects/>");
  EXPECT_EQ(*f.kept[1].bytes, R"(<picture r:id="rId1"/>)");
  EXPECT_EQ(f.kept[2].name, "oleObjects");
  EXPECT_EQ(*f.kept[2].bytes, R"(<oleObjects><oleObject progId="P" shapeId="1025" r:id="rId2"/></oleObjects>)");
  // All rejected merges of a sheet share one warning, listed in file order. The entry without a
  // "ref" has no text to list and is left out.
  EXPECT_EQ(ws[0].params.at("ranges"), "C3, A1:A1");
}

TEST(SheetParts, OverlappingMergesFirstWins) {
  Fixture f;
  // A1:B2 meets the earlier B2:C3 in cell B2 and is rejected; E5:F6 touches neither and is kept.
  // "X" is not a range at all, and it is reported in the same warning as the overlap.
  ASSERT_TRUE(f.load(R"(<mergeCells><mergeCell ref="B2:C3"/><mergeCell ref="A1:B2"/><mergeCell ref="E5:F6"/><mergeCell ref="X"/></mergeCells>)"));
  ASSERT_EQ(f.wb.merges(S0).size(), 2u);
  EXPECT_EQ(f.wb.merges(S0)[0], (model_sheet::MergeRect{1, 1, 2, 2}));
  const auto ws = f.finished();
  ASSERT_EQ(ws.size(), 1u);
  EXPECT_EQ(ws[0].params.at("ranges"), "A1:B2, X");
}

TEST(SheetParts, DrawingWithoutIdAndOutlineDefaults) {
  Fixture f;
  // The second "drawing" has no id and replaces the first one's, so the result is unset. An
  // "outlinePr" without attributes leaves both summary settings at true.
  ASSERT_TRUE(f.load(R"(<sheetPr><outlinePr/></sheetPr><drawing r:id="rId1"/><drawing/>)"));
  EXPECT_FALSE(f.drawing_rid);
  EXPECT_TRUE(f.wb.outline_props(S0).summary_below);
  EXPECT_TRUE(f.wb.outline_props(S0).summary_right);
}

TEST(SheetParts, FailuresEndTheLoad) {
  struct Case {
    std::string body;
    bool xml;  // Xml error, else Model
  };
  // The first three are broken markup: two mismatched end tags, one of them inside a subtree that
  // is kept as text, and an element still open when the worksheet ends. The last two are well
  // formed but give sizes that the model refuses.
  const std::vector<Case> cases = {
      {"<sheetData><row><c></row></sheetData>", true},
      {"<extLst><ext><a></b></ext></extLst>", true},
      {"<conditionalFormatting>", true},
      {R"(<sheetFormatPr defaultColWidth="-1"/>)", false},
      {R"(<sheetFormatPr defaultRowHeight="inf"/>)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Fixture f;
    auto r = f.load(c.body);
    ASSERT_FALSE(r);
    if (c.xml) {
      ASSERT_TRUE(std::holds_alternative<Error::Xml>(r.error().value)) << r.error().text();
      EXPECT_EQ(std::get<Error::Xml>(r.error().value).part, kPart);
    } else {
      EXPECT_TRUE(std::holds_alternative<Error::Model>(r.error().value)) << r.error().text();
    }
  }
}

// The filter reader sees the tags the sheet reader leaves and finishes last.
TEST(SheetParts, FilterReaderSeam) {
  // Notes the calls in the order they arrive, with "/" before the name for an end tag, so the
  // whole conversation between the two readers can be compared as one list.
  struct Recorder : SheetFilterReader {
    std::vector<std::string> seen;
    bool start(std::string_view local, const codec::xml::Event&, bool) override {
      seen.emplace_back(local);
      return local == "autoFilter" || local == "extLst";
    }
    void end(std::string_view local) override { seen.push_back("/" + std::string(local)); }
    std::expected<void, Error> finish(Workbook&, SheetId, std::string_view, warn::Warnings&) override {
      seen.emplace_back("finish");
      return {};
    }
  } rec;
  Fixture f;
  // Built by hand because the fixture's load() passes no filter reader. The loader gets the
  // address of rec, which therefore has to outlive the load.
  SheetLoader loader{f.wb, S0, "Data", f.style_ids, {}, f.strings, f.warnings, &rec};
  ASSERT_TRUE(loader.load(R"(<worksheet><autoFilter ref="A1:B3"><filterColumn colId="0"></filterColumn></autoFilter><sortState></sortState></worksheet>)", kPart));
  // The root's start tag is passed on but its end tag is not, and finish comes once, after the
  // last end tag. Children of autoFilter are reported as well as the element itself.
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"worksheet", "autoFilter", "filterColumn", "/filterColumn", "/autoFilter",
                                                "sortState", "/sortState", "finish"}));
}

// The file's filter reader behind the seam: the AutoFilter and the sort
// state land on the sheet, a row hidden below the header is marked filtered.
TEST(SheetFilters, AutoFilterAndSortStateStored) {
  Fixture f;
  read::SheetFilter filter({});
  SheetLoader loader{f.wb, S0, "Data", f.style_ids, {}, f.strings, f.warnings, &filter};
  // Row 1 is the header of A1:A3. The filter keeps the value 2, so row 2 with its 1 is the hidden
  // row, and it is read before the autoFilter element that explains why it is hidden.
  ASSERT_TRUE(loader.load(
      R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>k</t></is></c></row>)"
      R"(<row r="2" hidden="1"><c r="A2"><v>1</v></c></row><row r="3"><c r="A3"><v>2</v></c></row></sheetData>)"
      R"(<autoFilter ref="A1:A3"><filterColumn colId="0"><filters><filter val="2"/></filters></filterColumn></autoFilter>)"
      R"(<sortState ref="A2:A3"><sortCondition ref="A2:A3" descending="1"/></sortState></worksheet>)",
      kPart));
  const auto& data = f.wb.sheet_data(S0);
  ASSERT_TRUE(data.auto_filter);
  // The last row of the range counted from zero: row 3 of the file.
  EXPECT_EQ(data.auto_filter->r1, 2u);
  ASSERT_EQ(data.auto_filter->columns.size(), 1u);
  ASSERT_TRUE(data.sort_state);
  ASSERT_EQ(data.sort_state->keys.size(), 1u);
  EXPECT_FALSE(data.sort_state->keys[0].ascending);
  auto row = f.wb.rows(S0).find(1);
  ASSERT_NE(row, f.wb.rows(S0).end());
  // The row was only read as hidden. The filtered mark depends on the filter range, which comes
  // later in the part, so it cannot be set while the row itself is being read.
  EXPECT_TRUE(row->second.filtered);
}

// Every worksheet part of the corpus reads, each into a sheet of its own,
// with the file's shared strings; tokenized on a second thread or in this
// one, the cells, settings and warnings are the same.
TEST(SheetCorpus, EveryWorksheetReads) {
  // With no workbooks the loop below would check nothing, so a missing corpus is reported here
  // with its own message.
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t sheets = 0;
  for (const auto& path : corpus::workbooks()) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    ASSERT_TRUE(pkg.has_value());
    std::vector<std::string> strings;
    for (const auto& [name, part] : pkg->parts()) {
      // The part is found by its content type and not by its path. A workbook without one leaves
      // the list empty.
      if (part.content_type.ends_with("sharedStrings+xml")) strings = read::parse_sst(part.data, "sst").value();
    }
    // Loads all worksheets of the package into a new workbook and returns its snapshot and warning
    // codes as one string, so two runs can be compared with a single check. The count is passed by
    // reference because it both numbers the sheet names and reports how many were read.
    auto read = [&](bool ahead, std::size_t& count) {
      Workbook wb;
      warn::Warnings warnings;
      wb.begin_batch();
      for (const auto& [name, part] : pkg->parts()) {
        if (!part.content_type.ends_with("worksheet+xml")) continue;
        auto id = wb.add_sheet("S" + std::to_string(++count));
        EXPECT_TRUE(id.has_value());
        if (!id) break;
        SheetLoader loader{wb, id->sheet, "S", {}, {}, strings, warnings};
        loader.read_ahead = ahead;
        auto r = loader.load(part.data, "sheet");
        EXPECT_TRUE(r.has_value()) << r.error().text();
      }
      (void)wb.end_batch();
      std::string warned;
      // Only the codes are compared, in order; a difference in a warning's parameters or text
      // would not show here.
      for (const auto& w : std::move(warnings).finish().warnings) warned += w.code + ";";
      return model_sheet::snapshot::write(wb.to_snapshot()) + warned;
    };
    std::size_t here_sheets = 0, ahead_sheets = 0;
    const std::string here = read(false, here_sheets);
    EXPECT_EQ(read(true, ahead_sheets), here);
    // Counts one of the two passes, so each worksheet is added once.
    sheets += here_sheets;
  }
  // Guards against the test passing on too little input, for instance if the content type check
  // above stopped matching the worksheet parts.
  EXPECT_GT(sheets, 900u);
}

}  // namespace
}  // namespace fmt_xlsx
