// The cell style record: font, fill, borders, alignment, number format and
// protection of a cell, every member optional so that one record serves as a
// stored style and as a partial style laid over others.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "core_model/json_forms.h"
#include "core_model/run.h"

namespace model_sheet {

using core_model::Color;
using core_model::RunProperties;

// Fill patterns other than "none" and "solid" (those are Fill variants). The
// JSON name is also the file format's patternType name.
enum class PatternType : std::uint8_t {
  DarkGray = 0,
  MediumGray,
  LightGray,
  Gray125,
  Gray0625,
  DarkHorizontal,
  DarkVertical,
  DarkDown,
  DarkUp,
  DarkGrid,
  DarkTrellis,
  LightHorizontal,
  LightVertical,
  LightDown,
  LightUp,
  LightGrid,
  LightTrellis,
};
inline constexpr std::size_t kPatternTypeCount = 17;

enum class BorderStyle : std::uint8_t { Thin = 0, Medium, Thick, Dashed, Dotted, Double, Hair };
inline constexpr std::size_t kBorderStyleCount = 7;

enum class HAlign : std::uint8_t { General = 0, Left, Center, Right, Fill, Justify };
inline constexpr std::size_t kHAlignCount = 6;

enum class VAlign : std::uint8_t { Top = 0, Center, Bottom };
inline constexpr std::size_t kVAlignCount = 3;

struct PatternFill {
  PatternType pattern = PatternType::Gray125;
  std::optional<Color> fg;  // the pattern's lines and dots
  std::optional<Color> bg;  // behind the pattern
  bool operator==(const PatternFill&) const = default;
};

// A cell background. None is an explicit "no fill": laid over another style it
// removes that style's fill, unlike an unset fill.
struct Fill {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Solid {
    Color color;
    bool operator==(const Solid&) const = default;
  };
  using Pattern = PatternFill;

  std::variant<None, Solid, Pattern> value;

  static Fill none() { return Fill{None{}}; }
  static Fill solid(Color c) { return Fill{Solid{std::move(c)}}; }
  static Fill pattern(PatternFill p) { return Fill{std::move(p)}; }

  bool operator==(const Fill&) const = default;
};

struct BorderSide {
  BorderStyle style = BorderStyle::Thin;
  Color color;
  bool operator==(const BorderSide&) const = default;
};

// An unset side has no border.
struct Borders {
  std::optional<BorderSide> left;
  std::optional<BorderSide> right;
  std::optional<BorderSide> top;
  std::optional<BorderSide> bottom;
  std::optional<BorderSide> diagonal_up;
  std::optional<BorderSide> diagonal_down;

  bool operator==(const Borders&) const = default;
  bool is_default() const;

  // The six sides in the order left, right, top, bottom, diagonal up, down.
  std::array<const std::optional<BorderSide>*, 6> sides() const {
    return {&left, &right, &top, &bottom, &diagonal_up, &diagonal_down};
  }
};

// No range is enforced beyond the member widths.
struct Alignment {
  std::optional<HAlign> horizontal;
  std::optional<VAlign> vertical;
  std::optional<bool> wrap_text;
  std::optional<std::uint8_t> indent;
  std::optional<bool> shrink_to_fit;
  std::optional<std::int16_t> text_rotation;

  bool operator==(const Alignment&) const = default;
  bool is_default() const;
};

// An unset `locked` counts as locked wherever protection is checked.
struct Protection {
  std::optional<bool> locked;
  std::optional<bool> hidden;
  bool operator==(const Protection&) const = default;
};

struct StyleKey;

// Default construction gives the default style (every member unset), style 0
// of every style table.
struct CellStyle {
  RunProperties font;
  std::optional<Fill> fill;
  Borders borders;
  Alignment alignment;
  std::optional<std::string> number_format;
  Protection protection;
  std::optional<bool> underline_accounting;

  // The identity of this style in a style table; borrows from the style.
  StyleKey key() const;

  // This style overlaid with every member `patch` sets (fonts member by member,
  // fills whole, borders side by side); never unsets anything.
  CellStyle merged_with(const CellStyle& patch) const;

