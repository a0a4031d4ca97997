// The table view of a range or array argument: full and clipped sizes.
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/lookup/table.h"

namespace engine_formula::functions::lookup::util {

Table::Table(RangeArg arg) : arg_(std::move(arg)) {
  full_rows_ = rows_ = arg_.rows();
  full_cols_ = cols_ = arg_.cols();
  const RangeArg::Range* r = arg_.if_range();
  if (!r || (!r->range.is_whole_column() && !r->range.is_whole_row())) return;
  const auto cut = clipped(r->range, *r->provider);
  rows_ = cut ? cut->row_count() : 0;
  cols_ = cut ? cut->col_count() : 0;
}

const Value& Table::at(std::uint64_t row, std::uint64_t col) const {
  static const Value kEmpty;
  const Value* v = arg_.at(row, col);
  return v ? *v : kEmpty;
}

}  // namespace engine_formula::functions::lookup::util
