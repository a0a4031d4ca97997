// The compact JSON writer and its fixed number and escape forms.
#include "codec/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/json/value.h"

namespace codec::json {

void append_integer(std::string& out, std::int64_t i) {
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, p);
}

void append_unsigned(std::string& out, std::uint64_t u) {
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, u);
  out.append(buf, p);
}

std::string format_double(double d) {
  std::string out;
  append_double(out, d);
  return out;
}

namespace {

// The shortest round-trip digits come from to_chars in scientific form; they
// are then laid out with the fixed thresholds of our number form.
template <class F>
void append_floating(std::string& out, F d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const char* p = buf;
  // The whole number is laid out in `text` and appended at once.
  char text[48];
  char* t = text;
  if (*p == '-') {
    *t++ = '-';
    ++p;
  }
  char digits[24];
  int n = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  int exp10 = 0;
  if (p < end) std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exp10);
  const int k = exp10 - (n - 1);  // power of ten of the last digit
  const int kk = n + k;           // digits before the decimal point
  auto put = [&t](const char* from, int count) {
    std::memcpy(t, from, static_cast<std::size_t>(count));
    t += count;
  };
  auto fill = [&t](char c, int count) {
    std::memset(t, c, static_cast<std::size_t>(count));
    t += count;
  };
  if (k >= 0 && kk <= 16) {
    put(digits, n);
    fill('0', k);
    put(".0", 2);
  } else if (kk > 0 && kk <= 16) {
    put(digits, kk);
    *t++ = '.';
    put(digits + kk, n - kk);
  } else if (kk > -5 && kk <= 0) {
    put("0.", 2);
    fill('0', -kk);
    put(digits, n);
  } else {
    *t++ = digits[0];
    if (n > 1) {
      *t++ = '.';
      put(digits + 1, n - 1);
    }
    *t++ = 'e';
    auto [e, ec2] = std::to_chars(t, text + sizeof text, kk - 1);
    t = e;
  }
  out.append(text, t);
}

}  // namespace

void append_float(std::string& out, float f) { append_floating(out, f); }

namespace {

// Appends at most `most` bytes that `fill` writes from the pointer it is
// given, giving back where it stopped: one capacity check for a whole token.
template <class Fill>
void append_raw(std::string& out, std::size_t most, Fill&& fill) {
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + most, [&](char* p, std::size_t) {
    return static_cast<std::size_t>(fill(p + at) - p);
  });
}

// Below 2^53 every whole number is a double and the spacing of doubles is
// at most 1, so the checks below are exact.
constexpr double kExactWhole = 9007199254740992.0;    // 2^53
constexpr double kUniqueScaled = 4503599627370496.0;  // 2^52

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

// Exactly `width` decimal digits of `v` (v < 10^width) at `p`, leading zeros
// included, giving their end.
char* put_fixed(char* p, std::uint64_t v, int width) {
  char* end = p + width;
  char* q = end;
  while (q - p >= 2) {
    const auto pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--q = kDigitPairs[pair + 1];
    *--q = kDigitPairs[pair];
  }
  if (q > p) *--q = static_cast<char>('0' + v % 10);
  return end;
}

// The decimal digits of `v` at `p` (at most 20), giving their end.
char* put_decimal(char* p, std::uint64_t v) {
  int n = 1;
  while (n < 20 && v >= kPowersOfTen[n]) ++n;
  return put_fixed(p, v, n);
}

// `m` (m < 2^53) with `k` (1 to 6) of its digits after the decimal point,
// after a minus sign when `negative`: "0.0012" for 12 and 4. At most 25
// bytes.
char* put_scaled(char* p, bool negative, std::uint64_t m, int k) {
  if (negative) *p++ = '-';
  p = put_decimal(p, m / kPowersOfTen[k]);
  *p++ = '.';
  return put_fixed(p, m % kPowersOfTen[k], k);
}

