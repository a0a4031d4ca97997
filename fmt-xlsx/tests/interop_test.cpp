// What we save, read by other programs: the archive passes `unzip -t`,
// openpyxl reads back the values, formulas, formats, fonts, fills, borders,
// merges, panes, widths, hidden rows, columns and sheets, names, protection
// and links we wrote, and LibreOffice, recalculating every formula from its
// text on load, gets the values we computed. The peers run as child
// processes in a private temporary folder and are stopped by process id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book_builder.h"
#include "codec/json.h"
#include "corpus.h"
#include "escape_texts.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/numfmt/numfmt.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace fs = std::filesystem;
namespace ef = engine_formula;
using ef::CellCoord;
using model_sheet::DefinedName;
using model_sheet::NameScope;
using model_sheet::Workbook;
using peer::run;
using peer::TempDir;

// The sheet a new Workbook starts with. It is called Sheet1 until interop_book renames it, which
// is why some tests expect facts about "Sheet1" and others about "Data".
constexpr ef::SheetId S0{0};

// Enters text as if typed, so "41" becomes a number, "TRUE" a boolean and "=..." a formula. The
// address must be valid, as the parse result is used unchecked. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void input(Workbook& wb, ef::SheetId sheet, std::string_view at, std::string_view text) {
  const auto rc = *a1::parse_cell(at);
  ASSERT_TRUE(wb.set_input(CellCoord{sheet, rc.first, rc.second}, text).has_value())
      << at << " " << text;
}
// A cell refers to its style by id, so the style is interned in the workbook first and the id is
// then set on the cell.
void style(Workbook& wb, ef::SheetId sheet, std::string_view at, const model_sheet::CellStyle& s) {
  const auto rc = *a1::parse_cell(at);
  ASSERT_TRUE(wb.set_style(CellCoord{sheet, rc.first, rc.second}, wb.intern_style(s)).has_value())
      << at;
}

// The formulas of the book: functions both programs know, with the value
// each gives (as openpyxl shows a cached value).
struct FormulaCase {
  std::string_view at;
  std::string_view formula;
  // A type letter comes before the value: n for number, s for text, b for boolean, e for error.
  // Numbers always show a decimal part, so 4 is "n:4.0", and TRUE is "b:1".
  std::string_view value;
};
// The values follow from the inputs in interop_book: A1 is 41, A2 is 1.5, A3 is "text" and A4 is
// TRUE. SUMPRODUCT, for example, gives 41*41 + 1.5*1.5 = 1681 + 2.25 = 1683.25, and Rate names A1,
// so Rate*2 is 82. A changed input needs new values here and in the expected facts of the openpyxl
// test.
constexpr FormulaCase kFormulas[] = {
    {"B1", "=SUM(A1:A2)", "n:42.5"},
    {"B2", "=IF(A1>40,\"big\",\"small\")", "s:big"},
    {"B3", "=ROUND(A2/7,3)", "n:0.214"},
    {"B4", "=UPPER(A3)&\"!\"", "s:TEXT!"},
    {"B5", "=AVERAGE(A1:A2)", "n:21.25"},
    {"B6", "=MAX(A1:A2)*2", "n:82.0"},
    {"B7", "=LEN(A3)", "n:4.0"},
    {"B8", "=Rate*2", "n:82.0"},
    {"B9", "=Other!A1+1", "n:8.0"},
    {"B10", "=VLOOKUP(2,Other!A2:B3,2,FALSE)", "s:two"},
    {"B11", "=CONCATENATE(\"a\",A3)", "s:atext"},
    {"B12", "=1/0", "e:#DIV/0!"},
    {"B13", "=MOD(17,5)+INT(2.7)", "n:4.0"},
    {"B14", "=SUMPRODUCT(A1:A2,A1:A2)", "n:1683.25"},
    {"B15", "=DATE(2024,2,29)", "n:45351.0"},
    {"B16", "=AND(A4,A1>0)", "b:1"},
};

