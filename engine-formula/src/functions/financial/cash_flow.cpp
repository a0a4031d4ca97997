// NPV, IRR and MIRR over a list of cash flows, one value per period.
#include "engine_formula/functions/financial/cash_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_formula/functions/helpers.h"
#include "functions.h"

namespace engine_formula::functions::financial {

namespace {

// x^n by square-and-multiply, so that every period's factor is the same
// product on every platform.
double pow_int(double x, std::uint64_t n) noexcept {
  double result = 1;
  while (n != 0) {
    if (n & 1U) result *= x;
    x *= x;
    n >>= 1;
  }
  return result;
}

bool has_both_signs(std::span<const double> values) noexcept {
  const bool positive = std::any_of(values.begin(), values.end(), [](double v) { return v > 0; });
  const bool negative = std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
  return positive && negative;
}

// The value at rate r of flows from period 0, with the standard power.
double value_at(std::span<const double> values, double r) noexcept {
  double sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i)
    sum += values[i] / std::pow(1 + r, static_cast<double>(i));
  return sum;
}

double slope_at(std::span<const double> values, double r) noexcept {
  double sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double p = static_cast<double>(i);
    sum += -p * values[i] / (std::pow(1 + r, p) * (1 + r));
  }
  return sum;
}

std::optional<double> newton(std::span<const double> values, double guess) noexcept {
  double r = guess;
  for (int step = 0; step < 100; ++step) {
    const double y = value_at(values, r);
    const double d = slope_at(values, r);
    if (d == 0 || !std::isfinite(y)) return std::nullopt;
    const double next = r - y / d;
    if (next <= -1 || !std::isfinite(next)) return std::nullopt;
    if (std::fabs(next - r) < 1e-12) return next;
    r = next;
  }
  return std::nullopt;
}

// The fixed candidates of the scan: -0.99 to 3.00 by 0.01, then 8 to 998 by 5.
std::vector<double> scan_candidates() {
  std::vector<double> out;
  out.reserve(599);
  for (int k = 0; k < 400; ++k) out.push_back(k * 0.01 - 0.99);
  for (int j = 1; j < 200; ++j) out.push_back(5.0 * j + 3);
  return out;
}

std::optional<double> scan(std::span<const double> values) {
  static const std::vector<double> candidates = scan_candidates();
  for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
    const double a = candidates[i];
    const double b = candidates[i + 1];
    const double fa = value_at(values, a);
    if (fa == 0) return a;
    if (fa * value_at(values, b) < 0) {
      double lo = a;
      double hi = b;
      double f = fa;
      for (int step = 0; step < 200; ++step) {
        const double mid = (hi + lo) * 0.5;
        const double fm = value_at(values, mid);
        if (f * fm <= 0) {
          hi = mid;
        } else {
          lo = mid;
          f = fm;
        }
      }
      return (lo + hi) * 0.5;
    }
  }
  return std::nullopt;
}

}  // namespace

double npv(double rate, std::span<const double> values) noexcept {
  double sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) sum += values[i] / pow_int(1 + rate, i + 1);
  return sum;
}

std::expected<double, ErrorKind> irr_solve(std::span<const double> values,
                                           double guess) noexcept {
  if (!has_both_signs(values)) return std::unexpected(ErrorKind::Num);
  std::optional<double> r = newton(values, guess);
  if (!r) r = scan(values);
  if (!r || !std::isfinite(*r)) return std::unexpected(ErrorKind::Num);
  return *r;
}

std::expected<double, ErrorKind> mirr(std::span<const double> values, double finance_rate,
                                      double reinvest_rate) noexcept {
  // The negative flows' value at the start (the first flow not discounted)
  // against the positive flows' value at the end (the last not compounded).
  // A finance rate of -1 thus still takes a first negative flow as it is
  // (MIRR({-5,4},-1,0.2) = -0.2), and flows with no positive value give -1.
  const std::size_t n = values.size();
  if (n < 2) return std::unexpected(ErrorKind::Div0);
  double positive = 0;
  double negative = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i] > 0) positive += values[i] * pow_int(1 + reinvest_rate, n - 1 - i);
    if (values[i] < 0) {
      const double d = pow_int(1 + finance_rate, i);
      if (d == 0) return std::unexpected(ErrorKind::Div0);
      negative += values[i] / d;
    }
  }
  if (negative == 0) return std::unexpected(ErrorKind::Div0);
  return std::pow(positive / -negative, 1 / static_cast<double>(n - 1)) - 1;
}

// NPV(rate, value1, ...)
Value npv(Args args, const CallContext& ctx) {
  const auto r = ctx.number(args[0]);
  if (!r) return Value::from_error(r.error());
  if (*r == -1) return Value::from_error(ErrorKind::Div0);
  // Streamed as npv() adds them, without building the list.
  double sum = 0;
  std::uint64_t period = 0;
  Aggregator numbers(args.subspan(1), ctx);
  while (auto v = numbers.next()) {
    if (const ErrorKind* e = v->if_error()) return Value::from_error(*e);
    sum += *v->if_number() / pow_int(1 + *r, ++period);
  }
  return functions::number_result(sum);
}

// IRR(values, [guess])
Value irr(Args args, const CallContext& ctx) {
  const auto values = helpers::range_numbers(ctx, args[0]);
  if (!values) return Value::from_error(values.error());
  const auto guess = functions::number_or(args, 1, ctx, 0.1);
  if (!guess) return Value::from_error(guess.error());
  // A guess at or below -1 discounts by nothing or less.
  if (*guess <= -1) return Value::from_error(ErrorKind::Value);
  return result(irr_solve(*values, *guess));
}

// MIRR(values, finance_rate, reinvest_rate)
Value mirr(Args args, const CallContext& ctx) {
  const auto values = helpers::range_numbers(ctx, args[0]);
  if (!values) return Value::from_error(values.error());
  const auto finance_rate = ctx.number(args[1]);
  if (!finance_rate) return Value::from_error(finance_rate.error());
  const auto reinvest_rate = ctx.number(args[2]);
  if (!reinvest_rate) return Value::from_error(reinvest_rate.error());
  return result(mirr(*values, *finance_rate, *reinvest_rate));
}

}  // namespace engine_formula::functions::financial
