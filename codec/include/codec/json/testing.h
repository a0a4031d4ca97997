// Test support for JSON forms (include from tests only; needs GoogleTest): one
// input read straight from text and from a buffered value, each mode's result
// shown as the written form of what was read or the error message.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "codec/json.h"

namespace codec::json::testing {

// The written form of what was read, or "error: " and the message. Faults
// found while reading text say where they are; buffered ones cannot.
template <class T>
std::string read_as(std::string_view input, bool buffered) {
  std::expected<T, JsonError> r;
  if (buffered) {
    auto tree = parse(input);
    if (!tree) return "parse error: " + tree.error().message;
    r = read_value<T>(*tree);
  } else {
    r = read<T>(input);
  }
  if (!r) {
    EXPECT_EQ(r.error().position.has_value(), !buffered) << input;
    return "error: " + r.error().message;
  }
  auto written = write(*r);
  if (!written) return "write error: " + written.error().message;
  return *written;
}

using Runner = std::string (*)(std::string_view, bool);

// One row of a table: the reader to use, the input, and what each mode gives.
struct ModeCase {
  Runner run;
  std::string_view input;
  std::string_view from_text;
  std::string_view from_buffer;  // empty: same as from_text
};

inline void expect_both_modes(std::span<const ModeCase> cases) {
  for (const ModeCase& c : cases) {
    const std::string_view buffered = c.from_buffer.empty() ? c.from_text : c.from_buffer;
    EXPECT_EQ(c.run(c.input, false), c.from_text) << "from text: " << c.input;
    EXPECT_EQ(c.run(c.input, true), buffered) << "from a buffered value: " << c.input;
  }
}

}  // namespace codec::json::testing
