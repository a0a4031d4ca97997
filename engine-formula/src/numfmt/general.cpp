// The digit source of every number rendering (15 significant digits, half-up
// rounding on the decimal form) and the General text, plain and fitted.
#include "engine_formula/numfmt/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine_formula/value/value.h"
#include "numfmt/render.h"

namespace engine_formula::numfmt {

namespace detail {

double pow10(std::int64_t e) noexcept {
  std::uint64_t n = e < 0 ? static_cast<std::uint64_t>(-(e + 1)) + 1 : static_cast<std::uint64_t>(e);
  double result = 1, base = 10;
  while (n != 0 && result != HUGE_VAL) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return e < 0 ? 1 / result : result;
}

double scale_down(double v, std::int64_t e) noexcept {
  constexpr std::int64_t kStep = 300;
  if (e > kStep) return v / pow10(kStep) / pow10(e - kStep);
  if (e < -kStep) return v / pow10(-kStep) / pow10(e + kStep);
  return v / pow10(e);
}

std::int64_t floor_log10(double v) noexcept {
  if (!std::isfinite(v) || v <= 0) return 0;
  return clamp_i32(std::floor(std::log10(v)));
}

bool has_ascii_digit(std::string_view s) noexcept {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

}  // namespace detail

using detail::floor_log10;
using detail::scale_down;

namespace {

// Adds one to the last of n decimal digits; whether it carried out of the
// first (the digits are then all zeros).
bool add_one(char* digits, std::size_t n) noexcept {
  while (n > 0) {
    --n;
    if (digits[n] != '9') {
      ++digits[n];
      return false;
    }
    digits[n] = '0';
  }
  return true;
}

}  // namespace

DecimalDigits decimal_digits(double v, std::size_t c) {
  DecimalDigits out;
  if (v == 0 || !std::isfinite(v)) {
    out.fraction.assign(c, '0');
    return out;
  }
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  // buf: d.dddddddddddddde±x
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t epos = text.find('e');
  int e = 0;
  std::string_view exp = text.substr(epos + 1);
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), e);

  std::int64_t int_n = static_cast<std::int64_t>(e) + 1;
  std::string ds;
  if (int_n < 0) {
    ds.assign(static_cast<std::size_t>(-int_n), '0');
    int_n = 0;
  }
  ds += text[0];
  ds.append(text.substr(2, epos - 2));
  const std::size_t keep = static_cast<std::size_t>(int_n) + c;
  ds.resize(keep + 1, '0');
  const char dropped = ds[keep];
  ds.resize(keep);
  if (dropped >= '5' && add_one(ds.data(), keep)) {
    ds.insert(ds.begin(), '1');
    ++int_n;
  }
  const std::size_t n = static_cast<std::size_t>(int_n);
  std::size_t lead = 0;
  while (lead < n && ds[lead] == '0') ++lead;
  out.integer = ds.substr(lead, n - lead);
  out.fraction = ds.substr(n);
  return out;
}

namespace {

void strip_trailing_zeros(std::string& s) {
  while (!s.empty() && s.back() == '0') s.pop_back();
}

// Sign, integer digits and a fraction without trailing zeros, or none when
// the value rounds to zero at these decimals or the integer part is too wide.
std::optional<std::string> positional(double r, std::size_t d, std::size_t limit) {
  const bool neg = r < 0;
  DecimalDigits dd = decimal_digits(std::fabs(r), d);
  if ((neg ? 1 : 0) + std::max<std::size_t>(dd.integer.size(), 1) > limit) return std::nullopt;
  strip_trailing_zeros(dd.fraction);
  if (dd.integer.empty()) dd.integer.push_back('0');
  if (dd.integer == "0" && dd.fraction.empty()) return std::nullopt;
  std::string t;
  if (neg) t += '-';
  t += dd.integer;
  if (!dd.fraction.empty()) {
    t += '.';
    t += dd.fraction;
  }
  return t;
}

std::size_t integer_digit_count(double a) {
  return std::max<std::size_t>(decimal_digits(a, 0).integer.size(), 1);
}

}  // namespace

