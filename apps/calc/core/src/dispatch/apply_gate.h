// The gate of an "apply" request: a command that holds a kind only undo and
// redo run (a restore kind), at its top or in a compound, is refused before
// anything changes. A feature that adds a restore kind adds its row to the
// table in apply_gate.cpp.
#pragma once

#include <optional>

#include "calc_core/command/command.h"

namespace calc_core::dispatch {

// The first inverse-only command of `command` and its compounds, depth
// first in order; none when it holds none.
[[nodiscard]] std::optional<CommandKind> inverse_only_in(const CalcCommand& command);

}  // namespace calc_core::dispatch
