// Table records and the operations on one table: JSON forms read from text
// and from a buffered value, round trips over every optional member, the
// order of the checks, unique column names (against the literal search),
// header inputs and totals formulas.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "engine_formula/value/text.h"
#include "model_sheet/tables/table.h"

namespace model_sheet::tables {
namespace {

namespace cj = codec::json;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// All runners have one function type whatever record they read, so a single case table can mix
// tables, columns, looks, totals cells and lists.
constexpr Runner kTable = read_as<Table>;
constexpr Runner kColumn = read_as<TableColumn>;
constexpr Runner kLook = read_as<TableLook>;
constexpr Runner kTotals = read_as<TotalsCell>;
constexpr Runner kList = read_as<TableList>;

// The minimal input has no "look", and the output below gains a full one, so a missing look reads
// as the default with banded rows on.
constexpr std::string_view kMinimal =
    R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[{"id":1,"name":"A"}],"style":""})";
constexpr std::string_view kMinimalOut =
    R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[{"id":1,"name":"A"}],"style":"","look":{"firstColumn":false,"lastColumn":false,"bandedRows":true,"bandedColumns":false}})";
constexpr std::string_view kDefaultLook =
    R"({"firstColumn":false,"lastColumn":false,"bandedRows":true,"bandedColumns":false})";

// A case holds the runner, the input, the result from text and the result from a buffered value,
// the last left empty when both are the same. Unknown keys are skipped even when repeated, as "x"
// is, while a repeated known key is an error. Null stands for absent only in optional members such
// as "autoFilter"; "look" and "totalsRow" may be missing but not null. A totals row of false is
// not written.
const ModeCase kCases[] = {
    // Tables: defaults, skipped keys, nulls only where allowed.
    {kTable, kMinimal, kMinimalOut, ""},
    {kTable,
     R"({"x":[1,{"y":null}],"style":"S","columns":[],"headerRow":false,"c1":3,"r1":9,"c0":2,"r0":1,"name":"N","id":7,"totalsRow":true,"autoFilter":null,"x":null})",
     R"({"id":7,"name":"N","r0":1,"c0":2,"r1":9,"c1":3,"headerRow":false,"totalsRow":true,"columns":[],"style":"S","look":{"firstColumn":false,"lastColumn":false,"bandedRows":true,"bandedColumns":false}})",
     ""},
    {kTable,
     R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"totalsRow":false,"columns":[],"style":"","look":{},"autoFilter":{"r0":0,"c0":0,"r1":1,"c1":0}})",
     R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":"","look":{"firstColumn":false,"lastColumn":false,"bandedRows":true,"bandedColumns":false},"autoFilter":{"r0":0,"c0":0,"r1":1,"c1":0}})",
     ""},
    {kTable, R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"columns":[],"style":""})",
     "error: missing field `headerRow`", ""},
    {kTable, R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"style":""})",
     "error: missing field `columns`", ""},
    {kTable, R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[]})",
     "error: missing field `style`", ""},
    {kTable, R"({"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":""})",
     "error: missing field `id`", ""},
    {kTable, R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":"","look":null})",
     "error: invalid type: null, expected struct TableLook", ""},
    {kTable,
     R"({"id":1,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":"","totalsRow":null})",
     "error: invalid type: null, expected a boolean", ""},
    {kTable, R"({"id":1,"id":2,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":""})",
     "error: duplicate field `id`", ""},
    {kTable, R"({"id":1,"name":"T","r0":-1,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":""})",
     "error: invalid value: integer `-1`, expected u32", ""},
    {kTable, R"({"id":1,"name":"T","r0":1.5,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":""})",
     "error: invalid type: floating point `1.5`, expected u32", ""},
    {kTable, R"({"id":1,"name":"T","r0":4294967296,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":""})",
     "error: invalid value: integer `4294967296`, expected u32", ""},
    {kTable, R"({"id":4294967295,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":""})",
     R"({"id":4294967295,"name":"T","r0":0,"c0":0,"r1":2,"c1":0,"headerRow":true,"columns":[],"style":"","look":{"firstColumn":false,"lastColumn":false,"bandedRows":true,"bandedColumns":false}})",
     ""},
    // Columns.
    {kColumn, R"({"id":3,"name":"Qty"})", R"({"id":3,"name":"Qty"})", ""},
    {kColumn, R"({"id":3,"name":"Qty","calculatedFormula":null,"totals":null})", R"({"id":3,"name":"Qty"})", ""},
    {kColumn, R"({"totals":{"function":"sum","kind":"function"},"calculatedFormula":"[@A]*2","name":"Q","id":1})",
     R"({"id":1,"name":"Q","calculatedFormula":"[@A]*2","totals":{"kind":"function","function":"sum"}})", ""},
    {kColumn, R"({"id":3})", "error: missing field `name`", ""},
    // Looks: member by member defaults.
    {kLook, "{}", kDefaultLook, ""},
    {kLook, R"({"firstColumn":true})",
     R"({"firstColumn":true,"lastColumn":false,"bandedRows":true,"bandedColumns":false})", ""},
    {kLook, R"({"bandedRows":false,"bandedColumns":true,"lastColumn":true})",
     R"({"firstColumn":false,"lastColumn":true,"bandedRows":false,"bandedColumns":true})", ""},
    // Totals cells: the tag anywhere, the payload required, other payloads skipped.
    {kTotals, R"({"kind":"function","function":"countNums"})", R"({"kind":"function","function":"countNums"})", ""},
    {kTotals, R"({"text":"Total","kind":"label"})", R"({"kind":"label","text":"Total"})", ""},
    {kTotals, R"j({"kind":"custom","formula":"SUM([Qty])"})j", R"j({"kind":"custom","formula":"SUM([Qty])"})j", ""},
    {kTotals, R"({"kind":"function","function":"max","text":"x"})", R"({"kind":"function","function":"max"})", ""},
    {kTotals, R"({"kind":"label"})", "error: missing field `text`", ""},
    {kTotals, R"({"kind":"function","function":"Sum"})",
     "error: unknown variant `Sum`, expected one of `average`, `count`, `countNums`, `max`, `min`, `stdDev`, "
     "`sum`, `var`",
     ""},
    {kTotals, R"({"kind":"formula","formula":"x"})",
     "error: unknown variant `formula`, expected one of `function`, `label`, `custom`", ""},
    {kTotals, R"({"function":"sum"})", "error: missing field `kind`", ""},
    {kTotals, R"({"kind":"label","kind":"label","text":"a"})", "error: duplicate field `kind`", ""},
    // A list of tables reads and writes as the array of its tables.
    {kList, "[]", "[]", ""},
};

