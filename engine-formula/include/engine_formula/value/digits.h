// Shortest round-trip decimal digits of a double, the common ground of every
// number-to-text writer (General text, formula text, number formats).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine_formula::value {

// A finite double as sign, significant digits d1 d2 ... dn (no leading or
// trailing zeros; "0" for zero) and decimal exponent: |x| = d1.d2...dn x
// 10^exponent. The digits are the shortest that read back as exactly x.
struct Digits {
  bool negative = false;
  int exponent = 0;
  std::uint8_t count = 0;
  std::array<char, 24> buf{};

  std::string_view digits() const noexcept { return {buf.data(), count}; }
};

// The shortest round-trip digits of a finite x (through std::to_chars).
// -0 gives negative = true and the digit "0".
Digits shortest_digits(double x) noexcept;

// Positional notation of the digits, never an exponent: "-" when negative,
// the integer digits ("0" when |x| < 1), and a "." with the fraction digits
// only when there is a fraction. Zero gives "0" whatever its sign.
std::string positional_text(const Digits& d);

// Exponent notation: d1, then "." and d2...dn when n > 1, then `e` ('E' or
// 'e'), the exponent's sign ("+" only when `plus` is set) and its magnitude
// padded with zeros to `min_exp_digits` digits. "-" leads a negative number.
std::string exponent_text(const Digits& d, char e = 'E', bool plus = true, int min_exp_digits = 2);

}  // namespace engine_formula::value
