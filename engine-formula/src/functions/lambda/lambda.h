// The nine worksheet functions of the LET/LAMBDA family: LET, LAMBDA and
// ISOMITTED over the scope, and the helpers that call a lambda over arrays.
#pragma once

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::lambda {

namespace let_ {
Value let(Args args, const CallContext& ctx);
Value lambda(Args args, const CallContext& ctx);
Value is_omitted(Args args, const CallContext& ctx);
}  // namespace let_

namespace helpers {
Value map(Args args, const CallContext& ctx);
Value reduce(Args args, const CallContext& ctx);
Value scan(Args args, const CallContext& ctx);
Value by_row(Args args, const CallContext& ctx);
Value by_col(Args args, const CallContext& ctx);
Value make_array(Args args, const CallContext& ctx);

// What one lambda call contributes at a position of a helper's result: a
// single value as it is, a one-element array its element, an empty array
// "#VALUE!", a larger array "#CALC!".
Value single(Value v);
}  // namespace helpers

}  // namespace engine_formula::functions::lambda
