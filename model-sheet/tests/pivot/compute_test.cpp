// Computing pivot tables: the worked example at A1 with a report filter,
// cell by cell; the lines of layouts, subtotals, grand totals and the
// values axis as one table; the show-values-as modes' numbers; the limits,
// counted while the lines are built; read-only tables held as a rectangle.
#include "model_sheet/pivot/compute/output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "model_sheet/pivot/compute/context.h"

namespace model_sheet::pivot {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

Item T(const char* s) { return Item::text(s); }
Item N(double x) { return Item::number(x); }
Value num(double x) { return Value::number(x); }
Value txt(const char* s) { return Value::from_text(s); }

AxisField axis(std::uint32_t field, PivotLayout layout = PivotLayout::Compact) {
  AxisField a;
  a.field = field;
  a.layout = layout;
  return a;
}

DataField data(std::uint32_t field, AggFunc func = AggFunc::Sum, ShowAs show = show_as::Normal{}) {
  DataField d;
  d.field = field;
  d.func = func;
  d.show_as = std::move(show);
  return d;
}

PivotTable table_at(std::uint32_t row, std::uint32_t col) {
  PivotTable t(1, "P", 1, row, col);
  t.location = {row, col, row, col};
  return t;
}

// Region, City, Year, Sales, Units: 20 records over East (A, B) and West
// (C, D), years 2023 and 2024.
PivotCache twenty() {
  std::vector<Record> r;
  const char* cities[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 20; ++i) {
    const int c = i % 4;
    r.push_back({T(c < 2 ? "East" : "West"), T(cities[c]), N(2023 + (i / 4) % 2), N(i + 1), N(1)});
  }
  return make_cache({"Region", "City", "Year", "Sales", "Units"}, std::move(r));
}

PivotOutput ok(const PivotTable& t, const PivotCache& c) {
  auto out = t.compute(c);
  EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().to_string());
  return out ? std::move(*out) : PivotOutput{};
}

std::string error_of(const PivotTable& t, const PivotCache& c) {
  auto out = t.compute(c);
  return out ? std::string("ok") : out.error().to_string();
}

TEST(PivotCompute, WorkedExampleAtA1WithRegionFilter) {
  // Product on rows, Year on columns, one sum of Sales, Region as filter.
  const PivotCache c = make_cache({"Region", "Product", "Year", "Sales"},
                                  {{T("East"), T("Pen"), N(2023), N(1)},
                                   {T("West"), T("Ink"), N(2024), N(2)},
                                   {T("East"), T("Ink"), N(2023), N(4)},
                                   {T("West"), T("Pen"), N(2024), N(8)}});
  PivotTable t = table_at(0, 0);
  t.filters = {PageField{PageSelection::All{}, 0}};
  t.rows = {axis(1)};
  t.cols = {axis(2)};
  t.values = {data(3)};
  const PivotOutput out = ok(t, c);
  EXPECT_EQ(out.table_rect, (PivotRect{0, 0, 6, 3}));
  EXPECT_EQ(out.body_rect, (PivotRect{2, 0, 6, 3}));
  EXPECT_EQ(out.header_rows, 2u);
  EXPECT_EQ(out.label_cols, 1u);
  struct Want {
    std::uint32_t row, col;
    Value value;
    CellRole role;
  } want[] = {
      {0, 0, txt("Region"), CellRole::Header},        {0, 1, txt("(All)"), CellRole::Page},
      {2, 0, txt("Sum of Sales"), CellRole::Header},  {2, 1, txt("Column Labels"), CellRole::Header},
      {3, 0, txt("Row Labels"), CellRole::Header},    {3, 1, num(2023), CellRole::ColLabel},
      {3, 2, num(2024), CellRole::ColLabel},          {3, 3, txt("Grand Total"), CellRole::GrandTotal},
      {4, 0, txt("Ink"), CellRole::RowLabel},         {4, 1, num(4), CellRole::Value},
      {4, 2, num(2), CellRole::Value},                {4, 3, num(6), CellRole::GrandTotal},
      {5, 0, txt("Pen"), CellRole::RowLabel},         {5, 1, num(1), CellRole::Value},
      {5, 2, num(8), CellRole::Value},                {5, 3, num(9), CellRole::GrandTotal},
      {6, 0, txt("Grand Total"), CellRole::GrandTotal}, {6, 1, num(5), CellRole::GrandTotal},
      {6, 2, num(10), CellRole::GrandTotal},          {6, 3, num(15), CellRole::GrandTotal},
      {2, 2, Value(), CellRole::Blank},               {2, 3, Value(), CellRole::Blank},
  };
  for (const Want& w : want) {
    const auto cell = out.cell(w.row, w.col);
    ASSERT_TRUE(cell) << w.row << "," << w.col;
    EXPECT_EQ(cell->value, w.value) << w.row << "," << w.col << " " << cell->value.debug();
    EXPECT_EQ(cell->role, w.role) << w.row << "," << w.col;
  }
  // Row 1 is the empty row under the filter, outside the grid's cells.
  EXPECT_FALSE(out.cell(1, 0));
  EXPECT_FALSE(out.cell(0, 2));
  EXPECT_FALSE(out.cell(7, 0));
  // Cells in sheet order; one data entry per plain value and total.
  for (std::size_t i = 1; i < out.cells.size(); ++i)
    EXPECT_LT(std::pair(out.cells[i - 1].row, out.cells[i - 1].col), std::pair(out.cells[i].row, out.cells[i].col));
  EXPECT_EQ(out.data_entries.size(), 9u);
  EXPECT_EQ(out.row_fields, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(out.col_fields, (std::vector<std::int32_t>{2}));
}

std::string kinds(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines) {
    if (!s.empty()) s += ' ';
    s += std::to_string(l.item_type);
    switch (l.kind) {
      case LineKind::Leaf: s += 'L'; break;
      case LineKind::HeaderTotal: s += 'T'; break;
      case LineKind::Header: s += 'H'; break;
      case LineKind::Subtotal: s += 'S'; break;
      case LineKind::GrandTotal: s += 'G'; break;
      case LineKind::Blank: s += 'B'; break;
    }
    s += std::to_string(l.labels.size());
  }
  return s;
}

