// SUMPRODUCT and the sums over pairs SUMX2MY2, SUMX2PY2 and SUMXMY2.
#pragma once

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::math {

Value sumproduct(Args args, const CallContext& ctx);
Value sumx2my2(Args args, const CallContext& ctx);
Value sumx2py2(Args args, const CallContext& ctx);
Value sumxmy2(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::math
