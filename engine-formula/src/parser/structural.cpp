// Coordinate arithmetic of row, column and cell edits. All sums are taken in
// 64 bits so that an edit near the end of the u32 range cannot wrap.
#include "engine_formula/parser/structural.h"

#include <algorithm>

namespace engine_formula {
namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

std::uint64_t block_end(const StructuralOp& op) {  // one past the last deleted index
  return std::uint64_t{op.at} + op.count;
}

// A cell moves along the edited axis only; one edit and a batch of line
// edits map it alike through their own index map.
template <class Edit>
std::optional<Pair> map_cell_along(const Edit& edit, std::uint32_t row, std::uint32_t col) noexcept {
  // The other coordinate is passed through untouched, and nullopt from the index map means the
  // whole cell is gone.
  if (edit.is_row_kind()) {
    const auto r = edit.map_index(row);
    if (!r) return std::nullopt;
    return Pair{*r, col};
  }
  if (edit.is_col_kind()) {
    const auto c = edit.map_index(col);
    if (!c) return std::nullopt;
    return Pair{row, *c};
  }
  // An edit along neither axis moves nothing here.
  return Pair{row, col};
}

}  // namespace

std::optional<std::uint32_t> StructuralOp::map_index(std::uint32_t index) const noexcept {
  if (!is_row_kind() && !is_col_kind()) return index;
  if (index < at) return index;
  if (is_insert()) {
    const std::uint64_t moved = std::uint64_t{index} + count;
    if (moved > axis_last()) return std::nullopt;
    return static_cast<std::uint32_t>(moved);
  }
  if (index < block_end(*this)) return std::nullopt;
  // index is at least at + count here, so the subtraction cannot go below at.
  return index - count;
}

std::optional<Pair> StructuralOp::map_cell(std::uint32_t row, std::uint32_t col) const noexcept {
  return map_cell_along(*this, row, col);
}

// Maps an inclusive interval, which can grow, shrink, move or vanish, so mapping its two ends
// through map_index would not do: a deleted end must give way to the nearest surviving line.
std::optional<Pair> StructuralOp::map_interval(std::uint32_t first, std::uint32_t last) const noexcept {
  if (!is_row_kind() && !is_col_kind()) return Pair{first, last};
  const std::uint64_t limit = axis_last();
  if (is_insert()) {
    if (last < at) return Pair{first, last};
    // The far end is clamped to the axis, so an interval partly pushed off the sheet is cut short
    // and only one whose first line leaves is lost.
    const std::uint64_t new_last = std::min<std::uint64_t>(std::uint64_t{last} + count, limit);
    // Lines inserted inside the interval stretch it: 2 lines at 3 turn 1..5 into 1..7. Inserted
    // exactly at its first line, they move it instead.
    if (first < at) return Pair{first, static_cast<std::uint32_t>(new_last)};
    const std::uint64_t new_first = std::uint64_t{first} + count;
    if (new_first > limit) return std::nullopt;
    return Pair{static_cast<std::uint32_t>(new_first), static_cast<std::uint32_t>(new_last)};
  }
  const std::uint64_t end = block_end(*this);
  // Only an interval wholly inside the deleted block disappears.
  if (first >= at && last < end) return std::nullopt;
  // A first line inside the block is replaced by the line that closes up to at. Deleting 2 lines
  // at 3 turns 4..7 into 3..5, and 1..3 into 1..2.
  const std::uint32_t new_first = first < at ? first : (first < end ? at : first - count);
  // last >= at here implies at > 0 whenever last lies inside the block after a
  // first below it, so at - 1 cannot wrap.
  const std::uint32_t new_last = last < at ? last : (last < end ? at - 1 : last - count);
  return Pair{new_first, new_last};
}

// Both ends of the band belong to it, and without a band each index is inside.
bool CellShift::in_band(std::uint32_t index) const noexcept {
  return !band || (band->first <= index && index <= band->second);
}

std::optional<Pair> CellShift::map_cell(std::uint32_t row, std::uint32_t col) const noexcept {
  // The band limits the axis that does not move: a shift of rows is confined to certain columns,
  // and a shift of columns to certain rows.
  const std::uint32_t cross = op.is_row_kind() ? col : row;
  if (!in_band(cross)) return Pair{row, col};
  return op.map_cell(row, col);
}

