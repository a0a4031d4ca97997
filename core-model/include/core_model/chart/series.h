// One chart series (Series: its data, name, formats, markers, per-point
// overrides, labels, trendline and error bars), its markers (Marker,
// MarkerSymbol), the format of one point (DataPoint) and a series resolved to
// plain values for display (ResolvedSeries, written only), with their JSON
// forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/axes.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/error_bars.h"
#include "core_model/chart/fill.h"
#include "core_model/chart/kind.h"
#include "core_model/chart/labels.h"
#include "core_model/chart/line.h"
#include "core_model/chart/text.h"
#include "core_model/chart/trendline.h"

namespace core_model::chart {

// The shape of a marker; Auto leaves it to the renderer (the page draws a
// circle). The names are also the marker styles of chart parts.
enum class MarkerSymbol : std::uint8_t {
  None = 0,
  Auto,
  Circle,
  Dash,
  Diamond,
  Dot,
  Plus,
  Square,
  Star,
  Triangle,
  X
};

namespace marker_symbol {
inline constexpr std::array<std::string_view, 11> kNames = {
    "none", "auto", "circle", "dash", "diamond", "dot", "plus", "square", "star", "triangle", "x"};
constexpr std::string_view name(MarkerSymbol s) noexcept {
  return kNames[static_cast<std::size_t>(s)];
}
// The symbol named exactly `text` (case counts, no trimming); none otherwise
// (a chart part reader then takes Auto).
constexpr std::optional<MarkerSymbol> from_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == text) return static_cast<MarkerSymbol>(i);
  return std::nullopt;
}
}  // namespace marker_symbol

// The marker at each point of a line or scatter series. `size` is in points
// (0 to 255 here; files and the page keep 2 to 72, an absent size drawn as
// 5); an absent fill or line takes the series colour.
struct Marker {
  MarkerSymbol symbol = MarkerSymbol::Auto;
  std::optional<std::uint8_t> size;
  std::optional<Fill> fill;
  std::optional<LineFormat> line;
  friend bool operator==(const Marker&, const Marker&) = default;
};

// The format of the point `idx` (from 0) of its series, replacing the
// series' fill, line or marker where present. A series keeps its data points
// in the order given, duplicates and indices past the last point included.
struct DataPoint {
  std::uint32_t idx = 0;
  std::optional<Fill> fill;
  std::optional<LineFormat> line;
  std::optional<Marker> marker;
  friend bool operator==(const DataPoint&, const DataPoint&) = default;
};

// One series. `values` are its points (a scatter series' y values);
// `categories` its labels (x values), else the chart's. `kind` counts only in
// a Combo chart (none: clustered columns). An absent marker leaves markers to
// the chart kind; absent data labels take the chart's; an absent `smooth`
// leaves smoothing to the kind, and false differs from absent. Error-bar sets
// keep their order, and their number is not limited here.
struct Series {
  std::optional<TextSource> name;
  DataRef values;
  std::optional<DataRef> categories;
  std::optional<ChartKind> kind;
  AxisGroup axis = AxisGroup::Primary;
  std::optional<Fill> fill;
  std::optional<LineFormat> line;
  std::optional<Marker> marker;
  std::vector<DataPoint> data_points;
  std::optional<DataLabels> data_labels;
  std::optional<Trendline> trendline;
  std::optional<bool> smooth;
  std::vector<ErrorBars> error_bars;
  friend bool operator==(const Series&, const Series&) = default;
};

// Makes `target` equal to `source` in place, as the chart commands replace a
// chart's series: cut to the source's length, each remaining element
// replaced by a copy of the source's element at its place, the rest of the
// source appended.
void copy_series(std::vector<Series>& target, const std::vector<Series>& source);

// One group of categories in levels: the label of a level further out and
// the run of categories it heads (`count` of them from `first`).
struct CategoryGroup {
  std::string label;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const CategoryGroup&, const CategoryGroup&) = default;
};

// The groups of each level around the labels, nearest first, from each
// level's text per category: a group starts at the first category, at a
// category whose text at that level is not empty, and wherever a group
// further out starts, so a group never straddles one around it. Levels
// are cut to `count` categories; none at all without categories.
std::vector<std::vector<CategoryGroup>> category_groups(const std::vector<std::vector<std::string>>& levels,
                                                        std::size_t count);