  // Equality and hashing go through the key: every member counts, theme
  // tints compare by their bits (0 and -0 differ, a NaN tint equals itself).
  bool operator==(const CellStyle& other) const;
};

namespace style {

std::string_view json_name(PatternType p) noexcept;
std::string_view json_name(BorderStyle s) noexcept;
std::string_view json_name(HAlign h) noexcept;
std::string_view json_name(VAlign v) noexcept;

// The pattern whose name is exactly `name` (the file format's patternType
// value); "none", "solid" and every other text give nothing.
std::optional<PatternType> pattern_type_from_xml_name(std::string_view name) noexcept;

}  // namespace style
// JSON forms. Records are objects of their set members in declaration order
// (a default style is {}); reading takes any order, skips unknown keys, takes
// null as unset for optional members, refuses a member given twice, and also
// takes the array form by position. A fill is {"kind":"none"},
// {"kind":"solid","color":<Color>} or {"kind":"pattern","color":<PatternFill>}.

constexpr auto json_description(codec::json::type_t<PatternType>) {
  return codec::json::enumeration<PatternType>(
      "PatternType", "darkGray", "mediumGray", "lightGray", "gray125", "gray0625", "darkHorizontal",
      "darkVertical", "darkDown", "darkUp", "darkGrid", "darkTrellis", "lightHorizontal",
      "lightVertical", "lightDown", "lightUp", "lightGrid", "lightTrellis");
}

constexpr auto json_description(codec::json::type_t<BorderStyle>) {
  return codec::json::enumeration<BorderStyle>("BorderStyle", "thin", "medium", "thick", "dashed",
                                               "dotted", "double", "hair");
}

constexpr auto json_description(codec::json::type_t<HAlign>) {
  return codec::json::enumeration<HAlign>("HAlign", "general", "left", "center", "right", "fill",
                                          "justify");
}

constexpr auto json_description(codec::json::type_t<VAlign>) {
  return codec::json::enumeration<VAlign>("VAlign", "top", "center", "bottom");
}

constexpr auto json_description(codec::json::type_t<PatternFill>) {
  using namespace codec::json;
  return members("PatternFill", required("pattern", &PatternFill::pattern),
                 optional_trailing("fg", &PatternFill::fg).skip_if_empty(),
                 optional_trailing("bg", &PatternFill::bg).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<Fill::Solid>) {
  return core_model::json_forms::newtype(&Fill::Solid::color);
}

constexpr auto json_description(codec::json::type_t<Fill>) {
  using namespace codec::json;
  return core_model::json_forms::kind_tagged(
      &Fill::value,
      adjacent<decltype(Fill::value)>("Fill", "kind", "color", alt<Fill::None>("none"),
                                      alt<Fill::Solid>("solid"), alt<Fill::Pattern>("pattern")));
}

constexpr auto json_description(codec::json::type_t<BorderSide>) {
  using namespace codec::json;
  return members("BorderSide", required("style", &BorderSide::style),
                 required("color", &BorderSide::color));
}

constexpr auto json_description(codec::json::type_t<Borders>) {
  using namespace codec::json;
  return members("Borders", optional_trailing("left", &Borders::left).skip_if_empty(),
                 optional_trailing("right", &Borders::right).skip_if_empty(),
                 optional_trailing("top", &Borders::top).skip_if_empty(),
                 optional_trailing("bottom", &Borders::bottom).skip_if_empty(),
                 optional_trailing("diagonalUp", &Borders::diagonal_up).skip_if_empty(),
                 optional_trailing("diagonalDown", &Borders::diagonal_down).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<Alignment>) {
  using namespace codec::json;
  return members("Alignment",
                 optional_trailing("horizontal", &Alignment::horizontal).skip_if_empty(),
                 optional_trailing("vertical", &Alignment::vertical).skip_if_empty(),
                 optional_trailing("wrapText", &Alignment::wrap_text).skip_if_empty(),
                 optional_trailing("indent", &Alignment::indent).skip_if_empty(),
                 optional_trailing("shrinkToFit", &Alignment::shrink_to_fit).skip_if_empty(),
                 optional_trailing("textRotation", &Alignment::text_rotation).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<Protection>) {
  using namespace codec::json;
  return members("Protection", optional_trailing("locked", &Protection::locked).skip_if_empty(),
                 optional_trailing("hidden", &Protection::hidden).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<CellStyle>) {
  using namespace codec::json;
  return members(
      "CellStyle", defaulted("font", &CellStyle::font).skip_if_default(),
      optional_trailing("fill", &CellStyle::fill).skip_if_empty(),
      defaulted("borders", &CellStyle::borders).skip_if_default(),
      defaulted("alignment", &CellStyle::alignment).skip_if_default(),
      optional_trailing("numberFormat", &CellStyle::number_format).skip_if_empty(),
      defaulted("protection", &CellStyle::protection).skip_if_default(),
      optional_trailing("underlineAccounting", &CellStyle::underline_accounting).skip_if_empty());
}

}  // namespace model_sheet
