// Legends, data tables and up/down bars: the non-finite repair and the
// diagnostic texts.
#include "core_model/chart/legend.h"

#include "debug.h"

namespace core_model::chart {

// Mends the nested formats of data tables and up/down bars, and renders the legend types as
// diagnostic text. The repairs hold no number logic of their own: each passes an optional part, if
// set, to the overload for that part's type. The texts list members through debug::Fields under
// the names given here.
void repair_non_finite(DataTable& t) noexcept {
  if (t.text_format) repair_non_finite(*t.text_format);
}

void repair_non_finite(UpDownBars& b) noexcept {
  if (b.up) repair_non_finite(*b.up);
  if (b.down) repair_non_finite(*b.down);
}

std::string debug_text(LegendPosition p) {
  // Indexed by the enumerator's numeric value, so the order must follow the enum: value 4 yields
  // "TopRight".
  static constexpr std::array<std::string_view, 5> kVariants = {"Top", "Bottom", "Left", "Right",
                                                                "TopRight"};
  return std::string(kVariants[static_cast<std::size_t>(p)]);
}

std::string debug_text(const Legend& l) {
  return debug::Fields("Legend").add("position", l.position).add("overlay", l.overlay).text();
}

std::string debug_text(const DataTable& t) {
  return debug::Fields("DataTable")
      .add("horizontal", t.horizontal)
      .add("vertical", t.vertical)
      .add("outline", t.outline)
      .add("keys", t.keys)
      .add("text_format", t.text_format)
      .text();
}

std::string debug_text(const UpDownBars& b) {
  return debug::Fields("UpDownBars")
      .add("gap_width", b.gap_width)
      .add("up", b.up)
      .add("down", b.down)
      .text();
}

}  // namespace core_model::chart
