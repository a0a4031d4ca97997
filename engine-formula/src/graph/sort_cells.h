// Sorting cell lists in CellCoord order, the graph's hottest sort: cells of
// one sheet are sorted as packed 64-bit keys, which compares in one
// instruction where the three-field order takes a chain of branches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula::graph {

inline void sort_cells(std::vector<CellCoord>& cells) {
  if (cells.size() < 64) {
    std::sort(cells.begin(), cells.end());
    return;
  }
  const SheetId sheet = cells.front().sheet;
  bool one_sheet = true;
  for (const CellCoord& c : cells) one_sheet = one_sheet && c.sheet == sheet;
  if (!one_sheet) {
    std::sort(cells.begin(), cells.end());
    return;
  }
  std::vector<std::uint64_t> keys;
  keys.reserve(cells.size());
  for (const CellCoord& c : cells) keys.push_back(std::uint64_t{c.row} << 32 | c.col);
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    cells[i] = CellCoord{sheet, static_cast<std::uint32_t>(keys[i] >> 32),
                         static_cast<std::uint32_t>(keys[i] & 0xFFFFFFFFu)};
  }
}

}  // namespace engine_formula::graph
