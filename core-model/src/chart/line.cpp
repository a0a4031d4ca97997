// Line and shape formats: the non-finite repair and the diagnostic texts.
#include "core_model/chart/line.h"

#include "debug.h"

namespace core_model::chart {

// Mends line and shape formats and renders them as diagnostic text. A line's repair touches its
// color alone, and a shape's repair reaches that same overload through its optional line.
void repair_non_finite(LineFormat& l) noexcept { repair_non_finite(l.color); }

// An unset part stays unset; the repair changes only a fill or line that is already there.
void repair_non_finite(ShapeFormat& s) noexcept {
  if (s.fill) repair_non_finite(*s.fill);
  if (s.line) repair_non_finite(*s.line);
}

std::string debug_text(LineDash d) {
  // The enumerator's numeric value is the index, so a dash style added to the enum needs its name
  // at the same position here.
  static constexpr std::array<std::string_view, 11> kVariants = {
      "Solid",     "Dot",     "Dash",   "LgDash",     "DashDot",      "LgDashDot",
      "LgDashDotDot", "SysDash", "SysDot", "SysDashDot", "SysDashDotDot"};
  return std::string(kVariants[static_cast<std::size_t>(d)]);
}

std::string debug_text(const LineFormat& l) {
  return debug::Fields("LineFormat")
      .add("none", l.none)
      .add("color", l.color)
      .add("width", l.width)
      .add("dash", l.dash)
      .text();
}

std::string debug_text(const ShapeFormat& s) {
  return debug::Fields("ShapeFormat").add("fill", s.fill).add("line", s.line).add("shadow", s.shadow).text();
}

}  // namespace core_model::chart
