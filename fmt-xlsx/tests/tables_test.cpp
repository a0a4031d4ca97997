// Table parts and structured references: the file and display forms, one
// table part read and written, the load's repairs and fallback, and the
// corpus's tables against what openpyxl reads, through a save and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "book_builder.h"
#include "codec/json/value.h"
#include "corpus.h"
#include "engine_formula/parser/parser.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/styles.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/write.h"
#include "peer_run.h"

namespace {

namespace fs = std::filesystem;
namespace tables = fmt_xlsx::tables;
namespace mt = model_sheet::tables;
namespace tc = model_sheet::tables::totals_cell;
using engine_formula::Expr;

// ---- structured references -----------------------------------------------------------

TEST(StructuredRefs, FileAndDisplayForms) {
  // The table member is the one the formula's cell lies in, or nullopt for a cell outside any
  // table. It decides whether a table name can be left out of the display form.
  struct Case {
    const char* file;
    std::optional<std::string_view> table;
    const char* display;
  };
  // A reference to the context table loses its name, whatever the case of the letters ("sales"
  // against "Sales"), while one to another table keeps it. The current row becomes @, and a column
  // after @ needs brackets of its own when it holds a space or is a number, as in [@[2024]]. The
  // _xlfn. prefix and blanks around the formula go as well.
  const Case cases[] = {
      {"Sales[[#This Row],[Unit Price]]*2", "Sales", "[@[Unit Price]]*2"},
      {"Other[[#This Row],[Qty]]", "Sales", "Other[@Qty]"},
      {"sales[Qty]", "Sales", "[Qty]"},
      {"SUM(Sales[Qty])", std::nullopt, "SUM(Sales[Qty])"},
      {"Sales[[#This Row],[2024]]", "Sales", "[@[2024]]"},
      {"Sales[[#This Row],[A]:[B]]", "Sales", "[@[A]:[B]]"},
      {"Sales[#This Row]", "Sales", "[@]"},
      {"Sales[[#Headers],[Qty]]", "Sales", "[[#Headers],[Qty]]"},
      {"Sales[#Totals]", "Other", "Sales[#Totals]"},
      {"  SUM(Sales[Qty])  ", "Sales", "SUM([Qty])"},
      {"_xlfn.CONCAT(Sales[[#This Row],[Name]],\"x\")", "Sales", "CONCAT([@Name],\"x\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(tables::formula_from_file(c.file, c.table), std::optional<std::string>(c.display));
  }
  // Writing names the context table and spells the current row out.
  EXPECT_EQ(tables::formula_to_file("[@[Unit Price]]*2", "Sales"), "Sales[[#This Row],[Unit Price]]*2");
  // A leading equals sign belongs to the typed form only and is not written.
  EXPECT_EQ(tables::formula_to_file("=[@Price]*2", "Table1"), "Table1[[#This Row],[Price]]*2");
  // With no context table there is no name to add, so the reference stays without one, but the
  // current row is still spelled out.
  EXPECT_EQ(tables::formula_to_file("[@Qty]", std::nullopt), "[[#This Row],[Qty]]");
  EXPECT_EQ(tables::formula_to_file("CONCAT([@Name],\"x\")", "T"), "_xlfn.CONCAT(T[[#This Row],[Name]],\"x\")");
  // Text that does not parse: nothing read, the text written as it stands.
  EXPECT_EQ(tables::formula_from_file("SUM(", "T"), std::nullopt);
  // The text stays whole, both equals signs included, although a formula that parses would lose
  // its leading one.
  EXPECT_EQ(tables::formula_to_file("==SUM(", "T"), "==SUM(");
}

TEST(StructuredRefs, HasStructuredLooksEverywhere) {
  // Dereferences the parse result unchecked, so it is for formulas that are known to parse.
  auto tree = [](std::string_view f) { return *engine_formula::parser::parse(f); };
  // Here the reference sits under a minus, inside a call, on the right of a sum. The next formula
  // puts it inside brackets in a middle argument, so a walk that skips one kind of node fails.
  EXPECT_TRUE(tables::has_structured(tree("=SUM(1,{1,2})+ABS(-T[Qty])")));
  EXPECT_TRUE(tables::has_structured(tree("=IF(A1,-(1+T[@Qty]),0)")));
  EXPECT_FALSE(tables::has_structured(tree("=SUM(A1:B2)+Sheet2!C3")));
  // An array literal holding a reference, built by hand: the parser takes
  // only constants there.
  std::vector<Expr> args;
  args.push_back(Expr::name("x"));
  args.push_back(*engine_formula::parser::parse("=T[Qty]"));
  std::vector<std::vector<Expr>> rows(1);
  // The reference ends up three levels down: in an array cell, in a call, as the second argument
  // after a plain name.
  rows[0].push_back(Expr::call("SUM", std::move(args)));
  const Expr array{Expr::Array{std::move(rows)}};
  EXPECT_TRUE(tables::has_structured(array));
  // Mapping leaves the argument tree as it was.
  const Expr before = array;
  (void)tables::map_structured(array, "T", &tables::to_display_refs);
  EXPECT_EQ(array, before);
}

// Display formulas as the program prints them read back from their file
// form unchanged, for random formulas over random column names.
TEST(StructuredRefs, FileFormRoundTripsDisplayFormulas) {
  std::mt19937 rng(76);
  // Names with characters that have a meaning of their own inside brackets (#, ' and the
  // brackets), along with a space, a number, a non-ASCII letter and a leading underscore.
  const std::vector<std::string> columns = {"Qty", "Unit Price", "2024", "a#b", "x'y", "[z]", "Ü", "_k.1"};
  const std::vector<std::string> shapes = {
      "[@{0}]", "[{0}]", "[[#Headers],[{0}]]", "Other[@{0}]", "[@[{0}]:[{1}]]", "[[{0}]:[{1}]]",
      "[#Totals]", "[@]", "Other[[#Data],[#Totals]]", "SUM([{0}])*2", "Tb[#All]", "[]"};
  for (int i = 0; i < 400; ++i) {
    std::string shape = shapes[rng() % shapes.size()];
    // Escaped before it goes into a shape; a raw "[z]" or "a#b" would change how the reference
    // parses.
    auto col = [&] { return engine_formula::structured::escape(columns[rng() % columns.size()]); };
    const std::string c0 = col(), c1 = col();
    // The shape is picked at run time, so fmt cannot check it at compile time and needs
    // fmt::runtime. Shapes with one placeholder or none simply leave the other arguments unused.
    std::string f = fmt::format(fmt::runtime(shape), c0, c1);
    // Canonical: what the parser prints of it.
    auto parsed = engine_formula::parser::parse("=" + f);
    ASSERT_TRUE(parsed.has_value()) << f;
    const std::string canonical = parsed->to_string();
    // Each formula is tried inside a table called Sales and outside any table. Inside, writing
    // adds the name to a bare reference and reading must take it off again; outside, nothing may
    // be added.
    for (const std::optional<std::string_view> ctx : {std::optional<std::string_view>("Sales"), std::optional<std::string_view>()}) {
      const std::string file = tables::formula_to_file(canonical, ctx);
      EXPECT_EQ(tables::formula_from_file(file, ctx), std::optional<std::string>(canonical)) << file;
    }
  }
}

TEST(StructuredRefs, TableIndexFindsTheTableOfACell) {
  std::vector<mt::Table> list;
  // Pair i takes rows 10i to 10i+5 in columns 0 to 2 and rows 10i+2 to 10i+3 in columns 4 and 5.
  // For i = 3 that is rows 30 to 35 and 32 to 33. No two tables overlap, so a cell has at most one
  // answer.
  for (std::uint32_t i = 0; i < 50; ++i) {
    // Side-by-side pairs and a tall one spanning them.
    list.push_back(mt::Table::make(i + 1, fmt::format("L{}", i), i * 10, 0, i * 10 + 5, 2, {"a", "b", "c"}));
    list.push_back(mt::Table::make(i + 100, fmt::format("R{}", i), i * 10 + 2, 4, i * 10 + 3, 5, {"a", "b"}));
  }
  list.push_back(mt::Table::make(999, "Tall", 0, 10, 600, 10, {"a"}));
  const tables::TableIndex index(list);
  // The grid reaches beyond the last row of the tall table, 600, and takes in the empty columns
  // between and beside the tables, so cells without a table are checked too.
  for (std::uint32_t row = 0; row < 620; row += 1) {
    for (std::uint32_t col = 0; col < 12; ++col) {
      const mt::Table* want = nullptr;
      // A plain scan of the list gives the expected answer. The comparison is between addresses,
      // so the index must hand out the elements of this very vector, and the list must stay
      // unchanged while the index is in use.
      for (const mt::Table& t : list)
        if (t.contains(row, col)) want = &t;
      ASSERT_EQ(index.at(row, col), want) << row << "," << col;
    }
  }
}

// ---- one table part ---------------------------------------------------------------------

std::string part_xml(std::string_view attrs, std::string_view body) {
  // Both arguments go in as raw XML, so callers escape what they pass.
  return fmt::format("<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" {}>{}</table>",
                     attrs, body);
}

TEST(TablePart, ReadsTheTableElement) {
  struct Case {
    const char* attrs;
    bool header, totals;
    std::uint32_t id;
  };
  // A reversed range is put in order. A header count of 0 means no header, while 2, an unreadable
  // count or none at all means one. An id that is absent or not a number reads as 0, which the
  // load later replaces.
  const Case cases[] = {
      {"id=\"3\" ref=\"A1:B4\"", true, false, 3},
      {"id=\"3\" ref=\"B4:A1\" headerRowCount=\"0\"", false, false, 3},
      {"ref=\"A1:B4\" headerRowCount=\"2\"", true, false, 0},
      {"id=\"x\" ref=\"A1:B4\" headerRowCount=\"zero\" totalsRowCount=\"1\"", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    auto r = tables::parse_table(part_xml(c.attrs, "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"a\"/>"
                                                   "<tableColumn name=\"b_x0020_c\"/></tableColumns>"),
                                 "/xl/tables/table1.xml");
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->table.has_value());
    const mt::Table& t = *r->table;
    EXPECT_EQ(t.header_row, c.header);
    EXPECT_EQ(t.totals_row, c.totals);
    EXPECT_EQ(t.id, c.id);
    // The range is zero-based with both ends included, so A1:B4 is rows 0 to 3 and columns 0 to 1
    // in all the cases.
    EXPECT_EQ(std::tie(t.r0, t.c0, t.r1, t.c1), std::make_tuple(0u, 0u, 3u, 1u));
    ASSERT_EQ(t.columns.size(), 2u);
    // The _x0020_ escape is decoded to a space.
    EXPECT_EQ(t.columns[1].name, "b c");
    // This column has no id in the file and takes its position, counted from 1.
    EXPECT_EQ(t.columns[1].id, 2u);
    EXPECT_TRUE(t.style.empty());
    EXPECT_FALSE(t.look.banded_rows);
  }
  // A table without a range is a content problem: parsing succeeds, the table is empty and a note
  // says why. Malformed XML, tried next, is an error instead.
  auto none = tables::parse_table(part_xml("id=\"1\" name=\"T\"", "<tableColumns/>"), "/xl/tables/table9.xml");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->table.has_value());
  ASSERT_EQ(none->notes.size(), 1u);
  EXPECT_EQ(none->notes[0].text(), "/xl/tables/table9.xml: table without a range dropped");

  auto broken = tables::parse_table("<table ref=\"A1:B2\"><tableColumns></table>", "/xl/tables/table2.xml");
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().text().starts_with("xml error in /xl/tables/table2.xml: ")) << broken.error().text();
}

