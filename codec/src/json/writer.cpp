// The compact JSON writer and its fixed number and escape forms.
#include "codec/json/writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "codec/json/value.h"
#include "codec/utf8.h"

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
  // Eight digits at a time in 32-bit arithmetic, then pairs.
  while (q - p > 8) {
    auto chunk = static_cast<std::uint32_t>(v % 100000000);
    v /= 100000000;
    for (int i = 0; i < 4; ++i) {
      q -= 2;
      std::memcpy(q, kDigitPairs + (chunk % 100) * 2, 2);
      chunk /= 100;
    }
  }
  auto rest = static_cast<std::uint32_t>(v);
  while (q - p >= 2) {
    q -= 2;
    std::memcpy(q, kDigitPairs + (rest % 100) * 2, 2);
    rest /= 100;
  }
  if (q > p) *--q = static_cast<char>('0' + rest % 10);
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
  // When m / 10^6 reads back to `a`, `scaled` lies within two of its units in
  // the last place of m (two roundings), and the difference below is exact
  // (scaled >= 100). Most other numbers fail this without the division.
  if (std::fabs(static_cast<double>(m) - scaled) > scaled * 0x1p-50) return false;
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

// The shortest decimal that reads back to a double, found with one 128-bit
// scaling of its neighbours' midpoints (the method of Giulietti's
// "Schubfach"): the digits to_chars' search gives, in a fraction of its time,
// since nothing is printed and parsed again. Below, a double is c * 2^q and
// its rounding interval is scaled by 10^-k so that one or two of its
// multiples of ten lie inside.
namespace shortest {

struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

constexpr int kPow10Min = -292;
constexpr U128 kPow10[] = {
#include "pow10_table.inc"
};
static_assert(std::size(kPow10) == 326 - kPow10Min + 1);

// floor(log10(2^q)), floor(log10(3/4 * 2^q)) and floor(log2(10^e)) for the
// exponents doubles have.
constexpr int floor_log10_pow2(int q) { return (q * 1262611) >> 22; }
constexpr int floor_log10_three_quarters_pow2(int q) { return (q * 1262611 - 524031) >> 22; }
constexpr int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }

// The whole part of g * cp / 2^128, made odd when a fraction is left over
// (the bits below only ever add one to the middle word, as g is rounded up).
inline std::uint64_t round_to_odd(U128 g, std::uint64_t cp) {
  using u128 = unsigned __int128;
  const u128 x = static_cast<u128>(g.lo) * cp;
  const u128 y = static_cast<u128>(g.hi) * cp;
  const auto y0 = static_cast<std::uint64_t>(y);
  const auto y1 = static_cast<std::uint64_t>(y >> 64);
  const std::uint64_t z = y0 + static_cast<std::uint64_t>(x >> 64);
  const std::uint64_t carry = z < y0 ? 1 : 0;
  return (y1 + carry) | (z > 1 ? 1 : 0);
}

struct Decimal {
  std::uint64_t digits;
  int exponent;  // the value is digits * 10^exponent
};

// The shortest decimal of a finite, non-zero, positive double given by its
// bits; among equally short ones the nearest, ties to an even last digit.
inline Decimal to_decimal(std::uint64_t bits) {
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t c;
  int q;
  if (biased != 0) {
    c = fraction | (std::uint64_t{1} << 52);
    q = biased - 1075;
    if (q <= 0 && q > -53 && (c & ((std::uint64_t{1} << -q) - 1)) == 0) return {c >> -q, 0};
  } else {
    c = fraction;
    q = -1074;
  }
  const bool even = c % 2 == 0;
  const bool lower_closer = fraction == 0 && biased > 1;
  const std::uint64_t cbl = 4 * c - 2 + (lower_closer ? 1 : 0);
  const std::uint64_t cb = 4 * c;
  const std::uint64_t cbr = 4 * c + 2;
  const int k = lower_closer ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
  const int h = q + floor_log2_pow10(-k) + 1;
  const U128 g = kPow10[-k - kPow10Min];
  const std::uint64_t vbl = round_to_odd(g, cbl << h);
  const std::uint64_t vb = round_to_odd(g, cb << h);
  const std::uint64_t vbr = round_to_odd(g, cbr << h);
  const std::uint64_t lower = vbl + (even ? 0 : 1);
  const std::uint64_t upper = vbr - (even ? 0 : 1);
  // The choice below is made with selections rather than branches: for
  // full-precision numbers each test goes either way at random.
  const std::uint64_t s = vb / 4;
  // At most one multiple of ten units lies inside: a digit fewer.
  const std::uint64_t sp = s / 10;
  const bool up_inside = lower <= 40 * sp;
  const bool wp_inside = 40 * sp + 40 <= upper;
  const bool shorter = s >= 10 && up_inside != wp_inside;
  const bool u_inside = lower <= 4 * s;
  const bool w_inside = 4 * s + 4 <= upper;
  const std::uint64_t mid = 4 * s + 2;
  const bool round_up = vb > mid || (vb == mid && (s & 1) != 0);
  const bool up = u_inside != w_inside ? w_inside : round_up;
  const std::uint64_t full = s + (up ? 1 : 0);
  const std::uint64_t fewer = sp + (wp_inside ? 1 : 0);
  return {shorter ? fewer : full, k + (shorter ? 1 : 0)};
}

}  // namespace shortest

// Exactly eight decimal digits of `v` (v < 10^8) at `p`: two halves, each
// two pairs, with no division waiting on another beyond the first.
void put_eight(char* p, std::uint32_t v) {
  const std::uint32_t high = v / 10000;
  const std::uint32_t low = v % 10000;
  std::memcpy(p, kDigitPairs + (high / 100) * 2, 2);
  std::memcpy(p + 2, kDigitPairs + (high % 100) * 2, 2);
  std::memcpy(p + 4, kDigitPairs + (low / 100) * 2, 2);
  std::memcpy(p + 6, kDigitPairs + (low % 100) * 2, 2);
}

