// Commands that size, hide and show one column or one row (kinds 4 to 7).
#pragma once

#include <cstdint>
#include <optional>

#include "codec/json/bounded.h"
#include "codec/json/record.h"

namespace calc_core {

// The widest column and the tallest row a workbook file holds: 255
// characters, 409 points (a negative size is the workbook's refusal).
inline constexpr double kMaxColWidth = 255;
inline constexpr double kMaxRowHeight = 409;

// Width in characters; none returns the column to the sheet's default.
struct SetColWidth {
  std::uint32_t sheet = 0;
  std::uint32_t col = 0;
  std::optional<double> width;
  friend bool operator==(const SetColWidth&, const SetColWidth&) = default;
  static constexpr auto json = codec::json::members(
      "SetColWidth", codec::json::required("sheet", &SetColWidth::sheet),
      codec::json::required("col", &SetColWidth::col), codec::json::optional("width", &SetColWidth::width)
          .with<codec::json::Bounded<std::optional<double>, codec::json::AtMost<kMaxColWidth>>>()
          .skip_if_empty());
};

// Height in points; none returns the row to the sheet's default.
struct SetRowHeight {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::optional<double> height;
  friend bool operator==(const SetRowHeight&, const SetRowHeight&) = default;
  static constexpr auto json = codec::json::members(
      "SetRowHeight", codec::json::required("sheet", &SetRowHeight::sheet),
      codec::json::required("row", &SetRowHeight::row),
      codec::json::optional("height", &SetRowHeight::height)
          .with<codec::json::Bounded<std::optional<double>, codec::json::AtMost<kMaxRowHeight>>>()
          .skip_if_empty());
};

struct SetColHidden {
  std::uint32_t sheet = 0;
  std::uint32_t col = 0;
  bool hidden = false;
  friend bool operator==(const SetColHidden&, const SetColHidden&) = default;
  static constexpr auto json = codec::json::members(
      "SetColHidden", codec::json::required("sheet", &SetColHidden::sheet),
      codec::json::required("col", &SetColHidden::col),
      codec::json::required("hidden", &SetColHidden::hidden));
};

struct SetRowHidden {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  bool hidden = false;
  friend bool operator==(const SetRowHidden&, const SetRowHidden&) = default;
  static constexpr auto json = codec::json::members(
      "SetRowHidden", codec::json::required("sheet", &SetRowHidden::sheet),
      codec::json::required("row", &SetRowHidden::row),
      codec::json::required("hidden", &SetRowHidden::hidden));
};

}  // namespace calc_core
