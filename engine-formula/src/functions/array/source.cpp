// Array arguments held as sized sources: evaluated once, measured and checked
// against the array cap before a value is copied.
#include <algorithm>

#include "array.h"
#include "engine_formula/eval/provider.h"

namespace engine_formula::functions::array {

namespace {
// Blocks up to this wide are read row by row.
constexpr std::size_t kNarrowColumns = 16;
}  // namespace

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
  const RangeArg::Range* range = table_.arg().if_range();
  if (!range || g.rows == 0 || g.cols == 0) {
    g.data.reserve(g.rows * g.cols);
    for (std::size_t r = r0; r < r1; ++r) {
      for (std::size_t c = c0; c < c1; ++c) g.data.push_back(at(r, c));
    }
    return g;
  }
  // Only stored cells are read: a tall block with few cells costs its cells,
  // not its area.
  g.data.assign(g.rows * g.cols, Value());
  const RangeRef& whole = range->range;
  const RangeRef part(whole.sheet, static_cast<std::uint32_t>(whole.r0 + r0),
                      static_cast<std::uint32_t>(whole.c0 + c0), static_cast<std::uint32_t>(whole.r0 + r1 - 1),
                      static_cast<std::uint32_t>(whole.c0 + c1 - 1));
  const CellProvider& provider = *range->provider;
  const auto put = [&](const CellCoord& cell) -> const Value& {
    Value& slot = g.data[(cell.row - part.r0) * g.cols + (cell.col - part.c0)];
    slot = provider.value(cell);
    return slot;
  };
  if (g.cols <= kNarrowColumns) {
    // Narrow rows are read whole; the provider is asked for the next stored
    // row only after a row without values, so dense data costs no searches.
    bool search = true;
    for (std::uint32_t row = part.r0; row <= part.r1;) {
      if (search) {
        const auto cell = provider.next_stored(part, CellCoord{part.sheet, row, part.c0});
        if (!cell || !part.contains(*cell) || cell->row < row) break;
        row = cell->row;
      }
      bool any = false;
      for (std::uint32_t col = part.c0; col <= part.c1; ++col) {
        any = !put(CellCoord{part.sheet, row, col}).is_empty() || any;
      }
      search = !any;
      if (row == part.r1) break;
      ++row;
    }
    return g;
  }
  CellCoord from{part.sheet, part.r0, part.c0};
  for (;;) {
    const auto cell = provider.next_stored(part, from);
    if (!cell || !part.contains(*cell) || *cell < from) break;
    put(*cell);
    if (cell->col < part.c1) {
      from = CellCoord{part.sheet, cell->row, cell->col + 1};
    } else if (cell->row < part.r1) {
      from = CellCoord{part.sheet, cell->row + 1, part.c0};
    } else {
      break;
    }
  }
  return g;
}

}  // namespace engine_formula::functions::array
