// This thread's LET/LAMBDA bindings and the lookup the evaluator asks for bare
// names. Building and calling lambdas belongs to the LAMBDA family; until it
// is written no expression denotes a lambda.
#include "engine_formula/functions/lambda/scope.h"

#include "engine_formula/value/text.h"

namespace engine_formula::functions::lambda {

Scope& scope() noexcept {
  thread_local Scope s;
  return s;
}

bool scope_empty() noexcept { return scope().empty(); }

std::string_view strip_xlpm(std::string_view name) noexcept {
  constexpr std::string_view kPrefix = "_xlpm.";
  if (name.size() >= kPrefix.size() && value::ascii_ieq(name.substr(0, kPrefix.size()), kPrefix)) {
    return name.substr(kPrefix.size());
  }
  return name;
}

std::optional<Binding> lookup(std::string_view name) {
  const std::string_view key = strip_xlpm(name);
  const Scope& s = scope();
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (value::ascii_ieq(it->first, key)) return it->second;
  }
  return std::nullopt;
}

std::optional<LambdaRef> named_lambda(std::string_view, const EvalContext&) {
  return std::nullopt;
}

std::optional<LambdaRef> lambda_of(const Expr&, const EvalContext&) { return std::nullopt; }

Value invoke(const LambdaRef&, Args, const EvalContext&) {
  return Value::from_error(ErrorKind::Value);
}

}  // namespace engine_formula::functions::lambda
