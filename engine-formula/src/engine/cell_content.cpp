// CellContent copies and debug text, the shared empty content, and the fixed
// texts of EngineError.
#include "engine_formula/engine/cell_content.h"

#include <array>

#include <fmt/format.h>

#include "engine_formula/engine/engine_error.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {

// Keeps a cell's formula in one of three forms and moves between them on demand. A StoredFormula's
// tagged pointer leads either to a counted program shared with other cells, or to a box of its own
// that holds the full tree or just the text beside its steps. Asking for formula() moves towards
// the full tree, steps() lets a tree go that the text can rebuild, and share() swaps the box for a
// shared program. These moves happen in const methods, so a plain read can change the form and end
// the life of references taken earlier.
static_assert(sizeof(CellContent) == 16, "a content is one Value's room");
// The computed value and one pointer: a 32-byte chunk, all that a formula of
// a shared program owns.
static_assert(sizeof(CellContent::StoredFormula) <= 24, "a chain formula's box");

CellContent::StoredFormula::StoredFormula(Formula f, bool parsed)
    : p_(reinterpret_cast<std::uintptr_t>(
          new Own{{}, std::make_unique<Full>(Full{std::move(f), parsed}), {}})) {
  set_held_of(computed_, 0);
}

// Takes a count of its own on the program, which the destructor gives back. The tag bit in the
// pointer tells the two kinds of owner apart.
CellContent::StoredFormula::StoredFormula(const eval::SharedProgram& program, std::uint32_t row,
                                          std::uint32_t col) noexcept
    : p_(reinterpret_cast<std::uintptr_t>(&program) | kSharedTag) {
  program.retain();
  set_held_of(computed_, 0);
  set_anchor(row, col);
}

// Takes over a count the caller already holds, hence no retain; the destructor still releases
// once.
CellContent::StoredFormula::StoredFormula(Adopt, const eval::SharedProgram& program,
                                          std::uint32_t row, std::uint32_t col) noexcept
    : p_(reinterpret_cast<std::uintptr_t>(&program) | kSharedTag) {
  set_held_of(computed_, 0);
  set_anchor(row, col);
}

CellContent::StoredFormula::~StoredFormula() {
  if (shared()) {
    shared_program()->release();
  } else {
    delete own();
  }
}

// The cell position lives in spare bits of the computed value, so the two result flags there must
// be carried over. Bits of a row or column beyond the masks are dropped, which is why share()
// checks the range first.
void CellContent::StoredFormula::set_anchor(std::uint32_t row, std::uint32_t col) const noexcept {
  const std::uint64_t keep = held_of(computed_) & (kHasValue | kHeldResult);
  set_held_of(computed_, keep | ((std::uint64_t{row} & kRowMask) << kRowShift) |
                             ((std::uint64_t{col} & kColMask) << kColShift));
}

// A shared program has no text of its own: it is printed from the steps as seen from this cell's
// anchor.
std::string CellContent::StoredFormula::text() const {
  if (const eval::SharedProgram* p = shared_program()) {
    return eval::print_steps(p->steps(), anchor_row(), anchor_col());
  }
  const Own& o = *own();
  return o.full ? o.full->formula.text : o.text;
}

Expr CellContent::StoredFormula::parse_text(const std::string& text) const {
  // Only a text that parsed to the tree it replaced is ever kept alone.
  auto parsed = parser::parse(text);
  return parsed ? std::move(*parsed) : Expr::error(ErrorKind::Ref);
}

// The order matters: the text is printed while the program and the anchor are still there, the
// pointer is replaced next, and only then is the program released, since that may have been its
// last count. The anchor is cleared at the end because a box of its own does not use one.
CellContent::StoredFormula::Own& CellContent::StoredFormula::unshare() const {
  const eval::SharedProgram* p = shared_program();
  if (!p) return *own();
  auto made = std::make_unique<Own>();
  made->text = eval::print_steps(p->steps(), anchor_row(), anchor_col());
  p_ = reinterpret_cast<std::uintptr_t>(made.release());
  p->release();
  set_anchor(0, 0);
  return *own();
}

const CellContent::Formula& CellContent::StoredFormula::formula() const {
  Own& o = unshare();
  if (!o.full) {
    // Parsing comes before the move in the next statement, which empties o.text. From then on the
    // text lives only in Full.
    Expr tree = parse_text(o.text);
    o.full = std::make_unique<Full>(Full{Formula{std::move(o.text), std::move(tree)}, true});
    o.text = std::string();
  }
  return o.full->formula;
}

CellContent::Formula& CellContent::StoredFormula::formula_mut() {
  (void)formula();
  Own& o = *own();
  // The caller may change the tree, so steps made from the old one must go. With parsed false,
  // steps() will not drop the tree and share() will refuse, as the text may no longer give the
  // same tree.
  o.program.forget();
  o.full->parsed = false;
  return o.full->formula;
}

