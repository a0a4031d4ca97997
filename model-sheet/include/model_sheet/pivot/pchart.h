// Pivot chart data: the leaves of an axis, and the categories and series a
// pivot chart takes from its pivot table's computed output, as references
// to the output's cells where its rows are consecutive and as literal
// values where they are not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core_model/chart/data_ref.h"
#include "core_model/chart/text.h"
#include "model_sheet/pivot/compute/output.h"

namespace model_sheet::pivot::pchart {

// The series of a pivot chart: one (name, values) pair per column leaf in
// column order, and the categories shared by all series (none when the
// output has no row labels or no row leaves).
struct ChartData {
  std::vector<std::pair<core_model::chart::TextSource, core_model::chart::DataRef>> series;
  std::optional<core_model::chart::DataRef> categories;
  friend bool operator==(const ChartData&, const ChartData&) = default;
};

// The most series chart_data_of makes: a sheet chart holds no more.
inline constexpr std::size_t kMaxChartSeries = 255;

// The positions of the axis' leaf lines: item lines not directly followed by
// a line of their own subtree. An axis of one item line with an empty path
// (nothing on that axis) has one leaf; subtotal, total and blank lines are
// never leaves.
std::vector<std::uint32_t> leaves(std::span<const AxisLine> lines);

// The chart data of an output on the sheet named `sheet` (references carry
// its prefix, quoted where the name needs it): categories from the row
// labels (a reference to the one label column when the leaf rows are
// consecutive and one row field is laid out; with labels more than one
// level deep, categories in levels that hold their levels, the leaves under
// the groups around them, referring to the label columns where their cells
// hold the levels, else to no cells ("#REF!"); else the labels of each
// leaf's path joined with " - "), series named after their column labels (a
// reference to one label cell, else literal texts, "Total" for none; the
// table's column header caption, `col_header_caption`, names no series).
// Stops after the 255th column leaf. Missing cells read as absent: no label,
// an empty text, a blank value.
ChartData chart_data_of(const PivotOutput& output, std::string_view sheet,
                        std::string_view col_header_caption = "Column Labels");

}  // namespace model_sheet::pivot::pchart
