// Cells: a range-or-array argument read by offsets from its top-left cell,
// with a walk over only its stored cells, so that the conditional aggregates
// and the statistical readers over whole columns cost what the sheet stores.
// A one-column reference reads through the column's snapshot when the
// provider stamps its columns, which also finds exact texts by index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "column_cache.h"
#include "engine_formula/functions/criteria.h"

#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/range_arg.h"

namespace engine_formula::functions::math {

class Cells {
 public:
  // `snapshots`: read one-column references through column snapshots.
  explicit Cells(const RangeArg& arg, bool snapshots = false) : arg_(&arg) {
    if (const RangeArg::Range* r = arg.if_range()) {
      // Short ranges read their cells directly: a snapshot copies the column.
      if (snapshots && r->range.c0 == r->range.c1 && r->range.row_count() >= 64) {
        column_ = column_snapshot(*r->provider, r->range.sheet, r->range.c0);
      }
      if (const auto cut = clipped(r->range, *r->provider)) {
        listed_rows_ = cut->row_count();
        listed_cols_ = cut->col_count();
      }
    } else {
      listed_rows_ = arg.rows();
      listed_cols_ = arg.cols();
    }
  }

  // The full extent as written.
  std::uint64_t rows() const noexcept { return arg_->rows(); }
  std::uint64_t cols() const noexcept { return arg_->cols(); }
  // The extent a visit lists: whole columns and rows cut to the used range.
  std::uint64_t listed_rows() const noexcept { return listed_rows_; }
  std::uint64_t listed_cols() const noexcept { return listed_cols_; }

  // The value at the offsets, read even beyond the extent as written for a
  // reference; Empty outside the sheet or the array.
  const Value& at(std::uint64_t row, std::uint64_t col) const {
    static const Value kEmpty;
    if (const RangeArg::Range* r = arg_->if_range()) {
      const std::uint64_t rr = r->range.r0 + row, cc = r->range.c0 + col;
      if (rr > LAST_ROW || cc > LAST_COL) return kEmpty;
      if (column_ && col == 0) return column_->at(static_cast<std::uint32_t>(rr));
      return r->provider->value(
          CellCoord{r->range.sheet, static_cast<std::uint32_t>(rr), static_cast<std::uint32_t>(cc)});
    }
    const Value* v = arg_->at(row, col);
    return v ? *v : kEmpty;
  }

  // Calls f(row, col, value) in row-major order for every position of the
  // box rows x cols (from the top-left cell) that may hold a value: a
  // reference visits only its stored cells, an array its elements. f answers
  // false to stop. Answers the number of positions visited.
  template <class F>
  std::uint64_t for_each_stored(std::uint64_t rows, std::uint64_t cols, F f) const {
    if (rows == 0 || cols == 0) return 0;
    std::uint64_t visited = 0;
    if (const RangeArg::Range* r = arg_->if_range()) {
      const RangeRef& g = r->range;
      const auto r1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.r0 + rows - 1, LAST_ROW));
      const auto c1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.c0 + cols - 1, LAST_COL));
      const RangeRef box(g.sheet, g.r0, g.c0, r1, c1);
      if (column_) {
        const auto& at_rows = column_->rows();
        for (std::size_t i = column_->lower(g.r0); i < at_rows.size() && at_rows[i] <= r1; ++i) {
          ++visited;
          if (!f(std::uint64_t{at_rows[i]} - g.r0, std::uint64_t{0}, column_->values()[i])) break;
        }
        return visited;
      }
      CellCoord from = box.top_left();
      for (;;) {
        const auto at = r->provider->next_stored(box, from);
        if (!at || !box.contains(*at) || *at < from) break;
        ++visited;
        if (!f(std::uint64_t{at->row} - g.r0, std::uint64_t{at->col} - g.c0, r->provider->value(*at))) break;
        if (at->col < box.c1) {
          from = CellCoord{g.sheet, at->row, at->col + 1};
        } else if (at->row < box.r1) {
          from = CellCoord{g.sheet, at->row + 1, box.c0};
        } else {
          break;
        }
      }
      return visited;
    }
    const std::uint64_t rr = std::min<std::uint64_t>(rows, arg_->rows());
    const std::uint64_t cc = std::min<std::uint64_t>(cols, arg_->cols());
    for (std::uint64_t i = 0; i < rr; ++i) {
      for (std::uint64_t j = 0; j < cc; ++j) {
        ++visited;
        if (!f(i, j, *arg_->at(i, j))) return visited;
      }
    }
    return visited;
  }

 // The row offsets, ascending, inside the first `rows` rows of a one-column
  // snapshot whose texts meet an exact-text criterion; none when no index
  // can answer (then walk the cells).
  std::optional<std::vector<std::uint64_t>> exact_text_offsets(const criteria::Criteria& c,
                                                               std::uint64_t rows) const {
    if (!column_ || !c.exact_text()) return std::nullopt;
    const RangeRef& g = arg_->if_range()->range;
    std::vector<std::uint64_t> out;
    for (const std::uint32_t i : column_->text_positions(*c.exact_text())) {
      const std::uint64_t row = column_->rows()[i];
      if (row < g.r0) continue;
      if (row - g.r0 >= rows) break;
      out.push_back(row - g.r0);
    }
    return out;
  }

 private:
  const RangeArg* arg_;
  std::shared_ptr<const ColumnSnapshot> column_;
  std::uint64_t listed_rows_ = 0;
  std::uint64_t listed_cols_ = 0;
};

}  // namespace engine_formula::functions::math
