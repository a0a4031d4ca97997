// The chart record: its default axes, the test for chart-level labels worth
// writing, the list of its reference formulas, the non-finite repair and the
// diagnostic text.
#include "core_model/chart/chart.h"

#include "debug.h"

namespace core_model::chart {

Axes default_axes() {
  Axes a;
  a.val.major_gridlines = true;
  return a;
}

bool shows_something(const DataLabels& d) noexcept {
  return d.show_value || d.show_percent || d.show_category || d.show_series || d.show_legend_key ||
         d.show_range || !d.points.empty();
}

std::vector<std::string_view> Chart::formulas() const {
  std::vector<std::string_view> out;
  for_each_formula(*this, [&](const std::string& f) { out.emplace_back(f); });
  return out;
}

void repair_non_finite(Chart& c) noexcept {
  if (c.title) repair_non_finite(*c.title);
  for (Series& s : c.series) repair_non_finite(s);
  if (c.categories) repair_non_finite(*c.categories);
  repair_non_finite(c.axes);
  repair_non_finite(c.data_labels);
  if (c.chart_area) repair_non_finite(*c.chart_area);
  if (c.plot_area) repair_non_finite(*c.plot_area);
  if (c.plot_layout) repair_non_finite(*c.plot_layout);
  if (c.text_format) repair_non_finite(*c.text_format);
  if (c.legend_text_format) repair_non_finite(*c.legend_text_format);
  if (c.legend_layout) repair_non_finite(*c.legend_layout);
  if (c.data_table) repair_non_finite(*c.data_table);
  if (c.up_down_bars) repair_non_finite(*c.up_down_bars);
  if (c.high_low_lines) repair_non_finite(*c.high_low_lines);
}

std::string debug_text(DisplayBlanks d) {
  static constexpr std::array<std::string_view, 3> kVariants = {"Gap", "Zero", "Span"};
  return std::string(kVariants[static_cast<std::size_t>(d)]);
}

std::string debug_text(const Chart& c) {
  const std::optional<std::int32_t> overlap =
      c.overlap ? std::optional<std::int32_t>(*c.overlap) : std::nullopt;
  return debug::Fields("Chart")
      .add("title", c.title)
      .add("kind", c.kind)
      .add("series", c.series)
      .add("categories", c.categories)
      .add("axes", c.axes)
      .add("legend", c.legend)
      .add("style", c.style)
      .add("vary_colors", c.vary_colors)
      .add("plot_visible_only", c.plot_visible_only)
      .add("display_blanks_as", c.display_blanks_as)
      .add("data_labels", c.data_labels)
      .add("gap_width", c.gap_width)
      .add("overlap", overlap)
      .add("hole_size", c.hole_size)
      .add("first_slice_angle", c.first_slice_angle)
      .add("chart_area", c.chart_area)
      .add("plot_area", c.plot_area)
      .add("plot_layout", c.plot_layout)
      .add("text_format", c.text_format)
      .add("legend_text_format", c.legend_text_format)
      .add("legend_layout", c.legend_layout)
      .add("rounded_corners", c.rounded_corners)
      .add("data_table", c.data_table)
      .add("up_down_bars", c.up_down_bars)
      .add("high_low_lines", c.high_low_lines)
      .text();
}

}  // namespace core_model::chart
