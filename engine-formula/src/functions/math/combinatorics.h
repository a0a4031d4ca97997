// Factorials, combinations, permutations, GCD and LCM of the math family.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

Value fact(Args args, const CallContext& ctx);
Value factdouble(Args args, const CallContext& ctx);
Value combin(Args args, const CallContext& ctx);
Value permut(Args args, const CallContext& ctx);
Value gcd(Args args, const CallContext& ctx);
Value lcm(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
