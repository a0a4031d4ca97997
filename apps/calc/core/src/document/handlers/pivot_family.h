// What the pivot handlers share: the inner result of one pivot command, the
// pivot refusal, the resolution of a command's source, and the sheets the
// pivot commands add. Private to the pivot handler files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc_core/command/pivots.h"
#include "document/before_states.h"
#include "document/handlers.h"

namespace calc_core::handlers::pivots {

// What one pivot command did besides its pivot tables: the recalculation of
// its renderings, the undo commands of its other steps (new sheets) and
// their patch.
struct Inner {
  Recalc recalc;
  std::vector<CalcCommand> extra;
  std::optional<CalcPatch> patch;
};
using InnerResult = std::expected<Inner, CalcError>;

// The most report filter pages one command may add, each a sheet with a
// rendered copy of the pivot table.
inline constexpr std::size_t kMaxReportPages = 1000;

// "invalid pivot table: {text}" (code "invalid_pivot").
[[nodiscard]] CalcError bad(std::string text);
// "unknown pivot table {id}" (code "unknown_pivot").
[[nodiscard]] CalcError unknown(std::uint32_t id);

// The model's source for what a command names: a table or defined name by
// name; a range checked against the grid (corners in order, at most
// kMaxRangeCells cells), one cell standing for its table or current region.
// Reads only.
[[nodiscard]] std::expected<model_sheet::pivot::PivotSource, CalcError> source_of(const CalcDocument& doc,
                                                                                 const PivotSourceSpec& spec);

// A sheet added for a pivot command: the undo of its creation, its id and
// the patch of the creation.
struct NewSheet {
  CalcCommand undo;
  SheetId sheet;
  CalcPatch patch;
};
// The sheet name made from a label: the seven characters a sheet name may
// not hold replaced by "_", apostrophes then white space trimmed at both
// ends, at most 31 characters, "(blank)" when nothing is left, and " (n)"
// from 2 up while the name is taken (names compared ignoring case).
[[nodiscard]] std::string free_sheet_name(const CalcDocument& doc, std::string_view label);
// A sheet "Sheet{n}" with the first free n, in front of `before` when it is
// given and exists, else at the end.
[[nodiscard]] std::expected<NewSheet, CalcError> new_pivot_sheet(CalcDocument& doc, std::optional<SheetId> before);
// A sheet named after the label (free_sheet_name), placed as above.
[[nodiscard]] std::expected<NewSheet, CalcError> named_pivot_sheet(CalcDocument& doc, std::string_view label,
                                                                   std::optional<SheetId> before);
// Applies undo commands, the last first, dropping their answers.
void undo_all(CalcDocument& doc, std::vector<CalcCommand>& undos);

// A failed pivot change: closes the open journal, writes its cells back and
// puts the pivot tables and caches captured in `before` back, so that the
// change leaves nothing behind.
void take_back(CalcDocument& doc, const before::PivotState& before);

// Closes the open pivot journal and makes the result of a pivot change: the
// patch of the journal's cells and the recalculation with the sheets that
// held or hold pivot tables, and the undo: one restoreCells per journal
// sheet (ascending), restorePivots with `before`, then `extra` in order.
// The caller opened the journal and took `before` before changing anything.
[[nodiscard]] Applied pivot_applied(CalcDocument& doc, before::PivotState before, const Recalc& recalc,
                                    std::vector<CalcCommand> extra);
// The work of one pivot command other than restorePivots.
[[nodiscard]] InnerResult pivot_cmd_inner(CalcDocument& doc, const CalcCommand& command);

// The sheets whose charts are bound to a pivot table join the patch's
// chart sheets.
void mark_pivot_charts(const CalcDocument& doc, CalcPatch& patch);

}  // namespace calc_core::handlers::pivots
