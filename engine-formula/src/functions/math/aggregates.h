// The plain aggregates of the math family and the number collector that
// other families read variadic argument lists with.
#pragma once

#include <expected>
#include <vector>

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

// Every number the Aggregator yields over the arguments, in order; the first
// error item fails and later arguments are not evaluated.
std::expected<std::vector<double>, ErrorKind> numbers(Args args, const CallContext& ctx);

Value sum(Args args, const CallContext& ctx);
Value product(Args args, const CallContext& ctx);
Value sumsq(Args args, const CallContext& ctx);
Value average(Args args, const CallContext& ctx);
Value min(Args args, const CallContext& ctx);
Value max(Args args, const CallContext& ctx);
Value count(Args args, const CallContext& ctx);
Value counta(Args args, const CallContext& ctx);
Value countblank(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