Workbook interop_book() {
  Workbook wb;
  // The sheet is renamed first because the name Rate and the expected facts refer to it as Data.
  EXPECT_TRUE(wb.rename_sheet(S0, "Data").has_value());
  const ef::SheetId other = wb.add_sheet("Other")->sheet;
  const ef::SheetId hidden = wb.add_sheet("Hidden")->sheet;
  input(wb, other, "A1", "7");
  input(wb, other, "A2", "1");
  input(wb, other, "B2", "one");
  input(wb, other, "A3", "2");
  input(wb, other, "B3", "two");
  input(wb, hidden, "A1", "secret");
  // A name of the sheet's own, read on that sheet.
  input(wb, other, "C1", "=Local+0.5");
  // The sheet must read back as "hidden" with its cell still in the file, so hiding may not cost
  // any content.
  EXPECT_TRUE(wb.set_sheet_visibility(hidden, true, false).has_value());
  EXPECT_TRUE(
      wb.define_name(DefinedName::make("Rate", NameScope::workbook(), "Data!$A$1")).has_value());
  // C1 on Other already holds =Local+0.5 when this name is defined. The cell has to pick the name
  // up afterwards, because the file is expected to hold 7 + 0.5 = 7.5.
  EXPECT_TRUE(
      wb.define_name(DefinedName::make("Local", NameScope::sheet_scope(other), "Other!$A$1"))
          .has_value());
  input(wb, S0, "A1", "41");
  input(wb, S0, "A2", "1.5");
  input(wb, S0, "A3", "text");
  input(wb, S0, "A4", "TRUE");
  // The formulas go in after the cells, sheets and names they refer to.
  for (const FormulaCase& f : kFormulas) input(wb, S0, f.at, f.formula);

  model_sheet::CellStyle bold;
  bold.number_format = "0.00";
  bold.font.bold = true;
  // openpyxl shows colours with the alpha byte in front, so this red is expected as FFFF0000.
  bold.font.color = core_model::Color::rgb(0xFF, 0, 0);
  style(wb, S0, "A1", bold);
  model_sheet::CellStyle yellow;
  yellow.fill = model_sheet::Fill::solid(core_model::Color::rgb(0xFF, 0xFF, 0));
  style(wb, S0, "A2", yellow);
  model_sheet::CellStyle framed;
  framed.font.italic = true;
  framed.font.font = core_model::FontFace::named("Arial");
  // Font sizes are in hundredths of a point, so 1400 reads back as 14.
  framed.font.size = core_model::FontSize{1400};
  framed.borders.left =
      model_sheet::BorderSide{model_sheet::BorderStyle::Thin, core_model::Color::auto_()};
  framed.borders.bottom =
      model_sheet::BorderSide{model_sheet::BorderStyle::Double, core_model::Color::auto_()};
  style(wb, S0, "A3", framed);
  model_sheet::CellStyle open;
  open.protection.locked = false;
  style(wb, S0, "A4", open);

  // Positions count from zero and run first row, first column, last row, last column, so this
  // merge is D1:E2. In the same way column 2 below is C, column 5 is F and row 19 is row 20 in the
  // file.
  EXPECT_TRUE(wb.set_merges(S0, {{0, 3, 1, 4}}).has_value());
  // One row and one column are frozen, so the first cell that scrolls is B2, which is how openpyxl
  // reports the panes.
  EXPECT_TRUE(wb.set_frozen_at(S0, 1, 1, 0, 0).has_value());
  EXPECT_TRUE(wb.set_col_run(S0, 2, 2, model_sheet::ColInfo{.width = 12.5}).has_value());
  EXPECT_TRUE(wb.set_col_run(S0, 5, 5, model_sheet::ColInfo{.hidden = true}).has_value());
  EXPECT_TRUE(wb.set_row_info(S0, 19, model_sheet::RowInfo{.hidden = true}).has_value());
  // Just the flags changed here differ from the defaults. deleteRows is left alone and must read
  // back as 1, which shows that defaults are written correctly beside the changed flags.
  auto protection = protection::default_sheet_protection();
  protection.sheet = true;
  protection.format_cells = false;
  protection.insert_rows = false;
  EXPECT_TRUE(wb.set_sheet_protection(S0, protection).has_value());
  wb.set_workbook_protection(model_sheet::WorkbookProtection{.lock_structure = true});

  using model_sheet::annotations::Hyperlink;
  using model_sheet::annotations::LinkTarget;
  input(wb, S0, "D5", "web");
  input(wb, S0, "D6", "inside");
  auto data = wb.sheet_data_mut(S0);
  EXPECT_TRUE(data.has_value());
  (*data)->hyperlinks = {
      // The two links cover both kinds of target: an address outside the book on D5 and a place
      // inside it on D6. The second also carries a display text, which has its own expected fact.
      Hyperlink{4, 3, 4, 3, LinkTarget(LinkTarget::Url{"https://example.com/x?q=1"}), std::nullopt,
                std::nullopt},
      Hyperlink{5, 3, 5, 3, LinkTarget(LinkTarget::Location{"Other!A1"}), std::string("inside"),
                std::nullopt},
  };
  return wb;
}

