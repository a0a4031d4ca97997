// Chart fills: the non-finite repair and the diagnostic texts.
#include "core_model/chart/fill.h"

#include "debug.h"

namespace core_model::chart {

// Repairs and prints the two kinds of chart fill, a simple one and an area fill that also allows
// gradients and pictures. A repair changes the record in place and passes down from fill to
// gradient stop to color; the texts follow the same nesting through Fields.
void repair_non_finite(Fill& f) noexcept {
  if (auto* solid = std::get_if<Fill::Solid>(&f.value)) repair_non_finite(solid->color);
}

void repair_non_finite(GradientStop& s) noexcept {
  // The list is not sorted again, so a repaired stop keeps its place among the others even though
  // its position is now 0.0.
  s.pos = finite_or(s.pos, 0.0);
  repair_non_finite(s.color);
}

void repair_non_finite(AreaFill& f) noexcept {
  // Pictures and the empty fill match neither test and are left untouched.
  if (auto* solid = std::get_if<AreaFill::Solid>(&f.value)) {
    repair_non_finite(solid->color);
  } else if (auto* gradient = std::get_if<AreaFill::Gradient>(&f.value)) {
    gradient->angle = finite_or(gradient->angle, 0.0);
    for (GradientStop& s : gradient->stops) repair_non_finite(s);
  }
}

std::string debug_text(const Fill& f) {
  if (const auto* solid = std::get_if<Fill::Solid>(&f.value))
    return debug::Fields("Fill::Solid").add("color", solid->color).text();
  return "Fill::None";
}

std::string debug_text(const GradientStop& s) {
  return debug::Fields("GradientStop").add("pos", s.pos).add("color", s.color).text();
}

std::string debug_text(const AreaFill& f) {
  return std::visit(
      []<class K>(const K& k) -> std::string {
        if constexpr (std::is_same_v<K, AreaFill::Solid>) {
          return debug::Fields("AreaFill::Solid").add("color", k.color).text();
        } else if constexpr (std::is_same_v<K, AreaFill::Gradient>) {
          return debug::Fields("AreaFill::Gradient")
              .add("stops", k.stops)
              .add("angle", k.angle)
              .add("radial", k.radial)
              .text();
        } else if constexpr (std::is_same_v<K, AreaFill::Picture>) {
          // The picture's bytes appear as a count alone, so the image data stays out of the text.
          return debug::Fields("AreaFill::Picture")
              .add("media", "Media { content_type: " + debug::quoted(k.media.content_type) + ", bytes: " +
                                std::to_string(k.media.bytes().size()) + " }")
              .add("tile", k.tile)
              .text();
        } else {
          return "AreaFill::None";
        }
      },
      f.value);
}

}  // namespace core_model::chart
