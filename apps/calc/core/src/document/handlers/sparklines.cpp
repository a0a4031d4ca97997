// The sparkline-group command: the sheet's whole new list, stored through
// the workbook (which checks every group first), giving back the list as it
// was as the same command, with a patch naming the sheet in sparklineSheets.
#include <cassert>
#include <utility>

#include "calc_core/command/pending/sparklines.h"
#include "document/handlers.h"

namespace calc_core::handlers {

Result sparklines_cmd(CalcDocument& doc, const CalcCommand& command) {
  // apply_cmd sends this handler its one kind only.
  const SetSparklineGroups* found = command.get_if<SetSparklineGroups>();
  assert(found && "not a sparkline command");
  if (!found) std::unreachable();
  const SetSparklineGroups& c = *found;
  auto sheet = doc.sheet(SheetId{c.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto was = doc.workbook.set_sparkline_groups(*sheet, c.groups);
  if (!was) return std::unexpected(CalcError(std::move(was.error())));
  Applied out{CalcCommand{SetSparklineGroups{sheet->id, std::move(*was)}}, CalcPatch{}};
  out.patch.sparkline_sheets.push_back(*sheet);
  return out;
}

}  // namespace calc_core::handlers
