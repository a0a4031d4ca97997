// Typed entry: what typing a text into a cell stores, and the number format
// the cell gains so that a typed date, percentage or currency amount (or a
// formula doing arithmetic on one formatted cell) keeps looking as typed.
#include <vector>

#include "document/handlers/cell_family.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/numfmt/entry.h"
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

bool is_text_format(const std::optional<std::string>& code) { return code && *code == "@"; }

}  // namespace

bool is_general(const std::optional<std::string>& code) noexcept {
  if (!code) return true;
  constexpr std::string_view kGeneral = "general";
  if (code->size() != kGeneral.size()) return false;
  for (std::size_t i = 0; i < kGeneral.size(); ++i) {
    char c = (*code)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kGeneral[i]) return false;
  }
  return true;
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
  TypedEntry out{std::string(text), std::nullopt};
  if (text.empty() || text.front() == '\'') return out;
  if (text.front() == '=') {
    if (!is_general(code)) return out;
    if (auto parsed = engine_formula::parser::parse(text)) out.number_format = inherited_format(workbook, cell.sheet, *parsed);
    return out;
  }
  if (is_text_format(code)) {
    // A text cell keeps the typed characters as text.
    auto content = engine_formula::engine::parse_input(text);
    const engine_formula::Value* value = content ? content->if_value() : nullptr;
    const bool is_text = value && value->is_text();
    if (!is_text) out.input = "'" + out.input;
    return out;
  }
  if (is_general(code))
    if (auto recognized = engine_formula::entry::recognize(text); recognized && recognized->format)
      out.number_format = std::string(*recognized->format);
  return out;
}

}  // namespace calc_core::handlers::detail
