// CELL(info_type, [reference]): the address, row, column, contents or kind of
// one cell.
#include <string>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/provider.h"
#include "info.h"

namespace engine_formula::functions::info {

namespace {

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

// CELL(info_type, [reference])
Value cell(Args args, const CallContext& ctx) {
  auto info_type = ctx.text(args[0]);
  if (!info_type) return Value::from_error(info_type.error());
  // The reference is judged before the info type, so its error wins over an
  // unknown type.
  CellCoord target = ctx.context().cell;
  if (args.size() > 1) {
    Operand op = ctx.eval_ref(args[1]);
    const RangeRef* r = op.if_range();
    if (!r) {
      const ErrorKind* e = op.if_error();
      return Value::from_error(e ? *e : ErrorKind::Value);
    }
    target = r->top_left();
  }
  const std::string kind = ascii_lower(std::move(*info_type));
  if (kind == "address") {
    std::string out = "$" + ast::col_to_letters(target.col) + "$" + std::to_string(target.row + 1);
    return Value::from_text(std::move(out));
  }
  if (kind == "col") return Value::number(target.col + 1.0);
  if (kind == "row") return Value::number(target.row + 1.0);
  if (kind == "contents") {
    const Value& v = ctx.provider().value(target);
    if (v.is_empty()) return Value::number(0);
    return v.into_scalar();
  }
  if (kind == "type") {
    const Value& v = ctx.provider().value(target);
    if (v.is_empty()) return Value::from_text("b");
    return Value::from_text(v.scalar().is_text() ? "l" : "v");
  }
  return Value::from_error(ErrorKind::Value);
}

}  // namespace engine_formula::functions::info
