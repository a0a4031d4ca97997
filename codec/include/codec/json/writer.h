// codec::json::Writer: streams compact JSON into one string buffer with the
// program's fixed forms: shortest round-trip numbers (1.0, 1e16, 1.5e-7),
// non-finite numbers as null, and the minimal escape set for strings.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/error.h"

namespace codec::json {

class Value;

namespace detail {

// Whether any of the 8 bytes is below 0x20, a quote or a backslash: the
// usual word-at-a-time tests for a zero byte and for a byte below a bound,
// which never miss one (they may only mark more bytes than the first).
constexpr bool word_needs_escape(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const std::uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
  const std::uint64_t found = ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) |
                              ((backslash - kOnes) & ~backslash);
  return (found & kHigh) != 0;
}

constexpr bool byte_needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Whether a member name is written as it is: the names of declared records
// are checked when they are compiled.
constexpr bool is_plain_name(std::string_view s) {
  for (char c : s)
    if (byte_needs_escape(static_cast<unsigned char>(c))) return false;
  return true;
}

// The whole token `,"name":` of a member name that needs no escape, built
// when the record is compiled.
template <std::size_t N>
constexpr std::array<char, N + 4> key_token(std::string_view name) {
  std::array<char, N + 4> out{};
  out[0] = ',';
  out[1] = '"';
  for (std::size_t i = 0; i < N; ++i) out[i + 2] = name[i];
  out[N + 2] = '"';
  out[N + 3] = ':';
  return out;
}

// A short text (at most 16 bytes) held as the words that load and store it:
// two overlapping words of 8 bytes, of 4, or the first, middle and last
// byte, so that neither the test for escapes nor the copy loops over bytes
// or calls a library copy.
class ShortText {
 public:
  static constexpr std::size_t kMost = 16;

