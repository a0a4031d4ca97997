// Building and hashing the style key. The hash mixes one word per part so that
// interning a style costs one pass over its members.
#include "model_sheet/style/style_key.h"

#include <bit>
#include <cstring>

namespace model_sheet {
namespace {

template <class T>
std::uint64_t byte_of(const std::optional<T>& v) noexcept {
  return v ? 1 + static_cast<std::uint64_t>(*v) : 0;
}

class Hasher {
 public:
  void add(std::uint64_t v) noexcept { h_ = (std::rotl(h_, 5) ^ v) * 0x9E3779B97F4A7C15ull; }
  void add(const ColorKey& c) noexcept {
    add(std::uint64_t{c.kind} | std::uint64_t{c.a} << 8 | std::uint64_t{c.g} << 16 | std::uint64_t{c.b} << 24);
    if (c.kind == ColorKey::kTheme) add(c.tint_bits);
  }
  // Texts here are short (a family name, a format code): eight bytes per step,
  // inline, beats a call into the library's byte hash.
  void add(std::string_view s) noexcept {
    add(s.size());
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      add(w);
    }
    if (i < s.size()) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, s.size() - i);
      add(w);
    }
  }
  std::uint64_t finish() const noexcept {
    std::uint64_t x = h_;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
  }

 private:
  std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

}  // namespace

ColorKey ColorKey::of(const Color& c) noexcept {
  if (const core_model::Rgb* rgb = c.as_rgb()) return ColorKey{kRgb, rgb->r, rgb->g, rgb->b, 0};
  if (const Color::Theme* t = c.as_theme()) {
    return ColorKey{kTheme, static_cast<std::uint8_t>(t->slot), 0, 0, std::bit_cast<std::uint64_t>(t->tint)};
  }
  return ColorKey{kAuto, 0, 0, 0, 0};
}

StyleKey CellStyle::key() const {
  StyleKey k;
  std::uint64_t face = 0;  // 0 unset, 1 named, 2 + slot for a theme face
  if (font.font) {
    if (const auto* named = font.font->as_named()) {
      face = 1;
      k.family = named->family;
    } else if (const auto* theme = font.font->as_theme()) {
      face = 2 + static_cast<std::uint64_t>(theme->slot);
    }
  }
  // The has-format bit tells an unset format from an empty one.
  k.face_and_size = face | std::uint64_t{number_format.has_value()} << 8 |
                    (font.size ? (std::uint64_t{1} << 16) : 0) | std::uint64_t{font.size ? font.size->hundredths : 0}
                                                                      << 32;
  if (number_format) k.number_format = *number_format;
  k.flags = byte_of(font.bold) | byte_of(font.italic) << 8 | byte_of(font.strike) << 16 |
            byte_of(font.underline) << 24 | byte_of(font.vertical_align) << 32 | byte_of(protection.locked) << 40 |
            byte_of(protection.hidden) << 48 | byte_of(underline_accounting) << 56;
  k.alignment = byte_of(alignment.horizontal) | byte_of(alignment.vertical) << 8 | byte_of(alignment.wrap_text) << 16 |
                byte_of(alignment.shrink_to_fit) << 24 |
                (alignment.indent ? (0x100u + std::uint64_t{*alignment.indent}) : 0) << 32 |
                (alignment.text_rotation ? (std::uint64_t{0x1'0000} + static_cast<std::uint16_t>(*alignment.text_rotation)) : 0)
                    << 44;
  k.color = ColorKey::of(font.color);
  k.highlight = ColorKey::of(font.highlight);
  std::uint64_t fill_word = 0;  // 0 unset, 1 none, 2 solid, 3 pattern; pattern type in the next byte
  if (fill) {
    if (std::holds_alternative<Fill::None>(fill->value)) {
      fill_word = 1;
    } else if (const auto* solid = std::get_if<Fill::Solid>(&fill->value)) {
      fill_word = 2;
      k.fill_first = ColorKey::of(solid->color);
    } else if (const auto* pattern = std::get_if<Fill::Pattern>(&fill->value)) {
      fill_word = 3 | std::uint64_t{static_cast<std::uint8_t>(pattern->pattern)} << 8;
      k.fill_first = ColorKey::of(pattern->fg);
      k.fill_second = ColorKey::of(pattern->bg);
    }
  }
  const auto sides = borders.sides();
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (const auto& side = *sides[i]) {
      fill_word |= (1 + static_cast<std::uint64_t>(side->style)) << (16 + 8 * i);
      k.border_colors[i] = ColorKey::of(side->color);
    }
  }
  k.fill_and_sides = fill_word;
  return k;
}

std::uint64_t StyleKey::hash() const noexcept {
  Hasher h;
  h.add(face_and_size);
  h.add(family);
  h.add(number_format);
  h.add(flags);
  h.add(alignment);
  h.add(fill_and_sides);
  h.add(color);
  h.add(highlight);
  h.add(fill_first);
  h.add(fill_second);
  for (const ColorKey& c : border_colors) h.add(c);
  return h.finish();
}

}  // namespace model_sheet
