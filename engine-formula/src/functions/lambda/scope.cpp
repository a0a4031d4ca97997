// This thread's LET/LAMBDA bindings, the lookup the evaluator asks for bare
// names, and building and calling lambdas: from a LAMBDA call, from a
// lambda-valued name, with argument expressions or with ready values.
#include "engine_formula/functions/lambda/scope.h"

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/value/text.h"

namespace engine_formula::functions::lambda {

namespace {

thread_local std::uint32_t g_depth = 0;

// Counts one lambda call for as long as it runs, also when the body's
// evaluation leaves early.
class DepthGuard {
 public:
  DepthGuard() noexcept : saved_(g_depth) { g_depth = saved_ + 1; }
  ~DepthGuard() { g_depth = saved_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::uint32_t saved_;
};

bool is_lambda_call(const Expr& e) {
  const auto* call = e.as<Expr::Call>();
  return call && value::ascii_ieq(call->name, "LAMBDA");
}

// The shared body of call_bound and call_values: `bind(i)` gives the binding
// of parameter i for i below `given`.
template <class Bind>
Value call_with(const LambdaFn& fn, std::size_t given, Bind&& bind, const EvalContext& ctx) {
  if (given > fn.params.size()) return Value::from_error(ErrorKind::Value);
  if (g_depth >= kMaxDepth) return Value::from_error(ErrorKind::Num);
  DepthGuard depth;
  ScopeFrame frame;
  for (std::size_t i = 0; i < fn.params.size(); ++i) {
    frame.push(fn.params[i], i < given ? bind(i) : Binding{Binding::Omitted{}});
  }
  if (lambda_of(fn.body, ctx)) return Value::from_error(ErrorKind::Calc);
  return operand_value(eval::eval_array(fn.body, ctx), ctx);
}

}  // namespace

Scope& scope() noexcept {
  thread_local Scope s;
  return s;
}

bool scope_empty() noexcept { return scope().empty(); }

std::uint32_t depth() noexcept { return g_depth; }

ScopeFrame::~ScopeFrame() {
  Scope& s = scope();
  const std::size_t n = pushed_ < s.size() ? pushed_ : s.size();
  s.resize(s.size() - n);
}

void ScopeFrame::push(std::string name, Binding binding) {
  scope().emplace_back(std::move(name), std::move(binding));
  ++pushed_;
}

std::string_view strip_xlpm(std::string_view name) noexcept {
  constexpr std::string_view kPrefix = "_xlpm.";
  if (name.size() >= kPrefix.size() && value::ascii_ieq(name.substr(0, kPrefix.size()), kPrefix)) {
    return name.substr(kPrefix.size());
  }
  return name;
}

std::string_view strip_parameter_prefix(std::string_view name) noexcept {
  constexpr std::string_view kOptional = "_xlop.";
  if (name.size() >= kOptional.size() &&
      value::ascii_ieq(name.substr(0, kOptional.size()), kOptional)) {
    return name.substr(kOptional.size());
  }
  return strip_xlpm(name);
}

std::optional<Binding> lookup(std::string_view name) {
  const std::string_view key = strip_xlpm(name);
  const Scope& s = scope();
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (value::ascii_ieq(it->first, key)) return it->second;
  }
  return std::nullopt;
}

std::optional<LambdaRef> build(Args args) {
  if (args.empty()) return std::nullopt;
  auto fn = std::make_shared<LambdaFn>();
  fn->params.reserve(args.size() - 1);
  for (const Expr& param : args.first(args.size() - 1)) {
    const auto* name = param.as<Expr::Name>();
    if (!name) return std::nullopt;
    const std::string_view bare = strip_parameter_prefix(name->name);
    if (!ast::is_valid_name(bare)) return std::nullopt;
    for (const std::string& earlier : fn->params) {
      if (value::ascii_ieq(earlier, bare)) return std::nullopt;
    }
    fn->params.emplace_back(bare);
  }
  fn->body = args.back();
  return LambdaRef(std::move(fn));
}

std::optional<LambdaRef> named_lambda(std::string_view name, const EvalContext& ctx) {
  if (!scope_empty()) {
    if (auto b = lookup(name)) {
      if (auto* l = std::get_if<Binding::Lambda>(&b->v)) return std::move(l->fn);
      return std::nullopt;
    }
  }
  const Expr* def = ctx.provider.defined_name(name, ctx.cell.sheet);
  if (!def || !is_lambda_call(*def)) return std::nullopt;
  return build(def->as<Expr::Call>()->args);
}

std::optional<LambdaRef> lambda_of(const Expr& e, const EvalContext& ctx) {
  if (const auto* call = e.as<Expr::Call>()) {
    if (!value::ascii_ieq(call->name, "LAMBDA")) return std::nullopt;
    return build(call->args);
  }
  if (const auto* name = e.as<Expr::Name>()) return named_lambda(name->name, ctx);
  return std::nullopt;
}

Binding bind_argument(const Expr& arg, const CallContext& ctx) {
  if (arg.is<Expr::Missing>()) return Binding{Binding::Omitted{}};
  if (auto fn = lambda_of(arg, ctx.context())) return Binding{Binding::Lambda{std::move(*fn)}};
  Operand op = ctx.eval_array(arg);
  if (const RangeRef* r = op.if_range()) return Binding{Binding::Reference{*r}};
  return Binding{Binding::Value{std::move(*op.if_value())}};
}

Value invoke(const LambdaRef& fn, Args args, const EvalContext& ctx) {
  // Too many arguments fails before any of them is evaluated.
  if (args.size() > fn->params.size()) return Value::from_error(ErrorKind::Value);
  const CallContext call(ctx);
  std::vector<Binding> bindings;
  bindings.reserve(args.size());
  for (const Expr& arg : args) bindings.push_back(bind_argument(arg, call));
  return call_bound(fn, bindings, ctx);
}

Value call_bound(const LambdaRef& fn, std::span<const Binding> bindings, const EvalContext& ctx) {
  return call_with(*fn, bindings.size(), [&](std::size_t i) { return bindings[i]; }, ctx);
}

Value call_values(const LambdaRef& fn, std::span<const Value> values, const EvalContext& ctx) {
  return call_with(
      *fn, values.size(), [&](std::size_t i) { return Binding{Binding::Value{values[i]}}; }, ctx);
}

Value operand_value(Operand op, const EvalContext& ctx) {
  if (const RangeRef* r = op.if_range()) return eval::range_value(*r, ctx);
  return std::move(*op.if_value());
}

}  // namespace engine_formula::functions::lambda
