// Sheet view and sheet format on the workbook (checks and pane
// normalisation), the view's scroll position, and manual page breaks.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

std::uint32_t SheetView::scroll_row() const noexcept {
  if (frozen_rows != 0) {
    const std::uint64_t below = std::uint64_t{frozen_rows} + top_row;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(pane_row, std::min<std::uint64_t>(below, UINT32_MAX)));
  }
  return split_y != 0 ? pane_row : top_row;
}

std::uint32_t SheetView::scroll_col() const noexcept {
  if (frozen_cols != 0) {
    const std::uint64_t right = std::uint64_t{frozen_cols} + left_col;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(pane_col, std::min<std::uint64_t>(right, UINT32_MAX)));
  }
  return split_x != 0 ? pane_col : left_col;
}

std::expected<void, Error> Workbook::set_sheet_view(SheetId sheet, const SheetView& view) {
  if (view.zoom < 10 || view.zoom > 400)
    return std::unexpected(Error::with_detail(Error::Kind::InvalidView, fmt::format("zoom {}", view.zoom)));
  const bool inside = view.frozen_rows <= LAST_ROW && view.frozen_cols <= LAST_COL &&
                      std::uint64_t{view.frozen_rows} + view.top_row <= LAST_ROW &&
                      std::uint64_t{view.frozen_cols} + view.left_col <= LAST_COL &&
                      view.pane_row <= LAST_ROW && view.pane_col <= LAST_COL;
  if (!inside)
    return std::unexpected(
        Error::with_detail(Error::Kind::InvalidView, "frozen panes outside the sheet"));
  SheetView v = view;
  if (v.frozen_rows != 0 || v.frozen_cols != 0) {
    v.pane_row = v.frozen_rows != 0 ? std::max(v.pane_row, v.frozen_rows + v.top_row) : 0;
    v.pane_col = v.frozen_cols != 0 ? std::max(v.pane_col, v.frozen_cols + v.left_col) : 0;
    v.split_x = 0;
    v.split_y = 0;
  } else {
    if (v.split_y == 0) v.pane_row = 0;
    if (v.split_x == 0) v.pane_col = 0;
  }
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->view = v;
  return {};
}

std::expected<void, Error> Workbook::set_frozen_at(SheetId sheet, std::uint32_t rows,
                                                   std::uint32_t cols, std::uint32_t top_row,
                                                   std::uint32_t left_col) {
  const SheetView current = sheet_view(sheet);
  // The sums saturate; a sum past the sheet fails the view's pane check.
  auto sum = [](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, UINT32_MAX));
  };
  SheetView v;
  v.frozen_rows = rows;
  v.frozen_cols = cols;
  v.top_row = top_row;
  v.left_col = left_col;
  v.pane_row = rows != 0 ? sum(rows, top_row) : 0;
  v.pane_col = cols != 0 ? sum(cols, left_col) : 0;
  v.zoom = current.zoom;
  v.show_gridlines = current.show_gridlines;
  v.show_headings = current.show_headings;
  return set_sheet_view(sheet, v);
}

std::expected<void, Error> Workbook::set_sheet_format(SheetId sheet, const SheetFormat& format) {
  for (double v : {format.default_col_width, format.default_row_height}) {
    if (!std::isfinite(v) || v < 0) return std::unexpected(Error::invalid_dimension(v));
  }
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->format = format;
  return {};
}

std::span<const std::uint32_t> Workbook::page_breaks(SheetId sheet, BreakAxis axis) const noexcept {
  const SheetData& d = sheet_data(sheet);
  return axis == BreakAxis::Rows ? d.row_breaks : d.col_breaks;
}

std::expected<void, Error> Workbook::set_page_breaks(SheetId sheet, BreakAxis axis,
                                                     std::vector<std::uint32_t> breaks) {
  const std::uint32_t last = axis == BreakAxis::Rows ? LAST_ROW : LAST_COL;
  std::erase_if(breaks, [&](std::uint32_t b) { return b == 0 || b > last; });
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (axis == BreakAxis::Rows ? (*data)->row_breaks : (*data)->col_breaks) = std::move(breaks);
  return {};
}

}  // namespace model_sheet
