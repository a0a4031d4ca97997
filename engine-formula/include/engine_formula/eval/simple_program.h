#pragma once

// The evaluable form of the commonest formulas: numbers and cells of the
// formula's own sheet joined by the operators up to ">=", with "+", "-" and
// "%" before or after them, and (when the registry is given) the built-in
// SUM, AVERAGE, MIN, MAX, PRODUCT and SUMSQ of one range of the own sheet,
// whose result the formulas of one recalculation share. The steps are the
// tree's nodes in evaluation order (operands before their operator), in one
// small array, so that a recalculation neither walks nor re-checks the tree.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine_formula {

class Expr;
class FunctionRegistry;

namespace eval {

inline constexpr std::uint8_t kRowRelative = 1, kColRelative = 2;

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
  // A Cell step's parts written without "$" (kRowRelative, kColRelative).
  // A program run at a base adds the base's row or column to those parts;
  // a formula's own program is run at base 0 and holds its cells as they
  // are, a shared program holds them as offsets from the formula's cell.
  std::uint8_t flags = 0;
  union {
    double number = 0;
    struct {
      std::uint32_t row;
      std::uint32_t col;
    } cell;
  };

  // The flags of a cell written with "$" where `row_abs` / `col_abs` say.
  static constexpr std::uint8_t relative_flags(bool row_abs, bool col_abs) noexcept {
    return static_cast<std::uint8_t>((row_abs ? 0 : kRowRelative) | (col_abs ? 0 : kColRelative));
  }
  // The row and column a Cell step reads when its program runs at a base: a
  // relative part is an offset from the base (wrapping as unsigned); a part
  // with "$", and every part of a program run at base 0, is the cell's own.
  std::uint32_t row_at(std::uint32_t base_row) const noexcept {
    return cell.row + ((flags & kRowRelative) ? base_row : 0);
  }
  std::uint32_t col_at(std::uint32_t base_col) const noexcept {
    return cell.col + ((flags & kColRelative) ? base_col : 0);
  }
};

// The most steps a shared program has.
inline constexpr std::size_t kSharedSteps = 63;

// Room for the steps of one shared program, left unset until written.
struct StepRoom {
  StepRoom() noexcept {}
  union {
    SimpleStep steps[kSharedSteps];
  };
};

// Steps and the cell their relative parts are counted from.
struct StepsAt {
  std::span<const SimpleStep> steps;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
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

// One immutable program that every formula of one relative form shares
// ("the cell one row up, plus 1" for "=A1+1" in A2 and "=A2+1" in A3): its
// relative cells are offsets from the formula's own cell. Counted; the last
// reference frees it.
class SharedProgram {
 public:
  // A new program of a copy of `steps` with one reference.
  static SharedProgram* make(std::span<const SimpleStep> steps);
  SharedProgram(const SharedProgram&) = delete;
  SharedProgram& operator=(const SharedProgram&) = delete;

  std::span<const SimpleStep> steps() const noexcept {
    return {reinterpret_cast<const SimpleStep*>(this + 1), size_};
  }
  void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
  }
  // Whether the caller's reference is the only one.
  bool sole() const noexcept { return refs_.load(std::memory_order_acquire) == 1; }

 private:
  explicit SharedProgram(std::uint32_t size) noexcept : size_(size) {}
  void destroy() const noexcept;
  mutable std::atomic<std::uint32_t> refs_{1};
  std::uint32_t size_;
};
static_assert(sizeof(SharedProgram) % alignof(SimpleStep) == 0, "steps follow the header");

// The shape the formulas entered as plain text share: numbers and cells
// joined by "+ - * /". Such steps print back as a formula text.
bool printable(std::span<const SimpleStep> steps) noexcept;
// The text of printable steps run at (row, col): "=" and the operands with
// the parentheses the operators' binding needs, "$" where a part is not
// relative, numbers in their shortest form.
std::string print_steps(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col);
// Whether print_steps(steps, row, col) is `text` (without making the string).
bool prints_as(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col,
               std::string_view text);
// Whether a Number step of `v` prints as `written`.
bool number_prints_as(double v, std::string_view written);
// Own steps (cells as they are) as steps relative to (row, col): the parts
// marked relative become offsets. Writes steps.size() steps to `out`.
void relative_steps(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col,
                    SimpleStep* out) noexcept;

// One engine's shared programs: one counted copy per relative form. The
// table keeps a reference to each; programs no formula uses any more are
// let go when the table has grown to twice its size after the last sweep.
class ProgramTable {
 public:
  ProgramTable() = default;
  ProgramTable(const ProgramTable&) = delete;
  ProgramTable& operator=(const ProgramTable&) = delete;
  ~ProgramTable();

  // The shared program of `steps`, with one more reference for the caller.
  const SharedProgram* intern(std::span<const SimpleStep> steps);
  std::size_t size() const noexcept { return by_hash_.size(); }

 private:
  void sweep();
  std::unordered_multimap<std::uint64_t, const SharedProgram*> by_hash_;
  // The program interned last: a filled column asks for it again and again.
  const SharedProgram* last_ = nullptr;
  std::size_t sweep_at_ = 1024;
};

}  // namespace eval
}  // namespace engine_formula
