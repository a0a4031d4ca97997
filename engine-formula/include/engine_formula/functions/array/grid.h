// array::Grid: the rectangular block of values in which array, lookup and
// lambda functions build and reshape their results.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::array {

struct Grid {
  std::vector<Value> data;  // row-major, rows * cols elements
  std::size_t rows = 0;
  std::size_t cols = 0;

  // The argument as a range or array, clipped to the used range but at least
  // 1 x 1; positions outside the argument are Empty. More than
  // kMaxArrayElements elements gives "#NUM!".
  [[nodiscard]] static std::expected<Grid, ErrorKind> of(const CallContext& ctx, const Expr& arg);

  // The function's result: "#CALC!" without rows or columns, the one value
  // of a 1 x 1 grid, else an Array ("#VALUE!" when data does not fit).
  Value into_value() &&;

  // Rows and columns swapped; this grid is unchanged.
  Grid transpose() const;

  // The listed rows (each below `rows`) copied in list order, repeats
  // included; `cols` unchanged.
  Grid pick_rows(std::span<const std::size_t> list) const;

  const Value& at(std::size_t r, std::size_t c) const noexcept { return data[r * cols + c]; }
};

}  // namespace engine_formula::functions::array
