// Default column widths from a number of digits of the default font.
#include "fmt_xlsx/col_width.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace fmt_xlsx::col_width {
namespace {

constexpr double kPadding = 5.0;  // pixels: two of margin each side, one of grid line
constexpr double kMaxBase = 255.0;

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// A digit's advance as a share of the em: the sans faces of the Arial
// metrics are wider than Calibri's; a theme font is usually Calibri or a
// face of its widths.
double digit_em(const core_model::RunProperties& font) {
  const auto* named = font.font ? font.font->as_named() : nullptr;
  if (!named) return 0.507;
  const std::string_view f = named->family;
  if (starts_with_ci(f, "arial") || starts_with_ci(f, "liberation sans") || starts_with_ci(f, "helvetica") ||
      starts_with_ci(f, "verdana") || starts_with_ci(f, "tahoma"))
    return 0.556;
  if (starts_with_ci(f, "calibri") || starts_with_ci(f, "carlito") || starts_with_ci(f, "aptos")) return 0.507;
  return 0.53;
}

}  // namespace

std::uint32_t digit_width(const core_model::RunProperties& font) {
  const double points = font.size ? font.size->hundredths / 100.0 : 11.0;
  const double pixels = points * 96.0 / 72.0 * digit_em(font);
  return static_cast<std::uint32_t>(std::clamp(std::floor(pixels + 0.5), 1.0, 1000.0));
}

double from_base(double base, std::uint32_t digit_width) {
  const double mdw = std::max<std::uint32_t>(digit_width, 1);
  return std::trunc((base * mdw + kPadding) / mdw * 256.0) / 256.0;
}

std::optional<std::uint32_t> base_of(double width, std::uint32_t digit_width) {
  if (!std::isfinite(width)) return std::nullopt;
  const double mdw = std::max<std::uint32_t>(digit_width, 1);
  const double base = std::round(width - kPadding / mdw);
  if (base < 0 || base > kMaxBase || std::abs(from_base(base, digit_width) - width) > 1e-9) return std::nullopt;
  return static_cast<std::uint32_t>(base);
}

}  // namespace fmt_xlsx::col_width