TEST(TableJson, ReadsAndWritesEveryForm) {
  for (const ModeCase& c : kCases) {
    const std::string_view buffered = c.from_buffer.empty() ? c.from_text : c.from_buffer;
    const std::string text = c.run(c.input, false);
    const std::string buffer = c.run(c.input, true);
    // Messages read from text carry a position; compare what precedes it.
    const bool error = c.from_text.starts_with("error");
    // Successful output is compared whole, so extra members in it would fail the case.
    EXPECT_EQ(error ? text.substr(0, c.from_text.size()) : text, c.from_text) << c.input;
    EXPECT_EQ(error ? buffer.substr(0, buffered.size()) : buffer, buffered) << c.input;
  }
}

// Every combination of present and absent optional members reads back equal.
TEST(TableJson, RoundTripsEveryCombinationOfOptionalMembers) {
  // An empty formula is a present value and must come back as an empty string, not as an absent
  // member.
  const std::optional<std::string> formulas[] = {std::nullopt, "[@Qty]*2", ""};
  const std::optional<TotalsCell> totals[] = {std::nullopt, TotalsCell{totals_cell::Function{TotalsFunction::Var}},
                                              TotalsCell{totals_cell::Label{"Total"}},
                                              TotalsCell{totals_cell::Custom{"SUM([Qty])"}}};
  // The filters are none, a range without conditions and a range with one filtered column, so the
  // nested list is tested both empty and filled.
  const std::optional<AutoFilter> filters[] = {
      std::nullopt, AutoFilter{0, 0, 4, 1, {}},
      AutoFilter{0, 0, 4, 1, {FilterColumn{1, sortfilter::Filter{sortfilter::filter_kind::Values{{"a"}}}}}}};
  // The loops give 3 formulas by 4 totals by 3 filters by 64 flag sets, 2304 tables in all.
  for (const auto& f : formulas)
    for (const auto& t : totals)
      for (const auto& af : filters)
        for (int bits = 0; bits < 64; ++bits) {
          Table table = Table::make(5, "Sales", 0, 0, 4, 1, {"Qty", "Price"});
          table.columns[0].calculated_formula = f;
          table.columns[1].totals = t;
          table.auto_filter = af;
          // Each of the six flags has its own bit. With bits = 3 the table has both a totals and a
          // header row and all four look flags are off. Some of these tables may not pass the
          // check, which does not matter, since reading does not depend on it.
          table.totals_row = bits & 1;
          table.header_row = bits & 2;
          table.look = TableLook{bool(bits & 4), bool(bits & 8), bool(bits & 16), bool(bits & 32)};
          auto text = cj::write(table);
          // This must stop the test on failure, because the next line dereferences the result.
          ASSERT_TRUE(text);
          auto back = cj::read<Table>(*text);
          ASSERT_TRUE(back) << *text;
          EXPECT_EQ(*back, table) << *text;
        }
}

