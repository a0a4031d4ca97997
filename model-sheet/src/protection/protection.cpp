// Locked cells: whether a style is locked, and whether a range may hold a
// locked cell (cell by cell for small ranges, from stored entries for large).
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

constexpr std::uint64_t kCellByCell = 65'536;

}  // namespace

bool Workbook::is_locked_style(StyleId id) const noexcept {
  return styles.get(id).protection.locked != false;
}

bool Workbook::range_has_locked(const RangeRef& given) const {
  // The constructor orders the corners.
  const RangeRef range(given.sheet, given.r0, given.c0, given.r1, given.c1);
  const SheetData& data = sheet_data(range.sheet);
  if (range.cell_count() <= kCellByCell) {
    for (std::uint32_t row = range.r0;; ++row) {
      for (std::uint32_t col = range.c0;; ++col) {
        if (is_locked_style(data.effective_style(row, col))) return true;
        if (col == range.c1) break;
      }
      if (row == range.r1) break;
    }
    return false;
  }

  // Own styles inside the range. When no stored id is locked, or the range
  // covers every styled cell, the ids alone answer without a walk.
  const CellStyleMap& own = data.cell_styles;
  bool any_locked_id = false;
  for (const auto& [id, count] : own.id_counts()) any_locked_id = any_locked_id || is_locked_style(id);
  if (any_locked_id) {
    const auto last_r = own.last_row(), last_c = own.last_col();
    const bool covers_all = last_r && last_c && range.r1 >= *last_r && range.c1 >= *last_c &&
                            range.r0 == 0 && range.c0 == 0;
    if (covers_all) return true;
    const bool clear = own.for_each_run(
        CellRect{range.r0, range.c0, range.r1, range.c1},
        [&](std::uint32_t, std::uint32_t, std::uint32_t, StyleId id) { return !is_locked_style(id); });
    if (!clear) return true;
  }

  std::uint64_t styled_rows = 0;
  for (auto it = data.rows.lower_bound(range.r0); it != data.rows.end() && it->first <= range.r1;
       ++it) {
    if (!it->second.style) continue;
    if (is_locked_style(*it->second.style)) return true;
    ++styled_rows;
  }
  if (styled_rows == range.row_count()) return false;

  if (data.cols.empty()) return true;
  std::uint64_t styled_cols = 0;
  for (auto it = data.cols.lower_bound(range.c0); it != data.cols.end() && it->first <= range.c1;
       ++it) {
    if (!it->second.style) continue;
    if (is_locked_style(*it->second.style)) return true;
    ++styled_cols;
  }
  return styled_cols < range.col_count();
}

}  // namespace model_sheet
