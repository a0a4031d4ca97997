// Non-finite numbers and the chart records: no chart record holds one. What
// builds a record from outside numbers (a file, a command, a computed
// layout) passes them through these helpers, and the members that are always
// written go through FiniteF64, which never writes null.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "codec/json/record.h"
#include "core_model/color.h"

namespace core_model::chart {

// `d` when it is finite, else `fallback` (a required member's default).
inline double finite_or(double d, double fallback) noexcept {
  return std::isfinite(d) ? d : fallback;
}

// `d` when it is finite, else absent (an optional member left out).
inline std::optional<double> finite_or_absent(double d) noexcept {
  if (std::isfinite(d)) return d;
  return std::nullopt;
}

// An optional number kept only when finite.
inline void repair_non_finite(std::optional<double>& d) noexcept {
  if (d && !std::isfinite(*d)) d.reset();
}

// A theme colour's tint that is not finite becomes 0 (the plain slot colour);
// other colours hold no number.
void repair_non_finite(Color& c) noexcept;
void repair_non_finite(std::optional<Color>& c) noexcept;

namespace detail {
// Writes `d`, or `fallback` when `d` is not finite (a debug build asserts).
void write_finite(codec::json::Writer& w, double d, double fallback);
}  // namespace detail

// The codec of a float member that is always written and refuses null
// ("x", "y", "pos", "angle", an error amount's or a crossing's "value"): read
// as any JSON number; a value that is not finite, which no record should
// hold, is written as `Fallback` rather than null, so what is written always
// reads back (a debug build stops there instead).
template <int Fallback>
struct FiniteF64Or {
  [[nodiscard]] static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v,
                                                double& out) {
    return codec::json::Codec<double>::read(r, v, out);
  }
  static void write(codec::json::Writer& w, double d) { detail::write_finite(w, d, Fallback); }
  static std::string expecting() { return codec::json::Codec<double>::expecting(); }
};

// Written 0.0 in place of a non-finite value.
using FiniteF64 = FiniteF64Or<0>;

}  // namespace core_model::chart
