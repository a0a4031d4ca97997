// The conditional aggregates: COUNTIF, SUMIF, AVERAGEIF and the
// multi-criteria COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS and MINIFS.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

Value countif(Args args, const CallContext& ctx);
Value sumif(Args args, const CallContext& ctx);
Value averageif(Args args, const CallContext& ctx);
Value countifs(Args args, const CallContext& ctx);
Value sumifs(Args args, const CallContext& ctx);
Value averageifs(Args args, const CallContext& ctx);
Value maxifs(Args args, const CallContext& ctx);
Value minifs(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
