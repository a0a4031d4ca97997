// Defined-name commands: define, update, delete, names from the labels of a
// selection, and the restore of the whole list that undoes each of them.
// Every command's inverse is that restore with the list as it was before.
#include <unordered_map>

#include "calc_core/command/names.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/names/names.h"
#include "document/handlers/names.h"
#include "document/handlers/pending.h"
#include "document/inverse.h"
#include "engine_formula/value/text.h"

namespace calc_core::handlers {
namespace {

using model_sheet::DefinedName;
using model_sheet::NameScope;

NameScope scope_of(std::optional<std::uint32_t> sheet) {
  return sheet ? NameScope::sheet_scope(SheetId{*sheet}) : NameScope::workbook();
}

// The answer of every name command: the whole list back on undo, the cells
// the recalculation changed and the names as they are now.
Result named(CalcDocument& doc, std::vector<DefinedName> before, const Recalc& recalc) {
  CalcPatch patch = doc.content_patch({}, recalc);
  patch.names = doc.name_infos();
  return Applied{inverse::restore_names(std::move(before)), std::move(patch)};
}

std::expected<void, CalcError> check_def_sheet(const CalcDocument& doc, const names::NameDef& def) {
  if (!def.sheet) return {};
  if (auto s = doc.sheet(SheetId{*def.sheet}); !s) return std::unexpected(std::move(s.error()));
  return {};
}

// The definition alone, without the list before it or the patch.
std::expected<Recalc, CalcError> define(CalcDocument& doc, const DefineName& cmd) {
  if (auto ok = check_def_sheet(doc, cmd.def); !ok) return std::unexpected(std::move(ok.error()));
  auto recalc = doc.workbook.define_name(cmd.def.to_model());
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  return std::move(*recalc);
}

Result define_name(CalcDocument& doc, const DefineName& cmd) {
  std::vector<DefinedName> before = doc.workbook.names();
  auto recalc = define(doc, cmd);
  if (!recalc) return std::unexpected(std::move(recalc.error()));
  return named(doc, std::move(before), *recalc);
}

Result update_name(CalcDocument& doc, const UpdateName& cmd) {
  if (auto ok = check_def_sheet(doc, cmd.def); !ok) return std::unexpected(std::move(ok.error()));
  std::vector<DefinedName> before = doc.workbook.names();
  auto recalc = doc.workbook.update_name(cmd.name, scope_of(cmd.sheet), cmd.def.to_model());
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  return named(doc, std::move(before), *recalc);
}

// No sheet check: a scope that is no sheet matches no name.
Result delete_name(CalcDocument& doc, const DeleteName& cmd) {
  std::vector<DefinedName> before = doc.workbook.names();
  auto deleted = doc.workbook.delete_name(cmd.name, scope_of(cmd.sheet));
  if (!deleted) return std::unexpected(CalcError(std::move(deleted.error())));
  return named(doc, std::move(before), deleted->recalc);
}

// The candidates of the selection's label edges, in edge order (top,
// bottom, left, right); a later label of an equal name replaces the earlier
// one in its place. Equal names are found through the lower-cased name, so
// many labels cost one lookup each.
std::expected<std::vector<DefinedName>, CalcError> label_names(const CalcDocument& doc,
                                                               const CreateNamesFromSelection& cmd,
                                                               std::string_view sheet_name) {
  const auto& e = cmd.edges;
  const std::uint32_t br0 = cmd.r0 + (e.top ? 1u : 0u);
  const std::uint32_t bc0 = cmd.c0 + (e.left ? 1u : 0u);
  const std::uint32_t r_cut = e.bottom ? 1u : 0u;
  const std::uint32_t c_cut = e.right ? 1u : 0u;
  // Subtractions stop at 0: a body that would start past its end is empty.
  if (cmd.r1 < r_cut || cmd.c1 < c_cut) return std::unexpected(CalcError::no_names());
  const std::uint32_t br1 = cmd.r1 - r_cut;
  const std::uint32_t bc1 = cmd.c1 - c_cut;
  if (br1 < br0 || bc1 < bc0) return std::unexpected(CalcError::no_names());

  const std::string prefix = model_sheet::names::sheet_prefix(sheet_name);
  const SheetId sheet{cmd.sheet};
  std::vector<DefinedName> list;
  std::unordered_map<std::string, std::size_t> at;
  auto add = [&](std::uint32_t row, std::uint32_t col, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                 std::uint32_t c1) {
    const std::string text = doc.workbook.display_text(CellCoord{sheet, row, col});
    if (text.empty()) return;
    std::optional<std::string> name = names::name_from_text(text);
    if (!name) return;
    DefinedName candidate =
        DefinedName::make(*name, NameScope::workbook(), prefix + model_sheet::names::abs_area(r0, c0, r1, c1));
    auto [it, fresh] = at.try_emplace(engine_formula::value::fold_name(*name), list.size());
    if (fresh)
      list.push_back(std::move(candidate));
    else
      list[it->second] = std::move(candidate);
  };
  if (e.top)
    for (std::uint32_t c = bc0; c <= bc1; ++c) add(cmd.r0, c, br0, c, br1, c);
  if (e.bottom)
    for (std::uint32_t c = bc0; c <= bc1; ++c) add(cmd.r1, c, br0, c, br1, c);
  if (e.left)
    for (std::uint32_t r = br0; r <= br1; ++r) add(r, cmd.c0, r, bc0, r, bc1);
  if (e.right)
    for (std::uint32_t r = br0; r <= br1; ++r) add(r, cmd.c1, r, bc0, r, bc1);
  if (list.empty()) return std::unexpected(CalcError::no_names());
  return list;
}

Result create_names(CalcDocument& doc, const CreateNamesFromSelection& cmd) {
  Workbook& wb = doc.workbook;
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (cmd.c1 > 16383 || cmd.r1 > 1048575 || cmd.r0 > cmd.r1 || cmd.c0 > cmd.c1)
    return std::unexpected(CalcError::invalid_range());
  if (std::uint64_t{cmd.r1 - cmd.r0 + 1} * std::uint64_t{cmd.c1 - cmd.c0 + 1} > kMaxRangeCells)
    return std::unexpected(CalcError::too_large());
  const std::optional<std::string_view> sheet_name = wb.engine.sheet_name(SheetId{cmd.sheet});
  auto list = label_names(doc, cmd, sheet_name.value_or(std::string_view()));
  if (!list) return std::unexpected(std::move(list.error()));

  // One new list, stored at once: a label whose name exists replaces that
  // name in its place, the others follow in label order. Defining the names
  // one by one made each look for the formulas using it, so 100,000 labels
  // took minutes.
  std::vector<DefinedName> before = wb.names();
  std::vector<DefinedName> after = before;
  std::unordered_map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i].scope == NameScope::workbook()) at.try_emplace(engine_formula::value::fold_name(after[i].name), i);
  for (DefinedName& candidate : *list) {
    auto [it, fresh] = at.try_emplace(engine_formula::value::fold_name(candidate.name), after.size());
    if (fresh)
      after.push_back(std::move(candidate));
    else
      after[it->second] = std::move(candidate);
  }
  auto recalc = wb.set_names(after);
  if (!recalc) {
    // The names as they were, record for record, not as a dialog would
    // trim them.
    (void)wb.set_names(before);
    return std::unexpected(CalcError(std::move(recalc.error())));
  }
  return named(doc, std::move(before), *recalc);
}

