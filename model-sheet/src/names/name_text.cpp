// Defined-name records and the text helpers around them: the built-in kinds
// with their file names, the sheet prefix and absolute area texts that tools
// write into name formulas.
#include "model_sheet/names/names.h"

#include <array>
#include <charconv>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/text.h"

namespace model_sheet {

namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

// Translates built-in name kinds to their file spellings and back through one table, and writes
// cell areas as absolute text. Rows and columns come in zero-based and the helpers turn them into
// sheet notation, so callers pass grid coordinates unchanged. The corners of an area are written
// in the order given.
constexpr std::string_view kFilePrefix = "_xlnm.";

struct BuiltinRow {
  BuiltinName kind;
  std::string_view text;
};

// Both directions read this table. A kind without a row here gets empty text from builtin_text,
// and file_name then returns the bare prefix.
constexpr std::array<BuiltinRow, 6> kBuiltins = {{
    {BuiltinName::PrintArea, "Print_Area"},
    {BuiltinName::PrintTitles, "Print_Titles"},
    {BuiltinName::Criteria, "Criteria"},
    {BuiltinName::Extract, "Extract"},
    {BuiltinName::ConsolidateArea, "Consolidate_Area"},
    {BuiltinName::SheetTitle, "Sheet_Title"},
}};

// Row numbers are written from 64 bits: a caller's row of 2^32 - 1 must not
// wrap to "$0".
void append_row(std::string& out, std::uint32_t row) {
  // The largest value, 2^32, has ten digits, so the conversion cannot run out of room and its
  // error code can be ignored.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::uint64_t{row} + 1);
  (void)ec;
  out.append(buf, end);
}

void append_cell(std::string& out, std::uint32_t row, std::uint32_t col) {
  out += '$';
  engine_formula::ast::append_col_letters(out, col);
  out += '$';
  append_row(out, row);
}

}  // namespace

// One leading "=" is dropped and no more: "==A1" is kept as "=A1".
DefinedName DefinedName::make(std::string_view name, NameScope scope, std::string_view refers_to) {
  if (refers_to.starts_with('=')) refers_to.remove_prefix(1);
  DefinedName out;
  out.name = std::string(name);
  out.scope = scope;
  out.refers_to = std::string(refers_to);
  return out;
}

namespace names {

std::string_view builtin_text(BuiltinName kind) noexcept {
  for (const BuiltinRow& row : kBuiltins) {
    if (row.kind == kind) return row.text;
  }
  return {};
}

std::string file_name(BuiltinName kind) {
  std::string out(kFilePrefix);
  out += builtin_text(kind);
  return out;
}

std::optional<BuiltinName> from_file_name(std::string_view text) noexcept {
  // Text no longer than the prefix names no kind, and past this test both substr calls stay in
  // range.
  if (text.size() <= kFilePrefix.size()) return std::nullopt;
  if (!engine_formula::value::ascii_ieq(text.substr(0, kFilePrefix.size()), kFilePrefix)) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(kFilePrefix.size());
  for (const BuiltinRow& row : kBuiltins) {
    if (engine_formula::value::ascii_ieq(rest, row.text)) return row.kind;
  }
  return std::nullopt;
}

std::string sheet_prefix(std::string_view sheet_name) {
  std::string out;
  engine_formula::ast::append_sheet_prefix(out, sheet_name);
  return out;
}

std::string abs_area(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  std::string out;
  // Full width is tested first, so an area covering the whole grid is written as rows, not
  // columns. Rows 2 to 4 at full width give "$3:$5".
  if (c0 == 0 && c1 == LAST_COL) {
    out += '$';
    append_row(out, r0);
    out += ":$";
    append_row(out, r1);
  } else if (r0 == 0 && r1 == LAST_ROW) {
    out += '$';
    engine_formula::ast::append_col_letters(out, c0);
    out += ":$";
    engine_formula::ast::append_col_letters(out, c1);
  } else {
    append_cell(out, r0, c0);
    // One cell is written once: row 4, column 0 gives "$A$5", not "$A$5:$A$5".
    if (r0 != r1 || c0 != c1) {
      out += ':';
      append_cell(out, r1, c1);
    }
  }
  return out;
}

}  // namespace names
}  // namespace model_sheet
