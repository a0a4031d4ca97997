// Sorting cell lists in CellCoord order, the graph's hottest sort: cells of
// one sheet are sorted as packed 64-bit keys, which compares in one
// instruction where the three-field order takes a chain of branches.
#pragma once

#include <algorithm>
#include <cstddef>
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

// Sorts and removes repeats. Lists built in order a piece at a time (a laid
// or freed spill adds its cells as one ascending run, a structural edit its
// moved cells, then the rewritten ones) come as a few ascending runs, which
// are merged run by run instead of sorted afresh.
inline void sort_unique_cells(std::vector<CellCoord>& cells) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < cells.size() && starts.size() <= 64; ++i) {
    if (cells[i] < cells[i - 1]) starts.push_back(i);
  }
  if (starts.size() > 64) {
    sort_cells(cells);
  } else {
    starts.push_back(cells.size());
    while (starts.size() > 2) {
      std::vector<std::size_t> next{0};
      for (std::size_t k = 0; k + 2 < starts.size(); k += 2) {
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(starts[k]);
        std::inplace_merge(first, cells.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]),
                           cells.begin() + static_cast<std::ptrdiff_t>(starts[k + 2]));
        next.push_back(starts[k + 2]);
      }
      if (starts.size() % 2 == 0) next.push_back(starts.back());
      starts = std::move(next);
    }
  }
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

}  // namespace engine_formula::graph
