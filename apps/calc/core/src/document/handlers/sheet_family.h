// Pieces the whole-line, cell-shift and sheet handlers share: the formula
// texts an edit rewrote, the full view patch that puts a sheet's view back,
// and the inverse of a command that creates a sheet.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "calc_core/command/command.h"
#include "calc_core/document/document.h"

namespace calc_core::handlers::detail {

// Where a formula cell of the workbook stands after an edit; none when the
// edit removed it.
using CellMap = std::function<std::optional<CellCoord>(const CellCoord&)>;

// One restoreCells per sheet, ascending sheet id, holding each formula of
// `before` (at its place before the edit, with its text and style then)
// whose cell, mapped by `to`, no longer holds the same formula text. Cells
// the map drops are left out.
std::vector<CalcCommand> formula_restores(const Workbook& workbook, const std::vector<FormulaCell>& before,
                                          const CellMap& to);

// setSheetView giving all eleven members of `view`.
CalcCommand view_inverse(SheetId sheet, const model_sheet::SheetView& view);

// The inverse of creating `sheet` named `name`: deleteSheet, followed by one
// restoreCells per other sheet (ascending id) with the formulas whose
// references name the new sheet, as they read now, so that undoing brings
// their text back after the deletion turned those references into errors.
CalcCommand created_inverse(const CalcDocument& doc, SheetId sheet, std::string_view name);

// Whether the formula text refers to a sheet of that name (compared as the
// engine compares sheet names): a reference on it, a 3-D span starting or
// ending on it, or a name scoped to it. Text that does not parse refers to
// nothing.
bool refers_to_sheet(std::string_view formula, std::string_view sheet_name);

}  // namespace calc_core::handlers::detail
