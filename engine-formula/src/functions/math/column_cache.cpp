// Column snapshots and their per-thread cache.
#include "column_cache.h"

#include <algorithm>

#include "engine_formula/functions/criteria.h"

namespace engine_formula::functions::math {

namespace {

// A few columns per thread: a sheet of conditional sums reads the same
// handful of columns again and again.
constexpr std::size_t kKept = 8;

struct Entry {
  std::uint64_t stamp = 0;
  SheetId sheet;
  std::uint32_t col = 0;
  std::shared_ptr<const ColumnSnapshot> snapshot;
};

thread_local std::vector<Entry> t_cache;

}  // namespace

ColumnSnapshot::ColumnSnapshot(std::vector<std::uint32_t> rows, std::vector<Value> values)
    : rows_(std::move(rows)), values_(std::move(values)) {
  // A direct row index when it costs at most a few entries per stored cell.
  if (!rows_.empty() && rows_.back() / 4 <= rows_.size() + 4096) {
    dense_.assign(std::size_t{rows_.back()} + 1, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) dense_[rows_[i]] = static_cast<std::uint32_t>(i + 1);
  }
}

const Value& ColumnSnapshot::at(std::uint32_t row) const noexcept {
  static const Value kEmpty;
  if (!dense_.empty() || rows_.empty()) {
    if (row >= dense_.size() || dense_[row] == 0) return kEmpty;
    return values_[dense_[row] - 1];
  }
  const std::size_t i = lower(row);
  return i < rows_.size() && rows_[i] == row ? values_[i] : kEmpty;
}

std::size_t ColumnSnapshot::lower(std::uint32_t row) const noexcept {
  return static_cast<std::size_t>(std::lower_bound(rows_.begin(), rows_.end(), row) - rows_.begin());
}

const std::vector<std::uint32_t>& ColumnSnapshot::text_positions(const std::string& folded) const {
  static const std::vector<std::uint32_t> kNone;
  if (!texts_built_) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (const std::string* t = values_[i].if_text()) {
        texts_[criteria::fold_text(*t)].push_back(static_cast<std::uint32_t>(i));
      }
    }
    texts_built_ = true;
  }
  auto it = texts_.find(folded);
  return it == texts_.end() ? kNone : it->second;
}

std::shared_ptr<const ColumnSnapshot> column_snapshot(const CellProvider& provider, SheetId sheet,
                                                      std::uint32_t col) {
  const std::optional<std::uint64_t> stamp = provider.column_stamp(sheet, col);
  if (!stamp) return nullptr;
  for (std::size_t i = 0; i < t_cache.size(); ++i) {
    const Entry& e = t_cache[i];
    if (e.stamp == *stamp && e.sheet == sheet && e.col == col) {
      std::rotate(t_cache.begin(), t_cache.begin() + static_cast<std::ptrdiff_t>(i),
                  t_cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return t_cache.front().snapshot;
    }
  }
  std::vector<std::uint32_t> rows;
  std::vector<Value> values;
  const RangeRef column(sheet, 0, col, LAST_ROW, col);
  CellCoord from = column.top_left();
  for (;;) {
    const auto at = provider.next_stored(column, from);
    if (!at || !column.contains(*at) || *at < from) break;
    const Value& v = provider.value(*at);
    if (!v.is_empty()) {
      rows.push_back(at->row);
      values.push_back(v);
    }
    if (at->row == LAST_ROW) break;
    from = CellCoord{sheet, at->row + 1, col};
  }
  auto snapshot = std::make_shared<const ColumnSnapshot>(std::move(rows), std::move(values));
  if (t_cache.size() >= kKept) t_cache.pop_back();
  t_cache.insert(t_cache.begin(), Entry{*stamp, sheet, col, snapshot});
  return snapshot;
}

void clear_column_snapshots() noexcept { t_cache.clear(); }

}  // namespace engine_formula::functions::math
