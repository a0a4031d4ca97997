// MergeRect: one merged area of a sheet, 0-based and inclusive; a sheet keeps
// its areas sorted and never intersecting.
#pragma once

#include <compare>
#include <cstdint>
#include <span>

#include "codec/json/record.h"
#include "engine_formula/value/coord.h"

namespace model_sheet {

struct MergeRect {
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;

  // Inside the grid, corners in order, at least two cells.
  constexpr bool is_valid() const noexcept {
    return r0 <= r1 && c0 <= c1 && r1 <= engine_formula::LAST_ROW &&
           c1 <= engine_formula::LAST_COL && (r0 != r1 || c0 != c1);
  }
  constexpr bool contains(std::uint32_t row, std::uint32_t col) const noexcept {
    return r0 <= row && row <= r1 && c0 <= col && col <= c1;
  }
  // Sharing at least one cell.
  constexpr bool intersects(const MergeRect& o) const noexcept {
    return r0 <= o.r1 && o.r0 <= r1 && c0 <= o.c1 && o.c0 <= c1;
  }
  constexpr bool inside(const MergeRect& outer) const noexcept {
    return outer.r0 <= r0 && r1 <= outer.r1 && outer.c0 <= c0 && c1 <= outer.c1;
  }

  // Field by field: r0, c0, r1, c1.
  friend constexpr auto operator<=>(const MergeRect&, const MergeRect&) = default;

  static constexpr auto json = codec::json::members(
      "MergeRect", codec::json::required("r0", &MergeRect::r0),
      codec::json::required("c0", &MergeRect::c0), codec::json::required("r1", &MergeRect::r1),
      codec::json::required("c1", &MergeRect::c1));
};

namespace merge {

// Whether two areas of a list sorted ascending share a cell, in
// O(n log n): a sweep instead of comparing every pair.
bool any_intersect(std::span<const MergeRect> sorted);

}  // namespace merge
}  // namespace model_sheet
