// Character stepping over UTF-8 text for the number-format code: a character
// is a well-formed sequence, or a single byte where the text is ill-formed, so
// any byte sequence is kept unchanged.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine_formula::numfmt::detail {

// Byte length of the character starting at s[i] (i < s.size()).
inline std::size_t char_len(std::string_view s, std::size_t i) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3;
  else if (b >= 0xF0 && b <= 0xF4) n = 4;
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Number of characters.
inline std::size_t char_count(std::string_view s) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += char_len(s, i)) ++n;
  return n;
}

// The first `n` characters.
inline std::string_view first_chars(std::string_view s, std::size_t n) noexcept {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    i += char_len(s, i);
    --n;
  }
  return s.substr(0, i);
}

}  // namespace engine_formula::numfmt::detail
