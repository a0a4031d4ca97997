// CellContent copies and debug text, the shared empty content, and the fixed
// texts of EngineError.
#include "engine_formula/engine/cell_content.h"

#include <fmt/format.h>

#include "engine_formula/engine/engine_error.h"

namespace engine_formula {

CellContent CellContent::clone() const {
  if (const Formula* f = if_formula()) return CellContent(Formula{f->text, f->expr, f->legacy});
  if (const Value* v = std::get_if<Value>(&v_)) return CellContent(*v);
  if (const Spilled* s = if_spilled()) return CellContent(*s);
  return CellContent();
}

std::string CellContent::debug() const {
  struct Visit {
    std::string operator()(const Empty&) const { return "Empty"; }
    std::string operator()(const Value& v) const { return "Value(" + v.value.debug() + ")"; }
    std::string operator()(const std::unique_ptr<StoredFormula>& s) const {
      const Formula& f = s->formula;
      return fmt::format("{}Formula(\"{}\")", f.legacy ? "Legacy" : "", f.text);
    }
    std::string operator()(const Spilled& s) const { return "Spilled(" + s.anchor.debug() + ")"; }
  };
  return std::visit(Visit{}, v_);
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
