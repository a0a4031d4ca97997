// Chart data resolution over one small sheet (hidden rows and columns,
// number formats, logicals, errors, whole columns past the used range, the
// cell cap), whole charts resolved for drawing, and their extras.
#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace cm = core_model::chart;
using engine_formula::CellCoord;
using engine_formula::SheetId;

// Sheet1:      A        B        C (hidden)
//   1       Region     Q1       3
//   2       North      0.5 (0%)
//   3 (hidden) South   TRUE
//   4       East       #N/A
//   5       West       7
class ResolveTest : public ::testing::Test {
 protected:
  // The texts go in as a user would type them, so "0.5" becomes a number, "TRUE" a logical and
  // "=NA()" an error. Row and column indexes count from 0: index 2 hides row 3 and column C.
  void SetUp() override {
    const auto put = [&](std::uint32_t r, std::uint32_t c, const char* text) {
      ASSERT_TRUE(wb.set_input(CellCoord{s, r, c}, text));
    };
    put(0, 0, "Region"), put(0, 1, "Q1"), put(0, 2, "3");
    put(1, 0, "North"), put(1, 1, "0.5");
    put(2, 0, "South"), put(2, 1, "TRUE");
    put(3, 0, "East"), put(3, 1, "=NA()");
    put(4, 0, "West"), put(4, 1, "7");
    CellStyle percent;
    percent.number_format = "0%";
    ASSERT_TRUE(wb.set_style(CellCoord{s, 1, 1}, wb.intern_style(percent)));
    RowInfo hidden_row;
    hidden_row.hidden = true;
    ASSERT_TRUE(wb.set_row_info(s, 2, hidden_row));
    ColInfo hidden_col;
    hidden_col.hidden = true;
    ASSERT_TRUE(wb.set_col_info(s, 2, hidden_col));
    // A sheet without cells has no used range, the edge case for whole-column references.
    ASSERT_TRUE(wb.add_sheet("Empty"));
  }

  // The values as value=text pairs ("_" for a blank), then the format code.
  std::string resolved(std::string_view formula, bool skip_hidden = false) {
    // "none" means the formula did not resolve at all. A reference that resolves to no cells gives
    // an empty text before the bar instead, and the two must stay distinct.
    auto r = wb.resolve_ref(formula, s, skip_hidden);
    if (!r) return "none";
    std::string out;
    for (const auto& [v, text] : r->values) {
      if (!out.empty()) out += " ";
      if (const double* d = v.as_number()) out += codec::json::format_double(*d);
      else if (const std::string* t = v.as_text()) out += "'" + *t + "'";
      else out += "_";
      // The text is added for blanks as well: an error has a blank value but keeps its text, so it
      // prints as _=#N/A while an empty cell prints as _=.
      out += "=" + text;
    }
    return out + " |" + r->format_code.value_or("");
  }

  Workbook wb;
  const SheetId s{0};
};

// Cells are read row by row: B2:C3 gives B2, C2, B3, C3. The format code follows the first cell,
// so B:B has none although B2 is a percentage. Ranges are cut to the used part: A1:A1000 gives
// five values, not a thousand. One wholly outside it gives a single blank.
TEST_F(ResolveTest, ReferencesOfEveryShape) {
  const std::pair<const char*, const char*> cases[] = {
      {"B2:C3", "0.5=50% _= 'TRUE'=TRUE _= |0%"},
      {" =Sheet1!$B$2:$C$3 ", "0.5=50% _= 'TRUE'=TRUE _= |0%"},
      {"sheet1!B2", "0.5=50% |0%"},
      {"B3:B4", "'TRUE'=TRUE _=#N/A |"},
      {"B:B", "'Q1'=Q1 0.5=50% 'TRUE'=TRUE _=#N/A 7.0=7 |"},
      {"A1:A1000", "'Region'=Region 'North'=North 'South'=South 'East'=East 'West'=West |"},
      {"B50:B100", "_= |"},
      {"4:4", "'East'=East _=#N/A _= |"},
      {"Empty!A:A", "_= |"},
      {"Empty!1:1", "_= |"},
      // None of these is one resolvable reference.
      {"Nope!A1", "none"},
      {"SUM(A1:A3)", "none"},
      {"(A1,B1)", "none"},
      {"MyName", "none"},
      {"#REF!", "none"},
      {"1", "none"},
      {"A1:", "none"},
      {"Table1[Col]", "none"},
  };
  for (const auto& [formula, expected] : cases) EXPECT_EQ(resolved(formula), expected) << formula;
}