// One series resolved to plain values for display, only ever written: one
// category text and one value per point (empty where a point holds no
// number), `x_values` when the categories serve as numeric x positions, and
// the number formats when known. Empty entries and non-finite numbers are
// both written null. Categories in levels have their labels in
// `categories` and the groups around them in `category_levels`
// (category_groups).
struct ResolvedSeries {
  std::string name;
  std::vector<std::string> categories;
  std::vector<std::vector<CategoryGroup>> category_levels;
  std::optional<std::vector<std::optional<double>>> x_values;
  std::vector<std::optional<double>> values;
  std::optional<std::string> format_code;
  std::optional<std::string> category_format_code;
};

void repair_non_finite(Marker& m) noexcept;
void repair_non_finite(DataPoint& p) noexcept;
void repair_non_finite(Series& s) noexcept;

std::string debug_text(MarkerSymbol s);
std::string debug_text(const Marker& m);
std::string debug_text(const DataPoint& p);
std::string debug_text(const Series& s);

// JSON forms: a symbol is its name; a marker {"symbol":…,"size":5,"fill":…,
// "line":…} ("symbol" required, "size" u8); a data point {"idx":0,…} ("idx"
// u32 required); a series {"name":…,"values":…,…} with "values" required,
// "axis" written only when secondary, "smooth" whenever present (false
// included), the lists only when not empty (null refused for them) and the
// other members when present. A resolved series writes "name",
// "categories" and "values" always, "categoryLevels" ([[{"label":…,
// "first":0,"count":3},…],…]) when there are levels. Array forms by
// position.

constexpr auto json_description(codec::json::type_t<MarkerSymbol>) {
  return codec::json::Enumeration<MarkerSymbol, marker_symbol::kNames.size()>{
      "MarkerSymbol", marker_symbol::kNames};
}

constexpr auto json_description(codec::json::type_t<Marker>) {
  using namespace codec::json;
  return members("Marker", required("symbol", &Marker::symbol),
                 optional_trailing("size", &Marker::size).skip_if_empty(),
                 optional_trailing("fill", &Marker::fill).skip_if_empty(),
                 optional_trailing("line", &Marker::line).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<DataPoint>) {
  using namespace codec::json;
  return members("DataPoint", required("idx", &DataPoint::idx),
                 optional_trailing("fill", &DataPoint::fill).skip_if_empty(),
                 optional_trailing("line", &DataPoint::line).skip_if_empty(),
                 optional_trailing("marker", &DataPoint::marker).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<Series>) {
  using namespace codec::json;
  return members("Series", optional("name", &Series::name).skip_if_empty(),
                 required("values", &Series::values),
                 optional_trailing("categories", &Series::categories).skip_if_empty(),
                 optional_trailing("kind", &Series::kind).skip_if_empty(),
                 defaulted("axis", &Series::axis).skip_if_default(),
                 optional_trailing("fill", &Series::fill).skip_if_empty(),
                 optional_trailing("line", &Series::line).skip_if_empty(),
                 optional_trailing("marker", &Series::marker).skip_if_empty(),
                 defaulted("dataPoints", &Series::data_points).skip_if_empty(),
                 optional_trailing("dataLabels", &Series::data_labels).skip_if_empty(),
                 optional_trailing("trendline", &Series::trendline).skip_if_empty(),
                 optional_trailing("smooth", &Series::smooth).skip_if_empty(),
                 defaulted("errorBars", &Series::error_bars).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<CategoryGroup>) {
  using namespace codec::json;
  return members("CategoryGroup", required("label", &CategoryGroup::label), required("first", &CategoryGroup::first),
                 required("count", &CategoryGroup::count));
}

constexpr auto json_description(codec::json::type_t<ResolvedSeries>) {
  using namespace codec::json;
  return members("ResolvedSeries", required("name", &ResolvedSeries::name),
                 required("categories", &ResolvedSeries::categories),
                 optional_trailing("xValues", &ResolvedSeries::x_values).skip_if_empty(),
                 required("values", &ResolvedSeries::values),
                 optional_trailing("formatCode", &ResolvedSeries::format_code).skip_if_empty(),
                 optional_trailing("categoryFormatCode", &ResolvedSeries::category_format_code)
                     .skip_if_empty(),
                 defaulted("categoryLevels", &ResolvedSeries::category_levels).skip_if_empty());
}

}  // namespace core_model::chart
