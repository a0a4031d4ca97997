// Sorting cell lists in CellCoord order, the graph's hottest sort: cells of
// one sheet are sorted as packed 64-bit keys, which compares in one
// instruction where the three-field order takes a chain of branches.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula::graph {

// From this many cells a sort counts bytes instead of comparing.
inline constexpr std::size_t kRadixFrom = 512;

// Sorts packed keys a byte at a time, least significant first, skipping
// the bytes every key shares: a sheet's rows and columns use few of the 64
// bits, so a list of a hundred thousand cells takes two or three passes.
inline void radix_sort(std::vector<std::uint64_t>& keys) {
  std::uint64_t any = 0, all = ~std::uint64_t{0};
  for (const std::uint64_t k : keys) {
    any |= k;
    all &= k;
  }
  const std::uint64_t varying = any ^ all;
  std::vector<std::uint64_t> spare(keys.size());
  std::uint64_t* from = keys.data();
  std::uint64_t* to = spare.data();
  const std::size_t n = keys.size();
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xFF) == 0) continue;  // the pass would keep the order
    std::array<std::size_t, 256> start{};
    for (std::size_t i = 0; i < n; ++i) ++start[(from[i] >> shift) & 0xFF];
    std::size_t sum = 0;
    for (std::size_t& s : start) sum += std::exchange(s, sum);
    for (std::size_t i = 0; i < n; ++i) to[start[(from[i] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
}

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
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end());
  } else {
    radix_sort(keys);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    cells[i] = CellCoord{sheet, static_cast<std::uint32_t>(keys[i] >> 32),
                         static_cast<std::uint32_t>(keys[i] & 0xFFFFFFFFu)};
  }
}

// Sorts and removes repeats. Lists built in order a piece at a time (a laid
// or freed spill adds its cells as one ascending run, a structural edit its
// moved cells, then the rewritten ones) come as a few ascending runs, which
// are merged run by run instead of sorted afresh. A list of many short runs
// before one long one (the changed cells of an edit that followed its
// change a few thousand formulas in the order they ran, then scheduled the
// rest in cell order) sorts only its head and merges it into the rest.
inline void sort_unique_cells(std::vector<CellCoord>& cells) {
  std::vector<std::size_t> starts{0};
  bool repeats = false;
  for (std::size_t i = 1; i < cells.size() && starts.size() <= 64; ++i) {
    if (cells[i] < cells[i - 1]) {
      starts.push_back(i);
    } else if (cells[i] == cells[i - 1]) {
      repeats = true;
    }
  }
  // A list already ascending without repeats (a recalculation's changed
  // cells mostly are) is left as it is.
  if (starts.size() == 1 && !repeats) return;
  // Where the last ascending run starts.
  std::size_t last = starts.back();
  if (starts.size() > 64) {
    last = cells.size() - 1;
    while (last > 0 && !(cells[last] < cells[last - 1])) --last;
  }
  if (last != 0 && last <= cells.size() / 4) {
    // Merging run by run would move the long run once for every level.
    std::vector<CellCoord> head(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(last));
    sort_unique_cells(head);
    // The head without its repeats, then the run, then the two merged.
    const auto kept = static_cast<std::ptrdiff_t>(head.size());
    std::copy(head.begin(), head.end(), cells.begin());
    cells.erase(cells.begin() + kept, cells.begin() + static_cast<std::ptrdiff_t>(last));
    std::inplace_merge(cells.begin(), cells.begin() + kept, cells.end());
  } else if (starts.size() > 64) {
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
