// Defined-name commands, with their restore. The family receives the whole
// command; the restore of the whole list is built, every other kind refuses
// and changes nothing until its area is built.
#include "calc_core/command/pending/object_restores.h"
#include "document/handlers/pending.h"
#include "document/inverse.h"

namespace calc_core::handlers {
namespace {

// The whole list back: the names as they were, in their order.
Result restore_names(CalcDocument& doc, const RestoreNames& cmd) {
  Workbook& wb = doc.workbook;
  std::vector<model_sheet::DefinedName> before = wb.names();
  std::vector<model_sheet::DefinedName> names;
  names.reserve(cmd.names.size());
  // Member for member: a restore puts back the names exactly as captured,
  // without the trimming a dialog's definition gets.
  for (const calc_core::names::NameDef& r : cmd.names) {
    model_sheet::DefinedName n;
    n.name = r.name;
    n.scope = r.sheet ? model_sheet::NameScope::sheet_scope(SheetId{*r.sheet}) : model_sheet::NameScope::workbook();
    n.refers_to = r.refers_to;
    n.comment = r.comment;
    n.hidden = r.hidden;
    n.builtin = r.builtin;
    names.push_back(std::move(n));
  }
  auto recalc = wb.set_names(names);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  CalcPatch patch = doc.content_patch({}, *recalc);
  patch.names = doc.name_infos();
  return Applied{inverse::restore_names(std::move(before)), std::move(patch)};
}

}  // namespace

Result names_cmd(CalcDocument& doc, const CalcCommand& command) {
  if (const auto* restore = command.get_if<RestoreNames>())
    return restore_names(doc, *restore);
  return refuse(command);
}

}  // namespace calc_core::handlers
