// LET, LAMBDA and ISOMITTED: named values bound for the rest of a formula,
// a lambda written as a cell value, and the test for a parameter left out.
#include "lambda.h"

#include "engine_formula/functions/lambda/scope.h"

namespace engine_formula::functions::lambda::let_ {

// LET(name1, value1, [name2, value2, ...], calculation)
Value let(Args args, const CallContext& ctx) {
  if (args.size() % 2 == 0) return Value::from_error(ErrorKind::Value);
  // Each name is pushed before the next value is evaluated, so a value sees
  // every earlier name; the frame removes them all on the way out.
  ScopeFrame frame;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const auto* name = args[i].as<Expr::Name>();
    if (!name) return Value::from_error(ErrorKind::Value);
    const std::string_view bare = strip_xlpm(name->name);
    if (!ast::is_valid_name(bare)) return Value::from_error(ErrorKind::Value);
    Binding b = bind_argument(args[i + 1], ctx);
    frame.push(std::string(bare), std::move(b));
  }
  const Expr& calculation = args.back();
  if (lambda_of(calculation, ctx.context())) return Value::from_error(ErrorKind::Calc);
  return operand_value(ctx.eval_array(calculation), ctx.context());
}

// LAMBDA([parameter1, ...], body): a lambda is no cell value.
Value lambda(Args args, const CallContext&) {
  return Value::from_error(build(args) ? ErrorKind::Calc : ErrorKind::Value);
}

// ISOMITTED(argument): the argument is inspected, never evaluated.
Value is_omitted(Args args, const CallContext&) {
  const Expr& arg = args[0];
  if (const auto* name = arg.as<Expr::Name>()) {
    const auto b = lookup(name->name);
    return Value::from_bool(b && std::holds_alternative<Binding::Omitted>(b->v));
  }
  return Value::from_bool(arg.is<Expr::Missing>());
}

}  // namespace engine_formula::functions::lambda::let_
