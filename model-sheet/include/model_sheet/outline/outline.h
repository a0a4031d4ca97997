// Outline records: the axis an outline operation acts on, the outline state
// of one line, outline plans (the lines to change with their new states), the
// JSON forms of the axis and of OutlineProps, and the reference walk behind
// the automatic outline. The planning operations are Workbook members.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "codec/json/record.h"
#include "engine_formula/ast/expr.h"
#include "model_sheet/workbook/sheet_data.h"

namespace model_sheet {

namespace outline {

enum class Axis : std::uint8_t { Rows, Cols };

constexpr auto json_description(codec::json::type_t<Axis>) {
  return codec::json::enumeration<Axis>("Axis", "rows", "cols");
}

// The deepest outline level that grouping makes.
inline constexpr std::uint8_t kMaxLevel = 7;

// An inclusive run of lines along one axis.
struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

// Appends the spans along `axis` that the formula at (row, col) of the sheet
// named `sheet_name` refers to in its own column (rows) or its own row
// (columns): single cells and areas one line wide, on no sheet or a sheet of
// that name (ASCII case-insensitive); whole rows or columns never count.
void referenced_lines(const engine_formula::Expr& formula, std::string_view sheet_name,
                      std::uint32_t row, std::uint32_t col, Axis axis, std::vector<LineSpan>& out);

}  // namespace outline

// The outline state of one line; a line without settings reads all false, 0.
struct OutlineState {
  bool hidden = false;
  bool collapsed = false;
  std::uint8_t level = 0;
  friend bool operator==(const OutlineState&, const OutlineState&) = default;
};

// The lines whose state must change, each once, with its complete new state.
// The document applies a plan by setting `hidden`, `collapsed` and
// `outline_level` of each listed line and keeps the old states for undo.
using OutlinePlan = std::vector<std::pair<std::uint32_t, OutlineState>>;

// Both members always written; on reading both default to true.
constexpr auto json_description(codec::json::type_t<OutlineProps>) {
  using namespace codec::json;
  return members("OutlineProps", defaulted("summaryBelow", &OutlineProps::summary_below, true),
                 defaulted("summaryRight", &OutlineProps::summary_right, true));
}

}  // namespace model_sheet
