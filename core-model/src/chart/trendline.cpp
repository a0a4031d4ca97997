// Trendlines: the non-finite repair and the diagnostic texts.
#include "core_model/chart/trendline.h"

#include "debug.h"

namespace core_model::chart {

// Mends a trendline's optional line and renders trendlines as diagnostic text. The kind is a
// variant whose text is chosen by alternative, and the text of the trendline embeds it through
// debug::Fields.
void repair_non_finite(Trendline& t) noexcept {
  if (t.line) repair_non_finite(*t.line);
}

std::string debug_text(const TrendlineKind& k) {
  // The lambda is instantiated once for each alternative. The branches need if constexpr because
  // order and period exist only in their own types; a plain if would not compile for Linear.
  return std::visit(
      []<class K>(const K& v) -> std::string {
        // The final else takes whatever is not named above it, so a new alternative needs its own
        // branch before it.
        if constexpr (std::is_same_v<K, TrendlineKind::Linear>)
          return "TrendlineKind::Linear";
        else if constexpr (std::is_same_v<K, TrendlineKind::Exponential>)
          return "TrendlineKind::Exponential";
        else if constexpr (std::is_same_v<K, TrendlineKind::Logarithmic>)
          return "TrendlineKind::Logarithmic";
        else if constexpr (std::is_same_v<K, TrendlineKind::Power>)
          return "TrendlineKind::Power";
        else if constexpr (std::is_same_v<K, TrendlineKind::Polynomial>)
          return debug::Fields("TrendlineKind::Polynomial").add("order", v.order).text();
        else
          return debug::Fields("TrendlineKind::MovingAverage").add("period", v.period).text();
      },
      k.value);
}

std::string debug_text(const Trendline& t) {
  return debug::Fields("Trendline")
      .add("kind", t.kind)
      .add("name", t.name)
      .add("display_equation", t.display_equation)
      .add("display_r_squared", t.display_r_squared)
      .add("line", t.line)
      .text();
}

}  // namespace core_model::chart
