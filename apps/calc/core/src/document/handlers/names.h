// The piece of the name handlers that a compound reaches: neighbouring
// definitions of new names taken as one step.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "document/handlers.h"

namespace calc_core::handlers {

// How many of the commands from `first` on are defineName.
std::size_t define_name_run(const std::vector<CalcCommand>& commands, std::size_t first);
// Such a run as one step: each name defined in turn as it would be alone,
// the list before the run taken once for the one restoreNames that undoes
// them all, and the names of the patch listed once at the end; so defining
// many names costs their number rather than that times the names there
// are. A refused definition puts the list back and gives its error.
Result define_names(CalcDocument& doc, std::span<const CalcCommand> run);

}  // namespace calc_core::handlers
