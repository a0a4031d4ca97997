// Whole files through the load driver: what ends a load, the sheets it
// registers and how they are shown, names, links, the context it keeps and
// the parts it reports as dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "as_read_book.h"
#include "book_builder.h"
#include "corpus.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "zip_builder.h"

namespace fmt_xlsx {
namespace {

using book_test::Book;
using engine_formula::CellCoord;
using engine_formula::Value;

constexpr std::string_view kStyles = R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>
<fonts count="2"><font><sz val="10"/><name val="Arial"/></font><font><b/><sz val="10"/><name val="Arial"/></font></fonts>
<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>
<cellXfs count="2"><xf numFmtId="0" fontId="0"/><xf numFmtId="164" fontId="1" applyNumberFormat="1"/></cellXfs>
<tableStyles count="1"><tableStyle name="Mine"/></tableStyles></styleSheet>)";
constexpr std::string_view kTheme = R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="T"><a:themeElements><a:clrScheme name="Mine"><a:dk1><a:srgbClr val="111111"/></a:dk1></a:clrScheme></a:themeElements></a:theme>)";

std::vector<std::string> texts(const Loaded& l) {
  std::vector<std::string> out;
  for (const auto& w : l.warnings) out.push_back(w.text);
  return out;
}

std::string value_of(const Workbook& wb, SheetId s, std::uint32_t r, std::uint32_t c) {
  return wb.value(CellCoord{s, r, c}).debug();
}

// A workbook of three sheets with every workbook-level fact the load
// applies, a theme, styles, shared strings, names, links and stray parts.
Book full_book() {
  Book b(R"(<workbookPr/><bookViews><workbookView activeTab="2"/></bookViews>
<workbookProtection lockStructure="1"/>
<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Gone" sheetId="2" r:id="rId9"/>
<sheet name="Calc" sheetId="3" r:id="rId2" state="hidden"/></sheets>
<definedNames><definedName name="Rate">Data!$B$1</definedName>
<definedName name="_xlnm.Print_Area" localSheetId="2">Calc!$A$1:$B$2</definedName>
<definedName name="_xlnm._FilterDatabase" localSheetId="7" hidden="1">Data!$A$1</definedName>
<definedName name="Lost" localSheetId="1">Data!$A$1</definedName>
<definedName name="Slicer_Region">#N/A</definedName></definedNames>
<calcPr calcMode="manual" fullCalcOnLoad="1"/>
<extLst><ext><x14:slicerCaches xmlns:x14="x14"><x14:slicerCache r:id="rId7"/></x14:slicerCaches></ext></extLst>)");
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "worksheet", "worksheets/sheet2.xml"},
                              {"rId3", "styles", "styles.xml"},
                              {"rId4", "sharedStrings", "sharedStrings.xml"},
                              {"rId5", "theme", "theme/theme1.xml"},
                              {"rId7", "http://schemas.microsoft.com/office/2007/relationships/slicerCache",
                               "slicerCaches/slicerCache1.xml"}});
  b.part("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml", std::string(kStyles));
  b.part("/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",
         "<sst><si><t>alpha</t></si><si><r><t>be</t></r><r><t>ta</t></r></si></sst>");
  b.part("/xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml", std::string(kTheme));
  b.part("/xl/slicerCaches/slicerCache1.xml", "application/vnd.ms-excel.slicerCache+xml",
         R"(<slicerCacheDefinition name="SLICER_region"/>)");
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>0.25</v></c>
<c r="C1" t="s"><v>1</v></c></row></sheetData>
<conditionalFormatting sqref="A1"><cfRule type="expression" priority="1"><formula>TRUE</formula></cfRule></conditionalFormatting>
<hyperlinks><hyperlink ref="A1" r:id="rIdL"/><hyperlink ref="C1" location="Calc!A1" display="go"/></hyperlinks>)");
  b.rels("/xl/worksheets/sheet1.xml", {{"rIdL", "hyperlink", "https://example.com/a", true}});
  b.sheet("/xl/worksheets/sheet2.xml",
          R"(<sheetData><row r="1"><c r="A1"><f>Rate*4</f><v>1</v></c></row></sheetData>)");
  b.part("/xl/calcChain.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml", "<calcChain/>");
  b.part("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml", "<coreProperties/>");
  b.part("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml", "<Properties/>");
  return b;
}

