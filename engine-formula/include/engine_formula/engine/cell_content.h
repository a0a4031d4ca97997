// CellContent: what one cell holds as the engine stores it (nothing, a
// constant, a formula with its text and tree, or a place in another formula's
// spilled array), and the shared empty content that lookups answer.
// A content is sixteen bytes: a constant is held as it is, a formula out of
// line with its last computed value, and a spilled cell's anchor out of line
// (there is one per spill, not one per cell).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/simple_program.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {

class CellContent {
 public:
  // An empty cell; passed in and answered, never stored.
  struct Empty {};
  // A constant; once stored never Empty, never an array, never non-finite.
  struct Value {
    engine_formula::Value value;
  };
  // The text exactly as entered (leading "=" and spaces kept) and its tree.
  // `legacy`: the formula was stored in the form that predates dynamic
  // arrays (files set it; typed input never does). Such a formula never
  // spills: a reference result is intersected with its own cell, an array
  // result gives its top-left element.
  // `array_rows` x `array_cols` (both 0 for none): a legacy array formula
  // over that many cells from its own, which it fills with its result as
  // such formulas do (a row or column repeated, "#N/A" past the result's
  // size); only with `legacy`.
  struct Formula {
    std::string text;
    Expr expr;
    bool legacy = false;
    std::uint32_t array_rows = 0;
    std::uint32_t array_cols = 0;
  };
  // The cell lies in the spill area of the formula at `anchor`; its value is
  // kept with the computed values.
  struct Spilled {
    CellCoord anchor;
  };
  // A stored formula: the formula and the engine's last computed value of
  // its cell. A content made from a formula starts with no computed value;
  // copies do not take it.
  //
  // The box is the computed value (its presence and the formula's own cell
  // kept in the value's spare bytes) and one tagged pointer, 24 bytes:
  // - a shared program: a formula entered as plain text ("=A1+1") whose
  //   relative steps print back exactly as that text at the formula's cell.
  //   Formulas of one relative form share one immutable program, and the
  //   text is printed from it, so the box is all such a formula owns;
  // - its own text and steps: a formula whose tree is exactly what the parser
  //   makes of its text (typed input) keeps only its text once its steps
  //   serve, and the tree is made again from the text on demand. The parse
  //   needs no context (no anchor, sheet, name or table; such formulas are
  //   never of the legacy form), so it gives the identical tree;
  // - its own text, steps and held tree: every other formula, and one whose
  //   tree a reader asked to hold (formula()) or changed (formula_mut()).
  // A shared formula keeps the cell it was shared at, so that it means the
  // same cells wherever its box goes (a copy or a move reads its text and its
  // cells from that cell, as the formula's own text would).
  class StoredFormula {
   public:
    // `parsed`: `f.expr` is what parser::parse makes of `f.text`.
    explicit StoredFormula(Formula f, bool parsed = false);
    // One more formula of `program`, written at (row, col).
    StoredFormula(const eval::SharedProgram& program, std::uint32_t row, std::uint32_t col) noexcept;
    // The same, taking over one count of `program` that the caller holds.
    struct Adopt {};
    StoredFormula(Adopt, const eval::SharedProgram& program, std::uint32_t row,
                  std::uint32_t col) noexcept;
    StoredFormula(const StoredFormula&) = delete;
    StoredFormula& operator=(const StoredFormula&) = delete;
    ~StoredFormula();

    // The last computed value; null before the first evaluation.
    // The presence flag is one bit of the value's first spare byte, read
    // and written alone: no wide access meets the write of the value's own
    // kind just before it.
    const engine_formula::Value* computed() const noexcept {
      return (first_held_byte(computed_) & kHasValue) ? &computed_ : nullptr;
    }
    void set_computed(engine_formula::Value v) noexcept {
      computed_ = std::move(v);
      std::uint8_t& flags = first_held_byte(computed_);
      if (!(flags & kHasValue)) flags |= kHasValue;
    }
    void reset_computed() noexcept {
      computed_ = engine_formula::Value();
      first_held_byte(computed_) &= static_cast<std::uint8_t>(~kHasValue);
    }
    // Whether the computed value is a result a file stored, which the
    // engine keeps until a change reaches the formula: runs pass it by.
    bool holds_result() const noexcept { return (held_of(computed_) & kHeldResult) != 0; }
    void set_holds_result(bool on) noexcept {
      const std::uint64_t bits = held_of(computed_);
      set_held_of(computed_, on ? bits | kHeldResult : bits & ~kHeldResult);
    }

