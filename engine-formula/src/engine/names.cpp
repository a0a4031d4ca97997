// The engine's defined names: building, defining, changing, deleting and
// replacing entries, finding the formulas that use them, and the name
// manager's queries (range and value of a name).
#include <algorithm>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/value/text.h"

namespace engine_formula {

namespace {

// Keeps the defined names in a list, with an index from folded name to positions that is built
// when first needed. Each operation that changes names makes all its checks and parses its
// formulas before it touches the list, so a failed call leaves the names as they were. After a
// change it sees to the index first and calls names_changed last, because finding the affected
// formulas reads the index. Those formulas are registered again and go to settle, which
// recalculates them or leaves them to the open batch.
void sort_unique(std::vector<CellCoord>& cells) {
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

}  // namespace

const Engine::NameIndex& Engine::name_index() const {
  if (!name_index_.built) {
    name_index_ = NameIndex{};
    for (std::size_t i = 0; i < names_.size(); ++i) {
      name_index_.at[value::fold_name(names_[i].name)].push_back(static_cast<std::uint32_t>(i));
      engine::add_mentions(name_index_.mentioned_by, names_[i]);
    }
    // Set last, so a build cut short by an exception starts from nothing the next time.
    name_index_.built = true;
  }
  return name_index_;
}

// Call it right after the push_back, as it reads the last entry. An append moves no other
// position, so a built index needs only this addition; an index not yet built will take in the
// entry when it is.
void Engine::name_appended() {
  if (!name_index_.built) return;
  const NameEntry& e = names_.back();
  name_index_.at[value::fold_name(e.name)].push_back(static_cast<std::uint32_t>(names_.size() - 1));
  engine::add_mentions(name_index_.mentioned_by, e);
}

std::optional<std::size_t> Engine::name_position(NameId id) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].id == id) return i;
  }
  return std::nullopt;
}

// Matches the scope exactly, with no step from a sheet to the workbook. The same name may stand in
// several scopes, so the index gives all its positions. The pointer is into names_ and does not
// outlast a change of that list.
const NameEntry* Engine::find_name(std::string_view name, const NameScope& scope) const {
  const NameIndex& index = name_index();
  const auto it = index.at.find(value::fold_name(name));
  if (it == index.at.end()) return nullptr;
  for (const std::uint32_t i : it->second) {
    if (names_[i].scope == scope) return &names_[i];
  }
  return nullptr;
}

// A scope without a sheet passes; a sheet must exist and still be in the book.
std::optional<EngineError> Engine::check_scope(const NameScope& scope) const {
  if (const auto id = scope.sheet()) {
    const Sheet* s = sheet(*id);
    if (!s || !s->in_book()) return EngineError{EngineError::UnknownSheet{*id}};
  }
  return std::nullopt;
}

std::expected<NameEntry, ParseError> Engine::name_entry(std::string_view name,
                                                        const NameScope& scope,
                                                        std::string_view formula) const {
  auto expr = engine::parse_name_formula(formula);
  if (!expr) return std::unexpected(std::move(expr.error()));
  NameEntry entry;
  entry.name = std::string(name);
  // The text is written from the parsed tree, so it may differ from what was typed. The id is left
  // for the caller to set.
  entry.text = engine::name_formula_text(*expr);
  entry.expr = std::move(*expr);
  entry.scope = scope;
  return entry;
}

std::expected<Recalc, EngineError> Engine::insert_name(std::size_t position, std::string_view name,
                                                       const NameScope& scope,
                                                       std::string_view formula) {
  if (!ast::is_valid_name(name)) {
    return std::unexpected(EngineError{EngineError::InvalidName{std::string(name)}});
  }
  if (auto err = check_scope(scope)) return std::unexpected(std::move(*err));
  if (find_name(name, scope)) {
    return std::unexpected(EngineError{EngineError::NameExists{std::string(name)}});
  }
  auto entry = name_entry(name, scope, formula);
  if (!entry) return std::unexpected(EngineError{EngineError::Parse{std::move(entry.error())}});
  // Taken only after the last check, so a refused name uses up no id.
  entry->id = NameId{next_name_id_++};
  if (position >= names_.size()) {
    names_.push_back(std::move(*entry));
    name_appended();
  } else {
    // An insert in the middle moves every later position, so the index cannot just be added to as
    // in the append above.
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(position), std::move(*entry));
    names_edited();
  }
  const std::string changed[] = {std::string(name)};
  return names_changed(changed);
}

