// Typed entry: what typing a text into a cell stores, and the number format
// the cell gains so that a typed date, percentage or currency amount (or a
// formula doing arithmetic on one formatted cell) keeps looking as typed.
#include <vector>

#include "document/handlers/cell_family.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/parser/parser.h"

namespace calc_core::handlers::detail {
namespace {

using engine_formula::BinaryOp;
using engine_formula::Expr;
using engine_formula::UnaryOp;

struct Operand {
  const engine_formula::OptionalName* sheet = nullptr;  // as written; none: the formula's own
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// Collects the single-cell operands left to right; false for anything but
// numbers, single-cell references, unary plus and minus and arithmetic.
bool collect_operands(const Expr& e, std::vector<Operand>& out) {
  if (e.is<Expr::Number>()) return true;
  if (const auto* ref = e.as<engine_formula::Reference>()) {
    const auto* cell = std::get_if<engine_formula::RangeKind::Cell>(&ref->kind.shape);
    if (!cell) return false;
    out.push_back(Operand{&ref->sheet, cell->cell.row, cell->cell.col});
    return true;
  }
  if (const auto* u = e.as<Expr::Unary>())
    return (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus) && collect_operands(*u->operand, out);
  if (const auto* b = e.as<Expr::Binary>()) {
    switch (b->op) {
      case BinaryOp::Add:
      case BinaryOp::Sub:
      case BinaryOp::Mul:
      case BinaryOp::Div:
      case BinaryOp::Pow:
        return collect_operands(*b->left, out) && collect_operands(*b->right, out);
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

bool is_general(const std::optional<std::string>& code) noexcept {
  return engine_formula::engine::is_general_code(code);
}

std::optional<std::string> inherited_format(const Workbook& workbook, SheetId sheet, const Expr& formula) {
  std::vector<Operand> operands;
  if (!collect_operands(formula, operands)) return std::nullopt;
  for (const Operand& o : operands) {
    std::optional<SheetId> on = sheet;
    if (*o.sheet) on = workbook.sheet_id(**o.sheet);
    if (!on) continue;
    const auto& code = workbook.style(CellCoord{*on, o.row, o.col}).number_format;
    if (!is_general(code)) return code;
  }
  return std::nullopt;
}

TypedEntry typed_entry(const Workbook& workbook, const CellCoord& cell, std::string_view text) {
  const std::optional<std::string>& code = workbook.style(cell).number_format;
  if (text.starts_with('=')) {
    TypedEntry out{std::string(text), std::nullopt};
    if (!is_general(code)) return out;
    if (auto parsed = engine_formula::parser::parse(text)) out.number_format = inherited_format(workbook, cell.sheet, *parsed);
    return out;
  }
  auto typed = engine_formula::engine::typed_constant(text, code);
  TypedEntry out{std::move(typed.input), std::nullopt};
  if (typed.number_format) out.number_format = std::string(*typed.number_format);
  return out;
}

}  // namespace calc_core::handlers::detail