// Region then City on rows over the twenty records: the lines (item type,
// kind, number of labels) and the first body rows' values, by layout,
// subtotals, grand total and where the two data fields stand.
TEST(PivotCompute, LinesOfLayoutsSubtotalsAndTotals) {
  const PivotCache c = twenty();
  struct Case {
    const char* desc;
    PivotLayout layout;
    Subtotals subtotals;
    bool bottom;
    bool grand;
    bool values_on_rows;
    const char* lines;
  } cases[] = {
      {"compact automatic top", PivotLayout::Compact, Subtotals::Automatic{}, false, true, false,
       "12T1 12L1 12L1 12T1 12L1 12L1 15G1"},
      {"compact automatic bottom", PivotLayout::Compact, Subtotals::Automatic{}, true, true, false,
       "12H1 12L1 12L1 13S1 12H1 12L1 12L1 13S1 15G1"},
      {"outline none, no grand total", PivotLayout::Outline, Subtotals::None_{}, false, false, false,
       "12H1 12L1 12L1 12H1 12L1 12L1"},
      {"tabular automatic", PivotLayout::Tabular, Subtotals::Automatic{}, false, true, false,
       "12L2 12L1 13S1 12L2 12L1 13S1 15G1"},
      {"tabular custom sum and count", PivotLayout::Tabular, Subtotals::Custom{{AggFunc::Sum, AggFunc::Count}},
       false, true, false, "12L2 12L1 0S1 1S1 12L2 12L1 0S1 1S1 15G1"},
      {"compact, values on rows", PivotLayout::Compact, Subtotals::Automatic{}, false, true, true,
       "12H1 12H1 12L1 12L1 12H1 12L1 12L1 13S1 13S1 12H1 12H1 12L1 12L1 12H1 12L1 12L1 13S1 13S1 15G1 15G1"},
  };
  for (const Case& k : cases) {
    PivotTable t = table_at(0, 0);
    t.rows = {axis(0, k.layout), axis(1, k.layout)};
    t.rows[0].subtotals = k.subtotals;
    t.rows[0].subtotal_bottom = k.bottom;
    t.cols = {axis(2)};
    t.values = {data(3), data(4, AggFunc::Count)};
    t.options.grand_total_cols = k.grand;
    t.options.values_in = k.values_on_rows ? ValuesAxis::Rows : ValuesAxis::Columns;
    ASSERT_TRUE(t.validate(c)) << k.desc;
    const Ctx ctx(t, c);
    const Plan p = plan(t, true, true);
    EXPECT_EQ(kinds(ctx.lines(p, k.grand)), k.lines) << k.desc;
    const PivotOutput out = ok(t, c);
    // East's total of Sales (1+2+5+6+...: records 0,1,4,5,...,17) in the
    // first value column, wherever East's subtotal stands.
    double east = 0;
    for (int i = 0; i < 20; ++i)
      if (i % 4 < 2 && (i / 4) % 2 == 0) east += i + 1;
    bool found = false;
    for (const PivotCell& cell : out.cells)
      if (cell.role == CellRole::Subtotal && cell.col == out.label_cols && cell.value == num(east)) found = true;
    const bool has_subtotal = !std::holds_alternative<Subtotals::None_>(k.subtotals);
    EXPECT_EQ(found, has_subtotal) << k.desc;
  }
}