// The whole list back: the names as they were, in their order.
Result restore_names(CalcDocument& doc, const RestoreNames& cmd) {
  Workbook& wb = doc.workbook;
  std::vector<DefinedName> before = wb.names();
  std::vector<DefinedName> names;
  names.reserve(cmd.names.size());
  // Member for member: a restore puts back the names exactly as captured,
  // without the trimming a dialog's definition gets.
  for (const calc_core::names::NameDef& r : cmd.names) {
    DefinedName n;
    n.name = r.name;
    n.scope = scope_of(r.sheet);
    n.refers_to = r.refers_to;
    n.comment = r.comment;
    n.hidden = r.hidden;
    n.builtin = r.builtin;
    names.push_back(std::move(n));
  }
  auto recalc = wb.set_names(names);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  return named(doc, std::move(before), *recalc);
}

}  // namespace

std::size_t define_name_run(const std::vector<CalcCommand>& commands, std::size_t first) {
  std::size_t n = 0;
  while (first + n < commands.size() && commands[first + n].kind() == CommandKind::DefineName) ++n;
  return n;
}

Result define_names(CalcDocument& doc, std::span<const CalcCommand> run) {
  std::vector<DefinedName> before = doc.workbook.names();
  PatchFold patch;
  for (const CalcCommand& c : run) {
    const auto* cmd = c.get_if<DefineName>();
    if (!cmd) {
      (void)doc.workbook.set_names(before);
      return refuse(c);
    }
    auto recalc = define(doc, *cmd);
    if (!recalc) {
      (void)doc.workbook.set_names(before);
      return std::unexpected(std::move(recalc.error()));
    }
    patch.add(doc.content_patch({}, *recalc));
  }
  CalcPatch out = std::move(patch).take();
  out.names = doc.name_infos();
  return Applied{inverse::restore_names(std::move(before)), std::move(out)};
}

Result names_cmd(CalcDocument& doc, const CalcCommand& command) {
  if (const auto* c = command.get_if<DefineName>()) return define_name(doc, *c);
  if (const auto* c = command.get_if<UpdateName>()) return update_name(doc, *c);
  if (const auto* c = command.get_if<DeleteName>()) return delete_name(doc, *c);
  if (const auto* c = command.get_if<CreateNamesFromSelection>()) return create_names(doc, *c);
  if (const auto* c = command.get_if<RestoreNames>()) return restore_names(doc, *c);
  return refuse(command);
}

}  // namespace calc_core::handlers
