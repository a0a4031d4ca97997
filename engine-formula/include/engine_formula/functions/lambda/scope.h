// The LET/LAMBDA scope the evaluator consults: bindings in force on this
// thread, innermost last, and the lambda operations the evaluator calls for
// bare names, unknown function names and calls of a call's result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/operand.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::lambda {

// An immutable user-defined function: parameter names ("_xlpm." removed) and
// an owned copy of the body.
struct LambdaFn {
  std::vector<std::string> params;
  Expr body;
};
using LambdaRef = std::shared_ptr<const LambdaFn>;

struct Binding {
  struct Value {
    engine_formula::Value value;
  };
  struct Reference {
    RangeRef range;
  };
  struct Lambda {
    LambdaRef fn;
  };
  struct Omitted {};
  std::variant<Value, Reference, Lambda, Omitted> v;
};

using Scope = std::vector<std::pair<std::string, Binding>>;

// This thread's stack of bindings (innermost last).
Scope& scope() noexcept;
// Whether no binding is in force on this thread.
bool scope_empty() noexcept;

// The name without a leading "_xlpm." (ASCII case ignored).
std::string_view strip_xlpm(std::string_view name) noexcept;
// The innermost binding of the name ("_xlpm." removed, ASCII case ignored),
// copied (a lambda is shared).
std::optional<Binding> lookup(std::string_view name);

// The lambda a name stands for: a lambda binding, else, when unbound, a
// defined name whose definition is a LAMBDA call.
std::optional<LambdaRef> named_lambda(std::string_view name, const EvalContext& ctx);
// The lambda an expression denotes: a LAMBDA call or a name (named_lambda).
std::optional<LambdaRef> lambda_of(const Expr& e, const EvalContext& ctx);
// Calls the lambda with the argument expressions (evaluated in the caller's
// scope first); "#VALUE!" for too many arguments, "#NUM!" 64 calls deep.
Value invoke(const LambdaRef& fn, Args args, const EvalContext& ctx);

}  // namespace engine_formula::functions::lambda
