// Free functions of the engine that need no engine: typed text to cell
// content, the change test of recalculation, the function-flag walks over a
// formula tree and the sheets a 3-D span covers.
#pragma once

#include <bit>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/parse_error.h"
#include "engine_formula/engine/cell_content.h"
#include "engine_formula/graph/dependency_graph.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {

class FunctionRegistry;
class Sheet;

namespace engine {

// Typed text to content, first rule that applies: "" empty; "'x" the text x;
// "=…" a formula (the parse error is the failure); true/false in any ASCII
// case; an error literal; text with Unicode white space at either end stays
// text; a plain number; a recognised everyday number, date or time; else text.
[[nodiscard]] std::expected<CellContent, ParseError> parse_input(std::string_view text);

// What typing a constant stores in a cell whose number format is `code`
// (none is General), as every door that enters typed text uses it: the
// input for parse_input, which under the text format "@" gains a leading "'"
// when it would read as anything but text; and, under General, the number
// format of the everyday form the text is recognised in ("7%" 0%, "$5" a
// currency code, "1/5/2024" m/d/yyyy, "13:30" h:mm), none otherwise. A text
// starting with "=" is left as it is with no format: a formula's format comes
// from its operands, which only the caller can read.
struct TypedConstant {
  std::string input;
  std::optional<std::string_view> number_format;
};
[[nodiscard]] TypedConstant typed_constant(std::string_view text, const std::optional<std::string>& code);

// A number-format code that counts as General: none, or "General" in any
// ASCII case.
[[nodiscard]] bool is_general_code(const std::optional<std::string>& code) noexcept;

// A formula typed as plain text of numbers and cells ("=A1+1") as a formula
// of its relative form's shared program in `programs`, written at (row,
// col), without a tree: only when the program printed there is exactly
// `text`. None for any other text (parse_input reads it).
std::optional<CellContent> plain_formula_input(std::string_view text, std::uint32_t row,
                                               std::uint32_t col, eval::ProgramTable& programs);

// The precedent list of steps run at their base on `sheet`, as
// graph::precedents_of gives it for their tree: each cell once, in the order
// the steps read them. Only for printable steps (numbers, cells, "+ - * /").
void step_precedents(const eval::StepsAt& at, SheetId sheet, std::vector<Precedent>& out);
// The same as the cells alone (every precedent of such steps is a cell).
void step_precedents(const eval::StepsAt& at, SheetId sheet, std::vector<CellCoord>& out);

// Change detection: numbers by bit pattern (0 and -0 differ), otherwise the
// same variant with equal payloads; arrays element by element with ordinary
// equality. Inline: every formula's result is checked this way.
inline bool same_value(const Value& a, const Value& b) noexcept {
  const double* x = a.if_number();
  const double* y = b.if_number();
  if (x && y) return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(*y);
  return a == b;
}

// Whether the tree calls, at any depth, a registered function with the flag
// set. Unknown function names add nothing.
bool is_volatile(const Expr& formula, const FunctionRegistry& registry);
bool reads_row_visibility(const Expr& formula, const FunctionRegistry& registry);

// Whether the tree holds a defined name, a sheet-qualified name or a
// structured reference anywhere (such formulas are expanded before they are
// registered).
bool uses_names(const Expr& formula);

// The names of the live sheets from `first` to `last` in tab order, the ends
// found case-insensitively among the sheets that are not removed and given in
// either order; none when an end names no live sheet in the order. A span
// over the sheets of another workbook ("[1]Jan" to "Mar", the last end named
// with or without its "[1]") covers that workbook's sheets between the two
// in its own order.
std::optional<std::vector<std::string>> span_names(std::span<const Sheet> sheets,
                                                   std::span<const SheetId> sheet_order,
                                                   std::string_view first, std::string_view last);

}  // namespace engine
}  // namespace engine_formula
