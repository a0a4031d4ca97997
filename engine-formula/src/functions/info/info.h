// The information functions: the IS tests, N, T, TYPE, NA and CELL. They look
// at the kind of a value, so an error argument is an answer, not a failure,
// unless a function says otherwise.
#pragma once

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::info {

Value na(Args args, const CallContext& ctx);
Value iserror(Args args, const CallContext& ctx);
Value isblank(Args args, const CallContext& ctx);
Value isnumber(Args args, const CallContext& ctx);
Value istext(Args args, const CallContext& ctx);
Value isna(Args args, const CallContext& ctx);
Value islogical(Args args, const CallContext& ctx);
Value isnontext(Args args, const CallContext& ctx);
Value iserr(Args args, const CallContext& ctx);
Value isref(Args args, const CallContext& ctx);
Value iseven(Args args, const CallContext& ctx);
Value isodd(Args args, const CallContext& ctx);
Value n(Args args, const CallContext& ctx);
Value t(Args args, const CallContext& ctx);
Value type(Args args, const CallContext& ctx);
Value cell(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::info