TEST(Load, WholeWorkbook) {
  auto loaded = read::read_with_context(full_book().bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  const Workbook& wb = loaded->workbook;

  const auto sheets = wb.sheets();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].second, "Data");
  EXPECT_EQ(sheets[1].second, "Calc");
  const SheetId data = sheets[0].first, calc = sheets[1].first;

  EXPECT_EQ(value_of(wb, data, 0, 0), Value::from_text("alpha").debug());
  EXPECT_EQ(value_of(wb, data, 0, 2), Value::from_text("beta").debug());
  EXPECT_EQ(wb.style(CellCoord{data, 0, 1}).number_format, "0.000");
  // Names are defined before the cells are read, so the formula finds its
  // name, and the one batch computes it (manual mode comes after).
  EXPECT_EQ(value_of(wb, calc, 0, 0), Value::number(1.0).debug());

  const auto names = wb.names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "Rate");
  EXPECT_EQ(names[1].name, "Print_Area");
  EXPECT_EQ(names[1].builtin, model_sheet::BuiltinName::PrintArea);
  EXPECT_EQ(names[1].scope, model_sheet::NameScope::sheet_scope(calc));

  const auto& links = wb.sheet_data(data).hyperlinks;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].target, model_sheet::LinkTarget(model_sheet::LinkTarget::Url{"https://example.com/a"}));
  EXPECT_EQ(links[1].target, model_sheet::LinkTarget(model_sheet::LinkTarget::Location{"Calc!A1"}));
  EXPECT_EQ(links[1].c0, 2u);
  EXPECT_EQ(links[1].display, "go");

  EXPECT_TRUE(wb.is_sheet_hidden(calc));
  EXPECT_FALSE(wb.is_sheet_very_hidden(calc));
  // The active tab names the third "sheet" element, which is "Calc", but a
  // hidden sheet is never the active one.
  EXPECT_EQ(wb.active, calc);
  EXPECT_EQ(wb.active_sheet(), data);
  ASSERT_TRUE(wb.protection);
  EXPECT_TRUE(wb.protection->lock_structure);
  EXPECT_EQ(wb.calc.mode, model_sheet::CalcMode::Manual);
  EXPECT_TRUE(wb.calc.full_calc_on_load);

  // The sheet's conditional format is read.
  ASSERT_EQ(wb.cf_rules(data).size(), 1u);
  EXPECT_EQ(wb.cf_rules(data)[0].kind, model_sheet::CfKind(model_sheet::CfKind::Expression{"TRUE"}));

  EXPECT_EQ(loaded->context.theme_bytes, std::string(kTheme));
  ASSERT_TRUE(loaded->context.color_scheme);
  EXPECT_EQ(loaded->context.color_scheme->name, "Mine");
  ASSERT_TRUE(loaded->context.default_font);
  EXPECT_EQ(loaded->context.default_font->font, core_model::FontFace::named("Arial"));

  // The custom table style is kept.
  ASSERT_EQ(wb.table_styles.custom.size(), 1u);
  EXPECT_EQ(wb.table_styles.custom[0].name, "Mine");

  EXPECT_EQ(texts(*loaded), (std::vector<std::string>{
                                "sheet \"Gone\" has no part; dropped",
                                "defined name \"Lost\": its sheet is missing; dropped",
                                // The slicer cache part is read (and counts as read) but names no source.
                                "/xl/slicerCaches/slicerCache1.xml: slicer cache without a name dropped",
                                "part /xl/calcChain.xml (application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml) dropped",
                            }));
}

struct FailCase {
  std::string label;
  std::function<std::string()> bytes;
  std::string error;
};

std::string with_sheet(std::string workbook_body, const std::function<void(Book&)>& more = {}) {
  Book b(std::move(workbook_body));
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId3", "styles", "styles.xml"},
                              {"rId4", "sharedStrings", "sharedStrings.xml"},
                              {"rId5", "theme", "theme/theme1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml", "<sheetData/>");
  if (more) more(b);
  return b.bytes();
}

// The head of an OLE compound file and a directory naming `streams` the way
// the format stores them (UTF-16LE, 128 bytes an entry).
std::string compound_file(const std::vector<std::string>& streams) {
  std::string out("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.resize(512, '\0');
  for (const std::string& name : streams) {
    std::string entry;
    for (const char c : name) {
      entry += c;
      entry += '\0';
    }
    entry.resize(128, '\0');
    out += entry;
  }
  return out;
}

constexpr std::string_view kOneSheet = R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)";

