// Colour arithmetic: hex text, theme slot names and the tint rule of theme
// colours (HSL lightness change, as the spreadsheet file format defines it).
#include "core_model/color.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace core_model {
namespace {

// Converts colours between hex text, theme slots and RGB channels, and lightens or darkens them by
// a tint. Resolving a color takes an explicit RGB value first, then a theme slot looked up in the
// scheme and tinted, then the fallback. One table of slot names serves the lookups in both
// directions. The JSON reader goes through the same hex parser and turns its error into a JSON
// error, whose message quotes the input with control characters escaped.
struct SlotNames {
  std::string_view json;
  std::string_view ooxml;
  std::string_view ooxml_alias;  // empty when the slot has a single file-format name
};

// The row index is the slot's numeric value, and the lookups cast both ways, so rows must keep the
// enum's order. Too few rows would still compile and leave empty names at the end.
constexpr std::array<SlotNames, kThemeColorSlotCount> kSlots = {{
    {"dark1", "dk1", "tx1"},
    {"light1", "lt1", "bg1"},
    {"dark2", "dk2", "tx2"},
    {"light2", "lt2", "bg2"},
    {"accent1", "accent1", ""},
    {"accent2", "accent2", ""},
    {"accent3", "accent3", ""},
    {"accent4", "accent4", ""},
    {"accent5", "accent5", ""},
    {"accent6", "accent6", ""},
    {"hyperlink", "hlink", ""},
    {"followedHyperlink", "folHlink", ""},
}};

// Returns -1 for a character that is no hex digit; from_hex tests for it before any pair is
// computed.
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rounds half away from zero and clamps into a channel.
std::uint8_t to_channel(double fraction) noexcept {
  // A fraction of 0.5 gives 127.5 and so 128. The range checks must come before the cast, since
  // converting an out-of-range double to an integer is undefined.
  double v = std::round(fraction * 255.0);
  if (!(v >= 0.0)) return 0;  // also NaN
  if (v > 255.0) return 255;
  return static_cast<std::uint8_t>(v);
}

// std::fmod keeps the sign of x, so negative values are shifted up: -0.25 becomes 0.75.
double unit_mod(double x) noexcept {
  double m = std::fmod(x, 1.0);
  if (m < 0.0) m += 1.0;
  return m;
}

// Walks the hue circle in sixths: rising from p to q, flat at q, falling back, then flat at p.
// With p 0 and q 1, x = 1/12 gives 0.5.
double hue_to_fraction(double p, double q, double x) noexcept {
  x = unit_mod(x);
  if (x < 1.0 / 6.0) return p + (q - p) * 6.0 * x;
  if (x < 0.5) return q;
  if (x < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - x) * 6.0;
  return p;
}

}  // namespace

std::string ColorParseError::message() const {
  switch (kind) {
    case Kind::BadLength:
      return fmt::format("invalid hex color length {} in {}: expected 6 or 8 hex digits", digits,
                         color::debug_quote(input));
    case Kind::BadCharacter:
      return fmt::format("invalid character in hex color {}", color::debug_quote(input));
  }
  std::unreachable();
}

// Characters are checked before the length, so "#12G" reports a bad character, while an empty text
// reports length 0. The length counts digits without the leading '#'.
std::expected<Rgb, ColorParseError> Rgb::from_hex(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  for (char c : digits) {
    if (hex_digit(c) < 0) {
      return std::unexpected(
          ColorParseError{ColorParseError::Kind::BadCharacter, std::string(text), 0});
    }
  }
  if (digits.size() != 6 && digits.size() != 8) {
    return std::unexpected(
        ColorParseError{ColorParseError::Kind::BadLength, std::string(text), digits.size()});
  }
  // Of eight digits the leading pair is checked but dropped: "80FF0000" gives the same color as
  // "FF0000".
  if (digits.size() == 8) digits.remove_prefix(2);
  auto pair = [&](std::size_t i) {
    return static_cast<std::uint8_t>(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]));
  };
  return Rgb{pair(0), pair(2), pair(4)};
}

