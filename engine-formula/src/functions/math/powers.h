// Roots, powers, logarithms, trigonometric and hyperbolic functions and the
// angle conversions of the math family.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

Value sqrt(Args args, const CallContext& ctx);
Value sqrtpi(Args args, const CallContext& ctx);
Value power(Args args, const CallContext& ctx);
Value exp(Args args, const CallContext& ctx);
Value ln(Args args, const CallContext& ctx);
Value log(Args args, const CallContext& ctx);
Value log10(Args args, const CallContext& ctx);
Value pi(Args args, const CallContext& ctx);
Value sin(Args args, const CallContext& ctx);
Value cos(Args args, const CallContext& ctx);
Value tan(Args args, const CallContext& ctx);
Value asin(Args args, const CallContext& ctx);
Value acos(Args args, const CallContext& ctx);
Value atan(Args args, const CallContext& ctx);
Value atan2(Args args, const CallContext& ctx);
Value sinh(Args args, const CallContext& ctx);
Value cosh(Args args, const CallContext& ctx);
Value tanh(Args args, const CallContext& ctx);
Value degrees(Args args, const CallContext& ctx);
Value radians(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
