// CellStyleMap: the styles set on single cells of one sheet, kept compact
// (runs of equal neighbouring cells in tiles of 16 rows by 256 columns, a
// tile turning into a plain array once it is crowded) with the counts of
// styled cells per row and per column that give a sheet's style extent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine_formula/value/coord.h"
#include "model_sheet/style/style_table.h"

namespace model_sheet {

class CellStyleMap {
 public:
  // One styled cell as the walks hand it out.
  struct Styled {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    StyleId id = 0;
    friend bool operator==(const Styled&, const Styled&) = default;
  };

  // The cell's own style; 0 when it has none. Coordinates outside the grid
  // have none.
  StyleId get(std::uint32_t row, std::uint32_t col) const noexcept;
  // Stores the id (0 removes the entry) and gives the previous one, 0 when
  // the cell had none. Coordinates outside the grid are ignored.
  StyleId set(std::uint32_t row, std::uint32_t col, StyleId id);

  // The number of styled cells.
  std::uint64_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The largest row and the largest column holding a styled cell.
  std::optional<std::uint32_t> last_row() const noexcept;
  std::optional<std::uint32_t> last_col() const noexcept;
  // How many styled cells a row or a column holds.
  std::uint32_t row_count(std::uint32_t row) const noexcept;
  std::uint32_t col_count(std::uint32_t col) const noexcept;
  // How many styled cells carry each id, ascending by id (ids with none left
  // out).
  const std::map<StyleId, std::uint64_t>& id_counts() const noexcept { return id_counts_; }

  // Calls fn(row, c0, c1, id) for the runs of equal styled cells inside the
  // rectangle (clipped to it), row by row and left to right, until fn gives
  // false; gives false when it was stopped. Cost follows the stored runs,
  // never the area of the rectangle.
  template <class Fn>
  bool for_each_run(const engine_formula::CellRect& rect, Fn&& fn) const;

  // The first styled cell inside the rectangle at or after (row, col) in
  // row-major order, (row, col) lying inside the rectangle.
  std::optional<Styled> next_at_or_after(const engine_formula::CellRect& rect, std::uint32_t row,
                                         std::uint32_t col) const;
  // The same cell with the rest of its run of equal cells inside the
  // rectangle: cells (row, col) to (row, last_col) all carry id.
  struct Run {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t last_col = 0;
    StyleId id = 0;
  };
  std::optional<Run> next_run_at_or_after(const engine_formula::CellRect& rect, std::uint32_t row,
                                          std::uint32_t col) const;

  // Every styled cell in row-major order.
  std::vector<Styled> entries() const;

  void clear() noexcept;

  // Same cells with the same ids, however they are laid out inside.
  friend bool operator==(const CellStyleMap& a, const CellStyleMap& b);

 private:
  static constexpr std::uint32_t kBandRows = 16;
  static constexpr std::uint32_t kTileCols = 256;
  // A tile with more runs than this becomes an array (8 KiB of runs against
  // 16 KiB of array), so edits in a crowded tile never move long vectors.
  static constexpr std::size_t kDenseRuns = 1024;

  struct TileRun {
    std::uint8_t row = 0;  // within the band
    std::uint8_t c0 = 0;   // within the tile
    std::uint8_t c1 = 0;
    StyleId id = 0;
  };
  struct Tile {
    std::uint32_t block = 0;  // column / kTileCols
    std::uint32_t count = 0;  // styled cells
    std::vector<TileRun> runs;  // sorted by (row, c0), when sparse
    std::vector<StyleId> dense;  // kBandRows * kTileCols ids, when crowded

    StyleId get(std::uint32_t r, std::uint32_t c) const noexcept;
    StyleId set(std::uint32_t r, std::uint32_t c, StyleId id);
    // The runs of row r between c0 and c1 (within the tile), left to right.
    template <class Fn>
    bool row_runs(std::uint32_t r, std::uint32_t c0, std::uint32_t c1, Fn&& fn) const;
  };
  struct Band {
    std::array<std::uint32_t, kBandRows> row_counts{};
    std::uint32_t total = 0;
    std::vector<Tile> tiles;  // ascending by block
  };

  void count_column(std::uint32_t col, int delta);
  void count_id(StyleId id, int delta);

  std::map<std::uint32_t, Band> bands_;  // by row / kBandRows
  std::vector<std::uint32_t> col_counts_;  // allocated on first use
  std::uint32_t last_col_ = 0;
  std::uint64_t size_ = 0;
  std::map<StyleId, std::uint64_t> id_counts_;
};

template <class Fn>
bool CellStyleMap::Tile::row_runs(std::uint32_t r, std::uint32_t c0, std::uint32_t c1,
                                  Fn&& fn) const {
  if (!dense.empty()) {
    const StyleId* line = dense.data() + r * kTileCols;
    std::uint32_t c = c0;
    while (c <= c1) {
      const StyleId id = line[c];
      std::uint32_t end = c;
      while (end < c1 && line[end + 1] == id) ++end;
      if (id != 0 && !fn(c, end, id)) return false;
      c = end + 1;
    }
    return true;
  }
  // First run of the row that may reach c0.
  std::size_t lo = 0, hi = runs.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const TileRun& m = runs[mid];
    if (m.row < r || (m.row == r && m.c1 < c0)) lo = mid + 1;
    else hi = mid;
  }
  for (std::size_t i = lo; i < runs.size() && runs[i].row == r && runs[i].c0 <= c1; ++i) {
    const TileRun& run = runs[i];
    if (!fn(run.c0 < c0 ? c0 : std::uint32_t{run.c0}, run.c1 > c1 ? c1 : std::uint32_t{run.c1},
            run.id))
      return false;
  }
  return true;
}

template <class Fn>
bool CellStyleMap::for_each_run(const engine_formula::CellRect& rect, Fn&& fn) const {
  if (rect.r0 > rect.r1 || rect.c0 > rect.c1) return true;
  const std::uint32_t b0 = rect.c0 / kTileCols, b1 = rect.c1 / kTileCols;
  for (auto it = bands_.lower_bound(rect.r0 / kBandRows); it != bands_.end(); ++it) {
    const std::uint64_t base = std::uint64_t{it->first} * kBandRows;
    if (base > rect.r1) break;
    const Band& band = it->second;
    const std::uint32_t first = rect.r0 > base ? static_cast<std::uint32_t>(rect.r0 - base) : 0;
    const std::uint64_t last64 = rect.r1 - base < kBandRows - 1 ? rect.r1 - base : kBandRows - 1;
    const auto last = static_cast<std::uint32_t>(last64);
    for (std::uint32_t r = first; r <= last; ++r) {
      if (band.row_counts[r] == 0) continue;
      const auto row = static_cast<std::uint32_t>(base + r);
      for (const Tile& t : band.tiles) {
        if (t.block < b0) continue;
        if (t.block > b1) break;
        const std::uint32_t tbase = t.block * kTileCols;
        const std::uint32_t lo = t.block == b0 ? rect.c0 - tbase : 0;
        const std::uint32_t hi = t.block == b1 ? rect.c1 - tbase : kTileCols - 1;
        const bool go = t.row_runs(r, lo, hi, [&](std::uint32_t a, std::uint32_t b, StyleId id) {
          return fn(row, tbase + a, tbase + b, id);
        });
        if (!go) return false;
      }
    }
  }
  return true;
}

}  // namespace model_sheet
