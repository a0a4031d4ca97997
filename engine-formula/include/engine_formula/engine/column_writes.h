// The cells written one at a time in a column or a row between two of its
// stamps (CellProvider::column_stamp, row_stamp), for readers outside the
// engine that keep something built over a line and would bring it up to
// date with the few cells written since instead of building it again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula {
class CellProvider;
}

namespace engine_formula::engine {

// The rows of the column written while its stamp went from `since` to
// `now`, in the order written (a row may come more than once); none when
// some step between them was not a single noted write of this thread (a
// batch, a structural edit, writes older than the thread's recent few
// hundred). Empty when both stamps are the same.
std::optional<std::vector<std::uint32_t>> rows_written(const CellProvider& provider, SheetId sheet,
                                                       std::uint32_t col, std::uint64_t since,
                                                       std::uint64_t now);
// The columns of the row written the same way.
std::optional<std::vector<std::uint32_t>> columns_written(const CellProvider& provider, SheetId sheet,
                                                          std::uint32_t row, std::uint64_t since,
                                                          std::uint64_t now);

}  // namespace engine_formula::engine