std::string scientific(double x, int d) {
  const std::size_t decimals = d < 0 ? 0 : static_cast<std::size_t>(d);
  std::int64_t e = 0;
  double m = 0;
  if (x != 0) {
    const double a = std::fabs(x);
    e = floor_log10(a);
    m = scale_down(a, e);
    if (m >= 10) {
      e += 1;
      m /= 10;
    } else if (m < 1) {
      e -= 1;
      m *= 10;
    }
  }
  DecimalDigits dd = decimal_digits(m, decimals);
  if (dd.integer.size() > 1) {
    dd = decimal_digits(m / 10, decimals);
    e += 1;
  }
  strip_trailing_zeros(dd.fraction);
  std::string t;
  if (x < 0) t += '-';
  t += dd.integer.empty() ? std::string_view("0") : std::string_view(dd.integer);
  if (!dd.fraction.empty()) {
    t += '.';
    t += dd.fraction;
  }
  t += 'E';
  t += e < 0 ? '-' : '+';
  const std::uint64_t mag = e < 0 ? static_cast<std::uint64_t>(-e) : static_cast<std::uint64_t>(e);
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, mag);
  if (res.ptr - buf < 2) t += '0';
  t.append(buf, res.ptr);
  return t;
}

std::string detail::general_by_digits(double x) {
  const double r = value::round_15(x);
  if (r == 0 || !std::isfinite(r)) return "0";
  const double a = std::fabs(r);
  if (a >= 0.0001) {
    const std::size_t s = r < 0 ? 1 : 0;
    const std::size_t n = integer_digit_count(a);
    if (s + n <= 11) {
      const std::size_t d = 10 >= s + n ? 10 - s - n : 0;
      if (auto t = positional(r, d, 11)) return *t;
    }
  }
  for (int d = 9; d >= 0; --d) {
    std::string t = scientific(r, d);
    if (t.size() <= 11) return t;
  }
  return scientific(r, 0);
}

namespace {

// General's positional text straight from the 15 significant digits of x,
// for magnitudes from 1e-4 to below 1e10, where nearly every number a sheet
// shows lies: the same digits, rounding and limits as general_by_digits,
// worked in a stack buffer. Nothing when the text may need the scientific
// form or the digits fall outside; general_by_digits answers those.
std::optional<std::string> general_positional(double x) {
  const double a = std::fabs(x);
  if (!(a >= 1e-4 && a < 1e10)) return std::nullopt;
  // The 15 significant digits: the shortest digits that read back as a,
  // padded with zeros, when there are at most 15 of them (a 15-digit decimal
  // that close to a is its nearest one); else the rounded 15-digit form.
  char sci[40];
  auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific);
  if (res.ec != std::errc{}) return std::nullopt;
  // Before the mark: "d.ddd", or a lone "d".
  const char* mark = std::find(sci, res.ptr, 'e');
  if (mark == res.ptr) return std::nullopt;
  if (mark - sci > 16) {
    res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);
    if (res.ec != std::errc{}) return std::nullopt;
    mark = std::find(sci, res.ptr, 'e');
    if (mark - sci != 16) return std::nullopt;
  }
  const std::size_t after_point = mark - sci > 2 ? static_cast<std::size_t>(mark - sci) - 2 : 0;
  char digits[15];
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, after_point);
  std::memset(digits + 1 + after_point, '0', 14 - after_point);
  // A two-digit exponent in this range: e-04 .. e+09.
  if (res.ptr - mark != 4) return std::nullopt;
  int e = (mark[2] - '0') * 10 + (mark[3] - '0');
  if (mark[1] == '-') e = -e;
  if (e < -4 || e > 9) return std::nullopt;

  const int sign = x < 0 ? 1 : 0;
  // The integer digits once rounded to no decimals.
  int n = 1;
  if (e >= 0) {
    n = e + 1;
    if (digits[e + 1] >= '5' && std::all_of(digits, digits + e + 1, [](char c) { return c == '9'; })) n = e + 2;
  }
  if (sign + n > 11) return std::nullopt;
  const int decimals = std::max(10 - sign - n, 0);

  // The digits rounded half up at `decimals` places; buf[0] is room for a
  // carry out of the first digit.
  char buf[40];
  int len = 1;
  int int_n = e + 1;
  if (int_n < 0) {
    for (int i = 0; i < -int_n; ++i) buf[len++] = '0';
    int_n = 0;
  }
  std::memcpy(buf + len, digits, 15);
  len += 15;
  const int keep = int_n + decimals;
  while (len < keep + 2) buf[len++] = '0';
  char* first = buf + 1;
  int kept = keep;
  if (first[keep] >= '5' && add_one(first, static_cast<std::size_t>(keep))) {
    *--first = '1';
    ++kept;
    ++int_n;
  }
  int lead = 0;
  while (lead < int_n && first[lead] == '0') ++lead;
  const int int_len = int_n - lead;
  if (sign + std::max(int_len, 1) > 11) return std::nullopt;
  int frac_end = kept;
  while (frac_end > int_n && first[frac_end - 1] == '0') --frac_end;
  if (int_len == 0 && frac_end == int_n) return std::nullopt;  // rounds to zero

  std::string t;
  t.reserve(12);
  if (sign) t += '-';
  if (int_len == 0) t += '0';
  else t.append(first + lead, static_cast<std::size_t>(int_len));
  if (frac_end > int_n) {
    t += '.';
    t.append(first + int_n, static_cast<std::size_t>(frac_end - int_n));
  }
  return t;
}

