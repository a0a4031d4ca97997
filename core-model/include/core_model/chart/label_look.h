// What one point's data label shows and where, from the series' and the
// chart's DataLabels: which settings govern the point, whether it has a
// label, the order of its text parts, its formats and its position, with the
// default positions by plot. The page draws labels by the same rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_model/chart/labels.h"

namespace core_model::chart {

// The parts a label's text joins, in the order they are joined.
enum class LabelPart : std::uint8_t { Range = 0, Series, Category, Value, Percent };

// How a series is drawn, as far as label placement cares: stacked and
// percent-stacked bars are StackedBar; a combination chart gives each series
// its own.
enum class LabelPlot : std::uint8_t { Pie = 0, Doughnut, Bar, StackedBar, Area, Line, Scatter };

// Where a label without a position of its own stands: BestFit for pie and
// doughnut slices, Center for stacked bars and areas, OutsideEnd for other
// bars, Right for line and scatter points.
LabelPosition default_label_position(LabelPlot plot) noexcept;

// The look of one point's label. Views and pointers refer into the
// DataLabels and the series format given, which must outlive it.
struct PointLabelLook {
  // False: the point has no label (no labels at all, a deleted point label,
  // or no value, percent, category, series or range flag set).
  bool shown = false;
  // The parts set, in joining order; empty when not shown.
  std::array<LabelPart, 5> parts{};
  std::uint8_t part_count = 0;
  // The point label's position, else the data labels', else the plot's.
  LabelPosition position = LabelPosition::Right;
  // The value's format: the point label's, else the data labels', else the
  // series' own code, else "General". Percentages use "0%".
  std::string_view value_format = "General";
  std::string_view percent_format = "0%";
  // The point label's text format, else the data labels'; none: the default.
  const TextFormat* text_format = nullptr;
  // Only a point label's own manual layout; none: placed by `position`.
  const ManualLayout* layout = nullptr;
  // Follow the data labels (a point label has neither).
  bool leader_lines = false;
  bool legend_key = false;

  std::span<const LabelPart> text_parts() const noexcept { return {parts.data(), part_count}; }
  friend bool operator==(const PointLabelLook&, const PointLabelLook&) = default;
};

// The label of point `idx` of a series: the series' own labels when it has
// them, else the chart's; within them the first point label whose idx
// matches governs, its show flags taken as they are (not merged with the
// series' flags). `series_format` is the number format of the series'
// values, if any. Each call scans the point labels; SeriesLabelLooks finds
// them once for a whole series.
PointLabelLook point_label_look(const DataLabels* series_labels, const DataLabels* chart_labels, std::uint32_t idx,
                                LabelPlot plot, std::optional<std::string_view> series_format) noexcept;

// The same rules for every point of one series, with the governing point
// label of each index found in logarithmic time. Keeps pointers into the
// labels given.
class SeriesLabelLooks {
 public:
  SeriesLabelLooks(const DataLabels* series_labels, const DataLabels* chart_labels, LabelPlot plot,
                   std::optional<std::string_view> series_format);

  PointLabelLook at(std::uint32_t idx) const noexcept;

 private:
  const DataLabels* labels_ = nullptr;
  LabelPlot plot_;
  std::optional<std::string_view> series_format_;
  // The first point label of each index, sorted by index.
  std::vector<std::pair<std::uint32_t, const PointLabel*>> first_;
};

// The texts of one point's parts as the caller formatted them; a part
// without a text (no label range text for the point) is left out.
struct LabelTexts {
  std::optional<std::string_view> range;
  std::optional<std::string_view> series;
  std::optional<std::string_view> category;
  std::optional<std::string_view> value;
  std::optional<std::string_view> percent;
};

// The label text: the look's parts that have a text, in order, joined by
// ", "; empty when the label is not shown.
std::string join_label_text(const PointLabelLook& look, const LabelTexts& texts);

}  // namespace core_model::chart