TEST(TableRecords, EqualityAndSharedLists) {
  const Table a = Table::make(1, "T", 0, 0, 2, 1, {"A", "B"});
  Table b = a;
  // Equality compares names in exact case, although the check treats "B" and "b" as the same
  // column name.
  b.columns[1].name = "b";
  EXPECT_NE(a, b);
  TableColumn label = TableColumn::make(1, "x"), custom = label;
  // Both cells hold the same text "s", so they differ only in their kind, and equality must take
  // the kind into account.
  label.totals = TotalsCell{totals_cell::Label{"s"}};
  custom.totals = TotalsCell{totals_cell::Custom{"s"}};
  EXPECT_NE(label, custom);
  EXPECT_NE(label, TableColumn::make(1, "x"));
  Table unfiltered = a;
  // A new table starts with a filter over its range, so removing it makes the table unequal.
  unfiltered.auto_filter.reset();
  EXPECT_NE(unfiltered, a);

  const TableList one(std::vector<Table>{a});
  const TableList copy = one;
  EXPECT_TRUE(copy.shares_buffer(one));
  EXPECT_EQ(copy, one);
  // Lists built separately do not need a common buffer to be equal: their tables are compared.
  EXPECT_EQ(TableList(std::vector<Table>{a}), one);
  EXPECT_NE(TableList(std::vector<Table>{b}), one);
  EXPECT_TRUE(TableList(std::vector<Table>{}).empty());
}