    // The text exactly as entered (printed again for a shared formula).
    std::string text() const;
    bool legacy() const noexcept { return !shared() && own()->full && own()->full->formula.legacy; }
    // The extent of a legacy array formula (rows, columns), none for any
    // other formula.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> legacy_array() const noexcept {
      if (!legacy()) return std::nullopt;
      const Formula& f = own()->full->formula;
      if (f.array_rows == 0 || f.array_cols == 0) return std::nullopt;
      return std::pair{f.array_rows, f.array_cols};
    }
    // Whether the formula is one of a shared program.
    bool shared() const noexcept { return (p_ & kSharedTag) != 0; }
    // Whether the tree is held (else it is made again from the text).
    bool holds_tree() const noexcept { return !shared() && own()->full != nullptr; }
    // The tree when it is held, else null. A formula that does not hold it
    // is one its steps serve: numbers and cells of its own sheet, operators
    // and the built-in aggregates of ranges of its own sheet. It names no
    // other sheet, no defined name and no table, so walks that look for
    // those pass it by.
    const Expr* held_tree() const noexcept {
      return holds_tree() ? &own()->full->formula.expr : nullptr;
    }
    // Whether the text alone gives the tree.
    bool parsed() const noexcept { return shared() || !own()->full || own()->full->parsed; }
    // The formula with its tree; a tree made again is held from then on.
    const Formula& formula() const;
    // The formula to change: the steps are dropped and the tree is held for
    // good (the text need no longer give it).
    Formula& formula_mut();
    // The tree, held or made again for this reader alone (nothing is kept:
    // walks over every formula leave the store as compact as it was).
    class Tree {
     public:
      const Expr& operator*() const noexcept { return *p_; }
      const Expr* operator->() const noexcept { return p_; }
      const Expr& get() const noexcept { return *p_; }

     private:
      friend class StoredFormula;
      explicit Tree(const Expr& held) noexcept : p_(&held) {}
      explicit Tree(std::unique_ptr<Expr> made) noexcept
          : made_(std::move(made)), p_(made_.get()) {}
      std::unique_ptr<Expr> made_;
      const Expr* p_;
    };
    Tree tree() const;
    // The steps (made on first use); a formula they serve whose tree the
    // text gives lets the tree go. A shared formula's are relative to its
    // cell: run them through program().
    std::span<const eval::SimpleStep> steps(const FunctionRegistry& registry) const;
    // The steps with the cell their relative parts count from.
    eval::StepsAt program(const FunctionRegistry& registry) const {
      if (const eval::SharedProgram* p = shared_program()) {
        return eval::StepsAt{p->steps(), anchor_row(), anchor_col()};
      }
      return eval::StepsAt{steps(registry), 0, 0};
    }
    // Whether steps were made (or the formula was found of another shape),
    // and the steps as made so far (none before).
    bool steps_known() const noexcept { return shared() || own()->program.known(); }
    std::span<const eval::SimpleStep> known_steps() const noexcept {
      return shared() ? shared_program()->steps() : own()->program.steps();
    }
    // Where the steps are held (for fetching ahead).
    const void* steps_home() const noexcept { return reinterpret_cast<const void*>(p_ & ~kSharedTag); }
    // The program a shared formula runs, else null.
    const eval::SharedProgram* shared_program() const noexcept {
      return shared() ? reinterpret_cast<const eval::SharedProgram*>(p_ & ~kSharedTag) : nullptr;
    }
    // The cell a shared formula was written at (its relative parts count
    // from it); (0, 0) for any other.
    std::uint32_t anchor_row() const noexcept {
      return static_cast<std::uint32_t>((held_of(computed_) >> kRowShift) & kRowMask);
    }
    std::uint32_t anchor_col() const noexcept {
      return static_cast<std::uint32_t>((held_of(computed_) >> kColShift) & kColMask);
    }
    // Shares the formula's steps when it is of the printable plain shape
    // and the program printed at (row, col) is exactly its text: its own
    // text and steps are let go for the table's copy of its relative
    // program. Any other formula stays as it is. Whether it is shared.
    bool share(eval::ProgramTable& table, std::uint32_t row, std::uint32_t col) const;