// The script is found through the environment variable, or from the current directory if it is not
// set.
fs::path facts_script() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_facts.py";
}

std::string text_of(const fs::path& p) {
  return corpus::bytes_of(p);
}

// What openpyxl reads from the file, one fact a line.
std::set<std::string> facts_of(const fs::path& file, const TempDir& dir) {
  // The copy saved by LibreOffice has the same stem as our file, so its facts overwrite the
  // earlier ones in the folder. That does no harm, because each call has read its list into memory
  // before it returns.
  const fs::path json = dir.path() / (file.stem().string() + "-facts.json");
  const fs::path log = dir.path() / "facts-log.txt";
  EXPECT_EQ(
      run({"/usr/bin/python3", facts_script().string(), file.string(), json.string()}, log, 120), 0)
      << text_of(log);
  auto list = codec::json::read<std::vector<std::string>>(text_of(json));
  EXPECT_TRUE(list) << text_of(json);
  // If the list cannot be read, an empty set is returned, so the checks for single facts fail with
  // a message instead of using a missing value.
  return list ? std::set<std::string>(list->begin(), list->end()) : std::set<std::string>{};
}

std::string joined(const std::set<std::string>& facts) {
  std::string out;
  for (const auto& f : facts) out += f + "\n";
  return out;
}

// The name is fixed, so a second save into the same folder replaces the first. The context is
// empty because these books were built in memory and not loaded from a file.
fs::path saved_file(const Workbook& wb, const TempDir& dir) {
  auto bytes = write::write_with_context(wb, XlsxContext{});
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
  const fs::path file = dir.path() / "ours.xlsx";
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before another program opens the file. After a failed write the file is still created, but
  // empty.
  std::ofstream(file, std::ios::binary) << (bytes ? *bytes : std::string());
  return file;
}

// Tests for the same path that facts_of runs, not for whatever python3 the search path would find.
bool have_python() {
  return fs::exists("/usr/bin/python3");
}

TEST(Interop, ArchiveTestsClean) {
  if (!peer::have_peer("unzip")) GTEST_SKIP() << "no unzip";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = saved_file(interop_book(), dir);
  const fs::path log = dir.path() / "unzip.txt";
  EXPECT_EQ(run({"unzip", "-t", file.string()}, log, 60), 0) << text_of(log);
  // The tool's own verdict is checked in addition to its exit code.
  EXPECT_NE(text_of(log).find("No errors detected"), std::string::npos) << text_of(log);
}

