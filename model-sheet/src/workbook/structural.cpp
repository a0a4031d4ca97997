// Whole-row and whole-column edits on the workbook: the guards and records
// taken before the engine moves anything, the engine's edit, then one pass of
// the sheet-object fan-out, and the sorted list of changed cells.
#include <algorithm>
#include <span>
#include <vector>

#include "model_sheet/workbook/sheet_objects.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using Kind = StructuralOp::Kind;

bool is_line_edit(const StructuralOp& op) { return op.is_row_kind() || op.is_col_kind(); }

// An insert below a table's first line and inside it, or a deletion that
// touches it at all, would cut a pivot table into pieces.
bool cuts_pivot(std::uint32_t lo, std::uint32_t hi, const StructuralOp& op) {
  if (op.is_insert()) return lo < op.at && op.at <= hi;
  return std::uint64_t{op.at} + op.count > lo && op.at <= hi;
}

// The pivot tables' locations on the sheet. Pivot records carry no location
// until the pivot area fills them in, so no edit is refused yet.
std::vector<CellRect> pivot_locations(const SheetData&) { return {}; }

std::expected<void, Error> guard_pivots(const SheetData& data, const StructuralOp& op) {
  for (const CellRect& at : pivot_locations(data)) {
    const bool rows = op.is_row_kind();
    if (cuts_pivot(rows ? at.r0 : at.c0, rows ? at.r1 : at.c1, op))
      return std::unexpected(Error::of(Error::Kind::PivotCellEdit));
  }
  return {};
}

// Structured references to table columns about to be deleted are rewritten
// while the engine still knows the columns; gives the rewritten cells at
// their places before the edit. Table records carry no columns until the
// tables area fills them in, so nothing is rewritten yet.
std::vector<CellCoord> rewrite_deleted_table_columns(Workbook& wb, SheetId sheet,
                                                     const StructuralOp& op) {
  if (op.kind != Kind::DeleteCols || !wb.engine.sheet_name(sheet)) return {};
  return {};
}

// A picture that keeps its size (or its place) on screen through the edit:
// its pixel rectangle before the edit.
struct PictureRect {
  std::size_t picture = 0;
  double x = 0, y = 0, width = 0, height = 0;
};

// Recorded for two-cell anchors placed other than move-and-size, before the
// edit changes the layout. Picture records carry no anchor until the
// drawings area fills them in.
std::vector<PictureRect> record_picture_rects(const Workbook& wb, SheetId sheet) {
  if (!wb.engine.sheet_name(sheet)) return {};
  return {};
}

// After the fan-out moved every anchor: the recorded pictures get anchors
// laid out from their rectangles on the sheet as it now is.
void reanchor_pictures(Workbook&, SheetId, std::span<const PictureRect>) {}

void sort_unique(std::vector<CellCoord>& cells) {
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

}  // namespace

std::expected<Recalc, Error> Workbook::insert_rows(SheetId sheet, std::uint32_t at,
                                                   std::uint32_t count) {
  return structural(sheet, StructuralOp{Kind::InsertRows, at, count});
}

std::expected<Recalc, Error> Workbook::delete_rows(SheetId sheet, std::uint32_t at,
                                                   std::uint32_t count) {
  return structural(sheet, StructuralOp{Kind::DeleteRows, at, count});
}

std::expected<Recalc, Error> Workbook::insert_cols(SheetId sheet, std::uint32_t at,
                                                   std::uint32_t count) {
  return structural(sheet, StructuralOp{Kind::InsertCols, at, count});
}

std::expected<Recalc, Error> Workbook::delete_cols(SheetId sheet, std::uint32_t at,
                                                   std::uint32_t count) {
  return structural(sheet, StructuralOp{Kind::DeleteCols, at, count});
}

std::expected<Recalc, Error> Workbook::structural(SheetId sheet, const StructuralOp& op) {
  if (op.count != 0) {
    if (auto guard = guard_pivots(sheet_data(sheet), op); !guard)
      return std::unexpected(std::move(guard.error()));
  }
  std::vector<CellCoord> pre = rewrite_deleted_table_columns(*this, sheet, op);
  const std::vector<PictureRect> rects = record_picture_rects(*this, sheet);

  auto edited = engine.structural(sheet, CellShift(op));
  if (!edited) return std::unexpected(Error(std::move(edited.error())));
  Recalc recalc = std::move(*edited);
  for (const CellCoord& cell : pre) {
    if (cell.sheet != sheet) {
      recalc.changed.push_back(cell);
    } else if (const auto to = op.map_cell(cell.row, cell.col)) {
      recalc.changed.push_back(CellCoord{sheet, to->first, to->second});
    }
  }
  // An empty edit, or a code that names no edit, moves nothing: the engine's
  // answer is the whole answer.
  if (op.count == 0 || !is_line_edit(op)) return recalc;

  if (auto data = sheet_data_mut(sheet); !data) return std::unexpected(std::move(data.error()));
  ObjectEditReport report;
  sheet_objects::shift(*this, sheet, CellShift(op), report);
  reanchor_pictures(*this, sheet, rects);
  recalc.changed.insert(recalc.changed.end(), report.changed.begin(), report.changed.end());
  sort_unique(recalc.changed);
  return recalc;
}

}  // namespace model_sheet
