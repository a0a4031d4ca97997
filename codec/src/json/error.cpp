// The fixed failure texts of the JSON reader, each written once.
#include "codec/json/error.h"

#include <string>

#include <fmt/format.h>

#include "codec/json/value.h"
#include "codec/json/writer.h"

namespace codec::json {

// Builds the JSON reader's errors and renders them as text. The functions in `errors` fill in the
// message and leave the position empty; text() appends line and column only where a position has
// been set. The overloads taking a Value put it into words with describe() and pass these to the
// overloads taking text. Strings in describe() and unknown names are shortened by shown_prefix and
// cut_note together, which must keep the same limit.
std::string JsonError::text() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

namespace {

// A refusal quotes what it was given, but a mistyped megabyte would be
// repeated whole into every reply and log line: this much of it is shown,
// cut at a character boundary, with the full length after it.
constexpr std::size_t kQuotedPrefix = 64;

// The result is a view into `text`. When byte 64 continues a UTF-8 character, the cut moves back
// to that character's first byte: a three-byte character at bytes 63 to 65 is left out whole,
// giving 63 bytes.
std::string_view shown_prefix(std::string_view text) {
  if (text.size() <= kQuotedPrefix) return text;
  std::size_t end = kQuotedPrefix;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Empty for text shown in full, so callers can append it unconditionally. The number is the length
// of the whole text in bytes, not of the part cut off.
std::string cut_note(std::string_view text) {
  if (text.size() <= kQuotedPrefix) return {};
  return fmt::format("… ({} bytes)", text.size());
}

// A name between backticks, cut the same way.
std::string ticked(std::string_view name) {
  // The note stands outside the backticks, so it does not read as part of the name.
  return fmt::format("`{}`{}", shown_prefix(name), cut_note(name));
}

}  // namespace

std::string describe(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case ValueKind::Unsigned: return fmt::format("integer `{}`", v.as_unsigned());
    case ValueKind::Signed: return fmt::format("integer `{}`", v.as_signed());
    case ValueKind::Float: return "floating point `" + format_double(v.as_float()) + "`";
    case ValueKind::String: {
      std::string out = "string ";
      append_quoted(out, shown_prefix(v.as_string()));
      out += cut_note(v.as_string());
      return out;
    }
    case ValueKind::Array:
    // A deferred array is worded like a built one, so the message does not depend on how the array
    // was parsed.
    case ValueKind::Deferred: return "sequence";
    case ValueKind::Object: return "map";
  }
  return "value";
}

namespace errors {

JsonError invalid_type(const Value& found, std::string_view expected) {
  return invalid_type(describe(found), expected);
}

JsonError invalid_type(std::string_view found, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", found, expected), {}};
}

JsonError invalid_value(const Value& found, std::string_view expected) {
  return invalid_value(describe(found), expected);
}

JsonError invalid_value(std::string_view found, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", found, expected), {}};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
  return {fmt::format("invalid length {}, expected {}", length, expected), {}};
}

JsonError missing_field(std::string_view name) { return {fmt::format("missing field `{}`", name), {}}; }

JsonError duplicate_field(std::string_view name) { return {fmt::format("duplicate field `{}`", name), {}}; }

JsonError unknown_field(std::string_view name, std::span<const std::string_view> names) {
  // An empty list needs its own wording, because one_of would return just "one of " for it.
  if (names.empty()) return {fmt::format("unknown field {}, there are no fields", ticked(name)), {}};
  return {fmt::format("unknown field {}, expected {}", ticked(name), one_of(names)), {}};
}

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  if (names.empty()) return {fmt::format("unknown variant {}, there are no variants", ticked(name)), {}};
  return {fmt::format("unknown variant {}, expected {}", ticked(name), one_of(names)), {}};
}

JsonError custom(std::string message) { return {std::move(message), {}}; }

// Callers pass at least one name. One gives `a`, two give `a` or `b`, and three give one of `a`,
// `b`, `c`. Names are put in whole, without the cut applied to unknown ones.
std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

std::string elements_in_sequence(std::size_t count) {
  return count == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", count);
}

// Zero takes the plural as well: "tuple" with 0 gives "tuple with 0 elements", with 1 "tuple with
// 1 element".
std::string with_elements(std::string_view what, std::size_t count) {
  return count == 1 ? fmt::format("{} with 1 element", what) : fmt::format("{} with {} elements", what, count);
}

}  // namespace errors
}  // namespace codec::json
