// The compact per-cell style map: tiles of runs, their counts, and the walks.
#include "model_sheet/workbook/cell_style_map.h"

#include <algorithm>

namespace model_sheet {

using engine_formula::CellRect;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::MAX_COLS;

const CellStyleMap::DenseBlock* CellStyleMap::Band::find_dense(std::uint32_t block) const noexcept {
  for (const DenseBlock& d : dense) {
    if (d.block == block) return &d;
    if (d.block > block) break;
  }
  return nullptr;
}

std::size_t CellStyleMap::Band::first_run(std::uint32_t r, std::uint32_t c) const noexcept {
  // Runs of a row are disjoint and sorted, so their ends are sorted too.
  const auto it = std::partition_point(runs.begin(), runs.end(), [&](const BandRun& m) {
    return m.row < r || (m.row == r && m.c1 < c);
  });
  return static_cast<std::size_t>(it - runs.begin());
}

StyleId CellStyleMap::get(std::uint32_t row, std::uint32_t col) const noexcept {
  if (col > LAST_COL) return 0;
  const auto it = bands_.find(row / kBandRows);
  if (it == bands_.end()) return 0;
  const Band& band = it->second;
  const std::uint32_t r = row % kBandRows;
  if (const DenseBlock* d = band.find_dense(col / kBlockCols))
    return d->ids[r * kBlockCols + col % kBlockCols];
  const std::size_t i = band.first_run(r, col);
  if (i < band.runs.size() && band.runs[i].row == r && band.runs[i].c0 <= col)
    return band.runs[i].id;
  return 0;
}

StyleId CellStyleMap::set_sparse(Band& band, std::uint32_t r, std::uint32_t c, StyleId id) {
  std::vector<BandRun>& runs = band.runs;
  const std::size_t before = runs.size();
  const auto row8 = static_cast<std::uint8_t>(r);
  const auto col16 = static_cast<std::uint16_t>(c);
  // pos: where a run for the cell alone would go.
  std::size_t pos = band.first_run(r, c);
  StyleId old = 0;
  if (pos < runs.size() && runs[pos].row == r && runs[pos].c0 <= c) {
    BandRun& cover = runs[pos];
    old = cover.id;
    if (old == id) return old;
    // Take the cell out of its run.
    if (cover.c0 == c && cover.c1 == c) {
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(pos));
    } else if (cover.c0 == c) {
      cover.c0 = static_cast<std::uint16_t>(c + 1);
    } else if (cover.c1 == c) {
      cover.c1 = static_cast<std::uint16_t>(c - 1);
      pos += 1;
    } else {
      const BandRun rest{static_cast<std::uint16_t>(c + 1), cover.c1, row8, cover.id};
      cover.c1 = static_cast<std::uint16_t>(c - 1);
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(pos + 1), rest);
      pos += 1;
    }
  } else if (id == 0) {
    return 0;
  }
  if (id != 0) {
    // Neighbours join only within the cell's block.
    const bool left = c % kBlockCols != 0 && pos > 0 && runs[pos - 1].row == r &&
                      runs[pos - 1].id == id && std::uint32_t{runs[pos - 1].c1} + 1 == c;
    const bool right = (c + 1) % kBlockCols != 0 && pos < runs.size() && runs[pos].row == r &&
                       runs[pos].id == id && std::uint32_t{runs[pos].c0} == c + 1;
    if (left && right) {
      runs[pos - 1].c1 = runs[pos].c1;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(pos));
    } else if (left) {
      runs[pos - 1].c1 = col16;
    } else if (right) {
      runs[pos].c0 = col16;
    } else {
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(pos), BandRun{col16, col16, row8, id});
    }
  }
  std::uint16_t& count = band.block_runs[c / kBlockCols];
  count = static_cast<std::uint16_t>(count + runs.size() - before);
  return old;
}

void CellStyleMap::make_dense(Band& band, std::uint32_t block) {
  DenseBlock d;
  d.block = block;
  d.ids.assign(std::size_t{kBandRows} * kBlockCols, 0);
  const std::uint32_t base = block * kBlockCols;
  std::erase_if(band.runs, [&](const BandRun& run) {
    if (run.c0 / kBlockCols != block) return false;
    const std::size_t at = std::size_t{run.row} * kBlockCols + (run.c0 - base);
    std::fill_n(d.ids.begin() + static_cast<std::ptrdiff_t>(at), run.c1 - run.c0 + 1, run.id);
    d.count += run.c1 - run.c0 + 1u;
    return true;
  });
  band.block_runs[block] = 0;
  const auto place = std::lower_bound(band.dense.begin(), band.dense.end(), block,
                                      [](const DenseBlock& x, std::uint32_t b) { return x.block < b; });
  band.dense.insert(place, std::move(d));
}

