// Font faces and sizes as run properties and cell fonts carry them, and the six
// theme font slots through which a face can follow the workbook's theme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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
}  // namespace core_model
