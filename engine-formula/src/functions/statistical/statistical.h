// The statistical worksheet functions, declared for the family's table.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::statistical {

// Centre and spread of all arguments' numbers.
Value median(Args args, const CallContext& ctx);
Value mode_sngl(Args args, const CallContext& ctx);
Value var_s(Args args, const CallContext& ctx);
Value var_p(Args args, const CallContext& ctx);
Value stdev_s(Args args, const CallContext& ctx);
Value stdev_p(Args args, const CallContext& ctx);
Value geomean(Args args, const CallContext& ctx);
Value harmean(Args args, const CallContext& ctx);
Value devsq(Args args, const CallContext& ctx);
Value avedev(Args args, const CallContext& ctx);

// Order statistics and ranks of one data argument.
Value large(Args args, const CallContext& ctx);
Value small(Args args, const CallContext& ctx);
Value rank_eq(Args args, const CallContext& ctx);
Value rank_avg(Args args, const CallContext& ctx);
Value percentile_inc(Args args, const CallContext& ctx);
Value percentile_exc(Args args, const CallContext& ctx);
Value quartile_inc(Args args, const CallContext& ctx);
Value quartile_exc(Args args, const CallContext& ctx);
Value percentrank_inc(Args args, const CallContext& ctx);

// Two lists: correlation, covariance, the fitted line and TREND.
Value correl(Args args, const CallContext& ctx);
Value covariance_p(Args args, const CallContext& ctx);
Value covariance_s(Args args, const CallContext& ctx);
Value slope(Args args, const CallContext& ctx);
Value intercept(Args args, const CallContext& ctx);
Value rsq(Args args, const CallContext& ctx);
Value forecast(Args args, const CallContext& ctx);
Value trend(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::statistical
