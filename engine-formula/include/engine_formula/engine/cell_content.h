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
  struct Formula {
    std::string text;
    Expr expr;
    bool legacy = false;
  };
  // The cell lies in the spill area of the formula at `anchor`; its value is
  // kept with the computed values.
  struct Spilled {
    CellCoord anchor;
  };
  // A stored formula: the formula and the engine's last computed value of
  // its cell, one allocation. A content made from a formula starts with no
  // computed value; copies do not take it.
  //
  // A formula whose tree is exactly what the parser makes of its text (typed
  // input) keeps only its text once its evaluable steps serve: the tree is
  // made again from the text when a reader asks for it. The parse needs no
  // context (no anchor, sheet, name or table; such formulas are never of the
  // legacy form), so it gives the identical tree. A chain formula is then one
  // box of 120 bytes: text, steps and value.
  class StoredFormula {
   public:
    // `parsed`: `f.expr` is what parser::parse makes of `f.text`.
    explicit StoredFormula(Formula f, bool parsed = false);
    StoredFormula(const StoredFormula&) = delete;
    StoredFormula& operator=(const StoredFormula&) = delete;
    ~StoredFormula();

    std::optional<engine_formula::Value> computed;
    // The formula's evaluable steps, made on first evaluation; dropped by
    // every change of the tree (formula_mut).
    mutable eval::SimpleProgram program;

    const std::string& text() const noexcept { return full_ ? full_->formula.text : text_; }
    bool legacy() const noexcept { return full_ && full_->formula.legacy; }
    // Whether the tree is held (else it is made again from the text).
    bool holds_tree() const noexcept { return full_ != nullptr; }
    // The tree when it is held, else null. A formula that does not hold it
    // is one its steps serve: numbers and cells of its own sheet, operators
    // and the built-in aggregates of ranges of its own sheet. It names no
    // other sheet, no defined name and no table, so walks that look for
    // those pass it by.
    const Expr* held_tree() const noexcept { return full_ ? &full_->formula.expr : nullptr; }
    // Whether the text alone gives the tree.
    bool parsed() const noexcept { return !full_ || full_->parsed; }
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
    // text gives lets the tree go.
    std::span<const eval::SimpleStep> steps(const FunctionRegistry& registry) const;

   private:
    struct Full {
      Formula formula;
      bool parsed;
    };
    Expr parse_text() const;
    mutable std::unique_ptr<Full> full_;
    // The text while the tree is not held (with it, the text is the tree's).
    mutable std::string text_;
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
  static CellContent spilled(CellCoord anchor) { return CellContent(Spilled{anchor}); }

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