TEST(TablePart, TotalsFormulasAndStyle) {
  // Three filter columns: one good, one with an index beyond the four columns of the range, one of
  // an unknown dynamic type. The table columns then pair labels, functions and formulas in ways
  // that do not agree with each other.
  const std::string body =
      "<autoFilter ref=\"A1:D4\"><filterColumn colId=\"1\"><filters><filter val=\"x\"/></filters></filterColumn>"
      "<filterColumn colId=\"7\"><filters><filter val=\"y\"/></filters></filterColumn>"
      "<filterColumn colId=\"2\"><dynamicFilter type=\"bogus\"/></filterColumn></autoFilter>"
      "<tableColumns count=\"4\">"
      "<tableColumn id=\"1\" name=\"Item\" totalsRowLabel=\"Total\" totalsRowFunction=\"none\"/>"
      "<tableColumn id=\"2\" name=\"Price\" totalsRowFunction=\"custom\"/>"
      "<tableColumn id=\"3\" name=\"Qty\" totalsRowFunction=\"sum\"><totalsRowFormula>SUM(T[Qty])</totalsRowFormula></tableColumn>"
      "<tableColumn id=\"4\" name=\"Amount\" totalsRowFunction=\"average\">"
      "<calculatedColumnFormula>T[[#This Row],[Price]]&amp;*2</calculatedColumnFormula>"
      "<totalsRowFormula>T[[#This Row],[Qty]]*2</totalsRowFormula></tableColumn>"
      "</tableColumns><tableStyleInfo name=\"TableStyleLight99\" showRowStripes=\"1\" showColumnStripes=\"true\"/>";
  auto r = tables::parse_table(part_xml("id=\"1\" name=\"x\" displayName=\"T\" ref=\"A1:D5\" totalsRowCount=\"1\"", body),
                               "/xl/tables/table1.xml");
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->table.has_value());
  const mt::Table& t = *r->table;
  // The display name wins over the name attribute, which is "x" here.
  EXPECT_EQ(t.name, "T");
  // A function of "none" does not hide the label beside it.
  EXPECT_EQ(t.columns[0].totals, std::optional<mt::TotalsCell>(tc::Label{"Total"}));
  // A custom total without a formula has nothing to compute, so the column ends up with no total.
  EXPECT_EQ(t.columns[1].totals, std::nullopt);
  // A totals formula outweighs the named function: "sum" with a formula is read as a custom total.
  EXPECT_EQ(t.columns[2].totals, std::optional<mt::TotalsCell>(tc::Custom{"SUM([Qty])"}));
  // The text decodes to "&*2" at its end, which does not parse. The formula alone is dropped, and
  // the column keeps its total.
  EXPECT_EQ(t.columns[3].calculated_formula, std::nullopt);
  EXPECT_EQ(t.columns[3].totals, std::optional<mt::TotalsCell>(tc::Custom{"[@Qty]*2"}));
  // A style name that is not known is kept as it stands; it may belong to a custom style.
  EXPECT_EQ(t.style, "TableStyleLight99");
  EXPECT_EQ(t.look, (mt::TableLook{false, false, true, true}));
  ASSERT_TRUE(t.auto_filter.has_value());
  // Only column 1 is left. The column outside the range goes without a note, the unknown dynamic
  // filter with one.
  ASSERT_EQ(t.auto_filter->columns.size(), 1u);
  EXPECT_EQ(t.auto_filter->columns[0].col, 1u);
  std::vector<std::string> texts;
  for (const auto& n : r->notes) texts.push_back(n.text());
  // The notes come in the order formula, then filter, although the filter stands first in the
  // part.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "/xl/tables/table1.xml: table formula \"T[[#This Row],[Price]]&*2\" dropped",
                       "/xl/tables/table1.xml: unsupported filter of column C dropped (time groups or other "
                       "dynamic filters)"}));
}

