// Whole-row and whole-column edits on the workbook: the sheet-object kinds'
// guards and notes before the engine moves anything, the engine's edit, then
// the fan-out's shift and finish, and the sorted list of changed cells.
#include <algorithm>
#include <vector>

#include "model_sheet/workbook/sheet_objects.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using Kind = StructuralOp::Kind;

bool is_line_edit(const StructuralOp& op) { return op.is_row_kind() || op.is_col_kind(); }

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
  const CellShift shift(op);
  if (op.count != 0) {
    if (auto guard = sheet_objects::guard(*this, sheet, shift); !guard)
      return std::unexpected(std::move(guard.error()));
  }
  ObjectEditMemo memo;
  if (engine.sheet_name(sheet)) sheet_objects::prepare(*this, sheet, shift, memo);

  auto edited = engine.structural(sheet, shift);
  if (!edited) return std::unexpected(Error(std::move(edited.error())));
  Recalc recalc = std::move(*edited);
  for (const CellCoord& cell : memo.rewritten) {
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
  sheet_objects::shift(*this, sheet, shift, report);
  sheet_objects::finish(*this, sheet, shift, memo, report);
  recalc.changed.insert(recalc.changed.end(), report.changed.begin(), report.changed.end());
  sort_unique(recalc.changed);
  return recalc;
}

std::expected<Recalc, Error> Workbook::structural_lines(SheetId sheet, const engine_formula::LineEdits& lines) {
  const std::vector<StructuralOp> ops = lines.ops();
  if (ops.size() == 1) return structural(sheet, ops.front());
  if (ops.empty()) {
    auto none = engine.structural_lines(sheet, lines);
    if (!none) return std::unexpected(Error(std::move(none.error())));
    return std::move(*none);
  }
  // Each block's own coordinates are the original ones (the blocks below it
  // have not moved yet), so every guard is asked before anything changes.
  for (const StructuralOp& op : ops) {
    if (auto guard = sheet_objects::guard(*this, sheet, CellShift(op)); !guard)
      return std::unexpected(std::move(guard.error()));
  }
  ObjectEditMemo memo;
  if (engine.sheet_name(sheet))
    for (const StructuralOp& op : ops) sheet_objects::prepare(*this, sheet, CellShift(op), memo);

  auto edited = engine.structural_lines(sheet, lines);
  if (!edited) return std::unexpected(Error(std::move(edited.error())));
  Recalc recalc = std::move(*edited);
  for (const CellCoord& cell : memo.rewritten) {
    if (cell.sheet != sheet) {
      recalc.changed.push_back(cell);
    } else if (const auto to = lines.map_cell(cell.row, cell.col)) {
      recalc.changed.push_back(CellCoord{sheet, to->first, to->second});
    }
  }
  if (!lines.is_row_kind() && !lines.is_col_kind()) return recalc;

  if (auto data = sheet_data_mut(sheet); !data) return std::unexpected(std::move(data.error()));
  ObjectEditReport report;
  sheet_objects::shift_lines(*this, sheet, lines, report);
  for (const StructuralOp& op : ops) sheet_objects::finish(*this, sheet, CellShift(op), memo, report);
  recalc.changed.insert(recalc.changed.end(), report.changed.begin(), report.changed.end());
  sort_unique(recalc.changed);
  return recalc;
}

}  // namespace model_sheet
