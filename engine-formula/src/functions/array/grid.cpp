// Reading an argument into a grid, and a grid back into a result value.
#include "engine_formula/functions/array/grid.h"

#include <algorithm>

#include "engine_formula/functions/lookup/table.h"

namespace engine_formula::functions::array {

// Copies an argument's cells into a dense row-major Grid and turns a Grid back into a formula
// value. The size is settled and checked against kMaxArrayElements before the first value is
// copied. Column work is meant to go through transpose, pick_rows and transpose again, which
// relies on cell (r, c) sitting at r * cols + c.
std::expected<Grid, ErrorKind> Grid::of(const CallContext& ctx, const Expr& arg) {
  auto range = ctx.range(arg);
  if (!range) return std::unexpected(range.error());
  const lookup::util::Table table(std::move(*range));
  // Both sizes are raised to at least 1 before the smaller is taken, so rows() of 0 with
  // full_rows() of 10 gives 1.
  const std::uint64_t rows = std::min(std::max<std::uint64_t>(1, table.rows()), std::max<std::uint64_t>(1, table.full_rows()));
  const std::uint64_t cols = std::min(std::max<std::uint64_t>(1, table.cols()), std::max<std::uint64_t>(1, table.full_cols()));
  if (rows * cols > kMaxArrayElements) return std::unexpected(ErrorKind::Num);
  Grid g;
  g.rows = static_cast<std::size_t>(rows);
  g.cols = static_cast<std::size_t>(cols);
  g.data.reserve(g.rows * g.cols);
  for (std::size_t r = 0; r < g.rows; ++r) {
    for (std::size_t c = 0; c < g.cols; ++c) {
      // A null cell becomes a default Value, so data keeps one entry per cell.
      const Value* v = table.arg().at(r, c);
      g.data.push_back(v ? *v : Value());
    }
  }
  return g;
}

Value Grid::into_value() && {
  if (rows == 0 || cols == 0) return Value::from_error(ErrorKind::Calc);
  // Moving out of data leaves this grid unusable, hence the && qualifier.
  if (rows == 1 && cols == 1 && data.size() == 1) return std::move(data[0]).into_scalar();
  auto a = engine_formula::Array::make(rows, cols, std::move(data));
  if (!a) return Value::from_error(ErrorKind::Value);
  return Value::from_array(std::move(*a));
}

Grid Grid::transpose() const {
  Grid t;
  t.rows = cols;
  t.cols = rows;
  t.data.reserve(data.size());
  for (std::size_t r = 0; r < t.rows; ++r) {
    for (std::size_t c = 0; c < t.cols; ++c) t.data.push_back(at(c, r));
  }
  return t;
}

// Row numbers may repeat and come in any order, but each must be below rows.
Grid Grid::pick_rows(std::span<const std::size_t> list) const {
  Grid g;
  g.rows = list.size();
  g.cols = cols;
  g.data.reserve(list.size() * cols);
  for (std::size_t r : list) {
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(r * cols);
    g.data.insert(g.data.end(), first, first + static_cast<std::ptrdiff_t>(cols));
  }
  return g;
}

}  // namespace engine_formula::functions::array
