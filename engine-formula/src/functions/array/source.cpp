// Array arguments held as sized sources: evaluated once, measured and checked
// against the array cap before a value is copied.
#include <algorithm>

#include "array.h"

namespace engine_formula::functions::array {

std::expected<Source, ErrorKind> Source::read(const CallContext& ctx, const Expr& arg) {
  auto range = ctx.range(arg);
  if (!range) return std::unexpected(range.error());
  Source s{lookup::util::Table(std::move(*range))};
  const std::uint64_t rows = std::min(std::max<std::uint64_t>(1, s.table_.rows()),
                                      std::max<std::uint64_t>(1, s.table_.full_rows()));
  const std::uint64_t cols = std::min(std::max<std::uint64_t>(1, s.table_.cols()),
                                      std::max<std::uint64_t>(1, s.table_.full_cols()));
  if (rows * cols > kMaxArrayElements) return std::unexpected(ErrorKind::Num);
  s.rows_ = static_cast<std::size_t>(rows);
  s.cols_ = static_cast<std::size_t>(cols);
  return s;
}

Grid Source::block(std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) const {
  Grid g;
  g.rows = r1 - r0;
  g.cols = c1 - c0;
  g.data.reserve(g.rows * g.cols);
  for (std::size_t r = r0; r < r1; ++r) {
    for (std::size_t c = c0; c < c1; ++c) g.data.push_back(at(r, c));
  }
  return g;
}

}  // namespace engine_formula::functions::array
