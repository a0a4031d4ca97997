// The worksheet-function interface: Arity, Function, the CallContext through
// which a function evaluates its own arguments, and the Builtin table row that
// the families list their functions in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine_formula/eval/context.h"
#include "engine_formula/eval/operand.h"
#include "engine_formula/functions/range_arg.h"

namespace engine_formula {

class Expr;
class CellProvider;

// The arguments of a call, unevaluated. Bound values are matched by the
// address of the argument node, so functions pass elements of this span on.
using Args = std::span<const Expr>;

struct Arity {
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;  // none: no upper limit

  constexpr bool accepts(std::size_t count) const noexcept {
    return count >= min && (!max || count <= *max);
  }
};

// An argument expression with the operand to use instead of evaluating it
// (a lifted call binds each lifted argument to its element).
struct Bound {
  const Expr* expr = nullptr;
  Operand operand;
};

// What a function receives besides its arguments. Every operation evaluates
// one argument expression of the current call, or takes its bound operand.
class CallContext {
 public:
  explicit CallContext(const EvalContext& context, std::span<const Bound> bound = {}) noexcept
      : context_(&context), bound_(bound) {}

  const EvalContext& context() const noexcept { return *context_; }
  const CellProvider& provider() const noexcept { return context_->provider; }
  std::span<const Bound> bound() const noexcept { return bound_; }
  // The bound operand of `arg`, or null.
  const Operand* bound_operand(const Expr& arg) const noexcept;

  // Operand mode: references stay references.
  Operand eval(const Expr& arg) const;
  // Array mode: operators and lifted calls work element by element.
  Operand eval_array(const Expr& arg) const;
  // Reference mode: a reference-returning function gives its reference.
  Operand eval_ref(const Expr& arg) const;
  // eval, then implicit intersection.
  Value scalar(const Expr& arg) const;
  std::expected<double, ErrorKind> number(const Expr& arg) const;
  std::expected<std::string, ErrorKind> text(const Expr& arg) const;
  std::expected<bool, ErrorKind> bool_(const Expr& arg) const;
  // eval_array; a range gives one cell's value or the range read into an array.
  Value result_value(const Expr& arg) const;
  // An operand as result_value reads it: a range gives one cell's value or
  // the range read into an array.
  Value read(Operand op) const;
  // eval_array as a range or an array: a range with this provider, an Error
  // value its error, an Array itself, any other value a 1 x 1 array.
  std::expected<RangeArg, ErrorKind> range(const Expr& arg) const;
  // An operand evaluated already, taken as range does.
  std::expected<RangeArg, ErrorKind> range_of(Operand op) const;
  // The same evaluation with other bound values (kept by reference).
  CallContext with_bound(std::span<const Bound> bound) const noexcept {
    return CallContext(*context_, bound);
  }

 private:
  const EvalContext* context_;
  std::span<const Bound> bound_;
};

// A worksheet function: a stateless object found by name in the registry.
class Function {
 public:
  virtual ~Function() = default;
  // Upper case, static text.
  virtual std::string_view name() const noexcept = 0;
  virtual Arity arity() const noexcept = 0;
  virtual Value call(Args args, const CallContext& ctx) const = 0;
  // The result may change without any input changing (NOW, RAND, OFFSET).
  virtual bool is_volatile() const noexcept { return false; }
  // Reads hidden rows and subtotal cells (SUBTOTAL, AGGREGATE).
  virtual bool reads_row_visibility() const noexcept { return false; }
  // For functions whose result is a reference; asked first in reference
  // mode, `call` is used when it gives none.
  virtual std::optional<Operand> call_ref(Args args, const CallContext& ctx) const;
};

using CallFn = Value (*)(Args args, const CallContext& ctx);
using CallRefFn = std::optional<Operand> (*)(Args args, const CallContext& ctx);

// One row of a family's table, read like its catalogue line:
//   {"LEFT", {1, 2}, left}, {"NOW", {0, 0}, now, .is_volatile = true}
struct Builtin {
  std::string_view name;
  Arity arity;
  CallFn call = nullptr;
  CallRefFn call_ref = nullptr;
  bool is_volatile = false;
  bool reads_row_visibility = false;
};

// A Function over a copy of a table row; the name must be static text.
std::unique_ptr<Function> make_function(const Builtin& row);

// Whether `f` is the function made of the row of `table` named `name`: the
// registered copy keeps the row's own name text, so its address tells the
// built-in from a function registered later under the same name.
bool is_table_row(const Function* f, std::span<const Builtin> table, std::string_view name) noexcept;

}  // namespace engine_formula
