// Axes and crossings: the builder that keeps crossings finite, the
// non-finite repair and the diagnostic texts.
#include "core_model/chart/axes.h"

#include <cmath>

#include "debug.h"

namespace core_model::chart {

Crosses Crosses::at(double v) {
  if (!std::isfinite(v)) return auto_zero();
  return Crosses{At{v}};
}

void repair_non_finite(Crosses& c) noexcept {
  if (const auto* at = std::get_if<Crosses::At>(&c.value); at && !std::isfinite(at->value))
    c.value = Crosses::AutoZero{};
}

void repair_non_finite(Axis& a) noexcept {
  if (a.title) repair_non_finite(*a.title);
  repair_non_finite(a.min);
  repair_non_finite(a.max);
  repair_non_finite(a.major_unit);
  repair_non_finite(a.minor_unit);
  repair_non_finite(a.log_base);
  repair_non_finite(a.crosses);
  if (a.text_format) repair_non_finite(*a.text_format);
  if (a.line) repair_non_finite(*a.line);
}

void repair_non_finite(Axes& a) noexcept {
  repair_non_finite(a.cat);
  repair_non_finite(a.val);
  if (a.second_val) repair_non_finite(*a.second_val);
}

std::string debug_text(const Crosses& c) {
  return std::visit(
      []<class K>(const K& v) -> std::string {
        if constexpr (std::is_same_v<K, Crosses::AutoZero>)
          return "Crosses::AutoZero";
        else if constexpr (std::is_same_v<K, Crosses::Min>)
          return "Crosses::Min";
        else if constexpr (std::is_same_v<K, Crosses::Max>)
          return "Crosses::Max";
        else
          return debug::Fields("Crosses::At").add("value", v.value).text();
      },
      c.value);
}

std::string debug_text(TickLabels t) {
  static constexpr std::array<std::string_view, 4> kVariants = {"NextTo", "High", "Low", "None"};
  return std::string(kVariants[static_cast<std::size_t>(t)]);
}

std::string debug_text(TimeUnit u) {
  static constexpr std::array<std::string_view, 3> kVariants = {"Days", "Months", "Years"};
  return std::string(kVariants[static_cast<std::size_t>(u)]);
}

std::string debug_text(const DateAxis& d) {
  return debug::Fields("DateAxis").add("base", d.base).add("major", d.major).add("minor", d.minor).text();
}

std::string debug_text(AxisGroup g) {
  return g == AxisGroup::Primary ? "Primary" : "Secondary";
}

std::string debug_text(const Axis& a) {
  return debug::Fields("Axis")
      .add("title", a.title)
      .add("min", a.min)
      .add("max", a.max)
      .add("major_unit", a.major_unit)
      .add("minor_unit", a.minor_unit)
      .add("number_format", a.number_format)
      .add("log_base", a.log_base)
      .add("reverse", a.reverse)
      .add("crosses", a.crosses)
      .add("major_gridlines", a.major_gridlines)
      .add("minor_gridlines", a.minor_gridlines)
      .add("tick_labels", a.tick_labels)
      .add("delete", a.deleted)
      .add("text_format", a.text_format)
      .add("line", a.line)
      .add("date", a.date)
      .text();
}

std::string debug_text(const Axes& a) {
  return debug::Fields("Axes")
      .add("cat", a.cat)
      .add("val", a.val)
      .add("second_val", a.second_val)
      .text();
}

}  // namespace core_model::chart