const char* role_name(CellRole r) {
  static constexpr const char* names[] = {"header", "rowLabel", "colLabel", "value",
                                          "subtotal", "grandTotal", "page", "blank"};
  return names[static_cast<std::size_t>(r)];
}

// One line per output cell: position, role, value, level, indent, number
// format, field and item.
std::string cell_lines(const PivotOutput& out) {
  std::string s;
  for (const PivotCell& c : out.cells) {
    s += std::to_string(c.row) + "," + std::to_string(c.col) + " " + role_name(c.role) + " " +
         c.value.debug() + " L" + std::to_string(c.level) + " I" + std::to_string(c.indent);
    if (c.number_format) s += " F" + *c.number_format;
    if (c.field) s += " f" + std::to_string(*c.field);
    if (c.item) s += " i" + std::to_string(*c.item);
    if (c.collapsed) s += *c.collapsed ? " collapsed" : " expanded";
    s += '\n';
  }
  return s;
}

// The golden cases' outputs, each under a line "== name"; rewritten from
// the program's outputs with MOLVANE_PIVOT_GOLDEN_WRITE=1.
std::map<std::string, std::string> read_golden(const std::string& path) {
  std::map<std::string, std::string> cases;
  std::ifstream in(path);
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.starts_with("== ")) {
      name = line.substr(3);
      cases[name];
    } else if (!name.empty()) {
      cases[name] += line + '\n';
    }
  }
  return cases;
}

// Every cell of the twenty records' table (Region then City on rows, Year
// on columns, a sum of Sales with a number format and a count of Units as
// a percentage of its column) over layouts, subtotals (automatic top and
// bottom, none, custom), grand totals and the values axis: role, value,
// level, indent and number format of each, against the golden file.
TEST(PivotCompute, GoldenCellsOfLayoutsSubtotalsAndTotals) {
  PivotCache c = twenty();
  c.fields[2].number_format = "0";
  struct Case {
    const char* name;
    PivotLayout layout;
    Subtotals subtotals;
    bool bottom;
    bool grand_rows;
    bool grand_cols;
    bool values_on_rows;
  } cases[] = {
      {"compact automatic top", PivotLayout::Compact, Subtotals::Automatic{}, false, true, true, false},
      {"compact automatic bottom", PivotLayout::Compact, Subtotals::Automatic{}, true, true, true, false},
      {"compact none, values on rows", PivotLayout::Compact, Subtotals::None_{}, false, true, true, true},
      {"outline automatic top, no grand totals", PivotLayout::Outline, Subtotals::Automatic{}, false, false, false,
       false},
      {"outline automatic bottom, values on rows", PivotLayout::Outline, Subtotals::Automatic{}, true, true, false,
       true},
      {"outline none", PivotLayout::Outline, Subtotals::None_{}, false, true, true, false},
      {"tabular automatic", PivotLayout::Tabular, Subtotals::Automatic{}, false, true, true, false},
      {"tabular custom sum and count, values on rows", PivotLayout::Tabular,
       Subtotals::Custom{{AggFunc::Sum, AggFunc::Count}}, false, false, true, true},
      {"tabular custom max bottom", PivotLayout::Tabular, Subtotals::Custom{{AggFunc::Max}}, true, true, false,
       false},
  };
  const std::string path = std::string(MOLVANE_PIVOT_GOLDEN) + "/layouts.txt";
  const bool rewrite = std::getenv("MOLVANE_PIVOT_GOLDEN_WRITE") != nullptr;
  const std::map<std::string, std::string> golden = read_golden(path);
  std::string written;
  for (const Case& k : cases) {
    PivotTable t = table_at(2, 1);
    t.rows = {axis(0, k.layout), axis(1, k.layout)};
    t.rows[0].subtotals = k.subtotals;
    t.rows[0].subtotal_bottom = k.bottom;
    t.cols = {axis(2)};
    DataField sum = data(3);
    sum.number_format = "#,##0.00";
    t.values = {sum, data(4, AggFunc::Count, show_as::PercentOfColumn{})};
    t.options.grand_total_rows = k.grand_rows;
    t.options.grand_total_cols = k.grand_cols;
    t.options.values_in = k.values_on_rows ? ValuesAxis::Rows : ValuesAxis::Columns;
    const std::string got = cell_lines(ok(t, c));
    written += "== " + std::string(k.name) + "\n" + got;
    if (rewrite) continue;
    const auto want = golden.find(k.name);
    ASSERT_NE(want, golden.end()) << "no golden cells for " << k.name << " in " << path;
    EXPECT_EQ(got, want->second) << k.name;
  }
  if (rewrite) std::ofstream(path) << written;
}

