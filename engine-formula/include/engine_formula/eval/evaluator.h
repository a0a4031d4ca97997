// The formula evaluator: a tree and an EvalContext in, a Value out; every
// problem becomes an error value. Array mode applies operators and lifted
// calls element by element, operand mode keeps references, reference mode
// asks reference-returning functions for their reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <string_view>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/operand.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/eval/simple_program.h"

namespace engine_formula::eval {

// Defined names being evaluated inside each other on this thread; 32 deep
// gives "#NAME?".
inline constexpr std::uint32_t kMaxNameDepth = 32;
std::uint32_t name_depth() noexcept;
// Name expansions allowed within one outermost name use (X = X+X must not
// take 2^32 steps); past it a name gives "#NAME?".
inline constexpr std::uint32_t kNameWorkBudget = 100'000;
// Nested evaluation frames on this thread (tree levels, names, lambdas)
// before evaluation gives "#NUM!" instead of exhausting the stack.
inline constexpr std::uint32_t kMaxEvalDepth = 2'000;
// The steps the outermost evaluation in progress on this thread has taken.
std::uint64_t work_done() noexcept;

// A cell's result: array mode; a range read (one cell's value or an array);
// Empty made 0; a 1 x 1 array unwrapped; an array without elements "#CALC!";
// other arrays kept for spilling with Empty elements made 0.
Value evaluate_formula(const Expr& e, const EvalContext& ctx);

// Whether the formula cell can hold an array result of rows x cols (at
// least two elements, within kMaxArrayElements): the engine answers whether
// it could be laid out from the cell.
class ResultShapeCheck {
 public:
  virtual ~ResultShapeCheck() = default;
  virtual bool fits(std::uint64_t rows, std::uint64_t cols) const = 0;
};

// A cell's result as evaluate_formula gives it, or, when the result is an
// array whose shape is known before its elements are built (a range read,
// an array made from sizes alone) and the check refuses that shape, that
// shape instead: the array is never built.
struct FormulaResult {
  Value value;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> refused;
};
FormulaResult evaluate_formula(const Expr& e, const EvalContext& ctx,
                               const ResultShapeCheck& check);

// For the functions that build an array from sizes alone: false when the
// call with these arguments is the formula's own result, evaluate_formula
// was given a check and the check refuses rows x cols. The function then
// gives "#SPILL!" without building anything. Asked once the arguments are
// known to be good and the size within kMaxArrayElements.
bool result_shape_admitted(std::span<const Expr> args, std::uint64_t rows, std::uint64_t cols);
// The result of a formula stored in the form that predates dynamic arrays:
// array mode as in evaluate_formula, but it never spills: a reference result
// is intersected with the formula cell (implicit intersection), an array
// result gives its top-left element ("#VALUE!" when empty); Empty made 0.
Value evaluate_legacy_formula(const Expr& e, const EvalContext& ctx);
// The result of a legacy array formula over rows x cols cells: array mode,
// a reference read whole, then fitted to the extent as such formulas are (a
// single value fills it, a single row or column is repeated, "#N/A" past the
// result's size; Empty made 0). One cell gives that value alone, a larger
// extent the array; "#NUM!" past kMaxArrayElements.
Value evaluate_legacy_array(const Expr& e, const EvalContext& ctx, std::uint32_t rows,
                            std::uint32_t cols);
// evaluate_formula (and evaluate_legacy_formula, which agrees with it here)
// for the commonest formulas without the tree walk: numbers and cells of the
// formula's own sheet joined by operators up to ">=", "+", "-" and "%" before
// or after them, with at most kSimpleNodes nodes. None for any other
// formula, and inside another evaluation (whose depth and budget it would
// not count); the value is exactly the general path's.
inline constexpr int kSimpleNodes = 32;
std::optional<Value> simple_formula_value(const Expr& e, const EvalContext& ctx);
// simple_formula_value over the steps SimpleProgram::of made of the
// formula's tree: the same reads in the same order, the same value, and none
// in the same cases (no steps included).
// Its relative parts count from (row, col): (0, 0) for a formula's own steps.
std::optional<Value> run_simple_program(std::span<const SimpleStep> steps, std::uint32_t row,
                                        std::uint32_t col, const EvalContext& ctx);
// Its parts passed apart, in registers.
inline std::optional<Value> run_simple_program(const StepsAt& at, const EvalContext& ctx) {
  return run_simple_program(at.steps, at.row, at.col, ctx);
}
// One scalar (rules, tools): operand mode, implicit intersection, Empty as 0.
Value evaluate(const Expr& e, const EvalContext& ctx);

Operand eval_array(const Expr& e, const EvalContext& ctx);
Operand eval_operand(const Expr& e, const EvalContext& ctx);
Operand eval_ref(const Expr& e, const EvalContext& ctx);
Value eval_scalar(const Expr& e, const EvalContext& ctx);

// Implicit intersection against the formula cell.
Value scalar(const Operand& op, const EvalContext& ctx);
// The value as an Array (a non-array becomes 1 x 1).
Value as_array(const Value& v);
// A range read into an Array (whole columns and rows cut to the used range);
// values unchanged. More than kMaxArrayElements cells gives "#NUM!".
Operand materialize(const Operand& op, const CellProvider& provider);
// One cell's value (top-left of an array value), else the materialised array.
Value range_value(const RangeRef& range, const EvalContext& ctx);
// A reference to its rectangle; a 3-D reference "#VALUE!", an unknown sheet
// "#REF!".
std::expected<RangeRef, ErrorKind> resolve(const Reference& ref, const EvalContext& ctx);
// The rectangle of a reference's shape on `sheet` (whole columns and rows to
// the sheet's last row and column).
RangeRef rectangle_of(const RangeKind& kind, SheetId sheet) noexcept;
// The areas of a union, 3-D references split per sheet ("#REF!" literal for
// an unknown span).
std::vector<Expr> areas_of(const Expr& e, const CellProvider& provider);
// The definition as it applies to the formula cell: null when the stored one
// applies unchanged, else the rewritten copy.
std::optional<Expr> name_definition_at(const Expr& definition, const CellCoord& cell);
// A table name or a defined name; `sheet` for a sheet-qualified name.
Operand name_operand(std::string_view name, std::optional<SheetId> sheet, const EvalContext& ctx);

Value apply_unary(UnaryOp op, const Value& v);
Value apply_binary(BinaryOp op, const Value& left, const Value& right);
Operand range_op(const Operand& left, const Operand& right);
Operand intersect_op(const Operand& left, const Operand& right);
// What an operand contributes at (row, col) of a lifted call.
Value lift_element(const Operand& op, std::size_t row, std::size_t col,
                   const CellProvider& provider);

}  // namespace engine_formula::eval
