// Putting a sheet's AutoFilter and sort state back as a whole: the undo of
// every command that changes either.
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"

namespace calc_core::handlers {

Result restore_filter_state(CalcDocument& doc, const RestoreFilterState& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  CalcCommand was = detail::filter_state_inverse(wb, *sheet);
  if (auto done = wb.set_auto_filter(*sheet, cmd.auto_filter); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  if (auto done = wb.set_sort_state(*sheet, cmd.sort_state); !done) {
    // The filter went in; put it back so that a refusal changes nothing.
    (void)apply_cmd(doc, was);
    return std::unexpected(CalcError(std::move(done.error())));
  }
  return Applied{std::move(was), doc.sheets_only_patch()};
}

}  // namespace calc_core::handlers
