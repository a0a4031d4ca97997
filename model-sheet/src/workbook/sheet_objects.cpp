// The table of sheet-object kinds and the fan-out over it. A feature area
// fills in its own row; until then a row's hooks do nothing.
#include "model_sheet/workbook/sheet_objects.h"

#include <algorithm>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

void no_shift(Workbook&, SheetId, const CellShift&, ObjectEditReport&) {}
void no_rename(Workbook&, std::optional<SheetId>, std::string_view, std::string_view,
               ObjectEditReport&) {}
void no_copy(Workbook&, SheetId, SheetId, ObjectEditReport&) {}
void no_break(Workbook&, SheetId, std::string_view, ObjectEditReport&) {}
void no_permute(Workbook&, SheetId, const CellRect&, std::span<const std::uint32_t>,
                ObjectEditReport&) {}

// Breaks follow whole-line edits only; a cell shift within a band leaves
// them. A break pushed past the axis or onto line 0 is dropped.
void shift_page_breaks(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  if (shift.band || !wb.engine.sheet_name(sheet) || sheet.id >= wb.sheets_.size()) return;
  SheetData& data = wb.sheets_[sheet.id];
  std::vector<std::uint32_t>& list = shift.op.is_row_kind() ? data.row_breaks : data.col_breaks;
  if (!shift.op.is_row_kind() && !shift.op.is_col_kind()) return;
  std::vector<std::uint32_t> moved;
  moved.reserve(list.size());
  for (std::uint32_t b : list) {
    const std::optional<std::uint32_t> to = shift.op.map_index(b);
    if (to && *to != 0) moved.push_back(*to);
  }
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  list = std::move(moved);
}

constexpr SheetObjectKind kKinds[] = {
    {"cell styles", no_shift, no_rename, no_copy, no_break, no_permute},
    {"rows and columns", no_shift, no_rename, no_copy, no_break, no_permute},
    {"merged areas", no_shift, no_rename, no_copy, no_break, no_permute},
    {"frozen panes", no_shift, no_rename, no_copy, no_break, no_permute},
    {"filter and sort state", no_shift, no_rename, no_copy, no_break, no_permute},
    {"rules", no_shift, no_rename, no_copy, no_break, no_permute},
    {"charts", no_shift, no_rename, no_copy, no_break, no_permute},
    {"sparklines", no_shift, no_rename, no_copy, no_break, no_permute},
    {"annotations", no_shift, no_rename, no_copy, no_break, no_permute},
    {"pivots", no_shift, no_rename, no_copy, no_break, no_permute},
    {"page breaks", shift_page_breaks, no_rename, no_copy, no_break, no_permute},
    {"pictures", no_shift, no_rename, no_copy, no_break, no_permute},
    {"slicers", no_shift, no_rename, no_copy, no_break, no_permute},
    {"tables", no_shift, no_rename, no_copy, no_break, no_permute},
};

}  // namespace

std::span<const SheetObjectKind> sheet_object_kinds() noexcept { return kKinds; }

namespace sheet_objects {

void shift(Workbook& wb, SheetId sheet, const CellShift& s, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.shift(wb, sheet, s, report);
}
void rename_sheet(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                  std::string_view new_name, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.rename_sheet(wb, only, old_name, new_name, report);
}
void copy_sheet(Workbook& wb, SheetId from, SheetId to, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.copy_sheet(wb, from, to, report);
}
void break_refs(Workbook& wb, SheetId removed, std::string_view lower_name,
                ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.break_refs(wb, removed, lower_name, report);
}
void permute_rows(Workbook& wb, SheetId sheet, const CellRect& area,
                  std::span<const std::uint32_t> order, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.permute_rows(wb, sheet, area, order, report);
}

}  // namespace sheet_objects
}  // namespace model_sheet
