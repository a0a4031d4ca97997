// The plot area of a chart part: its plot groups ("c:barChart",
// "c:lineChart", ...) read into the chart's kind, series and group settings,
// the axes the groups name, and the plot area written back as planned groups
// with fixed axis ids.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/data.h"
#include "chart/reading.h"
#include "chart/shape.h"
#include "core_model/chart/chart.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// One of the sixteen plot-group element names.
bool is_plot_group(std::string_view local_name) noexcept;
// One of the six the model represents.
bool is_supported_group(std::string_view local_name) noexcept;

// What one read carries from plot group to plot group.
struct GroupState {
  std::size_t position = 0;  // of the next group
  // The first group's (category, value) axis ids, and the value axis id of
  // the first group on the secondary axes.
  std::optional<std::pair<std::string, std::string>> primary;
  std::optional<std::string> secondary_val;
  // The kind of each series' group, in the chart's series order.
  std::vector<cm::ChartKind> series_kinds;
};

// Reads one plot group (a supported one) into `chart`: its kind and
// settings, its series sorted by "order" and reconciled with the kind, their
// axis group and data labels.
void read_group(const xml::El& group, GroupState& state, cm::Chart& chart, ReaderNotes& notes);
// After the last group: a chart of several groups becomes combo, each series
// taking its group's kind.
void finish_groups(const GroupState& state, cm::Chart& chart);
// Moves the categories every series shares (same formula and cache) to the
// chart.
void share_categories(cm::Chart& chart);
// The axes the groups' ids name, then the plot area's own children (shape,
// layout, data table).
void read_plot_children(const xml::El& plot_area, const GroupState& state, cm::Chart& chart, ReaderNotes& notes,
                        std::vector<PendingPicture>& pictures);
// The data table of "c:dTable".
cm::DataTable read_data_table(const xml::El& d_table);

// Whether a series setting is an explicit off value: a marker of symbol
// none with nothing else set, a line that is none with nothing else set.
bool is_explicit_no_marker(const std::optional<cm::Marker>& m) noexcept;
bool is_explicit_invisible_line(const std::optional<cm::LineFormat>& l) noexcept;

// One plot group to write: its kind, axis group and the chart's series in
// it, in series order.
struct Group {
  cm::ChartKind kind;
  cm::AxisGroup axis = cm::AxisGroup::Primary;
  std::vector<std::size_t> series;
  friend bool operator==(const Group&, const Group&) = default;
};

// The groups a chart is written as, never empty.
std::vector<Group> plan_groups(const cm::Chart& chart);

// One plot-group element; `first_line` marks the first line group of the
// plan, which carries the high-low lines and up/down bars.
void write_group(xml::XmlOut& out, const cm::Chart& chart, const Group& group, bool first_line,
                 const ChartData* data);
// "c:plotArea": layout, groups, axes, data table, shape properties (with the
// relationship id of its picture fill).
void write_plot_area(xml::XmlOut& out, const cm::Chart& chart, const ChartData* data,
                     std::optional<std::string_view> picture);

}  // namespace fmt_ooxml::chart
