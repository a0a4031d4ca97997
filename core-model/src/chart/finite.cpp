// The non-finite helpers shared by the chart records.
#include "core_model/chart/finite.h"

#include <cassert>

namespace core_model::chart {

// Keeps NaN and infinities out of colors and written JSON: a theme tint falls back to 0, and
// write_finite is the last check before a number reaches the writer.
void repair_non_finite(Color& c) noexcept {
  if (auto* theme = std::get_if<Color::Theme>(&c.value); theme && !std::isfinite(theme->tint)) theme->tint = 0.0;
}

void repair_non_finite(std::optional<Color>& c) noexcept {
  if (c) repair_non_finite(*c);
}

void detail::write_finite(codec::json::Writer& w, double d, double fallback) {
  // With asserts compiled out, the fallback is written in place of the bad number.
  assert(std::isfinite(d) && "a chart record holds a non-finite number; repair it where the record is built");
  w.number(std::isfinite(d) ? d : fallback);
}

}  // namespace core_model::chart
