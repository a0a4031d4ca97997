// MEDIAN, MODE, the VAR and STDEV families, GEOMEAN, HARMEAN, DEVSQ and
// AVEDEV: one list of numbers from all arguments, summed left to right.
#include <cmath>

#include "../math/aggregates.h"
#include "statistical.h"
#include "stats.h"

namespace engine_formula::functions::statistical {

namespace {

// The numbers of all arguments, then `op` on them; a reading error wins
// before any count is checked.
template <class Op>
Value over_numbers(Args args, const CallContext& ctx, Op op) {
  auto xs = math::numbers(args, ctx);
  if (!xs) return Value::from_error(xs.error());
  return op(*xs);
}

// S / (n - ddof), "#DIV/0!" when n <= ddof.
Value variance(const std::vector<double>& xs, std::size_t ddof, bool root) {
  if (xs.size() <= ddof) return Value::from_error(ErrorKind::Div0);
  const double v = statistical::devsq(xs) / static_cast<double>(xs.size() - ddof);
  return Value::number(root ? std::sqrt(v) : v);
}

bool has_non_positive(const std::vector<double>& xs) {
  for (double x : xs) {
    if (x <= 0) return true;
  }
  return false;
}

}  // namespace

// MEDIAN(number1, [number2], ...)
Value median(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) { return median_of_sorted(sorted(std::move(xs))); });
}

// MODE(number1, [number2], ...) and MODE.SNGL: a text given directly is
// "#VALUE!", also one that reads as a number.
Value mode_sngl(Args args, const CallContext& ctx) {
  auto xs = math::numbers(args, ctx, false);
  if (!xs) return Value::from_error(xs.error());
  return mode(*xs);
}

// VAR(number1, ...) and VAR.S
Value var_s(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) { return variance(xs, 1, false); });
}

// VAR.P(number1, ...) and VARP
Value var_p(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) { return variance(xs, 0, false); });
}

// STDEV(number1, ...) and STDEV.S
Value stdev_s(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) { return variance(xs, 1, true); });
}

// STDEV.P(number1, ...) and STDEVP
Value stdev_p(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) { return variance(xs, 0, true); });
}

// GEOMEAN(number1, [number2], ...)
Value geomean(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) {
    if (xs.empty() || has_non_positive(xs)) return Value::from_error(ErrorKind::Num);
    double logs = 0;
    for (double x : xs) logs += std::log(x);
    return Value::number(std::exp(logs / static_cast<double>(xs.size())));
  });
}

// HARMEAN(number1, [number2], ...)
Value harmean(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) {
    if (xs.empty() || has_non_positive(xs)) return Value::from_error(ErrorKind::Num);
    double inverses = 0;
    for (double x : xs) inverses += 1 / x;
    return Value::number(static_cast<double>(xs.size()) / inverses);
  });
}

// DEVSQ(number1, [number2], ...)
Value devsq(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) {
    if (xs.empty()) return Value::from_error(ErrorKind::Num);
    return Value::number(statistical::devsq(xs));
  });
}

// AVEDEV(number1, [number2], ...)
Value avedev(Args args, const CallContext& ctx) {
  return over_numbers(args, ctx, [](std::vector<double>& xs) {
    if (xs.empty()) return Value::from_error(ErrorKind::Num);
    const double m = mean(xs);
    double s = 0;
    for (double x : xs) s += std::fabs(x - m);
    return Value::number(s / static_cast<double>(xs.size()));
  });
}

}  // namespace engine_formula::functions::statistical