// The arguments after the name are the first row, first column, last row and last column, all
// inclusive. Three columns from 0 to 2 therefore need three names.
TEST(TableDefinition, MakeGivesTheNewTable) {
  const Table t = Table::make(1, "Table1", 0, 0, 4, 2, {"A", "B", "C"});
  ASSERT_EQ(t.columns.size(), 3u);
  // Column ids count from 1 in column order, so the column at index 2 gets id 3.
  EXPECT_EQ(t.columns[2].id, 3u);
  EXPECT_EQ(t.columns[1].name, "B");
  EXPECT_EQ(t.style, "TableStyleMedium2");
  EXPECT_EQ(t.look, TableLook{});
  EXPECT_TRUE(t.look.banded_rows);
  EXPECT_TRUE(t.header_row);
  EXPECT_FALSE(t.totals_row);
  // The new filter spans the whole table, header included, and has no conditions yet.
  EXPECT_EQ(t.auto_filter, (AutoFilter{0, 0, 4, 2, {}}));
  EXPECT_TRUE(t.check());
  // A table does not store its sheet, so the definition that formulas use gets it as an argument.
  // Its bottom and right are the inclusive last row and column, 4 and 2 here.
  const engine_formula::TableDef d = t.def(SheetId{3});
  EXPECT_EQ(d.name, "Table1");
  EXPECT_EQ(d.columns, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(d.sheet, SheetId{3});
  EXPECT_EQ(d.bottom, 4u);
  EXPECT_EQ(d.right, 2u);
}

struct CheckCase {
  const char* desc;
  // A plain function pointer is enough, because the lambdas in the table capture nothing.
  void (*edit)(Table&);
  const char* error;  // empty: passes
};

// Each edit starts from a valid table over rows 0 to 2 and columns 0 to 2. Edits that break two
// rules fix the order of the checks: id before name, range before column count, data row before
// column names. The last valid indexes are row 1048575 and column 16383. Header and totals use up
// two rows, so rows 0 to 1 leave no data row and rows 0 to 2 leave one. Column names are checked
// from left to right, and a duplicate is reported in the later column's spelling.
const CheckCase kChecks[] = {
    {"valid", [](Table&) {}, ""},
    {"id 0 before a bad name", [](Table& t) { t.id = 0, t.name = "1x"; }, "invalid table: id 0"},
    {"bad name", [](Table& t) { t.name = "A1"; }, R"(invalid table: invalid name "A1")"},
    {"quoted name", [](Table& t) { t.name = "a\"b\\c\n"; }, R"(invalid table: invalid name "a\"b\\c\n")"},
    {"TRUE", [](Table& t) { t.name = "true"; }, R"(invalid table: invalid name "true")"},
    {"inverted rows", [](Table& t) { t.r0 = 5; }, "invalid table: invalid range"},
    {"last column", [](Table& t) { t.c0 = 16381, t.c1 = 16383; }, ""},
    {"past the last column", [](Table& t) { t.c0 = 16382, t.c1 = 16384; }, "invalid table: invalid range"},
    {"last row", [](Table& t) { t.r0 = 1048573, t.r1 = 1048575; }, ""},
    {"range before columns", [](Table& t) { t.r1 = 1048576, t.columns.clear(); }, "invalid table: invalid range"},
    {"column count", [](Table& t) { t.columns.pop_back(); }, "invalid table: one column per range column"},
    {"header and totals over two rows", [](Table& t) { t.r1 = 1, t.totals_row = true; },
     "invalid table: a table needs a data row"},
    {"header and totals over three rows", [](Table& t) { t.totals_row = true; }, ""},
    {"neither flag over one row", [](Table& t) { t.r1 = 0, t.header_row = false; }, ""},
    {"data row before names", [](Table& t) { t.r1 = 0, t.columns[0].name = ""; },
     "invalid table: a table needs a data row"},
    {"Amount and amount", [](Table& t) { t.columns[0].name = "Amount", t.columns[1].name = "amount"; },
     R"(invalid table: duplicate column "amount")"},
    {"ÄPFEL and äpfel", [](Table& t) { t.columns[0].name = "ÄPFEL", t.columns[2].name = "äpfel"; },
     R"(invalid table: duplicate column "äpfel")"},
    {"empty first of x x", [](Table& t) { t.columns[0].name = "", t.columns[1].name = "x", t.columns[2].name = "x"; },
     "invalid table: column 1 has no name"},
    {"x X then empty", [](Table& t) { t.columns[0].name = "x", t.columns[1].name = "X", t.columns[2].name = ""; },
     R"(invalid table: duplicate column "X")"},
};

TEST(TableDefinition, CheckFailsAtTheFirstStepInOrder) {
  for (const CheckCase& c : kChecks) {
    Table t = Table::make(1, "Sales", 0, 0, 2, 2, {"A", "B", "C"});
    c.edit(t);
    auto r = t.check();
    if (*c.error == 0) {
      // The error text is built only when the expectation fails, so error() is not called on a
      // successful result.
      EXPECT_TRUE(r) << c.desc << ": " << r.error().to_string();
    } else {
      ASSERT_FALSE(r) << c.desc;
      EXPECT_EQ(r.error().to_string(), c.error) << c.desc;
      // Every failed check carries the same code; only the message tells which rule was broken.
      EXPECT_EQ(r.error().code(), "invalid_table") << c.desc;
    }
  }
}

TEST(TableDefinition, FilterRangeLeavesOutTheTotalsRowAndOtherColumns) {
  // The table covers rows 3 to 10 and columns 2 to 4, away from the origin, so sheet positions and
  // offsets within the table cannot be confused.
  Table t = Table::make(1, "T", 3, 2, 10, 4, {"A", "B", "C"});
  t.totals_row = true;
  const sortfilter::Filter f{sortfilter::filter_kind::Values{{"x"}}};
  t.auto_filter = AutoFilter{3, 2, 10, 4, {FilterColumn{3, f}, FilterColumn{7, f}}};
  // Row 10 is the totals row, so the range ends at row 9. Filter columns are sheet columns: 3 lies
  // within 2 to 4 and stays, while 7 lies outside and is dropped.
  EXPECT_EQ(t.filter_range(), (AutoFilter{3, 2, 9, 4, {FilterColumn{3, f}}}));
  t.auto_filter.reset();
  // Without a stored filter the range is still given, with no conditions.
  EXPECT_EQ(t.filter_range(), (AutoFilter{3, 2, 9, 4, {}}));
}

// The search the names are defined by: every candidate against every name.
std::string literal_unique_column(const Table& t, std::string_view wanted, std::optional<std::size_t> except) {
  auto taken = [&](std::string_view n) {
    // With no exception given, i != except holds for every index, so all columns count as taken.
    // With one, the column being renamed does not clash with itself.
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      if (i != except && engine_formula::value::ascii_ieq(t.columns[i].name, n)) return true;
    return false;
  };
  // The shared search is given the plain test above, so its result can serve as the reference for
  // the faster ways.
  return unique_name(wanted, taken);
}

TEST(TableNames, UniqueColumnNames) {
  Table t = Table::make(1, "T", 0, 0, 2, 3, {"Sales", "Sales2", "Amount", "ÄPFEL"});
  // "Sales" and "Sales2" are both taken, so the next number tried is 3.
  EXPECT_EQ(t.unique_column_name("Sales", std::nullopt), "Sales3");
  // The comparison ignores ASCII case, but the result keeps the spelling that was asked for.
  EXPECT_EQ(t.unique_column_name("amount", std::nullopt), "amount2");
  // Column 2 is "Amount" itself, so it may take its own name in another case.
  EXPECT_EQ(t.unique_column_name("AMOUNT", 2), "AMOUNT");
  // Only ASCII letters are folded in this search, so the two spellings count as different names.
  EXPECT_EQ(t.unique_column_name("äpfel", std::nullopt), "äpfel");
  EXPECT_EQ(t.unique_column_name("Region", std::nullopt), "Region");
  Table c = Table::make(1, "T", 0, 0, 2, 0, {"Column1"});
  // The number is appended to the whole wanted name, even one that already ends in a digit:
  // "Column1" with 2 becomes "Column12", not "Column2".
  EXPECT_EQ(c.unique_column_name("Column1", std::nullopt), "Column12");
}

// The set with its last number per base against the literal search, on
// random small lists of names from a few bases that end in numbers.
TEST(TableNames, FastUniqueNamesMatchTheLiteralSearch) {
  // The fixed seed makes each run draw the same names, so a failure can be repeated.
  std::mt19937 rng(7);
  // The bases are chosen to run into each other: "a" with 2 appended is the base "a2", and "A"
  // matches "a" when case is ignored.
  const char* bases[] = {"a", "A", "a2", "b", "Column1", "x"};
  for (int round = 0; round < 300; ++round) {
    Table t;
    UniqueNames set;
    std::vector<std::string> wanted;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      std::string name = bases[rng() % 6];
      if (rng() % 2) name += std::to_string(rng() % 5);
      wanted.push_back(name);
    }
    // Three ways to find the name are compared at each step. The table's columns and the set must
    // hold the same names before each step, or later results would differ for no real reason.
    for (const std::string& w : wanted) {
      const std::string literal = literal_unique_column(t, w, std::nullopt);
      EXPECT_EQ(t.unique_column_name(w, std::nullopt), literal) << w;
      // take() also records the name it returns, so it is called exactly once per wanted name.
      EXPECT_EQ(set.take(w), literal) << w;
      // unique_column_name() records nothing, so the name is added to the table here, after all
      // three results are compared.
      t.columns.push_back(TableColumn::make(static_cast<std::uint32_t>(t.columns.size() + 1), literal));
    }
  }
}