TEST(TablePart, ColumnsPastTheSheetAreDroppedAsRead) {
  std::string cols;
  // Six columns more than a sheet can have: XFD is column 16,384, and whatever comes after it is
  // not kept.
  for (int i = 1; i <= 16'390; ++i) cols += fmt::format("<tableColumn id=\"{}\" name=\"c{}\"/>", i, i);
  auto r = tables::parse_table(part_xml("id=\"1\" name=\"T\" ref=\"A1:XFD2\"", "<tableColumns>" + cols + "</tableColumns>"),
                               "/xl/tables/table1.xml");
  ASSERT_TRUE(r.has_value() && r->table.has_value());
  EXPECT_EQ(r->table->columns.size(), 16'384u);
}

// ---- writing ------------------------------------------------------------------------------

TEST(TablePartWrite, AttributesColumnsAndStyle) {
  mt::Table t = mt::Table::make(7, "Sales", 0, 0, 4, 2, {"Item", "Price", "Amount"});
  t.totals_row = true;
  t.header_row = false;
  // Without a name the style element is still written, with its four flags but no name attribute.
  t.style.clear();
  t.auto_filter.reset();
  // XML 1.0 has no way to hold the character U+0001, so it has to be written as _x0001_ and
  // decoded again on reading; the comparison at the end of the test covers both ways.
  t.columns[0].totals = tc::Label{"Total\x01"};
  t.columns[1].totals = tc::Custom{"SUM([Price])"};
  t.columns[2].calculated_formula = "[@Price]*2";
  t.columns[2].totals = tc::Function{mt::TotalsFunction::CountNums};
  const std::string x = tables::table_xml(t);
  EXPECT_NE(x.find("id=\"7\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:C5\" headerRowCount=\"0\" "
                   "totalsRowCount=\"1\">"),
            std::string::npos)
      << x;
  EXPECT_NE(x.find("<tableColumn id=\"1\" name=\"Item\" totalsRowLabel=\"Total_x0001_\"/>"), std::string::npos) << x;
  EXPECT_NE(x.find("<tableColumn id=\"2\" name=\"Price\" totalsRowFunction=\"custom\"><totalsRowFormula>"
                   "SUM(Sales[Price])</totalsRowFormula></tableColumn>"),
            std::string::npos)
      << x;
  // A named function needs the attribute alone. The only formula in this column is the calculated
  // one, with the table name and the current row spelled out.
  EXPECT_NE(x.find("totalsRowFunction=\"countNums\"><calculatedColumnFormula>Sales[[#This Row],[Price]]*2"
                   "</calculatedColumnFormula></tableColumn>"),
            std::string::npos)
      << x;
  EXPECT_NE(x.find("<tableStyleInfo showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" "
                   "showColumnStripes=\"0\"/>"),
            std::string::npos)
      << x;
  // Read back: the same table (no filter was written).
  auto back = tables::parse_table(x, "/xl/tables/table1.xml");
  ASSERT_TRUE(back.has_value() && back->table.has_value());
  // Compares the whole table, so the label's control character, the absent header and the display
  // form of the formulas must all come back.
  EXPECT_EQ(*back->table, t);
  EXPECT_TRUE(back->notes.empty());
}

// A colour filter does not reach the table part (no differential formats
// are given there); the values filter beside it does.
TEST(TablePartWrite, ColourFiltersStayOutOfThePart) {
  namespace sf = model_sheet::sortfilter;
  mt::Table t = mt::Table::make(1, "F", 0, 0, 5, 1, {"a", "b"});
  t.auto_filter = model_sheet::AutoFilter{0, 0, 5, 1, {}};
  // The first column filters by colour and the second by value. The column element of the first
  // must be absent altogether, not present and empty.
  t.auto_filter->columns.push_back(sf::FilterColumn{0, sf::Filter{sf::Filter::Color{core_model::Color{}, false}}});
  t.auto_filter->columns.push_back(sf::FilterColumn{1, sf::Filter{sf::Filter::Values{{"x"}}}});
  const std::string x = tables::table_xml(t);
  EXPECT_EQ(x.find("colorFilter"), std::string::npos) << x;
  EXPECT_EQ(x.find("filterColumn colId=\"0\""), std::string::npos) << x;
  EXPECT_NE(x.find("<filterColumn colId=\"1\"><filters><filter val=\"x\"/></filters></filterColumn>"), std::string::npos)
      << x;
}

// ---- the load ------------------------------------------------------------------------------

// A book with the given sheets, each with its cells and its table parts.
struct SheetSpec {
  std::string name;
  std::string cells;
  std::vector<std::string> tables;  // table part texts; "" for a missing part
};

// Builds the package in two passes. The first gives sheet i the relationship rId{i+1} and the part
// sheet{i+1}.xml; the second adds each sheet's cells and tables. Names and cells go in as raw XML.
std::string book_bytes(const std::vector<SheetSpec>& sheets) {
  std::string list;
  std::vector<book_test::Rel> rels;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    list += fmt::format("<sheet name=\"{}\" sheetId=\"{}\" r:id=\"rId{}\"/>", sheets[i].name, i + 1, i + 1);
    rels.push_back({fmt::format("rId{}", i + 1), "worksheet", fmt::format("worksheets/sheet{}.xml", i + 1)});
  }
  book_test::Book b("<sheets>" + list + "</sheets>");
  b.rels("/xl/workbook.xml", rels);
  // Counts tables across the whole book, not per sheet, so no two tables share a part name. With
  // two tables on the first sheet, the second sheet starts at table3.xml and rId3.
  int n = 0;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string sheet = fmt::format("/xl/worksheets/sheet{}.xml", i + 1);
    b.sheet(sheet, "<sheetData>" + sheets[i].cells + "</sheetData>");
    std::vector<book_test::Rel> sheet_rels;
    for (const std::string& t : sheets[i].tables) {
      ++n;
      // The relationship is added even for an empty text, which leaves it pointing at a part that
      // does not exist; the number is used up all the same.
      sheet_rels.push_back({fmt::format("rId{}", n), "table", fmt::format("../tables/table{}.xml", n)});
      if (!t.empty())
        b.part(fmt::format("/xl/tables/table{}.xml", n),
               "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml", t);
    }
    if (!sheet_rels.empty()) b.rels(sheet, sheet_rels);
  }
  return b.bytes();
}

