// The LET/LAMBDA scope the evaluator consults: bindings in force on this
// thread, innermost last, and the lambda operations the evaluator and the
// lambda helper functions call for bare names, unknown function names and
// calls of a lambda.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// An immutable user-defined function: parameter names ("_xlpm." removed, no
// two equal in ASCII case) and an owned copy of the body.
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

// Lambda calls that may be in progress on one thread; the next one gives
// "#NUM!".
inline constexpr std::uint32_t kMaxDepth = 64;

// This thread's stack of bindings (innermost last). Never hold a reference
// into it across an evaluation: a nested frame may grow it.
Scope& scope() noexcept;
// Whether no binding is in force on this thread.
bool scope_empty() noexcept;
// The lambda calls in progress on this thread.
std::uint32_t depth() noexcept;

// Pushes bindings on construction and removes as many from the top again on
// destruction (never more than the stack holds), so the scope is restored on
// every path out of a frame.
class ScopeFrame {
 public:
  ScopeFrame() noexcept = default;
  ~ScopeFrame();
  ScopeFrame(const ScopeFrame&) = delete;
  ScopeFrame& operator=(const ScopeFrame&) = delete;

  void push(std::string name, Binding binding);
  std::size_t pushed() const noexcept { return pushed_; }

 private:
  std::size_t pushed_ = 0;
};

// Runs the action with the bindings pushed and removes them afterwards.
template <class Action>
auto with_bindings(std::vector<std::pair<std::string, Binding>> bindings, Action&& action) {
  ScopeFrame frame;
  for (auto& [name, b] : bindings) frame.push(std::move(name), std::move(b));
  return std::forward<Action>(action)();
}

// The name without a leading "_xlpm." (ASCII case ignored).
std::string_view strip_xlpm(std::string_view name) noexcept;
// A LAMBDA parameter's name without its leading "_xlpm." or "_xlop." (ASCII
// case ignored): files declare an optional parameter as "_xlop.b" and use
// it as "_xlpm.b".
std::string_view strip_parameter_prefix(std::string_view name) noexcept;
// The innermost binding of the name ("_xlpm." removed, ASCII case ignored),
// copied (a lambda is shared).
std::optional<Binding> lookup(std::string_view name);

// A lambda from the arguments of a LAMBDA call: every argument but the last
// an unqualified valid name, unique in ASCII case; the last the body. None
// for anything else (no arguments at all included).
std::optional<LambdaRef> build(Args args);
// The lambda a name stands for: a lambda binding, else, when unbound, a
// defined name whose definition is a LAMBDA call.
std::optional<LambdaRef> named_lambda(std::string_view name, const EvalContext& ctx);
// The lambda an expression denotes: a LAMBDA call or a name (named_lambda);
// none for every other expression, even one whose value would be a lambda.
std::optional<LambdaRef> lambda_of(const Expr& e, const EvalContext& ctx);

// How an argument expression is bound: left empty Omitted, a lambda as the
// lambda, else evaluated in array mode as a reference or a value.
Binding bind_argument(const Expr& arg, const CallContext& ctx);

// Calls the lambda with the argument expressions (evaluated in the caller's
// scope first); "#VALUE!" for too many arguments, "#NUM!" 64 calls deep.
Value invoke(const LambdaRef& fn, Args args, const EvalContext& ctx);
// Calls the lambda with one ready binding per leading parameter; parameters
// beyond them are omitted. "#VALUE!" for more bindings than parameters
// (nothing evaluated), "#NUM!" when 64 calls are already in progress; a body
// that denotes a lambda "#CALC!".
Value call_bound(const LambdaRef& fn, std::span<const Binding> bindings, const EvalContext& ctx);
// call_bound with each value bound as a value.
Value call_values(const LambdaRef& fn, std::span<const Value> values, const EvalContext& ctx);

// A value from an evaluated operand: a multi-cell reference read into an
// array, a one-cell reference that cell's value (an array cell its top-left
// element), a value as it is.
Value operand_value(Operand op, const EvalContext& ctx);

}  // namespace engine_formula::functions::lambda
