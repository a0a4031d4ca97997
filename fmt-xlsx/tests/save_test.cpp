// The workbook part writer and the save driver: exact workbook XML (sheet
// ids, states, names with their filter entries, calculation settings), the
// package's parts and relationships, and files read back by the part
// readers into the same model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "as_read_book.h"
#include "book_builder.h"
#include "corpus.h"
#include "fmt_ooxml/theme.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "load_back.h"
#include "snapshot_text.h"
#include "model_sheet/snapshot/snapshot.h"

namespace fmt_xlsx::write {
namespace {

namespace ef = engine_formula;
using ef::CellCoord;
using model_sheet::CalcMode;
using model_sheet::DefinedName;
using model_sheet::NameScope;

// The id of the sheet a new Workbook already holds, written as "Sheet1" in MinimalPart. Tests that
// use S0 therefore add no sheet for it. The id stays with its sheet: after another sheet is moved
// in front, S0 still names "Sheet1", now in second place.
constexpr SheetId S0{0};

// Returns the text from the start of the first `from` to the end of the next `to`, both included.
// For "<calcPr/>" with "<calcPr" and "/>" the end is found 7 characters on, so 7 + 2 = 9
// characters come back. The search for `to` begins where `from` begins, so a `to` contained in
// `from` would match there. A missing `from` gives a "<missing ...>" text, so the failed
// comparison names what was absent; a missing `to` gives the rest of the string.
std::string between(const std::string& s, std::string_view from, std::string_view to) {
  const auto a = s.find(from);
  if (a == std::string::npos) return "<missing " + std::string(from) + ">";
  const auto b = s.find(to, a);
  return b == std::string::npos ? s.substr(a) : s.substr(a, b + to.size() - a);
}

// Writes the workbook part alone, with no package around it, for the workbook's own sheet list in
// tab order. `active` is a position in that list, not a SheetId. Tests that need a shorter list
// call workbook_xml directly, as NamesInOrderWithFilterDatabase does.
std::string book(const Workbook& wb, std::uint32_t active = 0, const BookSlicers& slicers = {}) {
  return workbook_xml(wb, wb.sheets(), active, {}, slicers);
}

// A refused name fails the test through EXPECT but does not stop it: the id returned is then 0,
// which is S0, so later steps work on the first sheet. Read the failure reported here before those
// that follow it.
SheetId add(Workbook& wb, std::string_view name) {
  auto r = wb.add_sheet(name);
  EXPECT_TRUE(r.has_value()) << name;
  return r ? r->sheet : SheetId{0};
}

// Enters text as if typed into the cell named in A1 form, so "=SEQUENCE(2)" becomes a formula. The
// parse result is used unchecked, so `at` must be a valid cell reference; "B1" gives row 0 and
// column 1. ASSERT leaves only this helper: the calling test goes on after a refused input.
void input(Workbook& wb, SheetId sheet, std::string_view at, std::string_view text) {
  const auto rc = *a1::parse_cell(at);
  ASSERT_TRUE(wb.set_input(CellCoord{sheet, rc.first, rc.second}, text).has_value()) << at << " " << text;
}

TEST(WorkbookWrite, MinimalPart) {
  Workbook wb;
  // With the flag on, calcPr would carry fullCalcOnLoad="1", as the third case of
  // CalcSettingsAndProtection shows. Turning it off gives the barest element, so the whole part
  // can be compared with one literal.
  wb.calc.full_calc_on_load = false;
  // The whole part is compared, so this also fixes what is left out: no definedNames without
  // names, no state on a visible sheet, no attributes on calcPr for the default settings. The XML
  // declaration ends in a carriage return and line feed, and nothing separates the elements after
  // it.
  EXPECT_EQ(book(wb),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews>"
            "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr/></workbook>");
}

// Shows that sheetId and r:id are counted from the position in the sheet list and not taken from
// the SheetId. The sheets are made as Sheet1, B, O'Brien; moving the last to position 0 gives the
// order O'Brien, Sheet1, B, and they are numbered 1, 2, 3 in that order.
TEST(WorkbookWrite, SheetsByPositionWithStates) {
  Workbook wb;
  const SheetId b = add(wb, "B");
  const SheetId c = add(wb, "O'Brien");
  ASSERT_TRUE(wb.move_sheet(c, 0).has_value());
  // The first flag hides the sheet and the second makes it very hidden. B with true and false is
  // written as state="hidden", and S0 with true and true as state="veryHidden". The visible
  // O'Brien gets no state attribute.
  ASSERT_TRUE(wb.set_sheet_visibility(b, true, false).has_value());
  ASSERT_TRUE(wb.set_sheet_visibility(S0, true, true).has_value());
  // Position 2 is the hidden sheet B. The part writer puts the index it is given into activeTab
  // without moving it to a visible sheet.
  EXPECT_EQ(between(book(wb, 2), "<bookViews>", "</sheets>"),
            "<bookViews><workbookView activeTab=\"2\"/></bookViews><sheets>"
            "<sheet name=\"O&apos;Brien\" sheetId=\"1\" r:id=\"rId1\"/>"
            "<sheet name=\"Sheet1\" sheetId=\"2\" state=\"veryHidden\" r:id=\"rId2\"/>"
            "<sheet name=\"B\" sheetId=\"3\" state=\"hidden\" r:id=\"rId3\"/></sheets>");
}

// Covers the order of the entries: names the user defined, then built-in names, then one hidden
// _FilterDatabase entry for each sheet with a filter, then the slicer names. The sheet name with
// an apostrophe checks that it is doubled inside the quotes.
TEST(WorkbookWrite, NamesInOrderWithFilterDatabase) {
  Workbook wb;
  ASSERT_TRUE(wb.rename_sheet(S0, "O'Brien").has_value());
  const SheetId data = add(wb, "Data");
  const SheetId gone = add(wb, "Gone");
  // The formula is given with its equals sign, but the file holds it bare: "=0.5" is written as
  // 0.5. A name with workbook scope gets no localSheetId.
  ASSERT_TRUE(wb.define_name(DefinedName::make("Rate", NameScope::workbook(), "=0.5")).has_value());
  // A sheet-scoped name is written with the position of its sheet in the list handed over. "Data"
  // is at position 1 there, so localSheetId is 1.
  DefinedName local = DefinedName::make("Local", NameScope::sheet_scope(data), "Data!$A$1");
  local.comment = "a note";
  local.hidden = true;
  ASSERT_TRUE(wb.define_name(local).has_value());
  ASSERT_TRUE(wb.define_name(DefinedName::make("Lost", NameScope::sheet_scope(gone), "1")).has_value());
  ASSERT_TRUE(wb.set_builtin_name(data, model_sheet::BuiltinName::PrintArea, "Data!$A$1:$B$2").has_value());
  // Filter ranges are zero-based row, column, last row, last column, with the last ones included.
  // {0, 0, 9, 2} is therefore $A$1:$C$10, and the one-cell filter {1, 1, 1, 1} on "Data" is still
  // written as a range, $B$2:$B$2.
  ASSERT_TRUE(wb.set_auto_filter(S0, model_sheet::AutoFilter{0, 0, 9, 2, {}}).has_value());
  ASSERT_TRUE(wb.set_auto_filter(data, model_sheet::AutoFilter{1, 1, 1, 1, {}}).has_value());

  // The sheet list handed over leaves "Gone" out: its name is not written.
  auto sheets = wb.sheets();
  // "Gone" was added last and no sheet was moved, so it is the last entry and pop_back removes
  // just that one. The workbook still holds the sheet and its name "Lost": the writer has to go by
  // the list it is given, since a localSheetId needs a position in it.
  sheets.pop_back();
  const std::string xml = workbook_xml(wb, sheets, 0, {}, BookSlicers{{}, {}, {"Slicer_A"}});
  const std::string names = between(xml, "<definedNames>", "</definedNames>");
  // Comparing the whole block fixes the order of the entries and of their attributes: name,
  // comment, localSheetId, hidden. A slicer name has no formula of its own and is written with
  // #N/A as its content.
  EXPECT_EQ(names,
            "<definedNames><definedName name=\"Rate\">0.5</definedName>"
            "<definedName name=\"Local\" comment=\"a note\" localSheetId=\"1\" hidden=\"1\">Data!$A$1</definedName>"
            "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Data!$A$1:$B$2</definedName>"
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">'O''Brien'!$A$1:$C$10</definedName>"
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"1\" hidden=\"1\">'Data'!$B$2:$B$2</definedName>"
            "<definedName name=\"Slicer_A\">#N/A</definedName></definedNames>")
      << names;

  // The reader takes the same entries back.
  auto info = read::read_book_info(xml, "/xl/workbook.xml");
  ASSERT_TRUE(info.has_value());
  // Six entries: Rate, Local, the print area, two filter entries and the slicer name. "Lost" would
  // have made it seven.
  ASSERT_EQ(info->names.size(), 6u);
  EXPECT_EQ(info->names[1], (RawName{1, "Local", "Data!$A$1", "a note", true}));
  // The reader hands out the formula as it stands in the file, quotes and doubled apostrophe
  // included, together with the sheet position 0. The filter entry is reported here like other
  // names.
  EXPECT_EQ(info->names[3], (RawName{0, "_xlnm._FilterDatabase", "'O''Brien'!$A$1:$C$10", std::nullopt, true}));
}

TEST(WorkbookWrite, CalcSettingsAndProtection) {
  struct Case {
    model_sheet::CalcSettings calc;
    std::string want;
  };
  // The second setting asks for a full calculation on load and the third for R1C1 references, as
  // the expected attributes show. Settings at their default are left out of the element.
  const std::vector<Case> cases{
      {{CalcMode::Automatic, false, false}, "<calcPr/>"},
      {{CalcMode::Manual, false, true}, "<calcPr calcMode=\"manual\" refMode=\"R1C1\"/>"},
      {{CalcMode::AutomaticNoTables, true, false}, "<calcPr calcMode=\"autoNoTable\" fullCalcOnLoad=\"1\"/>"},
  };
  for (const Case& c : cases) {
    Workbook wb;
    wb.calc = c.calc;
    const std::string xml = book(wb);
    EXPECT_EQ(between(xml, "<calcPr", "/>"), c.want);
    // Reading the part back checks the omitted attributes too: "<calcPr/>" has to come back as
    // automatic calculation with both flags off, or a default left out by the writer would change
    // meaning on load.
    auto info = read::read_book_info(xml, "/xl/workbook.xml");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->calc, c.calc);
  }
  Workbook wb;
  model_sheet::WorkbookProtection p;
  p.lock_structure = true;
  wb.set_workbook_protection(p);
  // Cutting from workbookPr to bookViews shows the place as well as the content: the protection
  // has to stand directly between the two, as the format's element order demands. The lock flags
  // that are not set are not written.
  EXPECT_EQ(between(book(wb), "<workbookPr/>", "<bookViews>"),
            "<workbookPr/><workbookProtection lockStructure=\"1\"/><bookViews>");
}

// ---- the save driver -----------------------------------------------------------

fmt_ooxml::Package open(const std::string& bytes) {
  // A package that does not open is reported and replaced by an empty one, so this returns in
  // either case and callers look up parts next. The package is moved out and owned by the caller;
  // pointers and references to its parts hold only as long as it lives.
  auto pkg = fmt_ooxml::Package::open(bytes);
  EXPECT_TRUE(pkg.has_value());
  return pkg ? std::move(*pkg) : fmt_ooxml::Package();
}

// Keeps the order in which the package lists its parts. The expected lists are not alphabetical,
// so the tests that compare them fix the order of the parts and not just which ones exist.
std::vector<std::string> part_names(const fmt_ooxml::Package& pkg) {
  std::vector<std::string> out;
  for (const auto& [name, _] : pkg.parts()) out.push_back(name.str());
  return out;
}

// The id and target of each relationship of a part, in order. A part without relationships gives
// an empty list, not a failure. Targets come back as written, relative to the folder of the part:
// "../drawings/drawing1.xml" on a part in /xl/chartsheets means /xl/drawings/drawing1.xml. The
// name must be a valid part name, since the result of make is used unchecked.
std::vector<std::pair<std::string, std::string>> rels_of(const fmt_ooxml::Package& pkg, std::string_view part) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto* rels = pkg.relationships(*fmt_ooxml::PartName::make(part));
  if (!rels) return out;
  for (const auto& r : *rels) out.emplace_back(r.id, r.target);
  return out;
}

