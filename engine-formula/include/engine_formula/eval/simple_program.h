#pragma once

// The evaluable form of the commonest formulas: numbers and cells of the
// formula's own sheet joined by the operators up to ">=", with "+", "-" and
// "%" before or after them, and (when the registry is given) the built-in
// SUM, AVERAGE, MIN, MAX, PRODUCT and SUMSQ of one range of the own sheet,
// whose result the formulas of one recalculation share. The steps are the
// tree's nodes in evaluation order (operands before their operator), in one
// small array, so that a recalculation neither walks nor re-checks the tree.
#include <cstdint>
#include <memory>
#include <span>

namespace engine_formula {

class Expr;
class FunctionRegistry;

namespace eval {

struct SimpleStep {
  // Shared: first of a program with aggregates, which run only while
  // results are shared (else the general path runs). RangeEnd: the last
  // row and column of the range of the Aggregate step right after it, whose
  // own cell is the range's first.
  enum class Kind : std::uint8_t { Number, Cell, Unary, Binary, Shared, RangeEnd, Aggregate };
  Kind kind = Kind::Number;
  // The UnaryOp or BinaryOp of an operator step; the kept computation
  // (range_memo::Kind) of an Aggregate step.
  std::uint8_t op = 0;
  union {
    double number = 0;
    struct {
      std::uint32_t row;
      std::uint32_t col;
    } cell;
  };
};

// A formula's steps, built from its tree on first use and kept until the
// tree changes; "not simple" is kept too, so no formula is looked at twice.
class SimpleProgram {
 public:
  // Whether the tree was looked at since it last changed.
  bool known() const noexcept { return state_ != State::Unknown; }
  // The steps; empty for a formula of another shape (or not known yet).
  std::span<const SimpleStep> steps() const noexcept { return {steps_.get(), size_}; }
  // Looks at the tree (once): the steps of a simple formula, none else.
  // Whichever form looks first decides; the engine always gives its
  // registry, which admits the aggregates its built-ins compute.
  std::span<const SimpleStep> of(const Expr& tree);
  std::span<const SimpleStep> of(const Expr& tree, const FunctionRegistry& registry);
  // The tree changed: look again at next use.
  void forget() noexcept {
    steps_.reset();
    size_ = 0;
    state_ = State::Unknown;
  }

 private:
  std::span<const SimpleStep> look(const Expr& tree, const FunctionRegistry* registry);
  enum class State : std::uint8_t { Unknown, Other, Simple };
  std::unique_ptr<SimpleStep[]> steps_;
  std::uint8_t size_ = 0;
  State state_ = State::Unknown;
};

}  // namespace eval
}  // namespace engine_formula