TEST(Load, WhatEndsTheLoad) {
  const std::vector<FailCase> cases{
      {"not an archive", [] { return std::string("PK not really"); }, "zip error"},
      {"encrypted: a compound file around the encrypted package",
       [] { return compound_file({"EncryptionInfo", "EncryptedPackage"}); },
       "unsupported: encrypted or password-protected workbook: such files cannot be opened"},
      {"a compound file without an encrypted package", [] { return compound_file({"Workbook"}); },
       "unsupported: OLE compound file (such as a legacy .xls workbook): only XLSX workbooks can be opened"},
      {"no officeDocument relationship",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("", {});
         return b.bytes();
       },
       "missing part: officeDocument relationship (xl/workbook.xml)"},
      {"workbook part missing",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("", {{"rId1", "officeDocument", "xl/book.xml"}});
         return b.bytes();
       },
       "missing part: /xl/book.xml"},
      {"workbook not well-formed", [] { return with_sheet("<sheets>"); }, "xml error in /xl/workbook.xml"},
      {"sheet without r:id", [] { return with_sheet(R"(<sheets><sheet name="S" sheetId="1"/></sheets>)"); },
       "malformed /xl/workbook.xml: <sheet> without name or r:id"},
      {"sheet name with a reference to U+0000",
       [] { return with_sheet(R"(<sheets><sheet name="a&#0;b" sheetId="1" r:id="rId1"/></sheets>)"); },
       "malformed /xl/workbook.xml: <sheet> name holds an unknown or invalid reference"},
      {"sheet r:id with an unknown entity",
       [] { return with_sheet(R"(<sheets><sheet name="S" sheetId="1" r:id="rId&x;"/></sheets>)"); },
       "malformed /xl/workbook.xml: <sheet> r:id holds an unknown or invalid reference"},
      {"1904 dates", [] { return with_sheet(std::string("<workbookPr date1904=\"true\"/>") + std::string(kOneSheet)); },
       "unsupported: date1904"},
      {"styles part missing", [] { return with_sheet(std::string(kOneSheet)); }, "missing part: /xl/styles.xml"},
      {"shared strings missing",
       [] {
         return with_sheet(std::string(kOneSheet), [](Book& b) {
           b.part("/xl/styles.xml", "application/xml", "<styleSheet/>");
         });
       },
       "missing part: /xl/sharedStrings.xml"},
      {"theme not well-formed",
       [] {
         return with_sheet(std::string(kOneSheet),
                           [](Book& b) { b.part("/xl/theme/theme1.xml", "application/xml", "<a:theme></b>"); });
       },
       "xml error in /xl/theme/theme1.xml"},
      {"worksheet part missing",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/nothere.xml"}});
         return b.bytes();
       },
       "missing part: /xl/worksheets/nothere.xml"},
      {"worksheet not well-formed",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
         b.part("/xl/worksheets/sheet1.xml", std::string(book_test::kSheetType), "<worksheet><sheetData></worksheet>");
         return b.bytes();
       },
       "xml error in /xl/worksheets/sheet1.xml"},
      {"two names equal but for case",
       [] {
         Book b(R"(<sheets><sheet name="Sales" r:id="rId1"/><sheet name="SALES" r:id="rId1"/></sheets>)");
         b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
         b.sheet("/xl/worksheets/sheet1.xml", "<sheetData/>");
         return b.bytes();
       },
       "sheet"},
      {"target escapes the package",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "../../x.xml"}});
         return b.bytes();
       },
       "target escapes the package root"},
      {"a sheet part that inflates a thousand times",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
         b.sheet("/xl/worksheets/sheet1.xml", "<sheetData/>" + std::string(std::size_t{17} << 20, ' '));
         return b.bytes();
       },
       "zip error: entry xl/worksheets/sheet1.xml inflates to "},
      {"strict relationship types only",
       [] {
         Book b{std::string(kOneSheet)};
         b.rels("", {{"rId1", "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument", "xl/workbook.xml"}});
         b.rels("/xl/workbook.xml",
                {{"rId1", "http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet", "worksheets/sheet1.xml"}});
         b.sheet("/xl/worksheets/sheet1.xml", "<sheetData/>");
         return b.bytes();
       },
       "malformed /xl/workbook.xml: no worksheets"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto loaded = read::read_with_context(c.bytes());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().text().find(c.error), std::string::npos) << loaded.error().text();
  }
}

// A worksheet's part that holds no worksheet (another root element, nothing
// at all) loads as an empty sheet and says so, naming the part; a worksheet
// whose elements carry a prefix is one.
TEST(Load, SheetPartsWithoutAWorksheetLoadEmptyWithAWarning) {
  const std::string cells = R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)";
  const std::string warned = "sheet \"S\": /xl/worksheets/sheet1.xml holds no worksheet; read as an empty sheet";
  struct Case {
    const char* desc;
    std::string part;
    std::vector<std::string> warnings;
    std::string a1;
  } cases[] = {
      {"another root element", R"(<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + cells + "</chartsheet>",
       {warned}, Value().debug()},
      {"an empty part", "", {warned}, Value().debug()},
      {"a declaration and a comment", R"(<?xml version="1.0" encoding="UTF-8"?><!-- no sheet -->)", {warned},
       Value().debug()},
      {"a worksheet under a prefix",
       R"(<x:worksheet xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main"><x:sheetData><x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
       {}, Value::number(1).debug()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    Book b{std::string(kOneSheet)};
    b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
    b.part("/xl/worksheets/sheet1.xml", std::string(book_test::kSheetType), c.part);
    auto loaded = read::read_with_context(b.bytes());
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(texts(*loaded), c.warnings);
    EXPECT_EQ(value_of(loaded->workbook, loaded->workbook.sheets().front().first, 0, 0), c.a1);
  }
}