StyleId CellStyleMap::set(std::uint32_t row, std::uint32_t col, StyleId id) {
  if (row > LAST_ROW || col > LAST_COL) return 0;
  const std::uint32_t band_index = row / kBandRows;
  auto it = bands_.find(band_index);
  if (it == bands_.end()) {
    if (id == 0) return 0;
    it = bands_.emplace(band_index, Band{}).first;
  }
  Band& band = it->second;
  const std::uint32_t r = row % kBandRows;
  const std::uint32_t block = col / kBlockCols;
  StyleId old = 0;
  auto dense = std::find_if(band.dense.begin(), band.dense.end(),
                            [&](const DenseBlock& d) { return d.block == block; });
  if (dense != band.dense.end()) {
    StyleId& slot = dense->ids[r * kBlockCols + col % kBlockCols];
    old = slot;
    slot = id;
    dense->count = dense->count + (old == 0 && id != 0) - (old != 0 && id == 0);
    if (dense->count == 0) band.dense.erase(dense);
  } else {
    old = set_sparse(band, r, col, id);
    if (band.block_runs[block] > kDenseRuns) {
      make_dense(band, block);
    } else if (band.runs.size() > kBandRuns) {
      const auto most = std::max_element(band.block_runs.begin(), band.block_runs.end());
      make_dense(band, static_cast<std::uint32_t>(most - band.block_runs.begin()));
    }
  }
  if (old == id) return old;
  if (old != 0) count_id(old, -1);
  if (id != 0) count_id(id, +1);
  if (old == 0) {
    ++size_;
    ++band.total;
    ++band.row_counts[r];
    count_column(col, +1);
  } else if (id == 0) {
    --size_;
    --band.total;
    --band.row_counts[r];
    count_column(col, -1);
    if (band.total == 0) bands_.erase(it);
  }
  return old;
}

void CellStyleMap::count_column(std::uint32_t col, int delta) {
  if (col_counts_.empty()) col_counts_.assign(MAX_COLS, 0);
  if (delta > 0) {
    if (col_counts_[col]++ == 0 && (size_ == 1 || col > last_col_)) last_col_ = col;
    return;
  }
  --col_counts_[col];
  if (col == last_col_ && col_counts_[col] == 0) {
    while (last_col_ > 0 && col_counts_[last_col_] == 0) --last_col_;
  }
}

void CellStyleMap::count_id(StyleId id, int delta) {
  auto it = id_counts_.try_emplace(id, 0).first;
  if (delta > 0) {
    ++it->second;
  } else if (--it->second == 0) {
    id_counts_.erase(it);
  }
}

std::optional<std::uint32_t> CellStyleMap::last_row() const noexcept {
  if (bands_.empty()) return std::nullopt;
  const auto& [index, band] = *bands_.rbegin();
  for (std::uint32_t r = kBandRows; r-- > 0;)
    if (band.row_counts[r] != 0) return index * kBandRows + r;
  return std::nullopt;
}

std::optional<std::uint32_t> CellStyleMap::last_col() const noexcept {
  if (size_ == 0) return std::nullopt;
  return last_col_;
}

std::uint32_t CellStyleMap::row_count(std::uint32_t row) const noexcept {
  const auto it = bands_.find(row / kBandRows);
  return it == bands_.end() ? 0 : it->second.row_counts[row % kBandRows];
}

std::uint32_t CellStyleMap::col_count(std::uint32_t col) const noexcept {
  return col < col_counts_.size() ? col_counts_[col] : 0;
}

std::optional<CellStyleMap::Styled> CellStyleMap::next_at_or_after(const CellRect& rect,
                                                                   std::uint32_t row,
                                                                   std::uint32_t col) const {
  const std::optional<Run> run = next_run_at_or_after(rect, row, col);
  if (!run) return std::nullopt;
  return Styled{run->row, run->col, run->id};
}

std::optional<CellStyleMap::Run> CellStyleMap::next_run_at_or_after(const CellRect& rect,
                                                                    std::uint32_t row,
                                                                    std::uint32_t col) const {
  std::optional<Run> found;
  // A run is cut at tile edges: the runs that continue it in the next tiles
  // are joined, so that a walk sees each stretch of equal cells once.
  auto take = [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId id) {
    if (!found) {
      found = Run{r, c0, c1, id};
      return true;
    }
    if (r == found->row && id == found->id && c0 == found->last_col + 1) {
      found->last_col = c1;
      return true;
    }
    return false;
  };
  for_each_run(CellRect{row, col, row, rect.c1}, take);
  if (!found && row < rect.r1) for_each_run(CellRect{row + 1, rect.c0, rect.r1, rect.c1}, take);
  return found;
}

std::vector<CellStyleMap::Styled> CellStyleMap::entries() const {
  std::vector<Styled> out;
  out.reserve(size_);
  for_each_run(CellRect{0, 0, LAST_ROW, LAST_COL},
               [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId id) {
                 for (std::uint32_t c = c0; c <= c1; ++c) out.push_back(Styled{r, c, id});
                 return true;
               });
  return out;
}

void CellStyleMap::clear() noexcept {
  bands_.clear();
  col_counts_.clear();
  last_col_ = 0;
  size_ = 0;
  id_counts_.clear();
}

bool operator==(const CellStyleMap& a, const CellStyleMap& b) {
  if (a.size_ != b.size_ || a.id_counts_ != b.id_counts_) return false;
  bool same = true;
  a.for_each_run(CellRect{0, 0, LAST_ROW, LAST_COL},
                 [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId id) {
                   for (std::uint32_t c = c0; c <= c1 && same; ++c) same = b.get(r, c) == id;
                   return same;
                 });
  return same;
}

}  // namespace model_sheet