// Uses one string for both name and displayName; the columns are raw tableColumn elements.
std::string simple_table(std::uint32_t id, std::string_view name, std::string_view ref, std::string_view columns) {
  return part_xml(fmt::format("id=\"{}\" name=\"{}\" displayName=\"{}\" ref=\"{}\"", id, name, name, ref),
                  fmt::format("<tableColumns>{}</tableColumns>", columns));
}

std::vector<std::string> texts_of(const fmt_xlsx::Loaded& l) {
  std::vector<std::string> out;
  for (const auto& w : l.warnings) out.push_back(w.text);
  return out;
}

TEST(TableLoad, IdsColumnsAndDroppedTables) {
  // Two columns for a table whose range C1:E10 is three wide. The second is called "column3",
  // which is in the way of the name the added third column would get.
  const std::string two = "<tableColumn id=\"1\" name=\"a\"/><tableColumn id=\"1001\" name=\"column3\"/>";
  const std::string ab = "<tableColumn id=\"1\" name=\"a\"/><tableColumn id=\"2\" name=\"b\"/>";
  auto bytes = book_bytes({
      {"One", "", {simple_table(5, "Ka", "C1:E10", two), simple_table(5, "Kb", "H1:I4", ab), ""}},
      {"Two", "", {simple_table(0, "Kc", "A1:B4", ab), simple_table(2, "ka", "D1:E4", ab),
                   simple_table(9, "Kd", "A3:B8", ab), simple_table(10, "Ke", "A20:B20", ab)}},
  });
  auto l = fmt_xlsx::read::read_with_context(bytes);
  ASSERT_TRUE(l.has_value()) << l.error().text();
  const auto& wb = l->workbook;
  const auto sheets = wb.sheets();
  const auto& one = wb.tables(sheets[0].first);
  ASSERT_EQ(one.size(), 2u) << testing::PrintToString(texts_of(*l));
  // The first table keeps its id 5. The second also asks for 5 and gets 6, and Kc on the next
  // sheet, with an id of 0, gets 7.
  EXPECT_EQ(one[0].id, 5u);
  EXPECT_EQ(one[1].id, 6u);
  // The missing column takes an id no column of the file holds.
  ASSERT_EQ(one[0].columns.size(), 3u);
  // "Column3" is taken, as names are compared without regard to case, so a 2 is added at the end.
  EXPECT_EQ(one[0].columns[2].name, "Column32");
  EXPECT_EQ(one[0].columns[2].id, 1002u);
  const auto& two_tables = wb.tables(sheets[1].first);
  // One of four tables survives. "ka" repeats the name of a table on the other sheet, Kd shares
  // rows 3 and 4 with Kc, and Ke is a single row, which the header uses up.
  ASSERT_EQ(two_tables.size(), 1u);
  EXPECT_EQ(two_tables[0].name, "Kc");
  EXPECT_EQ(two_tables[0].id, 7u);
  EXPECT_EQ(texts_of(*l), (std::vector<std::string>{
                              "sheet \"One\": table ../tables/table3.xml is missing",
                              "sheet \"One\": table \"Ka\" has 2 columns for a 3-column range; columns fixed",
                              "sheet \"Two\": table \"ka\" dropped (invalid table: duplicate table \"ka\" / id 2)",
                              "sheet \"Two\": table \"Kd\" dropped (invalid table: Kd overlaps another table)",
                              "sheet \"Two\": table \"Ke\" dropped (invalid table: a table needs a data row)",
                          }));
}

// A row hidden inside a table whose filter hides it is a filtered row, which
// SUBTOTAL(9, …) leaves out; one the filter would show was hidden by hand.
TEST(TableLoad, RowsTheTableFilterHidesAreFilteredRows) {
  // The values are 1, 2, 4 and 8, so a sum tells exactly which rows went into it. Rows 3 and 5 are
  // hidden, and the two formulas stand below the table in row 7.
  const std::string cells =
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>v</t></is></c></row><row r="2"><c r="A2"><v>1</v></c></row>)"
      R"(<row r="3" hidden="1"><c r="A3"><v>2</v></c></row><row r="4"><c r="A4"><v>4</v></c></row>)"
      R"(<row r="5" hidden="1"><c r="A5"><v>8</v></c></row>)"
      R"(<row r="7"><c r="B7"><f>SUBTOTAL(9,A2:A5)</f></c><c r="C7"><f>SUBTOTAL(109,A2:A5)</f></c></row>)";
  struct Case {
    const char* filter;
    double nine, hundred_nine;
  };
  // With the values filter, row 3 holds 2, which the filter lets through, so it was hidden by
  // hand: code 9 counts it and gives 1 + 2 + 4 = 7, code 109 leaves it out and gives 5. Row 5
  // holds 8, which is not in the list, so both leave it out. With the icon filter both hidden rows
  // count as filtered, so both codes give 1 + 4 = 5.
  const Case cases[] = {
      {R"(<iconFilter iconSet="3Arrows" iconId="0"/>)", 5, 5},
      {R"(<filters><filter val="1"/><filter val="2"/><filter val="4"/></filters>)", 7, 5},
  };
  for (const Case& c : cases) {
    const std::string table = part_xml(
        R"(id="1" name="T" displayName="T" ref="A1:A5")",
        fmt::format(R"(<autoFilter ref="A1:A5"><filterColumn colId="0">{}</filterColumn></autoFilter>)"
                    R"(<tableColumns count="1"><tableColumn id="1" name="v"/></tableColumns>)",
                    c.filter));
    auto l = fmt_xlsx::read::read_with_context(book_bytes({{"S", cells, {table}}}));
    ASSERT_TRUE(l) << l.error().text();
    const model_sheet::SheetId s = l->workbook.sheets().front().first;
    // Row 6 and column 1, counted from zero, are B7; column 2 is C7.
    EXPECT_EQ(l->workbook.value(engine_formula::CellCoord{s, 6, 1}), engine_formula::Value::number(c.nine)) << c.filter;
    EXPECT_EQ(l->workbook.value(engine_formula::CellCoord{s, 6, 2}), engine_formula::Value::number(c.hundred_nine)) << c.filter;
  }
}

