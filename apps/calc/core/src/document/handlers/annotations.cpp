// Note, comment, comment-author and hyperlink commands, with their restores.
// The family receives the whole command; the restore of one sheet's lists is
// built, every other kind refuses and changes nothing until its area is
// built.
#include "calc_core/command/pending/object_restores.h"
#include "document/before_states.h"
#include "document/handlers/pending.h"
#include "document/inverse.h"

namespace calc_core::handlers {
namespace {

// One sheet's notes, threads and hyperlinks back as whole lists; the links
// are checked before anything changes.
Result restore_annotations(CalcDocument& doc, const RestoreAnnotations& cmd) {
  // A sheet that does not exist holds none: empty lists there are already
  // in place (the undo of a command that created the sheet deletes it
  // before this restore runs).
  if (!doc.workbook.engine.sheet_name(SheetId{cmd.sheet}) && cmd.notes.empty() && cmd.threads.empty() &&
      cmd.hyperlinks.empty())
    return Applied{CalcCommand{cmd}, CalcPatch{}};
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (auto ok = model_sheet::annotations::check_hyperlinks(cmd.hyperlinks); !ok)
    return std::unexpected(CalcError(std::move(ok.error())));
  auto data = doc.workbook.sheet_data_mut(*sheet);
  if (!data) return std::unexpected(CalcError(std::move(data.error())));
  before::SheetAnnotationLists was = before::sheet_state(doc, *sheet);
  (*data)->notes = cmd.notes;
  (*data)->threads = cmd.threads;
  (*data)->hyperlinks = cmd.hyperlinks;
  CalcPatch patch;
  patch.annotations.push_back(SheetAnnotations{*sheet, cmd.notes, cmd.threads, cmd.hyperlinks});
  return Applied{inverse::restore_annotations(*sheet, std::move(was.notes), std::move(was.threads),
                                              std::move(was.hyperlinks)),
                 std::move(patch)};
}

}  // namespace

Result annotations_cmd(CalcDocument& doc, const CalcCommand& command) {
  if (const auto* restore = command.get_if<RestoreAnnotations>())
    return restore_annotations(doc, *restore);
  return refuse(command);
}

}  // namespace calc_core::handlers
