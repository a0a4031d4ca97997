// CellContent: what one cell holds as the engine stores it (nothing, a
// constant, a formula with its text and tree, or a place in another formula's
// spilled array), and the shared empty content that lookups answer.
// A formula is held out of line, with its last computed value, so that a
// stored constant costs its value and a tag, not the room of a formula.
#pragma once

#include <memory>
#include <optional>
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
  struct StoredFormula {
    Formula formula;
    std::optional<engine_formula::Value> computed;
    // The formula's evaluable steps, made on first evaluation; dropped by
    // every change of the tree (if_formula_mut).
    mutable eval::SimpleProgram program;
  };
  using Variant = std::variant<Empty, Value, std::unique_ptr<StoredFormula>, Spilled>;

  CellContent() = default;
  CellContent(Empty) {}
  CellContent(Value v) : v_(std::move(v)) {}
  CellContent(Formula f) : v_(std::make_unique<StoredFormula>(StoredFormula{std::move(f), {}, {}})) {}
  CellContent(Spilled s) : v_(s) {}

  static CellContent empty() { return CellContent(); }
  static CellContent constant(engine_formula::Value v) { return CellContent(Value{std::move(v)}); }
  static CellContent formula(std::string text, Expr expr) {
    return CellContent(Formula{std::move(text), std::move(expr)});
  }
  static CellContent legacy_formula(std::string text, Expr expr) {
    return CellContent(Formula{std::move(text), std::move(expr), true});
  }
  static CellContent spilled(CellCoord anchor) { return CellContent(Spilled{anchor}); }

  // Copies are explicit: a formula's tree can be large.
  CellContent(CellContent&&) noexcept = default;
  CellContent& operator=(CellContent&&) noexcept = default;
  // A deep copy: text, tree and value duplicated; a formula's computed value
  // is not.
  CellContent clone() const;

  const Variant& variant() const noexcept { return v_; }
  Variant& variant() noexcept { return v_; }

  bool is_empty() const noexcept { return std::holds_alternative<Empty>(v_); }
  bool is_value() const noexcept { return std::holds_alternative<Value>(v_); }
  bool is_formula() const noexcept { return std::holds_alternative<std::unique_ptr<StoredFormula>>(v_); }
  bool is_spilled() const noexcept { return std::holds_alternative<Spilled>(v_); }

  // The payload when the content is of that variant, else null.
  const engine_formula::Value* if_value() const noexcept {
    const Value* v = std::get_if<Value>(&v_);
    return v ? &v->value : nullptr;
  }
  const Formula* if_formula() const noexcept {
    const StoredFormula* f = stored_formula();
    return f ? &f->formula : nullptr;
  }
  Formula* if_formula_mut() noexcept {
    StoredFormula* f = stored_formula();
    if (!f) return nullptr;
    f->program.forget();
    return &f->formula;
  }
  const Spilled* if_spilled() const noexcept { return std::get_if<Spilled>(&v_); }

  // A formula's box with its computed value, else null.
  const StoredFormula* stored_formula() const noexcept {
    const auto* p = std::get_if<std::unique_ptr<StoredFormula>>(&v_);
    return p ? p->get() : nullptr;
  }
  StoredFormula* stored_formula() noexcept {
    auto* p = std::get_if<std::unique_ptr<StoredFormula>>(&v_);
    return p ? p->get() : nullptr;
  }

  // "Empty", "Value(Number(1))", "Formula(\"=A1+1\")", "Spilled(CellCoord {...})".
  std::string debug() const;

 private:
  Variant v_;
};

namespace engine {
// The one shared empty content that lookups answer for a cell without entry.
extern const CellContent EMPTY;
}  // namespace engine

}  // namespace engine_formula
