// CORREL, the covariances, SLOPE, INTERCEPT, RSQ, FORECAST and TREND: the
// straight line y = a + b x through pairs of numbers.
#include <cmath>

#include "../math/args.h"
#include "statistical.h"
#include "stats.h"

namespace engine_formula::functions::statistical {

namespace {

struct Moments {
  double n = 0;
  double mean_x = 0;
  double mean_y = 0;
  double sxx = 0;
  double syy = 0;
  double sxy = 0;
};

Moments moments(const std::vector<std::pair<double, double>>& ps) {
  Moments m;
  m.n = static_cast<double>(ps.size());
  double sx = 0, sy = 0;
  for (const auto& [x, y] : ps) {
    sx += x;
    sy += y;
  }
  m.mean_x = sx / m.n;
  m.mean_y = sy / m.n;
  for (const auto& [x, y] : ps) {
    m.sxx += (x - m.mean_x) * (x - m.mean_x);
    m.syy += (y - m.mean_y) * (y - m.mean_y);
    m.sxy += (x - m.mean_x) * (y - m.mean_y);
  }
  return m;
}

struct Line {
  double slope = 0;
  double intercept = 0;
  Moments m;
};

// The line through (x, y) pairs read from (known_y's, known_x's). Constant
// y values give the true horizontal line (slope 0); only Sxx = 0 or fewer
// than two pairs leave the line undefined.
std::expected<Line, ErrorKind> fit(const CallContext& ctx, const Expr& ys, const Expr& xs) {
  auto ps = pairs(ctx, ys, xs);
  if (!ps) return std::unexpected(ps.error());
  for (auto& [y, x] : *ps) std::swap(y, x);
  if (ps->size() <= 1) return std::unexpected(ErrorKind::Div0);
  const Moments m = moments(*ps);
  if (m.sxx == 0) return std::unexpected(ErrorKind::Div0);
  const double b = m.sxy / m.sxx;
  return Line{b, m.mean_y - m.mean_x * b, m};
}

}  // namespace

// CORREL(array1, array2)
Value correl(Args args, const CallContext& ctx) {
  auto ps = pairs(ctx, args[0], args[1]);
  if (!ps) return Value::from_error(ps.error());
  if (ps->size() <= 1) return Value::from_error(ErrorKind::Div0);
  const Moments m = moments(*ps);
  if (m.sxx == 0 || m.syy == 0) return Value::from_error(ErrorKind::Div0);
  return Value::number(m.sxy / std::sqrt(m.sxx * m.syy));
}

// COVAR(array1, array2) and COVARIANCE.P
Value covariance_p(Args args, const CallContext& ctx) {
  auto ps = pairs(ctx, args[0], args[1]);
  if (!ps) return Value::from_error(ps.error());
  if (ps->empty()) return Value::from_error(ErrorKind::Div0);
  const Moments m = moments(*ps);
  return Value::number(m.sxy / m.n);
}

// COVARIANCE.S(array1, array2)
Value covariance_s(Args args, const CallContext& ctx) {
  auto ps = pairs(ctx, args[0], args[1]);
  if (!ps) return Value::from_error(ps.error());
  if (ps->size() < 2) return Value::from_error(ErrorKind::Div0);
  const Moments m = moments(*ps);
  return Value::number(m.sxy / (m.n - 1));
}

// SLOPE(known_y's, known_x's)
Value slope(Args args, const CallContext& ctx) {
  auto line = fit(ctx, args[0], args[1]);
  if (!line) return Value::from_error(line.error());
  return Value::number(line->slope);
}

// INTERCEPT(known_y's, known_x's)
Value intercept(Args args, const CallContext& ctx) {
  auto line = fit(ctx, args[0], args[1]);
  if (!line) return Value::from_error(line.error());
  return Value::number(line->intercept);
}

// RSQ(known_y's, known_x's)
Value rsq(Args args, const CallContext& ctx) {
  auto line = fit(ctx, args[0], args[1]);
  if (!line) return Value::from_error(line.error());
  const Moments& m = line->m;
  if (m.syy == 0) return Value::from_error(ErrorKind::Div0);
  return Value::number(m.sxy * m.sxy / (m.syy * m.sxx));
}

// FORECAST(x, known_y's, known_x's) and FORECAST.LINEAR
Value forecast(Args args, const CallContext& ctx) {
  auto x = ctx.number(args[0]);
  if (!x) return Value::from_error(x.error());
  auto line = fit(ctx, args[1], args[2]);
  if (!line) return Value::from_error(line.error());
  return Value::number(*x * line->slope + line->intercept);
}

// TREND(known_y's, [known_x's], [new_x's], [const])
Value trend(Args args, const CallContext& ctx) {
  auto y_arg = ctx.range(args[0]);
  if (!y_arg) return Value::from_error(y_arg.error());
  auto ys = strict_numbers(*y_arg);
  if (!ys) return Value::from_error(ys.error());
  const std::size_t n = ys->size();
  auto counting = [n] {
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(i + 1);
    return out;
  };

  std::vector<double> xs;
  std::uint64_t rows = n, cols = 1;
  const bool known_x = !math::is_omitted(args, 1, ctx);
  if (known_x) {
    auto x_arg = ctx.range(args[1]);
    if (!x_arg) return Value::from_error(x_arg.error());
    auto read = strict_numbers(*x_arg);
    if (!read) return Value::from_error(read.error());
    if (read->size() != n) return Value::from_error(ErrorKind::Ref);
    xs = std::move(*read);
    rows = x_arg->rows();
    cols = x_arg->cols();
  } else {
    xs = counting();
  }

  std::vector<double> new_xs;
  if (!math::is_omitted(args, 2, ctx)) {
    auto new_arg = ctx.range(args[2]);
    if (!new_arg) return Value::from_error(new_arg.error());
    auto read = strict_numbers(*new_arg);
    if (!read) return Value::from_error(read.error());
    new_xs = std::move(*read);
    rows = new_arg->rows();
    cols = new_arg->cols();
  } else {
    new_xs = xs;
  }

  bool with_const = true;
  if (!math::is_omitted(args, 3, ctx)) {
    auto c = ctx.number(args[3]);
    if (!c) return Value::from_error(c.error());
    with_const = *c != 0;
  }

  double a = 0, b = 0;
  if (with_const) {
    const double mean_x = sum(xs) / static_cast<double>(n);
    const double mean_y = sum(*ys) / static_cast<double>(n);
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sxx += (xs[i] - mean_x) * (xs[i] - mean_x);
      sxy += (xs[i] - mean_x) * ((*ys)[i] - mean_y);
    }
    if (sxx == 0) return Value::from_error(ErrorKind::Num);
    b = sxy / sxx;
    a = mean_y - mean_x * b;
  } else {
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sxx += xs[i] * xs[i];
      sxy += xs[i] * (*ys)[i];
    }
    if (sxx == 0) return Value::from_error(ErrorKind::Num);
    b = sxy / sxx;
  }

  // A whole-column extent keeps its full size while its values were cut.
  if (new_xs.size() != rows * cols) return Value::from_error(ErrorKind::Value);
  std::vector<Value> out;
  out.reserve(new_xs.size());
  for (double x : new_xs) out.push_back(Value::number(x * b + a));
  auto array = Array::make(rows, cols, std::move(out));
  if (!array) return Value::from_error(ErrorKind::Value);
  return Value::from_array(std::move(*array));
}

}  // namespace engine_formula::functions::statistical
