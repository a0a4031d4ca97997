// Pivot charts on the workbook: the sync after a render and on adding a
// chart (formats kept by series position, at most 255 series, two charts on
// one table, a fixed point), charts of deleted or read-only tables left
// alone, the ids a chart still names never handed out again, and the
// recommendations of a source on a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

#include "model_sheet/chart/chart_object.h"

namespace model_sheet {
namespace {

using core_model::chart::Chart;
using core_model::chart::DataRef;
using core_model::chart::Fill;
using core_model::chart::Series;
using core_model::chart::TextSource;
using pivot::AxisField;
using pivot::DataField;
using pivot::Item;
using pivot::PivotSource;
using pivot::Record;
constexpr SheetId S0{0};

// Product (P1…P4), Region (`regions` of them), Sales.
PivotCache cache_of(int regions) {
  PivotCache c;
  c.id = 1;
  c.source = PivotSource::range("Sheet1", 0, 0, 10, 2);
  for (const char* n : {"Product", "Region", "Sales"}) c.fields.emplace_back(n);
  std::vector<Record> r;
  for (int i = 0; i < std::max(regions, 4) * 2; ++i)
    r.push_back({Item::text("P" + std::to_string(i % 4 + 1)), Item::text("R" + std::to_string(1000 + i % regions)),
                 Item::number(i)});
  c.records = std::move(r);
  c.normalize();
  return c;
}

PivotTable table(std::uint32_t id, std::uint32_t row, std::uint32_t col) {
  PivotTable t(id, "PivotTable" + std::to_string(id), 1, row, col);
  AxisField rows;
  rows.field = 0;
  AxisField cols;
  cols.field = 1;
  DataField d;
  d.field = 2;
  t.rows = {rows};
  t.cols = {cols};
  t.values = {d};
  return t;
}

Workbook with_table(int regions) {
  Workbook wb;
  wb.set_pivot_caches({cache_of(regions)});
  EXPECT_TRUE(wb.set_pivots(S0, {table(1, 0, 5)}));
  auto r = wb.render_pivots(std::vector<std::pair<SheetId, std::uint32_t>>{{S0, 1}});
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  return wb;
}

Series coloured(int red) {
  Series s;
  s.values = DataRef::ref("Sheet1!$A$1:$A$2");
  s.categories = DataRef::ref("Sheet1!$B$1:$B$2");
  s.fill = Fill::solid(core_model::Color::rgb(static_cast<std::uint8_t>(red), 0, 0));
  s.smooth = true;
  return s;
}

ChartObject pivot_chart(std::uint32_t pivot, int formatted) {
  ChartObject o;
  o.anchor.value = ChartAnchor::OneCell{{}, 100, 100};
  for (int i = 0; i < formatted; ++i) o.chart.series.push_back(coloured(40 * (i + 1)));
  o.pivot = pivot;
  return o;
}

const Chart& chart_at(const Workbook& wb, std::size_t at) { return wb.charts(S0)[at].chart; }

TEST(PivotChartSync, SeriesFollowTheTableAndKeepFormatsByPosition) {
  Workbook wb = with_table(3);
  ASSERT_TRUE(wb.add_chart(S0, pivot_chart(1, 5)));
  const Chart& c = chart_at(wb, 0);
  // Three value columns: three series, formats of the first three kept,
  // their own categories cleared, names and values from the output.
  ASSERT_EQ(c.series.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.series[i].fill, coloured(40 * (i + 1)).fill) << i;
    EXPECT_EQ(c.series[i].smooth, std::optional<bool>(true));
    EXPECT_FALSE(c.series[i].categories);
  }
  // Row Labels header at F2, products on rows 3 to 6, regions in G to I.
  EXPECT_EQ(c.categories, DataRef::ref("Sheet1!$F$3:$F$6"));
  EXPECT_EQ(c.series[0].name, TextSource::ref("Sheet1!$G$2"));
  EXPECT_EQ(c.series[2].values, DataRef::ref("Sheet1!$I$3:$I$6"));

  // Twice in a row changes nothing.
  const Chart once = c;
  wb.sync_pivot_charts();
  EXPECT_EQ(chart_at(wb, 0), once);

  // A second chart on the same table gets the same data; new positions
  // have no format.
  ASSERT_TRUE(wb.add_chart(S0, pivot_chart(1, 0)));
  EXPECT_EQ(chart_at(wb, 1).categories, once.categories);
  ASSERT_EQ(chart_at(wb, 1).series.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chart_at(wb, 1).series[i].name, once.series[i].name);
    EXPECT_EQ(chart_at(wb, 1).series[i].values, once.series[i].values);
    EXPECT_FALSE(chart_at(wb, 1).series[i].fill);
  }

  // A table that grows: the formats stay with positions, the new series
  // starts plain.
  wb.set_pivot_caches({cache_of(4)});
  auto r = wb.render_pivots(std::vector<std::pair<SheetId, std::uint32_t>>{{S0, 1}});
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(chart_at(wb, 0).series.size(), 4u);
  EXPECT_EQ(chart_at(wb, 0).series[1].fill, coloured(80).fill);
  EXPECT_FALSE(chart_at(wb, 0).series[3].fill);
  EXPECT_EQ(chart_at(wb, 0).series[3].values, DataRef::ref("Sheet1!$J$3:$J$6"));
}

