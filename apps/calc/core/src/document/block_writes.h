// A batch of writes to one sheet handed over a block at a time, for a
// command that would otherwise hold millions of writes at once: only the
// before-states (the inverse's own list) grow with the batch, and the
// writes' buffer is reused, so its memory is neither faulted in nor
// cached afresh for every write.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "calc_core/command/restore.h"
#include "calc_core/document/document.h"

namespace calc_core {

// What one block hands over: its writes, each written cell's before-state
// (its input text and own style, in the same order, one entry per write,
// each cell once over the whole batch), and optionally, again one per
// write, what the cell will hold once the batch is done, where the caller
// knows it without a lookup: the content of the constant's own entry (an
// entry that held a constant or formula before and is written a constant),
// an empty content for a cell left without an entry on a sheet without
// spills, else null. The patch then reads those cells from there. A block
// that gives none leaves `known` as it is; the patch uses the hints only
// when every write has one.
//
// A block may also clear a rectangle of the sheet whole after its writes
// (`cleared`, left empty otherwise): every cell stored there is a constant
// with no style of its own, none of them among the writes, and each has its
// before-state (and known content, when the block gives those) after the
// writes' ones, in cell order, as a clearing write would have. The
// rectangle goes in one pass over the sheet's storage instead of a write
// per cell.
struct WriteBlock {
  std::vector<Write>& writes;
  std::vector<RestoredCell>& before;
  std::vector<const engine_formula::CellContent*>& known;
  std::optional<engine_formula::CellRect>& cleared;
};

// Fills the next block; false once nothing is left after it. A block may
// read the stored cells as they are before it: earlier blocks have changed
// only the cells they wrote.
using NextWrites = std::function<bool(WriteBlock)>;

// Runs the blocks inside one engine batch, all or nothing, as
// CalcDocument::write_cells with the before-states does: each block's
// coordinates and style ids are checked before it is written, and a failure
// rolls every cell written so far back to its before-state. The patch lists
// the written and the recalculated cells; the inverse is one restoreCells
// of `before` with every block's entries. `before` may come with room made:
// its room is taken as about how many cells the blocks write.
[[nodiscard]] std::expected<Applied, CalcError> write_cells_by_blocks(CalcDocument& doc, SheetId sheet,
                                                                    std::vector<RestoredCell> before,
                                                                    const NextWrites& next);

// The patch of a batch's written cells (`entries`, as its inverse lists
// them) and its recalculated ones, with `known` as a block hands it over
// (ignored unless it has one item per entry and the entries come in cell
// order without repeats): the same patch as CalcDocument::content_patch.
[[nodiscard]] CalcPatch written_cells_patch(const CalcDocument& doc, SheetId sheet,
                                            std::span<const RestoredCell> entries,
                                            std::vector<const engine_formula::CellContent*> known,
                                            const Recalc& recalc);

}  // namespace calc_core