std::optional<CellRect> CellShift::map_rect(const CellRect& rect) const noexcept {
  if (!op.is_row_kind() && !op.is_col_kind()) return rect;
  const bool rows = op.is_row_kind();
  const std::uint32_t cross_lo = rows ? rect.c0 : rect.r0;
  const std::uint32_t cross_hi = rows ? rect.c1 : rect.r1;
  // A rectangle moves only when the band covers its full width across the shift. One that merely
  // overlaps the band is returned unchanged; splits() is what tells that case apart.
  if (band && (cross_lo < band->first || cross_hi > band->second)) return rect;
  const auto span = rows ? op.map_interval(rect.r0, rect.r1) : op.map_interval(rect.c0, rect.c1);
  if (!span) return std::nullopt;
  CellRect out = rect;
  if (rows) {
    out.r0 = span->first;
    out.r1 = span->second;
  } else {
    out.c0 = span->first;
    out.c1 = span->second;
  }
  return out;
}

// Tells whether the shift would move or delete part of the rectangle and leave the rest behind.
// The order of the tests matters: those that prove the rectangle untouched come before those that
// look for a partial overlap.
bool CellShift::splits(const CellRect& rect) const noexcept {
  if (!op.is_row_kind() && !op.is_col_kind()) return false;
  const bool rows = op.is_row_kind();
  const std::uint32_t start = rows ? rect.r0 : rect.c0;
  const std::uint32_t end = rows ? rect.r1 : rect.c1;
  const std::uint32_t cross_lo = rows ? rect.c0 : rect.r0;
  const std::uint32_t cross_hi = rows ? rect.c1 : rect.r1;
  if (band && (cross_hi < band->first || cross_lo > band->second)) return false;
  if (end < op.at) return false;
  // The rectangle reaches the shifted lines, but some of it lies outside the band and would stay.
  if (band && (cross_lo < band->first || cross_hi > band->second)) return true;
  if (start < op.at) return true;
  // From here the rectangle starts at or after the edit and fits the band, so an insert carries it
  // along whole.
  if (op.is_insert()) return false;
  const std::uint64_t block = block_end(op);
  return start < block && block <= end;
}

// Brings the blocks into the form the lookups rely on: no empty blocks, strictly rising starts
// and, for deletes, at least one kept line between neighbours. All starts refer to the sheet
// before any of the edits.
LineEdits::LineEdits(StructuralOp::Kind kind, std::vector<Block> blocks) : kind_(kind) {
  std::erase_if(blocks, [](const Block& b) { return b.second == 0; });
  std::sort(blocks.begin(), blocks.end());
  const bool insert = probe().is_insert();
  for (const Block& b : blocks) {
    if (!blocks_.empty()) {
      Block& prev = blocks_.back();
      const std::uint64_t prev_end = std::uint64_t{prev.first} + prev.second;
      // Inserts merge only at the same start, and their counts add: (3,2) and (3,1) give (3,3).
      // Deletes merge when they overlap or touch, and their union counts: (3,2) and (5,1) also
      // give (3,3).
      if (insert ? prev.first == b.first : b.first <= prev_end) {
        const std::uint64_t end = insert ? prev_end + b.second
                                         : std::max<std::uint64_t>(prev_end, std::uint64_t{b.first} + b.second);
        // Counts past the u32 range cannot be edited anyway; they saturate.
        prev.second = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - prev.first, UINT32_MAX));
        continue;
      }
    }
    blocks_.push_back(b);
  }
  // before_[k] is the number of lines in the first k blocks, so counts of 2 and 3 give 0, 2, 5.
  // The extra last entry serves an index that lies past all block starts.
  before_.reserve(blocks_.size() + 1);
  before_.push_back(0);
  for (const Block& b : blocks_) before_.push_back(before_.back() + b.second);
}

std::vector<StructuralOp> LineEdits::ops() const {
  std::vector<StructuralOp> out;
  out.reserve(blocks_.size());
  // The last block comes first, so that applying the operations in turn never disturbs the start
  // of one still to come.
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) out.push_back(StructuralOp{kind_, it->first, it->second});
  return out;
}

