// The changed cells of a sheet as a set that answers "is any of them inside
// this rectangle" quickly, and the sheet and rectangle a reference covers: shared by
// the queries for the sheets whose charts or sparklines show changed cells.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/coord.h"

namespace model_sheet {
class Workbook;
}

namespace model_sheet::chart {


// The changed cells of one sheet, for "is any of them inside this
// rectangle": sorted by row, with a tree of column lists over that order
// (each node's columns sorted), so one question costs O(log² n) whatever the
// shape of the cells.
class CellSet {
 public:
  void add(std::uint32_t row, std::uint32_t col) { cells_.emplace_back(row, col); }

  void build() {
    std::sort(cells_.begin(), cells_.end());
    cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
    if (cells_.empty()) return;
    top_ = cells_.front().first;
    bottom_ = cells_.back().first;
    left_ = right_ = cells_.front().second;
    std::vector<std::uint32_t> level;
    level.reserve(cells_.size());
    for (const auto& [r, c] : cells_) {
      level.push_back(c);
      left_ = std::min(left_, c);
      right_ = std::max(right_, c);
    }
    levels_.push_back(std::move(level));
    for (std::size_t width = 1; width < cells_.size(); width *= 2) {
      const std::vector<std::uint32_t>& below = levels_.back();
      std::vector<std::uint32_t> next(below.size());
      for (std::size_t lo = 0; lo < below.size(); lo += 2 * width) {
        const std::size_t mid = std::min(lo + width, below.size());
        const std::size_t hi = std::min(lo + 2 * width, below.size());
        std::merge(below.begin() + lo, below.begin() + mid, below.begin() + mid, below.begin() + hi,
                   next.begin() + lo);
      }
      levels_.push_back(std::move(next));
    }
  }

  bool any_in(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) const {
    if (cells_.empty() || r1 < top_ || r0 > bottom_ || c1 < left_ || c0 > right_) return false;
    const auto first = std::lower_bound(cells_.begin(), cells_.end(), std::pair{r0, std::uint32_t{0}});
    const auto last = std::upper_bound(cells_.begin(), cells_.end(), std::pair{r1, engine_formula::LAST_COL + 1});
    std::size_t lo = static_cast<std::size_t>(first - cells_.begin());
    std::size_t hi = static_cast<std::size_t>(last - cells_.begin());
    for (std::size_t k = 0; lo < hi && k < levels_.size(); ++k, lo >>= 1, hi >>= 1) {
      if (lo & 1) {
        if (block_has(k, lo, c0, c1)) return true;
        ++lo;
      }
      if (hi & 1) {
        --hi;
        if (block_has(k, hi, c0, c1)) return true;
      }
    }
    return false;
  }

 private:
  bool block_has(std::size_t level, std::size_t block, std::uint32_t c0, std::uint32_t c1) const {
    const std::vector<std::uint32_t>& cols = levels_[level];
    const std::size_t begin = block << level;
    const std::size_t end = std::min(cols.size(), (block + 1) << level);
    if (begin >= end) return false;
    const auto it = std::lower_bound(cols.begin() + begin, cols.begin() + end, c0);
    return it != cols.begin() + end && *it <= c1;
  }

  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells_;
  std::vector<std::vector<std::uint32_t>> levels_;
  std::uint32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
};


// The sheet a reference names, looked up by name through `engine`, or
// `host` for a reference without a sheet; none for a name no sheet has.
template <class Engine>
std::optional<engine_formula::SheetId> target_sheet(const Engine& engine, const engine_formula::Reference& ref,
                                                     engine_formula::SheetId host) {
  if (!ref.sheet) return host;
  return engine.sheet_id(*ref.sheet);
}

// The rectangle {r0, c0, r1, c1} a reference covers, corners in order:
// whole rows cover every column and whole columns every row.
inline std::array<std::uint32_t, 4> covered_rect(const engine_formula::Reference& ref) {
  std::uint32_t r0 = 0, c0 = 0, r1 = engine_formula::LAST_ROW, c1 = engine_formula::LAST_COL;
  std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, engine_formula::RangeKind::Cell>) {
          r0 = r1 = k.cell.row;
          c0 = c1 = k.cell.col;
        } else if constexpr (std::is_same_v<K, engine_formula::RangeKind::Area>) {
          r0 = std::min(k.first.row, k.last.row), r1 = std::max(k.first.row, k.last.row);
          c0 = std::min(k.first.col, k.last.col), c1 = std::max(k.first.col, k.last.col);
        } else if constexpr (std::is_same_v<K, engine_formula::RangeKind::Cols>) {
          c0 = std::min(k.first, k.last), c1 = std::max(k.first, k.last);
        } else {
          r0 = std::min(k.first, k.last), r1 = std::max(k.first, k.last);
        }
      },
      ref.kind.shape);
  return {r0, c0, r1, c1};
}

// The cells a one-area reference covers, as the sheet and its lines: the
// rectangle clipped to the sheet's used area (never above or left of its
// own corner), without the hidden rows and columns when `skip_hidden`.
// None when the sheet is gone or the clipped rectangle holds more than
// `max_cells` cells: without a cap a styled last cell and a reference over
// whole rows would visit billions of cells on every drawing.
struct RefCells {
  engine_formula::SheetId sheet;
  std::vector<std::uint32_t> rows;
  std::vector<std::uint32_t> cols;
};
[[nodiscard]] std::optional<RefCells> ref_cells(const Workbook& wb, const engine_formula::Reference& ref,
                                                engine_formula::SheetId host, bool skip_hidden,
                                                std::uint64_t max_cells);

}  // namespace model_sheet::chart
