// Defined names as the workbook model lists them: the engine's entry (name,
// scope, formula text) joined with what only the workbook keeps (comment,
// hidden flag, built-in kind), the reserved built-in names with their file
// names, and the text helpers that build absolute references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/record.h"
#include "engine_formula/engine/names.h"

namespace model_sheet {

using engine_formula::NameScope;

// The names the file format reserves; each is a sheet-scoped name whose text
// is the file name without "_xlnm.".
enum class BuiltinName : std::uint8_t {
  PrintArea,
  PrintTitles,
  Criteria,
  Extract,
  ConsolidateArea,
  SheetTitle,
};

constexpr auto json_description(codec::json::type_t<BuiltinName>) {
  return codec::json::enumeration<BuiltinName>("BuiltinName", "printArea", "printTitles",
                                               "criteria", "extract", "consolidateArea",
                                               "sheetTitle");
}

// What the workbook keeps beside the engine's entry. An entry exists only
// while it carries something (a comment, the hidden flag or a kind).
struct NameMeta {
  std::optional<std::string> comment;
  bool hidden = false;
  std::optional<BuiltinName> builtin;
  friend bool operator==(const NameMeta&, const NameMeta&) = default;
};

struct DefinedName {
  std::string name;
  NameScope scope;
  std::string refers_to;  // without a leading "="
  std::optional<std::string> comment;
  bool hidden = false;
  std::optional<BuiltinName> builtin;

  // One leading "=" of `refers_to` is dropped; no comment, not hidden, no kind.
  static DefinedName make(std::string_view name, NameScope scope, std::string_view refers_to);
  friend bool operator==(const DefinedName&, const DefinedName&) = default;
};

namespace names {

// The defined name's text of a kind ("Print_Area"), and its file name
// ("_xlnm.Print_Area").
std::string_view builtin_text(BuiltinName kind) noexcept;
std::string file_name(BuiltinName kind);
// The kind whose file name equals the whole text, ASCII case ignored.
std::optional<BuiltinName> from_file_name(std::string_view text) noexcept;

// "Data!", or "'Q1 Plan'!" with inner quotes doubled when the name needs
// quotes in formula text.
std::string sheet_prefix(std::string_view sheet_name);
// Absolute area text of a 0-based inclusive rectangle: "$3:$7" (whole rows,
// tested first), "$B:$D" (whole columns), "$B$3", "$B$3:$D$7".
std::string abs_area(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1);

}  // namespace names
}  // namespace model_sheet
