// Workbook::current_region: the block of content around a cell, bounded by
// empty rows and columns. Each side grows to its fixpoint and remembers the
// part of its border line already seen empty, so every border cell is read
// at most once per line position: linear in the region's perimeter, not
// quadratic in its height.
#include <algorithm>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

// The part of one border line (a row above or below, a column left or
// right) known to hold no content, at the line position `line`.
struct Seen {
  std::uint32_t line = 0;
  std::uint32_t lo = 1, hi = 0;  // empty span: lo > hi
  bool valid = false;
};

}  // namespace

RangeRef Workbook::current_region(SheetId sheet, std::uint32_t row, std::uint32_t col) const {
  const std::optional<UsedRange> extent = engine.used_range(sheet);
  if (!extent) return RangeRef(sheet, row, col, row, col);
  const std::uint32_t last_row = extent->last_row, last_col = extent->last_col;
  std::uint32_t r0 = row, r1 = row, c0 = col, c1 = col;
  const auto has_content = [&](std::uint32_t r, std::uint32_t c) {
    return !engine.content(CellCoord{sheet, r, c}).is_empty();
  };
  // Whether line `line` (a row when `is_row`) holds content within lo..hi,
  // reading only the cells outside what `seen` already knows to be empty.
  const auto border_has = [&](Seen& seen, bool is_row, std::uint32_t line, std::uint32_t lo, std::uint32_t hi) {
    if (!seen.valid || seen.line != line) seen = Seen{line, 1, 0, true};
    const auto at = [&](std::uint32_t x) { return is_row ? has_content(line, x) : has_content(x, line); };
    if (seen.lo > seen.hi) {
      for (std::uint32_t x = lo;; ++x) {
        if (at(x)) return true;
        if (x == hi) break;
      }
    } else {
      for (std::uint32_t x = lo; x < seen.lo; ++x)
        if (at(x)) return true;
      for (std::uint32_t x = hi; x > seen.hi; --x)
        if (at(x)) return true;
    }
    if (seen.lo > seen.hi) {
      seen.lo = lo;
      seen.hi = hi;
    } else {
      seen.lo = std::min(seen.lo, lo);
      seen.hi = std::max(seen.hi, hi);
    }
    return false;
  };
  Seen above, below, left, right;
  for (bool grew = true; grew;) {
    grew = false;
    const auto col_lo = [&] { return c0 > 0 ? c0 - 1 : 0u; };
    const auto col_hi = [&] { return std::min(c1 + 1, last_col); };
    const auto row_lo = [&] { return r0 > 0 ? r0 - 1 : 0u; };
    const auto row_hi = [&] { return std::min(r1 + 1, last_row); };
    while (r0 > 0 && r0 - 1 <= last_row && col_lo() <= col_hi() && border_has(above, true, r0 - 1, col_lo(), col_hi())) {
      --r0;
      grew = true;
    }
    while (r1 < last_row && col_lo() <= col_hi() && border_has(below, true, r1 + 1, col_lo(), col_hi())) {
      ++r1;
      grew = true;
    }
    while (c0 > 0 && c0 - 1 <= last_col && row_lo() <= row_hi() && border_has(left, false, c0 - 1, row_lo(), row_hi())) {
      --c0;
      grew = true;
    }
    while (c1 < last_col && row_lo() <= row_hi() && border_has(right, false, c1 + 1, row_lo(), row_hi())) {
      ++c1;
      grew = true;
    }
  }
  return RangeRef(sheet, r0, c0, r1, c1);
}

}  // namespace model_sheet
