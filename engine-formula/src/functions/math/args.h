// Argument reading shared by the scalar math functions: omitted optional
// arguments, one and two number arguments, and results with positive zero.
#pragma once

#include <cstddef>
#include <expected>

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

// An optional argument left out of the call or written empty, as in TRUNC(A1,);
// a bound operand (a lifted call) is never omitted.
inline bool is_omitted(Args args, std::size_t index, const CallContext& ctx) {
  if (index >= args.size()) return true;
  return args[index].is<Expr::Missing>() && ctx.bound_operand(args[index]) == nullptr;
}

// The number at `index`, or `fallback` without evaluating when it is omitted.
inline std::expected<double, ErrorKind> number_or(Args args, std::size_t index,
                                                  const CallContext& ctx, double fallback) {
  if (is_omitted(args, index, ctx)) return fallback;
  return ctx.number(args[index]);
}

// A Number for x with any negative zero made positive; "#NUM!" when x is not
// finite.
inline Value number_result(double x) noexcept { return Value::number(x + 0.0); }

// The first argument as a number, then `op` on it; an argument error is the
// result.
template <class Op>
Value map1(Args args, const CallContext& ctx, Op op) {
  auto x = ctx.number(args[0]);
  if (!x) return Value::from_error(x.error());
  return op(*x);
}

// The first two arguments as numbers, left to right (the second is not
// evaluated after an error in the first), then `op` on both. Arrays are not
// broadcast here: the engine lifts these functions element by element.
template <class Op>
Value map2(Args args, const CallContext& ctx, Op op) {
  auto x = ctx.number(args[0]);
  if (!x) return Value::from_error(x.error());
  auto y = ctx.number(args[1]);
  if (!y) return Value::from_error(y.error());
  return op(*x, *y);
}

}  // namespace engine_formula::functions::math
