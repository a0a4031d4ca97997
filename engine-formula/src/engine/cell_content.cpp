// CellContent copies and debug text, the shared empty content, and the fixed
// texts of EngineError.
#include "engine_formula/engine/cell_content.h"

#include <fmt/format.h>

#include "engine_formula/engine/engine_error.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {

static_assert(sizeof(CellContent) == 16, "a content is one Value's room");
// At most 120 bytes, a chunk glibc frees to a fast bin: no coalescing when
// a large sheet of formulas goes.
static_assert(sizeof(CellContent::StoredFormula) <= 120, "a chain formula's box");

CellContent::StoredFormula::StoredFormula(Formula f, bool parsed)
    : full_(std::make_unique<Full>(Full{std::move(f), parsed})) {}

CellContent::StoredFormula::~StoredFormula() = default;

Expr CellContent::StoredFormula::parse_text() const {
  // Only a text that parsed to the tree it replaced is ever kept alone.
  auto parsed = parser::parse(text_);
  return parsed ? std::move(*parsed) : Expr::error(ErrorKind::Ref);
}

const CellContent::Formula& CellContent::StoredFormula::formula() const {
  if (!full_) {
    Expr tree = parse_text();
    full_ = std::make_unique<Full>(Full{Formula{std::move(text_), std::move(tree)}, true});
    text_ = std::string();
  }
  return full_->formula;
}

CellContent::Formula& CellContent::StoredFormula::formula_mut() {
  (void)formula();
  program.forget();
  full_->parsed = false;
  return full_->formula;
}

CellContent::StoredFormula::Tree CellContent::StoredFormula::tree() const {
  if (full_) return Tree(full_->formula.expr);
  return Tree(std::make_unique<Expr>(parse_text()));
}

std::span<const eval::SimpleStep> CellContent::StoredFormula::steps(
    const FunctionRegistry& registry) const {
  if (program.known()) return program.steps();
  const std::span<const eval::SimpleStep> steps = program.of(formula().expr, registry);
  if (!steps.empty() && full_->parsed) {
    text_ = std::move(full_->formula.text);
    full_.reset();
  }
  return steps;
}

CellContent CellContent::clone() const {
  if (const StoredFormula* f = stored_formula()) {
    if (f->parsed()) return parsed_formula(f->text(), Expr(*f->tree()));
    return CellContent(Formula{f->text(), Expr(*f->tree()), f->legacy()});
  }
  if (const engine_formula::Value* v = if_value()) return CellContent(Value{*v});
  if (const Spilled* s = if_spilled()) return CellContent(*s);
  return CellContent();
}

CellContent::Variant CellContent::variant() const {
  if (const StoredFormula* f = stored_formula()) {
    return std::make_unique<StoredFormula>(Formula{f->text(), Expr(*f->tree()), f->legacy()},
                                           f->parsed());
  }
  if (const engine_formula::Value* v = if_value()) return Value{*v};
  if (const Spilled* s = if_spilled()) return *s;
  return Empty{};
}

std::string CellContent::debug() const {
  if (const StoredFormula* s = stored_formula()) {
    return fmt::format("{}Formula(\"{}\")", s->legacy() ? "Legacy" : "", s->text());
  }
  if (const engine_formula::Value* v = if_value()) return "Value(" + v->debug() + ")";
  if (const Spilled* s = if_spilled()) return "Spilled(" + s->anchor.debug() + ")";
  return "Empty";
}

namespace engine {
const CellContent EMPTY{};
}  // namespace engine

std::string EngineError::fmt() const {
  struct Visit {
    std::string operator()(const Parse& e) const {
      return "invalid formula: " + e.error.to_string();
    }
    std::string operator()(const SheetExists& e) const {
      return fmt::format("a sheet named `{}` already exists", e.name);
    }
    std::string operator()(const UnknownSheet& e) const {
      return "unknown sheet " + e.sheet.debug();
    }
    std::string operator()(const OutOfRange&) const { return "cell coordinate out of range"; }
    std::string operator()(const LastSheet&) const { return "a workbook needs at least one sheet"; }
    std::string operator()(const BadPosition& e) const {
      return fmt::format("sheet position {} out of range", e.position);
    }
    std::string operator()(const InvalidName& e) const {
      return fmt::format("`{}` is not a valid name", e.name);
    }
    std::string operator()(const NameExists& e) const {
      return fmt::format("a name `{}` already exists in this scope", e.name);
    }
    std::string operator()(const UnknownName& e) const {
      return fmt::format("unknown name `{}`", e.name);
    }
  };
  return std::visit(Visit{}, v);
}

}  // namespace engine_formula
