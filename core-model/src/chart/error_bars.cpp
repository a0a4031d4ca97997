// Error bars: the builders that keep amounts finite, the non-finite repair
// and the diagnostic texts.
#include "core_model/chart/error_bars.h"

#include <cmath>

#include "debug.h"

namespace core_model::chart {

// Chart files give a missing or unreadable amount the value 1; a value that
// is not finite is treated the same way.
ErrorAmount ErrorAmount::fixed(double v) {
  // The three builders share one fallback: fixed(2.5) holds 2.5, while fixed(NaN) holds 1.0.
  return ErrorAmount{Fixed{finite_or(v, 1.0)}};
}
ErrorAmount ErrorAmount::percentage(double v) {
  return ErrorAmount{Percentage{finite_or(v, 1.0)}};
}
ErrorAmount ErrorAmount::std_dev(double v) {
  return ErrorAmount{StdDev{finite_or(v, 1.0)}};
}

// Gives an amount whose value was set without a builder the same fallback of 1.0, so both routes
// end alike.
void repair_non_finite(ErrorAmount& a) noexcept {
  std::visit(
      []<class K>(K& v) {
        // Custom has no number of its own; its plus and minus sources go to their own overload,
        // and an absent one stays absent.
        if constexpr (std::is_same_v<K, ErrorAmount::Custom>) {
          if (v.plus) repair_non_finite(*v.plus);
          if (v.minus) repair_non_finite(*v.minus);
        } else if constexpr (!std::is_same_v<K, ErrorAmount::StdErr>) {
          // Compiled for Fixed, Percentage and StdDev alone; StdErr matches neither branch and is
          // left as it is.
          v.value = finite_or(v.value, 1.0);
        }
      },
      a.value);
}

void repair_non_finite(ErrorBars& e) noexcept {
  repair_non_finite(e.amount);
  if (e.line) repair_non_finite(*e.line);
}

std::string debug_text(ErrorBarDirection d) {
  return d == ErrorBarDirection::X ? "X" : "Y";
}

std::string debug_text(ErrorBarType t) {
  // Indexed by the enumerator's number without a check, so the order here must follow the enum's
  // and a new enumerator needs its own entry.
  static constexpr std::array<std::string_view, 3> kVariants = {"Both", "Plus", "Minus"};
  return std::string(kVariants[static_cast<std::size_t>(t)]);
}

std::string debug_text(const ErrorAmount& a) {
  return std::visit(
      []<class K>(const K& v) -> std::string {
        // The last branch takes whatever the tests above it leave, so a new alternative needs its
        // own test or it would be handled as Custom.
        if constexpr (std::is_same_v<K, ErrorAmount::Fixed>)
          return debug::Fields("ErrorAmount::Fixed").add("value", v.value).text();
        else if constexpr (std::is_same_v<K, ErrorAmount::Percentage>)
          return debug::Fields("ErrorAmount::Percentage").add("value", v.value).text();
        else if constexpr (std::is_same_v<K, ErrorAmount::StdDev>)
          return debug::Fields("ErrorAmount::StdDev").add("value", v.value).text();
        else if constexpr (std::is_same_v<K, ErrorAmount::StdErr>)
          return "ErrorAmount::StdErr";
        else
          return debug::Fields("ErrorAmount::Custom")
              .add("plus", v.plus)
              .add("minus", v.minus)
              .text();
      },
      a.value);
}

std::string debug_text(const ErrorBars& e) {
  return debug::Fields("ErrorBars")
      .add("direction", e.direction)
      .add("bar_type", e.bar_type)
      .add("amount", e.amount)
      .add("no_end_cap", e.no_end_cap)
      .add("line", e.line)
      .text();
}

}  // namespace core_model::chart
