// Records of the document's read-only queries that are not views of their
// own: the scroll position a save request carries for one sheet, and the
// widest texts of columns that AutoFit measures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc_core/document/sheet_id_json.h"
#include "codec/json/record.h"
#include "engine_formula/value/coord.h"

namespace calc_core {

// Where the front end has scrolled one sheet to: the first row and column
// shown, and the first row and column of the scrolling pane.
struct SheetScroll {
  engine_formula::SheetId sheet;
  std::uint32_t top_row = 0;
  std::uint32_t left_col = 0;
  std::uint32_t pane_row = 0;
  std::uint32_t pane_col = 0;

  friend bool operator==(const SheetScroll&, const SheetScroll&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SheetScroll;
    return members("SheetScroll", required("sheet", &S::sheet), required("topRow", &S::top_row),
                   required("leftCol", &S::left_col), required("paneRow", &S::pane_row),
                   required("paneCol", &S::pane_col));
  }();
};

// One cell's shown text as a column's AutoFit measures it: the text the
// grid shows and the style whose font draws it.
struct WideText {
  std::uint32_t row = 0;
  std::string display;
  std::uint32_t style = 0;

  friend bool operator==(const WideText&, const WideText&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("WideText", required("row", &WideText::row), required("display", &WideText::display),
                   required("style", &WideText::style));
  }();
};
// The texts of one column likeliest to be its widest, widest first.
struct ColumnTexts {
  std::uint32_t col = 0;
  std::vector<WideText> cells;

  friend bool operator==(const ColumnTexts&, const ColumnTexts&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("ColumnTexts", required("col", &ColumnTexts::col), required("cells", &ColumnTexts::cells));
  }();
};

}  // namespace calc_core
