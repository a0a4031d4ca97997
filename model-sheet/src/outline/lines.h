// Private helpers of the outline area: one axis of a sheet read through its
// stored row or column entries.
#pragma once

#include <cstdint>
#include <map>

#include "engine_formula/value/coord.h"
#include "model_sheet/outline/outline.h"
#include "model_sheet/workbook/sheet_data.h"

namespace model_sheet::outline_detail {

template <class Info>
OutlineState state_of(const Info& info) {
  return {info.hidden, info.collapsed, info.outline_level};
}

template <class Map>
OutlineState state_at(const Map& lines, std::uint32_t line) {
  const auto it = lines.find(line);
  return it == lines.end() ? OutlineState{} : state_of(it->second);
}

// Calls f with the axis's entry map (rows or columns).
template <class F>
decltype(auto) with_lines(const SheetData& data, outline::Axis axis, F&& f) {
  if (axis == outline::Axis::Rows) return f(data.rows);
  return f(data.cols);
}

// Whether summary lines lie after (below, right of) their details.
inline bool summary_after(const SheetData& data, outline::Axis axis) {
  return axis == outline::Axis::Rows ? data.outline.summary_below : data.outline.summary_right;
}

// The last line of the axis: plans never name a line past it, since no
// setter could store it.
inline std::uint32_t last_line(outline::Axis axis) {
  return axis == outline::Axis::Rows ? engine_formula::LAST_ROW : engine_formula::LAST_COL;
}

}  // namespace model_sheet::outline_detail
