// Pieces the cell, style, line and merge handlers share: typed entry, the
// restyling of a rectangle (cell by cell, or through column and row styles
// for whole columns and rows), the line views, the sheet's merge and filter
// states, and the walks that record cell and line states before a change.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc_core/command/command.h"
#include "calc_core/command/line_views.h"
#include "calc_core/command/rect.h"
#include "calc_core/command/restore.h"
#include "calc_core/document/document.h"
#include "engine_formula/ast/expr.h"

namespace calc_core::handlers::detail {

// ---- typed entry (handlers/typed_entry.cpp) --------------------------------------
// The text to store for a typed input and the number format the cell gains
// with it, if any.
struct TypedEntry {
  std::string input;
  std::optional<std::string> number_format;
};

// Whether a number-format code counts as General: none, or "General" in any
// ASCII case.
bool is_general(const std::optional<std::string>& code) noexcept;

// What typing `text` into `cell` stores: the text itself (or "'" + text in a
// cell formatted "@" when it would read as something other than text), and
// for a General cell the format that recognition or the formula's first
// formatted operand gives. Never fails.
TypedEntry typed_entry(const Workbook& workbook, const CellCoord& cell, std::string_view text);

// The format a formula typed on `sheet` takes from its operands: accepted are
// numbers, single-cell references, unary plus and minus and the five
// arithmetic operators; anything else gives none. The first referenced cell
// (left before right) whose format is not General gives its code; a sheet
// name that resolves to no sheet is skipped.
std::optional<std::string> inherited_format(const Workbook& workbook, SheetId sheet,
                                            const engine_formula::Expr& formula);

// ---- restyling (handlers/restyle.cpp) ----------------------------------------------
// The new style of one cell from its effective style (interned); called once
// per distinct (effective style, position class).
using Restyler = std::function<StyleId(StyleId effective, std::uint32_t row, std::uint32_t col)>;
// Cells of one class get the same new style from the same effective style.
using PositionClass = std::function<std::uint8_t(std::uint32_t row, std::uint32_t col)>;

// What a restyle changed or plans to change: cells whose own style changed
// with their previous own id, in the order changed, and the columns and rows
// whose line style is to change (their views after the change).
struct Restyled {
  std::vector<RestoredStyle> previous;
  std::vector<ColView> cols;
  std::vector<RowView> rows;
};

// Gives every cell of `range` its new style. A range of whole columns or
// whole rows changes the lines' styles and only the cells that must differ
// from them (cells with styles of their own, crossing styled lines, the first
// and last line where the class differs); any other range is done cell by
// cell, storing an own style wherever the new id differs from the effective
// one. Cell styles are stored here; line styles are left in `into` for
// `finish_restyle`. Nothing fails once the range is valid.
void restyle(CalcDocument& doc, const RangeRef& range, const Restyler& restyler, const PositionClass& classes,
             Restyled& into);

// Stores the planned line styles and builds the command's answer: the cells
// changed (and, through the line restores, the cells showing a restyled
// line), the whole style list when the table has grown past `style_count`,
// and the inverse [restoreCols, restoreRows, restoreStyles] with the parts
// that are not empty (one part alone stands as itself).
std::expected<Applied, CalcError> finish_restyle(CalcDocument& doc, SheetId sheet, Restyled restyled,
                                                 std::size_t style_count);

// ---- lines (handlers/lines.cpp) ------------------------------------------------------
ColView col_view(const Workbook& workbook, SheetId sheet, std::uint32_t col);
RowView row_view(const Workbook& workbook, SheetId sheet, std::uint32_t row);

// The rows (columns) between first and last, both included, that have an
// entry of their own, ascending.
std::vector<RowView> row_views_in(const Workbook& workbook, SheetId sheet, std::uint32_t first, std::uint32_t last);
std::vector<ColView> col_views_in(const Workbook& workbook, SheetId sheet, std::uint32_t first, std::uint32_t last);

// ---- cell walks (handlers/cells.cpp) ---------------------------------------------------
// The restore entry (row, col, input, own style) of every cell of the range
// with content or an own style, row by row.
std::vector<RestoredCell> cell_entries(const Workbook& workbook, const RangeRef& range);
// The same cells with empty input and style 0: applied as a restoreCells they
// empty each cell and remove its own style.
std::vector<RestoredCell> clear_fully_entries(const Workbook& workbook, const RangeRef& range);

// ---- merges and the AutoFilter (handlers/merges.cpp) -----------------------------
std::vector<Rect> merge_rects(const Workbook& workbook, SheetId sheet);
// A patch whose "merges" holds the sheet's complete list of merged areas.
CalcPatch merges_patch(const Workbook& workbook, SheetId sheet);
// The sheet's AutoFilter and sort state as a restoreFilterState; a sheet
// that does not exist reads as one without either.
CalcCommand filter_state_inverse(const Workbook& workbook, SheetId sheet);
}  // namespace calc_core::handlers::detail