TEST(TableNames, HeaderInputs) {
  // A name that typing would turn into a number, date, percentage, boolean, error or formula gets
  // an apostrophe in front, which keeps it as text. A name that starts with an apostrophe gets a
  // second one, or its own would be lost. The empty name becomes a lone apostrophe, which stores
  // an empty text instead of leaving the cell empty.
  const std::pair<const char*, const char*> kCases[] = {
      {"Region", "Region"}, {"2024", "'2024"}, {"true", "'true"}, {"FALSE", "'FALSE"}, {"=x", "'=x"},
      {"'a", "''a"},        {"#N/A", "'#N/A"}, {" 12", " 12"},   {"", "'"},          {"10%", "'10%"},
      {"1/2/2024", "'1/2/2024"}, {"1.5", "'1.5"}, {"1E3", "'1E3"}, {"Qty 2", "Qty 2"},
  };
  for (const auto& [name, input] : kCases) EXPECT_EQ(header_input(name), input) << name;
}

TEST(TableTotals, FormulasAndFileNames) {
  // CountNums maps to 102, which counts numbers, and Count to 103, which counts cells that are not
  // empty, so the two are easy to swap by mistake.
  EXPECT_EQ(totals::formula(TotalsFunction::CountNums, "Qty"), "=SUBTOTAL(102,[Qty])");
  EXPECT_EQ(totals::formula(TotalsFunction::Count, "Qty"), "=SUBTOTAL(103,[Qty])");
  EXPECT_EQ(totals::formula(TotalsFunction::Sum, "Sales"), "=SUBTOTAL(109,[Sales])");
  // A closing bracket in a column name would end the reference early, so it is escaped with an
  // apostrophe.
  EXPECT_EQ(totals::formula(TotalsFunction::Average, "a]b"), "=SUBTOTAL(101,[a']b])");
  const std::pair<const char*, std::uint32_t> kNumbers[] = {{"average", 101}, {"count", 103}, {"countNums", 102},
                                                            {"max", 104},     {"min", 105},   {"stdDev", 107},
                                                            {"sum", 109},     {"var", 110}};
  for (const auto& [name, number] : kNumbers) {
    const auto f = totals::from_file_name(name);
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(totals::subtotal_number(*f), number) << name;
    // Writing must give the same spelling that was read, so files keep their function names
    // through a round trip.
    EXPECT_EQ(*cj::write(*f), fmt::format("\"{}\"", name));
  }
  EXPECT_FALSE(totals::from_file_name("stddev"));
  EXPECT_FALSE(totals::from_file_name("Sum"));
  // "custom" is a kind of totals cell, not one of the functions.
  EXPECT_FALSE(totals::from_file_name("custom"));
}

TEST(TableNames, NextIdNeverWrapsToZero) {
  EXPECT_EQ(next_id(std::vector<std::uint32_t>{}), 1u);
  // The next id is one above the highest, not the first gap: 4 and 9 give 10, although 1 is free.
  EXPECT_EQ(next_id(std::vector<std::uint32_t>{4, 9}), 10u);
  EXPECT_EQ(next_id(std::vector<std::uint32_t>{4294967294u}), 4294967295u);
  // One above 4294967295 would wrap to 0, an id the table check refuses. The lowest free id is
  // used instead, which is 3 because 1 and 2 are taken.
  EXPECT_EQ(next_id(std::vector<std::uint32_t>{1, 2, 4294967295u}), 3u);
}

}  // namespace
}  // namespace model_sheet::tables
