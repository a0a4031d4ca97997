// Recalc and Spill: what every changing engine operation reports (the cells
// whose shown value changed, and one circular chain when one was met), and
// the record a sheet keeps for each formula whose last result was an array.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula {

struct Recalc {
  // Ascending by cell order, without repeats.
  std::vector<CellCoord> changed;
  // None without a circular reference; else one chain, its smallest cell first.
  std::optional<std::vector<CellCoord>> cycle;

  bool empty() const noexcept { return changed.empty() && !cycle.has_value(); }
  friend bool operator==(const Recalc&, const Recalc&) = default;
};

// The spill of a dynamic-array formula: the area is rows x cols from the
// anchor. A blocked record keeps the area it wanted and covers no cell.
struct Spill {
  // Counts past u32 are stored as 4,294,967,295.
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  bool blocked = false;

  friend bool operator==(const Spill&, const Spill&) = default;
};

}  // namespace engine_formula
