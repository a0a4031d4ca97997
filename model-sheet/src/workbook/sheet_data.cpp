// SheetData's special members, line setters and style lookups, and the
// shared empty sheet.
#include "model_sheet/workbook/sheet_data.h"

#include <algorithm>

#include "model_sheet/chart/chart_object.h"

namespace model_sheet {

// Stores a sheet's row and column settings sparsely and works out which style a cell takes. The
// setters erase a line whose info is default instead of storing it. Style lookups give pick_style
// three layers: the cell's own style, the row's and the column's. row_styles does this for a whole
// row at once, from column styles the caller has gathered beforehand, as col_line_styles does.
SheetData::SheetData() = default;
SheetData::SheetData(const SheetData&) = default;
SheetData::SheetData(SheetData&&) noexcept = default;
SheetData& SheetData::operator=(const SheetData&) = default;
SheetData& SheetData::operator=(SheetData&&) noexcept = default;
SheetData::~SheetData() = default;

void SheetData::set_col(std::uint32_t col, const ColInfo& info) {
  if (info.is_default()) {
    cols.erase(col);
  } else {
    cols.insert_or_assign(col, info);
  }
}

// Both ends are inclusive and first must not exceed last, since the erase needs its two iterators
// in order.
void SheetData::set_col_run(std::uint32_t first, std::uint32_t last, const ColInfo& info) {
  auto it = cols.lower_bound(first);
  if (info.is_default()) {
    cols.erase(it, cols.upper_bound(last));
    return;
  }
  // Entries are written in ascending order right before `it`, so each
  // insertion is amortised constant.
  for (std::uint64_t c = first; c <= last; ++c) {
    // The loop counts in 64 bits because a 32-bit counter would wrap to 0 after a `last` of
    // 4,294,967,295 and never end.
    const auto col = static_cast<std::uint32_t>(c);
    while (it != cols.end() && it->first < col) ++it;
    // With columns 3 and 5 stored, a run of 2 to 5 inserts 2 before 3, overwrites 3, inserts 4
    // before 5 and overwrites 5.
    if (it != cols.end() && it->first == col) {
      it->second = info;
      ++it;
    } else {
      // Inserting into a std::map invalidates no iterators, so `it` still marks the next stored
      // column.
      cols.emplace_hint(it, col, info);
    }
  }
}

void SheetData::set_row(std::uint32_t row, const RowInfo& info) {
  if (info.is_default()) {
    rows.erase(row);
  } else {
    rows.insert_or_assign(row, info);
  }
}

void SheetData::set_rows(std::span<const std::pair<std::uint32_t, RowInfo>> ascending) {
  // The row map keeps its rows in short sorted chunks, so ascending writes
  // land at the end of the chunk last touched: one pass over the list.
  for (const auto& [row, info] : ascending) set_row(row, info);
}

namespace {

// A stored row without a style answers the same as a row that is not stored.
std::optional<StyleId> row_line(const LineMap<RowInfo>& rows, std::uint32_t row) {
  if (rows.empty()) return std::nullopt;
  const auto r = rows.find(row);
  return r != rows.end() ? r->second.style : std::nullopt;
}

std::optional<StyleId> col_line(const std::map<std::uint32_t, ColInfo>& cols, std::uint32_t col) {
  if (cols.empty()) return std::nullopt;
  const auto c = cols.find(col);
  return c != cols.end() ? c->second.style : std::nullopt;
}

}  // namespace

// The row's style wins over the column's where both are set.
std::optional<StyleId> SheetData::line_style(std::uint32_t row, std::uint32_t col) const {
  if (const std::optional<StyleId> r = row_line(rows, row)) return r;
  return col_line(cols, col);
}

StyleId SheetData::effective_style(std::uint32_t row, std::uint32_t col) const {
  return pick_style(
      cell_styles.get(row, col), [&] { return row_line(rows, row); },
      [&] { return col_line(cols, col); });
}

// Both spans start at column 0, and col_lines must be at least as long as styles.
void SheetData::row_styles(std::uint32_t row, std::span<const std::optional<StyleId>> col_lines,
                           std::span<StyleId> styles) const {
  if (styles.empty()) return;
  std::fill(styles.begin(), styles.end(), StyleId{0});
  // The early return for an empty span keeps this subtraction from wrapping.
  const auto last = static_cast<std::uint32_t>(styles.size() - 1);
  (void)cell_styles.for_each_run(engine_formula::CellRect{row, 0, row, last},
                                 [&](std::uint32_t, std::uint32_t c0, std::uint32_t c1, StyleId id) {
                                   // c1 is inclusive, so the end pointer is one past it: a run of
                                   // 2 to 4 fills three entries.
                                   std::fill(&styles[c0], &styles[c1] + 1, id);
                                   return true;
                                 });
  const std::optional<StyleId> line = row_line(rows, row);
  for (std::size_t c = 0; c < styles.size(); ++c) {
    styles[c] = pick_style(styles[c], [&] { return line; }, [&] { return col_lines[c]; });
  }
}

std::vector<std::optional<StyleId>> SheetData::col_line_styles(std::uint32_t last_col) const {
  // Widened before adding 1, so the largest column number cannot wrap the size to 0.
  std::vector<std::optional<StyleId>> out(std::size_t{last_col} + 1);
  for (const auto& [c, info] : cols) {
    // The map is in ascending order, so nothing after this column can fit.
    if (c > last_col) break;
    out[c] = info.style;
  }
  return out;
}

const SheetData& default_sheet() noexcept {
  // A function-local static: built once, concurrent first callers wait.
  static const SheetData kDefault;
  return kDefault;
}

}  // namespace model_sheet
