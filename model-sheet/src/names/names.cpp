// The workbook's defined names: the engine's name table joined with the
// metadata the workbook keeps beside it, and every name change, which goes
// to the engine first and touches the metadata only once the engine agreed.
#include <unordered_set>

#include "engine_formula/eval/clock.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/door.h"

namespace model_sheet {

namespace {

using engine_formula::NameEntry;

// Joins two stores: the engine's ordered table, which holds each name's spelling, scope and
// formula, and name_meta, which holds the comment, hidden flag and built-in kind under the folded
// name and scope. Reads start from an engine entry and then look for its record, so a missing
// record simply means no metadata. Single changes and whole replacements run the typed names
// through door::name, ask the engine, and then write the records through put_meta. Every key is
// built the same way, so spellings that fold alike share one record.
NameKey key_of(std::string_view name, const NameScope& scope) {
  return NameKey{engine_formula::value::fold_name(name), scope};
}

DefinedName listed(const NameEntry& e, const Workbook& wb) {
  DefinedName out;
  out.name = e.name;
  out.scope = e.scope;
  out.refers_to = e.text;
  // Folding the name for the look-up is most of the cost of listing many
  // names: none is needed while no name carries metadata.
  if (wb.name_meta.empty()) return out;
  if (const auto it = wb.name_meta.find(key_of(e.name, e.scope)); it != wb.name_meta.end()) {
    out.comment = it->second.comment;
    out.hidden = it->second.hidden;
    out.builtin = it->second.builtin;
  }
  return out;
}

Error unknown_name(std::string_view name) {
  return Error(EngineError{EngineError::UnknownName{std::string(name)}});
}

// Defined names and tables share one namespace in a file: a name may not
// be spelled as a table's name (ASCII case ignored), and a built-in name
// may not be written as the file name some table already has.
std::expected<void, Error> free_of_tables(const Workbook& wb, const DefinedName& name) {
  // A name carrying a built-in kind is tested under two spellings: for PrintArea, its own name and
  // "_xlnm.Print_Area".
  const bool taken = wb.table_by_name(name.name) ||
                     (name.builtin && wb.table_by_name(names::file_name(*name.builtin)));
  if (!taken) return {};
  return std::unexpected(Error(EngineError{EngineError::NameExists{name.name}}));
}

}  // namespace

std::vector<DefinedName> Workbook::names() const {
  std::vector<DefinedName> out;
  out.reserve(engine.names().size());
  for (const NameEntry& e : engine.names()) out.push_back(listed(e, *this));
  return out;
}

std::optional<DefinedName> Workbook::name(std::string_view name, const NameScope& scope) const {
  const NameEntry* e = engine.find_name(name, scope);
  if (!e) return std::nullopt;
  return listed(*e, *this);
}

std::optional<DefinedName> Workbook::builtin_name(SheetId sheet, BuiltinName kind) const {
  const NameScope scope = NameScope::sheet_scope(sheet);
  // A built-in is recognised by the kind in its record, not by its spelling: a sheet name spelled
  // "Print_Area" with no recorded kind is passed over. If several match, the first in engine order
  // is returned.
  for (const NameEntry& e : engine.names()) {
    if (e.scope != scope) continue;
    const auto it = name_meta.find(key_of(e.name, e.scope));
    if (it != name_meta.end() && it->second.builtin == kind) return listed(e, *this);
  }
  return std::nullopt;
}

// Only the name and scope of the argument are used. The ranges come from the expression the engine
// holds, so a changed refers_to in the argument has no effect.
std::vector<RangeRef> Workbook::name_ranges(const DefinedName& name) const {
  std::vector<RangeRef> out;
  const NameEntry* e = engine.find_name(name.name, name.scope);
  if (!e) return out;
  std::vector<const engine_formula::Expr*> parts;
  // A union at the top of the expression is split into its arguments, one level deep. Anything
  // else is treated as a single part.
  if (const auto* call = e->expr.as<engine_formula::Expr::Call>();
      call && call->name == "_XLUNION") {
    for (const engine_formula::Expr& arg : call->args) parts.push_back(&arg);
  } else {
    parts.push_back(&e->expr);
  }
  // References are resolved from the first cell of the name's own sheet, or of the first sheet in
  // order when the name has no sheet scope.
  SheetId context{0};
  if (const auto sheet = name.scope.sheet()) {
    context = *sheet;
  } else if (!engine.sheet_order().empty()) {
    context = engine.sheet_order().front();
  }
  const engine_formula::EvalContext ctx{
      engine, engine.registry(), engine_formula::eval::default_now, CellCoord{context, 0, 0}};
  for (const engine_formula::Expr* part : parts) {
    // Parts that are not plain references, or that do not resolve, are skipped, so the list can be
    // shorter than the union, and a name holding a constant gives an empty one.
    const auto* ref = part->as<engine_formula::Reference>();
    if (!ref) continue;
    const auto range = engine_formula::eval::resolve(*ref, ctx);
    if (range) out.push_back(*range);
  }
  return out;
}

std::expected<Recalc, Error> Workbook::define_name(const DefinedName& typed) {
  const DefinedName name = door::name(typed);
  if (auto free = free_of_tables(*this, name); !free) return std::unexpected(std::move(free.error()));
  // Inserting at the current count puts the new name last in the engine's order.
  auto r = engine.insert_name(engine.names().size(), name.name, name.scope, name.refers_to);
  if (!r) return std::unexpected(Error(std::move(r.error())));
  put_meta(name);
  return std::move(*r);
}

std::expected<Recalc, Error> Workbook::update_name(std::string_view old_name,
                                                   const NameScope& old_scope,
                                                   const DefinedName& typed) {
  const DefinedName name = door::name(typed);
  if (auto free = free_of_tables(*this, name); !free) return std::unexpected(std::move(free.error()));
  auto r = engine.update_name(old_name, old_scope, name.name, name.scope, name.refers_to);
  if (!r) return std::unexpected(Error(std::move(r.error())));
  // The old record goes before the new one is written. When only the comment changes, both keys
  // are equal, and the reverse order would erase the record just stored.
  name_meta.erase(key_of(old_name, old_scope));
  put_meta(name);
  return std::move(*r);
}

std::expected<DeletedName, Error> Workbook::delete_name(std::string_view name,
                                                        const NameScope& scope) {
  const NameEntry* e = engine.find_name(name, scope);
  if (!e) return std::unexpected(unknown_name(name));
  // The entry is copied and its index taken before remove_name, because e points into the engine's
  // table. The third name, for example, gets position 2.
  DeletedName out;
  out.name = listed(*e, *this);
  out.position = static_cast<std::size_t>(e - engine.names().data());
  auto r = engine.remove_name(name, scope);
  if (!r) return std::unexpected(Error(std::move(r.error())));
  name_meta.erase(key_of(name, scope));
  out.recalc = std::move(*r);
  return out;
}

std::expected<Recalc, Error> Workbook::set_names(std::span<const DefinedName> typed) {
  std::vector<DefinedName> names;
  names.reserve(typed.size());
  for (const DefinedName& n : typed) names.push_back(door::name(n));
  std::vector<engine_formula::NameDefinition> defs;
  defs.reserve(names.size());
  for (const DefinedName& n : names) defs.push_back({n.name, n.scope, n.refers_to});
  auto r = engine.replace_names(defs);
  if (!r) return std::unexpected(Error(std::move(r.error())));
  // The new list replaces every name, so old records are dropped too; one left behind would attach
  // itself to a new name with the same key. A refusal by the engine returns earlier and keeps
  // them.
  name_meta.clear();
  for (const DefinedName& n : names) put_meta(n);
  return std::move(*r);
}

// No refers_to means remove: an existing name is deleted, and a missing one gives an empty Recalc
// without touching the engine. An empty string is still a value and goes on to define_name or
// update_name.
std::expected<Recalc, Error> Workbook::set_builtin_name(SheetId sheet, BuiltinName kind,
                                                        std::optional<std::string_view> refers_to) {
  const NameScope scope = NameScope::sheet_scope(sheet);
  std::optional<DefinedName> existing = builtin_name(sheet, kind);
  if (!existing) {
    if (!refers_to) return Recalc{};
    DefinedName fresh = DefinedName::make(names::builtin_text(kind), scope, *refers_to);
    fresh.builtin = kind;
    return define_name(fresh);
  }
  if (!refers_to) {
    auto d = delete_name(existing->name, scope);
    if (!d) return std::unexpected(std::move(d.error()));
    return std::move(d->recalc);
  }
  // The engine drops a leading "=" itself; the record keeps everything else.
  DefinedName changed = *existing;
  changed.refers_to = std::string(*refers_to);
  return update_name(existing->name, scope, changed);
}

void Workbook::put_meta(const DefinedName& name) {
  std::optional<std::string> comment = name.comment;
  // An empty comment counts as none, so a visible, ordinary name with comment "" stores no record.
  if (comment && comment->empty()) comment.reset();
  NameKey key = key_of(name.name, name.scope);
  // Erasing here instead of storing a blank record keeps the map empty while no name has metadata,
  // which is what lets listed skip folding.
  if (!comment && !name.hidden && !name.builtin) {
    name_meta.erase(key);
    return;
  }
  // The whole record is replaced, not merged, so a caller changing one field must pass the others
  // along, as set_builtin_name does by copying the existing name.
  name_meta.insert_or_assign(std::move(key),
                             NameMeta{std::move(comment), name.hidden, name.builtin});
}

// Brings the records back in line after the engine's names changed by another route. The pair is
// the source sheet and its copy. Call it once the engine already holds the copied names: the sweep
// at the end drops records without a live name, and would drop the new copies as well.
void Workbook::sync_name_meta(std::optional<std::pair<SheetId, SheetId>> copy) {
  if (copy) {
    const NameScope from = NameScope::sheet_scope(copy->first);
    const NameScope to = NameScope::sheet_scope(copy->second);
    // Collected first: inserting while walking the map could rehash it.
    std::vector<std::pair<NameKey, NameMeta>> copies;
    for (const auto& [key, meta] : name_meta) {
      if (key.scope == from) copies.emplace_back(NameKey{key.lower_name, to}, meta);
    }
    for (auto& [key, meta] : copies) name_meta.insert_or_assign(std::move(key), std::move(meta));
  }
  std::unordered_set<NameKey, NameKeyHash> live;
  live.reserve(engine.names().size());
  for (const NameEntry& e : engine.names()) live.insert(key_of(e.name, e.scope));
  std::erase_if(name_meta, [&](const auto& entry) { return !live.contains(entry.first); });
}

}  // namespace model_sheet