// Saves through the whole driver, package included, where book() writes one part. Without a
// context the save has nothing from an earlier load to go by, such as a theme or kept results. A
// failed save is reported and gives an empty string, so the caller goes on with that.
std::string saved(const Workbook& wb, const XlsxContext& context = {}) {
  auto bytes = write_with_context(wb, context);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::string();
}

// The smallest package. There is no sharedStrings part, because no cell holds a text, and no
// metadata part, because no formula is a dynamic array; the next test adds one cell for each and
// gets both.
TEST(SaveDriver, NewWorkbookParts) {
  const fmt_ooxml::Package pkg = open(saved(Workbook()));
  EXPECT_EQ(part_names(pkg), (std::vector<std::string>{"/xl/workbook.xml", "/xl/worksheets/sheet1.xml",
                                                       "/xl/theme/theme1.xml", "/xl/styles.xml",
                                                       "/docProps/core.xml", "/docProps/app.xml"}));
  // The order of the ids is not the order of the parts: styles.xml has rId2 and the theme rId3,
  // while the theme part stands before the styles in the package. Both orders matter for saves
  // that have to be equal byte for byte.
  EXPECT_EQ(rels_of(pkg, "/xl/workbook.xml"),
            (std::vector<std::pair<std::string, std::string>>{
                {"rId1", "worksheets/sheet1.xml"}, {"rId2", "styles.xml"}, {"rId3", "theme/theme1.xml"}}));
  ASSERT_TRUE(pkg.package_relationships().has_value());
  std::vector<std::string> root;
  for (const auto& r : *pkg.package_relationships()) root.push_back(r.id + " " + r.target);
  EXPECT_EQ(root, (std::vector<std::string>{"rId1 xl/workbook.xml", "rId2 docProps/core.xml", "rId3 docProps/app.xml"}));
  // With no theme in the context, the part is the built-in theme unchanged.
  EXPECT_EQ(pkg.part(*fmt_ooxml::PartName::make("/xl/theme/theme1.xml"))->data,
            fmt_ooxml::theme::office_theme_xml(false));
  EXPECT_EQ(pkg.part(*fmt_ooxml::PartName::make("/docProps/app.xml"))->data,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
            "<Application>Molvane</Application></Properties>");
}

TEST(SaveDriver, StringsMetadataChartSheetsAndContext) {
  Workbook wb;
  const SheetId chart = add(wb, "Chart");
  add(wb, "Third");
  // The chart sheet is an ordinary sheet turned into one through its flag; no chart is added to
  // it. It sits between two worksheets so that the numbering of both kinds can be told apart
  // below.
  ASSERT_TRUE(wb.sheet_data_mut(chart).has_value());
  (*wb.sheet_data_mut(chart))->chart_sheet = true;
  // The text in A1 brings in the sharedStrings part, and the dynamic-array formula in B1 the
  // metadata part.
  input(wb, S0, "A1", "text");
  input(wb, S0, "B1", "=SEQUENCE(2)");
  XlsxContext context;
  // Not a complete theme on purpose of the check further down: the save has to pass these bytes
  // through, and one that rebuilt the theme from its content could not return them unchanged.
  context.theme_bytes = "<a:theme>kept</a:theme>";
  core_model::RunProperties font;
  font.font = core_model::FontFace::named("Arial");
  font.size = core_model::FontSize{1000};
  context.default_font = font;

  const std::string bytes = saved(wb, context);
  const fmt_ooxml::Package pkg = open(bytes);
  // Worksheets and chart sheets are numbered apart, each by its own count. "Third" is the third
  // tab but the second worksheet, so its part is worksheets/sheet2.xml, and the chart sheet is
  // chartsheets/sheet1.xml. The chart sheet's drawing comes before the sheet itself.
  EXPECT_EQ(part_names(pkg),
            (std::vector<std::string>{"/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "/xl/drawings/drawing1.xml",
                                      "/xl/chartsheets/sheet1.xml", "/xl/worksheets/sheet2.xml",
                                      "/xl/theme/theme1.xml", "/xl/styles.xml", "/xl/sharedStrings.xml",
                                      "/xl/metadata.xml", "/docProps/core.xml", "/docProps/app.xml"}));
  // The first ids go to the sheets by tab position, whatever their kind, so rId2 is the chart
  // sheet. Styles, theme, strings and metadata follow, the last two just when they exist.
  EXPECT_EQ(rels_of(pkg, "/xl/workbook.xml"),
            (std::vector<std::pair<std::string, std::string>>{{"rId1", "worksheets/sheet1.xml"},
                                                              {"rId2", "chartsheets/sheet1.xml"},
                                                              {"rId3", "worksheets/sheet2.xml"},
                                                              {"rId4", "styles.xml"},
                                                              {"rId5", "theme/theme1.xml"},
                                                              {"rId6", "sharedStrings.xml"},
                                                              {"rId7", "metadata.xml"}}));
  // A chart sheet without a chart still has the drawing the format
  // requires: an empty one.
  EXPECT_EQ(rels_of(pkg, "/xl/chartsheets/sheet1.xml"),
            (std::vector<std::pair<std::string, std::string>>{{"rId1", "../drawings/drawing1.xml"}}));
  EXPECT_NE(pkg.part(*fmt_ooxml::PartName::make("/xl/chartsheets/sheet1.xml"))->data.find("<drawing r:id=\"rId1\"/>"),
            std::string::npos);
  EXPECT_EQ(pkg.part(*fmt_ooxml::PartName::make("/xl/theme/theme1.xml"))->data, context.theme_bytes);
  // The context's default font has to reach the styles part, although no cell of the workbook uses
  // Arial.
  const std::string& styles = pkg.part(*fmt_ooxml::PartName::make("/xl/styles.xml"))->data;
  EXPECT_NE(styles.find("<name val=\"Arial\"/>"), std::string::npos);
  // The same workbook always gives the same bytes.
  EXPECT_EQ(saved(wb, context), bytes);
}

