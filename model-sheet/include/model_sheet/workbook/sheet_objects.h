// The one fan-out of sheet-wide edits over every kind of sheet data: each
// kind (cell styles, lines, merges, panes, filters, rules, charts, ...) has a
// row of hooks in one table, called in the table's order by the structural
// edits, sheet renaming, duplication and removal, and sorting. A kind whose
// records do not exist yet has hooks that do nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine_formula/parser/structural.h"
#include "engine_formula/value/coord.h"

namespace model_sheet {

class Workbook;
using engine_formula::CellCoord;
using engine_formula::CellRect;
using engine_formula::CellShift;
using engine_formula::SheetId;

// What the kinds report back from one fan-out.
struct ObjectEditReport {
  // Cells whose shown content changed beside the engine's own recalculation
  // (header cells a table wrote, ...), in the order reported.
  std::vector<CellCoord> changed;
  // Sheets whose charts, pivots or other derived objects changed.
  std::vector<SheetId> touched_sheets;
};

struct SheetObjectKind {
  std::string_view name;
  // Moves the kind's records with a row or column edit (a band-less shift)
  // or a cell shift on `sheet`, and rewrites references to that sheet held
  // by the kind's records on other sheets.
  void (*shift)(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport& report);
  // A sheet was renamed from `old_name` to `new_name`; with `only` just the
  // records of that sheet are rewritten (a duplicate being named).
  void (*rename_sheet)(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                       std::string_view new_name, ObjectEditReport& report);
  // `to` was made a copy of `from` (its SheetData copied whole): the kind
  // gives the copies new ids where ids must be unique in the workbook.
  void (*copy_sheet)(Workbook& wb, SheetId from, SheetId to, ObjectEditReport& report);
  // The sheet `removed`, whose lower-cased name is `lower_name`, is being
  // removed: references to it in the kind's records become "#REF!".
  void (*break_refs)(Workbook& wb, SheetId removed, std::string_view lower_name,
                     ObjectEditReport& report);
  // The rows of `area` on `sheet` were sorted: row area.r0 + i now holds what
  // row area.r0 + order[i] held.
  void (*permute_rows)(Workbook& wb, SheetId sheet, const CellRect& area,
                       std::span<const std::uint32_t> order, ObjectEditReport& report);
};

// Every kind, in the fixed order of the fan-out: cell styles, rows and
// columns, merged areas, frozen panes, filter and sort state, rules, charts,
// sparklines, annotations, pivots, page breaks, pictures, slicers, tables.
std::span<const SheetObjectKind> sheet_object_kinds() noexcept;

// The fan-out: each kind's hook in table order.
namespace sheet_objects {

void shift(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport& report);
void rename_sheet(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                  std::string_view new_name, ObjectEditReport& report);
void copy_sheet(Workbook& wb, SheetId from, SheetId to, ObjectEditReport& report);
void break_refs(Workbook& wb, SheetId removed, std::string_view lower_name,
                ObjectEditReport& report);
void permute_rows(Workbook& wb, SheetId sheet, const CellRect& area,
                  std::span<const std::uint32_t> order, ObjectEditReport& report);

}  // namespace sheet_objects
}  // namespace model_sheet