// Region on rows over the twenty records, a sum of Sales and a count of
// Units, the values caption "Data": where the caption of the values
// pseudo-field and the data captions stand, by layout and by where the
// values stand. The values alone on the columns have a caption row of their
// own above the data captions, as a file keeps its output; in the compact
// form it holds the values caption where "Column Labels" would stand.
TEST(PivotCompute, ValuesCaptionRowByLayoutAndAxis) {
  const PivotCache c = twenty();
  enum class At { ColumnsAlone, ColumnsAfterYear, Rows };
  struct Want {
    std::uint32_t row, col;
    const char* text;
  };
  struct Case {
    const char* desc;
    PivotLayout layout;
    At at;
    std::uint32_t header_rows;
    std::uint32_t last_row;
    std::vector<Want> want;
  } cases[] = {
      {"compact, values alone on columns", PivotLayout::Compact, At::ColumnsAlone, 2, 4,
       {{0, 1, "Data"}, {1, 0, "Row Labels"}, {1, 1, "Sum of Sales"}, {1, 2, "Count of Units"},
        {2, 0, "East"}}},
      {"outline, values alone on columns", PivotLayout::Outline, At::ColumnsAlone, 2, 4,
       {{0, 0, ""}, {0, 1, "Data"}, {1, 0, "Region"}, {1, 1, "Sum of Sales"}, {1, 2, "Count of Units"},
        {2, 0, "East"}, {4, 0, "Grand Total"}}},
      {"tabular, values alone on columns", PivotLayout::Tabular, At::ColumnsAlone, 2, 4,
       {{0, 1, "Data"}, {1, 0, "Region"}, {1, 1, "Sum of Sales"}, {2, 0, "East"}}},
      {"compact, values after Year", PivotLayout::Compact, At::ColumnsAfterYear, 3, 5,
       {{0, 1, "Column Labels"}, {2, 0, "Row Labels"}, {2, 1, "Sum of Sales"}, {2, 2, "Count of Units"}}},
      {"outline, values after Year", PivotLayout::Outline, At::ColumnsAfterYear, 3, 5,
       {{0, 1, "Year"}, {0, 2, "Data"}, {2, 0, "Region"}, {2, 1, "Sum of Sales"}}},
      {"compact, values on rows", PivotLayout::Compact, At::Rows, 1, 8, {{0, 0, "Row Labels"}, {1, 0, "East"}}},
      {"tabular, values on rows", PivotLayout::Tabular, At::Rows, 1, 6,
       {{0, 0, "Region"}, {0, 1, "Data"}, {1, 0, "East"}, {1, 1, "Sum of Sales"}}},
  };
  for (const Case& k : cases) {
    PivotTable t = table_at(0, 0);
    t.rows = {axis(0, k.layout)};
    if (k.at == At::ColumnsAfterYear) t.cols = {axis(2)};
    t.values = {data(3), data(4, AggFunc::Count)};
    t.options.values_in = k.at == At::Rows ? ValuesAxis::Rows : ValuesAxis::Columns;
    t.options.data_caption = "Data";
    const PivotOutput out = ok(t, c);
    EXPECT_EQ(out.header_rows, k.header_rows) << k.desc;
    EXPECT_EQ(out.table_rect.r1, k.last_row) << k.desc;
    for (const Want& w : k.want) {
      const auto cell = out.cell(w.row, w.col);
      ASSERT_TRUE(cell) << k.desc << " " << w.row << "," << w.col;
      const Value want = *w.text ? txt(w.text) : Value();
      EXPECT_EQ(cell->value, want) << k.desc << " " << w.row << "," << w.col << " " << cell->value.debug();
    }
    for (const PivotCell& cell : out.cells) EXPECT_NE(cell.value, txt("Values")) << k.desc;
  }
}

