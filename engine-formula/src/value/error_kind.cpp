// The texts of the worksheet errors, written once.
#include "engine_formula/value/error_kind.h"

#include <array>

#include <fmt/format.h>

namespace engine_formula {
namespace {

// Keeps the display text and debug name of each worksheet error in one table and searches it in
// both directions. From kind to text, the enum value is the row index; from text to kind, the
// index of the matching row is cast back to the enum. The rows must therefore stand in the order
// of ErrorKind.
struct ErrorRow {
  std::string_view text;
  std::string_view debug;
};

constexpr std::array<ErrorRow, kErrorKindCount> kErrors = {{
    {"#NULL!", "Null"},
    {"#DIV/0!", "Div0"},
    {"#VALUE!", "Value"},
    {"#REF!", "Ref"},
    {"#NAME?", "Name"},
    {"#NUM!", "Num"},
    {"#N/A", "NA"},
    {"#SPILL!", "Spill"},
    {"#CALC!", "Calc"},
}};

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  // Equal sizes also keep b[i] in range, since the loop is bounded by a alone.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace

std::string_view error_text(ErrorKind kind) noexcept {
  return kErrors[static_cast<std::size_t>(kind)].text;
}

std::string_view error_debug_name(ErrorKind kind) noexcept {
  return kErrors[static_cast<std::size_t>(kind)].debug;
}

std::optional<ErrorKind> error_kind_of(std::string_view text) noexcept {
  // Every error's text begins with "#".
  if (text.empty() || text.front() != '#') return std::nullopt;
  // The whole text has to match: "#n/a" is found, "#REF!A1" is not.
  for (std::size_t i = 0; i < kErrors.size(); ++i)
    if (equals_ascii_ci(text, kErrors[i].text)) return static_cast<ErrorKind>(i);
  return std::nullopt;
}

std::expected<ErrorKind, std::string> error_from_str(std::string_view text) {
  if (auto kind = error_kind_of(text)) return *kind;
  return std::unexpected(fmt::format("unknown error literal `{}`", text));
}

}  // namespace engine_formula
