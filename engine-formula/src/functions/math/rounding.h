// The rounding and integer-part functions of the math family.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

// Entry points that share one signature, so a function table can hold them all: each takes its
// arguments as expressions and reads them through the context, and a failure comes back as an
// error Value, not as an exception. The underscore in int_ avoids the C++ keyword.
Value round(Args args, const CallContext& ctx);
Value roundup(Args args, const CallContext& ctx);
Value rounddown(Args args, const CallContext& ctx);
Value trunc(Args args, const CallContext& ctx);
Value int_(Args args, const CallContext& ctx);
Value mod(Args args, const CallContext& ctx);
Value quotient(Args args, const CallContext& ctx);
Value mround(Args args, const CallContext& ctx);
Value ceiling(Args args, const CallContext& ctx);
Value floor(Args args, const CallContext& ctx);
Value ceiling_math(Args args, const CallContext& ctx);
Value floor_math(Args args, const CallContext& ctx);
Value even(Args args, const CallContext& ctx);
Value odd(Args args, const CallContext& ctx);
Value abs(Args args, const CallContext& ctx);
Value sign(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