// Names the format refuses get valid, unique names in the file; valid
// names stay as they are.
TEST(SheetNames, ValidAndUniqueInTheFile) {
  // A sheet name holds at most 31 characters, so x31 is the longest that may stay as it is and x35
  // is four too long.
  const std::string x31(31, 'x'), x35(35, 'x');
  std::string smiles;
  // The limit counts UTF-16 units, and each of these characters takes two of them and four bytes
  // in UTF-8. Sixteen make 32 units, one too many; cutting at 31 would split the last pair, so 15
  // remain, which is 30 units and 60 bytes. That is the substr(0, 15 * 4) expected below.
  for (int i = 0; i < 16; ++i) smiles += "\xF0\x9F\x98\x80";  // 32 UTF-16 units
  struct Case {
    std::string label;
    std::vector<std::string> names;
    std::vector<std::string> saved;
  };
  // Valid names are set aside before others are repaired, wherever they stand in the list. {x35,
  // x31} shows it: cutting the first gives the second sheet's name, so the first is cut to 27 and
  // gets " (2)", 31 characters again. Clashes are judged without regard to letter case, and
  // further ones count on to "(3)". A replaced character gives one underscore, even one of three
  // bytes like U+FFFE. The literal "a\x01" "b" is split because the hex escape would otherwise
  // take in the b.
  const std::vector<Case> cases{
      {"valid names stay", {"Data", "O'Brien", x31}, {"Data", "O'Brien", x31}},
      {"reserved characters", {"a:b", "[1]", "x/y\\z?*"}, {"a_b", "_1_", "x_y_z__"}},
      {"apostrophes at the ends", {"'quoted'"}, {"_quoted_"}},
      {"cut to 31", {x35}, {x31}},
      {"cut between characters", {smiles}, {smiles.substr(0, 15 * 4)}},
      {"a valid name keeps its own", {x35, x31}, {std::string(27, 'x') + " (2)", x31}},
      {"letter case aside", {"A:B", "a_b"}, {"A_B (2)", "a_b"}},
      {"two made alike", {"a:b", "a?b", "a*b"}, {"a_b", "a_b (2)", "a_b (3)"}},
      // XML holds none of these: written as they are they would vanish.
      {"control characters", {"a\x01" "b", "ab", "tab\there\x1f"}, {"a_b", "ab", "tab_here_"}},
      {"a control character beside the name it makes", {"a\x01" "b", "a_b"}, {"a_b (2)", "a_b"}},
      {"U+FFFE and U+FFFF", {"x\xEF\xBF\xBEy\xEF\xBF\xBF"}, {"x_y_"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::pair<SheetId, std::string>> sheets;
    // The ids are just the indexes, and no workbook is involved, so lists can be tried without
    // asking whether a workbook would accept the names. The result has one name for each sheet, in
    // the order given.
    for (std::size_t i = 0; i < c.names.size(); ++i) sheets.emplace_back(SheetId{static_cast<std::uint32_t>(i)}, c.names[i]);
    const auto saved = file_sheet_names(sheets);
    EXPECT_EQ(saved, c.saved);
    // Checks the names against the rule itself as well as the expected text, so a wrong
    // expectation in the table does not pass unnoticed.
    for (const std::string& n : saved) EXPECT_TRUE(is_valid_file_sheet_name(n)) << n;
  }
}

// A sheet saved under another name is referred to by it everywhere in the
// file: the sheet list, cell formulas, defined names and filter entries.
TEST(SheetNames, FormulasAndNamesFollowTheSavedName) {
  const std::string long_name = "Quarterly results for the year 2024";  // 35 characters
  // The 31st character is the space before "2024", so the cut name ends in a space: "Quarterly
  // results for the year ". References to it need quotes and have to keep that space inside them,
  // or they would not match the name in the sheet list.
  const std::string cut = long_name.substr(0, 31);
  Workbook wb;
  const SheetId q = add(wb, long_name);
  // A second name that needs repair, here for its colon: it is expected in the file as "Q1_Q2".
  add(wb, "Q1:Q2");
  input(wb, q, "A1", "4");
  input(wb, S0, "A1", "='" + long_name + "'!A1+1");
  ASSERT_TRUE(wb.define_name(DefinedName::make("Total", NameScope::workbook(), "'" + long_name + "'!$A$1")).has_value());
  // Rows 0 to 3 of column 0, which is $A$1:$A$4 in the filter entry. That entry is made by the
  // save and not by the user, so it has to pick up the changed name separately.
  ASSERT_TRUE(wb.set_auto_filter(q, model_sheet::AutoFilter{0, 0, 3, 0, {}}).has_value());

  const fmt_ooxml::Package pkg = open(saved(wb));
  const std::string& book_xml = pkg.part(*fmt_ooxml::PartName::make("/xl/workbook.xml"))->data;
  EXPECT_NE(book_xml.find("<sheet name=\"" + cut + "\" sheetId=\"2\""), std::string::npos) << book_xml;
  EXPECT_NE(book_xml.find("<sheet name=\"Q1_Q2\" sheetId=\"3\""), std::string::npos) << book_xml;
  EXPECT_NE(book_xml.find("<definedName name=\"Total\">'" + cut + "'!$A$1</definedName>"), std::string::npos)
      << book_xml;
  EXPECT_NE(book_xml.find("hidden=\"1\">'" + cut + "'!$A$1:$A$4</definedName>"), std::string::npos) << book_xml;
  const std::string& sheet_xml = pkg.part(*fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml"))->data;
  EXPECT_NE(sheet_xml.find("<f>'" + cut + "'!A1+1</f>"), std::string::npos) << sheet_xml;
  // Covers the references not listed one by one: the original name may not be left anywhere in the
  // workbook part.
  EXPECT_EQ(book_xml.find(long_name), std::string::npos);

  // Read back, the formula and the name find the sheet under its new name.
  auto back = read::read_with_context(saved(wb));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_TRUE(back->warnings.empty());
  // Sheet1!A1 is 4 + 1 = 5. Had the formula kept the long name, it would refer to a sheet the file
  // does not have.
  EXPECT_EQ(back->workbook.value(CellCoord{S0, 0, 0}).debug(), ef::Value::number(5).debug());
  // The program itself still shows the names it was given.
  EXPECT_EQ(wb.engine.sheet_name(q).value_or(""), long_name);
}

using test::without_legacy_marks;

// What survives a save and a load by the part readers: everything the
// snapshot holds, and a second save gives the same bytes.
TEST(SaveDriver, RoundTripThroughTheReaders) {
  Workbook wb;
  const SheetId second = add(wb, "Two words");
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  bold.number_format = "0.00";
  const StyleId s = wb.intern_style(bold);
  // These go in as typed, so numbers, a boolean, an error and formulas all arise from text. The
  // numbers need 17 digits or stand on both sides of a change in notation, such as 999999999999999
  // and 1e15. The formulas are placed so that their spills stay clear of each other: B2 fills
  // B2:C3 and B5 fills B5:B6, with B8 below them.
  const std::vector<std::pair<std::string, std::string>> inputs{
      {"A1", "0.30000000000000004"}, {"A2", "1e-5"}, {"A3", "9e-6"}, {"A4", "1e15"},
      {"A5", "999999999999999"},     {"A6", "1e308"}, {"A7", "TRUE"}, {"A8", "#REF!"},
      {"B1", "=SUM(A1:A5)"},         {"B2", "=SEQUENCE(2,2)"},         {"B5", "=A1:A2"},
      {"B8", "=UPPER(\"x\")&'Two words'!A1"},
  };
  for (const auto& [at, text] : inputs) input(wb, S0, at, text);
  // Constants stored directly, without being read as input. Each is hard to carry in XML: outer
  // spaces, a carriage return that parsers turn into a line feed, text that looks like an escape,
  // a control character, characters with a meaning in markup. "\x01" is split from "ctl" because c
  // is a hex digit and would join the escape.
  const std::vector<std::string> texts{" lead and trail ", "line\nfeed", "cr\rhere", "_x0041_",
                                       "\x01" "ctl", "\xF0\x9F\x98\x80 smile", "&<>\"'"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(wb.set_content(CellCoord{second, static_cast<std::uint32_t>(i), 0},
                               ef::CellContent::constant(ef::Value::from_text(texts[i])))
                    .has_value());
  }
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 0, 0}, s).has_value());
  // D21 has a style and no content, so the file must hold a cell for it although there is no value
  // to write.
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 20, 3}, s).has_value());
  ASSERT_TRUE(wb.set_col_run(S0, 2, 4, model_sheet::ColInfo{.width = 12.5, .outline_level = 1}).has_value());
  // Row 10 has no cells, so its height, hidden flag and style have to be carried by the row
  // element alone.
  ASSERT_TRUE(wb.set_row_info(S0, 9, model_sheet::RowInfo{.height = 22.5, .hidden = true, .style = s}).has_value());
  ASSERT_TRUE(wb.set_merges(S0, {{10, 0, 11, 1}}).has_value());
  ASSERT_TRUE(wb.set_frozen_at(second, 1, 2, 0, 0).has_value());
  ASSERT_TRUE(wb.set_page_breaks(S0, model_sheet::BreakAxis::Cols, {3, 7}).has_value());
  ASSERT_TRUE(wb.set_sheet_format(S0, model_sheet::SheetFormat{10.0, 18.0}).has_value());
  ASSERT_TRUE(wb.set_tab_color(second, core_model::Color::theme(core_model::ThemeColorSlot::Accent2, 0.4)).has_value());
  ASSERT_TRUE(wb.set_outline_props(S0, false, true).has_value());
  // Starts from the default protection and turns on the flag that makes it apply; the other
  // settings have to come back as the defaults they are.
  auto protection = fmt_xlsx::protection::default_sheet_protection();
  protection.sheet = true;
  ASSERT_TRUE(wb.set_sheet_protection(second, protection).has_value());
  ASSERT_TRUE(wb.define_name(DefinedName::make("Total", NameScope::workbook(), "Sheet1!$B$1")).has_value());
  ASSERT_TRUE(wb.set_auto_filter(S0, model_sheet::AutoFilter{0, 0, 7, 1, {}}).has_value());
  wb.calc = {CalcMode::Manual, false, false};
  wb.active = second;

  const std::string first = saved(wb);
  Workbook back = test::load_back(first);
  // A loaded workbook carries legacy marks that one built by hand does not have, so they are taken
  // out of both snapshots before comparing. The rest of the snapshot has to be equal.
  EXPECT_EQ(without_legacy_marks(model_sheet::snapshot::write(back.to_snapshot())),
            without_legacy_marks(model_sheet::snapshot::write(wb.to_snapshot())));
  // load_back gives the workbook without its context, so this second save has just the model to
  // work from and still has to produce the same bytes.
  EXPECT_EQ(saved(back), first);
  // Loaded again, the marks of the first load come back exactly.
  EXPECT_EQ(test::full_snapshot(test::load_back(saved(back))), test::full_snapshot(back));
}

