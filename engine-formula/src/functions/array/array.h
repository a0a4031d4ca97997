// The dynamic-array functions and the argument reading they share: omitted
// arguments, truncated counts, number lists, and arguments kept as sized
// sources so that sizes are checked before any value is copied.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/functions/array/grid.h"
#include "engine_formula/functions/function.h"
#include "functions/args.h"
#include "engine_formula/functions/lookup/table.h"

namespace engine_formula::functions::array {

using functions::is_omitted;
using functions::truncate;

inline Value error_value(ErrorKind e) noexcept { return Value::from_error(e); }

// An array argument evaluated but not yet copied: the extent Grid::of would
// read (clipped to the used range, at least 1 x 1), already checked against
// the array cap, so callers can size their result before copying.
class Source {
 public:
  [[nodiscard]] static std::expected<Source, ErrorKind> read(const CallContext& ctx, const Expr& arg);

  std::size_t rows() const noexcept { return rows_; }
  std::size_t cols() const noexcept { return cols_; }
  // Empty outside the argument.
  const Value& at(std::size_t r, std::size_t c) const { return table_.at(r, c); }
  // Rows [r0, r1) and columns [c0, c1) as a grid.
  Grid block(std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) const;
  Grid grid() const { return block(0, rows_, 0, cols_); }

 private:
  explicit Source(lookup::util::Table table) : table_(std::move(table)) {}

  lookup::util::Table table_;
  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
};

// The argument as Grid::of reads it, with only the stored cells of a range
// visited.
inline std::expected<Grid, ErrorKind> read_grid(const CallContext& ctx, const Expr& arg) {
  auto src = Source::read(ctx, arg);
  if (!src) return std::unexpected(src.error());
  return src->grid();
}

// SORT, SORTBY, FILTER, UNIQUE.
Value sort_(Args args, const CallContext& ctx);
Value sortby(Args args, const CallContext& ctx);
Value filter(Args args, const CallContext& ctx);
Value unique(Args args, const CallContext& ctx);

// TAKE, DROP, EXPAND, VSTACK, HSTACK, CHOOSECOLS, CHOOSEROWS, TOCOL, TOROW,
// WRAPROWS, WRAPCOLS.
Value take(Args args, const CallContext& ctx);
Value drop(Args args, const CallContext& ctx);
Value expand(Args args, const CallContext& ctx);
Value vstack(Args args, const CallContext& ctx);
Value hstack(Args args, const CallContext& ctx);
Value choosecols(Args args, const CallContext& ctx);
Value chooserows(Args args, const CallContext& ctx);
Value tocol(Args args, const CallContext& ctx);
Value torow(Args args, const CallContext& ctx);
Value wraprows(Args args, const CallContext& ctx);
Value wrapcols(Args args, const CallContext& ctx);

// SEQUENCE, RANDARRAY.
Value sequence(Args args, const CallContext& ctx);
Value randarray(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::array
