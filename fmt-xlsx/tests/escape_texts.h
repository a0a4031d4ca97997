// Random texts made of what builds or breaks "_xHHHH_" escapes: underscores,
// "x", hexadecimal digits, whole escapes and their starts, and the
// characters that are written as escapes, for the round-trip property tests.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace escape_test {

// `count` non-empty texts, the same for the same seed.
inline std::vector<std::string> random_texts(std::size_t count, std::uint32_t seed) {
  static constexpr std::array<std::string_view, 24> kPieces = {
      "_",     "_",       "x",        "X",        "0",    "0",    "5",      "F",
      "f",     "A",       "d",        "_x",       "_x00", "_x005F_", "_x0041_", "_x000d_",
      "\x01",  "\x1f",    "\t",       "\n",       "\r",   "\x7f", "\xC2\x85", "\xEF\xBF\xBE"};
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 10);
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string t;
    for (int n = length(gen); n > 0; --n) t += kPieces[piece(gen)];
    out.push_back(std::move(t));
  }
  return out;
}

// Whether the text holds a character that is written as an escape: a C0
// control but tab, line feed and carriage return, U+007F to U+009F, U+FFFE
// or U+FFFF.
inline bool has_escaped_character(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    const auto next = [&](std::size_t k) { return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0; };
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) return true;
    if (b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return true;
    if (b == 0xEF && next(1) == 0xBF && (next(2) == 0xBE || next(2) == 0xBF)) return true;
  }
  return false;
}

// Whether openpyxl can read the text back from a shared string: it decodes
// no escape but "_x005F_" (so a character written as an escape comes back as
// the escape), and it removes "x005F_" wherever it stands, also from the
// text itself.
inline bool openpyxl_reads_faithfully(std::string_view t) {
  return !has_escaped_character(t) && t.find("x005F_") == std::string_view::npos;
}

}  // namespace escape_test