// A file's own texts for the grand totals and the compact form's headers
// stand where the default texts would: both grand total labels, the row
// header and the column header.
TEST(PivotCompute, OwnCaptionsReplaceTheDefaultTexts) {
  PivotTable t = table_at(0, 0);
  t.rows = {axis(0)};
  t.cols = {axis(2)};
  t.values = {data(3)};
  t.options.grand_total_caption = "Total";
  t.options.row_header_caption = "Regions";
  t.options.col_header_caption = "Years";
  const PivotOutput out = ok(t, twenty());
  std::map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> at;
  for (const PivotCell& cell : out.cells)
    if (const std::string* text = cell.value.if_text()) at[*text].emplace_back(cell.row, cell.col);
  for (const char* gone : {"Grand Total", "Row Labels", "Column Labels"}) EXPECT_FALSE(at.contains(gone)) << gone;
  EXPECT_EQ(at["Years"], (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
  EXPECT_EQ(at["Regions"], (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}}));
  // The grand total column's header and the grand total row's label.
  ASSERT_EQ(at["Total"].size(), 2u);
  EXPECT_EQ(at["Total"][0], (std::pair<std::uint32_t, std::uint32_t>{1, out.body_rect.c1}));
  EXPECT_EQ(at["Total"][1], (std::pair<std::uint32_t, std::uint32_t>{out.body_rect.r1, 0}));
}

TEST(PivotCompute, ShowValuesAsNumbers) {
  // Items A, B, C, D with sums 1, 2, 3 and a fourth for the ranks.
  const PivotCache c = make_cache({"Item", "Group", "V"}, {{T("A"), T("x"), N(5)},
                                                          {T("B"), T("x"), N(7)},
                                                          {T("C"), T("y"), N(7)},
                                                          {T("D"), T("y"), N(2)}});
  auto values_of = [&](ShowAs show, bool group = false) {
    PivotTable t = table_at(0, 0);
    if (group) t.rows.push_back(axis(1));
    t.rows.push_back(axis(0));
    t.values = {data(2, AggFunc::Sum, std::move(show))};
    const PivotOutput out = ok(t, c);
    std::vector<Value> v;
    for (const PivotCell& cell : out.cells)
      if (cell.col == 1 && cell.row >= 1) v.push_back(cell.value);
    return v;
  };
  EXPECT_EQ(values_of(show_as::Rank{0}), (std::vector<Value>{num(3), num(1), num(1), num(4), Value()}));
  EXPECT_EQ(values_of(show_as::RankAscending{0}), (std::vector<Value>{num(2), num(3), num(3), num(1), Value()}));
  EXPECT_EQ(values_of(show_as::RunningTotal{0}), (std::vector<Value>{num(5), num(12), num(19), num(21), Value()}));
  EXPECT_EQ(values_of(show_as::PercentOfParent{}).back(), num(1));
  EXPECT_EQ(values_of(show_as::DifferenceFrom{0, BaseItem::Previous{}}),
            (std::vector<Value>{Value(), num(2), num(0), num(-5), Value()}));
  EXPECT_EQ(values_of(show_as::PercentOf{0, BaseItem::Item{0}}),
            (std::vector<Value>{num(1), num(7.0 / 5), num(7.0 / 5), num(2.0 / 5), Value()}));
  // Within groups x (A, B) and y (C, D): percent of the parent row.
  EXPECT_EQ(values_of(show_as::PercentOfParent{}, true),
            (std::vector<Value>{num(12.0 / 21), num(5.0 / 12), num(7.0 / 12), num(9.0 / 21), num(7.0 / 9),
                                num(2.0 / 9), num(1)}));

  // Running 1, 3, 6 over A, B, C; an error in B's sum carries on.
  const PivotCache r = make_cache({"Item", "V"}, {{T("A"), N(1)}, {T("B"), N(2)}, {T("C"), N(3)}});
  PivotTable t = table_at(0, 0);
  t.rows = {axis(0)};
  t.values = {data(1, AggFunc::Sum, show_as::RunningTotal{0})};
  PivotOutput out = ok(t, r);
  EXPECT_EQ(out.cell(1, 1)->value, num(1));
  EXPECT_EQ(out.cell(2, 1)->value, num(3));
  EXPECT_EQ(out.cell(3, 1)->value, num(6));
  EXPECT_EQ(out.cell(1, 1)->number_format, std::nullopt);
  const PivotCache e = make_cache({"Item", "V"}, {{T("A"), N(1)}, {T("B"), Item::error("#REF!")}, {T("C"), N(3)}});
  out = ok(t, e);
  EXPECT_EQ(out.cell(2, 1)->value, Value::from_error(ErrorKind::Ref));
  EXPECT_EQ(out.cell(3, 1)->value, Value::from_error(ErrorKind::Ref));

  // Index: value 10, row total 20, column total 40, grand total 100.
  const PivotCache ix = make_cache({"R", "C", "V"}, {{T("r1"), T("c1"), N(10)},
                                                     {T("r1"), T("c2"), N(10)},
                                                     {T("r2"), T("c1"), N(30)},
                                                     {T("r2"), T("c2"), N(50)}});
  t = table_at(0, 0);
  t.rows = {axis(0)};
  t.cols = {axis(1)};
  t.values = {data(2, AggFunc::Sum, show_as::Index{})};
  out = ok(t, ix);
  EXPECT_EQ(out.cell(2, 1)->value, num(1.25));
  // Percent of the total: the percentage format, #DIV/0! on a zero total.
  t.values = {data(2, AggFunc::Sum, show_as::PercentOfTotal{})};
  out = ok(t, ix);
  EXPECT_EQ(out.cell(2, 1)->value, num(0.1));
  EXPECT_EQ(out.cell(2, 1)->number_format, std::optional<std::string>("0.00%"));
  const PivotCache zero = make_cache({"R", "C", "V"}, {{T("r1"), T("c1"), N(0)}});
  out = ok(t, zero);
  EXPECT_EQ(out.cell(2, 1)->value, Value::from_error(ErrorKind::Div0));
}

