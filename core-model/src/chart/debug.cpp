// The shared pieces of the chart records' diagnostic texts.
#include "debug.h"

#include <cmath>

#include "codec/json/writer.h"

namespace core_model::chart::debug {

// Spells the leaf values of the diagnostic texts. NaN and the infinities are named before the JSON
// formatter can see them, and a color is tried as automatic, then as RGB, and taken as a theme
// color last.
std::string number(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  return codec::json::format_double(d);
}

std::string quoted(std::string_view s) { return color::debug_quote(s); }

std::string color(const Color& c) {
  if (c.is_auto()) return "Auto";
  if (const Rgb* rgb = c.as_rgb()) return "Rgb(" + rgb->to_hex() + ")";
  const Color::Theme* t = c.as_theme();
  return "Theme { slot: " + std::string(color::json_name(t->slot)) + ", tint: " + number(t->tint) + " }";
}

}  // namespace core_model::chart::debug
