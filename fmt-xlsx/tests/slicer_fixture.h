// The workbook the slicer tests save and load: a table, a chart sheet when
// asked, and a pivot table over the table's range, with one table slicer
// and one pivot slicer when asked.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fmt_xlsx/write.h"
#include "model_sheet/workbook/workbook.h"

namespace slicer_test {

using engine_formula::SheetId;
using model_sheet::Workbook;
using model_sheet::chart::ChartAnchor;
using model_sheet::slicer::SlicerSource;
namespace mp = model_sheet::pivot;

inline ChartAnchor one_cell(std::uint32_t row, std::uint32_t col) {
  return ChartAnchor{ChartAnchor::OneCell{model_sheet::chart::CellOffset{col, row, 0, 0}, 1828800, 2524125}};
}

inline std::string ev_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

inline std::string error_of(const auto& r) { return r ? "ok" : r.error().to_string(); }

// Data!A1:B5, the table "Sales" (id 1: Region id 1, Amount id 2) over it,
// with regions East, West, East, North; optionally a chart sheet "Chart";
// then "Report" with the pivot table "PT" (id 1, cache 1) over Data!A1:B5
// with Region on its rows. The cache's Region items are East, West, North
// in that order (ascending: East, North, West).
struct Fixture {
  Workbook wb;
  SheetId data{0};
  SheetId report{};
  std::optional<SheetId> chart;

  explicit Fixture(bool with_chart_sheet = false) {
    EXPECT_TRUE(wb.rename_sheet(data, "Data"));
    const char* rows[][2] = {{"Region", "Amount"}, {"East", "10"}, {"West", "20"}, {"East", "5"}, {"North", "7"}};
    for (std::uint32_t r = 0; r < 5; ++r)
      for (std::uint32_t c = 0; c < 2; ++c)
        EXPECT_TRUE(wb.set_input(engine_formula::CellCoord{data, r, c}, rows[r][c]));
    auto table = model_sheet::tables::Table::make(1, "Sales", 0, 0, 4, 1, {"Region", "Amount"});
    EXPECT_TRUE(wb.set_tables(data, {table}));
    if (with_chart_sheet) {
      auto c = wb.add_sheet("Chart");
      EXPECT_TRUE(c);
      chart = c->sheet;
      (*wb.sheet_data_mut(*chart))->chart_sheet = true;
    }
    auto r = wb.add_sheet("Report");
    EXPECT_TRUE(r);
    report = r->sheet;
    mp::PivotFields fields;
    mp::AxisField axis;
    axis.field = 0;
    fields.rows.push_back(axis);
    mp::DataField sum;
    sum.field = 1;
    fields.values.push_back(sum);
    auto made = wb.create_pivot(mp::PivotSource::range("Data", 0, 0, 4, 1), report, 2, 0, fields);
    EXPECT_TRUE(made) << error_of(made);
    EXPECT_EQ(wb.pivot_caches.size(), 1u);
  }

  // A table slicer on Region and a pivot slicer on the pivot's Region.
  void add_slicers() {
    auto a = wb.insert_slicer(data, SlicerSource{SlicerSource::Table{1, 1}}, one_cell(1, 4));
    EXPECT_TRUE(a) << error_of(a);
    auto b = wb.insert_slicer(report, SlicerSource{SlicerSource::Pivot{wb.pivot_caches[0].id, 0, {1}}}, one_cell(1, 6));
    EXPECT_TRUE(b) << error_of(b);
  }

  std::string save() const {
    auto bytes = fmt_xlsx::write::write_with_context(wb, {});
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
    return bytes ? *bytes : std::string();
  }
};

}  // namespace slicer_test
