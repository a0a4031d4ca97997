// Shortest round-trip digits and the two ways of writing them out.
#include "engine_formula/value/digits.h"

#include <charconv>
#include <cmath>

namespace engine_formula::value {

// Splits a double into sign, significant digits and decimal exponent, and writes that split as
// plain positional text or with an exponent. Both writers read the same Digits, in which the point
// stands after the first digit: 1234.5 is held as digits 12345 with exponent 3. Zero is held as
// the single digit 0 with exponent 0, and both writers drop its sign, so -0.0 prints without a
// minus.
Digits shortest_digits(double x) noexcept {
  Digits d;
  d.negative = std::signbit(x);
  // Scientific shortest form: "d[.ddd]e±XX", at most 17 digits.
  char tmp[32];
  auto res = std::to_chars(tmp, tmp + sizeof tmp, std::fabs(x), std::chars_format::scientific);
  const char* p = tmp;
  const char* end = res.ptr;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.' && d.count < d.buf.size()) d.buf[d.count++] = *p;
  // Trailing zeros never occur in the shortest form except for zero itself.
  while (d.count > 1 && d.buf[d.count - 1] == '0') --d.count;
  if (p < end) {
    ++p;
    bool neg = *p == '-';
    // from_chars accepts no leading plus, so the sign is stepped over by hand and applied
    // afterwards.
    if (*p == '-' || *p == '+') ++p;
    int e = 0;
    std::from_chars(p, end, e);
    d.exponent = neg ? -e : e;
  }
  if (d.count == 1 && d.buf[0] == '0') d.exponent = 0;
  return d;
}

std::string positional_text(const Digits& d) {
  std::string_view digits = d.digits();
  if (digits == "0") return "0";
  std::string out;
  out.reserve(digits.size() + 8 + static_cast<std::size_t>(d.exponent < 0 ? -d.exponent : d.exponent));
  if (d.negative) out.push_back('-');
  const int n = static_cast<int>(digits.size());
  if (d.exponent >= 0) {
    // Digits 12345 with exponent 2 have int_len 3 and give 123.45; digits 12 with exponent 4 have
    // int_len 5 and gain three zeros, 12000.
    const int int_len = d.exponent + 1;
    if (n <= int_len) {
      out.append(digits);
      out.append(static_cast<std::size_t>(int_len - n), '0');
    } else {
      out.append(digits.substr(0, static_cast<std::size_t>(int_len)));
      out.push_back('.');
      out.append(digits.substr(static_cast<std::size_t>(int_len)));
    }
  } else {
    out.append("0.");
    // Digit 5 with exponent -3 takes two zeros here: 0.005.
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(digits);
  }
  return out;
}

std::string exponent_text(const Digits& d, char e, bool plus, int min_exp_digits) {
  std::string_view digits = d.digits();
  std::string out;
  out.reserve(digits.size() + 8);
  if (d.negative && digits != "0") out.push_back('-');
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits.substr(1));
  }
  out.push_back(e);
  if (d.exponent < 0)
    out.push_back('-');
  else if (plus)
    out.push_back('+');
  char exp_buf[16];
  auto r = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, d.exponent < 0 ? -d.exponent : d.exponent);
  const int len = static_cast<int>(r.ptr - exp_buf);
  if (len < min_exp_digits) out.append(static_cast<std::size_t>(min_exp_digits - len), '0');
  out.append(exp_buf, r.ptr);
  return out;
}

}  // namespace engine_formula::value
