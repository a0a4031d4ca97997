// Character stepping over UTF-8 text for the number-format code: a character
// is a well-formed sequence, or a single byte where the text is ill-formed, so
// any byte sequence is kept unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine_formula/value/utf8.h"

namespace engine_formula::numfmt::detail {

// Byte length of the character starting at s[i] (i < s.size()).
inline std::size_t char_len(std::string_view s, std::size_t i) noexcept {
  std::size_t next = i;
  value::utf8::next(s, next);
  return next - i;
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
