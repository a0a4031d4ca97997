// Pivot chart data: the leaves of axis lines as a table; chart_data_of of
// computed tables (references on consecutive rows, quoted sheet prefixes,
// categories in levels of compact and tabular layouts, names without column
// fields) and of small hand-made outputs for the naming rules and blanks;
// the series cut at 255 column leaves.
#include "model_sheet/pivot/pchart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model_sheet::pivot::pchart {
namespace {

using core_model::chart::ChartValue;
using core_model::chart::ChartValues;
using core_model::chart::DataRef;
using core_model::chart::TextSource;
using engine_formula::Value;

Item T(std::string s) { return Item::text(std::move(s)); }
Item N(double x) { return Item::number(x); }

AxisLine line(std::vector<std::uint32_t> path, std::uint8_t type = 12) { return AxisLine{std::move(path), 0, type}; }

TEST(PivotChartLeaves, LinesToLeaves) {
  struct Case {
    const char* desc;
    std::vector<AxisLine> lines;
    std::vector<std::uint32_t> leaves;
  } cases[] = {
      {"no lines", {}, {}},
      {"an empty axis: one item line with an empty path", {line({})}, {0}},
      {"flat items and a grand total", {line({0}), line({1}), line({2}), line({}, 15)}, {0, 1, 2}},
      {"parents with children, subtotals",
       {line({0}), line({0, 0}), line({0, 1}), line({0}, 13), line({1}), line({1, 0}), line({1}, 13), line({}, 15)},
       {1, 2, 5}},
      {"a collapsed parent is a leaf", {line({0}), line({1}), line({1, 0}), line({}, 15)}, {0, 2}},
      {"a longer path that is not an extension", {line({0}), line({1, 0})}, {0, 1}},
      {"a header line followed by a blank line", {line({0}), line({}, 16), line({0, 0})}, {0, 2}},
      {"explicit subtotals and blanks are never leaves", {line({0}, 0), line({0}, 11), line({}, 16)}, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(leaves(k.lines), k.leaves) << k.desc;
}

PivotCache cache_of(std::vector<std::string> names, std::vector<Record> records) {
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::Name{"N"};
  for (std::string& n : names) c.fields.emplace_back(std::move(n));
  c.records = std::move(records);
  c.normalize();
  return c;
}

// Product (P1…P5), Region (East, West), Month (Jan, Feb), Sales.
PivotCache sales() {
  std::vector<Record> r;
  for (int i = 0; i < 20; ++i)
    r.push_back({T("P" + std::to_string(i % 5 + 1)), T(i % 2 ? "West" : "East"), T(i % 4 < 2 ? "Jan" : "Feb"),
                 N(i + 1)});
  return cache_of({"Product", "Region", "Month", "Sales"}, std::move(r));
}

AxisField axis(std::uint32_t field, PivotLayout layout = PivotLayout::Compact) {
  AxisField a;
  a.field = field;
  a.layout = layout;
  return a;
}

PivotOutput output(const PivotCache& c, std::vector<AxisField> rows, std::vector<AxisField> cols,
                   std::uint32_t row = 2) {
  PivotTable t(1, "P", 1, row, 0);
  t.rows = std::move(rows);
  t.cols = std::move(cols);
  DataField d;
  d.field = 3;
  t.values = {d};
  auto out = t.compute(c);
  EXPECT_TRUE(out.has_value());
  return out ? std::move(*out) : PivotOutput{};
}

DataRef lit(std::vector<ChartValue> v) { return DataRef::literal(ChartValues(std::move(v))); }
ChartValue num(double x) { return ChartValue::number(x); }
ChartValue txt(const char* s) { return ChartValue::text(s); }

TEST(PivotChartData, ReferencesWhereLeafRowsAreConsecutive) {
  // Product on rows 5 to 9 (labels in column A), Region East and West in
  // columns B and C labelled on row 4; grand totals in row 10 and column D.
  const PivotOutput out = output(sales(), {axis(0)}, {axis(1)});
  ChartData want;
  want.categories = DataRef::ref("Data!$A$5:$A$9");
  want.series = {{TextSource::ref("Data!$B$4"), DataRef::ref("Data!$B$5:$B$9")},
                 {TextSource::ref("Data!$C$4"), DataRef::ref("Data!$C$5:$C$9")}};
  EXPECT_EQ(chart_data_of(out, "Data"), want);

  ChartData quoted;
  quoted.categories = DataRef::ref("'Q1 Data'!$A$5:$A$9");
  quoted.series = {{TextSource::ref("'Q1 Data'!$B$4"), DataRef::ref("'Q1 Data'!$B$5:$B$9")},
                   {TextSource::ref("'Q1 Data'!$C$4"), DataRef::ref("'Q1 Data'!$C$5:$C$9")}};
  EXPECT_EQ(chart_data_of(out, "Q1 Data"), quoted);
}

// Categories in levels: the labels, and the groups of one level around
// them where each starts.
DataRef levels(std::string formula, std::vector<ChartValue> labels, std::vector<ChartValue> outer) {
  DataRef r = DataRef::ref(std::move(formula), ChartValues(std::move(labels)));
  r.as_ref()->outer_levels = std::vector<ChartValues>{ChartValues(std::move(outer))};
  return r;
}

TEST(PivotChartData, CompactPathsAndNoColumnField) {
  // Region then Month in one compact column: East, Feb, Jan, West, Feb, Jan
  // (items ascending), each parent on a row of its own: the months in
  // levels under their regions, held by a reference that names no cells,
  // as no range of cells gives them; literal values; one value field and no
  // column field: one series named by the caption above the values.
  const PivotOutput out = output(sales(), {axis(1), axis(2)}, {});
  double sums[2][2] = {};  // [region][month: Feb, Jan]
  for (int i = 0; i < 20; ++i) sums[i % 2][i % 4 < 2 ? 1 : 0] += i + 1;
  ChartData want;
  const ChartValue none = ChartValue::blank();
  want.categories = levels("#REF!", {txt("Feb"), txt("Jan"), txt("Feb"), txt("Jan")},
                           {txt("East"), none, txt("West"), none});
  want.series = {{TextSource::literal("Sum of Sales"),
                  lit({num(sums[0][0]), num(sums[0][1]), num(sums[1][0]), num(sums[1][1])})}};
  EXPECT_EQ(chart_data_of(out, "Data"), want);
}

TEST(PivotChartData, TabularLabelColumnsGiveLevelsEvenOnConsecutiveRows) {
  std::vector<AxisField> rows = {axis(1, PivotLayout::Tabular), axis(2, PivotLayout::Tabular)};
  rows[0].subtotals = subtotals::None_{};
  const PivotOutput out = output(sales(), rows, {}, 0);
  ASSERT_EQ(out.label_cols, 2u);
  const ChartData got = chart_data_of(out, "Data");
  ASSERT_TRUE(got.categories);
  const ChartValue none = ChartValue::blank();
  EXPECT_EQ(*got.categories, levels("Data!$A$2:$B$5", {txt("Feb"), txt("Jan"), txt("Feb"), txt("Jan")},
                                    {txt("East"), none, txt("West"), none}));
  ASSERT_EQ(got.series.size(), 1u);
  EXPECT_EQ(got.series[0].second, DataRef::ref("Data!$C$2:$C$5"));
}

// A hand-made output: body at (1, 1), `header_rows` H, one label column,
// with the cells given.
PivotOutput made(std::uint32_t header_rows, std::vector<AxisLine> rows, std::vector<AxisLine> cols,
                 std::vector<PivotCell> cells) {
  PivotOutput out;
  out.body_rect = {1, 1, 1 + header_rows + static_cast<std::uint32_t>(rows.size()),
                   1 + static_cast<std::uint32_t>(cols.size())};
  out.header_rows = header_rows;
  out.label_cols = 1;
  out.row_fields = {0};
  out.row_lines = std::move(rows);
  out.col_lines = std::move(cols);
  out.cells = std::move(cells);
  return std::move(out).finish();
}

PivotCell cell(std::uint32_t r, std::uint32_t c, Value v, CellRole role, std::uint8_t level = 0) {
  PivotCell p;
  p.row = r;
  p.col = c;
  p.value = std::move(v);
  p.role = role;
  p.level = level;
  return p;
}

TEST(PivotChartData, NamesAndBlanksOfMadeOutputs) {
  // Row lines: a, a subtotal, b (rows 3, 4, 5: not consecutive leaves 3 and 5).
  // Columns: c (two label rows), d (a "Column Labels" header), e (no header),
  // f (a header caption), g (one label row with a number format).
  const std::vector<AxisLine> rows = {line({0}), line({0}, 13), line({1})};
  const std::vector<AxisLine> cols = {line({0}), line({1}), line({2}), line({3}), line({4})};
  std::vector<PivotCell> cells = {
      cell(1, 2, Value::from_text("Q1"), CellRole::ColLabel),
      cell(2, 2, Value::from_text("East"), CellRole::ColLabel),
      cell(1, 3, Value::from_text("Column Labels"), CellRole::Header),
      cell(2, 5, Value::from_text("Units"), CellRole::Header),
      cell(1, 5, Value::from_text("ignored: not the lowest header"), CellRole::Header),
      cell(2, 6, Value::number(0.5), CellRole::ColLabel),
      cell(3, 1, Value::from_text("a"), CellRole::RowLabel),
      cell(4, 1, Value::from_text("a Total"), CellRole::Subtotal),
      cell(5, 1, Value::from_text("b"), CellRole::RowLabel),
      cell(3, 2, Value::number(1), CellRole::Value),
      cell(5, 2, Value::from_error(engine_formula::ErrorKind::Div0), CellRole::Value),
      cell(3, 3, Value::from_text("(empty)"), CellRole::Value),
      cell(5, 3, Value::number(4), CellRole::Value),
  };
  cells[5].number_format = "0%";
  const ChartData got = chart_data_of(made(2, rows, cols, cells), "S");
  ASSERT_TRUE(got.categories);
  EXPECT_EQ(*got.categories, lit({txt("a"), txt("b")}));
  ASSERT_EQ(got.series.size(), 5u);
  EXPECT_EQ(got.series[0].first, TextSource::literal("Q1 - East"));
  EXPECT_EQ(got.series[0].second, lit({num(1), ChartValue::blank()}));
  EXPECT_EQ(got.series[1].first, TextSource::literal("Total"));
  EXPECT_EQ(got.series[1].second, lit({ChartValue::blank(), num(4)}));
  EXPECT_EQ(got.series[2].first, TextSource::literal("Total"));
  EXPECT_EQ(got.series[2].second, lit({ChartValue::blank(), ChartValue::blank()}));
  EXPECT_EQ(got.series[3].first, TextSource::literal("Units"));
  EXPECT_EQ(got.series[4].first, TextSource::ref("S!$G$3"));

  // A table's own column header caption names no series either.
  cells[2].value = Value::from_text("Kinds");
  EXPECT_EQ(chart_data_of(made(2, rows, cols, cells), "S", "Kinds").series[1].first, TextSource::literal("Total"));

  // No header rows, no row leaves: "Total" series without values and no
  // categories.
  const ChartData bare = chart_data_of(made(0, {line({0}, 15)}, {line({})}, {}), "S");
  EXPECT_FALSE(bare.categories);
  ASSERT_EQ(bare.series.size(), 1u);
  EXPECT_EQ(bare.series[0], std::pair(TextSource::literal("Total"), lit({})));
}

TEST(PivotChartData, StopsAtThe255thColumnLeaf) {
  std::vector<Record> r;
  for (int i = 0; i < 300; ++i) r.push_back({T("x"), N(i), T("m"), N(i)});
  const PivotCache c = cache_of({"Row", "Col", "Month", "Sales"}, std::move(r));
  const PivotOutput out = output(c, {axis(0)}, {axis(1)});
  ASSERT_EQ(leaves(out.col_lines).size(), 300u);
  const ChartData got = chart_data_of(out, "Data");
  ASSERT_EQ(got.series.size(), kMaxChartSeries);
  // Column B holds the first leaf; the 255th is in column IV.
  EXPECT_EQ(got.series.back().second, DataRef::ref("Data!$IV$5"));
}

}  // namespace
}  // namespace model_sheet::pivot::pchart
