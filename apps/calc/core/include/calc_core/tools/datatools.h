// The pieces the data-tool handlers share: the comparison key of a cell
// value for Remove Duplicates, the column and row views of outline states,
// and the goal-seek result record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calc_core/command/line_views.h"
#include "codec/json/record.h"
#include "engine_formula/value/value.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core {

// The answer of goal seek: whether the target was met, the input found, the
// set cell's value with it (not a number when it then holds no number; a
// non-finite number is written as null) and the rounds used.
struct GoalSeekResult {
  bool found = false;
  double value = 0;
  double result = 0;
  std::uint32_t iterations = 0;
  friend bool operator==(const GoalSeekResult&, const GoalSeekResult&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using G = GoalSeekResult;
    return members("GoalSeekResult", required("found", &G::found), required("value", &G::value),
                   required("result", &G::result), required("iterations", &G::iterations));
  }();
};

namespace datatools {

// "e:" for Empty, "n:" and the shortest round-trip number without exponent
// (−0 as 0), "t:" and the text lower-cased, "b:true"/"b:false", "x:" and the
// error code; an array by its top-left element.
std::string dup_key(const engine_formula::Value& value);

// Appends the key of `value` to a row's key so that two rows' keys are
// equal exactly when their lists of dup_key texts are (each key is
// self-delimiting: a tag, then a fixed-width or length-prefixed payload).
void append_key(std::string& row_key, const engine_formula::Value& value);

// One view per entry, in order: width (height) and style from the stored
// line; hidden, collapsed and level from the state; a row stays filtered only
// while the state hides it and it was filtered.
std::vector<ColView> col_views(const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                               std::span<const std::pair<std::uint32_t, model_sheet::OutlineState>> states);
std::vector<RowView> row_views(const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                               std::span<const std::pair<std::uint32_t, model_sheet::OutlineState>> states);

}  // namespace datatools
}  // namespace calc_core
