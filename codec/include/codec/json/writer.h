// codec::json::Writer: streams compact JSON into one string buffer with the
// program's fixed forms: shortest round-trip numbers (1.0, 1e16, 1.5e-7),
// non-finite numbers as null, and the minimal escape set for strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/error.h"

namespace codec::json {

class Value;

// Writes tokens into a caller's buffer, placing the commas itself. A custom
// codec that cannot write its value calls fail(); the first failure is kept
// and the whole write reports it.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void null();
  void boolean(bool b);
  void integer(std::int64_t i);
  void unsigned_integer(std::uint64_t u);
  // Shortest text that reads back to the same double; non-finite as null.
  void number(double d);
  // The shortest text that reads back to the same float (1.1f is "1.1").
  void number_f32(float f);
  void string(std::string_view s);
  void begin_object();
  // A member name; the member's value follows with the next write.
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();
  // A whole value tree, members in their stored order.
  void value(const Value& v);

  void fail(JsonError error);
  [[nodiscard]] bool failed() const noexcept { return error_.has_value(); }
  [[nodiscard]] const std::optional<JsonError>& error() const noexcept { return error_; }
  [[nodiscard]] std::string& buffer() noexcept { return out_; }

 private:
  void separate();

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

}  // namespace codec::json
