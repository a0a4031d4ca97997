// SheetView and SheetFormat: how a sheet is shown (frozen panes, scroll
// positions, split, zoom, gridlines and headings) and its default column
// width and row height, with their JSON forms.
#pragma once

#include <cstdint>

#include "codec/json/record.h"

namespace model_sheet {

struct SheetView {
  std::uint32_t frozen_rows = 0;
  std::uint32_t frozen_cols = 0;
  std::uint32_t top_row = 0;
  std::uint32_t left_col = 0;
  // First row and column of the scrolling pane; 0 when there is none.
  std::uint32_t pane_row = 0;
  std::uint32_t pane_col = 0;
  // An unfrozen split, in twentieths of a point; 0 when there is none.
  std::uint32_t split_x = 0;
  std::uint32_t split_y = 0;
  std::uint16_t zoom = 100;
  bool show_gridlines = true;
  bool show_headings = true;

  bool is_default() const noexcept { return *this == SheetView{}; }
  // The first row (column) of the scrolling area, as the pane's top-left cell.
  std::uint32_t scroll_row() const noexcept;
  std::uint32_t scroll_col() const noexcept;

  friend bool operator==(const SheetView&, const SheetView&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    return members("SheetView", defaulted("frozenRows", &SheetView::frozen_rows),
                   defaulted("frozenCols", &SheetView::frozen_cols),
                   defaulted("topRow", &SheetView::top_row).skip_if_default(),
                   defaulted("leftCol", &SheetView::left_col).skip_if_default(),
                   defaulted("paneRow", &SheetView::pane_row).skip_if_default(),
                   defaulted("paneCol", &SheetView::pane_col).skip_if_default(),
                   defaulted("splitX", &SheetView::split_x).skip_if_default(),
                   defaulted("splitY", &SheetView::split_y).skip_if_default(),
                   defaulted("zoom", &SheetView::zoom, std::uint16_t{100}),
                   defaulted("showGridlines", &SheetView::show_gridlines, true),
                   defaulted("showHeadings", &SheetView::show_headings, true));
  }();
};

struct SheetFormat {
  double default_col_width = 8.43;  // column-width unit of the file format
  double default_row_height = 15.0;  // points

  friend bool operator==(const SheetFormat&, const SheetFormat&) = default;

  static constexpr auto json = codec::json::members(
      "SheetFormat", codec::json::required("defaultColWidth", &SheetFormat::default_col_width),
      codec::json::required("defaultRowHeight", &SheetFormat::default_row_height));
};

}  // namespace model_sheet
