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

}  // namespace codec::json
