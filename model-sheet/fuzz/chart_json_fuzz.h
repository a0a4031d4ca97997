// The sheet-chart fuzz target's round trip, shared by its two units: the
// whole chart's readers and writers are instantiated in a unit of their own
// (chart_json_fuzz_chart.cpp), apart from the workbook the other unit builds.
#pragma once

#include <cstdlib>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "codec/json.h"

namespace chart_json_fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// Reads T straight from text and from a buffered value, compares the two,
// writes what was read back and reads it again: the second text must equal
// the first rewrite. Gives what the text read, if it read.
template <class T>
std::optional<T> exercise(std::string_view text, const codec::json::Value* tree) {
  namespace cj = codec::json;
  auto from_text = cj::read<T>(text);
  std::expected<T, cj::JsonError> from_buffer = std::unexpected(cj::JsonError{});
  if (tree) from_buffer = cj::read_value<T>(*tree);
  if (!from_text) return std::nullopt;
  check(from_buffer.has_value() && *from_buffer == *from_text);
  auto written = cj::write(*from_text);
  check(written.has_value());
  auto again = cj::read<T>(*written);
  check(again.has_value());
  auto rewritten = cj::write(*again);
  check(rewritten.has_value() && *rewritten == *written);
  return std::move(*from_text);
}

// exercise() of a whole chart (core_model::chart::Chart).
void exercise_chart(std::string_view text, const codec::json::Value* tree);

}  // namespace chart_json_fuzz
