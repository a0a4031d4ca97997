// A batch of writes to one sheet handed over a block at a time, for a
// command that would otherwise hold millions of writes at once: only the
// before-states (the inverse's own list) grow with the batch, and the
// writes' buffer is reused, so its memory is neither faulted in nor
// cached afresh for every write.
#pragma once

#include <expected>
#include <functional>
#include <vector>

#include "calc_core/command/restore.h"
#include "calc_core/document/document.h"

namespace calc_core {

// Appends the next block's writes to the first list and each written cell's
// before-state (its input text and own style, in the same order, one entry
// per write, each cell once over the whole batch) to the second; false once
// nothing is left after this block. A block may read the stored cells as
// they are before it: earlier blocks have changed only the cells they
// wrote.
using NextWrites = std::function<bool(std::vector<Write>&, std::vector<RestoredCell>&)>;

// Runs the blocks inside one engine batch, all or nothing, as
// CalcDocument::write_cells with the before-states does: each block's
// coordinates and style ids are checked before it is written, and a failure
// rolls every cell written so far back to its before-state. The patch lists
// the written and the recalculated cells; the inverse is one restoreCells
// of `before` with every block's entries. `before` may come with room made.
[[nodiscard]] std::expected<Applied, CalcError> write_cells_by_blocks(CalcDocument& doc, SheetId sheet,
                                                                    std::vector<RestoredCell> before,
                                                                    const NextWrites& next);

}  // namespace calc_core