// Whole numbers and decimals of up to six places (prices, percentages,
// measurements) are written without the general digit search, giving the
// same text. With m the whole number nearest to a * 10^6 and m < 2^52, the
// doubles near `a` lie closer together than 10^-6 (their spacing is at most
// a / 2^52), so at most one six-place decimal reads back to `a`. When m / 10^6
// does (a correctly rounded division is what reading does), every shorter
// decimal that reads back is that same one with trailing zeros, so m without
// its trailing zeros is the shortest form. Anything else is left to to_chars.
bool append_short_decimal(std::string& out, double d) {
  const double a = std::fabs(d);
  if (!(a < kExactWhole)) return false;
  const bool negative = std::signbit(d);
  if (const auto whole = static_cast<std::uint64_t>(a); static_cast<double>(whole) == a) {
    append_raw(out, 24, [&](char* p) {
      if (negative) *p++ = '-';
      p = put_decimal(p, whole);
      *p++ = '.';
      *p++ = '0';
      return p;
    });
    return true;
  }
  // Tiny values are left to the general layout, which turns to an exponent
  // below 1e-5.
  if (a < 1e-4) return false;
  const double scaled = a * 1e6;
  if (!(scaled < kUniqueScaled)) return false;
  // Exact: below 2^52 adding one half rounds nothing.
  auto m = static_cast<std::uint64_t>(scaled + 0.5);
  if (static_cast<double>(m) / 1e6 != a) return false;
  int places = 6;
  while (places >= 2 && m % 100 == 0) {
    m /= 100;
    places -= 2;
  }
  if (places >= 1 && m % 10 == 0) {
    m /= 10;
    --places;
  }
  append_raw(out, 32, [&](char* p) { return put_scaled(p, negative, m, places); });
  return true;
}

using detail::byte_needs_escape;
using detail::word_needs_escape;

// Whether `s` is written as it is. Whole words are tested, the last ones
// overlapping the ones before, so that the short texts of member names and
// cells take no loop over their bytes.
bool is_plain(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  auto load = [](const char* at, std::size_t bytes) {
    std::uint64_t w = 0;
    std::memcpy(&w, at, bytes);
    return w;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word_needs_escape(load(p + i, 8))) return false;
    return !word_needs_escape(load(p + n - 8, 8));
  }
  if (n >= 4) return !word_needs_escape(load(p, 4) | (load(p + n - 4, 4) << 32));
  if (n == 0) return true;
  return !byte_needs_escape(static_cast<unsigned char>(p[0])) &&
         !byte_needs_escape(static_cast<unsigned char>(p[n / 2])) &&
         !byte_needs_escape(static_cast<unsigned char>(p[n - 1]));
}

// `s` quoted, `s` needing no escape: the text most strings and every member
// name take.
char* put_quoted_plain(char* p, std::string_view s) {
  *p++ = '"';
  std::memcpy(p, s.data(), s.size());
  p += s.size();
  *p++ = '"';
  return p;
}

// The general form of `s` and the closing quote, `out` holding the opening
// one.
void append_quoted_rest(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (!byte_needs_escape(c)) continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

// `s` quoted after an optional comma and before an optional colon.
void append_token(std::string& out, bool comma, std::string_view s, bool colon) {
  if (is_plain(s)) {
    append_raw(out, s.size() + 4, [&](char* p) {
      if (comma) *p++ = ',';
      p = put_quoted_plain(p, s);
      if (colon) *p++ = ':';
      return p;
    });
    return;
  }
  if (comma) out += ',';
  out += '"';
  append_quoted_rest(out, s);
  if (colon) out += ':';
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) { append_token(out, false, s, false); }

void Writer::number(double d) {
  separate();
  append_double(out_, d);
}

void Writer::number_f32(float f) {
  separate();
  append_float(out_, f);
}

void Writer::string_general(std::string_view s) { append_token(out_, need_comma_, s, false); }

void Writer::key_general(std::string_view k) { append_token(out_, need_comma_, k, true); }

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: null(); break;
    case ValueKind::Bool: boolean(v.as_bool()); break;
    case ValueKind::Unsigned: unsigned_integer(v.as_unsigned()); break;
    case ValueKind::Signed: integer(v.as_signed()); break;
    case ValueKind::Float: number(v.as_float()); break;
    case ValueKind::String: string(v.as_string()); break;
    case ValueKind::Array:
      begin_array();
      for (const Value& e : v.as_array()) value(e);
      end_array();
      break;
    case ValueKind::Object:
      begin_object();
      for (const Member& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      end_object();
      break;
    case ValueKind::Deferred:
      // Only its source text holds the elements, and the writer has none.
      fail(errors::custom("a deferred array cannot be written without its source text"));
      null();
      break;
  }
}

void Writer::fail(JsonError error) {
  if (!error_) error_ = std::move(error);
}

void append_double(std::string& out, double d) {
  if (std::isfinite(d) && append_short_decimal(out, d)) return;
  append_floating(out, d);
}

void detail::append_double_digits(std::string& out, double d) { append_floating(out, d); }

}  // namespace codec::json