TEST(Interop, OpenpyxlReadsWhatWeWrote) {
  if (!have_python()) GTEST_SKIP() << "no /usr/bin/python3";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::set<std::string> facts = facts_of(saved_file(interop_book(), dir), dir);
  // These facts mirror interop_book line by line, and a change there needs one here. In
  // "f==Local+0.5" the first equals sign ends the key and the second belongs to the formula.
  std::vector<std::string> expected = {
      "sheet Data=visible",
      "sheet Other=visible",
      "sheet Hidden=hidden",
      "Data!A1 v=n:41.0",
      "Data!A2 v=n:1.5",
      "Data!A3 v=s:text",
      "Data!A4 v=b:1",
      "Other!B3 v=s:two",
      "Hidden!A1 v=s:secret",
      "Data!A1 nf=0.00",
      "Data!A1 font.b=1",
      "Data!A1 font.color=FFFF0000",
      "Data!A2 fill=FFFFFF00",
      "Data!A3 font.i=1",
      "Data!A3 font.name=Arial",
      "Data!A3 font.sz=14",
      "Data!A3 border.left=thin",
      "Data!A3 border.bottom=double",
      "Data!A4 locked=0",
      "Data merge=D1:E2",
      "Data freeze=B2",
      "Data width.C=12.5",
      "Data colhidden.F=1",
      "Data rowhidden.20=1",
      "name Rate=Data!$A$1",
      "name Other/Local=Other!$A$1",
      "Data prot.sheet=1",
      "Data prot.formatCells=0",
      "Data prot.insertRows=0",
      "Data prot.deleteRows=1",
      "book prot.lockStructure=1",
      "Data!D5 link.target=https://example.com/x?q=1",
      "Data!D6 link.location=Other!A1",
      "Data!D6 link.display=inside",
      "Other!C1 f==Local+0.5",
      "Other!C1 v=n:7.5",
  };
  // Each formula gives two facts: its text, and the value we computed and stored beside it. For B1
  // they are "Data!B1 f==SUM(A1:A2)" and "Data!B1 v=n:42.5".
  for (const FormulaCase& f : kFormulas) {
    expected.push_back("Data!" + std::string(f.at) + " f=" + std::string(f.formula));
    expected.push_back("Data!" + std::string(f.at) + " v=" + std::string(f.value));
  }
  // Just the presence of each fact is checked, so openpyxl may report more than is listed.
  for (const std::string& fact : expected)
    EXPECT_TRUE(facts.contains(fact)) << fact << "\nread:\n" << joined(facts);
}

// Random texts that look like escapes, saved as shared strings: openpyxl
// reads each one as we do, wherever its own reading can (it decodes only
// "_x005F_", see escape_texts.h); the texts it cannot read are counted, not
// compared.
TEST(Interop, OpenpyxlReadsEscapeLikeTextsAsWeDo) {
  if (!have_python()) GTEST_SKIP() << "no /usr/bin/python3";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::vector<std::string> texts = escape_test::random_texts(400, 7);
  Workbook wb;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    // The text is set as a constant and not through input(), so nothing in it can be taken for a
    // number or a formula.
    ASSERT_TRUE(
        wb.set_content(CellCoord{ef::SheetId{0}, i, 0}, ef::CellContent::constant(ef::Value::from_text(texts[i])))
            .has_value());
  }
  const std::set<std::string> facts = facts_of(saved_file(wb, dir), dir);
  std::size_t compared = 0;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    if (!escape_test::openpyxl_reads_faithfully(texts[i])) continue;
    ++compared;
    // Row indexes count from zero and cell addresses from one, so text i is in cell A(i+1).
    const std::string fact = "Sheet1!A" + std::to_string(i + 1) + " v=s:" + texts[i];
    EXPECT_TRUE(facts.contains(fact)) << fact;
  }
  // Guards against a test that passes because it skipped nearly everything: of 400 texts, more
  // than 100 must have been compared.
  EXPECT_GT(compared, texts.size() / 4);
}

// A file of another program with a chart sheet, loaded and saved: the chart
// sheet keeps its chart, and openpyxl reads the whole file.
TEST(Interop, OpenpyxlReadsSavedChartSheets) {
  if (!have_python()) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path source = corpus::dir() / "excel-reference" / "chart_bar14.xlsx";
  ASSERT_TRUE(fs::exists(source)) << corpus::kMissing;
  auto loaded = read::read_with_context(text_of(source));
  ASSERT_TRUE(loaded) << loaded.error().text();
  // The context from loading goes back to the writer here, unlike in saved_file, which passes an
  // empty one.
  auto bytes = write::write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = dir.path() / "ours.xlsx";
  std::ofstream(file, std::ios::binary) << *bytes;
  const std::set<std::string> facts = facts_of(file, dir);
  EXPECT_TRUE(facts.contains("chartsheet Chart1 charts=1")) << joined(facts);
}

