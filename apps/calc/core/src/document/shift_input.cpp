// Moving a cell's input by an offset.
#include "document/shift_input.h"

#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/transform.h"

namespace calc_core::fill {

// Zero offsets return before parsing, so the formula keeps its spelling; otherwise it is parsed,
// shifted and printed again: one row down, =A1+$B$1 becomes =A2+$B$1.
std::string shift_input(std::string_view input, std::int64_t drow, std::int64_t dcol) {
  if (drow == 0 && dcol == 0) return std::string(input);
  if (input.empty() || input.front() != '=') return std::string(input);
  auto formula = engine_formula::parser::parse(input);
  if (!formula) return std::string(input);
  return "=" + engine_formula::transform::offset_relative(*formula, drow, dcol).to_string();
}

}  // namespace calc_core::fill
