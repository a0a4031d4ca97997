// lookup::util::Table: a range or array argument with its full size and its
// size clipped to the sheet's used part, the view lookups and grids read.
#pragma once

#include <cstdint>

#include "engine_formula/functions/range_arg.h"

namespace engine_formula::functions::lookup::util {

class Table {
 public:
  // Whole columns are cut to the last used row and whole rows to the last
  // used column; no used range, or a cut ending before the start, gives 0 x 0.
  explicit Table(RangeArg arg);

  const RangeArg& arg() const noexcept { return arg_; }
  std::uint64_t full_rows() const noexcept { return full_rows_; }
  std::uint64_t full_cols() const noexcept { return full_cols_; }
  std::uint64_t rows() const noexcept { return rows_; }  // clipped
  std::uint64_t cols() const noexcept { return cols_; }  // clipped

  // The element at that offset of the full extent; Empty outside it.
  const Value& at(std::uint64_t row, std::uint64_t col) const;
  // Shape questions look at the full extent: one column is searched by rows.
  bool is_column() const noexcept { return full_cols_ == 1; }
  bool is_two_dimensional() const noexcept { return full_rows_ >= 2 && full_cols_ >= 2; }

 private:
  RangeArg arg_;
  std::uint64_t full_rows_ = 0;
  std::uint64_t full_cols_ = 0;
  std::uint64_t rows_ = 0;
  std::uint64_t cols_ = 0;
};

}  // namespace engine_formula::functions::lookup::util
