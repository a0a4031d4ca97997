// Font faces and sizes as run properties and cell fonts carry them, and the six
// theme font slots through which a face can follow the workbook's theme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/json/record.h"
#include "core_model/json_forms.h"

namespace core_model {

// The theme's six font roles, in slot order.
enum class ThemeFontSlot : std::uint8_t {
  MajorLatin = 0,
  MinorLatin,
  MajorEastAsian,
  MinorEastAsian,
  MajorComplexScript,
  MinorComplexScript,
};

inline constexpr std::size_t kThemeFontSlotCount = 6;

// A font family: named, or whatever the theme's font scheme names for a slot.
struct FontFace {
  struct Named {
    std::string family;
    bool operator==(const Named&) const = default;
  };
  struct Theme {
    ThemeFontSlot slot = ThemeFontSlot::MinorLatin;
    bool operator==(const Theme&) const = default;
  };

  std::variant<Named, Theme> value;

  static FontFace named(std::string family) { return FontFace{Named{std::move(family)}}; }
  static FontFace theme(ThemeFontSlot slot) { return FontFace{Theme{slot}}; }

  const Named* as_named() const { return std::get_if<Named>(&value); }
  const Theme* as_theme() const { return std::get_if<Theme>(&value); }

  bool operator==(const FontFace&) const = default;
};

// A font size in hundredths of a point (1100 is 11 pt).
struct FontSize {
  std::uint32_t hundredths = 0;
  auto operator<=>(const FontSize&) const = default;
};

namespace font {

// The slot's name in JSON ("majorLatin", …, "minorComplexScript").
std::string_view json_name(ThemeFontSlot slot) noexcept;

// The slot whose JSON name is exactly `name` (case-sensitive).
std::optional<ThemeFontSlot> theme_font_slot_from_json_name(std::string_view name) noexcept;

}  // namespace font
// JSON forms: a face is {"kind":"named","value":"Arial"} or
// {"kind":"theme","value":"minorLatin"} (either order, [kind, value] as an
// array); a size is the bare number of hundredths, 0 to 4294967295.

constexpr auto json_description(codec::json::type_t<ThemeFontSlot>) {
  return codec::json::enumeration<ThemeFontSlot>("ThemeFontSlot", "majorLatin", "minorLatin",
                                                 "majorEastAsian", "minorEastAsian",
                                                 "majorComplexScript", "minorComplexScript");
}

constexpr auto json_description(codec::json::type_t<FontFace::Named>) {
  return json_forms::newtype(&FontFace::Named::family);
}

constexpr auto json_description(codec::json::type_t<FontFace::Theme>) {
  return json_forms::newtype(&FontFace::Theme::slot);
}

constexpr auto json_description(codec::json::type_t<FontFace>) {
  using namespace codec::json;
  return json_forms::kind_tagged(
      &FontFace::value, adjacent<decltype(FontFace::value)>("FontFace", "kind", "value",
                                                            alt<FontFace::Named>("named"),
                                                            alt<FontFace::Theme>("theme")));
}

constexpr auto json_description(codec::json::type_t<FontSize>) {
  return json_forms::newtype(&FontSize::hundredths);
}

}  // namespace core_model