   private:
    struct Full {
      Formula formula;
      bool parsed;
    };
    struct Own {
      eval::SimpleProgram program;
      std::unique_ptr<Full> full;
      // The text while the tree is not held (with it, the text is the tree's).
      std::string text;
    };
    static constexpr std::uintptr_t kSharedTag = 1;
    static constexpr std::uint8_t kHasValue = 1;
    static constexpr unsigned kRowShift = 1, kColShift = 21;
    static constexpr std::uint64_t kHeldResult = std::uint64_t{1} << 35;
    static constexpr std::uint64_t kRowMask = (std::uint64_t{1} << 20) - 1,
                                   kColMask = (std::uint64_t{1} << 14) - 1;
    Own* own() const noexcept { return reinterpret_cast<Own*>(p_); }
    Expr parse_text(const std::string& text) const;
    // A shared formula made its own (text and steps, no tree yet).
    Own& unshare() const;
    void set_anchor(std::uint32_t row, std::uint32_t col) const noexcept;

    mutable engine_formula::Value computed_;
    mutable std::uintptr_t p_;
  };
  using Variant = std::variant<Empty, Value, std::unique_ptr<StoredFormula>, Spilled>;

  CellContent() noexcept { v_.tag_ = kNothing; }
  CellContent(Empty) noexcept : CellContent() {}
  CellContent(Value v) noexcept : v_(std::move(v.value)) {}
  CellContent(Formula f) : CellContent() { hold(kFormula, new StoredFormula(std::move(f))); }
  CellContent(Spilled s) : CellContent() { hold(kSpilled, new Spilled(s)); }

  static CellContent empty() { return CellContent(); }
  static CellContent constant(engine_formula::Value v) { return CellContent(Value{std::move(v)}); }
  static CellContent formula(std::string text, Expr expr) {
    return CellContent(Formula{std::move(text), std::move(expr)});
  }
  // A formula whose tree is exactly parser::parse(text) (typed input): once
  // its steps serve, it keeps its text alone and makes the tree again on
  // demand.
  static CellContent parsed_formula(std::string text, Expr expr) {
    CellContent c;
    c.hold(kFormula, new StoredFormula(Formula{std::move(text), std::move(expr)}, true));
    return c;
  }
  static CellContent legacy_formula(std::string text, Expr expr) {
    return CellContent(Formula{std::move(text), std::move(expr), true});
  }
  // A legacy array formula over rows x cols cells from its own (both at
  // least 1).
  static CellContent legacy_array_formula(std::string text, Expr expr, std::uint32_t rows,
                                          std::uint32_t cols) {
    return CellContent(Formula{std::move(text), std::move(expr), true, rows, cols});
  }
  static CellContent spilled(CellCoord anchor) { return CellContent(Spilled{anchor}); }
  // One more formula of a shared program, written at (row, col).
  static CellContent shared_formula(const eval::SharedProgram& program, std::uint32_t row,
                                    std::uint32_t col) {
    CellContent c;
    c.hold(kFormula, new StoredFormula(program, row, col));
    return c;
  }
  // The same, taking over one count of `program` that the caller holds (as
  // ProgramTable::intern hands it out).
  static CellContent adopt_shared_formula(const eval::SharedProgram& program, std::uint32_t row,
                                          std::uint32_t col) {
    CellContent c;
    c.hold(kFormula, new StoredFormula(StoredFormula::Adopt{}, program, row, col));
    return c;
  }

  // Copies are explicit: a formula's tree can be large. A moved-from
  // content is Empty.
  CellContent(CellContent&& o) noexcept : v_(std::move(o.v_)) { o.v_.tag_ = kNothing; }
  CellContent& operator=(CellContent&& o) noexcept {
    if (this != &o) {
      drop();
      v_ = std::move(o.v_);
      o.v_.tag_ = kNothing;
    }
    return *this;
  }
  ~CellContent() { drop(); }
  // A deep copy: text, tree and value duplicated; a formula's computed value
  // is not.
  CellContent clone() const;

  // The content as a variant of its cases: a copy, as deep as clone.
  Variant variant() const;

  bool is_empty() const noexcept { return v_.tag_ == kNothing; }
  bool is_value() const noexcept { return v_.tag_ < kNothing; }
  bool is_formula() const noexcept { return v_.tag_ == kFormula; }
  bool is_spilled() const noexcept { return v_.tag_ == kSpilled; }

  // The payload when the content is of that case, else null.
  const engine_formula::Value* if_value() const noexcept { return is_value() ? &v_ : nullptr; }
  // The constant itself, to be replaced in place.
  engine_formula::Value* if_value_mut() noexcept { return is_value() ? &v_ : nullptr; }
  // A formula kept as text and steps makes its tree again here and holds
  // it from then on; walks over many formulas read tree() instead.
  const Formula* if_formula() const {
    const StoredFormula* f = stored_formula();
    return f ? &f->formula() : nullptr;
  }
  Formula* if_formula_mut() {
    StoredFormula* f = stored_formula();
    return f ? &f->formula_mut() : nullptr;
  }
  const Spilled* if_spilled() const noexcept {
    return is_spilled() ? static_cast<const Spilled*>(v_.p_.outer) : nullptr;
  }

  // A formula's box with its computed value, else null.
  const StoredFormula* stored_formula() const noexcept {
    return is_formula() ? static_cast<const StoredFormula*>(v_.p_.outer) : nullptr;
  }
  StoredFormula* stored_formula() noexcept {
    return is_formula() ? static_cast<StoredFormula*>(v_.p_.outer) : nullptr;
  }

  // "Empty", "Value(Number(1))", "Formula(\"=A1+1\")", "Spilled(CellCoord {...})".
  std::string debug() const;

  // 56 bits that the holder of a stored content keeps in the room its word
  // leaves spare (a cell table keeps the cell's key there). Assigning or
  // moving another content into this one leaves them as they are.
  static constexpr std::uint64_t kHeldLimit = engine_formula::Value::kHeldLimit;
  std::uint64_t held_bits() const noexcept { return v_.held(); }
  void set_held_bits(std::uint64_t bits) noexcept { v_.set_held(bits); }

 private:
  // The content's own cases share the constant's tag: below kNothing the
  // word is the constant itself; above it the payload owns a formula box or
  // a spilled cell's anchor.
  static constexpr std::uint8_t kNothing = engine_formula::Value::kFirstOuterKind,
                                kFormula = kNothing + 1, kSpilled = kNothing + 2;

  static std::uint64_t held_of(const engine_formula::Value& v) noexcept { return v.held(); }
  static std::uint8_t& first_held_byte(engine_formula::Value& v) noexcept { return v.held_[0]; }
  static std::uint8_t first_held_byte(const engine_formula::Value& v) noexcept { return v.held_[0]; }
  static void set_held_of(engine_formula::Value& v, std::uint64_t bits) noexcept { v.set_held(bits); }
  void hold(std::uint8_t tag, void* box) noexcept {
    v_.p_.outer = box;
    v_.tag_ = tag;
  }
  void drop() noexcept {
    if (v_.tag_ == kFormula)
      delete static_cast<StoredFormula*>(v_.p_.outer);
    else if (v_.tag_ == kSpilled)
      delete static_cast<Spilled*>(v_.p_.outer);
    else
      return;
    v_.tag_ = kNothing;
  }

  engine_formula::Value v_;
};

namespace engine {
// The one shared empty content that lookups answer for a cell without entry.
extern const CellContent EMPTY;
}  // namespace engine

}  // namespace engine_formula
