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
  if (*p == '-') {
    out += '-';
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
  std::string_view ds(digits, static_cast<std::size_t>(n));
  if (k >= 0 && kk <= 16) {
    out += ds;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += ds.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += ds.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += ds;
  } else {
    out += ds[0];
    if (n > 1) {
      out += '.';
      out += ds.substr(1);
    }
    out += 'e';
    append_integer(out, kk - 1);
  }
}

}  // namespace

void append_double(std::string& out, double d) { append_floating(out, d); }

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

// Whether any of the 8 bytes is below 0x20, a quote or a backslash: the
// usual word-at-a-time tests for a zero byte and for a byte below a bound,
// which never miss one (they may only mark more bytes than the first).
bool needs_escape(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const std::uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
  const std::uint64_t found = ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) |
                              ((backslash - kOnes) & ~backslash);
  return (found & kHigh) != 0;
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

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
      if (needs_escape(load(p + i, 8))) return false;
    return !needs_escape(load(p + n - 8, 8));
  }
  if (n >= 4) return !needs_escape(load(p, 4) | (load(p + n - 4, 4) << 32));
  if (n == 0) return true;
  return !needs_escape(static_cast<unsigned char>(p[0])) &&
         !needs_escape(static_cast<unsigned char>(p[n / 2])) &&
         !needs_escape(static_cast<unsigned char>(p[n - 1]));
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
    if (!needs_escape(c)) continue;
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

// An integer after an optional comma.
template <class I>
void append_number_token(std::string& out, bool comma, I i) {
  append_raw(out, 24, [&](char* p) {
    if (comma) *p++ = ',';
    return std::to_chars(p, p + 23, i).ptr;
  });
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) { append_token(out, false, s, false); }

void Writer::separate() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
}

void Writer::integer(std::int64_t i) {
  append_number_token(out_, need_comma_, i);
  need_comma_ = true;
}

void Writer::unsigned_integer(std::uint64_t u) {
  append_number_token(out_, need_comma_, u);
  need_comma_ = true;
}

void Writer::number(double d) {
  separate();
  append_double(out_, d);
}

void Writer::number_f32(float f) {
  separate();
  append_float(out_, f);
}

void Writer::string(std::string_view s) {
  append_token(out_, need_comma_, s, false);
  need_comma_ = true;
}

void Writer::begin_object() {
  separate();
  out_ += '{';
  need_comma_ = false;
}

void Writer::key(std::string_view k) {
  append_token(out_, need_comma_, k, true);
  need_comma_ = false;
}

void Writer::end_object() {
  out_ += '}';
  need_comma_ = true;
}

void Writer::begin_array() {
  separate();
  out_ += '[';
  need_comma_ = false;
}

void Writer::end_array() {
  out_ += ']';
  need_comma_ = true;
}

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

}  // namespace codec::json