std::string Rgb::to_hex() const {
  return fmt::format("{:02X}{:02X}{:02X}", r, g, b);
}

Rgb Color::resolve(const ColorScheme& scheme, Rgb fallback) const {
  if (const Rgb* c = as_rgb()) return *c;
  if (const Theme* t = as_theme()) return color::apply_tint(scheme.at(t->slot), t->tint);
  return fallback;
}

namespace color {

std::string_view json_name(ThemeColorSlot slot) noexcept {
  return kSlots[static_cast<std::size_t>(slot)].json;
}

std::optional<ThemeColorSlot> theme_color_slot_from_json_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    if (kSlots[i].json == name) return static_cast<ThemeColorSlot>(i);
  }
  return std::nullopt;
}

std::optional<ThemeColorSlot> theme_color_slot_from_ooxml_name(std::string_view name) noexcept {
  // Slots without an alias store an empty one, so an empty name would otherwise match accent1.
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    if (kSlots[i].ooxml == name || kSlots[i].ooxml_alias == name)
      return static_cast<ThemeColorSlot>(i);
  }
  return std::nullopt;
}

Rgb apply_tint(Rgb base, double tint) noexcept {
  // A zero tint returns the exact base without a trip through HSL. NaN would pass through
  // std::clamp and end as black in to_channel.
  if (tint == 0.0 || std::isnan(tint)) return base;
  const double r = base.r / 255.0;
  const double g = base.g / 255.0;
  const double b = base.b / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double lightness = (max + min) / 2.0;
  const double t = std::clamp(tint, -1.0, 1.0);

  double h = 0.0;
  double s = 0.0;
  // Greys have no hue, and skipping them avoids a division by zero. For other colours both
  // saturation denominators are above zero.
  if (max != min) {
    const double d = max - min;
    s = lightness > 0.5 ? d / (2.0 - max - min) : d / (max + min);
    const double rc = (max - r) / d;
    const double gc = (max - g) / d;
    const double bc = (max - b) / d;
    double hp;
    // The hue is counted in sixths from red, with green at 2 and blue at 4. The red case can be
    // negative: magenta gives -1, which unit_mod wraps to 5/6.
    if (r == max) {
      hp = bc - gc;
    } else if (g == max) {
      hp = 2.0 + rc - bc;
    } else {
      hp = 4.0 + gc - rc;
    }
    h = unit_mod(hp / 6.0);
  }

  // A negative tint scales lightness towards 0, a positive one moves it towards 1: from 0.4, -0.5
  // gives 0.2 and 0.5 gives 0.7.
  double l2 = t < 0.0 ? lightness * (1.0 + t) : lightness * (1.0 - t) + t;
  l2 = std::clamp(l2, 0.0, 1.0);

  if (s == 0.0) {
    const std::uint8_t v = to_channel(l2);
    return Rgb{v, v, v};
  }
  // Hue and saturation stay as they were; p and q are the low and high channel levels whose mean
  // is the new lightness.
  const double q = l2 <= 0.5 ? l2 * (1.0 + s) : l2 + s - l2 * s;
  const double p = 2.0 * l2 - q;
  return Rgb{to_channel(hue_to_fraction(p, q, h + 1.0 / 3.0)), to_channel(hue_to_fraction(p, q, h)),
             to_channel(hue_to_fraction(p, q, h - 1.0 / 3.0))};
}

namespace detail {

codec::json::Status read_hex(const codec::json::Reader&, const codec::json::Value& v, Rgb& out) {
  if (!v.is_string()) return std::unexpected(codec::json::errors::invalid_type(v, "a string"));
  auto rgb = Rgb::from_hex(v.as_string());
  if (!rgb) return std::unexpected(codec::json::errors::custom(rgb.error().message()));
  // The output is assigned only after a successful parse, so a failed read leaves it as it was.
  out = *rgb;
  return {};
}

void write_hex(codec::json::Writer& w, const Rgb& c) {
  w.string(c.to_hex());
}

}  // namespace detail

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    // With a signed char, bytes from 0x80 up would be negative and pass the test below 0x20, so
    // UTF-8 text would be escaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace color
}  // namespace core_model
