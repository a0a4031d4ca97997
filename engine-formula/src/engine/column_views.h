// The values of a few dense columns by row, as pointers into the cells'
// entries, so that a bulk read of a tall column walks an array instead of
// probing the cell index once per row. A view is valid while its column
// keeps the stamp it was made or last brought up to date under: every write
// that could move or change a value of the column gives the column a new
// stamp, and entries never move while they live.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula::engine {

struct ColumnView {
  SheetId sheet;
  std::uint32_t col = 0;
  std::uint64_t stamp = 0;
  std::uint64_t last_use = 0;
  // Row to value; null where the column holds nothing. Rows past the end
  // hold nothing.
  std::vector<const Value*> rows;
};

struct ColumnViews {
  // A few columns: a sheet of totals reads the same handful again and again.
  static constexpr std::size_t kKept = 4;
  // Shorter columns are read through the index: the view would not pay.
  static constexpr std::uint32_t kMinRows = 1024;
  std::vector<ColumnView> views;
  std::uint64_t clock = 0;
};

}  // namespace engine_formula::engine