// Sheet names other programs refuse: openpyxl reads the file, with the
// saved names in the sheet list, the formulas and the defined names.
TEST(Interop, OpenpyxlReadsSheetNamesMadeValid) {
  if (!have_python()) GTEST_SKIP() << "no /usr/bin/python3";
  Workbook wb;
  // The colon and both brackets are each replaced by "_", so this name is expected as "Q1_Q2
  // _draft_".
  const ef::SheetId odd = wb.add_sheet("Q1:Q2 [draft]")->sheet;
  const std::string long_name = "Quarterly results for the year 2024";
  const ef::SheetId longer = wb.add_sheet(long_name)->sheet;
  input(wb, odd, "A1", "2");
  input(wb, longer, "A1", "3");
  input(wb, S0, "A2", "='" + long_name + "'!A1*10");
  EXPECT_TRUE(wb.define_name(DefinedName::make("Q", NameScope::workbook(), "'" + long_name + "'!$A$1")).has_value());
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::set<std::string> facts = facts_of(saved_file(wb, dir), dir);
  // The long name has 35 characters and is cut to 31, which drops "2024" and leaves a trailing
  // space. The formula and the defined name must follow the cut name, or they would point to a
  // sheet that is not in the file.
  const std::string cut = long_name.substr(0, 31);
  // The elements of a braced list in a range-for must share one type, so the bare literals are
  // wrapped in std::string to match the joined ones.
  for (const std::string& fact : {std::string("sheet Q1_Q2 _draft_=visible"), "sheet " + cut + "=visible",
                                  "Sheet1!A2 f=='" + cut + "'!A1*10", std::string("Sheet1!A2 v=n:30.0"),
                                  "name Q='" + cut + "'!$A$1"})
    EXPECT_TRUE(facts.contains(fact)) << fact << "\nread:\n" << joined(facts);
}

// The value facts of formula cells must agree; numbers within rounding.
bool same_value(std::string_view ours, std::string_view theirs) {
  if (ours == theirs) return true;
  // Text, booleans and errors must match exactly. Only two numbers get as far as the tolerance.
  if (!ours.starts_with("n:") || !theirs.starts_with("n:")) return false;
  const double a = std::strtod(std::string(ours.substr(2)).c_str(), nullptr);
  const double b = std::strtod(std::string(theirs.substr(2)).c_str(), nullptr);
  // The tolerance grows with our value but never falls below 1e-12: for 1683.25 it is about
  // 1.7e-9, and for 0.214 it is 1e-12.
  return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(a));
}

// The value fact of one cell, or empty.
std::string value_fact(const std::set<std::string>& facts, std::string_view cell) {
  // The " v=" after the address ends it, so looking up B1 does not match the facts of B10, nor the
  // formula fact of B1.
  const std::string prefix = std::string(cell) + " v=";
  for (const auto& f : facts)
    if (f.starts_with(prefix)) return f.substr(prefix.size());
  return {};
}

// LibreOffice opens `file` with a profile that recalculates every formula
// on load and saves it again: its values are its own computation from our
// formula text. The file it saved.
fs::path recalculated_by_libreoffice(const fs::path& file, const TempDir& dir) {
  // A profile inside the test's folder leaves the user's own settings alone and lets the setting
  // below apply to this run. The file has to be in place before soffice starts, because the
  // profile is read at startup.
  const fs::path profile = dir.path() / "profile";
  fs::create_directories(profile / "user");
  std::ofstream(profile / "user" / "registrymodifications.xcu")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
         "oor:name=\"OOXMLRecalcMode\" "
         "oor:op=\"fuse\"><value>0</value></prop></item>\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
         "oor:name=\"ODFRecalcMode\" "
         "oor:op=\"fuse\"><value>0</value></prop></item>\n"
         "</oor:items>\n";
  // The converted file keeps the name of its source, so it needs a folder of its own to avoid
  // overwriting our file.
  const fs::path out = dir.path() / "out";
  const fs::path log = dir.path() / "soffice.txt";
  EXPECT_EQ(run({"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless",
                 "--norestore", "--nolockcheck", "--convert-to", "xlsx", "--outdir", out.string(),
                 file.string()},
                log, 240),
            0)
      << text_of(log);
  EXPECT_TRUE(fs::exists(out / file.filename())) << text_of(log);
  // The path is returned even if the conversion failed, so callers check that the file exists
  // before reading it.
  return out / file.filename();
}

