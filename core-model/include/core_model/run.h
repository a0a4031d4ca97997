// Rich-text run properties: the character formatting of a cell font or of one
// run of rich text. Every member is optional so that a record can describe a
// complete font or only the differences to lay over another one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "codec/json/record.h"

#include "core_model/color.h"
#include "core_model/font.h"

namespace core_model {

// None states explicitly that there is no underline (unlike an unset one).
enum class Underline : std::uint8_t { None = 0, Single, Double, Dotted, Dashed, Wavy, Words };

// Baseline states the normal position explicitly (unlike an unset one).
enum class VerticalAlign : std::uint8_t { Baseline = 0, Superscript, Subscript };

struct RunProperties {
  std::optional<FontFace> font;
  std::optional<FontSize> size;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<Underline> underline;
  std::optional<bool> strike;
  std::optional<Color> color;
  std::optional<Color> highlight;
  std::optional<VerticalAlign> vertical_align;
  std::optional<bool> small_caps;
  std::optional<bool> all_caps;
  std::optional<bool> double_strike;
  std::optional<std::int32_t> char_spacing;
  std::optional<std::uint16_t> scale;
  std::optional<FontSize> kerning;
  std::optional<std::int32_t> position;
  std::optional<bool> outline;
  std::optional<bool> shadow;
  std::optional<bool> emboss;
  std::optional<bool> imprint;
  std::optional<bool> hidden;
  std::optional<bool> rtl;

  bool operator==(const RunProperties&) const = default;

  // Copies into this record every member that `other` sets; never unsets.
  void apply(const RunProperties& other);

  // A copy of this record with `other` applied: every member `other` sets wins.
  RunProperties merged_with(const RunProperties& other) const;

  // True when no member is set (false, None and Baseline count as set).
  bool is_empty() const;
};

namespace run {

std::string_view json_name(Underline u) noexcept;
std::string_view json_name(VerticalAlign v) noexcept;

}  // namespace run
// JSON form: an object of the set members in declaration order ({} when
// empty); reading takes any order, null as unset, ignores other keys, and also
// takes an array of up to 22 members by position.

constexpr auto json_description(codec::json::type_t<Underline>) {
  return codec::json::enumeration<Underline>("Underline", "none", "single", "double", "dotted",
                                             "dashed", "wavy", "words");
}

constexpr auto json_description(codec::json::type_t<VerticalAlign>) {
  return codec::json::enumeration<VerticalAlign>("VerticalAlign", "baseline", "superscript",
                                                 "subscript");
}

constexpr auto json_description(codec::json::type_t<RunProperties>) {
  using namespace codec::json;
  using R = RunProperties;
  return members("RunProperties", optional_trailing("font", &R::font).skip_if_empty(),
                 optional_trailing("size", &R::size).skip_if_empty(),
                 optional_trailing("bold", &R::bold).skip_if_empty(),
                 optional_trailing("italic", &R::italic).skip_if_empty(),
                 optional_trailing("underline", &R::underline).skip_if_empty(),
                 optional_trailing("strike", &R::strike).skip_if_empty(),
                 optional_trailing("color", &R::color).skip_if_empty(),
                 optional_trailing("highlight", &R::highlight).skip_if_empty(),
                 optional_trailing("verticalAlign", &R::vertical_align).skip_if_empty(),
                 optional_trailing("smallCaps", &R::small_caps).skip_if_empty(),
                 optional_trailing("allCaps", &R::all_caps).skip_if_empty(),
                 optional_trailing("doubleStrike", &R::double_strike).skip_if_empty(),
                 optional_trailing("charSpacing", &R::char_spacing).skip_if_empty(),
                 optional_trailing("scale", &R::scale).skip_if_empty(),
                 optional_trailing("kerning", &R::kerning).skip_if_empty(),
                 optional_trailing("position", &R::position).skip_if_empty(),
                 optional_trailing("outline", &R::outline).skip_if_empty(),
                 optional_trailing("shadow", &R::shadow).skip_if_empty(),
                 optional_trailing("emboss", &R::emboss).skip_if_empty(),
                 optional_trailing("imprint", &R::imprint).skip_if_empty(),
                 optional_trailing("hidden", &R::hidden).skip_if_empty(),
                 optional_trailing("rtl", &R::rtl).skip_if_empty());
}

}  // namespace core_model
