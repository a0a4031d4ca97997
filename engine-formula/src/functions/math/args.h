// Argument reading shared by the scalar math functions: omitted optional
// arguments, one and two number arguments, and results with positive zero.
#pragma once

#include <cstddef>
#include <expected>

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/function.h"
#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/text.h"
#include "functions/args.h"

namespace engine_formula::functions::math {

using functions::is_omitted;
using functions::number_or;
using functions::number_result;

// A value as the rounding functions and EXP read a number: like
// value::to_number, except that a text with leading or trailing spaces
// converts only when it is a number in one of the typed forms (" 10 ",
// " $1,000 ", " €100 "); a spaced date or time text (" 2024-01-10 ") is
// "#VALUE!", as the stored workbooks show.
inline std::expected<double, ErrorKind> unspaced_number(const Value& v) {
  if (const std::string* t = v.scalar().if_text()) {
    const std::string_view trimmed = value::trim_ascii(*t);
    if (trimmed.size() != t->size() && !value::parse_number_text(trimmed) && !entry::number(trimmed))
      return std::unexpected(ErrorKind::Value);
  }
  return value::to_number(v);
}

inline std::expected<double, ErrorKind> unspaced_number(const Expr& arg, const CallContext& ctx) {
  return unspaced_number(ctx.scalar(arg));
}

// The number at `index`, or `fallback` when omitted, read by unspaced_number.
inline std::expected<double, ErrorKind> unspaced_or(Args args, std::size_t index,
                                                    const CallContext& ctx, double fallback) {
  if (is_omitted(args, index, ctx)) return fallback;
  return unspaced_number(args[index], ctx);
}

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