// General's text of a number with few decimals, such as a typed 12345.67 or
// -0.125, read off the whole number of units of its last decimal place that
// General shows (an exact double below 1e10): x is the double nearest to
// m / 10^d exactly when the division of those two exact doubles gives x
// back, and m's digits are then the 15 significant digits General starts
// from, padded with zeros, with nothing to round. Nothing when x has more
// decimals than General's eleven characters leave room for (general_positional
// answers those), or lies outside its range.
std::optional<std::string> general_scaled(double x) {
  const double a = std::fabs(x);
  if (!(a >= 1e-4 && a < 1e10)) return std::nullopt;
  static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
  const int sign = x < 0 ? 1 : 0;
  // The integer digits once rounded to no decimals, as General counts them.
  const auto whole = static_cast<std::uint64_t>(a);
  const std::uint64_t rounded = whole + (a - static_cast<double>(whole) >= 0.5 ? 1 : 0);
  int n = 1;
  while (n < 11 && static_cast<double>(rounded) >= kPow10[n]) ++n;
  const int decimals = 10 - sign - n;
  if (decimals <= 0) return std::nullopt;
  const double m = std::nearbyint(a * kPow10[decimals]);
  if (m / kPow10[decimals] != a) return std::nullopt;
  const auto unit = static_cast<std::uint64_t>(kPow10[decimals]);
  const auto units = static_cast<std::uint64_t>(m);
  if (units <= whole * unit || units - whole * unit >= unit) return std::nullopt;
  std::uint64_t fraction = units - whole * unit;
  int places = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  char buf[24];
  char* p = buf;
  if (sign) *p++ = '-';
  p = std::to_chars(p, buf + sizeof buf, whole).ptr;
  *p++ = '.';
  char digits[12];
  char* end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
  const auto written = static_cast<int>(end - digits);
  for (int i = written; i < places; ++i) *p++ = '0';
  p = std::copy(digits, end, p);
  return std::string(buf, p);
}

}  // namespace

bool general_shows(double x, std::string_view text) noexcept {
  if (x == 0) return text == "0";
  const double a = std::fabs(x);
  if (!(a >= 1e-4 && a < 1e10)) return false;
  const bool negative = x < 0;
  if (negative) {
    if (text.empty() || text.front() != '-') return false;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  // A whole number below 1e10 shows its digits.
  if (point == std::string_view::npos) return true;
  const std::string_view integer = text.substr(0, point), fraction = text.substr(point + 1);
  if (integer.empty() || fraction.empty()) return false;
  // General keeps 10 characters for the integer digits (as rounded to no
  // decimals), the sign and the decimals. A fraction within that needs no
  // rounding: its digits are at most ten significant ones, which are the 15
  // significant digits General starts from, padded with zeros.
  std::size_t n = integer.size();
  if (fraction.front() >= '5' && integer.find_first_not_of('9') == std::string_view::npos) ++n;
  const std::size_t used = (negative ? 1 : 0) + n;
  return used <= 10 && fraction.size() <= 10 - used;
}

std::string general(double x) {
  // A whole number of at most ten digits shows as those digits (zero of
  // either sign as "0"), which is what both roads below give it.
  if (x > -1e10 && x < 1e10 && x == std::trunc(x)) {
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(x));
    return std::string(digits, res.ptr);
  }
  if (auto t = general_scaled(x)) return std::move(*t);
  if (auto t = general_positional(x)) return std::move(*t);
  return detail::general_by_digits(x);
}

std::optional<std::string> general_fit(double x, std::size_t w) {
  std::string t = general(x);
  if (t.size() <= w) return t;
  const double r = value::round_15(x);
  const double a = std::fabs(r);
  if (a >= 0.0001 && std::isfinite(r)) {
    const std::size_t n = (r < 0 ? 1 : 0) + integer_digit_count(a);
    if (w >= n) {
      const std::size_t d = w > n ? w - n - 1 : 0;
      if (auto fit = positional(r, d, w)) return fit;
    }
  }
  for (int d = 9; d >= 0; --d) {
    std::string sc = scientific(r, d);
    if (sc.size() <= w) return sc;
  }
  return std::nullopt;
}

}  // namespace engine_formula::numfmt