// Hidden rows and columns both count: B:B loses row 3 and A1:C1 loses column C.
TEST_F(ResolveTest, HiddenLinesAreSkippedOnlyWhenAsked) {
  EXPECT_EQ(resolved("B:B", true), "'Q1'=Q1 0.5=50% _=#N/A 7.0=7 |");
  EXPECT_EQ(resolved("A1:C1", true), "'Region'=Region 'Q1'=Q1 |");
  EXPECT_EQ(resolved("A1:C1", false), "'Region'=Region 'Q1'=Q1 3.0=3 |");
  // C3 is the only cell asked for and it is hidden, so no values are left. The reference still
  // resolves, to an empty list and not to "none".
  EXPECT_EQ(resolved("C3", true), " |");
}

// Styling the very last cell stretches the used range over the whole grid, so nothing is cut off
// and the cap is what decides.
TEST_F(ResolveTest, RectanglesPastTheCellCapResolveToNothing) {
  const SheetId big = wb.add_sheet("Big")->sheet;
  CellStyle bold;
  bold.font.bold = true;
  ASSERT_TRUE(wb.set_style(CellCoord{big, engine_formula::LAST_ROW, engine_formula::LAST_COL}, wb.intern_style(bold)));
  EXPECT_FALSE(wb.resolve_ref("Big!A:XFD", s, false));
  // Five full columns are 5 x 1048576 = 5242880 cells, which is over the cap. One full column,
  // 1048576 cells, must still resolve.
  EXPECT_FALSE(wb.resolve_ref("Big!A:E", s, false));
  auto column = wb.resolve_ref("Big!A:A", s, false);
  ASSERT_TRUE(column);
  EXPECT_EQ(column->values.size(), 1048576u);
}

cm::Series series(cm::DataRef values) {
  cm::Series out;
  out.values = std::move(values);
  return out;
}

TEST_F(ResolveTest, WholeChartsForDrawing) {
  cm::Chart c;
  c.kind = cm::ChartKind{cm::ChartKind::Line{}};
  // With this off, the hidden row 3 still counts, so B3:B5 gives three points.
  c.plot_visible_only = false;
  // TRUE is drawn as 0, the error as a gap and 7 as itself. Without categories the points are
  // numbered from 1, and without a name the series takes its position, "Series1".
  c.series.push_back(series(cm::DataRef::ref("B3:B5")));
  // The literal text "x" is drawn as 0, while the blank stays a gap. Its four values also cut the
  // categories A1:A6 down to four.
  c.series.push_back(series(cm::DataRef::literal({cm::ChartValue::number(1), cm::ChartValue::text("x"),
                                                  cm::ChartValue::blank(), cm::ChartValue::number(2)})));
  c.series[1].categories = cm::DataRef::ref("A1:A6");
  // Broken values fall back on their cache; categories are cut to its length.
  c.series.push_back(series(cm::DataRef::ref("#REF!", std::vector<cm::ChartValue>{cm::ChartValue::number(4)})));
  // A name over several cells joins their texts with a blank, giving "North South". The single
  // category left after cutting is a number, so this series gets x values even in a line chart.
  c.series[2].name = cm::TextSource::ref("A2:A3");
  c.series[2].categories = cm::DataRef::literal({cm::ChartValue::number(10), cm::ChartValue::blank()});
  // A title without a text of its own stays out while there are several series. Once only one is
  // left, the results below take that series' name as the title.
  c.title = cm::ChartTitle{};
  EXPECT_EQ(*codec::json::write(wb.resolve_chart(c, s)),
            R"({"series":[)"
            R"({"name":"Series1","categories":["1","2","3"],"values":[0.0,null,7.0]},)"
            R"({"name":"Series2","categories":["Region","North","South","East"],"values":[1.0,0.0,null,2.0]},)"
            R"({"name":"North South","categories":["10"],"xValues":[10.0],"values":[4.0]}]})");
  // Visible cells only drop the hidden row; a scatter series gets x values.
  c.plot_visible_only = true;
  c.kind = cm::ChartKind{cm::ChartKind::Scatter{}};
  c.series.resize(1);
  EXPECT_EQ(*codec::json::write(wb.resolve_chart(c, s)),
            R"({"series":[{"name":"Series1","categories":["1","2"],"xValues":[1.0,2.0],"values":[null,7.0]}],)"
            R"("title":"Series1"})");
  // A category text makes x values absent; one visible category for two
  // values is padded with an empty text.
  c.categories = cm::DataRef::ref("A2:A3");
  // Row 3 is hidden, so A2:A3 yields only "North". These categories are set on the chart and serve
  // the series, which has none of its own.
  EXPECT_EQ(*codec::json::write(wb.resolve_chart(c, s)),
            R"({"series":[{"name":"Series1","categories":["North",""],"values":[null,7.0]}],"title":"Series1"})");
  // A name that refers to blank cells is an empty text, not a missing name, so "Series1" does not
  // come back. The broken title falls back on its cache.
  c.series[0].name = cm::TextSource::ref("Empty!A1:B2");
  c.title->text = cm::TextSource::ref("#REF!", "Frozen");
  EXPECT_EQ(*codec::json::write(wb.resolve_chart(c, s)),
            R"({"series":[{"name":"","categories":["North",""],"values":[null,7.0]}],"title":"Frozen"})");
  // A kind that cannot be drawn resolves to no series at all, and the title is left out too.
  c.kind = cm::ChartKind{cm::ChartKind::Unsupported{"bar3DChart", "<c:chartSpace/>", {}}};
  EXPECT_EQ(*codec::json::write(wb.resolve_chart(c, s)), R"({"series":[]})");
}