TEST(TableLoad, BrokenTablePartEndsTheLoad) {
  // The part exists but is cut short. Unlike a relationship without a part, which is only a
  // warning, this makes the whole load fail.
  auto bytes = book_bytes({{"S", "", {"<table ref=\"A1:B2\"><tableColumns>"}}});
  auto l = fmt_xlsx::read::read_with_context(bytes);
  ASSERT_FALSE(l.has_value());
  EXPECT_TRUE(l.error().text().starts_with("xml error in /xl/tables/table1.xml: ")) << l.error().text();
}

// Cell formulas take the display form of their table, compute, and go back
// to the file form on save.
TEST(TableLoad, CellFormulasThroughLoadAndSave) {
  // The stored results 0, 0 and 99 are wrong on purpose: the 8 and 7 expected below can only come
  // from computing the formulas.
  const std::string cells =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Qty</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Twice</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><f>Sales[[#This Row],[Qty]]*2</f><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>4</v></c><c r=\"B3\"><f>Sales[[#This Row],[Qty]]*2</f><v>0</v></c></row>"
      "<row r=\"5\"><c r=\"D5\"><f>SUM(Sales[Qty])</f><v>99</v></c></row>";
  const std::string table = part_xml(
      "id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B3\"",
      "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Qty\"/><tableColumn id=\"2\" name=\"Twice\">"
      "<calculatedColumnFormula>Sales[[#This Row],[Qty]]*2</calculatedColumnFormula></tableColumn></tableColumns>"
      "<tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/>");
  auto l = fmt_xlsx::read::read_with_context(book_bytes({{"S", cells, {table}}}));
  ASSERT_TRUE(l.has_value()) << l.error().text();
  EXPECT_TRUE(l->warnings.empty()) << testing::PrintToString(texts_of(*l));
  auto& wb = l->workbook;
  const auto sheet = wb.sheets()[0].first;
  auto formula = [&](std::uint32_t r, std::uint32_t c) {
    return wb.engine.formula_text(engine_formula::CellCoord{sheet, r, c}).value_or("");
  };
  // B2 lies inside the table and drops its name. D5 lies outside and keeps it.
  EXPECT_EQ(formula(1, 1), "=[@Qty]*2");
  EXPECT_EQ(formula(4, 3), "=SUM(Sales[Qty])");
  // B3 is 4 * 2 = 8, and D5 is 3 + 4 = 7.
  EXPECT_EQ(wb.engine.value(engine_formula::CellCoord{sheet, 2, 1}), engine_formula::Value::number(8));
  EXPECT_EQ(wb.engine.value(engine_formula::CellCoord{sheet, 4, 3}), engine_formula::Value::number(7));
  EXPECT_EQ(wb.tables(sheet)[0].columns[1].calculated_formula, std::optional<std::string>("[@Qty]*2"));

  auto saved = fmt_xlsx::write::write_with_context(wb, l->context);
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  auto pkg = fmt_ooxml::Package::open(*saved);
  ASSERT_TRUE(pkg.has_value());
  const auto* sheet_part = pkg->part(*fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml"));
  ASSERT_NE(sheet_part, nullptr);
  EXPECT_NE(sheet_part->data.find("<f>Sales[[#This Row],[Qty]]*2</f>"), std::string::npos) << sheet_part->data;
  // The computed 7 has taken the place of the 99 that was read.
  EXPECT_NE(sheet_part->data.find("<f>SUM(Sales[Qty])</f><v>7</v>"), std::string::npos) << sheet_part->data;
  EXPECT_NE(sheet_part->data.find("<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"),
            std::string::npos);
  auto again = fmt_xlsx::read::read_with_context(*saved);
  ASSERT_TRUE(again.has_value()) << again.error().text();
  EXPECT_TRUE(again->warnings.empty()) << testing::PrintToString(texts_of(*again));
  // Sheet ids are taken anew from the reloaded workbook; those of the first need not hold for it.
  const auto sheet2 = again->workbook.sheets()[0].first;
  EXPECT_EQ(again->workbook.tables(sheet2), wb.tables(sheet));
  EXPECT_EQ(again->workbook.engine.formula_text(engine_formula::CellCoord{sheet2, 1, 1}), std::optional<std::string>("=[@Qty]*2"));
}

TEST(TableSave, PartsNumberedAcrossSheets) {
  model_sheet::Workbook wb;
  const auto s1 = wb.sheets()[0].first;
  const auto s2 = wb.add_sheet("Two")->sheet;
  ASSERT_TRUE(wb.set_tables(s1, {mt::Table::make(1, "Ta", 0, 0, 3, 1, {"x", "y"}),
                                 mt::Table::make(2, "Tb", 0, 4, 3, 4, {"z"})}));
  ASSERT_TRUE(wb.set_tables(s2, {mt::Table::make(3, "Tc", 2, 2, 5, 2, {"w"})}));
  // The empty context stands for a workbook that was never loaded from a file.
  auto saved = fmt_xlsx::write::write_with_context(wb, {});
  ASSERT_TRUE(saved.has_value());
  auto pkg = fmt_ooxml::Package::open(*saved);
  ASSERT_TRUE(pkg.has_value());
  // Two tables on the first sheet and one on the second must give table1 to table3, without
  // starting again at 1 for the second sheet.
  for (int i = 1; i <= 3; ++i) EXPECT_NE(pkg->part(*fmt_ooxml::PartName::make(fmt::format("/xl/tables/table{}.xml", i))), nullptr);
  const auto* rels = pkg->relationships(*fmt_ooxml::PartName::make("/xl/worksheets/sheet2.xml"));
  ASSERT_NE(rels, nullptr);
  ASSERT_EQ(rels->size(), 1u);
  // Relative to the folder of the sheet part, so it climbs out of worksheets first.
  EXPECT_EQ(rels->list()[0].target, "../tables/table3.xml");
  auto back = fmt_xlsx::read::read_with_context(*saved);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->workbook.tables(back->workbook.sheets()[1].first), wb.tables(s2));
  EXPECT_EQ(back->workbook.tables(back->workbook.sheets()[0].first), wb.tables(s1));
}

// ---- the corpus ----------------------------------------------------------------------------

std::vector<std::string> table_files() {
  std::vector<std::string> out;
  for (const fs::path& p : corpus::workbooks()) {
    const std::string name = p.filename().string();
    // Chooses by file name alone: the corpus files that start with "table".
    if (name.starts_with("table") && name.ends_with(".xlsx")) out.push_back(p.string());
  }
  return out;
}

fs::path script() {
  // Without the variable the path is taken from the working directory, so the test then has to be
  // run from the source root.
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_tables.py";
}

// Null becomes "-", the mark our_tables also uses for an absent value.
std::string opt_text(const codec::json::Value& v) { return v.is_null() ? std::string("-") : std::string(v.as_string()); }

// One line per table and one per column, in the same words for both sides.
std::map<std::string, std::vector<std::string>> openpyxl_tables(const std::vector<std::string>& files,
                                                                 const fs::path& dir) {
  const fs::path list = dir / "list.txt", out = dir / "out.txt", log = dir / "log.txt";
  {
    // The inner block closes the list, and so flushes it, before the script is started on it.
    std::ofstream f(list);
    for (const std::string& p : files) f << p << '\n';
  }
  std::map<std::string, std::vector<std::string>> facts;
  const int status = peer::run({"/usr/bin/python3", script().string(), list.string(), out.string()}, log, 300);
  // A failing script is reported with its log, but the function goes on with whatever output there
  // is; callers then notice the files that are absent from the result.
  EXPECT_EQ(status, 0) << corpus::bytes_of(log);
  std::istringstream lines(corpus::bytes_of(out));
  // Each line is one JSON object for one file. Reading stops at the line "done" or at the end of
  // the output.
  for (std::string line; std::getline(lines, line) && line != "done";) {
    auto v = codec::json::parse(line);
    if (!v) continue;
    // The lookup creates the entry, so a file without tables is still counted when the caller
    // compares the number of files.
    std::vector<std::string>& rows = facts[std::string(v->find("file")->as_string())];
    for (const auto& t : v->find("tables")->as_array()) {
      const std::string name(t.find("name")->as_string());
      const auto& look = t.find("look")->as_array();
      rows.push_back(fmt::format("{}!{} {} h{} t{} {} {}{}{}{} f:{}", t.find("sheet")->as_string(), name,
                                 t.find("ref")->as_string(), t.find("header")->as_bool(), t.find("totals")->as_bool(),
                                 t.find("style")->as_string(), look[0].as_bool(), look[1].as_bool(), look[2].as_bool(),
                                 look[3].as_bool(), opt_text(*t.find("filter"))));
      for (const auto& c : t.find("columns")->as_array()) {
        const auto& a = c.as_array();
        // The script gives formulas in file form. They go through formula_from_file with this
        // table as context, to match the display form our side holds; "?" marks one that does not
        // parse.
        auto display = [&](const codec::json::Value& f) {
          return f.is_null() ? std::string("-") : tables::formula_from_file(f.as_string(), name).value_or("?");
        };
        std::string totals = "-";
        const std::string fn = opt_text(a[2]);
        // A custom formula comes first, then a named function, then the label. The label is
        // reached only when the function is absent or "none", as when a table part is read.
        if (fn == "custom") {
          totals = "custom " + display(a[5]);
        } else if (fn != "-" && fn != "none") {
          totals = "fn " + fn;
        } else if (!a[3].is_null()) {
          totals = "label " + std::string(a[3].as_string());
        }
        // The two leading blanks mark a column line; by_table tells table lines and column lines
        // apart by them.
        rows.push_back(fmt::format("  {} {} {} {}", a[0].as_unsigned(), a[1].as_string(), totals, display(a[4])));
      }
    }
  }
  return facts;
}

// The tables' lines in the order of their table lines: peers list a sheet's
// tables in an order of their own.
std::vector<std::string> by_table(const std::vector<std::string>& rows) {
  // A line without the indent opens a group, and the indented ones after it join that group. Whole
  // groups are sorted, so {"S!B", "  1 x", "S!A", "  1 y"} becomes {"S!A", "  1 y", "S!B", "  1
  // x"}: tables may change places, while the order of columns within a table still counts.
  std::vector<std::vector<std::string>> groups;
  for (const std::string& r : rows) {
    if (!r.starts_with("  ") || groups.empty()) groups.emplace_back();
    groups.back().push_back(r);
  }
  std::ranges::sort(groups);
  std::vector<std::string> out;
  for (auto& g : groups) out.insert(out.end(), g.begin(), g.end());
  return out;
}

std::string_view fn_name(mt::TotalsFunction f) {
  // Indexed by the numeric value of the enumerator, so the names must stay in the order of the
  // enum, and a new function needs its name here or the lookup runs past the end.
  static constexpr std::string_view names[] = {"average", "count", "countNums", "max", "min", "stdDev", "sum", "var"};
  return names[static_cast<int>(f)];
}

// Must use the same layout as openpyxl_tables, character for character, since the two results are
// compared as text.
std::vector<std::string> our_tables(const model_sheet::Workbook& wb) {
  std::vector<std::string> rows;
  for (const auto& [id, sheet] : wb.sheets()) {
    for (const mt::Table& t : wb.tables(id)) {
      std::string filter = "-";
      if (t.auto_filter)
        filter = fmt_xlsx::a1::range_name(t.auto_filter->r0, t.auto_filter->c0, t.auto_filter->r1, t.auto_filter->c1);
      rows.push_back(fmt::format("{}!{} {} h{} t{} {} {}{}{}{} f:{}", sheet, t.name,
                                 fmt_xlsx::a1::range_name(t.r0, t.c0, t.r1, t.c1), t.header_row, t.totals_row, t.style,
                                 t.look.first_column, t.look.last_column, t.look.banded_rows, t.look.banded_columns,
                                 filter));
      for (const mt::TableColumn& c : t.columns) {
        std::string totals = "-";
        if (c.totals) {
          // The total holds one of the alternatives at a time, so no more than one of these three
          // tests applies.
          if (const auto* f = std::get_if<tc::Function>(&*c.totals)) totals = "fn " + std::string(fn_name(f->function));
          if (const auto* l = std::get_if<tc::Label>(&*c.totals)) totals = "label " + l->text;
          if (const auto* x = std::get_if<tc::Custom>(&*c.totals)) totals = "custom " + x->formula;
        }
        rows.push_back(fmt::format("  {} {} {} {}", c.id, c.name, totals, c.calculated_formula.value_or("-")));
      }
    }
  }
  return rows;
}

TEST(TableFiles, CorpusTablesAreWhatOpenpyxlReads) {
  const auto files = table_files();
  // An absent or thin corpus fails here; otherwise the loop would pass without having compared
  // anything.
  ASSERT_GE(files.size(), 30u) << corpus::kMissing;
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  peer::TempDir dir;
  const auto facts = openpyxl_tables(files, dir.path());
  ASSERT_EQ(facts.size(), files.size());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    auto loaded = fmt_xlsx::read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
    // Only table warnings count as failures. Others may be present in a corpus file without saying
    // anything about its tables.
    for (const auto& w : loaded->warnings) EXPECT_FALSE(w.code.starts_with("xlsx.table")) << w.text;
    const auto it = facts.find(fs::path(file).filename().string());
    ASSERT_NE(it, facts.end());
    EXPECT_EQ(by_table(our_tables(loaded->workbook)), by_table(it->second));
  }
}

// load -> save -> load gives the same tables and cell formulas and no new
// warning, and openpyxl reads the tables of our save as we hold them.
TEST(TableFiles, CorpusTablesSurviveASave) {
  const auto files = table_files();
  ASSERT_GE(files.size(), 30u) << corpus::kMissing;
  peer::TempDir dir;
  std::vector<std::string> saved_files;
  std::map<std::string, std::vector<std::string>> ours;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    auto first = fmt_xlsx::read::read_with_context(corpus::bytes_of(file));
    ASSERT_TRUE(first.has_value()) << first.error().text();
    auto saved = fmt_xlsx::write::write_with_context(first->workbook, first->context);
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
    auto second = fmt_xlsx::read::read_with_context(*saved);
    ASSERT_TRUE(second.has_value()) << second.error().text();
    std::set<std::string> before;
    // Warnings are compared by text, as a set: the second load may give fewer than the first, but
    // none with a new text.
    for (const auto& w : first->warnings) before.insert(w.text);
    for (const auto& w : second->warnings) EXPECT_TRUE(before.contains(w.text)) << "new warning: " << w.text;
    const auto s1 = first->workbook.sheets(), s2 = second->workbook.sheets();
    ASSERT_EQ(s1.size(), s2.size());
    // Sheets are paired by position, and each side is asked with its own sheet id.
    for (std::size_t i = 0; i < s1.size(); ++i) {
      EXPECT_EQ(first->workbook.tables(s1[i].first), second->workbook.tables(s2[i].first));
      const auto used = first->workbook.engine.used_range(s1[i].first);
      // A sheet with nothing in use has no range, and the condition then ends the loop before it
      // starts.
      for (std::uint32_t r = 0; used && r <= used->last_row; ++r) {
        for (std::uint32_t c = 0; c <= used->last_col; ++c) {
          const auto a = first->workbook.engine.formula_text(engine_formula::CellCoord{s1[i].first, r, c});
          const auto b = second->workbook.engine.formula_text(engine_formula::CellCoord{s2[i].first, r, c});
          EXPECT_EQ(a, b) << fmt_xlsx::a1::cell_name(r, c);
        }
      }
    }
    const fs::path out = dir.path() / fs::path(file).filename();
    // Binary mode keeps the package bytes as they are. The stream is a temporary, so the file is
    // closed at the end of the statement, before the script opens it.
    std::ofstream(out, std::ios::binary) << *saved;
    saved_files.push_back(out.string());
    // Taken from the first workbook, not the reloaded one, so openpyxl's view of the saved file is
    // held against what we had before saving.
    ours[out.filename().string()] = our_tables(first->workbook);
  }
  // The skip comes after the loop, so the comparison of the two loads has run even where there is
  // no Python.
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const auto facts = openpyxl_tables(saved_files, dir.path());
  for (const auto& [name, rows] : ours) {
    SCOPED_TRACE(name);
    const auto it = facts.find(name);
    ASSERT_NE(it, facts.end());
    EXPECT_EQ(by_table(rows), by_table(it->second));
  }
}

