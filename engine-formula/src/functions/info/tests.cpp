// The IS tests, N, T, TYPE and NA.
#include <cmath>

#include "info.h"
#include "engine_formula/eval/provider.h"

namespace engine_formula::functions::info {

namespace {

template <class Test>
Value is_kind(Args args, const CallContext& ctx, Test test) {
  return Value::from_bool(test(ctx.scalar(args[0])));
}

bool is_na(const Value& v) {
  const ErrorKind* e = v.if_error();
  return e && *e == ErrorKind::NA;
}

// The integer part's remainder by 2, or the error the argument gives.
std::expected<bool, ErrorKind> is_even_number(const Expr& arg, const CallContext& ctx) {
  const Value v = ctx.scalar(arg);
  if (v.is_bool()) return std::unexpected(ErrorKind::Value);
  auto n = value::to_number(v);
  if (!n) return std::unexpected(n.error());
  return std::fmod(std::trunc(*n), 2.0) == 0;
}

}  // namespace

// NA()
Value na(Args, const CallContext&) { return Value::from_error(ErrorKind::NA); }

// ISERROR(value)
Value iserror(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return v.is_error(); });
}

// ISBLANK(value)
Value isblank(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return v.is_empty(); });
}

// ISNUMBER(value)
Value isnumber(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return v.is_number(); });
}

// ISTEXT(value)
Value istext(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return v.is_text(); });
}

// ISNA(value)
Value isna(Args args, const CallContext& ctx) { return is_kind(args, ctx, is_na); }

// ISLOGICAL(value)
Value islogical(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return v.is_bool(); });
}

// ISNONTEXT(value)
Value isnontext(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return !v.is_text(); });
}

// ISERR(value)
Value iserr(Args args, const CallContext& ctx) {
  return is_kind(args, ctx, [](const Value& v) { return v.is_error() && !is_na(v); });
}

// ISREF(value)
Value isref(Args args, const CallContext& ctx) {
  return Value::from_bool(ctx.eval_ref(args[0]).is_range());
}

// ISEVEN(number)
Value iseven(Args args, const CallContext& ctx) {
  auto even = is_even_number(args[0], ctx);
  if (!even) return Value::from_error(even.error());
  return Value::from_bool(*even);
}

// ISODD(number)
Value isodd(Args args, const CallContext& ctx) {
  auto even = is_even_number(args[0], ctx);
  if (!even) return Value::from_error(even.error());
  return Value::from_bool(!*even);
}

// N(value)
Value n(Args args, const CallContext& ctx) {
  Value v = ctx.scalar(args[0]);
  if (v.is_number() || v.is_error()) return v;
  if (const bool* b = v.if_bool()) return Value::number(*b ? 1 : 0);
  return Value::number(0);
}

// T(value)
Value t(Args args, const CallContext& ctx) {
  Value v = ctx.scalar(args[0]);
  if (v.is_text() || v.is_error()) return v;
  return Value::from_text("");
}

// TYPE(value)
Value type(Args args, const CallContext& ctx) {
  Operand op = ctx.eval(args[0]);
  const Value* v = op.if_value();
  if (const RangeRef* r = op.if_range()) {
    if (r->cell_count() > 1) return Value::number(64);
    v = &ctx.provider().value(r->top_left());
  }
  switch (v->kind()) {
    case ValueKind::Empty:
    case ValueKind::Number: return Value::number(1);
    case ValueKind::Text: return Value::number(2);
    case ValueKind::Bool: return Value::number(4);
    case ValueKind::Error: return Value::number(16);
    case ValueKind::Array: return Value::number(64);
  }
  std::unreachable();
}

}  // namespace engine_formula::functions::info
