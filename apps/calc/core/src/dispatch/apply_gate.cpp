// The kinds an "apply" request may not hold, and the walk that finds one;
// in a unit of its own so that the request frame needs no payload headers.
#include "apply_gate.h"

#include <algorithm>
#include <vector>

#include "document/inverse.h"

namespace calc_core::dispatch {

namespace {

// The kinds that only the document makes, as the inverses that undo and
// redo run: they skip the checks that edits pass and install whatever they
// carry, so an "apply" request may not hold one, at its top or inside a
// compound. A feature that adds a restore kind adds its row here.
constexpr CommandKind kInverseOnlyKinds[] = {
    CommandKind::RestoreSheetProtection,
    CommandKind::RestoreWorkbookProtection,
    CommandKind::RestorePictures,
    CommandKind::RestoreTables,
    CommandKind::ShiftTableCells,
    CommandKind::RestoreSlicers,
    CommandKind::RestorePivots,
    CommandKind::RestoreAnnotations,
    CommandKind::RestorePersons,
    CommandKind::RestoreNames,
    CommandKind::RestoreFilterState,
    CommandKind::RestoreCells,
    CommandKind::RestoreStyles,
    CommandKind::RestoreCols,
    CommandKind::RestoreRows,
    CommandKind::RestoreSheet,
    CommandKind::RestoreMerges,
    CommandKind::RestoreCfRules,
    CommandKind::RestoreValidations,
    CommandKind::RestoreCharts,
    // Made only by the header synchronisation; it passes the gate, so a
    // request must not send it to rename a column of a protected sheet.
    CommandKind::RenameTableColumn,
};

bool is_inverse_only(CommandKind kind) {
  return std::ranges::find(kInverseOnlyKinds, kind) != std::ranges::end(kInverseOnlyKinds);
}

}  // namespace

// The first inverse-only command of `command` and its compounds, depth
// first in order; none when it holds none. Walked with a list of its own,
// so deep nesting takes no stack.
std::optional<CommandKind> inverse_only_in(const CalcCommand& command) {
  std::vector<const CalcCommand*> pending{&command};
  while (!pending.empty()) {
    const CalcCommand* c = pending.back();
    pending.pop_back();
    if (is_inverse_only(c->kind())) return c->kind();
    if (const std::vector<CalcCommand>* steps = inverse::compound_commands(*c))
      for (auto it = steps->rbegin(); it != steps->rend(); ++it) pending.push_back(&*it);
  }
  return std::nullopt;
}

}  // namespace calc_core::dispatch
