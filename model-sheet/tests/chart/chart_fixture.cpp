// The chart test workbook and its summary.
#include "chart_fixture.h"

#include <gtest/gtest.h>

namespace model_sheet::testing {
namespace {

namespace cm = core_model::chart;
using engine_formula::CellCoord;

// Takes the column before the row, as CellOffset does. The four offsets differ, so exchanging two
// of them gives an unequal anchor.
chart::ChartObject placed(std::uint32_t c0, std::uint32_t r0, std::uint32_t c1, std::uint32_t r1) {
  chart::ChartObject o;
  o.anchor = ChartAnchor{ChartAnchor::TwoCell{{c0, r0, 100, 200}, {c1, r1, 300, 400}}};
  return o;
}

cm::Series series(std::optional<std::string> name, std::string values) {
  cm::Series s;
  // Without a name the field stays unset, which is not the same as a reference with empty text.
  if (name) s.name = cm::TextSource::ref(std::move(*name));
  s.values = cm::DataRef::ref(std::move(values));
  return s;
}

}  // namespace

Workbook chart_fixture() {
  Workbook wb;
  (void)wb.rename_sheet(kData, "Data");
  (void)wb.add_sheet("View");
  (void)wb.add_sheet("Sheet Chart");
  // Takes the row before the column, the reverse of placed().
  const auto put = [&](engine_formula::SheetId s, std::uint32_t r, std::uint32_t c, std::string text) {
    EXPECT_TRUE(wb.set_input(CellCoord{s, r, c}, text));
  };
  put(kData, 0, 0, "Name");
  put(kData, 0, 1, "East");
  put(kData, 0, 2, "West");
  // Data rows 1 to 5 sit under the header: i = 2 writes "c", "3" and "30" to row 3.
  for (std::uint32_t i = 0; i < 5; ++i) {
    put(kData, i + 1, 0, std::string(1, static_cast<char>('a' + i)));
    put(kData, i + 1, 1, std::to_string(i + 1));
    put(kData, i + 1, 2, std::to_string((i + 1) * 10));
  }
  put(kView, 0, 0, "Title");

  chart::ChartObject view = placed(1, 2, 5, 10);
  view.chart.title = cm::ChartTitle{};
  // The leading space and the equals sign belong to the stored reference, and chart_summary puts
  // such a text in quotes to make the space visible.
  view.chart.title->text = cm::TextSource::ref(" =View!$A$1");
  view.chart.categories = cm::DataRef::ref("Data!$A$2:$A$6");
  view.chart.series = {series("Data!$B$1", "Data!$B$2:$B$6"), series("Data!$C$1", "Data!$C$2:$C$6")};
  EXPECT_TRUE(wb.add_chart(kView, view));

  chart::ChartObject own = placed(4, 1, 8, 8);
  // The first reference has no sheet name, unlike the others in this workbook, and the second is a
  // single cell.
  own.chart.series = {series(std::nullopt, "$B$2:$B$6"), series(std::nullopt, "Data!$C$4")};
  EXPECT_TRUE(wb.add_chart(kData, own));

  chart::ChartObject sheet = placed(0, 0, 10, 20);
  sheet.chart.series = {series(std::nullopt, "Data!$C$2:$C$6")};
  EXPECT_TRUE(wb.add_chart(kChartSheet, sheet));
  EXPECT_TRUE(wb.set_chart_sheet(kChartSheet, true));
  return wb;
}

// Charts are listed by sheet in the order of sheets(), not in the order they were added, and
// sheets without charts are left out.
std::string chart_summary(const Workbook& wb) {
  std::string out;
  for (const auto& [id, name] : wb.sheets()) {
    if (wb.charts(id).empty()) continue;
    if (!out.empty()) out += " | ";
    out += name + ":";
    for (const chart::ChartObject& o : wb.charts(id)) {
      // Rows come before columns: the chart placed at (1, 2, 5, 10) prints as [2-10:1-5]. Other
      // anchor kinds print no bracket, and offsets are not shown.
      if (const auto* two = std::get_if<ChartAnchor::TwoCell>(&o.anchor.value)) {
        out += " [" + std::to_string(two->from.row) + "-" + std::to_string(two->to.row) + ":" +
               std::to_string(two->from.col) + "-" + std::to_string(two->to.col) + "]";
      }
      bool first = true;
      for (std::string_view f : o.chart.formulas()) {
        out += first ? " " : "; ";
        first = false;
        // The search comes first so that front() is not called on an empty formula, where it would
        // be undefined.
        const bool spaced = f.find(' ') != std::string_view::npos && f.front() == ' ';
        out += spaced ? "'" + std::string(f) + "'" : std::string(f);
      }
    }
  }
  return out;
}

}  // namespace model_sheet::testing
