// Inserting or deleting cells with a shift inside a band: the sheet-object
// kinds' guards (merged areas, the AutoFilter, pivot tables, tables) that
// refuse before anything changes, the engine's shift, then the banded
// fan-out. A table's own row and column edits take the same road with the
// table left out of the guard and the tables below (or right of) it carried.
#include <algorithm>

#include "model_sheet/workbook/sheet_objects.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

std::expected<Recalc, Error> Workbook::shift_cells(SheetId sheet, const StructuralOp& op,
                                                   std::uint32_t a, std::uint32_t b) {
  const CellShift shift(op, a, b);
  if (auto guard = sheet_objects::guard(*this, sheet, shift); !guard)
    return std::unexpected(std::move(guard.error()));
  return shift_guarded(sheet, op, a, b);
}

std::expected<Recalc, Error> Workbook::shift_table_band(SheetId sheet, std::optional<std::uint32_t> own,
                                                        const StructuralOp& op, std::uint32_t a, std::uint32_t b) {
  const CellShift shift(op, a, b);
  const tables::TableList& list = tables(sheet);
  // The cells that move: from the edit's first line to the end of the axis,
  // inside the band.
  const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
  const bool rows = op.is_row_kind();
  const std::uint32_t axis_last = rows ? LAST_ROW : LAST_COL;
  std::vector<std::pair<std::uint32_t, CellRect>> carried;  // (id, new place)
  if (op.count > 0 && op.at <= axis_last) {
    const CellRect region = rows ? CellRect{op.at, lo, LAST_ROW, std::min(hi, LAST_COL)}
                                 : CellRect{lo, op.at, std::min(hi, LAST_ROW), LAST_COL};
    for (const tables::Table& t : list) {
      if (own && t.id == *own) continue;
      const CellRect r{t.r0, t.c0, t.r1, t.c1};
      if (!r.intersects(region)) continue;
      if (shift.splits(r)) return std::unexpected(Error::of(Error::Kind::ShiftTable));
      const std::optional<CellRect> to = shift.map_rect(r);
      // Clamped at the sheet's edge (or gone): the table would lose lines.
      if (!to || to->r1 - to->r0 != r.r1 - r.r0 || to->c1 - to->c0 != r.c1 - r.c0)
        return std::unexpected(Error::out_of_range());
      carried.emplace_back(t.id, *to);
    }
  }
  if (auto guard = sheet_objects::guard(*this, sheet, shift, true); !guard)
    return std::unexpected(std::move(guard.error()));
  auto recalc = shift_guarded(sheet, op, a, b);
  if (!recalc || carried.empty()) return recalc;

  std::vector<tables::Table> moved = tables(sheet).to_vector();
  for (tables::Table& t : moved) {
    auto at = std::ranges::find(carried, t.id, &std::pair<std::uint32_t, CellRect>::first);
    if (at == carried.end()) continue;
    const std::int64_t dr = std::int64_t{at->second.r0} - t.r0;
    const std::int64_t dc = std::int64_t{at->second.c0} - t.c0;
    t.r0 = at->second.r0;
    t.c0 = at->second.c0;
    t.r1 = at->second.r1;
    t.c1 = at->second.c1;
    if (t.auto_filter) {
      AutoFilter& f = *t.auto_filter;
      f.r0 = static_cast<std::uint32_t>(f.r0 + dr);
      f.r1 = static_cast<std::uint32_t>(f.r1 + dr);
      f.c0 = static_cast<std::uint32_t>(f.c0 + dc);
      f.c1 = static_cast<std::uint32_t>(f.c1 + dc);
      for (FilterColumn& fc : f.columns) fc.col = static_cast<std::uint32_t>(fc.col + dc);
    }
  }
  // Stored as one list: one table at a time, a table moving onto the old
  // place of the next would overlap it.
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->tables = tables::TableList(std::move(moved));
  const Recalc synced = sync_tables();
  recalc->changed.insert(recalc->changed.end(), synced.changed.begin(), synced.changed.end());
  std::sort(recalc->changed.begin(), recalc->changed.end());
  recalc->changed.erase(std::unique(recalc->changed.begin(), recalc->changed.end()), recalc->changed.end());
  return recalc;
}

std::expected<Recalc, Error> Workbook::shift_cells_past_tables(SheetId sheet, const StructuralOp& op,
                                                              std::uint32_t a, std::uint32_t b) {
  if (auto guard = sheet_objects::guard(*this, sheet, CellShift(op, a, b), true); !guard)
    return std::unexpected(std::move(guard.error()));
  return shift_guarded(sheet, op, a, b);
}

std::expected<Recalc, Error> Workbook::shift_guarded(SheetId sheet, const StructuralOp& op, std::uint32_t a,
                                                     std::uint32_t b) {
  const CellShift shift(op, a, b);
  ObjectEditMemo memo;
  if (engine.sheet_name(sheet)) sheet_objects::prepare(*this, sheet, shift, memo);

  auto edited = engine.shift_cells(sheet, op, a, b);
  if (!edited) return std::unexpected(Error(std::move(edited.error())));
  Recalc recalc = std::move(*edited);
  if (op.count == 0 || (!op.is_row_kind() && !op.is_col_kind())) return recalc;

  if (auto d = sheet_data_mut(sheet); !d) return std::unexpected(std::move(d.error()));
  // Only the kinds that move with cells act on a banded shift; lines, panes,
  // page breaks, pictures, slicers and tables stay where they are.
  ObjectEditReport report;
  sheet_objects::shift(*this, sheet, shift, report);
  sheet_objects::finish(*this, sheet, shift, memo, report);
  if (!report.changed.empty()) {
    recalc.changed.insert(recalc.changed.end(), report.changed.begin(), report.changed.end());
    std::sort(recalc.changed.begin(), recalc.changed.end());
    recalc.changed.erase(std::unique(recalc.changed.begin(), recalc.changed.end()),
                         recalc.changed.end());
  }
  return recalc;
}

}  // namespace model_sheet
