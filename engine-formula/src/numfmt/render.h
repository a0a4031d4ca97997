// Helpers shared by the number-format renderers: saturating conversions,
// powers of ten that stay accurate at the ends of the double range, and the
// section renderers for dates and numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

#include "engine_formula/numfmt/code.h"
#include "engine_formula/value/error_kind.h"

namespace engine_formula::numfmt::detail {

// Saturating double-to-integer steps; NaN gives 0.
inline std::int64_t clamp_i64(double v) noexcept {
  if (!(v == v)) return 0;
  if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}
inline std::uint64_t sat_u64(double v) noexcept {
  if (!(v > 0)) return 0;
  if (v >= 1.8446744073709552e19) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}
inline std::int64_t clamp_i32(double v) noexcept {
  const std::int64_t n = clamp_i64(v);
  if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (n < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return n;
}

// 10^e by binary powering; a negative e gives the reciprocal of 10^|e|.
double pow10(std::int64_t e) noexcept;

// v / 10^e, split in two steps where 10^e alone would overflow or underflow,
// so that subnormal and huge values keep their digits.
double scale_down(double v, std::int64_t e) noexcept;

// floor(log10 v) for v > 0, clamped to 32 bits (0 for a non-finite v).
std::int64_t floor_log10(double v) noexcept;

// The date path of format_section.
std::expected<std::string, ErrorKind> format_date(const Section& section, double x);

// The numeric path of format_section.
std::string format_numeric(const Section& section, bool sign_flag, double x);

bool has_ascii_digit(std::string_view s) noexcept;

// General's text by the general digit path (general() takes a shorter road
// for the common magnitudes and must always agree with this one).
std::string general_by_digits(double x);

}  // namespace engine_formula::numfmt::detail
