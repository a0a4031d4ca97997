// Building, comparing and hashing the style key: one pass over the style's
// members, then plain words, so that interning stays cheap.
#include "model_sheet/style/style_key.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace model_sheet {
namespace {

// Adding 1 keeps 0 free for unset: an optional bool gives 0 for unset, 1 for false and 2 for true.
// The callers pack the results 8 bits apart, so each must fit in one byte.
template <class T>
std::uint64_t byte_of(const std::optional<T>& v) noexcept {
  return v ? 1 + static_cast<std::uint64_t>(*v) : 0;
}

// Comparing and hashing read the raw bytes, so Words must have no padding, whose content would be
// undefined.
static_assert(std::has_unique_object_representations_v<StyleKey::Words>);
// A multiple of 32 bytes means four words per round in hash(), with none left over.
static_assert(sizeof(StyleKey::Words) % 32 == 0);

// The rotation makes the result depend on order, so the same words in another order give another
// hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) noexcept {
  return (std::rotl(h, 5) ^ v) * 0x9E3779B97F4A7C15ull;
}

// Texts here are short (a family name, a format code): eight bytes per step.
std::uint64_t text_hash(std::uint64_t h, std::string_view s) noexcept {
  // The length goes in first because the last piece is padded with zeros: without it "a" and "a"
  // followed by a zero byte would hash alike.
  h = mix(h, s.size());
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    // The copy avoids unaligned reads. The word depends on the machine's byte order, so hashes
    // should not be stored or exchanged.
    std::memcpy(&w, s.data() + i, 8);
    h = mix(h, w);
  }
  // The remaining 1 to 7 bytes go into a zeroed word: 11 bytes make one full step and one with 3
  // bytes.
  if (i < s.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = mix(h, w);
  }
  return h;
}

