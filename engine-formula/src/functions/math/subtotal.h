// SUBTOTAL and AGGREGATE: aggregates that leave out hidden rows and the
// cells of other subtotals.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

Value subtotal(Args args, const CallContext& ctx);
Value aggregate(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
