// ROUND, ROUNDUP, ROUNDDOWN, TRUNC, INT, MOD, QUOTIENT, MROUND, CEILING,
// FLOOR, CEILING.MATH, FLOOR.MATH, EVEN, ODD, ABS and SIGN. Every quotient by a
// scale or a multiple is first rounded to 15 significant digits, so that noise
// such as 1.005 * 100 = 100.49999999999999 does not decide the result.
#include "rounding.h"

#include <cmath>

#include "args.h"
#include "engine_formula/eval/evaluator.h"

namespace engine_formula::functions::math {

namespace {

using value::round_15;

enum class Step { HalfAway, Up, Down };

// 10^e by square-and-multiply: exact up to 10^22 and the same on every
// platform, unlike a general pow.
double pow10_int(unsigned e) noexcept {
  double result = 1;
  double base = 10;
  while (e != 0) {
    if (e & 1U) result *= base;
    base *= base;
    e >>= 1;
  }
  return result;
}

double round_magnitude(double a, Step step) noexcept {
  switch (step) {
    case Step::HalfAway:
      return a - std::trunc(a) >= 0.5 ? std::floor(a) + 1 : std::floor(a);
    case Step::Up:
      return std::ceil(a);
    case Step::Down:
      return std::floor(a);
  }
  return a;
}

// x rounded to `digits` decimals (negative: to tens, hundreds, ...).
double round_digits(double x, double digits, Step step) noexcept {
  const double t = std::trunc(digits);
  if (t > 300) return x;
  if (t < -300) return 0;
  const double g = pow10_int(static_cast<unsigned>(std::fabs(t)));
  const double s = round_15(t >= 0 ? x * g : x / g);
  double r = std::copysign(round_magnitude(std::fabs(s), step), s);
  r = t >= 0 ? r / g : r * g;
  if (r == 0) return 0;
  return round_15(r);
}

Value digit_rounding(Args args, const CallContext& ctx, Step step) {
  auto x = ctx.number(args[0]);
  if (!x) return Value::from_error(x.error());
  auto d = number_or(args, 1, ctx, 0);
  if (!d) return Value::from_error(d.error());
  return number_result(round_digits(*x, *d, step));
}

bool opposite_signs(double a, double b) noexcept { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// The two numbers of CEILING and FLOOR, left to right, read by
// unspaced_number.
template <class Op>
Value unspaced2(Args args, const CallContext& ctx, Op op) {
  auto x = unspaced_number(args[0], ctx);
  if (!x) return Value::from_error(x.error());
  auto y = unspaced_number(args[1], ctx);
  if (!y) return Value::from_error(y.error());
  return op(*x, *y);
}

// The number of INT and TRUNC: a boolean written in the formula is "#VALUE!"
// while one read from a cell converts (the stored workbooks show INT(TRUE)
// refused and INT(A1) = 1 for A1 = TRUE); an argument left out is "#N/A".
std::expected<double, ErrorKind> integer_part_number(Args args, const CallContext& ctx) {
  if (is_omitted(args, 0, ctx)) return std::unexpected(ErrorKind::NA);
  const Operand op = ctx.eval(args[0]);
  const bool from_cell = op.if_range() != nullptr;
  const Value v = eval::scalar(op, ctx.context());
  if (v.is_bool() && !from_cell) return std::unexpected(ErrorKind::Value);
  return unspaced_number(v);
}

// CEILING.MATH and FLOOR.MATH: number, [significance = 1], [mode = 0]; all
// three are read before any check.
template <class Pick>
Value math_rounding(Args args, const CallContext& ctx, Pick pick) {
  auto x = unspaced_number(args[0], ctx);
  if (!x) return Value::from_error(x.error());
  auto s = unspaced_or(args, 1, ctx, 1);
  if (!s) return Value::from_error(s.error());
  auto mode = unspaced_or(args, 2, ctx, 0);
  if (!mode) return Value::from_error(mode.error());
  if (*s == 0) return number_result(0);
  const double scale = std::fabs(*s);
  const double q = round_15(*x / scale);
  return number_result(round_15(scale * pick(q, *x < 0 && *mode != 0)));
}

}  // namespace

// ROUND(number, num_digits)
Value round(Args args, const CallContext& ctx) { return digit_rounding(args, ctx, Step::HalfAway); }

// ROUNDUP(number, num_digits)
Value roundup(Args args, const CallContext& ctx) { return digit_rounding(args, ctx, Step::Up); }

// ROUNDDOWN(number, num_digits)
Value rounddown(Args args, const CallContext& ctx) { return digit_rounding(args, ctx, Step::Down); }

// TRUNC(number, [num_digits])
Value trunc(Args args, const CallContext& ctx) {
  auto x = integer_part_number(args, ctx);
  if (!x) return Value::from_error(x.error());
  auto d = unspaced_or(args, 1, ctx, 0);
  if (!d) return Value::from_error(d.error());
  // A number near the largest double overflows when scaled up for its
  // decimals; it is a whole number already, so TRUNC keeps it (the stored
  // workbooks show TRUNC(9.99999E+307,5) unchanged, while ROUND overflows).
  if (*d >= 1 && std::isfinite(*x) && std::fabs(*x) >= 9007199254740992.0)
    return number_result(round_15(*x));
  return number_result(round_digits(*x, *d, Step::Down));
}

// INT(number): a plain floor, without the 15-digit rounding.
Value int_(Args args, const CallContext& ctx) {
  auto x = integer_part_number(args, ctx);
  if (!x) return Value::from_error(x.error());
  return number_result(std::floor(*x));
}

namespace {
// The two numbers of QUOTIENT and MROUND, booleans refused; MROUND refuses
// spaced date texts as well (unspaced_number).
std::expected<double, ErrorKind> strict_at(Args args, std::size_t index, const CallContext& ctx,
                                           bool unspaced) {
  if (!unspaced) return functions::strict_number(args, index, ctx);
  if (is_omitted(args, index, ctx)) return std::unexpected(ErrorKind::NA);
  const Value v = ctx.scalar(args[index]);
  if (v.is_bool()) return std::unexpected(ErrorKind::Value);
  return unspaced_number(v);
}

template <class Op>
Value strict2(Args args, const CallContext& ctx, bool unspaced, Op op) {
  auto x = strict_at(args, 0, ctx, unspaced);
  if (!x) return Value::from_error(x.error());
  auto y = strict_at(args, 1, ctx, unspaced);
  if (!y) return Value::from_error(y.error());
  return op(*x, *y);
}
}  // namespace

// MOD(number, divisor): the remainder takes the divisor's sign.
Value mod(Args args, const CallContext& ctx) {
  return map2(args, ctx, [](double n, double d) {
    if (d == 0) return Value::from_error(ErrorKind::Div0);
    double f = std::fmod(n, d);
    if (f != 0 && std::signbit(f) != std::signbit(d)) f += d;
    return number_result(f);
  });
}

// QUOTIENT(numerator, denominator)
Value quotient(Args args, const CallContext& ctx) {
  return strict2(args, ctx, false, [](double n, double d) {
    if (d == 0) return Value::from_error(ErrorKind::Div0);
    return number_result(std::trunc(round_15(n / d)));
  });
}

// MROUND(number, multiple)
Value mround(Args args, const CallContext& ctx) {
  return strict2(args, ctx, true, [](double x, double m) {
    if (m == 0) return number_result(0);
    // Signs rather than the product x * m, which underflows to zero for tiny
    // operands of opposite signs.
    if (opposite_signs(x, m)) return Value::from_error(ErrorKind::Num);
    const double q = round_15(x / m);
    const double r = std::copysign(round_magnitude(std::fabs(q), Step::HalfAway), q);
    return number_result(round_15(r * m));
  });
}

// CEILING(number, significance)
Value ceiling(Args args, const CallContext& ctx) {
  return unspaced2(args, ctx, [](double x, double s) {
    if (s == 0) return number_result(0);
    if (x > 0 && s < 0) return Value::from_error(ErrorKind::Num);
    return number_result(round_15(std::ceil(round_15(x / s)) * s));
  });
}

// FLOOR(number, significance): a zero number is 0 whatever the significance.
Value floor(Args args, const CallContext& ctx) {
  return unspaced2(args, ctx, [](double x, double s) {
    if (x == 0) return number_result(0);
    if (s == 0) return Value::from_error(ErrorKind::Div0);
    if (x > 0 && s < 0) return Value::from_error(ErrorKind::Num);
    return number_result(round_15(std::floor(round_15(x / s)) * s));
  });
}

// CEILING.MATH(number, [significance], [mode]): a non-zero mode rounds
// negative numbers away from zero.
Value ceiling_math(Args args, const CallContext& ctx) {
  return math_rounding(args, ctx, [](double q, bool away) { return away ? std::floor(q) : std::ceil(q); });
}

// FLOOR.MATH(number, [significance], [mode]): a non-zero mode rounds negative
// numbers towards zero.
Value floor_math(Args args, const CallContext& ctx) {
  return math_rounding(args, ctx, [](double q, bool toward) { return toward ? std::ceil(q) : std::floor(q); });
}

// EVEN(number)
Value even(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    const double c = std::ceil(std::fabs(x));
    const double m = std::fmod(c, 2) == 0 ? c : c + 1;
    return number_result(x < 0 ? -m : m);
  });
}

// ODD(number): ODD(0) is 1.
Value odd(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) {
    const double c = std::ceil(std::fabs(x));
    const double m = std::fmod(c, 2) == 1 ? c : c + 1;
    return number_result(x < 0 ? -m : m);
  });
}

// ABS(number)
Value abs(Args args, const CallContext& ctx) {
  return map1(args, ctx, [](double x) { return number_result(std::fabs(x)); });
}

// SIGN(number)
Value sign(Args args, const CallContext& ctx) {
  auto v = unspaced_number(args[0], ctx);
  if (!v) return Value::from_error(v.error());
  const double x = *v;
  return number_result(x < 0 ? -1 : x > 0 ? 1 : 0);
}

}  // namespace engine_formula::functions::math
