// CallContext: how a function evaluates its own arguments, honouring values
// bound by a lifted call; and the adapter from a table row to a Function.
#include "engine_formula/functions/function.h"

#include "engine_formula/eval/evaluator.h"

namespace engine_formula {

std::optional<Operand> Function::call_ref(Args, const CallContext&) const { return std::nullopt; }

const Operand* CallContext::bound_operand(const Expr& arg) const noexcept {
  for (const Bound& b : bound_) {
    if (b.expr == &arg) return &b.operand;
  }
  return nullptr;
}

Operand CallContext::eval(const Expr& arg) const {
  if (const Operand* b = bound_operand(arg)) return *b;
  return eval::eval_operand(arg, *context_);
}

Operand CallContext::eval_array(const Expr& arg) const {
  if (const Operand* b = bound_operand(arg)) return *b;
  return eval::eval_array(arg, *context_);
}

Operand CallContext::eval_ref(const Expr& arg) const {
  if (const Operand* b = bound_operand(arg)) return *b;
  return eval::eval_ref(arg, *context_);
}

Value CallContext::scalar(const Expr& arg) const {
  if (const Operand* b = bound_operand(arg)) return eval::scalar(*b, *context_);
  return eval::eval_scalar(arg, *context_);
}

std::expected<double, ErrorKind> CallContext::number(const Expr& arg) const {
  return value::to_number(scalar(arg));
}

std::expected<std::string, ErrorKind> CallContext::text(const Expr& arg) const {
  return value::to_text(scalar(arg));
}

std::expected<bool, ErrorKind> CallContext::bool_(const Expr& arg) const {
  return value::to_bool(scalar(arg));
}

Value CallContext::result_value(const Expr& arg) const { return read(eval_array(arg)); }

Value CallContext::read(Operand op) const {
  if (const RangeRef* r = op.if_range()) return eval::range_value(*r, *context_);
  return std::move(*op.if_value());
}

std::expected<RangeArg, ErrorKind> CallContext::range(const Expr& arg) const {
  return range_of(eval_array(arg));
}

std::expected<RangeArg, ErrorKind> CallContext::range_of(Operand op) const {
  if (const RangeRef* r = op.if_range()) return RangeArg(RangeArg::Range{*r, &provider()});
  Value& v = *op.if_value();
  if (const ErrorKind* e = v.if_error()) return std::unexpected(*e);
  if (auto shared = v.shared_array()) return RangeArg(RangeArg::Array{std::move(shared)});
  auto one = Array::make(1, 1, {std::move(v)});
  return RangeArg(RangeArg::Array{std::make_shared<const Array>(std::move(*one))});
}

namespace {

class TableFunction final : public Function {
 public:
  explicit TableFunction(const Builtin& row) noexcept : row_(row) {}
  std::string_view name() const noexcept override { return row_.name; }
  Arity arity() const noexcept override { return row_.arity; }
  Value call(Args args, const CallContext& ctx) const override { return row_.call(args, ctx); }
  bool is_volatile() const noexcept override { return row_.is_volatile; }
  bool reads_row_visibility() const noexcept override { return row_.reads_row_visibility; }
  std::optional<Operand> call_ref(Args args, const CallContext& ctx) const override {
    if (!row_.call_ref) return std::nullopt;
    return row_.call_ref(args, ctx);
  }

 private:
  Builtin row_;  // a copy: the name is static text, the rest plain data
};

}  // namespace

std::unique_ptr<Function> make_function(const Builtin& row) {
  return std::make_unique<TableFunction>(row);
}

bool is_table_row(const Function* f, std::span<const Builtin> table, std::string_view name) noexcept {
  if (!f) return false;
  for (const Builtin& row : table) {
    if (row.name == name) return f->name().data() == row.name.data();
  }
  return false;
}

}  // namespace engine_formula