  // Loads `s`, `s.size()` <= kMost.
  explicit ShortText(std::string_view s) : n_(s.size()) {
    const char* p = s.data();
    if (n_ >= 8) {
      std::memcpy(&a_, p, 8);
      std::memcpy(&b_, p + n_ - 8, 8);
    } else if (n_ >= 4) {
      std::uint32_t a = 0, b = 0;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n_ - 4, 4);
      a_ = a;
      b_ = b;
    } else if (n_ > 0) {
      a_ = static_cast<unsigned char>(p[0]) | std::uint64_t{static_cast<unsigned char>(p[n_ / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(p[n_ - 1])} << 16;
    }
  }
  [[nodiscard]] std::size_t size() const noexcept { return n_; }
  [[nodiscard]] bool plain() const noexcept {
    if (n_ >= 8) return !word_needs_escape(a_) && !word_needs_escape(b_);
    if (n_ >= 4) return !word_needs_escape(a_ | b_ << 32);
    // The three loaded bytes with the rest of the word at 0x20 (plain).
    constexpr std::uint64_t kBlanks = 0x2020202020000000u;
    return n_ == 0 || !word_needs_escape(a_ | kBlanks);
  }
  // Stores the text at `p`, giving back its end.
  char* put(char* p) const noexcept {
    if (n_ >= 8) {
      std::memcpy(p, &a_, 8);
      std::memcpy(p + n_ - 8, &b_, 8);
    } else if (n_ >= 4) {
      const auto a = static_cast<std::uint32_t>(a_), b = static_cast<std::uint32_t>(b_);
      std::memcpy(p, &a, 4);
      std::memcpy(p + n_ - 4, &b, 4);
    } else if (n_ > 0) {
      p[0] = static_cast<char>(a_);
      p[n_ / 2] = static_cast<char>(a_ >> 8);
      p[n_ - 1] = static_cast<char>(a_ >> 16);
    }
    return p + n_;
  }

 private:
  std::size_t n_;
  std::uint64_t a_ = 0, b_ = 0;
};

}  // namespace detail

// Writes tokens into a caller's buffer, placing the commas itself. A custom
// codec that cannot write its value calls fail(); the first failure is kept
// and the whole write reports it. The common tokens (member names, short
// plain strings, integers, brackets) are written inline with one capacity
// check each; the rest goes through the general forms in writer.cpp.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void null() {
    separate();
    out_ += "null";
  }
  void boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
  }
  void integer(std::int64_t i) { put_integer(i); }
  void unsigned_integer(std::uint64_t u) { put_integer(u); }
  // Shortest text that reads back to the same double; non-finite as null.
  void number(double d);
  // The shortest text that reads back to the same float (1.1f is "1.1").
  void number_f32(float f);
  void string(std::string_view s) {
    if (s.size() > detail::ShortText::kMost || !put_short(detail::ShortText(s), false)) string_general(s);
    need_comma_ = true;
  }
  // `s` as a JSON string with every byte of an ill-formed UTF-8 sequence
  // written as U+FFFD, so that the text reads back whatever `s` holds.
  void string_repaired(std::string_view s);
  void begin_object() { open('{'); }
  // A member name; the member's value follows with the next write.
  void key(std::string_view k) {
    if (k.size() > detail::ShortText::kMost || !put_short(detail::ShortText(k), true)) key_general(k);
    need_comma_ = false;
  }
  // A member name given as its whole token `,"name":` (quoted, escaped,
  // with the comma before it and the colon after it), as a record's
  // constant names are: the comma is written only where one is due.
  void key_token(std::string_view token) { put_token(token.data(), token.size()); }
  // The same for a token whose length is known when the caller is
  // compiled: the copy has a constant size, so it is a few moves in place
  // rather than a call, also where the writer is not inlined.
  template <std::size_t N>
  [[gnu::always_inline]] void key_token(const std::array<char, N>& token) {
    static_assert(N >= 4);
    put_token(token.data(), N);
  }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // A whole value tree, members in their stored order.
  void value(const Value& v);

  void fail(JsonError error);
  [[nodiscard]] bool failed() const noexcept { return error_.has_value(); }
  [[nodiscard]] const std::optional<JsonError>& error() const noexcept { return error_; }
  [[nodiscard]] std::string& buffer() noexcept { return out_; }

 private:
  // Writes a whole member-name token `,"name":`, its leading comma only
  // where one is due. Always inlined, so that a length known to the caller
  // makes the copy one of constant size.
  [[gnu::always_inline]] void put_token(const char* token, std::size_t size) {
    const std::size_t at = out_.size();
    const std::size_t rest = size - 1;
    const bool comma = need_comma_;
    out_.resize_and_overwrite(at + size, [&](char* p, std::size_t) {
      char* q = p + at;
      *q = ',';
      q += comma;
      std::memcpy(q, token + 1, rest);
      return static_cast<std::size_t>(q + rest - p);
    });
    need_comma_ = false;
  }
  void separate() {
    if (need_comma_) out_ += ',';
    need_comma_ = true;
  }
  void open(char bracket) {
    const bool comma = need_comma_;
    const std::size_t at = out_.size();
    out_.resize_and_overwrite(at + 2, [&](char* p, std::size_t) {
      char* q = p + at;
      *q = ',';
      q += comma;
      *q++ = bracket;
      return static_cast<std::size_t>(q - p);
    });
    need_comma_ = false;
  }
  void close(char bracket) {
    out_ += bracket;
    need_comma_ = true;
  }
  template <class I>
  void put_integer(I i) {
    const bool comma = need_comma_;
    const std::size_t at = out_.size();
    out_.resize_and_overwrite(at + 24, [&](char* p, std::size_t) {
      char* q = p + at;
      *q = ',';
      q += comma;
      return static_cast<std::size_t>(std::to_chars(q, q + 23, i).ptr - p);
    });
    need_comma_ = true;
  }
  // `text` quoted after the comma that is due and, for a member name,
  // before its colon; false (nothing written) when it needs escapes.
  bool put_short(const detail::ShortText& text, bool colon) {
    if (!text.plain()) return false;
    const bool comma = need_comma_;
    const std::size_t at = out_.size();
    out_.resize_and_overwrite(at + text.size() + 4, [&](char* p, std::size_t) {
      char* q = p + at;
      *q = ',';
      q += comma;
      *q++ = '"';
      q = text.put(q);
      *q++ = '"';
      *q = ':';
      q += colon;
      return static_cast<std::size_t>(q - p);
    });
    return true;
  }
  void string_general(std::string_view s);
  void key_general(std::string_view k);

  std::string& out_;
  bool need_comma_ = false;
  std::optional<JsonError> error_;
};

// Appends `s` as a JSON string: quote and backslash escaped, \b \t \n \f \r,
// other characters below U+0020 as \u00xx (lower-case hex), everything else
// (including "/" and non-ASCII) unchanged.
void append_quoted(std::string& out, std::string_view s);

// Appends the number forms the writer uses.
void append_double(std::string& out, double d);
void append_float(std::string& out, float f);
void append_integer(std::string& out, std::int64_t i);
void append_unsigned(std::string& out, std::uint64_t u);

// Shortest round-trip text of a finite double in the writer's layout: a whole
// number keeps ".0" up to 16 digits (1200.0), 1e16 and beyond and below 1e-5
// use an exponent ("1e16", "1.5e-7"), negative zero is "-0.0".
[[nodiscard]] std::string format_double(double d);

namespace detail {
// append_double without its shortcut for whole numbers and short decimals:
// the digits always come from to_chars. Tests compare the two.
void append_double_digits(std::string& out, double d);
}  // namespace detail

}  // namespace codec::json