TEST_F(ResolveTest, ChartDataAndExtras) {
  cm::Chart c;
  c.series.push_back(series(cm::DataRef::ref("B2")));
  c.series.push_back(series(cm::DataRef::ref("B2")));
  c.series.push_back(series(cm::DataRef::ref("B2")));
  // Without any labels or custom bars the list is empty. As soon as one series has extras, the
  // list holds an entry for each, so its positions match the series.
  EXPECT_TRUE(wb.chart_extras(c, s).empty());
  c.series[1].data_labels = cm::DataLabels{};
  c.series[1].data_labels->range = cm::DataRef::ref("A1:A2");
  cm::ErrorBars custom;
  // Only the plus side is given. A5 holds the text "West" and becomes a gap, not the 0 that a text
  // among a series' values would give.
  custom.amount = cm::ErrorAmount{cm::ErrorAmount::Custom{cm::DataRef::ref("A5:B5"), std::nullopt}};
  cm::ErrorBars fixed;
  // A fixed amount reads no cells, so its entry is written as {}. The entry still has to be there
  // to keep the bars in step with their order.
  fixed.amount = cm::ErrorAmount::fixed(2);
  c.series[2].error_bars = {custom, fixed};
  EXPECT_EQ(*codec::json::write(wb.chart_extras(c, s)),
            R"([{},{"labelTexts":["Region","North"]},{"errorBars":[{"plus":[null,7.0]},{}]}])");

  chart::ChartObject o;
  o.chart = c;
  const std::uint32_t id = *wb.add_chart(s, o);
  auto data = wb.chart_data(s, id);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->series.size(), 3u);
  EXPECT_EQ(wb.chart_data(s, id + 1).error().to_string(), "unknown chart " + std::to_string(id + 1));
  // An unknown sheet is reported as an unknown chart, as in update_chart.
  EXPECT_EQ(wb.chart_data(SheetId{50}, id).error().code(), "unknown_chart");
}

// Logicals turn into text, and errors become blank just as empty cells do, so a chart value alone
// cannot tell those two apart.
TEST(ChartValue, FromCellValuesAndBackToText) {
  namespace ef = engine_formula;
  EXPECT_EQ(chart::chart_value(ef::Value::number(2.5)), cm::ChartValue::number(2.5));
  EXPECT_EQ(chart::chart_value(ef::Value::from_bool(false)), cm::ChartValue::text("FALSE"));
  EXPECT_EQ(chart::chart_value(ef::Value()), cm::ChartValue::blank());
  EXPECT_EQ(chart::chart_value(ef::Value::from_error(ef::ErrorKind::Div0)), cm::ChartValue::blank());
  // In doubles 0.1 + 0.2 is 0.30000000000000004; the text must be the rounded form a reader
  // expects, not every stored digit.
  EXPECT_EQ(chart::value_text(cm::ChartValue::number(0.1 + 0.2)), "0.3");
  EXPECT_EQ(chart::value_text(cm::ChartValue::text("x")), "x");
  EXPECT_EQ(chart::value_text(cm::ChartValue::blank()), "");
}

}  // namespace
}  // namespace model_sheet