std::expected<Recalc, EngineError> Engine::update_name(std::string_view old_name,
                                                       const NameScope& old_scope,
                                                       std::string_view new_name,
                                                       const NameScope& new_scope,
                                                       std::string_view formula) {
  if (!ast::is_valid_name(new_name)) {
    return std::unexpected(EngineError{EngineError::InvalidName{std::string(new_name)}});
  }
  if (auto err = check_scope(new_scope)) return std::unexpected(std::move(*err));
  const NameEntry* found = find_name(old_name, old_scope);
  if (!found) return std::unexpected(EngineError{EngineError::UnknownName{std::string(old_name)}});
  for (const NameEntry& e : names_) {
    // The entry itself is left out of the clash test, so changing only its formula, or Rate to
    // RATE, is allowed.
    if (&e != found && e.scope == new_scope && value::name_eq(e.name, new_name)) {
      return std::unexpected(EngineError{EngineError::NameExists{std::string(new_name)}});
    }
  }
  auto entry = name_entry(new_name, new_scope, formula);
  if (!entry) return std::unexpected(EngineError{EngineError::Parse{std::move(entry.error())}});
  NameEntry& slot = names_[static_cast<std::size_t>(found - names_.data())];
  // The entry keeps its id through a rename, and its place in the list too.
  entry->id = slot.id;
  slot = std::move(*entry);
  names_edited();
  // Both names count as changed: formulas using the old one may lose their definition, and
  // formulas already using the new one may gain it.
  const std::string changed[] = {std::string(old_name), std::string(new_name)};
  return names_changed(changed);
}

std::expected<Recalc, EngineError> Engine::remove_name(std::string_view name,
                                                       const NameScope& scope) {
  const NameEntry* found = find_name(name, scope);
  if (!found) return std::unexpected(EngineError{EngineError::UnknownName{std::string(name)}});
  const auto at = found - names_.data();
  // Copied before the erase, after which `found` no longer points at this entry.
  const std::string changed[] = {found->name};
  names_.erase(names_.begin() + at);
  names_edited();
  return names_changed(changed);
}

// All definitions are built in `fresh` first, so one bad definition leaves the current names in
// place. Every entry gets a new id, even one whose name was there before.
std::expected<Recalc, EngineError> Engine::replace_names(
    std::span<const NameDefinition> definitions) {
  std::vector<NameEntry> fresh;
  fresh.reserve(definitions.size());
  for (const NameDefinition& d : definitions) {
    if (!ast::is_valid_name(d.name)) {
      return std::unexpected(EngineError{EngineError::InvalidName{d.name}});
    }
    if (auto err = check_scope(d.scope)) return std::unexpected(std::move(*err));
    auto entry = name_entry(d.name, d.scope, d.formula);
    if (!entry) return std::unexpected(EngineError{EngineError::Parse{std::move(entry.error())}});
    fresh.push_back(std::move(*entry));
  }
  std::vector<std::string> changed;
  changed.reserve(names_.size() + fresh.size());
  // The old names are listed as well, so that formulas using a name that is now gone are run
  // again.
  for (const NameEntry& e : names_) changed.push_back(e.name);
  for (NameEntry& e : fresh) {
    e.id = NameId{next_name_id_++};
    changed.push_back(e.name);
  }
  names_ = std::move(fresh);
  names_edited();
  return names_changed(changed);
}

