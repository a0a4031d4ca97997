// Colours: the RGB triple, the twelve theme colour slots, the colour value that
// every coloured thing of the model carries, colour schemes and tints.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/json/record.h"
#include "core_model/json_forms.h"

namespace core_model {

// Why a hex colour text was refused. `input` is the whole text as given.
struct ColorParseError {
  enum class Kind : std::uint8_t { BadLength, BadCharacter };
  Kind kind = Kind::BadCharacter;
  std::string input;
  std::size_t digits = 0;  // BadLength only: the digits after an optional '#'

  bool operator==(const ColorParseError&) const = default;

  // "invalid hex color length 5 in \"#12345\": expected 6 or 8 hex digits" or
  // "invalid character in hex color \"12G\"".
  std::string message() const;
};

// One opaque colour; there is no alpha channel.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  bool operator==(const Rgb&) const = default;

  // Six digits RRGGBB or eight digits AARRGGBB (alpha ignored), optionally
  // after one '#', hex digits in either case. A bad character is reported
  // before a bad length.
  [[nodiscard]] static std::expected<Rgb, ColorParseError> from_hex(std::string_view text);

  // Six upper-case hex digits, no '#'.
  std::string to_hex() const;
};

// The twelve colours of a theme; the order is the index into a ColorScheme.
enum class ThemeColorSlot : std::uint8_t {
  Dark1 = 0,
  Light1,
  Dark2,
  Light2,
  Accent1,
  Accent2,
  Accent3,
  Accent4,
  Accent5,
  Accent6,
  Hyperlink,
  FollowedHyperlink,
};

inline constexpr std::size_t kThemeColorSlotCount = 12;

// A named set of the twelve theme colours. Default construction gives the
// "Office" scheme.
struct ColorScheme {
  std::string name = "Office";
  std::array<Rgb, kThemeColorSlotCount> colors = {{
      {0x00, 0x00, 0x00},
      {0xFF, 0xFF, 0xFF},
      {0x44, 0x54, 0x6A},
      {0xE7, 0xE6, 0xE6},
      {0x44, 0x72, 0xC4},
      {0xED, 0x7D, 0x31},
      {0xA5, 0xA5, 0xA5},
      {0xFF, 0xC0, 0x00},
      {0x5B, 0x9B, 0xD5},
      {0x70, 0xAD, 0x47},
      {0x05, 0x63, 0xC1},
      {0x95, 0x4F, 0x72},
  }};

  bool operator==(const ColorScheme&) const = default;

  const Rgb& at(ThemeColorSlot slot) const { return colors[static_cast<std::size_t>(slot)]; }
};

// A colour: automatic, explicit RGB, or a theme slot with a tint. A missing
// colour is an absent optional Color, never Auto: Auto is an explicit choice.
struct Color {
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  // The tint is stored as given (not clamped); negative darkens, positive
  // lightens. Equality is plain floating-point equality (NaN equals nothing,
  // 0 equals -0).
  struct Theme {
    ThemeColorSlot slot = ThemeColorSlot::Dark1;
    double tint = 0.0;
    bool operator==(const Theme&) const = default;
  };

  std::variant<Auto, Rgb, Theme> value;

  static Color auto_() { return Color{Auto{}}; }
  static Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color{Rgb{r, g, b}}; }
  static Color rgb(Rgb c) { return Color{c}; }
  static Color theme(ThemeColorSlot slot, double tint = 0.0) { return Color{Theme{slot, tint}}; }

  bool is_auto() const { return std::holds_alternative<Auto>(value); }
  const Rgb* as_rgb() const { return std::get_if<Rgb>(&value); }
  const Theme* as_theme() const { return std::get_if<Theme>(&value); }

  // The RGB this colour stands for: Auto gives `fallback`, Rgb itself, Theme
  // the scheme's slot colour with the tint applied.
  Rgb resolve(const ColorScheme& scheme, Rgb fallback) const;

  bool operator==(const Color&) const = default;
};

namespace color {

// The slot's name in JSON ("dark1", …, "followedHyperlink").
std::string_view json_name(ThemeColorSlot slot) noexcept;

// The slot whose JSON name is exactly `name`.
std::optional<ThemeColorSlot> theme_color_slot_from_json_name(std::string_view name) noexcept;

// The slot named by a scheme colour name of the file format's theme part
// ("dk1"/"tx1", "lt1"/"bg1", …, "hlink", "folHlink"); exact and case-sensitive.
std::optional<ThemeColorSlot> theme_color_slot_from_ooxml_name(std::string_view name) noexcept;

// `base` with its HSL lightness changed by `tint` (clamped to [-1, 1]); a tint
// of 0 or NaN gives `base` unchanged.
Rgb apply_tint(Rgb base, double tint) noexcept;

// Text in debug quoting: double quotes around, backslash before '"' and '\',
// escapes for control characters.
std::string debug_quote(std::string_view text);

}  // namespace color
// JSON forms. A colour is {"kind":"auto"}, {"kind":"rgb","value":"4472C4"} or
// {"kind":"theme","value":{"slot":"accent1","tint":0.4}}; kind and value may
// come in either order, other members are ignored, and [kind, value] is the
// array form. An RGB value is read with Rgb::from_hex (its refusal text is the
// read's message) and always written as six upper-case digits; a tint is
// always written, a non-finite one as null.

namespace color::detail {
[[nodiscard]] codec::json::Status read_hex(const codec::json::Reader& r,
                                           const codec::json::Value& v, Rgb& out);
void write_hex(codec::json::Writer& w, const Rgb& c);
}  // namespace color::detail

constexpr auto json_description(codec::json::type_t<Rgb>) {
  return codec::json::custom<Rgb>("a hex color string", color::detail::read_hex,
                                  color::detail::write_hex);
}

constexpr auto json_description(codec::json::type_t<ThemeColorSlot>) {
  return codec::json::enumeration<ThemeColorSlot>(
      "ThemeColorSlot", "dark1", "light1", "dark2", "light2", "accent1", "accent2", "accent3",
      "accent4", "accent5", "accent6", "hyperlink", "followedHyperlink");
}

constexpr auto json_description(codec::json::type_t<Color::Theme>) {
  using namespace codec::json;
  return members("ThemeColor", required("slot", &Color::Theme::slot),
                 required("tint", &Color::Theme::tint))
      .object_only();
}

constexpr auto json_description(codec::json::type_t<Color>) {
  using namespace codec::json;
  return json_forms::kind_tagged(
      &Color::value,
      adjacent<decltype(Color::value)>("Color", "kind", "value", alt<Color::Auto>("auto"),
                                       alt<Rgb>("rgb"), alt<Color::Theme>("theme")));
}

}  // namespace core_model
