// Pieces of the slicer handlers that the delete step, the tests and the
// benchmarks reach: the selection of one cache, the cascade of inserted
// slicers' anchors, and the restore command of a captured slicer state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/handlers.h"
#include "document/handlers/sort_filter.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/slicer/slicer.h"

namespace calc_core::handlers {

// Applies a selection (none: every item) to what the cache filters. A table
// source answers [restoreRows, restoreFilterState] and the rows, cells and
// sheets (with `sheets` Later, the sheet list is left to the command's
// road, which builds it once after its stages); a refusal puts the filter
// state and rows back.
Result slicer_selection(CalcDocument& doc, std::string_view cache,
                        const std::optional<std::vector<std::string>>& selected,
                        detail::SheetList sheets = detail::SheetList::Now);

// The anchor of the i-th slicer of an insertion: cells i columns right and
// 2·i rows down (stopping at the last column and row), an absolute position
// 190,500·i EMU further in both directions (stopping at the largest value).
model_sheet::chart::ChartAnchor cascaded_anchor(const model_sheet::chart::ChartAnchor& anchor, std::uint64_t i);

namespace slicers {
// restoreSlicers of the state: its caches, one entry per (sheet, slicers).
CalcCommand state_command(model_sheet::slicer::SlicerState state);
}  // namespace slicers

}  // namespace calc_core::handlers
