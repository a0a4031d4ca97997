// Numeric argument helpers and the Aggregator.
#include "engine_formula/functions/helpers.h"

#include <cmath>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"

namespace engine_formula {

namespace functions::helpers {

std::expected<std::vector<Value>, ErrorKind> flat_values(const CallContext& ctx, const Expr& arg) {
  auto range = ctx.range(arg);
  if (!range) return std::unexpected(range.error());
  std::vector<Value> out;
  RangeValues it = range->values();
  while (const Value* v = it.next()) out.push_back(*v);
  return out;
}

std::expected<std::vector<double>, ErrorKind> range_numbers(const CallContext& ctx,
                                                            const Expr& arg) {
  if (!arg.is<Expr::Binary>() || arg.as<Expr::Binary>()->op != BinaryOp::Union)
    return operand_numbers(ctx, ctx.eval_array(arg));
  // A union ("(B1,B2:B3)") gives the numbers of its areas in order.
  std::vector<double> out;
  for (const Expr& area : eval::areas_of(arg, ctx.provider())) {
    auto part = operand_numbers(ctx, ctx.eval_array(area));
    if (!part) return part;
    out.insert(out.end(), part->begin(), part->end());
  }
  return out;
}

std::expected<std::vector<double>, ErrorKind> operand_numbers(const CallContext& ctx,
                                                              Operand op) {
  auto range = ctx.range_of(std::move(op));
  if (!range) return std::unexpected(range.error());
  std::vector<double> out;
  RangeValues it = range->values();
  while (const Value* v = it.next_stored()) {
    if (const double* n = v->if_number()) {
      out.push_back(*n);
    } else if (const ErrorKind* e = v->if_error()) {
      return std::unexpected(*e);
    }
  }
  return out;
}

std::expected<std::vector<std::pair<double, double>>, ErrorKind> range_pairs(
    const CallContext& ctx, const Expr& first, const Expr& second) {
  auto a = flat_values(ctx, first);
  if (!a) return std::unexpected(a.error());
  auto b = flat_values(ctx, second);
  if (!b) return std::unexpected(b.error());
  if (a->size() != b->size()) return std::unexpected(ErrorKind::NA);
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const Value& x = (*a)[i];
    const Value& y = (*b)[i];
    if (const ErrorKind* e = x.if_error()) return std::unexpected(*e);
    if (const ErrorKind* e = y.if_error()) return std::unexpected(*e);
    if (x.is_number() && y.is_number()) out.emplace_back(*x.if_number(), *y.if_number());
  }
  return out;
}

}  // namespace functions::helpers

std::optional<Value> Aggregator::next() {
  for (;;) {
    while (const Value* v = current_.next_stored()) {
      if (v->is_number() || v->is_error()) return *v;
    }
    if (next_arg_ >= args_.size()) return std::nullopt;
    const Expr& arg = args_[next_arg_++];
    Operand op = ctx_->eval_array(arg);
    if (const RangeRef* r = op.if_range()) {
      // Without direct text (MODE) a reference to one cell is read as the
      // value it holds: a text there is "#VALUE!", as typed in the call.
      if (!direct_text_ && r->row_count() == 1 && r->col_count() == 1 &&
          ctx_->provider().value(CellCoord{r->sheet, r->r0, r->c0}).is_text()) {
        return Value::from_error(ErrorKind::Value);
      }
      const auto cut = clipped(*r, ctx_->provider());
      current_ = cut ? RangeValues::range(*cut, ctx_->provider()) : RangeValues();
      continue;
    }
    Value& v = *op.if_value();
    if (auto shared = v.shared_array()) {
      current_ = RangeValues::array(shared);
      continue;
    }
    if (v.is_empty()) continue;
    if (!direct_text_ && v.is_text()) return Value::from_error(ErrorKind::Value);
    auto n = value::to_number(v);
    if (!n) return Value::from_error(n.error());
    return Value::number(*n);
  }
}

}  // namespace engine_formula