std::vector<CellCoord> Engine::name_users(std::span<const std::string> names) const {
  std::vector<CellCoord> users;
  if (names.empty()) return users;
  // The closure takes in names defined through other names: if Total is defined by Rate, a change
  // of Rate also finds the formulas that use only Total.
  const engine::NameSet set = engine::closure_of_names(name_index().mentioned_by, names);
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const SheetId id{static_cast<std::uint32_t>(i)};
    if (sheets_[i].external) continue;  // no formulas
    for (const auto& [key, entry] : sheets_[i].contents()) {
      // A formula that does not hold its tree names no defined name.
      const auto* f = entry.content.stored_formula();
      const Expr* tree = f ? f->held_tree() : nullptr;
      if (tree && engine::mentions(*tree, set)) {
        users.push_back(CellCoord{id, engine::key_row(key), engine::key_col(key)});
      }
    }
  }
  std::sort(users.begin(), users.end());
  return users;
}

Recalc Engine::names_changed(std::span<const std::string> names) {
  std::vector<CellCoord> users = name_users(names);
  for (const CellCoord& c : users) {
    // Registered again before the recalculation, since what a formula reads can depend on what its
    // names now stand for.
    if (const auto* f = content(c).stored_formula()) register_stored(c, *f);
  }
  return settle(std::move(users));
}

Recalc Engine::settle(std::vector<CellCoord> cells) {
  if (batch_) {
    // Within a batch nothing is computed yet: the cells join the batch's list, and the empty
    // result does not mean that nothing will change.
    batch_->insert(batch_->end(), cells.begin(), cells.end());
    return Recalc{};
  }
  Recalc r = recalc(cells);
  // The starting cells are reported as changed too, whatever recalc lists; duplicates are then
  // dropped.
  r.changed.insert(r.changed.end(), cells.begin(), cells.end());
  sort_unique(r.changed);
  return r;
}

// Gives a range only when the whole definition is one reference on one sheet; a formula such as
// A1+1 or a span of sheets gives none. A reference without a sheet is taken on `own_sheet`.
std::optional<RangeRef> Engine::name_range(const NameEntry& entry, SheetId own_sheet) const {
  const auto* ref = entry.expr.as<Reference>();
  if (!ref || ref->sheet_end) return std::nullopt;
  SheetId id = own_sheet;
  if (ref->sheet) {
    const auto found = sheet_id(*ref->sheet);
    if (!found) return std::nullopt;
    id = *found;
  }
  const auto& shape = ref->kind.shape;
  if (const auto* c = std::get_if<RangeKind::Cell>(&shape)) {
    return RangeRef(id, c->cell.row, c->cell.col, c->cell.row, c->cell.col);
  }
  if (const auto* a = std::get_if<RangeKind::Area>(&shape)) {
    return RangeRef(id, a->first.row, a->first.col, a->last.row, a->last.col);
  }
  if (const auto* k = std::get_if<RangeKind::Cols>(&shape)) {
    // Whole columns become a range over every row: B:C gives columns 1 to 2 and rows 0 to
    // LAST_ROW.
    return RangeRef(id, 0, k->first, LAST_ROW, k->last);
  }
  // Rows is the only shape left at this point; std::get throws on any other, so a new shape needs
  // its own branch above.
  const auto& r = std::get<RangeKind::Rows>(shape);
  return RangeRef(id, r.first, 0, r.last, LAST_COL);
}

Value Engine::name_value(const NameEntry& entry, const CellCoord& cell) const {
  // The definition is evaluated as seen from `cell`. Where no moved copy is given, the stored tree
  // is used as it is.
  const std::optional<Expr> moved = eval::name_definition_at(entry.expr, cell);
  const EvalContext ctx{*this, *registry_, clock_, cell};
  return eval::evaluate_formula(moved ? *moved : entry.expr, ctx);
}

// The pointer is into the stored entry, so it must not be held across a change of the names; null
// when no name is found.
const Expr* Engine::defined_name(std::string_view name, SheetId sheet) const {
  const NameEntry* e = lookup_name(name, sheet);
  return e ? &e->expr : nullptr;
}

}  // namespace engine_formula
