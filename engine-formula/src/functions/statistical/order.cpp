// LARGE, SMALL, RANK, RANK.AVG, PERCENTILE, QUARTILE and PERCENTRANK in
// their forms: one data argument read for its numbers only, sorted where an
// order is needed.
#include <algorithm>
#include <cmath>

#include "../math/args.h"
#include "engine_formula/functions/helpers.h"
#include "statistical.h"
#include "stats.h"

namespace engine_formula::functions::statistical {

namespace {

// The sorted numbers of the data argument, then the number at `index`.
struct DataAndNumber {
  std::vector<double> data;
  double k = 0;
};

std::expected<DataAndNumber, ErrorKind> data_then_number(Args args, const CallContext& ctx,
                                                         std::size_t index) {
  Operand op = ctx.eval_array(args[0]);
  std::expected<std::vector<double>, ErrorKind> data;
  if (const Value* v = op.if_value(); v && (v->is_text() || v->is_bool())) {
    // A text or a boolean given directly converts (SMALL("3.4",1) is 3.4,
    // SMALL(TRUE,1) is 1).
    auto x = value::to_number(*v);
    if (!x) return std::unexpected(x.error());
    data = std::vector<double>{*x};
  } else {
    data = helpers::operand_numbers(ctx, std::move(op));
  }
  if (!data) return std::unexpected(data.error());
  auto k = ctx.number(args[index]);
  if (!k) return std::unexpected(k.error());
  return DataAndNumber{sorted(std::move(*data)), *k};
}

Value kth(Args args, const CallContext& ctx, bool largest) {
  auto in = data_then_number(args, ctx, 1);
  if (!in) return Value::from_error(in.error());
  const double c = std::ceil(in->k);
  const double n = static_cast<double>(in->data.size());
  if (!(c >= 1 && c <= n)) return Value::from_error(ErrorKind::Num);
  const auto i = static_cast<std::size_t>(c) - 1;
  return Value::number(largest ? in->data[in->data.size() - 1 - i] : in->data[i]);
}

Value rank(Args args, const CallContext& ctx, bool average) {
  auto x = ctx.number(args[0]);
  if (!x) return Value::from_error(x.error());
  auto data = helpers::range_numbers(ctx, args[1]);
  if (!data) return Value::from_error(data.error());
  auto order = math::number_or(args, 2, ctx, 0);
  if (!order) return Value::from_error(order.error());
  const double target = value::round_15(*x);
  std::uint64_t equal = 0, before = 0;
  for (double d : *data) {
    const double r = value::round_15(d);
    if (r == target) ++equal;
    if (*order == 0 ? r > target : r < target) ++before;
  }
  if (equal == 0) return Value::from_error(ErrorKind::NA);
  const double base = static_cast<double>(before) + 1;
  return Value::number(average ? base + static_cast<double>(equal - 1) * 0.5 : base);
}

// Quartiles take the whole part of quart, in bounds [lo, hi].
Value quartile(Args args, const CallContext& ctx, double lo, double hi, bool exclusive) {
  auto in = data_then_number(args, ctx, 1);
  if (!in) return Value::from_error(in.error());
  const double q = std::trunc(in->k);
  if (!(q >= lo && q <= hi)) return Value::from_error(ErrorKind::Num);
  return exclusive ? statistical::percentile_exc(in->data, q * 0.25)
                   : statistical::percentile_inc(in->data, q * 0.25);
}

}  // namespace

// LARGE(array, k)
Value large(Args args, const CallContext& ctx) { return kth(args, ctx, true); }

// SMALL(array, k)
Value small(Args args, const CallContext& ctx) { return kth(args, ctx, false); }

// RANK(number, ref, [order]) and RANK.EQ
Value rank_eq(Args args, const CallContext& ctx) { return rank(args, ctx, false); }

// RANK.AVG(number, ref, [order])
Value rank_avg(Args args, const CallContext& ctx) { return rank(args, ctx, true); }

// PERCENTILE(array, k) and PERCENTILE.INC
Value percentile_inc(Args args, const CallContext& ctx) {
  auto in = data_then_number(args, ctx, 1);
  if (!in) return Value::from_error(in.error());
  return statistical::percentile_inc(in->data, in->k);
}

// PERCENTILE.EXC(array, k)
Value percentile_exc(Args args, const CallContext& ctx) {
  auto in = data_then_number(args, ctx, 1);
  if (!in) return Value::from_error(in.error());
  return statistical::percentile_exc(in->data, in->k);
}

// QUARTILE(array, quart) and QUARTILE.INC
Value quartile_inc(Args args, const CallContext& ctx) { return quartile(args, ctx, 0, 4, false); }

// QUARTILE.EXC(array, quart)
Value quartile_exc(Args args, const CallContext& ctx) { return quartile(args, ctx, 1, 3, true); }

// PERCENTRANK(array, x, [significance]) and PERCENTRANK.INC
Value percentrank_inc(Args args, const CallContext& ctx) {
  auto in = data_then_number(args, ctx, 1);
  if (!in) return Value::from_error(in.error());
  auto significance = math::number_or(args, 2, ctx, 3);
  if (!significance) return Value::from_error(significance.error());
  const double s = std::trunc(*significance);
  if (!(s >= 1)) return Value::from_error(ErrorKind::Num);
  const std::vector<double>& v = in->data;
  const double x = in->k;
  if (v.empty()) return Value::from_error(ErrorKind::Num);
  if (x < v.front() || x > v.back()) return Value::from_error(ErrorKind::NA);
  const double last = static_cast<double>(v.size() - 1);
  double p = 1;
  if (v.size() > 1) {
    const auto at = std::lower_bound(v.begin(), v.end(), x);
    const auto i = static_cast<std::size_t>(at - v.begin());
    if (*at == x) {
      p = static_cast<double>(i) / last;
    } else {
      // v[i - 1] < x < v[i]: i >= 1 since x >= v[0] and x is not there.
      const std::size_t lo = i - 1;
      p = (static_cast<double>(lo) + (x - v[lo]) / (v[lo + 1] - v[lo])) / last;
    }
  }
  constexpr double kPowers[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double f = kPowers[static_cast<std::size_t>(std::min(s, 15.0))];
  return Value::number(value::round_15(std::floor(value::round_15(p * f)) / f));
}

}  // namespace engine_formula::functions::statistical