// Colour filters and colour sort keys reach the file: their colours are
// collected into the differential formats (each once, after the rules'),
// the filter column and the sort condition point at them, and the readers
// give back the same filter and sort state.
TEST(SaveDriver, FilterAndSortColoursGoIntoTheDifferentialFormats) {
  namespace sf = model_sheet::sortfilter;
  Workbook wb;
  for (const char* at : {"A1", "B1", "A2", "B2", "A3", "B3"}) input(wb, S0, at, "x");
  const core_model::Color red = core_model::Color::rgb(255, 0, 0);
  const core_model::Color blue = core_model::Color::rgb(0, 0, 255);
  // The filter covers A1:B3 with its header row. The second member of a colour filter chooses the
  // font's colour over the fill's: with true the file gets cellColor="0", with false no such
  // attribute, because the cell colour is the default.
  model_sheet::AutoFilter filter{0, 0, 2, 1, {}};
  filter.columns.push_back({0, sf::Filter{sf::Filter::Color{red, false}}});
  filter.columns.push_back({1, sf::Filter{sf::Filter::Color{blue, true}}});
  ASSERT_TRUE(wb.set_auto_filter(S0, filter).has_value());
  sf::SortState state;
  // The sort range is A2:B3, one row less than the filter's, because the header row is not sorted.
  state.r0 = 1;
  state.c0 = 0;
  state.r1 = 2;
  state.c1 = 1;
  sf::SortKey by_fill;
  by_fill.col = 0;
  by_fill.sort_on = sf::SortOn{sf::SortOn::CellColor{red}};  // the filter's format again
  sf::SortKey by_font;
  by_font.col = 1;
  by_font.ascending = false;
  // The same red as the first filter, but as a font colour. A red font and a red fill are
  // different formats, so this one may not share the filter's entry.
  by_font.sort_on = sf::SortOn{sf::SortOn::FontColor{red}};
  state.keys = {by_fill, by_font};
  ASSERT_TRUE(wb.set_sort_state(S0, state).has_value());

  const std::string bytes = saved(wb);
  auto pkg = fmt_ooxml::Package::open(bytes);
  ASSERT_TRUE(pkg.has_value());
  const std::string styles(test::part_of(*pkg, "/xl/styles.xml")->data);
  // Four uses of a colour make three formats: 0 is the red fill, shared by the first filter column
  // and the first sort key, 1 the blue font and 2 the red font. No conditional formatting rules
  // exist here, so the count starts at 0.
  EXPECT_NE(styles.find(R"(<dxfs count="3">)"), std::string::npos) << styles;
  const std::string sheet(test::part_of(*pkg, "/xl/worksheets/sheet1.xml")->data);
  EXPECT_NE(sheet.find(R"(<colorFilter dxfId="0"/>)"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<colorFilter dxfId="1" cellColor="0"/>)"), std::string::npos) << sheet;
  // The condition's range is the key's column within the sorted rows: column 1 and rows 1 to 2
  // give B2:B3.
  EXPECT_NE(sheet.find(R"(sortBy="fontColor" ref="B2:B3" dxfId="2")"), std::string::npos) << sheet;

  Workbook back = test::load_back(bytes);
  ASSERT_TRUE(back.auto_filter(S0).has_value());
  EXPECT_EQ(*back.auto_filter(S0), *wb.auto_filter(S0));
  ASSERT_TRUE(back.sort_state(S0).has_value());
  EXPECT_EQ(*back.sort_state(S0), *wb.sort_state(S0));
}

// A legacy array formula over several cells keeps its whole range through
// load, edits and save: the formula at its top-left cell with its range and
// no cell metadata, every cell's value, and no dynamic-array metadata.
TEST(SaveDriver, LegacyArrayFormulaKeepsItsRange) {
  const auto path = corpus::dir() / "excel-reference" / "array_formula01.xlsx";
  if (corpus::dir().empty()) GTEST_SKIP() << "no shared corpus";
  Workbook wb = test::load_back(corpus::bytes_of(path));
  const SheetId s = wb.sheets().front().first;
  // Returns a copy of the part's text, since the package it comes from ends with the call.
  auto sheet_of = [](const std::string& bytes) {
    const fmt_ooxml::Package pkg = open(bytes);
    return pkg.part(*fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml"))->data;
  };
  // The loaded formula multiplies cells that count as zero at first, so each cell of the range
  // shows 0 before the edits.
  for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(wb.value(CellCoord{s, r, 0}), ef::Value::number(0)) << r;
  // An edit of what it reads fills the whole range again.
  ASSERT_TRUE(wb.set_input(CellCoord{s, 0, 1}, "2").has_value());
  ASSERT_TRUE(wb.set_input(CellCoord{s, 1, 1}, "3").has_value());
  ASSERT_TRUE(wb.set_input(CellCoord{s, 0, 2}, "4").has_value());
  ASSERT_TRUE(wb.set_input(CellCoord{s, 1, 2}, "5").has_value());
  // B1:C1 holds 2 and 4, B2:C2 holds 3 and 5, so the sum is 2 * 3 + 4 * 5 = 26. The formula gives
  // a single value, and an array formula over A1:A3 shows it in all three cells.
  for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(wb.value(CellCoord{s, r, 0}), ef::Value::number(26)) << r;

  const std::string bytes = saved(wb);
  const std::string sheet = sheet_of(bytes);
  // The formula is written once, at the top-left cell, with the range it fills. The two cells
  // below are plain values in the file; reading them as constants would break the array, which the
  // snapshot comparison at the end rules out.
  EXPECT_NE(sheet.find(R"(<c r="A1"><f t="array" ref="A1:A3">SUM(B1:C1*B2:C2)</f><v>26</v></c>)"), std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find(R"(<c r="A2"><v>26</v></c>)"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<c r="A3"><v>26</v></c>)"), std::string::npos) << sheet;
  // A "cm" attribute would mark the formula as a dynamic array, and its range would then be a
  // spill that can change its size.
  EXPECT_EQ(sheet.find("cm="), std::string::npos) << sheet;
  EXPECT_EQ(open(bytes).part(*fmt_ooxml::PartName::make("/xl/metadata.xml")), nullptr);

  const Workbook back = test::load_back(bytes);
  EXPECT_EQ(test::full_snapshot(back), test::full_snapshot(wb));
  EXPECT_EQ(saved(back), bytes);
}

// A loaded file saved: texts that look like escapes are escaped again, a
// function the program does not know goes back with its prefix, and formulas
// over tables with the results the file stored, until their formula changes.
TEST(SaveDriver, TextsFormulasAndResultsGoBackAsRead) {
  auto loaded = read::read_with_context(book_test::as_read_book().bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  auto bytes = write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  auto pkg = fmt_ooxml::Package::open(*bytes);
  ASSERT_TRUE(pkg);
  const std::string sst = test::part_of(*pkg, "/xl/sharedStrings.xml")->data;
  // A text that happens to look like an escape has its leading underscore written as "_x005F_":
  // the text "_x0000_" becomes "_x005F_x0000_", and reading turns it back. In "__x0000__" only the
  // second underscore starts an escape, so the first stays bare.
  for (const std::string_view t : {"<t>_x005F_x0000_</t>", "<t>_x005F_x005F_</t>", "<t>__x005F_x0000__</t>",
                                   "<t>A_x005F_x0041_</t>"}) {
    EXPECT_NE(sst.find(t), std::string::npos) << t << " in " << sst;
  }
  const std::string sheet = test::part_of(*pkg, "/xl/worksheets/sheet1.xml")->data;
  // Function names the program knows and ones it does not both go back with the "_xlfn." prefix.
  // The formulas over tables are written with the results from the file, 7 and the escaped text,
  // because those are kept in the context and not computed.
  for (const std::string_view f : {"<f>_xlfn.BASE(0,2)</f><v>#NAME?</v>", "<f>_xlfn.XLOOKUP(1,C1:C2,C1:C2)</f>",
                                   "<f>SUBTOTAL(101,[Column3])</f><v>7</v>",
                                   "t=\"str\"><f>Table1[[#This Row],[Name]]</f><v>_x005F_x0041_</v>"}) {
    EXPECT_NE(sheet.find(f), std::string::npos) << f << " in " << sheet;
  }
  const std::string lambda = "<f>" + std::string(book_test::kOptionalParameter) + "</f><v>3</v>";
  EXPECT_NE(sheet.find(lambda), std::string::npos) << lambda << " in " << sheet;
  // Any number of rounds gives the same file.
  auto again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  // The kept results have to survive the round themselves, or the second save would have no stored
  // values for these formulas.
  EXPECT_EQ(again->context.kept_results, loaded->context.kept_results);
  auto second = write_with_context(again->workbook, again->context);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *bytes);

  // A changed formula is computed again: the stored result no longer holds.
  const SheetId s = loaded->workbook.sheets().front().first;
  // Adding 0 leaves the result the same in arithmetic but changes the formula of B3. The save
  // below still gets the context of the first load, which was filled for the old formula, so the
  // writer has to notice that the kept 7 no longer belongs to the cell.
  ASSERT_TRUE(loaded->workbook.set_input(CellCoord{s, 2, 1}, "=SUBTOTAL(101,[Column3])+0").has_value());
  auto edited = write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(edited);
  auto edited_pkg = fmt_ooxml::Package::open(*edited);
  ASSERT_TRUE(edited_pkg);
  const std::string edited_sheet = test::part_of(*edited_pkg, "/xl/worksheets/sheet1.xml")->data;
  EXPECT_EQ(edited_sheet.find("<v>7</v>"), std::string::npos) << edited_sheet;
  EXPECT_NE(edited_sheet.find("<f>SUBTOTAL(101,[Column3])+0</f>"), std::string::npos) << edited_sheet;
}

// A formula that calls a function the program does not have shows and saves
// the result the file stored, as do its readers, until its formula or a
// precedent changes; such a formula typed anew gives "#NAME?".
TEST(SaveDriver, UnknownFunctionsKeepTheStoredResultUntilRecomputed) {
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // B1, B2, C2 and the CONVERT cells call functions the program lacks. C1 uses a known operator on
  // such a result, so it can be computed from the kept "XIV". B3 and B4 share one formula, with
  // the second cell holding just a reference to it. B5 is the counterexample: SUM is known, and
  // its stored 99 is wrong on purpose.
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData>
<row r="1"><c r="A1"><v>14</v></c><c r="B1" t="str"><f>ROMAN(A1)</f><v>XIV</v></c><c r="C1" t="str"><f>B1&amp;"!"</f><v>XIV!</v></c></row>
<row r="2"><c r="B2" t="str"><f>_xlfn.BASE(5,2)</f><v>101</v></c><c r="C2" t="e"><f>BESSELJ(1,1)</f><v>#NUM!</v></c></row>
<row r="3"><c r="A3"><v>1</v></c><c r="B3"><f t="shared" ref="B3:B4" si="0">CONVERT(A3,"m","km")</f><v>0.001</v></c></row>
<row r="4"><c r="A4"><v>2</v></c><c r="B4"><f t="shared" si="0"/><v>0.002</v></c></row>
<row r="5"><c r="B5"><f>SUM(A1)</f><v>99</v></c></row>
</sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  auto at = [&](std::uint32_t row, std::uint32_t col) { return CellCoord{s, row, col}; };
  const ef::Value name_error = ef::Value::from_error(ef::ErrorKind::Name);
  // B5 shows 14, the value of A1, and not the stored 99: a stored result stands in just where the
  // program cannot compute. The error stored for BESSELJ is kept like any other result, as #NUM!
  // and not #NAME?.
  const std::pair<CellCoord, ef::Value> shown[] = {
      {at(0, 1), ef::Value::from_text("XIV")},   {at(0, 2), ef::Value::from_text("XIV!")},
      {at(1, 1), ef::Value::from_text("101")},   {at(1, 2), ef::Value::from_error(ef::ErrorKind::Num)},
      {at(2, 1), ef::Value::number(0.001)},      {at(3, 1), ef::Value::number(0.002)},
      {at(4, 1), ef::Value::number(14)}};
  for (const auto& [cell, value] : shown) EXPECT_EQ(wb.value(cell), value) << cell.row << "," << cell.col;

  // Saves the workbook as it is at the time of the call, with the context of the load, so one
  // helper serves before and after the edits. The text is copied out because the package ends
  // here.
  auto sheet_of = [&] {
    auto bytes = write_with_context(wb, loaded->context);
    EXPECT_TRUE(bytes);
    auto pkg = fmt_ooxml::Package::open(*bytes);
    EXPECT_TRUE(pkg);
    return std::string(test::part_of(*pkg, "/xl/worksheets/sheet1.xml")->data);
  };
  const std::string saved = sheet_of();
  for (const std::string_view c : {"<f>ROMAN(A1)</f><v>XIV</v>", "<f>_xlfn.BASE(5,2)</f><v>101</v>",
                                   "<f>BESSELJ(1,1)</f><v>#NUM!</v>", "<v>0.002</v>", "<f>B1&amp;\"!\"</f><v>XIV!</v>"}) {
    EXPECT_NE(saved.find(c), std::string::npos) << c << " in " << saved;
  }

  // A precedent changes: the formula and its reader are computed; the other
  // formulas keep theirs. A formula entered again, even unchanged, is computed.
  ASSERT_TRUE(wb.set_input(at(0, 0), "15").has_value());
  // The same formula as before, entered again. Entering it counts as a change, so the stored "101"
  // is dropped, while the untouched C2 keeps its #NUM!.
  ASSERT_TRUE(wb.set_input(at(1, 1), "=_xlfn.BASE(5,2)").has_value());
  ASSERT_TRUE(wb.set_input(at(5, 1), "=ROMAN(3)").has_value());
  // Changing A1 reaches B1 and through it C1, so both show #NAME?. B4 reads A4, which was not
  // touched, and keeps 0.002. B6 is a new formula that never had a stored result.
  const std::pair<CellCoord, ef::Value> after[] = {
      {at(0, 1), name_error}, {at(0, 2), name_error}, {at(1, 1), name_error},
      {at(1, 2), ef::Value::from_error(ef::ErrorKind::Num)}, {at(3, 1), ef::Value::number(0.002)},
      {at(5, 1), name_error}};
  for (const auto& [cell, value] : after) EXPECT_EQ(wb.value(cell), value) << cell.row << "," << cell.col;
  const std::string edited = sheet_of();
  // The writer still gets the context of the load, so the old results must not come back through
  // it. The value of C2 has to be there still, since nothing it depends on changed.
  EXPECT_EQ(edited.find("<v>XIV</v>"), std::string::npos) << edited;
  EXPECT_EQ(edited.find("<v>101</v>"), std::string::npos) << edited;
  EXPECT_NE(edited.find("<v>#NUM!</v>"), std::string::npos) << edited;
}

// A file written without dynamic arrays goes back in that form: formulas
// whose intersection the file left implicit stay so (no "_xlfn.SINGLE" that
// readers without dynamic arrays cannot compute), an explicit one stays,
// and the sheet's default column width as digits and the rows' heights
// come back as read.
TEST(SaveDriver, LegacyFormulasAndSizesGoBackAsRead) {
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // The formulas cover both ways of writing an intersection. In A:A&"/"&B:B it is implied by the
  // position of the cell; in SUM(_xlfn.SINGLE(D1:D3)) it must be spelled out, because SUM takes a
  // whole range. The row heights are one above, one equal to and one slightly above the default of
  // 15.
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetFormatPr baseColWidth="10" defaultRowHeight="15"/><sheetData>
<row r="1" ht="30"><c r="C1"><f>SUM(_xlfn.SINGLE(D1:D3))</f><v>0</v></c><c r="E1" t="str"><f>A:A&amp;"/"&amp;B:B</f><v>/</v></c></row>
<row r="2" ht="15"><c r="A2"><f t="shared" ref="A2:A3" si="0">D:D+1</f><v>1</v></c><c r="C2"><f>IF(D1:D3&gt;0,1,2)</f><v>2</v></c></row>
<row r="3" ht="18.75"><c r="A3"><f t="shared" si="0"/><v>1</v></c><c r="C3"><f>INDEX(D1:D3,1)+_xlfn.SINGLE(D1:D3)</f><v>0</v></c></row>
</sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  const SheetId s = loaded->workbook.sheets().front().first;
  // The file gives the width as 10 digits and no defaultColWidth. The value agrees with the
  // format's width rule for digits 7 pixels wide: (10 * 7 + 5) / 7, cut to 256ths, is 2742 / 256 =
  // 10.7109375. The save then writes both attributes.
  EXPECT_EQ(loaded->workbook.sheet_format(s).default_col_width, 10.7109375);
  const std::string bytes = saved(loaded->workbook, loaded->context);
  const std::string sheet = test::part_of(open(bytes), "/xl/worksheets/sheet1.xml")->data;
  // The two cells of the shared formula go back with a formula each; D:D+1 has no row to shift, so
  // both texts are the same. In C3 the explicit SINGLE is dropped, since a range added to a number
  // is intersected in this form anyway, while inside SUM it stays because it changes the result.
  for (const std::string_view want :
       {R"(<sheetFormatPr baseColWidth="10" defaultColWidth="10.7109375" defaultRowHeight="15"/>)",
        R"(<row r="1" ht="30" customHeight="1">)", R"(<row r="3" ht="18.75" customHeight="1">)",
        R"(<c r="E1" t="str"><f>A:A&amp;"/"&amp;B:B</f><v>/</v></c>)", "<f>SUM(_xlfn.SINGLE(D1:D3))</f>",
        R"(<c r="A2"><f>D:D+1</f>)", R"(<c r="A3"><f>D:D+1</f>)", "<f>IF(D1:D3&gt;0,1,2)</f>",
        "<f>INDEX(D1:D3,1)+D1:D3</f>"})
    EXPECT_NE(sheet.find(want), std::string::npos) << want << " in " << sheet;
  // Row 2 has the default height of 15, so no height is written for it. The other texts would mean
  // that an intersection was spelled out which the file had left implied, or that a formula was
  // turned into a dynamic array.
  for (const std::string_view lost : {"cm=", R"(<row r="2" ht)", "SINGLE(A:A)", "SINGLE(D:D)"})
    EXPECT_EQ(sheet.find(lost), std::string::npos) << lost << " in " << sheet;
  // Read back, the same workbook, and the same file again.
  auto again = read::read_with_context(bytes);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(test::full_snapshot(again->workbook), test::full_snapshot(loaded->workbook));
  EXPECT_EQ(saved(again->workbook, again->context), bytes);
}

// A dynamic-array formula of a function the program does not have keeps
// the spill the file stored, which a reference to the spill reads; an
// empty text stored for such a function stays that text.
TEST(SaveDriver, UnknownArrayFunctionsKeepTheirStoredSpill) {
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // The spill J3:K5 has six cells, but K4 is missing from the file. A1 and C1 hold an empty text
  // in two spellings, <v></v> and <v/>, which mean the same. L1 reads the spill through its
  // anchor: 1 + 2 + 3 + 4 = 10, with the text in K3 left out by SUM.
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData>
<row r="1"><c r="A1" t="str"><f>ROMAN(0)</f><v></v></c><c r="B1" t="str"><f>A1&amp;"!"</f><v>!</v></c><c r="C1" t="str"><f>ROMAN(0)</f><v/></c><c r="L1"><f>SUM(_xlfn.ANCHORARRAY(J3))</f><v>10</v></c></row>
<row r="3"><c r="J3" cm="1"><f t="array" ref="J3:K5">_xlfn.TEXTSPLIT(A1,",")</f><v>1</v></c><c r="K3" t="str"><v>a</v></c></row>
<row r="4"><c r="J4"><v>2</v></c></row>
<row r="5"><c r="J5"><v>3</v></c><c r="K5"><v>4</v></c></row>
</sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  auto at = [&](std::uint32_t row, std::uint32_t col) { return CellCoord{s, row, col}; };
  // A1 and C1 have to be empty texts and not empty cells. The cells of the spill show the stored
  // values although the formula in J3 cannot be computed.
  const std::pair<CellCoord, ef::Value> shown[] = {
      {at(0, 0), ef::Value::from_text("")}, {at(0, 1), ef::Value::from_text("!")},
      {at(0, 2), ef::Value::from_text("")}, {at(2, 9), ef::Value::number(1)},
      {at(2, 10), ef::Value::from_text("a")}, {at(4, 9), ef::Value::number(3)},
      {at(4, 10), ef::Value::number(4)}, {at(0, 11), ef::Value::number(10)}};
  for (const auto& [cell, value] : shown) EXPECT_EQ(wb.value(cell), value) << cell.row << "," << cell.col;
  const std::string bytes = saved(wb, loaded->context);
  // The package is a temporary that ends with this statement, so the part's text is copied, not
  // bound by reference.
  const std::string sheet = test::part_of(open(bytes), "/xl/worksheets/sheet1.xml")->data;
  // Both spellings of the empty text are written as <v></v>. The spill's other cells are written
  // as plain values, and the range on J3 is what ties them to the formula when the file is read
  // again.
  for (const std::string_view want :
       {R"(<c r="A1" t="str"><f>ROMAN(0)</f><v></v></c>)", R"(<c r="C1" t="str"><f>ROMAN(0)</f><v></v></c>)",
        R"(<c r="J3" cm="1"><f t="array" ref="J3:K5">_xlfn.TEXTSPLIT(A1,",")</f><v>1</v></c>)",
        R"(<c r="J4"><v>2</v></c>)", R"(<c r="K5"><v>4</v></c>)",
        "<f>SUM(_xlfn.ANCHORARRAY(J3))</f><v>10</v>"})
    EXPECT_NE(sheet.find(want), std::string::npos) << want << " in " << sheet;
  auto again = read::read_with_context(bytes);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(test::full_snapshot(again->workbook), test::full_snapshot(wb));
  EXPECT_EQ(saved(again->workbook, again->context), bytes);
  // Computed again, the formula has no spill left.
  ASSERT_TRUE(wb.set_input(at(0, 0), "x").has_value());
  // J3 reads A1, so the new input makes it compute and give #NAME?. The stored spill goes with the
  // old result, which leaves J4 empty again.
  EXPECT_EQ(wb.value(at(2, 9)), ef::Value::from_error(ef::ErrorKind::Name));
  EXPECT_EQ(wb.value(at(3, 9)), ef::Value());
}

// Links to other workbooks are kept as read: their parts with the
// relationships that lead to the other workbook, the names that refer into
// them, and the formulas that do over the results the file stored (nothing
// is fetched), until the cell is edited.
TEST(SaveDriver, LinksToOtherWorkbooksAreKeptAsRead) {
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"
                    R"(<externalReferences><externalReference r:id="rId9"/></externalReferences>)"
                    R"(<definedNames><definedName name="Codes">[1]Codelist!$A$2:$A$11012</definedName>)"
                    R"(<definedName name="Own" localSheetId="0">S!$A$1</definedName></definedNames>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId9", "externalLink", "externalLinks/externalLink1.xml"}});
  // Kept in a variable because the saved part is compared with it whole: the link part has to come
  // back byte for byte.
  const std::string link =
      R"(<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><externalBook r:id="rId1">)"
      R"(<sheetNames><sheetName val="Codelist"/></sheetNames></externalBook></externalLink>)";
  b.part("/xl/externalLinks/externalLink1.xml",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml", link);
  b.rels("/xl/externalLinks/externalLink1.xml", {{"rId1", "externalLinkPath", "file:///C:/data/codes.xlsx", true}});
  // The two formulas name the other workbook by its index in brackets, once bare and once in
  // quotes. Both have stored results, "three" and 8, which cannot be computed from this file.
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData><row r="1"><c r="A1"><v>3</v></c>)"
                                       R"(<c r="B1" t="str"><f>VLOOKUP(A1,[1]Codelist!$A$2:$B$9,2,0)</f><v>three</v></c>)"
                                       R"(<c r="C1"><f>'[1]Codelist'!$C$1*2</f><v>8</v></c></row></sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  for (const auto& w : loaded->warnings) ADD_FAILURE() << w.text;
  Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  EXPECT_EQ(wb.value(CellCoord{s, 0, 1}), ef::Value::from_text("three"));
  EXPECT_EQ(wb.value(CellCoord{s, 0, 2}), ef::Value::number(8));

  auto parts_of = [&](const std::string& bytes) {
    auto pkg = fmt_ooxml::Package::open(bytes);
    EXPECT_TRUE(pkg);
    return std::move(*pkg);
  };
  auto bytes = write_with_context(wb, loaded->context);
  ASSERT_TRUE(bytes);
  const fmt_ooxml::Package pkg = parts_of(*bytes);
  const auto* saved_link = test::part_of(pkg, "/xl/externalLinks/externalLink1.xml");
  ASSERT_NE(saved_link, nullptr);
  EXPECT_EQ(saved_link->data, link);
  const auto* link_rels = pkg.relationships(*fmt_ooxml::PartName::make("/xl/externalLinks/externalLink1.xml"));
  ASSERT_NE(link_rels, nullptr);
  ASSERT_EQ(link_rels->size(), 1u);
  // The target is a file address outside the package. It has to stay marked as external, or it
  // would be taken for the name of a part.
  EXPECT_EQ(link_rels->list()[0].target, "file:///C:/data/codes.xlsx");
  EXPECT_TRUE(link_rels->list()[0].external);
  const std::string book_part = test::part_of(pkg, "/xl/workbook.xml")->data;
  const auto* book_rels = pkg.relationships(*fmt_ooxml::PartName::make("/xl/workbook.xml"));
  // The relationship is looked up by type because its id is the save's choice and need not be the
  // rId9 that was read. The externalReference element is then checked against the id found here.
  const auto* link_rel = book_rels->first_by_type(
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink");
  ASSERT_NE(link_rel, nullptr);
  EXPECT_EQ(link_rel->target, "externalLinks/externalLink1.xml");
  // The index [1] in formulas and names counts the externalReference entries, so their order
  // carries meaning. The element has to stand after the sheets and before the names.
  for (const std::string& want :
       {"</sheets><externalReferences><externalReference r:id=\"" + link_rel->id + "\"/></externalReferences>",
        std::string("<definedName name=\"Codes\">[1]Codelist!$A$2:$A$11012</definedName>"),
        std::string("<definedName name=\"Own\" localSheetId=\"0\">S!$A$1</definedName>")}) {
    EXPECT_NE(book_part.find(want), std::string::npos) << want << " in " << book_part;
  }
  const std::string sheet = test::part_of(pkg, "/xl/worksheets/sheet1.xml")->data;
  // A sheet of the other workbook goes back bare where its name allows.
  for (const std::string_view want : {R"(t="str"><f>VLOOKUP(A1,[1]Codelist!$A$2:$B$9,2,0)</f><v>three</v>)",
                                      R"(<f>[1]Codelist!$C$1*2</f><v>8</v>)"}) {
    EXPECT_NE(sheet.find(want), std::string::npos) << want << " in " << sheet;
  }
  // The same file from any number of rounds.
  auto again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  auto second = write_with_context(again->workbook, again->context);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *bytes);

  // An edited cell holds what was typed; the other keeps its formula.
  ASSERT_TRUE(wb.set_input(CellCoord{s, 0, 1}, "four").has_value());
  auto edited = write_with_context(wb, loaded->context);
  ASSERT_TRUE(edited);
  const std::string edited_sheet = test::part_of(parts_of(*edited), "/xl/worksheets/sheet1.xml")->data;
  // The typed text replaces the formula in B1 along with its stored result, while C1, which was
  // not edited, keeps both.
  EXPECT_EQ(edited_sheet.find("VLOOKUP"), std::string::npos) << edited_sheet;
  EXPECT_NE(edited_sheet.find(R"(<f>[1]Codelist!$C$1*2</f><v>8</v>)"), std::string::npos) << edited_sheet;
}

