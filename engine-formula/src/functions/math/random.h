// RAND and RANDBETWEEN of the math family.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

Value rand_(Args args, const CallContext& ctx);
Value randbetween(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