TEST(Interop, LibreOfficeRecalculatesOurValues) {
  if (!have_python() || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = saved_file(interop_book(), dir);
  const fs::path again = recalculated_by_libreoffice(file, dir);
  ASSERT_TRUE(fs::exists(again));
  // Our facts hold the values stored in the file we wrote, and the others hold what LibreOffice
  // computed from the formula texts.
  const std::set<std::string> ours = facts_of(file, dir);
  const std::set<std::string> theirs = facts_of(again, dir);
  std::vector<FormulaCase> cases(std::begin(kFormulas), std::end(kFormulas));
  // C1 is the one case on the sheet Other, and the loop picks the sheet by this address. A case at
  // C1 on Data would therefore be looked up on the wrong sheet.
  cases.push_back({"C1", "=Local+0.5", "n:7.5"});
  for (const FormulaCase& f : cases) {
    const std::string cell = (f.at == "C1" ? "Other!" : "Data!") + std::string(f.at);
    const std::string a = value_fact(ours, cell), b = value_fact(theirs, cell);
    // Our value is checked against the table first. Without this, a fact missing on both sides
    // would compare as equal, since value_fact returns an empty string for each.
    EXPECT_EQ(a, f.value) << cell;
    EXPECT_TRUE(same_value(a, b)) << cell << " " << f.formula << ": ours " << a << ", LibreOffice "
                                  << b;
  }
}

// A file written without dynamic arrays, loaded and saved: LibreOffice
// computes its formulas as the file's writer did, from formulas that kept
// their intersection implicit (a SINGLE it does not know would give #NAME?).
TEST(Interop, LibreOfficeComputesSavedLegacyFormulas) {
  if (!have_python() || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  book_test::Book b{R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)"};
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // In a legacy formula a whole range stands for its cell in the formula's own row. C1 therefore
  // joins A1 and B1 to "x/y", and C2 multiplies A2 by B2, 2*3 = 6. The stored values are the same
  // results.
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData>
<row r="1"><c r="A1" t="str"><v>x</v></c><c r="B1" t="str"><v>y</v></c><c r="C1" t="str"><f>A:A&amp;"/"&amp;B:B</f><v>x/y</v></c></row>
<row r="2"><c r="A2"><v>2</v></c><c r="B2"><v>3</v></c><c r="C2"><f>A1:A3*B1:B3</f><v>6</v></c></row>
</sheetData>)");
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  auto bytes = write::write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(bytes) << bytes.error().text();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = dir.path() / "legacy.xlsx";
  std::ofstream(file, std::ios::binary) << *bytes;
  const fs::path again = recalculated_by_libreoffice(file, dir);
  ASSERT_TRUE(fs::exists(again));
  const std::set<std::string> theirs = facts_of(again, dir);
  EXPECT_EQ(value_fact(theirs, "S!C1"), "s:x/y") << joined(theirs);
  EXPECT_EQ(value_fact(theirs, "S!C2"), "n:6.0") << joined(theirs);
}

// Texts that look like escapes, as LibreOffice reads them from our shared
// strings (shown through its text export, one cell a line).
TEST(Interop, LibreOfficeReadsEscapeLikeTextsAsWeDo) {
  if (!peer::have_peer("soffice")) GTEST_SKIP() << "no soffice";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Each text must come back as these literal characters. Decoding "A_x0041_" to "AA", for
  // example, would mean that the file lacked the escape that protects it.
  const std::vector<std::string> texts = {"_x0000_", "_x005F_", "__x0000__", "A_x0041_", "_x000D_", "x_x005f_x"};
  Workbook wb;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(
        wb.set_content(CellCoord{ef::SheetId{0}, i, 0}, ef::CellContent::constant(ef::Value::from_text(texts[i])))
            .has_value());
  }
  const fs::path file = saved_file(wb, dir);
  const fs::path profile = dir.path() / "profile";
  const fs::path out = dir.path() / "out";
  const fs::path log = dir.path() / "soffice.txt";
  // The profile holds no recalculation setting this time, because the book has only texts. The
  // lines are compared without removing quotes, so the export options must leave the texts
  // unquoted.
  ASSERT_EQ(run({"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--norestore",
                 "--nolockcheck", "--convert-to", "csv:Text - txt - csv (StarCalc):9,0,76", "--outdir",
                 out.string(), file.string()},
                log, 240),
            0)
      << text_of(log);
  std::string csv = text_of(out / "ours.csv");
  std::vector<std::string> lines;
  // Splits the export into lines, dropping a carriage return at the end of each. The last line
  // counts with or without a newline after it, and a final newline adds no empty line.
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t nl = csv.find('\n', at);
    std::string line = csv.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = nl == std::string::npos ? csv.size() : nl + 1;
  }
  // Comparing the whole lists also catches a missing or an extra line.
  EXPECT_EQ(lines, texts) << csv;
}

