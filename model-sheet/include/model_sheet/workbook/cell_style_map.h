// CellStyleMap: the styles set on single cells of one sheet, kept compact
// (runs of equal neighbouring cells in bands of 16 rows, a block of 256
// columns of a band turning into a plain array once it is crowded) with the
// counts of styled cells per row and per column that give the style extent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine_formula/parser/structural.h"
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

  // The map after a row or column edit or a cell shift: each entry where
  // CellShift::map_cell puts its cell, entries whose cell is deleted or
  // pushed off the sheet dropped. Built from the runs, so the cost follows
  // the number of runs and never the area they cover.
  CellStyleMap shifted(const engine_formula::CellShift& shift) const;

  void clear() noexcept;

  // Same cells with the same ids, however they are laid out inside.
  friend bool operator==(const CellStyleMap& a, const CellStyleMap& b);

 private:
  static constexpr std::uint32_t kBandRows = 16;
  static constexpr std::uint32_t kBlockCols = 256;
  static constexpr std::uint32_t kBlocks = engine_formula::MAX_COLS / kBlockCols;
  // A block of 16 x 256 cells with more runs than this becomes an array
  // (12 KiB of runs against 16 KiB of ids), so that edits in crowded parts of
  // a sheet never move long vectors.
  static constexpr std::uint16_t kDenseRuns = 1024;
  // A band with more runs than this turns its most crowded block into an
  // array, so that no edit moves more than 48 KiB of runs.
  static constexpr std::size_t kBandRuns = 4096;

  // A run never crosses a block edge, so that a block's runs can be counted
  // and moved into an array on their own.
  struct BandRun {
    std::uint16_t c0 = 0;
    std::uint16_t c1 = 0;
    std::uint8_t row = 0;  // within the band
    StyleId id = 0;
  };
  struct DenseBlock {
    std::uint32_t block = 0;
    std::uint32_t count = 0;     // styled cells
    std::vector<StyleId> ids;    // kBandRows * kBlockCols, row by row
  };
  // What a read needs fills the band's first cache line: the runs, where
  // each row's runs begin, and which blocks are arrays. A read then looks at
  // the few runs of its own row only.
  struct alignas(64) Band {
    std::vector<BandRun> runs;       // sorted by (row, c0), outside dense blocks
    std::array<std::uint16_t, kBandRows> row_start{};  // index of each row's first run
    std::uint64_t dense_mask = 0;    // a bit per block held in `dense`
    std::vector<DenseBlock> dense;   // ascending by block
    std::uint32_t total = 0;
    std::array<std::uint32_t, kBandRows> row_counts{};
    std::array<std::uint16_t, kBlocks> block_runs{};  // runs per sparse block

    bool is_dense(std::uint32_t block) const noexcept { return (dense_mask >> block & 1) != 0; }
    const DenseBlock* find_dense(std::uint32_t block) const noexcept;
    std::size_t row_end(std::uint32_t r) const noexcept {
      return r + 1 < kBandRows ? row_start[r + 1] : runs.size();
    }
    // The first run of row r that reaches column c or lies after it.
    std::size_t first_run(std::uint32_t r, std::uint32_t c) const noexcept;
    // Sets row_start from the runs.
    void index_rows() noexcept;
    template <class Fn>
    bool row_runs(std::uint32_t r, std::uint32_t c0, std::uint32_t c1, std::uint32_t row,
                  Fn&& fn) const;
  };

  // The bands by index (row / kBandRows) with constant-time lookup: a
  // table of positions in 256 chunks of 256 bands, each chunk allocated on
  // first use, the bands themselves in one list, and a bit per band for the
  // ordered walks. Every band index of the sheet fits: 65,536.
  class Bands {
   public:
    static constexpr std::uint32_t kCount = engine_formula::MAX_ROWS / kBandRows;

    const Band* find(std::uint32_t index) const noexcept {
      const std::uint32_t at = slot(index);
      return at == 0 ? nullptr : &pool_[at - 1];
    }
    Band* find(std::uint32_t index) noexcept {
      const std::uint32_t at = slot(index);
      return at == 0 ? nullptr : &pool_[at - 1];
    }
    // The band at index, made empty when it did not exist.
    Band& insert(std::uint32_t index);
    void erase(std::uint32_t index);
    // The first band index at or after `from` that holds a band.
    std::optional<std::uint32_t> next(std::uint32_t from) const noexcept;
    std::optional<std::uint32_t> last() const noexcept;
    bool empty() const noexcept { return pool_.empty(); }
    std::size_t size() const noexcept { return pool_.size(); }
    void reserve(std::size_t n) { pool_.reserve(n); pool_index_.reserve(n); }
    void clear() noexcept;

   private:
    static constexpr std::uint32_t kChunk = 256;
    std::uint32_t slot(std::uint32_t index) const noexcept {
      const std::uint32_t chunk = index / kChunk;
      if (chunk >= slots_.size() || slots_[chunk].empty()) return 0;
      return slots_[chunk][index % kChunk];
    }

    std::vector<std::vector<std::uint32_t>> slots_;  // 1 + position in pool_, 0 for none
    std::vector<std::uint64_t> used_;                // a bit per band index
    std::vector<Band> pool_;
    std::vector<std::uint32_t> pool_index_;          // the band index of each pool_ entry
  };

  // Builds a map from runs handed over in row-major order (shifted()).
  class Builder;

  // Turns the blocks that grew too crowded into arrays; the last step of
  // laying out a band in bulk.
  static void settle(Band& band);
  // shifted() for an edit of whole rows: every row keeps its runs and array
  // lines as they are and only changes band.
  void shift_rows(const engine_formula::StructuralOp& op, CellStyleMap& out) const;

  // Edits the band's runs; gives the previous id.
  static StyleId set_sparse(Band& band, std::uint32_t r, std::uint32_t c, StyleId id);
  static void make_dense(Band& band, std::uint32_t block);
  // Turns the blocks whose flag is set into arrays, in one pass over the runs.
  static void make_dense(Band& band, const std::array<bool, kBlocks>& blocks);
  void count_column(std::uint32_t col, int delta);
  void count_id(StyleId id, int delta);

  Bands bands_;
  std::vector<std::uint32_t> col_counts_;  // allocated on first use
  std::uint32_t last_col_ = 0;
  std::uint64_t size_ = 0;
  std::map<StyleId, std::uint64_t> id_counts_;
};

