// The chart proposed for a block of cells over the grids of its edge cases
// (headers, orientation, single rows, columns and cells, offsets), column
// letters against openpyxl's get_column_letter, and quoted sheet names.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "core_model/chart/chart.h"

namespace core_model::chart {
namespace {

// Turns small grids of cell classes into proposed charts and compares a one-line summary of each
// with the expected text. The summary function reduces a chart to its references, title and
// legend, which keeps the grid table readable, while a separate test checks the remaining members
// and the full JSON. The last two tests cover the pieces from which such references are built:
// column letters and sheet names. The comparison with openpyxl runs only where Python and that
// package are present, after the fixed values have been checked.
constexpr CellClass E = CellClass::Empty;
constexpr CellClass N = CellClass::Number;
constexpr CellClass O = CellClass::Other;

using Grid = std::vector<std::vector<CellClass>>;

// The proposal in short: categories, then each series as name|values,
// then "title:" literal or "auto", and "legend" when there is one.
std::string summary(const std::optional<Chart>& c) {
  if (!c) return "none";
  // Assumes a reference and throws on literal data, which suits proposals, as they point at cells
  // and do not copy them.
  const auto formula = [](const DataRef& d) { return std::get<DataRef::Ref>(d.value).formula; };
  std::string out = c->categories ? formula(*c->categories) : "-";
  for (const Series& s : c->series) {
    out += " ";
    out += s.name ? std::get<TextSource::Ref>(s.name->value).formula : "-";
    out += "|" + formula(s.values);
  }
  out += c->title && c->title->text ? " title:" + std::string(*c->title->text->known_text()) : " auto";
  if (c->legend) out += " legend";
  return out;
}

// r0 and c0 are the zero-based row and column of the grid's top left cell, so 9 and 26 with a
// single cell must give $AA$10.
struct RangeCase {
  const char* desc;
  std::uint32_t r0, c0;
  Grid grid;
  const char* expected;
};

// In the first full example the top row and left column are headers, leaving a data area three
// rows high and two columns wide. It is not wider than tall, so series run by columns: B and C,
// named by B1 and C1, with A2:A4 as categories. In {N,O,O} over two rows of numbers the area is
// two by three, so series run by rows and the top row supplies the categories. A square area goes
// by columns. Two or more series bring a literal title and a legend, one series neither.
const RangeCase kCases[] = {
    {"empty grid", 0, 0, {}, "none"},
    {"rows all empty", 0, 0, {{}, {}}, "none"},
    {"no number in the data area", 0, 0, {{O, O}, {O, O}}, "none"},
    {"the example: empty corner, header row and column", 0, 0,
     {{E, O, O}, {O, N, N}, {O, N, N}, {O, N, N}},
     "S!$A$2:$A$4 S!$B$1|S!$B$2:$B$4 S!$C$1|S!$C$2:$C$4 title:Chart Title legend"},
    {"single row of numbers", 0, 0, {{N, N, N}}, "- -|S!$A$1:$C$1 auto"},
    {"single row, text then three numbers", 0, 0, {{O, N, N, N}}, "- S!$A$1|S!$B$1:$D$1 auto"},
    {"single row of two cells, text then number", 0, 0, {{O, N}}, "S!$A$1 -|S!$B$1 auto"},
    {"single column of numbers", 0, 0, {{N}, {N}, {N}}, "- -|S!$A$1:$A$3 auto"},
    {"single column under a text", 0, 0, {{O}, {N}, {N}}, "- S!$A$1|S!$A$2:$A$3 auto"},
    {"single numeric cell", 0, 0, {{N}}, "- -|S!$A$1 auto"},
    {"square data area runs by columns", 0, 0, {{N, N}, {N, N}},
     "- -|S!$A$1:$A$2 -|S!$B$1:$B$2 title:Chart Title legend"},
    {"wider than tall runs by rows", 0, 0, {{N, N, N}, {N, N, N}},
     "- -|S!$A$1:$C$1 -|S!$A$2:$C$2 title:Chart Title legend"},
    {"first row 2024, North, South is a header row", 0, 0, {{N, O, O}, {N, N, N}, {N, N, N}},
     "S!$A$1:$C$1 -|S!$A$2:$C$2 -|S!$A$3:$C$3 title:Chart Title legend"},
    {"a number after column 0 keeps the first row data", 0, 0, {{O, N}, {O, N}},
     "S!$A$1:$A$2 -|S!$B$1:$B$2 auto"},
    {"one-row grid with an empty corner has no headers", 0, 0, {{E, N, N}}, "- -|S!$A$1:$C$1 auto"},
    {"short rows run to the last column", 0, 0, {{O, O, O}, {O, N}, {O, N, N}},
     "S!$A$2:$A$3 S!$B$1|S!$B$2:$B$3 S!$C$1|S!$C$2:$C$3 title:Chart Title legend"},
    {"offsets count in the references", 9, 26, {{N}}, "- -|S!$AA$10 auto"},
    {"header row without data rows", 0, 0, {{E, O}, {}}, "none"},
};

TEST(FromRange, GridsOfTheEdgeCases) {
  for (const RangeCase& c : kCases)
    EXPECT_EQ(summary(Chart::from_range("S", c.r0, c.c0, c.grid)), c.expected) << c.desc;
}

TEST(FromRange, ChartMembersOfAProposal) {
  const auto c = Chart::from_range("Q1 Sales", 0, 0, {{E, O, O}, {O, N, N}, {O, N, N}});
  // Fatal on purpose, because the lines below dereference the proposal.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ChartKind::clustered_columns());
  EXPECT_EQ(c->gap_width, 219);
  EXPECT_EQ(c->overlap, -27);
  // Style 2 does not appear in the JSON expected below, nor does the legend's false flag, so the
  // written form leaves both out.
  EXPECT_EQ(c->style, 2);
  EXPECT_EQ(c->axes, default_axes());
  EXPECT_EQ(c->legend, (Legend{LegendPosition::Bottom, false}));
  EXPECT_EQ(std::get<DataRef::Ref>(c->series[0].values.value).formula, "'Q1 Sales'!$B$2:$B$3");
  // The proposal is made from cell classes alone, without values, so there is nothing to put into
  // a cache.
  EXPECT_FALSE(std::get<DataRef::Ref>(c->series[0].values.value).cache);
  EXPECT_EQ(*codec::json::write(*c),
            R"({"title":{"text":{"type":"literal","text":"Chart Title"}},)"
            R"("kind":{"type":"bar","direction":"column","grouping":"clustered"},)"
            R"("series":[{"name":{"type":"ref","formula":"'Q1 Sales'!$B$1"},)"
            R"("values":{"type":"ref","formula":"'Q1 Sales'!$B$2:$B$3"}},)"
            R"({"name":{"type":"ref","formula":"'Q1 Sales'!$C$1"},"values":{"type":"ref","formula":"'Q1 Sales'!$C$2:$C$3"}}],)"
            R"("categories":{"type":"ref","formula":"'Q1 Sales'!$A$2:$A$3"},)"
            R"("axes":{"cat":{},"val":{"majorGridlines":true}},"legend":{"position":"bottom"},)"
            R"("gapWidth":219,"overlap":-27})");
}

TEST(FromRange, SetsNoLimitOnSeries) {
  // An all-number square has no headers and runs by columns, giving one series per column. The
  // last one is column index 255, which is IV.
  const Grid grid(256, std::vector<CellClass>(256, N));
  const auto c = Chart::from_range("S", 0, 0, grid);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->series.size(), 256u);
  EXPECT_EQ(std::get<DataRef::Ref>(c->series.back().values.value).formula, "S!$IV$1:$IV$256");
}

TEST(ColLetters, AgreeWithOpenpyxlOverTheWholeGrid) {
  // The pairs sit at the points where the length changes: 25 is the last single letter and 701 the
  // last pair, since 26 + 26 * 26 = 702.
  EXPECT_EQ(col_letters(0), "A");
  EXPECT_EQ(col_letters(25), "Z");
  EXPECT_EQ(col_letters(26), "AA");
  EXPECT_EQ(col_letters(701), "ZZ");
  EXPECT_EQ(col_letters(702), "AAA");
  EXPECT_EQ(col_letters(16383), "XFD");
  // The largest index guards the step to one-based counting: adding one in 32 bits would wrap to 0
  // instead of reaching 4294967296.
  EXPECT_EQ(col_letters(UINT32_MAX), "MWLQKWV");
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // get_column_letter counts from 1, hence i + 1. The doubled backslash leaves \n for Python to
  // interpret, and error output is discarded so that a missing package does not clutter the log.
  FILE* pipe = ::popen(
      "/usr/bin/python3 -c \"from openpyxl.utils import get_column_letter as g; "
      "print('\\n'.join(g(i + 1) for i in range(16384)))\" 2>/dev/null",
      "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // The exit status is known only after the output has been read to its end. A failed import ends
  // with a non-zero status and skips the test instead of failing it.
  if (::pclose(pipe) != 0 || out.empty()) GTEST_SKIP() << "openpyxl is not installed";
  std::size_t at = 0;
  std::uint32_t col = 0;
  for (; col < 16384 && at < out.size(); ++col) {
    const std::size_t end = out.find('\n', at);
    // print ends its output with a newline, so even the last name has a terminator to find.
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(col_letters(col), out.substr(at, end - at)) << col;
    at = end + 1;
  }
  // The loop also stops when the output runs out, so this check is what catches a list that is too
  // short.
  EXPECT_EQ(col, 16384u);
}

TEST(QuoteSheet, NamesThatNeedQuotesAndNamesThatDoNot) {
  // Quotes are needed when a name could be read as something else: a cell such as A1 or xfd20 in
  // either case, a row and column form such as R1C1 or rc, or a number. ABCD1 stays bare because
  // columns end at XFD. Spaces, hyphens, accented letters, a leading dot and the empty name are
  // quoted too, while a dot inside a name is not a reason. A quote within the name is doubled, so
  // Bob's becomes 'Bob''s'.
  const std::pair<const char*, const char*> kNames[] = {
      {"Sheet1", "Sheet1"},     {"Q1 Sales", "'Q1 Sales'"}, {"", "''"},           {"Bob's", "'Bob''s'"},
      {"A1", "'A1'"},           {"xfd20", "'xfd20'"},       {"ABCD1", "ABCD1"},    {"R1C1", "'R1C1'"},
      {"rc", "'rc'"},           {"RC2", "'RC2'"},           {"r10c3", "'r10c3'"},  {"R", "R"},
      {"R1", "'R1'"},           {"true", "'true'"},         {"TRUE", "'TRUE'"},    {"FALSE", "FALSE"},
      {"My Sheet", "'My Sheet'"}, {"2024", "'2024'"},       {"Data_2", "Data_2"},  {"a.b", "a.b"},
      {"_x", "_x"},             {"x-y", "'x-y'"},           {"Données", "'Données'"}, {".a", "'.a'"},
  };
  for (const auto& [name, quoted] : kNames) EXPECT_EQ(quote_sheet(name), quoted) << name;
}

}  // namespace
}  // namespace core_model::chart
