// Data labels and point labels: the non-finite repair and the diagnostic
// texts.
#include "core_model/chart/labels.h"

#include "debug.h"

namespace core_model::chart {

// Repairs and prints data labels. The repair has no fallback of its own: it passes down to the
// range, text format and layout that are present, and to each point label. The texts add their
// fields in a fixed order.
void repair_non_finite(PointLabel& p) noexcept {
  if (p.text_format) repair_non_finite(*p.text_format);
  if (p.layout) repair_non_finite(*p.layout);
}

void repair_non_finite(DataLabels& d) noexcept {
  if (d.range) repair_non_finite(*d.range);
  if (d.text_format) repair_non_finite(*d.text_format);
  for (PointLabel& p : d.points) repair_non_finite(p);
}

std::string debug_text(LabelPosition p) {
  // Indexed by the enumerator's number without a check, so a new position needs its name at the
  // matching place.
  static constexpr std::array<std::string_view, 9> kVariants = {
      "BestFit", "Bottom", "Center", "InsideBase", "InsideEnd", "Left", "OutsideEnd", "Right", "Top"};
  return std::string(kVariants[static_cast<std::size_t>(p)]);
}

// Optional members print as Some(...) or None, so a point that leaves its position to the labels
// shows position: None.
std::string debug_text(const PointLabel& p) {
  return debug::Fields("PointLabel")
      .add("idx", p.idx)
      .add("delete", p.deleted)
      .add("show_value", p.show_value)
      .add("show_percent", p.show_percent)
      .add("show_category", p.show_category)
      .add("show_series", p.show_series)
      .add("show_range", p.show_range)
      .add("position", p.position)
      .add("number_format", p.number_format)
      .add("text_format", p.text_format)
      .add("layout", p.layout)
      .text();
}

// The points list prints each entry through the PointLabel overload, and an empty list as [].
std::string debug_text(const DataLabels& d) {
  return debug::Fields("DataLabels")
      .add("show_value", d.show_value)
      .add("show_percent", d.show_percent)
      .add("show_category", d.show_category)
      .add("show_series", d.show_series)
      .add("show_legend_key", d.show_legend_key)
      .add("position", d.position)
      .add("number_format", d.number_format)
      .add("range", d.range)
      .add("show_range", d.show_range)
      .add("leader_lines", d.leader_lines)
      .add("text_format", d.text_format)
      .add("points", d.points)
      .text();
}

}  // namespace core_model::chart
