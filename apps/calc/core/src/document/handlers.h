// The handlers the command router hands each kind to. Every handler answers
// with the same result type as the router, which returns it unchanged.
// Handlers that carry out nested commands of their own go back through
// `apply_cmd`, so nested commands pass the same guard and routing.
#pragma once

#include <expected>
#include <optional>
#include <span>

#include "calc_core/command/rect.h"
#include "calc_core/command/command.h"
#include "calc_core/document/document.h"

namespace calc_core::handlers {

using Result = std::expected<Applied, CalcError>;

// The router: one command, read-only, on the document (mutable).
Result apply_cmd(CalcDocument& doc, const CalcCommand& command);

// ---- cells, styles, columns, rows and merges (handlers/cells.cpp) ------------
Result set_input(CalcDocument& doc, const SetInput& cmd);
Result clear_range(CalcDocument& doc, const ClearRange& cmd);
Result apply_style(CalcDocument& doc, const ApplyStyle& cmd);
Result set_borders(CalcDocument& doc, const SetBorders& cmd);
Result set_col_width(CalcDocument& doc, const SetColWidth& cmd);
Result set_row_height(CalcDocument& doc, const SetRowHeight& cmd);
Result set_col_hidden(CalcDocument& doc, const SetColHidden& cmd);
Result set_row_hidden(CalcDocument& doc, const SetRowHidden& cmd);
Result merge_cells(CalcDocument& doc, const MergeCells& cmd);
Result unmerge_cells(CalcDocument& doc, const UnmergeCells& cmd);
Result restore_cells(CalcDocument& doc, const RestoreCells& cmd);
Result restore_styles(CalcDocument& doc, const RestoreStyles& cmd);
Result restore_cols(CalcDocument& doc, const RestoreCols& cmd);
Result restore_rows(CalcDocument& doc, const RestoreRows& cmd);
Result restore_merges(CalcDocument& doc, const RestoreMerges& cmd);

// ---- sheets and whole-line edits (handlers/sheets.cpp) ------------------------
Result structural(CalcDocument& doc, SheetId sheet, const engine_formula::StructuralOp& op);
// Many blocks of whole lines inserted, or deleted, as one edit (a single
// block is structural() itself); the inverse deletes (inserts) the blocks in
// the coordinates after it, last block first, then puts back what was lost.
Result structural_lines(CalcDocument& doc, SheetId sheet, const engine_formula::LineEdits& lines);
// How many of the commands from `first` on are whole-line edits of one kind
// on one sheet whose blocks come from the last up without overlapping, so
// that they can go as one structural_lines; 0 or 1 when no batch is there.
// Column edits of a sheet with tables go one by one: each writes the header
// cells of the columns it adds to a table where the next one moves them.
std::size_t line_edit_run(const CalcDocument& doc, const std::vector<CalcCommand>& commands, std::size_t first);
// structural_lines for such a run.
Result apply_line_edit_run(CalcDocument& doc, std::span<const CalcCommand> run);
// A cell shift made by the table commands: the tables wholly inside the
// band move with their cells, and `own` (the table whose rows or columns
// the shift makes or removes) is left out of the guard, its caller storing
// its new area. With `restore` (the shiftTableCells of an undo or redo) no
// table is refused or moved: the table lists are put back beside it. The
// inverse is the opposite shiftTableCells.
struct TableShift {
  std::optional<std::uint32_t> own;
  bool restore = false;
};
// The op is limited to the band of `rect`.
Result shift_cells(CalcDocument& doc, SheetId sheet, const Rect& rect, const engine_formula::StructuralOp& op,
                   std::optional<TableShift> table = std::nullopt);
Result shift_table_cells(CalcDocument& doc, const ShiftTableCells& cmd);
Result add_sheet(CalcDocument& doc, const AddSheet& cmd);
Result rename_sheet(CalcDocument& doc, const RenameSheet& cmd);
Result delete_sheet(CalcDocument& doc, SheetId sheet);
Result duplicate_sheet(CalcDocument& doc, const DuplicateSheet& cmd);
Result move_sheet(CalcDocument& doc, const MoveSheet& cmd);
Result set_sheet_tab_color(CalcDocument& doc, const SetSheetTabColor& cmd);
Result set_freeze(CalcDocument& doc, const SetFreeze& cmd);
Result set_sheet_view(CalcDocument& doc, const SetSheetView& cmd);
Result set_sheet_hidden(CalcDocument& doc, SheetId sheet, bool hidden, bool very_hidden);
Result restore_sheet(CalcDocument& doc, const RestoreSheet& cmd);
// The sheet names an edit gives (adding, renaming, duplicating, within
// compounds too): one with a control character is refused, as no file can
// hold it. Undo and redo skip it: they give back names the sheets had.
std::expected<void, CalcError> check_sheet_names(const CalcCommand& command);

// ---- paste and fill (handlers/paste.cpp) --------------------------------------
Result paste_range(CalcDocument& doc, const PasteRange& cmd);
Result fill_range(CalcDocument& doc, const FillRange& cmd);

// ---- sort and filter (handlers/sort_filter.cpp) -------------------------------
Result sort_range(CalcDocument& doc, const SortRange& cmd);
Result sort_by_column(CalcDocument& doc, const SortSheetByColumn& cmd);
Result set_auto_filter(CalcDocument& doc, SheetId sheet, const std::optional<Rect>& range);
Result set_filter_column(CalcDocument& doc, const SetFilterColumn& cmd);
Result clear_filters(CalcDocument& doc, const ClearFilters& cmd);
Result reapply_filter(CalcDocument& doc, const ReapplyFilter& cmd);
Result restore_filter_state(CalcDocument& doc, const RestoreFilterState& cmd);

// ---- families that take the whole command, one file each under handlers/ ------
// Each receives every kind of its family (its restore kinds included) and
// nothing else.
Result rules_cmd(CalcDocument& doc, const CalcCommand& command);        // rules.cpp
Result charts_cmd(CalcDocument& doc, const CalcCommand& command);       // charts.cpp
Result sparklines_cmd(CalcDocument& doc, const CalcCommand& command);   // sparklines.cpp
Result names_cmd(CalcDocument& doc, const CalcCommand& command);        // names.cpp
Result calc_cmd(CalcDocument& doc, const CalcCommand& command);         // calc.cpp
Result annotations_cmd(CalcDocument& doc, const CalcCommand& command);  // annotations.cpp
Result pivot_cmd(CalcDocument& doc, const CalcCommand& command);        // pivots.cpp
Result table_cmd(CalcDocument& doc, const CalcCommand& command);        // tables.cpp
Result slicer_cmd(CalcDocument& doc, const CalcCommand& command);       // slicers.cpp
Result data_cmd(CalcDocument& doc, const CalcCommand& command);         // data_tools.cpp

// ---- protection (handlers/protection.cpp) -------------------------------------
Result protect_sheet(CalcDocument& doc, const ProtectSheet& cmd);
Result unprotect_sheet(CalcDocument& doc, const UnprotectSheet& cmd);
Result protect_workbook(CalcDocument& doc, const ProtectWorkbook& cmd);
Result unprotect_workbook(CalcDocument& doc, const UnprotectWorkbook& cmd);
Result restore_sheet_protection(CalcDocument& doc, const RestoreSheetProtection& cmd);
Result restore_workbook_protection(CalcDocument& doc, const RestoreWorkbookProtection& cmd);
// The protection gate of an edit (replays of undo and redo skip it): passes
// the command or refuses it with the error of the rule it breaks. Reads only.
std::expected<void, CalcError> check_protection(const CalcDocument& doc, const CalcCommand& command);
// "sheet_protected" when the sheet is on and the rectangle from (r0, c0) to
// (max(r0, r1), max(c0, c1)) holds a locked cell; a missing sheet passes.
std::expected<void, CalcError> deny_locked(const CalcDocument& doc, SheetId sheet, std::uint32_t r0, std::uint32_t c0,
                                           std::uint32_t r1, std::uint32_t c1);
// The same over every cell a handler will write, for commands whose writes
// reach past the rectangle the gate reads (a name list as long as the names,
// a one-cell selection that stands for a region or the sheet).
std::expected<void, CalcError> deny_writes(const CalcDocument& doc, SheetId sheet, std::span<const Rect> cells);

// ---- pivot output (handlers/pivots.cpp) ---------------------------------------
// Whether the range may be written although pivot tables lie on its sheet;
// refuses with the model's "cannot change this part of a pivot table".
std::expected<void, CalcError> check_pivot_edit(const CalcDocument& doc, const RangeRef& range);

}  // namespace calc_core::handlers