// Registration, visibility and the active tab, each over a few "sheet"
// elements and their relationships.
// Parts no reader could use are left out with a warning each, and the
// workbook loads: an Override that names no part, a part without a content
// type, a relationship without a target.
TEST(Load, UnusablePartsAreLeftOutAndTheLoadGoesOn) {
  Book b{std::string(kOneSheet)};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData><row r="1"><c r="A1"><v>5</v></c></row></sheetData>)");
  std::vector<zip_test::RawEntry> entries;
  std::string types = b.pkg.content_types().to_xml();
  types.insert(types.rfind("</Types>"), R"(<Override ContentType="application/xml"/>)");
  entries.emplace_back("[Content_Types].xml", types);
  std::string root = b.pkg.package_relationships()->to_xml();
  root.insert(root.rfind("</Relationships>"), R"(<Relationship Id="rId7" Type="x"/>)");
  entries.emplace_back("_rels/.rels", root);
  for (const auto& [name, part] : b.pkg.parts()) {
    entries.emplace_back(name.str().substr(1), part.data);
    if (const auto* rels = b.pkg.relationships(name)) entries.emplace_back(name.rels_part_name().substr(1), rels->to_xml());
  }
  entries.emplace_back("[trash]/0000.dat", "junk");
  auto loaded = read::read_with_context(zip_test::build(entries));
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->workbook.value(CellCoord{loaded->workbook.sheets().front().first, 0, 0}), Value::number(5));
  std::vector<std::string> unreadable;
  for (const auto& w : loaded->warnings) {
    if (w.code == "xlsx.package.partUnreadable") unreadable.push_back(w.text);
  }
  EXPECT_EQ(unreadable, (std::vector<std::string>{
                            "part [Content_Types].xml cannot be read; dropped (Override without PartName/ContentType)",
                            "part /_rels/.rels cannot be read; dropped (1 relationship(s) without Id/Type/Target)",
                            "part /[trash]/0000.dat cannot be read; dropped (no content type for part /[trash]/0000.dat)"}));
}

// Entities a part's document type declares are not expanded, and each part
// declaring some is named; a document type without entities says nothing.
TEST(Load, DeclaredEntitiesAreNamed) {
  Book b{std::string(kOneSheet)};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "sharedStrings", "sharedStrings.xml"}});
  constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  b.part("/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",
         fmt::format(R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY big "lots">]><sst xmlns="{}"><si><t>a&big;</t></si></sst>)",
                     kMain));
  b.part("/xl/worksheets/sheet1.xml", std::string(book_test::kSheetType),
         fmt::format(R"(<!DOCTYPE worksheet [<!ENTITY e "x">]><worksheet xmlns="{}"><sheetData><row r="1">)"
                     R"(<c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>b&e;</t></is></c></row></sheetData></worksheet>)",
                     kMain));
  b.part("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml",
         fmt::format(R"(<!DOCTYPE styleSheet><styleSheet xmlns="{}"/>)", kMain));
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  const auto sheet = loaded->workbook.sheets().front().first;
  EXPECT_EQ(loaded->workbook.value(CellCoord{sheet, 0, 0}), Value::from_text("a"));
  EXPECT_EQ(loaded->workbook.value(CellCoord{sheet, 0, 1}), Value::from_text("b"));
  std::vector<std::string> named;
  for (const auto& w : loaded->warnings)
    if (w.code == "xlsx.xml.entitiesIgnored") named.push_back(w.text);
  EXPECT_EQ(named, (std::vector<std::string>{
                       "/xl/worksheets/sheet1.xml: the entities its document type declares are not expanded; their "
                       "references are dropped",
                       "/xl/sharedStrings.xml: the entities its document type declares are not expanded; their "
                       "references are dropped"}));
}

