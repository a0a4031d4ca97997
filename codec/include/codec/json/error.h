// codec::json::JsonError: the one failure type of JSON parsing, record reading
// and writing, with the exact texts the protocol promises ("missing field `x`",
// "invalid type: integer `5`, expected a string", "... at line 1 column 7").
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codec::json {

class Value;

// A place in a JSON text: the line counts from 1, the column counts bytes from
// the start of that line (column 0 is "before the first byte").
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// A failure: its description and, for faults found while reading straight
// from text, where it lies.
struct JsonError {
  std::string message;
  std::optional<Position> position;
  // Set when enclosing readers must not add a position (faults in members
  // that a reader took in whole before reading them, as the request reader
  // reports them).
  bool keep_unpositioned = false;

  // The description, followed by " at line L column C" when there is a
  // position: the form every caller shows to users.
  [[nodiscard]] std::string text() const;
};

using Status = std::expected<void, JsonError>;

// Builders for the fixed texts, so each wording is written once. `expected`
// is the expectation text of the target type ("u32", "a sequence",
// "struct CellRect", "internally tagged enum Request").
namespace errors {

// "invalid type: {describe(found)}, expected {expected}"
[[nodiscard]] JsonError invalid_type(const Value& found, std::string_view expected);
// The same with an already written description ("sequence", "map", ...).
[[nodiscard]] JsonError invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {describe(found)}, expected {expected}"
[[nodiscard]] JsonError invalid_value(const Value& found, std::string_view expected);
[[nodiscard]] JsonError invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
[[nodiscard]] JsonError invalid_length(std::size_t length, std::string_view expected);
// "missing field `{name}`"
[[nodiscard]] JsonError missing_field(std::string_view name);
// "duplicate field `{name}`"
[[nodiscard]] JsonError duplicate_field(std::string_view name);
// "unknown field `{name}`, expected {one_of(names)}" ("there are no fields"
// when the record has none).
[[nodiscard]] JsonError unknown_field(std::string_view name, std::span<const std::string_view> names);
// "unknown variant `{name}`, expected {one_of(names)}" ("there are no
// variants" when the list is empty).
[[nodiscard]] JsonError unknown_variant(std::string_view name, std::span<const std::string_view> names);
// Any other text, unchanged (for example a record's own check).
[[nodiscard]] JsonError custom(std::string message);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string one_of(std::span<const std::string_view> names);
// "{count} elements in sequence" ("1 element in sequence").
[[nodiscard]] std::string elements_in_sequence(std::size_t count);
// "{what} with {count} elements" ("with 1 element").
[[nodiscard]] std::string with_elements(std::string_view what, std::size_t count);

}  // namespace errors

// How a message names a JSON value: "null", "boolean `true`", "integer `5`",
// "integer `-5`", "floating point `1.5`", "string \"a\\\"b\"", "sequence", "map".
[[nodiscard]] std::string describe(const Value& value);

}  // namespace codec::json
