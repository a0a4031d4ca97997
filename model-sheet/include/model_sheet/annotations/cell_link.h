// The link text of a cell whose formula is a HYPERLINK call: its first
// argument evaluated on its own, as a click on the cell would follow it.
#pragma once

#include <optional>
#include <string>

#include "engine_formula/engine/engine.h"

namespace model_sheet::annotations {

// None unless the cell's formula is, at its top level, a HYPERLINK call
// with arguments whose first argument gives a number (its shortest plain
// decimal text, never in exponent form) or a non-empty text; errors,
// booleans and empty values give none. The second argument is never read.
std::optional<std::string> hyperlink_formula_target(const engine_formula::Engine& engine,
                                                    const engine_formula::CellCoord& cell);

}  // namespace model_sheet::annotations