TEST(PivotCompute, PlaceholderReadOnlyAndEmptyAs) {
  const PivotCache c = twenty();
  PivotTable t = table_at(1'048'570, 16'382);
  PivotOutput out = ok(t, c);
  // The 18 x 3 block, clipped to the sheet.
  EXPECT_EQ(out.table_rect, (PivotRect{1'048'570, 16'382, 1'048'575, 16'383}));
  EXPECT_EQ(out.cells.size(), 6u * 2u);
  t = table_at(4, 2);
  out = ok(t, c);
  EXPECT_EQ(out.table_rect, (PivotRect{4, 2, 21, 4}));
  EXPECT_EQ(out.cells.size(), 54u);

  // A read-only table over the whole sheet is a rectangle, not cells.
  PivotTable raw = table_at(0, 0);
  raw.location = {0, 0, 1'048'575, 16'383};
  raw.rows = {axis(99)};  // would not validate
  raw.raw = RawPivotXml{};
  out = ok(raw, c);
  EXPECT_TRUE(out.cells.empty());
  EXPECT_EQ(out.table_rect, raw.location);
  ASSERT_TRUE(out.cell(1'048'575, 16'383));
  EXPECT_EQ(out.cell(5, 5)->role, CellRole::Blank);
  raw.location = {5, 0, 4, 0};
  out = ok(raw, c);
  EXPECT_FALSE(out.cell(5, 0));
  EXPECT_FALSE(out.cell(4, 0));

  // empty_as fills empty values but makes no data entry; error_as.
  const PivotCache gaps = make_cache({"R", "C", "V"}, {{T("r1"), T("c1"), N(1)}, {T("r2"), T("c2"), Item::error("#N/A")}});
  t = table_at(0, 0);
  t.rows = {axis(0)};
  t.cols = {axis(1)};
  t.values = {data(2)};
  t.options.empty_as = "-";
  t.options.error_as = "";
  out = ok(t, gaps);
  EXPECT_EQ(out.cell(2, 2)->value, txt("-"));
  EXPECT_EQ(out.cell(3, 2)->value, txt(""));
  for (const DataEntry& d : out.data_entries) EXPECT_FALSE(d.row == 2 && d.col == 2);
}

TEST(PivotCompute, LimitsCountedWhileBuilding) {
  // One row field of n items, no columns: n lines + grand total + header.
  auto rows_of = [](std::uint32_t n) {
    std::vector<Record> r;
    for (std::uint32_t i = 0; i < n; ++i) r.push_back({N(i)});
    return make_cache({"K"}, std::move(r));
  };
  // One header row, n items and the grand total by a label column and
  // one value column: 2 x (n + 2) cells.
  PivotTable t = table_at(0, 0);
  t.rows = {axis(0)};
  t.values = {data(0)};
  const PivotCache exact = rows_of(999'998);
  EXPECT_EQ(error_of(t, exact), "ok");
  const PivotCache over = rows_of(999'999);
  EXPECT_EQ(error_of(t, over), "invalid pivot table: the pivot table is too large");
  const PivotCache small = rows_of(1);
  t = table_at(1'048'575, 0);
  t.rows = {axis(0)};
  EXPECT_EQ(error_of(t, small), "invalid pivot table: the pivot table does not fit on the sheet");
  // A report filter's selection cell one column right of the anchor.
  t = table_at(0, 16'383);
  t.rows = {axis(0)};
  EXPECT_EQ(error_of(t, small), "ok");
  t.filters = {PageField{PageSelection::All{}, 0}};
  t.rows.clear();
  t.values = {data(0)};
  EXPECT_EQ(error_of(t, small), "invalid pivot table: the pivot table does not fit on the sheet");
  // Ends past 32 bits.
  t = table_at(4'294'967'290u, 4'294'967'290u);
  t.rows = {axis(0)};
  EXPECT_EQ(error_of(t, small), "invalid pivot table: the pivot table does not fit on the sheet");
  t = table_at(0, 0);
  t.rows = {axis(42)};
  EXPECT_TRUE(t.passing_records(small).empty());
  t.rows = {axis(0)};
  EXPECT_EQ(t.passing_records(small), (std::vector<std::uint32_t>{0}));
}

TEST(PivotCompute, GridFirstCellWinsAndFinishSorts) {
  Grid g;
  PivotCell a;
  a.row = 3;
  a.col = 1;
  a.value = num(1);
  PivotCell b = a;
  b.value = num(2);
  PivotCell early;
  early.row = 0;
  early.col = 5;
  g.put(a);
  g.put(b);
  g.put(early);
  PivotOutput out;
  out.cells = g.cells;
  out = std::move(out).finish();
  ASSERT_EQ(out.cells.size(), 2u);
  EXPECT_EQ(out.cells[0].row, 0u);
  EXPECT_EQ(out.cell(3, 1)->value, num(1));
  EXPECT_EQ(PivotOutput::defaults(), PivotOutput{});
}

// A line's keys and path are views of the walk's current run. Random walks
// (deep runs, siblings after their brothers' descendants, runs longer than
// a chunk) against plain copies of the run taken at each view: every view
// keeps the values it was taken with while later ones are laid out.
TEST(SharedRun, ViewsOfAWalkEqualPlainCopies) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 rng(seed);
    const std::size_t deepest = seed < 4 ? 8 : 700;
    RunStack<std::uint32_t> run;
    std::vector<std::uint32_t> plain;
    std::vector<std::pair<SharedRun<std::uint32_t>, std::vector<std::uint32_t>>> taken;
    for (int step = 0; step < 6000; ++step) {
      const unsigned op = rng() % 8;
      if (op < 4 && plain.size() < deepest) {
        const std::uint32_t v = rng() % 5;
        run.push(v);
        plain.push_back(v);
      } else if (op < 6 && !plain.empty()) {
        run.pop();
        plain.pop_back();
      }
      taken.emplace_back(run.view(), plain);
      ASSERT_EQ(run.size(), plain.size());
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const auto& [view, copy] = taken[i];
      ASSERT_EQ(std::vector<std::uint32_t>(view.begin(), view.end()), copy) << "seed " << seed << ", view " << i;
    }
  }
  // Views compare by their values, wherever they are stored.
  RunStack<std::uint32_t> run;
  run.push(3);
  run.push(4);
  EXPECT_EQ(run.view(), (SharedRun<std::uint32_t>{3, 4}));
  EXPECT_FALSE(run.view() == (SharedRun<std::uint32_t>{3}));
  EXPECT_EQ(RunStack<std::uint32_t>().view(), SharedRun<std::uint32_t>());
}

}  // namespace
}  // namespace model_sheet::pivot
