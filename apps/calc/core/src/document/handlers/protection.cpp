// Sheet and workbook protection: the commands that protect, unprotect and
// restore (refusing until the protection area is built), and the gate every
// edit passes before anything is captured or changed.
#include "calc_core/command/pending/protection.h"
#include "document/handlers/pending.h"

namespace calc_core::handlers {

Result protect_sheet(CalcDocument&, const ProtectSheet&) { return refuse<ProtectSheet>(); }
Result unprotect_sheet(CalcDocument&, const UnprotectSheet&) { return refuse<UnprotectSheet>(); }
Result protect_workbook(CalcDocument&, const ProtectWorkbook&) { return refuse<ProtectWorkbook>(); }
Result unprotect_workbook(CalcDocument&, const UnprotectWorkbook&) { return refuse<UnprotectWorkbook>(); }
Result restore_sheet_protection(CalcDocument&, const RestoreSheetProtection&) {
  return refuse<RestoreSheetProtection>();
}
Result restore_workbook_protection(CalcDocument&, const RestoreWorkbookProtection&) {
  return refuse<RestoreWorkbookProtection>();
}

namespace {

// A refresh walks the pivot tables it names: one, or (naming none) every
// pivot table of every sheet in tab order, each sheet's in stored order. The
// first whose sheet is protected with its pivot-table flag set refuses. The
// refresh command names no table until the pivot area gives it an id, so it
// always refreshes every table.
std::expected<void, CalcError> check_refresh(const CalcDocument& doc) {
  for (SheetId sheet : doc.workbook.engine.sheet_order()) {
    if (doc.workbook.sheet_data(sheet).pivots.empty()) continue;
    const std::optional<model_sheet::SheetProtection> active = doc.workbook.active_protection(sheet);
    if (active && active->pivot_tables)
      return std::unexpected(CalcError(model_sheet::Error::of(model_sheet::Error::Kind::SheetProtected)));
  }
  return {};
}

}  // namespace

// The rules of sheet flags, locked cells and the workbook's structure lock
// come with the protection area; the refresh rule is the road's own.
std::expected<void, CalcError> check_protection(const CalcDocument& doc, const CalcCommand& command) {
  if (command.kind() == CommandKind::RefreshPivot) return check_refresh(doc);
  return {};
}

}  // namespace calc_core::handlers