// Unlike formula(), this leaves the form as it is: without a held tree it parses a temporary one
// that the returned Tree owns, so a shared formula stays shared.
CellContent::StoredFormula::Tree CellContent::StoredFormula::tree() const {
  if (const Expr* held = held_tree()) return Tree(*held);
  return Tree(std::make_unique<Expr>(parse_text(text())));
}

std::span<const eval::SimpleStep> CellContent::StoredFormula::steps(
    const FunctionRegistry& registry) const {
  if (const eval::SharedProgram* p = shared_program()) return p->steps();
  Own& o = *own();
  // This test must precede the call to formula() below, which would parse the text again after the
  // tree was let go.
  if (o.program.known()) return o.program.steps();
  const std::span<const eval::SimpleStep> steps = o.program.of(formula().expr, registry);
  // Only a tree that came from its text can be rebuilt from it, and only a formula with steps can
  // do without it. References from formula() end here.
  if (!steps.empty() && o.full->parsed) {
    o.text = std::move(o.full->formula.text);
    o.full.reset();
  }
  return steps;
}

// Returns false with the formula unchanged when any condition fails. Otherwise cells whose
// formulas have the same steps relative to their own position can use one program.
bool CellContent::StoredFormula::share(eval::ProgramTable& table, std::uint32_t row,
                                       std::uint32_t col) const {
  if (shared()) return true;
  Own& o = *own();
  const std::span<const eval::SimpleStep> steps = o.program.steps();
  if (!o.program.known() || !parsed() || legacy() || !eval::printable(steps)) return false;
  if (row > kRowMask || col > kColMask) return false;
  const std::string& text = o.full ? o.full->formula.text : o.text;
  // The text will be thrown away, so the steps must print back exactly as it was written.
  if (!eval::prints_as(steps, 0, 0, text)) return false;
  eval::StepRoom relative;
  eval::relative_steps(steps, row, col, relative.steps);
  const eval::SharedProgram* p = table.intern(std::span(relative.steps, steps.size()));
  // The box goes only after intern, because steps and text both point into it. No retain follows,
  // so the count the destructor will release has to come with the interned program.
  delete own();
  p_ = reinterpret_cast<std::uintptr_t>(p) | kSharedTag;
  set_anchor(row, col);
  return true;
}

CellContent CellContent::clone() const {
  if (const StoredFormula* f = stored_formula()) {
    // A copy of a shared formula shares its program and its cell.
    if (const eval::SharedProgram* p = f->shared_program()) {
      return shared_formula(*p, f->anchor_row(), f->anchor_col());
    }
    if (f->parsed()) return parsed_formula(f->text(), Expr(*f->tree()));
    const auto array = f->legacy_array();
    // Only the text, the tree and the array data are passed on, not the computed value.
    return CellContent(Formula{f->text(), Expr(*f->tree()), f->legacy(), array ? array->first : 0,
                               array ? array->second : 0});
  }
  if (const engine_formula::Value* v = if_value()) return CellContent(Value{*v});
  if (const Spilled* s = if_spilled()) return CellContent(*s);
  return CellContent();
}

// A shared formula comes out here as a full one with its own text and tree; the program is not
// passed along.
CellContent::Variant CellContent::variant() const {
  if (const StoredFormula* f = stored_formula()) {
    const auto array = f->legacy_array();
    return std::make_unique<StoredFormula>(Formula{f->text(), Expr(*f->tree()), f->legacy(),
                                                   array ? array->first : 0, array ? array->second : 0},
                                           f->parsed());
  }
  if (const engine_formula::Value* v = if_value()) return Value{*v};
  if (const Spilled* s = if_spilled()) return *s;
  return Empty{};
}

std::string CellContent::debug() const {
  if (const StoredFormula* s = stored_formula()) {
    // An array of 2 by 3 prints as LegacyArray2x3 before its quoted text.
    if (const auto array = s->legacy_array())
      return fmt::format("LegacyArray{}x{}(\"{}\")", array->first, array->second, s->text());
    return fmt::format("{}Formula(\"{}\")", s->legacy() ? "Legacy" : "", s->text());
  }
  if (const engine_formula::Value* v = if_value()) return "Value(" + v->debug() + ")";
  if (const Spilled* s = if_spilled()) return "Spilled(" + s->anchor.debug() + ")";
  return "Empty";
}

namespace engine {
// One lasting object, so that Engine::content can return a reference even for a sheet that does
// not exist.
const CellContent EMPTY{};
}  // namespace engine

// Each alternative of v needs an overload in Visit, or std::visit does not compile. Inside this
// member, fmt::format still means the library, because a name before the double colon is never
// taken as a function.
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