// Built-in number formats whose display other programs take from their own
// locale: LibreOffice shows each cell as we do, because the file spells the
// codes out. A currency typed in, then every such id under the same value.
TEST(Interop, LibreOfficeShowsBuiltinFormatsAsWeDo) {
  if (!peer::have_peer("soffice")) GTEST_SKIP() << "no soffice";
  Workbook wb;
  input(wb, S0, "A1", "$1,234.50");
  const std::vector<std::uint16_t> ids{5, 6, 7, 8, 14, 15, 16, 17, 22, 37, 38, 39, 40, 41, 42, 43, 44};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    model_sheet::CellStyle s;
    // The style holds the format code as text and not its id, so each id in the list must have a
    // built-in code. The writer then has to get from that text to a file that displays the same
    // everywhere.
    s.number_format = std::string(*model_sheet::numfmt::builtin_code(ids[i]));
    // Row 0 holds the typed currency, so the format at index i goes to row i + 1.
    const CellCoord at{S0, static_cast<std::uint32_t>(i + 1), 0};
    ASSERT_TRUE(wb.set_content(at, ef::CellContent::constant(ef::Value::number(1234.5))).has_value());
    ASSERT_TRUE(wb.set_style(at, wb.intern_style(s)).has_value());
  }
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = saved_file(wb, dir);
  const fs::path out = dir.path() / "out";
  const fs::path log = dir.path() / "soffice.txt";
  // Comma-separated, UTF-8, US English, each cell as shown.
  ASSERT_EQ(run({"soffice", "-env:UserInstallation=file://" + (dir.path() / "profile").string(), "--headless",
                 "--norestore", "--nolockcheck", "--convert-to",
                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true", "--outdir", out.string(),
                 file.string()},
                log, 240),
            0)
      << text_of(log);
  std::vector<std::string> shown;
  {
    std::ifstream in(out / "ours.csv");
    for (std::string line; std::getline(in, line);) shown.push_back(line);
  }
  // The export puts quotes around a cell that contains a comma, and several formats pad with
  // spaces. Both are removed, so "\" $1,234.50 \"" becomes "$1,234.50". A cell of spaces alone
  // gives an empty string.
  auto trimmed = [](std::string t) {
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    const auto a = t.find_first_not_of(' ');
    const auto b = t.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  };
  // 17 formats and the typed cell make 18 lines. The count is asserted first, because a missing
  // line would shift every later comparison to the wrong format.
  ASSERT_EQ(shown.size(), ids.size() + 1) << text_of(log);
  for (std::size_t row = 0; row < shown.size(); ++row) {
    const CellCoord at{S0, static_cast<std::uint32_t>(row), 0};
    const model_sheet::CellStyle& style = wb.styles.get(wb.sheet_data(S0).effective_style(at.row, at.col));
    const std::string ours = model_sheet::numfmt::format_cell(wb.value(at), style.number_format).text;
    // Our text goes through the same trimming, so differences in padding do not count, but every
    // other character does.
    EXPECT_EQ(trimmed(shown[row]), trimmed(ours))
        << "row " << row + 1 << " code " << style.number_format.value_or("General");
  }
}

}  // namespace
}  // namespace fmt_xlsx