// ---- custom table styles -------------------------------------------------------------------

TEST(TableStylesPart, ReadWriteAndReadBack) {
  // The stated count of 6 does not match the seven styles listed, and the seventh is still read,
  // as its note shows. The first style mixes good elements with a repeated one, an unknown one,
  // sizes out of range and a format index that does not exist.
  const std::string part =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<dxfs count=\"2\"><dxf><font><b/></font></dxf><dxf><font><i/></font></dxf></dxfs>"
      "<tableStyles count=\"6\" defaultTableStyle=\"mystyle\">"
      "<tableStyle name=\"MyStyle\" pivot=\"0\">"
      "<tableStyleElement type=\"firstRowStripe\" size=\"12\" dxfId=\"1\"/>"
      "<tableStyleElement type=\"headerRow\" size=\"3\" dxfId=\"0\"/>"
      "<tableStyleElement type=\"headerRow\" dxfId=\"1\"/>"
      "<tableStyleElement type=\"wholeTable\" dxfId=\"7\"/>"
      "<tableStyleElement type=\"secondColumnStripe\" size=\"0\"/>"
      "<tableStyleElement type=\"bogus\" dxfId=\"0\"/></tableStyle>"
      "<tableStyle name=\"MYSTYLE\"/><tableStyle name=\"TableStyleLight9\"/>"
      "<tableStyle name=\"TableStyleLight99\"/><tableStyle name=\"P\" table=\"0\"/><tableStyle/>"
      "<tableStyle name=\"PivotStyleDark3\"/>"
      "</tableStyles></styleSheet>";
  std::vector<std::string> notes;
  // Notes of the general parse are thrown away here; only those of read_table_styles are collected
  // below.
  auto parsed = fmt_xlsx::styles::parse_styles(part, "/xl/styles.xml", [](fmt_xlsx::warn::Note) {});
  ASSERT_TRUE(parsed.has_value());
  const auto styles =
      fmt_xlsx::styles::read_table_styles(*parsed, [&](fmt_xlsx::warn::Note n) { notes.push_back(n.text()); });
  EXPECT_EQ(notes, (std::vector<std::string>{"table style \"MYSTYLE\" is duplicate or built-in; dropped",
                                             "table style \"TableStyleLight9\" is duplicate or built-in; dropped",
                                             "pivot table style \"P\" is not supported; dropped",
                                             "table style \"PivotStyleDark3\" is duplicate or built-in; dropped"}));
  // MyStyle and TableStyleLight99 remain. The latter looks like a built-in name but is not one.
  // The style without a name is dropped without a note.
  ASSERT_EQ(styles.custom.size(), 2u);
  EXPECT_EQ(styles.custom[1].name, "TableStyleLight99");
  const auto& e = styles.custom[0].elements;
  // Of the six elements, the second headerRow and the unknown type are gone.
  ASSERT_EQ(e.size(), 4u);
  using T = model_sheet::TableStyleElementType;
  EXPECT_EQ(e[0].kind, T::FirstRowStripe);
  // A stripe size is held between 1 and 9: the 12 becomes 9, and the 0 further down becomes 1.
  EXPECT_EQ(e[0].size, 9u);
  EXPECT_EQ(e[0].dxf, parsed->dxfs[1]);
  EXPECT_EQ(e[1].kind, T::HeaderRow);
  // Only stripes have a size, so the 3 given for the header row is not kept.
  EXPECT_EQ(e[1].size, 1u);
  // The first of the two headerRow elements is the one that counts; the second pointed at format
  // 1.
  EXPECT_EQ(e[1].dxf, parsed->dxfs[0]);
  // Format 7 does not exist in a list of two. The element stays, with an empty format.
  EXPECT_EQ(e[2].dxf, model_sheet::DxfStyle{});
  EXPECT_EQ(e[3].size, 1u);
  EXPECT_EQ(styles.default_style, std::optional<std::string>("mystyle"));

  // Through a save: the formats join the list once and the styles read back.
  model_sheet::Workbook wb;
  ASSERT_TRUE(wb.set_table_styles(styles));
  auto saved = fmt_xlsx::write::write_with_context(wb, {});
  ASSERT_TRUE(saved.has_value());
  auto back = fmt_xlsx::read::read_with_context(*saved);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_TRUE(back->warnings.empty()) << testing::PrintToString(texts_of(*back));
  EXPECT_EQ(back->workbook.table_styles, wb.table_styles);
  // The shorter length keeps the indexing in range when the lists differ. The comparison above has
  // already failed in that case; this loop shows which element is to blame.
  for (std::size_t i = 0; i < std::min(back->workbook.table_styles.custom.size(), wb.table_styles.custom.size()); ++i) {
    const auto& a = back->workbook.table_styles.custom[i];
    const auto& b = wb.table_styles.custom[i];
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (std::size_t k = 0; k < a.elements.size(); ++k) {
      EXPECT_EQ(a.elements[k].kind, b.elements[k].kind) << k;
      EXPECT_EQ(a.elements[k].size, b.elements[k].size) << k;
      EXPECT_EQ(a.elements[k].dxf, b.elements[k].dxf) << k;
    }
  }
  EXPECT_EQ(back->workbook.table_styles.default_style, wb.table_styles.default_style);
  auto pkg = fmt_ooxml::Package::open(*saved);
  const std::string& xml = pkg->part(*fmt_ooxml::PartName::make("/xl/styles.xml"))->data;
  // Four elements need three formats: italic, bold and the empty one. They are numbered in order
  // of first use, so the italic of the stripe, which was 1 in the part read, is now 0.
  EXPECT_NE(xml.find("<dxfs count=\"3\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<tableStyleElement type=\"firstRowStripe\" size=\"9\" dxfId=\"0\"/>"), std::string::npos) << xml;
}