// Extension-list rules the program cannot read go back as read: an x14
// icon set, and an x14 list validation whose formula the model refuses;
// the validation it reads is written as its own.
TEST(SaveDriver, ExtensionRulesTheProgramCannotReadAreKeptAsRead) {
  // The piece declares the xm namespace itself, so it can be searched for in the saved sheet as
  // one unbroken text.
  const std::string icons =
      R"(<x14:conditionalFormatting xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">)"
      R"(<x14:cfRule type="iconSet" priority="1" id="{00000000-0000-0000-0000-00000000000Z}">)"
      R"(<x14:iconSet iconSet="3Triangles"><x14:cfvo type="percent"><xm:f>0</xm:f></x14:cfvo>)"
      R"(<x14:cfvo type="percent"><xm:f>33</xm:f></x14:cfvo><x14:cfvo type="percent"><xm:f>67</xm:f></x14:cfvo>)"
      R"(</x14:iconSet></x14:cfRule><xm:sqref>A1:A3</xm:sqref></x14:conditionalFormatting>)";
  // "1+" is no complete formula, which is why the model refuses this validation. It sits in the
  // same list as one that can be read, so the save has to join a kept rule and one of its own.
  const std::string refused =
      R"(<x14:dataValidation type="list"><x14:formula1><xm:f>1+</xm:f></x14:formula1><xm:sqref>D1</xm:sqref>)"
      R"(</x14:dataValidation>)";
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml",
          R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData><extLst>)"
          R"(<ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)"
          R"(<x14:conditionalFormattings>)" + icons + R"(</x14:conditionalFormattings></ext>)"
          R"(<ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)"
          R"(<x14:dataValidations count="2" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">)"
          R"(<x14:dataValidation type="list"><x14:formula1><xm:f>Other!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>C1</xm:sqref>)"
          R"(</x14:dataValidation>)" + refused + R"(</x14:dataValidations></ext></extLst>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  for (const auto& w : loaded->warnings) ADD_FAILURE() << w.text;
  // The model holds just the validation on C1. The refused one on D1 is carried by the context,
  // and neither is reported as a warning.
  EXPECT_EQ(loaded->workbook.validations(loaded->workbook.sheets().front().first).size(), 1u);
  auto bytes = write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(bytes);
  auto pkg = fmt_ooxml::Package::open(*bytes);
  ASSERT_TRUE(pkg);
  const std::string sheet = test::part_of(*pkg, "/xl/worksheets/sheet1.xml")->data;
  // The count of 2 is the one written from the model plus the one kept as read; a count of the
  // model's alone would be 1. The two kept pieces are compared as whole texts.
  for (const std::string& want : {icons, refused, std::string(R"(<x14:dataValidations count="2")"),
                                  std::string("<xm:f>Other!$A$1:$A$3</xm:f>")}) {
    EXPECT_NE(sheet.find(want), std::string::npos) << want << " in " << sheet;
  }
  auto again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  for (const auto& w : again->warnings) ADD_FAILURE() << w.text;
  auto second = write_with_context(again->workbook, again->context);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *bytes);
}

