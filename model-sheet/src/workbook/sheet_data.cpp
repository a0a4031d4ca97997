// SheetData's special members, line setters and style lookups, and the
// shared empty sheet.
#include "model_sheet/workbook/sheet_data.h"

#include "model_sheet/chart/chart_object.h"

namespace model_sheet {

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

void SheetData::set_col_run(std::uint32_t first, std::uint32_t last, const ColInfo& info) {
  auto it = cols.lower_bound(first);
  if (info.is_default()) {
    cols.erase(it, cols.upper_bound(last));
    return;
  }
  // Entries are written in ascending order right before `it`, so each
  // insertion is amortised constant.
  for (std::uint64_t c = first; c <= last; ++c) {
    const auto col = static_cast<std::uint32_t>(c);
    while (it != cols.end() && it->first < col) ++it;
    if (it != cols.end() && it->first == col) {
      it->second = info;
      ++it;
    } else {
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

std::optional<StyleId> SheetData::line_style(std::uint32_t row, std::uint32_t col) const {
  if (!rows.empty()) {
    const auto r = rows.find(row);
    if (r != rows.end() && r->second.style) return r->second.style;
  }
  if (!cols.empty()) {
    const auto c = cols.find(col);
    if (c != cols.end() && c->second.style) return c->second.style;
  }
  return std::nullopt;
}

StyleId SheetData::effective_style(std::uint32_t row, std::uint32_t col) const {
  if (const StyleId own = cell_styles.get(row, col); own != 0) return own;
  return line_style(row, col).value_or(0);
}

const SheetData& default_sheet() noexcept {
  // A function-local static: built once, concurrent first callers wait.
  static const SheetData kDefault;
  return kDefault;
}

}  // namespace model_sheet
