// Formulas and names a file keeps as written because they refer into another
// workbook, and results kept for tables the program cannot find, through the
// document: they follow renames, structural edits and sheet removal with
// their undo, read the values the file cached for the other workbook, and
// save back as read (LibreOffice opens the save).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "load_back.h"
#include "peer_run.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;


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

}  // namespace
}  // namespace calc_core
