// CellContent copies and debug text, the shared empty content, and the fixed
// texts of EngineError.
#include "engine_formula/engine/cell_content.h"

#include <fmt/format.h>

#include "engine_formula/engine/engine_error.h"

namespace engine_formula {

static_assert(sizeof(CellContent) == 16, "a content is one Value's room");

CellContent CellContent::clone() const {
  if (const Formula* f = if_formula()) return CellContent(Formula{f->text, f->expr, f->legacy});
  if (const engine_formula::Value* v = if_value()) return CellContent(Value{*v});
  if (const Spilled* s = if_spilled()) return CellContent(*s);
  return CellContent();
}

CellContent::Variant CellContent::variant() const {
  if (const Formula* f = if_formula())
    return std::make_unique<StoredFormula>(StoredFormula{Formula{f->text, f->expr, f->legacy}, {}, {}});
  if (const engine_formula::Value* v = if_value()) return Value{*v};
  if (const Spilled* s = if_spilled()) return *s;
  return Empty{};
}

std::string CellContent::debug() const {
  if (const StoredFormula* s = stored_formula()) {
    const Formula& f = s->formula;
    return fmt::format("{}Formula(\"{}\")", f.legacy ? "Legacy" : "", f.text);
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
