// The steps every table command, the table input path and the data tools
// build on: storing one table, checking where a table may lie, writing and
// clearing cells, moving a block of cells with the tables inside it, and
// rewriting formulas when table columns go. Each step answers like a
// handler, so callers fold several into one undo step with inverse::chain.
// Table definitions carry no inverse of their own: the road compares every
// sheet's tables after the command and adds the restores.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc_core/command/rect.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "model_sheet/tables/table.h"

namespace calc_core::table_ops {

using model_sheet::tables::Table;
using handlers::Result;

// An Applied whose inverse is the empty compound and whose patch is empty.
Applied empty_result();

// "invalid table: {message}", the model's error.
CalcError bad(std::string message);

// The input of a totals-row cell: empty without an entry; a function's
// SUBTOTAL formula over the column alone; a label as header input; "=" and
// a custom formula.
std::string totals_input(const std::optional<model_sheet::tables::TotalsCell>& totals, std::string_view column);

// The table with that id and its sheet, copied; "unknown table {id}".
[[nodiscard]] std::expected<std::pair<SheetId, Table>, CalcError> table_of(const CalcDocument& doc, std::uint32_t id);

// Stores the table in its sheet's list (replacing the one of its id, else
// appended) through the workbook's checks. The patch holds what the engine
// recalculated; the inverse is the empty compound.
Result set_table(CalcDocument& doc, SheetId sheet, Table table);

// Where a table may lie: inside the grid ("invalid range"), clear of the
// sheet's other tables (the one of `own_id` skipped when `exclude_self`),
// of pivot output and of merged areas ("invalid table: ..."). Reads only.
[[nodiscard]] std::expected<void, CalcError> check_table_area(const CalcDocument& doc, SheetId sheet,
                                                              const Table& table, bool exclude_self,
                                                              std::uint32_t own_id);

// One restoreCells of the writes (row, column, input, own style); the
// empty result for none.
Result write(CalcDocument& doc, SheetId sheet, std::vector<RestoredCell> writes);
// Content and own style of every stored cell of the rectangle removed.
Result clear_fully(CalcDocument& doc, SheetId sheet, const Rect& rect);
// The calculated formulas of the table's columns in rows first..last,
// column by column, each moved to its row.
std::vector<RestoredCell> calc_writes(const CalcDocument& doc, SheetId sheet, const Table& table,
                                      std::uint32_t first_row, std::uint32_t last_row);

// `count` lines of the band from `from` inserted or deleted through the
// structural cell shift: the cells below (right of) them move, formulas
// that refer to them follow as with insertCells and deleteCells, the tables
// wholly inside the band move along, and `leave_alone` (the table making or
// removing its own lines) keeps its stored area for the caller to set.
// Refused before any change: a table the shift would cut, pivot output
// among the moving cells, cells or tables pushed off the sheet. An insert
// with nothing at or past its line on the sheet changes nothing.
Result insert_cells_down(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count, std::uint32_t c0,
                         std::uint32_t c1, std::optional<std::uint32_t> leave_alone);
Result insert_cells_right(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count,
                          std::uint32_t r0, std::uint32_t r1, std::optional<std::uint32_t> leave_alone);
Result delete_cells_up(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count, std::uint32_t c0,
                       std::uint32_t c1, std::optional<std::uint32_t> leave_alone);
Result delete_cells_left(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count,
                         std::uint32_t r0, std::uint32_t r1, std::optional<std::uint32_t> leave_alone);

// A formula cell as it was before a rewrite.
struct SavedFormula {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
  std::uint32_t style = 0;
};
// One restoreCells per sheet (ascending) of the saved formulas whose cell
// no longer holds that text.
std::vector<CalcCommand> formulas_restore(const CalcDocument& doc, std::vector<SavedFormula> saved);
// Structured references to the deleted columns become errors, in cells,
// names and rules; the inverse puts back the formulas and rules it changed.
Applied delete_column_refs(CalcDocument& doc, std::string_view table, std::span<const std::string> columns);

// The totals row of `table` (its last row) moved to `new_row`, as one
// restoreCells: every cell of the old totals row cleared (content and own
// style) first, then each written with its old input and own style in the
// new row, columns left to right. The table itself is not stored. The
// empty result when the table has no totals row or the row stays.
Result move_totals_row(CalcDocument& doc, SheetId sheet, const Table& table, std::uint32_t new_row);
// The writes of that move in the order they are applied; empty when the
// table has no totals row or the row stays.
std::vector<RestoredCell> totals_move_writes(const CalcDocument& doc, SheetId sheet, const Table& table,
                                             std::uint32_t new_row);

// The table input path of a setInput: none when it does not concern a
// table (the typed-entry road then writes the cell), else the handled
// result. A failure after a step was applied takes that step back.
std::optional<Result> table_set_input(CalcDocument& doc, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                      std::string_view input);

// Takes back what `done` applied and answers `error`.
Result undo_then_fail(CalcDocument& doc, const Applied& done, CalcError error);

}  // namespace calc_core::table_ops
