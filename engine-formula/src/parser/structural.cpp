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
  return index - count;
}

std::optional<Pair> StructuralOp::map_cell(std::uint32_t row, std::uint32_t col) const noexcept {
  if (is_row_kind()) {
    const auto r = map_index(row);
    if (!r) return std::nullopt;
    return Pair{*r, col};
  }
  if (is_col_kind()) {
    const auto c = map_index(col);
    if (!c) return std::nullopt;
    return Pair{row, *c};
  }
  return Pair{row, col};
}

std::optional<Pair> StructuralOp::map_interval(std::uint32_t first, std::uint32_t last) const noexcept {
  if (!is_row_kind() && !is_col_kind()) return Pair{first, last};
  const std::uint64_t limit = axis_last();
  if (is_insert()) {
    if (last < at) return Pair{first, last};
    const std::uint64_t new_last = std::min<std::uint64_t>(std::uint64_t{last} + count, limit);
    if (first < at) return Pair{first, static_cast<std::uint32_t>(new_last)};
    const std::uint64_t new_first = std::uint64_t{first} + count;
    if (new_first > limit) return std::nullopt;
    return Pair{static_cast<std::uint32_t>(new_first), static_cast<std::uint32_t>(new_last)};
  }
  const std::uint64_t end = block_end(*this);
  if (first >= at && last < end) return std::nullopt;
  const std::uint32_t new_first = first < at ? first : (first < end ? at : first - count);
  // last >= at here implies at > 0 whenever last lies inside the block after a
  // first below it, so at - 1 cannot wrap.
  const std::uint32_t new_last = last < at ? last : (last < end ? at - 1 : last - count);
  return Pair{new_first, new_last};
}

bool CellShift::in_band(std::uint32_t index) const noexcept {
  return !band || (band->first <= index && index <= band->second);
}

std::optional<Pair> CellShift::map_cell(std::uint32_t row, std::uint32_t col) const noexcept {
  const std::uint32_t cross = op.is_row_kind() ? col : row;
  if (!in_band(cross)) return Pair{row, col};
  return op.map_cell(row, col);
}

std::optional<CellRect> CellShift::map_rect(const CellRect& rect) const noexcept {
  if (!op.is_row_kind() && !op.is_col_kind()) return rect;
  const bool rows = op.is_row_kind();
  const std::uint32_t cross_lo = rows ? rect.c0 : rect.r0;
  const std::uint32_t cross_hi = rows ? rect.c1 : rect.r1;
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

bool CellShift::splits(const CellRect& rect) const noexcept {
  if (!op.is_row_kind() && !op.is_col_kind()) return false;
  const bool rows = op.is_row_kind();
  const std::uint32_t start = rows ? rect.r0 : rect.c0;
  const std::uint32_t end = rows ? rect.r1 : rect.c1;
  const std::uint32_t cross_lo = rows ? rect.c0 : rect.r0;
  const std::uint32_t cross_hi = rows ? rect.c1 : rect.r1;
  if (band && (cross_hi < band->first || cross_lo > band->second)) return false;
  if (end < op.at) return false;
  if (band && (cross_lo < band->first || cross_hi > band->second)) return true;
  if (start < op.at) return true;
  if (op.is_insert()) return false;
  const std::uint64_t block = block_end(op);
  return start < block && block <= end;
}

}  // namespace engine_formula
