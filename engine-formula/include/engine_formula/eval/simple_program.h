#pragma once

// The evaluable form of the commonest formulas: numbers and cells of the
// formula's own sheet joined by the operators up to ">=", with "+", "-" and
// "%" before or after them, and (when the registry is given) the built-in
// SUM, AVERAGE, MIN, MAX, PRODUCT and SUMSQ of one range of the own sheet,
// whose result the formulas of one recalculation share. The steps are the
// tree's nodes in evaluation order (operands before their operator), in one
// small array, so that a recalculation neither walks nor re-checks the tree.
#include <cstddef>
#include <cstdint>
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
// A program of up to kInlineSteps steps (a chain's "=A1+1" takes three) is
// held in place, so that most formulas' steps cost no allocation of their own.
class SimpleProgram {
 public:
  static constexpr std::size_t kInlineSteps = 3;

  SimpleProgram() noexcept = default;
  SimpleProgram(const SimpleProgram&) = delete;
  SimpleProgram& operator=(const SimpleProgram&) = delete;
  ~SimpleProgram() { release(); }

  // Whether the tree was looked at since it last changed.
  bool known() const noexcept { return state_ != State::Unknown; }
  // The steps; empty for a formula of another shape (or not known yet).
  std::span<const SimpleStep> steps() const noexcept {
    return {size_ <= kInlineSteps ? room_.local : room_.heap, size_};
  }
  // Looks at the tree (once): the steps of a simple formula, none else.
  // Whichever form looks first decides; the engine always gives its
  // registry, which admits the aggregates its built-ins compute.
  std::span<const SimpleStep> of(const Expr& tree);
  std::span<const SimpleStep> of(const Expr& tree, const FunctionRegistry& registry);
  // The tree changed: look again at next use.
  void forget() noexcept {
    release();
    state_ = State::Unknown;
  }

 private:
  std::span<const SimpleStep> look(const Expr& tree, const FunctionRegistry* registry);
  void release() noexcept {
    if (size_ > kInlineSteps) delete[] room_.heap;
    room_.heap = nullptr;
    size_ = 0;
  }
  enum class State : std::uint8_t { Unknown, Other, Simple };
  union Room {
    Room() noexcept : heap(nullptr) {}
    SimpleStep* heap;
    SimpleStep local[kInlineSteps];
  } room_;
  std::uint8_t size_ = 0;
  State state_ = State::Unknown;
};

}  // namespace eval
}  // namespace engine_formula