// The number of decimal digits of `v` (1 to 20): t = floor(bits * log10(2))
// for its bit length is the count or one short of it.
int decimal_length(std::uint64_t v) {
  const int bits = 64 - std::countl_zero(v | 1);
  const int t = (bits * 1233) >> 12;
  return t + (v >= kPowersOfTen[t] ? 1 : 0);
}

// A finite double's shortest round-trip digits laid out in the writer's
// number form (the one append_floating gives from to_chars): positional with
// ".0" for whole numbers up to 16 digits, "0.000ddd" down to 1e-5, else
// "d.ddde-7".
void append_shortest(std::string& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  bits &= ~(std::uint64_t{1} << 63);
  append_raw(out, 40, [&](char* t) {
    if (negative) *t++ = '-';
    if (bits == 0) {
      std::memcpy(t, "0.0", 3);
      return t + 3;
    }
    shortest::Decimal dec = shortest::to_decimal(bits);
    while (dec.digits % 10 == 0) {
      dec.digits /= 10;
      ++dec.exponent;
    }
    const int n = decimal_length(dec.digits);
    const int k = dec.exponent;  // power of ten of the last digit
    const int kk = n + k;        // digits before the decimal point
    // The digits followed by zeros, so that every part below is copied with
    // a fixed length (at most 17 digits, 16 before a point) and only the
    // write position depends on the number: all 17 places are written, and
    // the n digits start where the leading zeros end.
    char e[48];
    std::memset(e, '0', sizeof e);
    const std::uint64_t high9 = dec.digits / 100000000;
    e[0] = static_cast<char>('0' + high9 / 100000000);
    put_eight(e + 1, static_cast<std::uint32_t>(high9 % 100000000));
    put_eight(e + 9, static_cast<std::uint32_t>(dec.digits % 100000000));
    const char* d = e + 17 - n;
    if (k >= 0 && kk <= 16) {
      std::memcpy(t, d, 16);
      t += kk;
      std::memcpy(t, ".0", 2);
      t += 2;
    } else if (kk > 0 && kk <= 16) {
      std::memcpy(t, d, 16);
      t += kk;
      *t++ = '.';
      std::memcpy(t, d + kk, 16);
      t += n - kk;
    } else if (kk > -5 && kk <= 0) {
      std::memcpy(t, "0.0000", 6);
      t += 2 - kk;
      std::memcpy(t, d, 17);
      t += n;
    } else {
      t[0] = d[0];
      t[1] = '.';
      std::memcpy(t + 2, d + 1, 16);
      t += n > 1 ? n + 1 : 1;
      *t++ = 'e';
      int e = kk - 1;
      if (e < 0) {
        *t++ = '-';
        e = -e;
      }
      t = put_fixed(t, static_cast<std::uint64_t>(e), e >= 100 ? 3 : e >= 10 ? 2 : 1);
    }
    return t;
  });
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
// one. The text is taken in pieces, each written straight into room taken
// for its worst case (six bytes for one), plain runs eight bytes at a time.
void append_quoted_rest(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr std::size_t kPiece = 64 * 1024;
  const char* p = s.data();
  const char* const end = p + s.size();
  // Room for the text and a fair share of escapes at once, so that a long
  // text is not copied as the buffer grows.
  if (s.size() > kPiece) out.reserve(std::max(out.capacity(), out.size() + s.size() + s.size() / 4 + kPiece * 6));
  while (p < end) {
    const char* const stop = p + std::min<std::size_t>(static_cast<std::size_t>(end - p), kPiece);
    const std::size_t kept = out.size();
    const std::size_t room = static_cast<std::size_t>(stop - p) * 6;
    if (out.capacity() < kept + room) out.reserve(std::max(kept + room, out.capacity() * 2));
    out.resize_and_overwrite(kept + room, [&](char* buf, std::size_t) noexcept {
      char* o = buf + kept;
      while (p < stop) {
        while (p + 8 <= stop) {
          std::uint64_t w;
          std::memcpy(&w, p, 8);
          if (word_needs_escape(w)) break;
          std::memcpy(o, p, 8);
          o += 8;
          p += 8;
        }
        // Bytes one at a time up to and including the next that needs an
        // escape (or the end of the piece).
        while (p < stop) {
          const auto c = static_cast<unsigned char>(*p++);
          if (!byte_needs_escape(c)) {
            *o++ = static_cast<char>(c);
            continue;
          }
          *o++ = '\\';
          switch (c) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '\b': *o++ = 'b'; break;
            case '\t': *o++ = 't'; break;
            case '\n': *o++ = 'n'; break;
            case '\f': *o++ = 'f'; break;
            case '\r': *o++ = 'r'; break;
            default:
              *o++ = 'u';
              *o++ = '0';
              *o++ = '0';
              *o++ = kHex[c >> 4];
              *o++ = kHex[c & 0xF];
          }
          break;
        }
      }
      return static_cast<std::size_t>(o - buf);
    });
  }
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

void Writer::string_repaired(std::string_view s) {
  if (utf8::is_valid(s)) {
    string(s);
    return;
  }
  std::string valid;
  valid.reserve(s.size() + 16);
  utf8::append_valid(valid, s);
  string(valid);
}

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
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  if (append_short_decimal(out, d)) return;
  append_shortest(out, d);
}

void detail::append_double_digits(std::string& out, double d) { append_floating(out, d); }

}  // namespace codec::json