// ---- LibreOffice ---------------------------------------------------------------------------

fs::path lo_script() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "lo_tables.py";
}

std::string number_text(const engine_formula::Value& v) {
  // Gives the shortest digits that read back as the same number, or "?" for a value that is not a
  // number.
  return v.if_number() ? fmt::format("{}", *v.if_number()) : std::string("?");
}

// A table with a calculated column and totals, a header-less one, and a
// sum over a column from outside: LibreOffice lists both as database ranges
// and computes what we computed.
TEST(TableFiles, LibreOfficeReadsOurTablesAndComputesTheirFormulas) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  model_sheet::Workbook wb;
  const auto s = wb.sheets()[0].first;
  auto put = [&](std::uint32_t r, std::uint32_t c, std::string_view text) {
    // ASSERT_TRUE returns from the lambda only. A refused input is reported, but the test goes on.
    ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{s, r, c}, text)) << text;
  };
  // Five rows: the header, three rows of data and the totals row.
  mt::Table t = mt::Table::make(1, "Orders", 0, 0, 4, 2, {"Qty", "Sales", "Twice"});
  t.totals_row = true;
  t.columns[0].totals = tc::Label{"Total"};
  t.columns[1].totals = tc::Function{mt::TotalsFunction::Sum};
  t.columns[2].calculated_formula = "[@Qty]*2";
  t.columns[2].totals = tc::Function{mt::TotalsFunction::Average};
  mt::Table bare = mt::Table::make(2, "Bare", 0, 5, 2, 5, {"Column1"});
  // Without a header the data starts in the first row of the range, so F1 to F3 are filled from
  // row 0 in the loop below, while the other table's data starts in row 1.
  bare.header_row = false;
  bare.auto_filter.reset();
  // The tables are set before the cells, because formulas such as [@Qty]*2 name no table and take
  // it from the one around their cell.
  ASSERT_TRUE(wb.set_tables(s, {t, bare}));
  put(0, 0, "Qty");
  put(0, 1, "Sales");
  put(0, 2, "Twice");
  const double qty[] = {3, 5, 8}, sales[] = {10.5, 20, 4.25};
  for (std::uint32_t i = 0; i < 3; ++i) {
    put(1 + i, 0, fmt::format("{}", qty[i]));
    put(1 + i, 1, fmt::format("{}", sales[i]));
    put(1 + i, 2, "=[@Qty]*2");
    put(i, 5, fmt::format("{}", i + 1));
  }
  put(4, 0, "Total");
  // The cells of the totals row are filled in by hand here, with formulas that match the Sum and
  // Average set on the columns: 109 adds up and 101 averages.
  put(4, 1, "=SUBTOTAL(109,[Sales])");
  put(4, 2, "=SUBTOTAL(101,[Twice])");
  put(7, 0, "=SUM(Orders[Sales])");
  put(7, 1, "=SUM(Bare)");
  auto saved = fmt_xlsx::write::write_with_context(wb, {});
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  peer::TempDir dir;
  const fs::path file = dir.path() / "tables.xlsx", out = dir.path() / "lo.txt", log = dir.path() / "log.txt";
  std::ofstream(file, std::ios::binary) << *saved;
  // C2, C4, B5, C5, A8 and B8. The quantities give 3 * 2 = 6 and 8 * 2 = 16, the sales 10.5 + 20 +
  // 4.25 = 34.75 in both B5 and A8, and the bare table 1 + 2 + 3 = 6.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cells = {{1, 2}, {3, 2}, {4, 1}, {4, 2}, {7, 0}, {7, 1}};
  // Each database range is a line of name, range, header flag and totals flag, with Bare ahead of
  // Orders. The order matters, as the script's output is compared as one text.
  std::string list, want = "db|Bare|Sheet1!F1:F3|0|0\ndb|Orders|Sheet1!A1:C5|1|1\n";
  for (const auto& [r, c] : cells) {
    const std::string ref = "Sheet1!" + fmt_xlsx::a1::cell_name(r, c);
    list += (list.empty() ? "" : ",") + ref;
    // The expected numbers come from our own engine, so the test is whether the two programs
    // agree.
    want += ref + "|" + number_text(wb.value(engine_formula::CellCoord{s, r, c})) + "\n";
  }
  ASSERT_EQ(peer::run({"/usr/bin/python3", lo_script().string(), "read", file.string(), out.string(), list,
                       dir.path().string()},
                      log, 240),
            0)
      << corpus::bytes_of(log);
  EXPECT_EQ(corpus::bytes_of(out), want);
}

// A database range LibreOffice saves as xlsx loads as a table.
TEST(TableFiles, LibreOfficeDatabaseRangeLoadsAsATable) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  const fs::path file = dir.path() / "stock.xlsx", log = dir.path() / "log.txt";
  ASSERT_EQ(peer::run({"/usr/bin/python3", lo_script().string(), "make", file.string(), dir.path().string()}, log, 240), 0)
      << corpus::bytes_of(log);
  auto l = fmt_xlsx::read::read_with_context(corpus::bytes_of(file));
  ASSERT_TRUE(l.has_value()) << l.error().text();
  for (const auto& w : l->warnings) EXPECT_FALSE(w.code.starts_with("xlsx.table")) << w.text;
  // The two blanks after "tfalse" surround an empty style name: the range comes back with no table
  // style and none of the four look flags, but with a filter over its whole area.
  EXPECT_EQ(our_tables(l->workbook),
            (std::vector<std::string>{"Sheet1!Stock A1:C4 htrue tfalse  falsefalsefalsefalse f:A1:C4", "  1 Item - -",
                                      "  2 Qty - -", "  3 Price - -"}));
}

}  // namespace
