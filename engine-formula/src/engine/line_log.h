// The recent single-cell writes of each provider, by the stamps they moved
// their column and row from and to, so that an index over a line (the
// lookups' exact-match index) can be brought up to date with the few cells
// written since it was built instead of being built again.
//
// Only writes that stamp their own lines are noted; anything that stamps
// lines another way (a batch, a structural edit, a sheet change) breaks the
// chain from the old stamp to the new one, and the answer is then none. The
// log is per thread and keeps a bounded number of the latest writes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula {
class CellProvider;
}

namespace engine_formula::engine::line_log {

// The write of one cell moved its column from stamp `col_before` and its row
// from `row_before` to `after`.
void note(const CellProvider* provider, const CellCoord& cell, std::uint64_t col_before,
          std::uint64_t row_before, std::uint64_t after);

// The rows (for a column) or columns (for a row) written in the line while
// its stamp went from `since` to `now`, in the order written, when every step
// between them is a noted write; none otherwise.
std::optional<std::vector<std::uint32_t>> column_writes(const CellProvider* provider, SheetId sheet,
                                                        std::uint32_t col, std::uint64_t since,
                                                        std::uint64_t now);
std::optional<std::vector<std::uint32_t>> row_writes(const CellProvider* provider, SheetId sheet,
                                                     std::uint32_t row, std::uint64_t since,
                                                     std::uint64_t now);

// Forgets every noted write of this thread.
void clear() noexcept;

}  // namespace engine_formula::engine::line_log