// Builds the edits that undo these, with starts in the coordinates of the edited sheet. Inserts
// (2,1) and (5,2) become deletes (2,1) and (6,2); deletes (3,2) and (7,1) become inserts (3,2) and
// (5,1).
LineEdits LineEdits::opposite() const {
  using K = StructuralOp::Kind;
  const K other = kind_ == K::InsertRows   ? K::DeleteRows
                  : kind_ == K::DeleteRows ? K::InsertRows
                  : kind_ == K::InsertCols ? K::DeleteCols
                                           : K::InsertCols;
  std::vector<Block> blocks;
  blocks.reserve(blocks_.size());
  const bool insert = is_insert();
  for (std::size_t k = 0; k < blocks_.size(); ++k) {
    // An inserted block lands below the lines inserted above it; a deleted
    // one comes back where the lines deleted above it no longer are.
    const std::uint64_t at = insert ? blocks_[k].first + before_[k] : blocks_[k].first - before_[k];
    blocks.emplace_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX)), blocks_[k].second);
  }
  return LineEdits(other, std::move(blocks));
}

// Counts the blocks that start at or before index, by binary search. If the result is k, block k -
// 1 is the only one that can contain index, and before_[k] is the total of the counts up to it.
std::size_t LineEdits::blocks_upto(std::uint32_t index) const noexcept {
  return static_cast<std::size_t>(
      std::upper_bound(blocks_.begin(), blocks_.end(), index,
                       [](std::uint32_t i, const Block& b) { return i < b.first; }) -
      blocks_.begin());
}

std::optional<std::uint32_t> LineEdits::map_index(std::uint32_t index) const noexcept {
  if (!is_row_kind() && !is_col_kind()) return index;
  const std::size_t k = blocks_upto(index);
  if (k == 0) return index;
  if (is_insert()) {
    const std::uint64_t moved = std::uint64_t{index} + before_[k];
    if (moved > axis_last()) return std::nullopt;
    return static_cast<std::uint32_t>(moved);
  }
  const Block& b = blocks_[k - 1];
  if (index < std::uint64_t{b.first} + b.second) return std::nullopt;
  return static_cast<std::uint32_t>(index - before_[k]);
}

std::optional<Pair> LineEdits::map_cell(std::uint32_t row, std::uint32_t col) const noexcept {
  return map_cell_along(*this, row, col);
}

std::optional<Pair> LineEdits::map_interval(std::uint32_t first, std::uint32_t last) const noexcept {
  if (!is_row_kind() && !is_col_kind()) return Pair{first, last};
  const std::uint64_t limit = axis_last();
  if (is_insert()) {
    // Each end is shifted by the blocks up to itself, so blocks between the ends stretch the
    // interval: inserts (2,1) and (5,2) turn 3..6 into 4..9.
    const std::uint64_t new_first = std::uint64_t{first} + before_[blocks_upto(first)];
    if (new_first > limit) return std::nullopt;
    const std::uint64_t new_last = std::min<std::uint64_t>(std::uint64_t{last} + before_[blocks_upto(last)], limit);
    return Pair{static_cast<std::uint32_t>(new_first), static_cast<std::uint32_t>(new_last)};
  }
  // The first line kept at or after `first` and the last kept at or before
  // `last`; none kept between them deletes the interval.
  std::uint64_t kept_first = first;
  if (const std::size_t k = blocks_upto(first); k > 0) {
    const std::uint64_t end = std::uint64_t{blocks_[k - 1].first} + blocks_[k - 1].second;
    // One step past the block is enough, because merging guarantees that the line after a deleted
    // block is kept.
    if (first < end) kept_first = end;
  }
  std::int64_t kept_last = last;
  if (const std::size_t k = blocks_upto(last); k > 0) {
    const std::uint64_t end = std::uint64_t{blocks_[k - 1].first} + blocks_[k - 1].second;
    if (last < end) kept_last = std::int64_t{blocks_[k - 1].first} - 1;
  }
  if (kept_last < 0 || kept_first > static_cast<std::uint64_t>(kept_last)) return std::nullopt;
  const auto a = map_index(static_cast<std::uint32_t>(kept_first));
  const auto b = map_index(static_cast<std::uint32_t>(kept_last));
  if (!a || !b) return std::nullopt;
  return Pair{*a, *b};
}

// Whole lines are edited, so there is no band to test and the extent across the axis stays as it
// is.
std::optional<CellRect> LineEdits::map_rect(const CellRect& rect) const noexcept {
  if (!is_row_kind() && !is_col_kind()) return rect;
  const bool rows = is_row_kind();
  const auto span = rows ? map_interval(rect.r0, rect.r1) : map_interval(rect.c0, rect.c1);
  if (!span) return std::nullopt;
  CellRect out = rect;
  if (rows) {
    out.r0 = span->first;
    out.r1 = span->second;
  } else {
    out.c0 = span->first;
    out.c1 = span->second;
  }
  return out;
}

}  // namespace engine_formula