// The cells of a worksheet part that carry "vm", as "A1:1 A3:2".
std::string value_indexes(const fmt_ooxml::Package& pkg, std::string_view part) {
  const auto* p = test::part_of(pkg, part);
  if (!p) return "<no part>";
  std::string out;
  // Searches the text without parsing it. The space in "<c " keeps out col and cols, which start
  // with the same letter. For a cell with r="A1" and vm="1" the reference starts 4 characters
  // after " r=" with its quote is found and the index 5 after " vm=", which gives "A1:1". Cells
  // without vm are skipped, and a missing part gives "<no part>".
  for (std::size_t at = p->data.find("<c "); at != std::string::npos; at = p->data.find("<c ", at + 1)) {
    const std::string tag = p->data.substr(at, p->data.find('>', at) - at);
    const std::size_t vm = tag.find(" vm=\"");
    if (vm == std::string::npos) continue;
    const std::size_t r = tag.find(" r=\"") + 4;
    if (!out.empty()) out += ' ';
    out += tag.substr(r, tag.find('"', r) - r) + ":" + tag.substr(vm + 5, tag.find('"', vm + 5) - vm - 5);
  }
  return out;
}

// Pictures in cells show over their cells and go back into them, with the
// rich values and images as read, while each cell holds the value the file
// stored: a cell given other content keeps its picture over it as a
// picture of the sheet; a row inserted above moves picture and "vm"
// together; a deleted row takes its picture along; a "#CALC!" saved beside
// them points at an error value after the kept ones.
TEST(SaveDriver, PicturesInCellsGoBackIntoTheirCells) {
  if (corpus::dir().empty()) GTEST_SKIP() << "no shared corpus";
  const std::string original = corpus::bytes_of(corpus::dir() / "excel-reference" / "embed_image13.xlsx");
  auto loaded = read::read_with_context(original);
  ASSERT_TRUE(loaded) << loaded.error().text();
  Workbook& wb = loaded->workbook;
  const auto sheets = wb.sheets();
  ASSERT_EQ(sheets.size(), 3u);
  // One notice is expected for each of the three sheets, not for each picture.
  std::size_t noted = 0;
  for (const auto& w : loaded->warnings) noted += w.code == "xlsx.sheet.cellPictures" ? 1 : 0;
  EXPECT_EQ(noted, 3u);
  // Pairs of the value index and the image's size in bytes, in the order of the sheet's pictures.
  // The size stands in for the image itself when two workbooks are compared.
  const auto images = [](const Workbook& book, SheetId sheet) {
    std::vector<std::pair<std::uint32_t, std::size_t>> out;  // vm, image size
    for (const auto& p : book.pictures(sheet)) out.emplace_back(p.cell_value, p.media.bytes().size());
    return out;
  };
  const auto first = images(wb, sheets[0].first);
  ASSERT_EQ(first.size(), 3u);
  for (const auto& [vm, size] : first) EXPECT_GT(size, 0u) << vm;

  auto bytes = write_with_context(wb, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  fmt_ooxml::Package pkg = open(*bytes);
  // The index points at a value shared by the whole workbook and not at the n-th picture of a
  // sheet: the sheets use the same three values in different orders. Because the pictures are
  // inside cells, no drawing part is written.
  EXPECT_EQ(value_indexes(pkg, "/xl/worksheets/sheet1.xml"), "A1:1 A3:2 A5:3");
  EXPECT_EQ(value_indexes(pkg, "/xl/worksheets/sheet2.xml"), "A1:3 A3:1 A5:2");
  EXPECT_EQ(test::part_of(pkg, "/xl/drawings/drawing1.xml"), nullptr);
  const auto rels = rels_of(pkg, "/xl/richData/richValueRel.xml");
  ASSERT_EQ(rels.size(), 3u);
  // Targets are relative to /xl/richData, so "../media/..." loses its two dots and gets "/xl" in
  // front to become a part name.
  for (const auto& [id, target] : rels) EXPECT_NE(test::part_of(pkg, "/xl" + target.substr(2)), nullptr) << target;
  auto again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(images(again->workbook, again->workbook.sheets()[i].first), images(wb, sheets[i].first)) << i;

  const SheetId s1 = sheets[0].first;
  // The new top row moves the pictures from A1, A3 and A5 to A2, A4 and A6. The number then typed
  // into A4 takes the second cell's value, and deleting the row at index 5, which is row 6,
  // removes the third picture. Two pictures are left.
  ASSERT_TRUE(wb.insert_rows(s1, 0, 1));
  input(wb, s1, "A4", "7");
  ASSERT_TRUE(wb.delete_rows(s1, 5, 1));
  EXPECT_EQ(wb.pictures(s1).size(), 2u);
  // No cell of C1:C2 is above 1, so FILTER has nothing to return and gives #CALC!. That error also
  // needs a value index, and it has to follow the three that are kept.
  input(wb, sheets[2].first, "B1", "=FILTER(C1:C2,C1:C2>1)");
  bytes = write_with_context(wb, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  pkg = open(*bytes);
  // On the first sheet just A2 still has its picture in the cell; the one over A4 is now in the
  // sheet's drawing. On the third sheet the error in B1 gets index 4, and the indexes of the
  // pictures around it stay unchanged.
  EXPECT_EQ(value_indexes(pkg, "/xl/worksheets/sheet1.xml"), "A2:1");
  EXPECT_EQ(value_indexes(pkg, "/xl/worksheets/sheet3.xml"), "A1:2 B1:4 A3:3 A5:1");
  const std::string drawing = test::part_of(pkg, "/xl/drawings/drawing1.xml")->data;
  EXPECT_NE(drawing.find("<xdr:pic>"), std::string::npos) << drawing;
  EXPECT_NE(test::part_of(pkg, "/xl/metadata.xml")->data.find(R"(<valueMetadata count="4">)"), std::string::npos);
  again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  const SheetId a3 = again->workbook.sheets()[2].first;
  EXPECT_EQ(again->workbook.value(CellCoord{a3, 0, 1}).scalar(), ef::Value::from_error(ef::ErrorKind::Calc));
  EXPECT_EQ(images(again->workbook, a3).size(), 3u);
  const auto moved = images(again->workbook, again->workbook.sheets()[0].first);
  ASSERT_EQ(moved.size(), 2u);  // the one in its cell, the one over a cell given a number
  // One picture still has index 1, and the one over the number has 0, so the sum is 1 whichever
  // comes first.
  EXPECT_EQ(moved[0].first + moved[1].first, 1u);
}

// A chart sheet's header picture goes back with the header text that
// places it, its drawing and its image, and reads back the same.
TEST(SaveDriver, ChartSheetHeaderPicturesAreKept) {
  if (corpus::dir().empty()) GTEST_SKIP() << "no shared corpus";
  auto loaded = read::read_with_context(corpus::bytes_of(corpus::dir() / "excel-reference" / "chartsheet10.xlsx"));
  ASSERT_TRUE(loaded) << loaded.error().text();
  std::vector<std::string> codes;
  for (const auto& w : loaded->warnings) codes.push_back(w.code);
  // The whole list is compared, so the header picture has to be the one thing this file gives a
  // warning about.
  EXPECT_EQ(codes, std::vector<std::string>{"xlsx.sheet.headerFooterPictures"});
  auto bytes = write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  fmt_ooxml::Package pkg = open(*bytes);
  const std::string chart_sheet = test::part_of(pkg, "/xl/chartsheets/sheet1.xml")->data;
  // In the chart sheet's element order, each standing alone with its namespaces.
  std::size_t at = 0;
  // Each search starts behind the last hit, so the loop checks the order and not just the presence
  // of the elements. The last text runs to the closing tag, which shows that legacyDrawingHF is
  // the final element. The &G in the header text marks where the picture goes; without it the kept
  // image would have no place.
  for (const std::string_view want : {"<pageSetup ", "<headerFooter ", "<oddHeader>&amp;C&amp;G</oddHeader>",
                                      "<drawing r:id=\"rId1\"/>", "<legacyDrawingHF ", " r:id=\"rId2\"/></chartsheet>"}) {
    const std::size_t found = chart_sheet.find(want, at);
    ASSERT_NE(found, std::string::npos) << want << " after " << at << " in " << chart_sheet;
    at = found + want.size();
  }
  const auto rels = rels_of(pkg, "/xl/chartsheets/sheet1.xml");
  ASSERT_EQ(rels.size(), 2u);
  // The first relationship is the chart's drawing and the second the header's. The target is
  // relative to /xl/chartsheets, so it becomes a part name by dropping the two dots, and the image
  // is then found the same way from that drawing.
  const std::string vml = "/xl" + rels[1].second.substr(2);
  ASSERT_NE(test::part_of(pkg, vml), nullptr) << vml;
  const auto image = rels_of(pkg, vml);
  ASSERT_EQ(image.size(), 1u);
  EXPECT_NE(test::part_of(pkg, "/xl" + image[0].second.substr(2)), nullptr);
  auto again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*write_with_context(again->workbook, again->context), *bytes);
}

// An old macro sheet is kept as read in its place in the sheet list, named
// in a warning and not shown: the sheets around it keep their ids and the
// positions after it count it; a sheet of its name added since pushes it
// to another name.
TEST(SaveDriver, MacroSheetsAreKeptInTheirPlace) {
  // The file comes from the source tree and not from the shared corpus, so the test is not skipped
  // when the corpus is absent. Without the variable the path starts at the current directory.
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const std::string original = corpus::bytes_of(std::filesystem::path(src ? src : ".") / "fmt-xlsx" / "tests" /
                                                "files" / "macro_sheet.xlsm");
  ASSERT_FALSE(original.empty());
  auto loaded = read::read_with_context(original);
  ASSERT_TRUE(loaded) << loaded.error().text();
  std::vector<std::string> texts;
  for (const auto& w : loaded->warnings) texts.push_back(w.text);
  EXPECT_EQ(texts, std::vector<std::string>{"macro sheet \"Macro1\" kept unchanged (read-only, not shown)"});
  Workbook& wb = loaded->workbook;
  ASSERT_EQ(wb.sheets().size(), 2u);
  const SheetId last = wb.sheets()[1].first;
  // The last sheet is second in the model but third in the file, where the macro sheet stands
  // between the two. The active tab and the scope of the name "Here" are both positions, so both
  // have to be counted in the file's list.
  wb.active = last;
  ASSERT_TRUE(wb.define_name(DefinedName::make("Here", NameScope::sheet_scope(last), "'A & B'!$A$1")).has_value());

  const auto macro_part = [](const fmt_ooxml::Package& pkg) -> std::string {
    for (const auto& [name, part] : pkg.parts())
      if (part.content_type == "application/vnd.ms-excel.macrosheet+xml") return part.data;
    return "<none>";
  };
  auto bytes = write_with_context(wb, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  fmt_ooxml::Package pkg = open(*bytes);
  const std::string book_part = test::part_of(pkg, "/xl/workbook.xml")->data;
  // Place and number are independent here. The model's sheets are numbered first, 1 and 2, and the
  // kept sheet takes the next number, 3, while standing second in the list. The ids of the other
  // sheets thus do not depend on it.
  EXPECT_EQ(between(book_part, "<sheets>", "</sheets>"),
            R"(<sheets><sheet name="Start" sheetId="1" r:id="rId1"/><sheet name="Macro1" sheetId="3" r:id="rId3"/>)"
            R"(<sheet name="A &amp; B" sheetId="2" r:id="rId2"/></sheets>)");
  EXPECT_NE(book_part.find(R"(activeTab="2")"), std::string::npos) << book_part;
  EXPECT_NE(book_part.find(R"(<definedName name="Here" localSheetId="2">)"), std::string::npos) << book_part;
  EXPECT_EQ(macro_part(pkg), macro_part(open(original)));
  const auto rels = rels_of(pkg, "/xl/workbook.xml");
  EXPECT_NE(std::ranges::find(rels, std::pair<std::string, std::string>{"rId3", "macrosheets/kept1.xml"}), rels.end());
  auto again = read::read_with_context(*bytes);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->context.macro_sheets.size(), 1u);
  EXPECT_EQ(*write_with_context(again->workbook, again->context), *bytes);

  ASSERT_TRUE(wb.add_sheet("MACRO1").has_value());
  bytes = write_with_context(wb, loaded->context);
  ASSERT_TRUE(bytes);
  // "MACRO1" and "Macro1" differ only in letter case, which counts as the same name, so the kept
  // sheet gives way and becomes "Macro1 (2)". With three sheets in the model its number is now 4.
  // The raw string needs the delimiter x because its text contains a closing parenthesis followed
  // by a quote.
  EXPECT_NE(test::part_of(open(*bytes), "/xl/workbook.xml")->data.find(R"x(<sheet name="Macro1 (2)" sheetId="4")x"),
            std::string::npos);
}

// A sort state goes back where the file had it: inside the AutoFilter or
// after it; inside with no filter left, after where the filter was.
TEST(SaveDriver, SortStateGoesBackWhereItWasRead) {
  const std::string cells =
      R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row><row r="2"><c r="A2"><v>2</v></c></row>)"
      R"(<row r="3"><c r="A3"><v>1</v></c></row></sheetData>)";
  const std::string sort = R"(<sortState ref="A2:A3"><sortCondition ref="A2:A3"/></sortState>)";
  struct Case {
    std::string filter;  // as read
    bool drop_filter;
    std::string want;    // as saved
  };
  // The same sort state in three settings: inside the filter, after it, and inside a filter that
  // is removed before the save. In the third the state has lost the element around it and has to
  // be written right after the cells, where the filter would have stood.
  const Case cases[] = {
      {R"(<autoFilter ref="A1:A3">)" + sort + "</autoFilter>", false, R"(<autoFilter ref="A1:A3">)" + sort + "</autoFilter>"},
      {R"(<autoFilter ref="A1:A3"/>)" + sort, false, R"(<autoFilter ref="A1:A3"/>)" + sort},
      {R"(<autoFilter ref="A1:A3">)" + sort + "</autoFilter>", true, "</sheetData>" + sort},
  };
  for (const Case& c : cases) {
    book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
    b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
    b.sheet("/xl/worksheets/sheet1.xml", cells + c.filter);
    auto loaded = read::read_with_context(b.bytes());
    ASSERT_TRUE(loaded) << loaded.error().text();
    if (c.drop_filter) {
      // Removes the filter from the model but leaves the context of the load alone, which is
      // passed to the save as before. The sort state is not removed with the filter.
      ASSERT_TRUE(loaded->workbook.set_auto_filter(loaded->workbook.sheets().front().first, std::nullopt).has_value());
    }
    auto bytes = write_with_context(loaded->workbook, loaded->context);
    ASSERT_TRUE(bytes);
    auto pkg = fmt_ooxml::Package::open(*bytes);
    ASSERT_TRUE(pkg);
    const std::string sheet = test::part_of(*pkg, "/xl/worksheets/sheet1.xml")->data;
    EXPECT_NE(sheet.find(c.want), std::string::npos) << c.filter << "\n" << sheet;
  }
}

// Files of other programs, read by the part readers, saved and read again:
// the same model, and the second save gives the same bytes as the first.
TEST(SaveDriver, CorpusFilesSurviveSaveAndLoad) {
  const auto files = corpus::workbooks();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    // The context of the load is not kept here, so what is tested is how much the model carries on
    // its own. CorpusFilesSurviveLoadSaveLoad covers the same files with their context.
    const Workbook loaded = test::load_back(corpus::bytes_of(path));
    const std::string first = saved(loaded);
    const Workbook again = test::load_back(first);
    // The comparison starts from the loaded model and not from the original bytes, since another
    // program may write the same content differently. Legacy marks are included, because both
    // sides come from a load.
    EXPECT_EQ(test::full_snapshot(again), test::full_snapshot(loaded));
    EXPECT_EQ(saved(again), first);
  }
}

}  // namespace
}  // namespace fmt_xlsx::write
