// Chart text: the character format of an element's text (TextFormat), a text
// that is literal or taken from cells (TextSource) and the title of a chart or
// an axis (ChartTitle), with their JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "codec/json/record.h"
#include "core_model/chart/layout.h"
#include "core_model/color.h"
#include "core_model/json_forms.h"

namespace core_model::chart {

// Character formatting; an absent member leaves that property to the
// element's default. `size` is in points, `rotation` in whole degrees
// (positive turns clockwise).
struct TextFormat {
  std::optional<std::string> font;
  std::optional<double> size;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<Color> color;
  std::optional<std::int32_t> rotation;

  // All six members absent. A member present with a neutral value (bold
  // false, rotation 0, an empty font) still counts.
  bool is_empty() const noexcept { return !font && !size && !bold && !italic && !color && !rotation; }

  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A text: `Literal` holds it (lines separated by line feeds); `Ref` takes it
// from the cells of `formula` (the non-empty display texts joined by single
// spaces), with `cache` the text it last gave, absent when unknown.
struct TextSource {
  struct Literal {
    std::string text;
    friend bool operator==(const Literal&, const Literal&) = default;
  };
  struct Ref {
    std::string formula;
    std::optional<std::string> cache;
    friend bool operator==(const Ref&, const Ref&) = default;
  };

  std::variant<Literal, Ref> value;

  static TextSource literal(std::string text) { return TextSource{Literal{std::move(text)}}; }
  static TextSource ref(std::string formula, std::optional<std::string> cache = std::nullopt) {
    return TextSource{Ref{std::move(formula), std::move(cache)}};
  }

  // The text where no live value is at hand: the literal's text or the
  // reference's cache (none without one).
  std::optional<std::string_view> known_text() const noexcept;

  // The sheet a reference names is gone: `current` (its cells' text, when
  // they could still be resolved) replaces the cache, which otherwise stays,
  // and the formula becomes "#REF!". A literal is left as it is.
  void break_reference(std::optional<std::string> current);

  friend bool operator==(const TextSource&, const TextSource&) = default;
};

// The title of a chart or an axis. No `text` is an automatic title; `overlay`
// draws it over the plot area; no `layout` places it automatically.
struct ChartTitle {
  std::optional<TextSource> text;
  bool overlay = false;
  std::optional<TextFormat> text_format;
  std::optional<ManualLayout> layout;
  friend bool operator==(const ChartTitle&, const ChartTitle&) = default;
};

// A non-finite size becomes absent, a non-finite tint 0, a layout as
// ManualLayout's repair makes it.
void repair_non_finite(TextFormat& f) noexcept;
void repair_non_finite(ChartTitle& t) noexcept;

std::string debug_text(const TextFormat& f);
std::string debug_text(const TextSource& s);
std::string debug_text(const ChartTitle& t);

// JSON forms: every member of a text format and a title written only when
// set ({} when nothing is; "overlay" only when true, and null refused for
// it); "rotation" only as a JSON integer within 32 bits. A text source is
// {"type":"literal","text":…} or {"type":"ref","formula":…,"cache":…} with
// "type" anywhere ("cache" written when present). Array forms by position.

constexpr auto json_description(codec::json::type_t<TextFormat>) {
  using namespace codec::json;
  return members("TextFormat", optional_trailing("font", &TextFormat::font).skip_if_empty(),
                 optional_trailing("size", &TextFormat::size).skip_if_empty(),
                 optional_trailing("bold", &TextFormat::bold).skip_if_empty(),
                 optional_trailing("italic", &TextFormat::italic).skip_if_empty(),
                 optional_trailing("color", &TextFormat::color).skip_if_empty(),
                 optional_trailing("rotation", &TextFormat::rotation).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<TextSource::Literal>) {
  using namespace codec::json;
  return members("TextSource::Literal", required("text", &TextSource::Literal::text));
}

constexpr auto json_description(codec::json::type_t<TextSource::Ref>) {
  using namespace codec::json;
  return members("TextSource::Ref", required("formula", &TextSource::Ref::formula),
                 optional_trailing("cache", &TextSource::Ref::cache).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<TextSource>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &TextSource::value, tagged<decltype(TextSource::value)>("TextSource", "type", alt<TextSource::Literal>("literal"),
                                                              alt<TextSource::Ref>("ref")));
}

constexpr auto json_description(codec::json::type_t<ChartTitle>) {
  using namespace codec::json;
  return members("ChartTitle", optional_trailing("text", &ChartTitle::text).skip_if_empty(),
                 defaulted("overlay", &ChartTitle::overlay).skip_if_default(),
                 optional_trailing("textFormat", &ChartTitle::text_format).skip_if_empty(),
                 optional_trailing("layout", &ChartTitle::layout).skip_if_empty());
}

}  // namespace core_model::chart
