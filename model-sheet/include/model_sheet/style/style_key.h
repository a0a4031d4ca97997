// The identity of a cell style: the parts of a CellStyle that make two styles
// the same entry of a style table, borrowed from the style, with its hash.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model_sheet/style/cell_style.h"

namespace model_sheet {

// A colour, or its absence, as identity: a theme tint counts by its 64 bits,
// so 0 and -0 differ and a NaN tint equals itself.
struct ColorKey {
  enum : std::uint8_t { kUnset = 0, kAuto, kRgb, kTheme };
  // The kind in the low byte, then red, green and blue or the theme slot;
  // held as whole words so that the key is written and hashed word by word.
  std::uint64_t head = kUnset;
  std::uint64_t tint_bits = 0;

  static ColorKey of(const Color& c) noexcept;
  static ColorKey of(const std::optional<Color>& c) noexcept { return c ? of(*c) : ColorKey{}; }
  bool operator==(const ColorKey&) const = default;
};

// Valid while the style it was taken from is. Every member of the style
// belongs to the key, all 22 font members included: leaving some out would
// let interning drop a style's outline or small capitals, or lend them to a
// style that has none.
struct StyleKey {
  // Everything but the two texts, as plain words without padding: compared
  // with one memcmp and hashed word by word. Small optional members are packed
  // one byte each (0 for unset, 1 + the value otherwise).
  struct Words {
    std::uint64_t face_and_size = 0;  // face kind and theme slot, has-format flag, size
    std::uint64_t flags =
        0;  // bold, italic, strike, underline, vertical align, locked, hidden, accounting
    std::uint64_t font_effects =
        0;  // small caps, all caps, double strike, outline, shadow, emboss, imprint, hidden
    std::uint64_t font_metrics =
        0;  // rtl, which of spacing, scale, kerning, position are set, scale
    std::uint64_t spacing_and_position = 0;
    std::uint64_t kerning = 0;
    std::uint64_t alignment = 0;       // horizontal, vertical, wrap, shrink, indent, rotation
    std::uint64_t fill_and_sides = 0;  // fill kind, pattern, six border styles
    ColorKey color;
    ColorKey highlight;
    ColorKey fill_first;                    // solid colour, or pattern fg
    ColorKey fill_second;                   // pattern bg
    std::array<ColorKey, 6> border_colors;  // left, right, top, bottom, diagonal up, diagonal down
  };

  Words words;
  std::string_view family;  // a named font face
  std::string_view number_format;

  bool operator==(const StyleKey& other) const noexcept;

  // Equal keys give equal hashes.
  std::uint64_t hash() const noexcept;
};

}  // namespace model_sheet