template <class Fn>
bool CellStyleMap::Band::row_runs(std::uint32_t r, std::uint32_t c0, std::uint32_t c1,
                                  std::uint32_t row, Fn&& fn) const {
  // Sparse runs and dense blocks of the row, merged by column.
  std::size_t i = first_run(r, c0);
  auto d = dense.begin();
  while (d != dense.end() && (d->block + 1) * kBlockCols <= c0) ++d;
  while (true) {
    const bool run_left = i < runs.size() && runs[i].row == r && runs[i].c0 <= c1;
    const bool dense_left = d != dense.end() && d->block * kBlockCols <= c1;
    if (!run_left && !dense_left) return true;
    if (run_left && (!dense_left || runs[i].c0 < d->block * kBlockCols)) {
      const BandRun& run = runs[i++];
      if (!fn(row, run.c0 < c0 ? c0 : std::uint32_t{run.c0},
              run.c1 > c1 ? c1 : std::uint32_t{run.c1}, run.id))
        return false;
      continue;
    }
    const std::uint32_t base = d->block * kBlockCols;
    const StyleId* line = d->ids.data() + r * kBlockCols;
    std::uint32_t c = c0 > base ? c0 - base : 0;
    const std::uint32_t end = c1 - base < kBlockCols - 1 ? c1 - base : kBlockCols - 1;
    while (c <= end) {
      const StyleId id = line[c];
      std::uint32_t last = c;
      while (last < end && line[last + 1] == id) ++last;
      if (id != 0 && !fn(row, base + c, base + last, id)) return false;
      c = last + 1;
    }
    ++d;
  }
}

template <class Fn>
bool CellStyleMap::for_each_run(const engine_formula::CellRect& rect, Fn&& fn) const {
  if (rect.r0 > rect.r1 || rect.c0 > rect.c1) return true;
  for (std::optional<std::uint32_t> index = bands_.next(rect.r0 / kBandRows); index;
       index = *index + 1 < Bands::kCount ? bands_.next(*index + 1) : std::nullopt) {
    const std::uint64_t base = std::uint64_t{*index} * kBandRows;
    if (base > rect.r1) break;
    const Band& band = *bands_.find(*index);
    const std::uint32_t first = rect.r0 > base ? static_cast<std::uint32_t>(rect.r0 - base) : 0;
    const std::uint64_t last64 = rect.r1 - base < kBandRows - 1 ? rect.r1 - base : kBandRows - 1;
    const auto last = static_cast<std::uint32_t>(last64);
    if (band.dense_mask == 0 && rect.c0 == 0 && rect.c1 >= engine_formula::LAST_COL) {
      // Whole rows of runs alone: one pass over the band's sorted runs.
      for (std::size_t i = band.first_run(first, 0); i < band.runs.size(); ++i) {
        const BandRun& run = band.runs[i];
        if (run.row > last) break;
        if (!fn(static_cast<std::uint32_t>(base + run.row), std::uint32_t{run.c0},
                std::uint32_t{run.c1}, run.id))
          return false;
      }
      continue;
    }
    for (std::uint32_t r = first; r <= last; ++r) {
      if (band.row_counts[r] == 0) continue;
      if (!band.row_runs(r, rect.c0, rect.c1, static_cast<std::uint32_t>(base + r), fn))
        return false;
    }
  }
  return true;
}

}  // namespace model_sheet