// Region then Product on rows, in the compact form (each region on a row
// of its own above its products) and in the tabular form (both in columns
// of their own): the chart's categories are the products in levels under
// their regions, and they draw so, although the cells its reference covers
// hold no region beside each product in the compact form.
TEST(PivotChartSync, SeveralRowFieldsGiveCategoriesInLevels) {
  for (const pivot::PivotLayout layout : {pivot::PivotLayout::Compact, pivot::PivotLayout::Tabular}) {
    SCOPED_TRACE(static_cast<int>(layout));
    Workbook wb;
    wb.set_pivot_caches({cache_of(2)});
    PivotTable t = table(1, 0, 5);
    AxisField region;
    region.field = 1;
    region.layout = layout;
    region.subtotals = pivot::subtotals::None_{};
    t.rows = {region, t.rows.front()};
    t.rows.back().layout = layout;
    t.cols.clear();
    ASSERT_TRUE(wb.set_pivots(S0, {t}));
    ASSERT_TRUE(wb.render_pivots(std::vector<std::pair<SheetId, std::uint32_t>>{{S0, 1}}));
    ASSERT_TRUE(wb.add_chart(S0, pivot_chart(1, 0)));
    const Chart& c = chart_at(wb, 0);
    ASSERT_TRUE(c.categories);
    const DataRef::Ref* ref = c.categories->as_ref();
    ASSERT_TRUE(ref && ref->is_multi_level()) << core_model::chart::debug_text(*c.categories);
    // R1000 holds P1 and P3, R1001 P2 and P4 (records alternate).
    const core_model::chart::ChartValues labels{core_model::chart::ChartValue::text("P1"),
                                                core_model::chart::ChartValue::text("P3"),
                                                core_model::chart::ChartValue::text("P2"),
                                                core_model::chart::ChartValue::text("P4")};
    EXPECT_EQ(ref->cache, labels);
    const core_model::chart::ResolvedChart drawn = wb.resolve_chart(c, S0);
    ASSERT_EQ(drawn.series.size(), 1u);
    EXPECT_EQ(drawn.series[0].categories, (std::vector<std::string>{"P1", "P3", "P2", "P4"}));
    using Group = core_model::chart::CategoryGroup;
    EXPECT_EQ(drawn.series[0].category_levels,
              (std::vector<std::vector<Group>>{{Group{"R1000", 0, 2}, Group{"R1001", 2, 2}}}));
  }
}

TEST(PivotChartSync, AtMost255Series) {
  Workbook wb = with_table(300);
  ASSERT_TRUE(wb.add_chart(S0, pivot_chart(1, 0)));
  EXPECT_EQ(chart_at(wb, 0).series.size(), 255u);
}

TEST(PivotChartSync, ChartsOfMissingTablesStayAndTheirIdsStayTaken) {
  Workbook wb = with_table(3);
  ASSERT_TRUE(wb.add_chart(S0, pivot_chart(1, 5)));
  ASSERT_TRUE(wb.add_chart(S0, pivot_chart(7, 2)));  // no table 7
  EXPECT_EQ(chart_at(wb, 1).series.size(), 2u);
  const Chart bound = chart_at(wb, 0);
  const Chart orphan = chart_at(wb, 1);

  // Table 1 goes; its chart keeps its last data, and neither its id nor
  // the orphan's is handed out for the next table.
  ASSERT_TRUE(wb.set_pivots(S0, {}));
  wb.sync_pivot_charts();
  EXPECT_EQ(chart_at(wb, 0), bound);
  EXPECT_EQ(chart_at(wb, 1), orphan);
  EXPECT_EQ(wb.next_pivot_id(), 8u);

  // A table with a larger id still counts.
  PivotTable t = table(20, 30, 0);
  ASSERT_TRUE(wb.set_pivots(S0, {t}));
  EXPECT_EQ(wb.next_pivot_id(), 21u);

  // A read-only table (kept as file XML) has no lines: the chart keeps
  // what it had instead of losing its series.
  PivotTable kept = table(1, 40, 0);
  kept.location = {40, 0, 45, 3};
  kept.raw = pivot::RawPivotXml{"unsupported", "<pivotTableDefinition/>", std::nullopt};
  ASSERT_TRUE(wb.set_pivots(S0, {kept}));
  ASSERT_NE(wb.pivot_output(1), nullptr);
  wb.sync_pivot_charts();
  EXPECT_EQ(chart_at(wb, 0), bound);
}

TEST(PivotRecommendations, FromASheetRange) {
  Workbook wb;
  const char* regions[] = {"North", "South", "East", "West", "Centre", "Coast"};
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "Region"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 1}, "Sales"));
  for (std::uint32_t i = 0; i < 60; ++i) {
    ASSERT_TRUE(wb.set_input(CellCoord{S0, i + 1, 0}, regions[i % 6]));
    ASSERT_TRUE(wb.set_input(CellCoord{S0, i + 1, 1}, std::to_string(i * 10 + 3)));
  }
  auto got = wb.recommend_pivot_layouts(PivotSource::range("Sheet1", 0, 0, 60, 1));
  ASSERT_TRUE(got.has_value()) << got.error().to_string();
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].caption, "Sum of Sales by Region");
  ASSERT_EQ((*got)[0].preview.size(), 8u);  // header, six regions, grand total
  EXPECT_EQ((*got)[0].preview[1], (std::vector<std::string>{"Centre", "3130"}));
  EXPECT_EQ((*got)[0].preview[7], (std::vector<std::string>{"Grand Total", "17880"}));
  EXPECT_EQ(wb.recommend_pivot_layouts(PivotSource::range("Sheet1", 0, 0, 60, 1), 3)->front().preview.size(), 3u);

  // The source's refusals come through unchanged.
  EXPECT_EQ(wb.recommend_pivot_layouts(PivotSource::range("Nowhere", 0, 0, 5, 1)).error().to_string(),
            "invalid pivot table: the source range does not exist");
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 2000, 3000}, "far"));
  EXPECT_EQ(wb.recommend_pivot_layouts(PivotSource::range("Sheet1", 0, 0, 2000, 3000)).error().to_string(),
            "invalid pivot table: the source range is too large");
}

}  // namespace
}  // namespace model_sheet
