// SQRT, SQRTPI, POWER, EXP, LN, LOG, LOG10, PI, the trigonometric and
// hyperbolic functions, DEGREES and RADIANS. Each reads its numbers left to
// right; a result that is not finite is "#NUM!".
#include "powers.h"

#include <cmath>

#include "args.h"

namespace engine_formula::functions::math {

namespace {

constexpr double kPi = 3.141592653589793;

template <class Op>
Value unary(Args args, const CallContext& ctx, Op op) {
  return map1(args, ctx, [&](double x) { return number_result(op(x)); });
}

}  // namespace

// SQRT(number)
Value sqrt(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    if (x < 0) return Value::from_error(ErrorKind::Num);
    return number_result(std::sqrt(x));
  });
}

// SQRTPI(number)
Value sqrtpi(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    if (x < 0) return Value::from_error(ErrorKind::Num);
    return number_result(std::sqrt(x * kPi));
  });
}

// POWER(number, power): a negative base needs a whole power; 0^0 is "#NUM!".
Value power(Args args, const CallContext& ctx) {
  return map2(args, ctx, [](double x, double p) {
    if (x != 0) {
      if (x < 0 && p - std::trunc(p) != 0) return Value::from_error(ErrorKind::Num);
      return number_result(std::pow(x, p));
    }
    if (p == 0) return Value::from_error(ErrorKind::Num);
    if (p < 0) return Value::from_error(ErrorKind::Div0);
    return number_result(0);
  });
}

// EXP(number)
Value exp(Args args, const CallContext& ctx) {
  // A spaced date text is refused here, as in the rounding functions.
  auto x = unspaced_number(args[0], ctx);
  if (!x) return Value::from_error(x.error());
  return number_result(std::exp(*x));
}

// LN(number)
Value ln(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    if (x <= 0) return Value::from_error(ErrorKind::Num);
    return number_result(std::log(x));
  });
}

// LOG(number, [base]): the base is read before any check; the 15-digit
// rounding makes LOG(125, 5) exactly 3.
Value log(Args args, const CallContext& ctx) {
  auto x = ctx.number(args[0]);
  if (!x) return Value::from_error(x.error());
  auto base = number_or(args, 1, ctx, 10);
  if (!base) return Value::from_error(base.error());
  if (*x <= 0 || *base <= 0) return Value::from_error(ErrorKind::Num);
  if (*base == 1) return Value::from_error(ErrorKind::Div0);
  const double r = *base == 10 ? std::log10(*x) : std::log(*x) / std::log(*base);
  return number_result(value::round_15(r));
}

// LOG10(number)
Value log10(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    if (x <= 0) return Value::from_error(ErrorKind::Num);
    return number_result(value::round_15(std::log10(x)));
  });
}

// PI()
Value pi(Args, const CallContext&) { return Value::number(kPi); }

// SIN(number)
Value sin(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::sin(x); });
}

// COS(number)
Value cos(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::cos(x); });
}

// TAN(number)
Value tan(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::tan(x); });
}

// ASIN(number)
Value asin(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    if (std::fabs(x) > 1) return Value::from_error(ErrorKind::Num);
    return number_result(std::asin(x));
  });
}

// ACOS(number)
Value acos(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    if (std::fabs(x) > 1) return Value::from_error(ErrorKind::Num);
    return number_result(std::acos(x));
  });
}

// ATAN(number)
Value atan(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::atan(x); });
}

// ATAN2(x_num, y_num): the x coordinate comes first, unlike the C library.
Value atan2(Args args, const CallContext& ctx) {
  return map2(args, ctx, [](double x, double y) {
    if (x == 0 && y == 0) return Value::from_error(ErrorKind::Div0);
    return number_result(std::atan2(y, x));
  });
}

// SINH(number)
Value sinh(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::sinh(x); });
}

// COSH(number)
Value cosh(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::cosh(x); });
}

// TANH(number)
Value tanh(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return std::tanh(x); });
}

// DEGREES(angle)
Value degrees(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return x * 57.29577951308232; });
}

// RADIANS(angle)
Value radians(Args args, const CallContext& ctx) {
  return unary(args, ctx, [](double x) { return x * 0.017453292519943295; });
}

}  // namespace engine_formula::functions::math