// Link parts whose caches cannot serve a formula into them (not
// well-formed, a DDE link, sheets past the bound a workbook's links may
// add) leave the load as it was: no warning, the stored results shown, and
// once a precedent changes those formulas read "#REF!" while the sheets
// that were added read as cached.
TEST(Load, LinkCachesThatCannotServeLeaveTheStoredResults) {
  Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets><externalReferences>)"
         R"(<externalReference r:id="rId2"/><externalReference r:id="rId3"/><externalReference r:id="rId4"/>)"
         R"(</externalReferences>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "externalLink", "externalLinks/externalLink1.xml"},
                              {"rId3", "externalLink", "externalLinks/externalLink2.xml"},
                              {"rId4", "externalLink", "externalLinks/externalLink3.xml"}});
  const std::string type = "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
  const std::string ns = R"(<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  b.part("/xl/externalLinks/externalLink1.xml", type, ns + "<externalBook><sheetNames><sheetName val=\"A\"/>");
  b.part("/xl/externalLinks/externalLink2.xml", type, ns + R"(<ddeLink ddeService="x" ddeTopic="y"/></externalLink>)");
  std::string many = ns + "<externalBook><sheetNames>";
  for (int i = 0; i <= 10'000; ++i) many += "<sheetName val=\"S" + std::to_string(i) + "\"/>";
  many += R"(</sheetNames><sheetDataSet><sheetData sheetId="9999"><row r="1"><cell r="A1"><v>5</v></cell>)"
          R"(<cell><v>6</v></cell><cell r="B1" t="b"><v>maybe</v></cell></row></sheetData>)"
          R"(<sheetData sheetId="10000"><row r="1"><cell r="A1"><v>7</v></cell></row></sheetData>)"
          R"(<sheetData sheetId="99999"><row r="1"><cell r="A1"><v>8</v></cell></row></sheetData>)"
          R"(</sheetDataSet></externalBook></externalLink>)";
  b.part("/xl/externalLinks/externalLink3.xml", type, many);
  b.sheet("/xl/worksheets/sheet1.xml",
          R"(<sheetData><row r="1"><c r="A1"><f>[1]A!A1+A9</f><v>1</v></c><c r="B1"><f>[2]A!A1+A9</f><v>2</v></c>)"
          R"(<c r="C1"><f>[3]S0!A1+A9</f><v>3</v></c><c r="D1"><f>[3]S9999!A1+[3]S9999!B1+A9</f><v>4</v></c>)"
          R"(<c r="E1"><f>[3]S10000!A1+A9</f><v>9</v></c></row></sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  for (const auto& w : loaded->warnings) ADD_FAILURE() << w.text;
  model_sheet::Workbook& wb = loaded->workbook;
  const engine_formula::SheetId s = wb.sheets().front().first;
  for (std::uint32_t col = 0; col < 5; ++col)
    EXPECT_EQ(wb.value(CellCoord{s, 0, col}), Value::number(col < 4 ? col + 1 : 9)) << col;
  ASSERT_TRUE(wb.set_input(CellCoord{s, 8, 0}, "1"));
  const Value ref = Value::from_error(engine_formula::ErrorKind::Ref);
  const Value want[] = {ref, ref, Value::number(1), Value::number(6), ref};
  for (std::uint32_t col = 0; col < 5; ++col) EXPECT_EQ(wb.value(CellCoord{s, 0, col}), want[col]) << col;
}

TEST(Load, SheetsShownAndActive) {
  struct Case {
    std::string label;
    std::string sheets;
    std::vector<std::string> loaded;  // names, "!" before a hidden one
    std::optional<std::string> active;  // the stored active sheet's name
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases{
      {"external and foreign relationships skipped",
       R"(<sheet name="A" r:id="rExt"/><sheet name="B" r:id="rWs"/><sheet name="C" r:id="rPic"/><sheet name="D" r:id="rNone"/>)",
       {"B"}, "B",
       {"sheet \"A\" has no part; dropped", "sheet \"C\" is not a worksheet (image); dropped",
        "sheet \"D\" has no part; dropped"}},
      {"all hidden: the last stays shown",
       R"(<sheet name="A" r:id="rWs" state="hidden"/><sheet name="B" r:id="rWs" state="veryHidden"/><sheet name="C" r:id="rWs" state="hidden"/>)",
       {"!A", "!B", "C"}, "B", {"sheet \"C\": every sheet is hidden; this one is shown"}},
      {"chart sheets alone load", R"(<sheet name="Chart1" r:id="rCs"/>)", {"Chart1"}, std::nullopt,
       {"chart sheet \"Chart1\" has no chart"}},
      {"names other programs refuse are kept and reported",
       R"(<sheet name="a:b" r:id="rWs"/><sheet name="Quarterly results for the year 2024" r:id="rWs"/>)",
       {"a:b", "Quarterly results for the year 2024"}, "Quarterly results for the year 2024",
       {"sheet \"a:b\": the name is not valid in XLSX files; it is saved as \"a_b\"",
        "sheet \"Quarterly results for the year 2024\": the name is not valid in XLSX files; it is saved as "
        "\"Quarterly results for the year \""}},
      {"active tab on a skipped sheet", R"(<sheet name="A" r:id="rWs"/><sheet name="B" r:id="rExt"/>)", {"A"},
       std::nullopt, {"sheet \"B\" has no part; dropped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Book b("<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>" + c.sheets + "</sheets>");
    b.rels("/xl/workbook.xml", {{"rExt", "worksheet", "https://example.com/s.xml", true},
                                {"rWs", "worksheet", "worksheets/sheet1.xml"},
                                {"rPic", "image", "media/a.png"},
                                {"rCs", "chartsheet", "chartsheets/sheet1.xml"}});
    b.sheet("/xl/worksheets/sheet1.xml", "<sheetData/>");
    b.part("/xl/chartsheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml",
           "<chartsheet/>");
    auto loaded = read::read_with_context(b.bytes());
    ASSERT_TRUE(loaded) << loaded.error().text();
    std::vector<std::string> got;
    for (const auto& [id, name] : loaded->workbook.sheets())
      got.push_back((loaded->workbook.is_sheet_hidden(id) ? "!" : "") + name);
    EXPECT_EQ(got, c.loaded);
    std::optional<std::string> active;
    if (loaded->workbook.active) active = loaded->workbook.engine.sheet_name(*loaded->workbook.active).value_or("?");
    EXPECT_EQ(active, c.active);
    std::vector<std::string> warnings;
    for (const auto& w : loaded->warnings) {
      if (w.code != "xlsx.package.partDropped") warnings.push_back(w.text);
    }
    EXPECT_EQ(warnings, c.warnings);
  }
}

// A workbook without styles, strings or theme, and a theme relationship
// without its part: an empty context, no warning.
// Escapes are read once; a function the program does not know keeps its
// prefix; formulas over tables the file does not hold keep the results it
// stored (the program cannot compute them), in the display form.
TEST(Load, TextsFormulasAndResultsAsTheFileHadThem) {
  auto loaded = read::read_with_context(book_test::as_read_book().bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  const Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  const std::pair<std::uint32_t, std::string_view> texts[] = {
      {0, "_x0000_"}, {1, "_x005F_"}, {2, "__x0000__"}, {3, "A_x0041_"}};
  for (const auto& [row, text] : texts) EXPECT_EQ(wb.value(CellCoord{s, row, 0}), Value::from_text(std::string(text))) << row;
  auto formula = [&](std::uint32_t row) { return wb.formula_text(CellCoord{s, row, 1}).value_or(""); };
  EXPECT_EQ(formula(0), "=_xlfn.BASE(0,2)");
  EXPECT_EQ(wb.value(CellCoord{s, 0, 1}), Value::from_error(engine_formula::ErrorKind::Name));
  EXPECT_EQ(formula(1), "=XLOOKUP(1,C1:C2,C1:C2)");
  EXPECT_EQ(formula(4), "=LAMBDA(a,_xlop.b,IF(ISOMITTED(b),a/2,a*b))(A5)");
  EXPECT_EQ(wb.value(CellCoord{s, 4, 1}), Value::number(3));
  EXPECT_EQ(loaded->context.kept_results,
            (std::vector<KeptResult>{{s, 2, 1, "=SUBTOTAL(101,[Column3])", Value::number(7)},
                                     {s, 3, 1, "=Table1[@Name]", Value::from_text("_x0041_")}}));
}

TEST(Load, BareWorkbookGivesEmptyContext) {
  Book b{std::string(kOneSheet)};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId5", "theme", "theme/theme1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData><row r="2"><c r="B2"><v>7</v></c></row></sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->context, XlsxContext{});
  EXPECT_TRUE(loaded->warnings.empty());
  EXPECT_EQ(loaded->workbook.calc, (model_sheet::CalcSettings{model_sheet::CalcMode::Automatic, false, false}));
  const SheetId s = loaded->workbook.sheets().front().first;
  EXPECT_EQ(loaded->workbook.active, s);  // the first "sheet" element: tab 0
  EXPECT_EQ(value_of(loaded->workbook, s, 1, 1), Value::number(7).debug());
}

// A file hides rows under a filter without saying why: once the workbook is
// read, a hidden row the filter would show counts as hidden by the user, one
// it would hide stays hidden by the filter.
TEST(Load, FilteredRowsSettle) {
  Book b{std::string(kOneSheet)};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml",
          R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>k</t></is></c></row>)"
          R"(<row r="2" hidden="1"><c r="A2" t="inlineStr"><is><t>x</t></is></c></row>)"
          R"(<row r="3" hidden="1"><c r="A3" t="inlineStr"><is><t>y</t></is></c></row>)"
          R"(<row r="4"><c r="A4" t="inlineStr"><is><t>x</t></is></c></row></sheetData>)"
          R"(<autoFilter ref="A1:A4"><filterColumn colId="0"><filters><filter val="x"/></filters></filterColumn>)"
          R"(</autoFilter>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  const Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  EXPECT_TRUE(wb.row_info(s, 1).hidden);
  EXPECT_FALSE(wb.row_info(s, 1).filtered);
  EXPECT_TRUE(wb.row_info(s, 2).hidden);
  EXPECT_TRUE(wb.row_info(s, 2).filtered);
  EXPECT_FALSE(wb.row_info(s, 3).hidden);
}

}  // namespace
}  // namespace fmt_xlsx

namespace fmt_xlsx {
namespace {

// A file written by openpyxl, whose formulas carry no dynamic-array flag:
// the implicit intersection goes only where one value is expected, so an
// array-returning call or CHOOSE's ranges given to an argument that takes a
// range stay whole, while the formula's own result never spills.
TEST(Load, OpenpyxlLegacyFormulasIntersectOnlyWhereOneValueIsExpected) {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const auto path = std::filesystem::path(src ? src : ".") / "fmt-xlsx" / "tests" / "files" / "openpyxl_legacy_lookup.xlsx";
  auto loaded = read::read_with_context(corpus::bytes_of(path));
  ASSERT_TRUE(loaded) << loaded.error().text();
  const Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  struct Case {
    std::uint32_t row;
    std::string_view formula;
    Value value;
  };
  const Case cases[] = {
      {0, "=MATCH(3,SEQUENCE(5),0)", Value::number(3)},
      {1, "=VLOOKUP(3,SEQUENCE(3,2),2)", Value::number(4)},
      {2, "=SUM(CHOOSE(2,A9:A10,A9:A11))", Value::number(68)},
      {3, "=@SEQUENCE(3)", Value::number(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const auto* f = wb.content(CellCoord{s, c.row, 0}).if_formula();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text, c.formula);
    EXPECT_TRUE(f->legacy);
    EXPECT_EQ(wb.value(CellCoord{s, c.row, 0}), c.value);
  }
  EXPECT_FALSE(wb.engine.spill(CellCoord{s, 3, 0}).has_value());
}

// The reference operators of a legacy formula take their references whole:
// an intersection is the cell both share, and a union given where a
// reference is expected counts all its areas.
TEST(Load, LegacyReferenceOperatorsTakeTheirReferencesWhole) {
  Book b{std::string(kOneSheet)};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml",
          R"(<sheetData><row r="1"><c r="A1"><f>(C2:D3 D3:E4)</f><v>4</v></c><c r="H1"><v>3</v></c></row>)"
          R"(<row r="2"><c r="A2"><f>S!E:E S!11:11</f><v>6</v></c><c r="C2"><v>1</v></c><c r="D2"><v>2</v></c></row>)"
          R"(<row r="3"><c r="A3"><f>RANK(H1,(B5,B6:B7),1)</f><v>2</v></c><c r="D3"><v>4</v></c></row>)"
          R"(<row r="4"><c r="A4"><f>SUM((C2:D2,E4))</f><v>8</v></c><c r="E4"><v>5</v></c></row>)"
          R"(<row r="5"><c r="B5"><v>1</v></c></row><row r="6"><c r="B6"><v>3</v></c></row>)"
          R"(<row r="7"><c r="B7"><v>5</v></c></row><row r="11"><c r="E11"><v>6</v></c></row>)"
          R"(<row r="12"><c r="A12"><f>T(H12:J12)</f><v></v></c><c r="H12"><v>1</v></c><c r="I12"><v>2</v></c>)"
          R"(<c r="J12"><v>3</v></c></row>)"
          R"(<row r="13"><c r="H13"><v>1</v></c><c r="I13" t="str"><f>"abc"</f><v>abc</v></c></row>)"
          R"(<row r="14"><c r="I14"><f>T(H13:J13)</f><v></v></c><c r="J14"><f>T(I13:J13)</f><v>abc</v></c></row>)"
          R"(</sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  const Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  const double want[] = {4, 6, 2, 8};
  for (std::uint32_t r = 0; r < std::size(want); ++r) EXPECT_EQ(wb.value(CellCoord{s, r, 0}), Value::number(want[r])) << r;
  // T over a range answers for its first cell, wherever the formula stands.
  EXPECT_EQ(wb.value(CellCoord{s, 11, 0}), Value::from_text(""));
  EXPECT_EQ(wb.value(CellCoord{s, 13, 8}), Value::from_text(""));
  EXPECT_EQ(wb.value(CellCoord{s, 13, 9}), Value::from_text("abc"));
}

// A workbook whose cells hold "#VALUE!" with value metadata: vm n points at
// the n-th rich value of `values` (an "_error" of structure 0, whose keys
// list "subType" before "errorType", or a picture of structure 1).
std::string rich_error_book(std::string_view cells, std::string_view values) {
  Book b{std::string(kOneSheet)};
  b.rels("/xl/workbook.xml",
         {{"rId1", "worksheet", "worksheets/sheet1.xml"},
          {"rId4", "sheetMetadata", "metadata.xml"},
          {"rId6", "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValue", "richData/rdrichvalue.xml"},
          {"rId7", "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueStructure",
           "richData/rdrichvaluestructure.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml", "<sheetData><row r=\"1\">" + std::string(cells) + "</row></sheetData>");
  std::string meta =
      R"(<metadata xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:xlrd="http://schemas.microsoft.com/office/spreadsheetml/2017/richdata">)"
      R"(<metadataTypes count="2"><metadataType name="XLDAPR"/><metadataType name="XLRICHVALUE"/></metadataTypes>)"
      R"(<futureMetadata name="XLRICHVALUE" count="3">)";
  for (int i = 0; i < 3; ++i)
    meta += fmt::format(R"(<bk><extLst><ext uri="{{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}}"><xlrd:rvb i="{}"/></ext></extLst></bk>)", i);
  meta += R"(</futureMetadata><valueMetadata count="3"><bk><rc t="2" v="0"/></bk><bk><rc t="2" v="1"/></bk>)"
          R"(<bk><rc t="2" v="2"/></bk></valueMetadata></metadata>)";
  b.part("/xl/metadata.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml", meta);
  b.part("/xl/richData/rdrichvalue.xml", "application/vnd.ms-excel.rdrichvalue+xml",
         R"(<rvData xmlns="http://schemas.microsoft.com/office/spreadsheetml/2017/richdata">)" + std::string(values) +
             "</rvData>");
  b.part("/xl/richData/rdrichvaluestructure.xml", "application/vnd.ms-excel.rdrichvaluestructure+xml",
         R"(<rvStructures xmlns="http://schemas.microsoft.com/office/spreadsheetml/2017/richdata" count="2">)"
         R"(<s t="_error"><k n="subType" t="i"/><k n="errorType" t="i"/></s>)"
         R"(<s t="_localImage"><k n="_rvRel:LocalImageIdentifier" t="i"/></s></rvStructures>)");
  return b.bytes();
}

std::vector<std::string> dropped_parts(const Loaded& l) {
  std::vector<std::string> out;
  for (const auto& w : l.warnings) {
    if (w.code == "xlsx.package.partDropped") out.push_back(w.params.at("part"));
  }
  return out;
}

constexpr std::string_view kRichCells =
    R"(<c r="A1" t="e" vm="1"><v>#VALUE!</v></c><c r="B1" t="e" vm="2"><v>#VALUE!</v></c>)"
    R"(<c r="C1" t="e"><v>#VALUE!</v></c><c r="D1" t="e" vm="9"><v>#VALUE!</v></c>)"
    R"(<c r="E1" t="e" vm="1"><v>#N/A</v></c><c r="F1" t="e" vm="3"><v>#VALUE!</v></c>)";

// "#VALUE!" with a rich error of type 13 behind its "vm" is "#CALC!"; a save
// keeps the error the same way. Parts that also hold other rich values stay
// reported as not read.
TEST(Load, RichErrorValuesOfCells) {
  using engine_formula::ErrorKind;
  const std::string bytes = rich_error_book(kRichCells, R"(<rv s="0"><v>0</v><v>13</v></rv>)"
                                                        R"(<rv s="0"><v>0</v><v>8</v></rv><rv s="1"><v>0</v></rv>)");
  auto loaded = read::read_with_context(bytes);
  ASSERT_TRUE(loaded) << loaded.error().text();
  const Workbook& wb = loaded->workbook;
  const SheetId s = wb.sheets().front().first;
  const std::vector<Value> want{Value::from_error(ErrorKind::Calc),  Value::from_error(ErrorKind::Value),
                                Value::from_error(ErrorKind::Value), Value::from_error(ErrorKind::Value),
                                Value::from_error(ErrorKind::NA),    Value::from_error(ErrorKind::Value)};
  for (std::uint32_t c = 0; c < want.size(); ++c) EXPECT_EQ(wb.value(CellCoord{s, 0, c}), want[c]) << c;
  EXPECT_EQ(dropped_parts(*loaded),
            (std::vector<std::string>{"/xl/richData/rdrichvalue.xml", "/xl/richData/rdrichvaluestructure.xml"}));

  auto saved = write::write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(saved) << saved.error().text();
  auto pkg = fmt_ooxml::Package::open(*saved);
  ASSERT_TRUE(pkg);
  const std::string& sheet = pkg->part(*fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml"))->data;
  EXPECT_NE(sheet.find(R"(<c r="A1" t="e" vm="1"><v>#VALUE!</v></c>)"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<c r="B1" t="e"><v>#VALUE!</v></c>)"), std::string::npos) << sheet;
  auto back = read::read_with_context(*saved);
  ASSERT_TRUE(back) << back.error().text();
  for (std::uint32_t c = 0; c < want.size(); ++c) EXPECT_EQ(back->workbook.value(CellCoord{s, 0, c}), want[c]) << c;
  EXPECT_TRUE(dropped_parts(*back).empty());
  // Saved again, the same bytes.
  auto again = write::write_with_context(back->workbook, back->context);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *saved);
}

// Rich-value parts holding only errors this reader knows count as read.
TEST(Load, RichErrorPartsOfKnownErrorsAreRead) {
  auto loaded = read::read_with_context(rich_error_book(kRichCells, R"(<rv s="0"><v>0</v><v>13</v></rv>)"));
  ASSERT_TRUE(loaded) << loaded.error().text();
  const SheetId s = loaded->workbook.sheets().front().first;
  EXPECT_EQ(loaded->workbook.value(CellCoord{s, 0, 0}), Value::from_error(engine_formula::ErrorKind::Calc));
  EXPECT_EQ(loaded->workbook.value(CellCoord{s, 0, 1}), Value::from_error(engine_formula::ErrorKind::Value));
  EXPECT_TRUE(dropped_parts(*loaded).empty());
}

// Every file of the corpus opens: the mainstream program wrote them, so none
// may fail but for the 1904 date system, and what the model cannot hold
// comes back as warnings.
TEST(Load, EveryCorpusWorkbook) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t count = 0;
  for (const auto& path : corpus::workbooks()) {
    SCOPED_TRACE(path.filename().string());
    auto loaded = read::read_with_context(corpus::bytes_of(path));
    if (!loaded && path.filename().string().starts_with("date_1904")) {
      EXPECT_EQ(loaded.error().text(), "unsupported: date1904");
      continue;
    }
    EXPECT_TRUE(loaded) << loaded.error().text();
    if (loaded) {
      for (const auto& w : loaded->warnings) EXPECT_FALSE(w.text.empty());
    }
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace fmt_xlsx
