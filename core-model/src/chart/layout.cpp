// Manual layouts: the non-finite repair and the diagnostic text.
#include "core_model/chart/layout.h"

#include "debug.h"

namespace core_model::chart {

void repair_non_finite(ManualLayout& l) noexcept {
  l.x = finite_or(l.x, 0.0);
  l.y = finite_or(l.y, 0.0);
  repair_non_finite(l.w);
  repair_non_finite(l.h);
}

std::string debug_text(const ManualLayout& l) {
  return debug::Fields("ManualLayout").add("x", l.x).add("y", l.y).add("w", l.w).add("h", l.h).text();
}

}  // namespace core_model::chart
