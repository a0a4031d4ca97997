// SheetData's line setters and style lookups, and the shared empty sheet.
#include "model_sheet/workbook/sheet_data.h"

namespace model_sheet {

void SheetData::set_col(std::uint32_t col, const ColInfo& info) {
  if (info.is_default()) {
    cols.erase(col);
  } else {
    cols.insert_or_assign(col, info);
  }
}

void SheetData::set_row(std::uint32_t row, const RowInfo& info) {
  if (info.is_default()) {
    rows.erase(row);
  } else {
    rows.insert_or_assign(row, info);
  }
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
