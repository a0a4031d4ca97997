// Argument reading shared by the scalar math functions: omitted optional
// arguments, one and two number arguments, and results with positive zero.
#pragma once

#include <cstddef>
#include <expected>

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/function.h"
#include "functions/args.h"

namespace engine_formula::functions::math {

using functions::is_omitted;
using functions::number_or;
using functions::number_result;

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
