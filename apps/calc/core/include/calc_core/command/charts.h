// The chart commands (kinds 40 to 46): placing a chart or a pivot chart on a
// sheet, replacing its model, anchor or data, removing it, and marking a
// sheet as a chart sheet. Readers check JSON types and the records' own
// forms; the checks of anchors and charts run when the command is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/chart.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/chart/chart_object.h"

namespace calc_core {

// "id" absent, null or 0 asks for a fresh id; "name" absent, null or empty
// for "Chart {id}". The array form may leave both off its end.
struct AddChart {
  std::uint32_t sheet = 0;
  model_sheet::chart::ChartAnchor anchor;
  core_model::chart::Chart chart;
  std::optional<std::uint32_t> id;
  std::optional<std::string> name;
  friend bool operator==(const AddChart&, const AddChart&) = default;
  static constexpr auto json = codec::json::members(
      "AddChart", codec::json::required("sheet", &AddChart::sheet), codec::json::required("anchor", &AddChart::anchor),
      codec::json::required("chart", &AddChart::chart).apart(),
      codec::json::optional_trailing("id", &AddChart::id).skip_if_empty(),
      codec::json::optional_trailing("name", &AddChart::name).skip_if_empty());
};

// A chart fed by the pivot table `pivot`; its series are filled from that
// table's output once it is placed.
struct InsertPivotChart {
  std::uint32_t sheet = 0;
  std::uint32_t pivot = 0;
  model_sheet::chart::ChartAnchor anchor;
  core_model::chart::Chart chart;
  friend bool operator==(const InsertPivotChart&, const InsertPivotChart&) = default;
  static constexpr auto json = codec::json::members(
      "InsertPivotChart", codec::json::required("sheet", &InsertPivotChart::sheet),
      codec::json::required("pivot", &InsertPivotChart::pivot),
      codec::json::required("anchor", &InsertPivotChart::anchor),
      codec::json::required("chart", &InsertPivotChart::chart).apart());
};

// The whole new model of chart `id`; its name, anchor and pivot stay.
struct UpdateChart {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  core_model::chart::Chart chart;
  friend bool operator==(const UpdateChart&, const UpdateChart&) = default;
  static constexpr auto json = codec::json::members(
      "UpdateChart", codec::json::required("sheet", &UpdateChart::sheet), codec::json::required("id", &UpdateChart::id),
      codec::json::required("chart", &UpdateChart::chart).apart());
};

struct SetChartAnchor {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  model_sheet::chart::ChartAnchor anchor;
  friend bool operator==(const SetChartAnchor&, const SetChartAnchor&) = default;
  static constexpr auto json = codec::json::members(
      "SetChartAnchor", codec::json::required("sheet", &SetChartAnchor::sheet),
      codec::json::required("id", &SetChartAnchor::id), codec::json::required("anchor", &SetChartAnchor::anchor));
};

// The chart's new series and category reference (none: the chart has none);
// the array form must still give the categories, null for none.
struct SetChartSeries {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  std::vector<core_model::chart::Series> series;
  std::optional<core_model::chart::DataRef> categories;
  friend bool operator==(const SetChartSeries&, const SetChartSeries&) = default;
  static constexpr auto json = codec::json::members(
      "SetChartSeries", codec::json::required("sheet", &SetChartSeries::sheet),
      codec::json::required("id", &SetChartSeries::id), codec::json::required("series", &SetChartSeries::series),
      codec::json::optional("categories", &SetChartSeries::categories).skip_if_empty());
};

struct RemoveChart {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  friend bool operator==(const RemoveChart&, const RemoveChart&) = default;
  static constexpr auto json = codec::json::members("RemoveChart",
                                                    codec::json::required("sheet", &RemoveChart::sheet),
                                                    codec::json::required("id", &RemoveChart::id));
};

// The sheet's chart-sheet mark; nothing else of the sheet changes.
struct SetChartSheet {
  std::uint32_t sheet = 0;
  bool chart_sheet = false;
  friend bool operator==(const SetChartSheet&, const SetChartSheet&) = default;
  static constexpr auto json =
      codec::json::members("SetChartSheet", codec::json::required("sheet", &SetChartSheet::sheet),
                           codec::json::required("chartSheet", &SetChartSheet::chart_sheet));
};

}  // namespace calc_core