// Multiplication carries only towards higher bits. The shifts bring the high bits back down, so
// the low bits of the hash depend on the whole input.
std::uint64_t finish(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace

// Packs a colour into two words, with the components placed above the kind's tag: red from bit 8,
// green from bit 16 and blue from bit 24.
ColorKey ColorKey::of(const Color& c) noexcept {
  if (const core_model::Rgb* rgb = c.as_rgb()) {
    return ColorKey{kRgb | std::uint64_t{rgb->r} << 8 | std::uint64_t{rgb->g} << 16 |
                        std::uint64_t{rgb->b} << 24,
                    0};
  }
  if (const Color::Theme* t = c.as_theme()) {
    // The tint is kept as its exact bits, so equality means the same bit pattern: 0.0 and -0.0
    // give different keys.
    return ColorKey{kTheme | std::uint64_t{static_cast<std::uint8_t>(t->slot)} << 8,
                    std::bit_cast<std::uint64_t>(t->tint)};
  }
  return ColorKey{kAuto, 0};
}

// Packs every member into fixed bit positions, with the two texts kept beside the words. Each
// optional needs a mark of its own for being set, or an explicit zero would equal an unset value.
// Fields must not overlap, as they are joined with "or".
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
  k.words.face_and_size = face | std::uint64_t{number_format.has_value()} << 8 |
                          (font.size ? (std::uint64_t{1} << 16) : 0) |
                          std::uint64_t{font.size ? font.size->hundredths : 0} << 32;
  if (number_format) k.number_format = *number_format;
  k.words.flags = byte_of(font.bold) | byte_of(font.italic) << 8 | byte_of(font.strike) << 16 |
                  byte_of(font.underline) << 24 | byte_of(font.vertical_align) << 32 |
                  byte_of(protection.locked) << 40 | byte_of(protection.hidden) << 48 |
                  byte_of(underline_accounting) << 56;
  k.words.font_effects = byte_of(font.small_caps) | byte_of(font.all_caps) << 8 |
                         byte_of(font.double_strike) << 16 | byte_of(font.outline) << 24 |
                         byte_of(font.shadow) << 32 | byte_of(font.emboss) << 40 |
                         byte_of(font.imprint) << 48 | byte_of(font.hidden) << 56;
  // Bits 8 to 11 mark which measures are set. Their values, here and in the next two words, read 0
  // when unset and rely on these marks.
  k.words.font_metrics =
      byte_of(font.rtl) | std::uint64_t{font.char_spacing.has_value()} << 8 |
      std::uint64_t{font.scale.has_value()} << 9 | std::uint64_t{font.kerning.has_value()} << 10 |
      std::uint64_t{font.position.has_value()} << 11 | std::uint64_t{font.scale.value_or(0)} << 16;
  // The cast to 32 bits comes before widening. A negative value would otherwise extend its sign
  // over the other half: -5 must become 0xFFFFFFFB in its own half only.
  k.words.spacing_and_position =
      std::uint64_t{static_cast<std::uint32_t>(font.char_spacing.value_or(0))} |
      std::uint64_t{static_cast<std::uint32_t>(font.position.value_or(0))} << 32;
  k.words.kerning = font.kerning ? font.kerning->hundredths : 0;
  // Indent and rotation carry their mark as an extra high bit: indent 0 becomes 0x100, and a
  // rotation of -45 becomes 0x1FFD3. Rotation starts at bit 44, which leaves 12 bits for the
  // indent and its mark.
  k.words.alignment =
      byte_of(alignment.horizontal) | byte_of(alignment.vertical) << 8 |
      byte_of(alignment.wrap_text) << 16 | byte_of(alignment.shrink_to_fit) << 24 |
      (alignment.indent ? (0x100u + std::uint64_t{*alignment.indent}) : 0) << 32 |
      (alignment.text_rotation
           ? (std::uint64_t{0x1'0000} + static_cast<std::uint16_t>(*alignment.text_rotation))
           : 0)
          << 44;
  k.words.color = ColorKey::of(font.color);
  k.words.highlight = ColorKey::of(font.highlight);
  std::uint64_t fill_word =
      0;  // 0 unset, 1 none, 2 solid, 3 pattern; pattern type in the next byte
  if (fill) {
    if (std::holds_alternative<Fill::None>(fill->value)) {
      fill_word = 1;
    } else if (const auto* solid = std::get_if<Fill::Solid>(&fill->value)) {
      fill_word = 2;
      k.words.fill_first = ColorKey::of(solid->color);
    } else if (const auto* pattern = std::get_if<Fill::Pattern>(&fill->value)) {
      fill_word = 3 | std::uint64_t{static_cast<std::uint8_t>(pattern->pattern)} << 8;
      k.words.fill_first = ColorKey::of(pattern->fg);
      k.words.fill_second = ColorKey::of(pattern->bg);
    }
  }
  const auto sides = borders.sides();
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (const auto& side = *sides[i]) {
      // Side i takes the byte at bit 16 + 8 * i, above the fill kind and pattern. A thick left
      // border, if left is side 0, adds 3 at bit 16; side 5 fills the last byte, so the word has
      // no room for a seventh.
      fill_word |= (1 + static_cast<std::uint64_t>(side->style)) << (16 + 8 * i);
      k.words.border_colors[i] = ColorKey::of(side->color);
    }
  }
  k.words.fill_and_sides = fill_word;
  return k;
}

// The words are compared first, as they are cheap and settle most differences before the texts are
// read.
bool StyleKey::operator==(const StyleKey& other) const noexcept {
  return std::memcmp(&words, &other.words, sizeof words) == 0 && family == other.family &&
         number_format == other.number_format;
}

std::uint64_t StyleKey::hash() const noexcept {
  // Four independent lanes, so the multiplications do not wait on each other.
  std::array<std::uint64_t, sizeof(Words) / 8> w;
  std::memcpy(w.data(), &words, sizeof words);
  std::uint64_t lanes[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                            0x082EFA98EC4E6C89ull};
  for (std::size_t i = 0; i < w.size(); i += 4) {
    // Word i + l goes to lane l, so each lane takes every fourth word and depends only on its own
    // earlier value.
    for (std::size_t l = 0; l < 4; ++l) lanes[l] = mix(lanes[l], w[i + l]);
  }
  // The lanes are folded in a fixed order, and their different start values keep equal words in
  // two lanes from giving equal results.
  std::uint64_t h = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
  // The hash covers the same members as operator==, so equal keys hash alike. A member added here
  // must also take part in the comparison, or that rule breaks.
  h = text_hash(h, family);
  h = text_hash(h, number_format);
  return finish(h);
}

}  // namespace model_sheet
