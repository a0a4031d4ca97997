// The compact per-cell style map: tiles of runs, their counts, the walks, and
// moving every entry through a row, column or cell edit.
#include "model_sheet/workbook/cell_style_map.h"

#include <algorithm>
#include <bit>

namespace model_sheet {

using engine_formula::CellRect;
using engine_formula::CellShift;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::MAX_COLS;
using engine_formula::StructuralOp;

const CellStyleMap::DenseBlock* CellStyleMap::Band::find_dense(std::uint32_t block) const noexcept {
  for (const DenseBlock& d : dense) {
    if (d.block == block) return &d;
    if (d.block > block) break;
  }
  return nullptr;
}

std::size_t CellStyleMap::Band::first_run(std::uint32_t r, std::uint32_t c) const noexcept {
  std::size_t i = row_start[r];
  const std::size_t end = row_end(r);
  // Most rows hold a few runs: a scan beats a search that mispredicts.
  if (end - i <= 8) {
    while (i < end && runs[i].c1 < c) ++i;
    return i;
  }
  // Runs of a row are disjoint and sorted, so their ends are sorted too.
  const auto it = std::partition_point(runs.begin() + static_cast<std::ptrdiff_t>(i),
                                       runs.begin() + static_cast<std::ptrdiff_t>(end),
                                       [&](const BandRun& m) { return m.c1 < c; });
  return static_cast<std::size_t>(it - runs.begin());
}

void CellStyleMap::Band::index_rows() noexcept {
  std::size_t i = 0;
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    row_start[r] = static_cast<std::uint16_t>(i);
    while (i < runs.size() && runs[i].row == r) ++i;
  }
}

CellStyleMap::Band& CellStyleMap::Bands::insert(std::uint32_t index) {
  if (Band* b = find(index)) return *b;
  const std::uint32_t chunk = index / kChunk;
  if (slots_.size() <= chunk) slots_.resize(std::size_t{kCount} / kChunk);
  if (slots_[chunk].empty()) slots_[chunk].assign(kChunk, 0);
  if (used_.empty()) used_.assign(kCount / 64, 0);
  pool_.emplace_back();
  pool_index_.push_back(index);
  slots_[chunk][index % kChunk] = static_cast<std::uint32_t>(pool_.size());
  used_[index / 64] |= std::uint64_t{1} << (index % 64);
  return pool_.back();
}

void CellStyleMap::Bands::erase(std::uint32_t index) {
  const std::uint32_t at = slot(index);
  if (at == 0) return;
  // The last band takes the freed place in the list.
  const std::uint32_t moved = pool_index_.back();
  if (at != pool_.size()) {
    pool_[at - 1] = std::move(pool_.back());
    pool_index_[at - 1] = moved;
    slots_[moved / kChunk][moved % kChunk] = at;
  }
  pool_.pop_back();
  pool_index_.pop_back();
  slots_[index / kChunk][index % kChunk] = 0;
  used_[index / 64] &= ~(std::uint64_t{1} << (index % 64));
}

std::optional<std::uint32_t> CellStyleMap::Bands::next(std::uint32_t from) const noexcept {
  if (pool_.empty() || from >= kCount) return std::nullopt;
  std::size_t word = from / 64;
  std::uint64_t bits = used_[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word == used_.size()) return std::nullopt;
    bits = used_[word];
  }
  return static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

std::optional<std::uint32_t> CellStyleMap::Bands::last() const noexcept {
  if (pool_.empty()) return std::nullopt;
  for (std::size_t word = used_.size(); word-- > 0;) {
    if (used_[word] != 0) return static_cast<std::uint32_t>(word * 64 + 63 - std::countl_zero(used_[word]));
  }
  return std::nullopt;
}

void CellStyleMap::Bands::clear() noexcept {
  slots_.clear();
  used_.clear();
  pool_.clear();
  pool_index_.clear();
}

StyleId CellStyleMap::get(std::uint32_t row, std::uint32_t col) const noexcept {
  if (col > LAST_COL || row > LAST_ROW) return 0;
  const Band* found = bands_.find(row / kBandRows);
  if (found == nullptr) return 0;
  const Band& band = *found;
  const std::uint32_t r = row % kBandRows;
  if (band.is_dense(col / kBlockCols))
    return band.find_dense(col / kBlockCols)->ids[r * kBlockCols + col % kBlockCols];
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
  if (runs.size() != before) {
    std::uint16_t& count = band.block_runs[c / kBlockCols];
    count = static_cast<std::uint16_t>(count + runs.size() - before);
    // The rows below start that much later.
    for (std::uint32_t below = r + 1; below < kBandRows; ++below)
      band.row_start[below] =
          static_cast<std::uint16_t>(band.row_start[below] + runs.size() - before);
  }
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
  band.dense_mask |= std::uint64_t{1} << block;
  band.index_rows();
  const auto place = std::lower_bound(band.dense.begin(), band.dense.end(), block,
                                      [](const DenseBlock& x, std::uint32_t b) { return x.block < b; });
  band.dense.insert(place, std::move(d));
}

void CellStyleMap::make_dense(Band& band, const std::array<bool, kBlocks>& blocks) {
  std::array<DenseBlock*, kBlocks> made{};
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    if (!blocks[b]) continue;
    DenseBlock d;
    d.block = b;
    d.ids.assign(std::size_t{kBandRows} * kBlockCols, 0);
    const auto place = std::lower_bound(band.dense.begin(), band.dense.end(), b,
                                        [](const DenseBlock& x, std::uint32_t v) { return x.block < v; });
    band.dense.insert(place, std::move(d));
    band.block_runs[b] = 0;
    band.dense_mask |= std::uint64_t{1} << b;
  }
  // Pointers only once the list has stopped growing.
  for (DenseBlock& d : band.dense)
    if (blocks[d.block]) made[d.block] = &d;
  std::erase_if(band.runs, [&](const BandRun& run) {
    DenseBlock* d = made[run.c0 / kBlockCols];
    if (d == nullptr) return false;
    const std::size_t at = std::size_t{run.row} * kBlockCols + (run.c0 - d->block * kBlockCols);
    std::fill_n(d->ids.begin() + static_cast<std::ptrdiff_t>(at), run.c1 - run.c0 + 1, run.id);
    d->count += run.c1 - run.c0 + 1u;
    return true;
  });
  band.index_rows();
}

void CellStyleMap::settle(Band& band) {
  if (band.runs.size() <= kDenseRuns) {  // no block can be crowded
    band.index_rows();
    return;
  }
  std::array<bool, kBlocks> dense{};
  bool any = false;
  std::size_t sparse = band.runs.size();
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    if (band.block_runs[b] > kDenseRuns) {
      dense[b] = any = true;
      sparse -= band.block_runs[b];
    }
  }
  while (sparse > kBandRuns) {
    std::uint32_t most = 0;
    for (std::uint32_t b = 1; b < kBlocks; ++b)
      if (!dense[b] && (dense[most] || band.block_runs[b] > band.block_runs[most])) most = b;
    dense[most] = any = true;
    sparse -= band.block_runs[most];
  }
  if (any) {
    make_dense(band, dense);
  } else {
    band.index_rows();
  }
}

StyleId CellStyleMap::set(std::uint32_t row, std::uint32_t col, StyleId id) {
  if (row > LAST_ROW || col > LAST_COL) return 0;
  const std::uint32_t band_index = row / kBandRows;
  Band* found = bands_.find(band_index);
  if (found == nullptr) {
    if (id == 0) return 0;
    found = &bands_.insert(band_index);
  }
  Band& band = *found;
  const std::uint32_t r = row % kBandRows;
  const std::uint32_t block = col / kBlockCols;
  StyleId old = 0;
  if (band.is_dense(block)) {
    const auto dense = std::find_if(band.dense.begin(), band.dense.end(),
                                    [&](const DenseBlock& d) { return d.block == block; });
    StyleId& slot = dense->ids[r * kBlockCols + col % kBlockCols];
    old = slot;
    slot = id;
    dense->count = dense->count + (old == 0 && id != 0) - (old != 0 && id == 0);
    if (dense->count == 0) {
      band.dense.erase(dense);
      band.dense_mask &= ~(std::uint64_t{1} << block);
    }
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
    if (band.total == 0) bands_.erase(band_index);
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
  const std::optional<std::uint32_t> index = bands_.last();
  if (!index) return std::nullopt;
  const Band& band = *bands_.find(*index);
  for (std::uint32_t r = kBandRows; r-- > 0;)
    if (band.row_counts[r] != 0) return *index * kBandRows + r;
  return std::nullopt;
}

std::optional<std::uint32_t> CellStyleMap::last_col() const noexcept {
  if (size_ == 0) return std::nullopt;
  return last_col_;
}

std::uint32_t CellStyleMap::row_count(std::uint32_t row) const noexcept {
  if (row > LAST_ROW) return 0;
  const Band* band = bands_.find(row / kBandRows);
  return band == nullptr ? 0 : band->row_counts[row % kBandRows];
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

namespace model_sheet {

// Lays out a map from runs in row-major order: each run is cut at block
// edges and joined to the run before it where they touch inside a block, and
// a band is given its arrays once it is complete, by the same thresholds that
// single edits keep. The caller supplies the id counts.
class CellStyleMap::Builder {
 public:
  explicit Builder(CellStyleMap& out) : out_(out), col_diff_(std::size_t{MAX_COLS} + 1, 0) {}

  void add(std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
    while (true) {
      const std::uint32_t edge = (c0 / kBlockCols + 1) * kBlockCols - 1;
      const std::uint32_t last = c1 < edge ? c1 : edge;
      push(row, c0, last, id);
      if (last == c1) return;
      c0 = last + 1;
    }
  }

  void finish() {
    close_band();
    if (out_.size_ == 0) return;
    // Column counts from the differences at run ends: one pass over the
    // columns instead of one step per cell.
    out_.col_counts_.assign(MAX_COLS, 0);
    std::int64_t running = 0;
    for (std::uint32_t c = 0; c < MAX_COLS; ++c) {
      running += col_diff_[c];
      out_.col_counts_[c] = static_cast<std::uint32_t>(running);
      if (running != 0) out_.last_col_ = c;
    }
  }

 private:
  void push(std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
    const std::uint32_t index = row / kBandRows;
    if (!open_ || index != index_) {
      close_band();
      open_ = true;
      index_ = index;
      band_ = Band{};
    }
    const auto r = static_cast<std::uint8_t>(row % kBandRows);
    const std::uint32_t len = c1 - c0 + 1;
    BandRun* last = band_.runs.empty() ? nullptr : &band_.runs.back();
    if (last && last->row == r && last->id == id && std::uint32_t{last->c1} + 1 == c0 &&
        c0 % kBlockCols != 0) {
      last->c1 = static_cast<std::uint16_t>(c1);
    } else {
      band_.runs.push_back(
          BandRun{static_cast<std::uint16_t>(c0), static_cast<std::uint16_t>(c1), r, id});
      ++band_.block_runs[c0 / kBlockCols];
    }
    band_.row_counts[r] += len;
    band_.total += len;
    out_.size_ += len;
    ++col_diff_[c0];
    --col_diff_[c1 + 1];
  }

  void close_band() {
    if (!open_) return;
    open_ = false;
    settle(band_);
    out_.bands_.insert(index_) = std::move(band_);
  }

  CellStyleMap& out_;
  std::vector<std::int64_t> col_diff_;
  bool open_ = false;
  std::uint32_t index_ = 0;
  Band band_;
};

CellStyleMap CellStyleMap::shifted(const CellShift& shift) const {
  const StructuralOp& op = shift.op;
  if (size_ == 0 || op.count == 0 || (!op.is_row_kind() && !op.is_col_kind())) return *this;
  CellStyleMap out;
  if (op.is_row_kind() && !shift.band) {
    shift_rows(op, out);
    return out;
  }
  out.id_counts_ = id_counts_;
  auto drop = [&](StyleId id, std::uint64_t n) {
    const auto it = out.id_counts_.find(id);
    if (it == out.id_counts_.end()) return;
    it->second -= n;
    if (it->second == 0) out.id_counts_.erase(it);
  };
  Builder build(out);
  const CellRect all{0, 0, LAST_ROW, LAST_COL};

  if (op.is_col_kind()) {
    // Columns keep their order within a row, so the runs stay row-major.
    const std::uint64_t end = std::uint64_t{op.at} + op.count;
    for_each_run(all, [&](std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
      if (!shift.in_band(row) || c1 < op.at) {
        build.add(row, c0, c1, id);
        return true;
      }
      if (c0 < op.at) build.add(row, c0, op.at - 1, id);
      const std::uint32_t from = std::max(c0, op.at);
      if (op.is_insert()) {
        const std::uint64_t first = std::uint64_t{from} + op.count;
        const std::uint64_t last = std::uint64_t{c1} + op.count;
        if (first > LAST_COL) {
          drop(id, c1 - from + 1);
        } else {
          if (last > LAST_COL) drop(id, last - LAST_COL);
          build.add(row, static_cast<std::uint32_t>(first),
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(last, LAST_COL)), id);
        }
        return true;
      }
      if (from < end) drop(id, std::min<std::uint64_t>(c1, end - 1) - from + 1);
      if (c1 >= end) {
        const auto kept = static_cast<std::uint32_t>(std::max<std::uint64_t>(c0, end));
        build.add(row, kept - op.count, c1 - op.count, id);
      }
      return true;
    });
  } else {
    // Rows move inside the band only: the moved part and the part that stays
    // are each row-major, and meet in one merge.
    const std::uint32_t lo = shift.band->first;
    const std::uint32_t hi = std::min(shift.band->second, LAST_COL);
    struct Moved {
      std::uint32_t row, c0, c1;
      StyleId id;
    };
    std::vector<Moved> moved;
    if (lo <= hi) {
      for_each_run(CellRect{op.at, lo, LAST_ROW, hi},
                   [&](std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
                     if (const auto to = op.map_index(row)) {
                       moved.push_back(Moved{*to, c0, c1, id});
                     } else {
                       drop(id, c1 - c0 + 1);
                     }
                     return true;
                   });
    }
    std::size_t next = 0;
    auto flush_before = [&](std::uint32_t row, std::uint32_t col) {
      while (next < moved.size() &&
             (moved[next].row < row || (moved[next].row == row && moved[next].c0 < col))) {
        build.add(moved[next].row, moved[next].c0, moved[next].c1, moved[next].id);
        ++next;
      }
    };
    auto stay = [&](std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
      flush_before(row, c0);
      build.add(row, c0, c1, id);
    };
    for_each_run(all, [&](std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
      if (row < op.at || lo > hi || c1 < lo || c0 > hi) {
        stay(row, c0, c1, id);
        return true;
      }
      if (c0 < lo) stay(row, c0, lo - 1, id);
      if (c1 > hi) stay(row, hi + 1, c1, id);
      return true;
    });
    flush_before(LAST_ROW + 1, 0);
  }
  build.finish();
  return out;
}

}  // namespace model_sheet

namespace model_sheet {

void CellStyleMap::shift_rows(const StructuralOp& op, CellStyleMap& out) const {
  out.id_counts_ = id_counts_;
  out.col_counts_ = col_counts_;
  out.last_col_ = last_col_;
  out.size_ = size_;
  out.bands_.reserve(bands_.size() + 1);
  // Column counts of dropped cells, as differences at run ends.
  std::vector<std::int64_t> dropped_cols;
  auto drop = [&](std::uint32_t c0, std::uint32_t c1, StyleId id) {
    const std::uint64_t n = c1 - c0 + 1;
    const auto it = out.id_counts_.find(id);
    it->second -= n;
    if (it->second == 0) out.id_counts_.erase(it);
    out.size_ -= n;
    if (dropped_cols.empty()) dropped_cols.assign(std::size_t{MAX_COLS} + 1, 0);
    ++dropped_cols[c0];
    --dropped_cols[c1 + 1];
  };

  Band band;  // the band being laid out
  std::optional<std::uint32_t> open;
  auto close = [&] {
    if (!open) return;
    // Runs that came from one band into a block that another band brought
    // as an array go into the array.
    std::uint64_t run_blocks = 0;
    if (band.dense_mask != 0) {
      for (std::uint32_t b = 0; b < kBlocks; ++b)
        if (band.block_runs[b] != 0) run_blocks |= std::uint64_t{1} << b;
    }
    if ((run_blocks & band.dense_mask) != 0) {
      std::array<DenseBlock*, kBlocks> arrays{};
      for (DenseBlock& d : band.dense) arrays[d.block] = &d;
      std::erase_if(band.runs, [&](const BandRun& run) {
        const std::uint32_t block = run.c0 / kBlockCols;
        DenseBlock* d = arrays[block];
        if (d == nullptr) return false;
        const std::size_t at = std::size_t{run.row} * kBlockCols + (run.c0 - block * kBlockCols);
        std::fill_n(d->ids.begin() + static_cast<std::ptrdiff_t>(at), run.c1 - run.c0 + 1, run.id);
        d->count += run.c1 - run.c0 + 1u;
        --band.block_runs[block];
        return true;
      });
    }
    settle(band);
    out.bands_.insert(*open) = std::move(band);
    band = Band{};
    open.reset();
  };

  // The bands in row order; their places in memory follow the order they
  // were made in, so the next ones are fetched ahead.
  std::vector<std::pair<std::uint32_t, const Band*>> order;
  order.reserve(bands_.size());
  for (std::optional<std::uint32_t> index = bands_.next(0); index;
       index = *index + 1 < Bands::kCount ? bands_.next(*index + 1) : std::nullopt)
    order.emplace_back(*index, bands_.find(*index));
  constexpr std::size_t kAhead = 4;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) {
      const char* ahead = reinterpret_cast<const char*>(order[k + kAhead].second);
      for (std::size_t line = 0; line < sizeof(Band); line += 64) __builtin_prefetch(ahead + line);
    }
    if (k + kAhead / 2 < order.size()) {
      const std::vector<BandRun>& runs = order[k + kAhead / 2].second->runs;
      const char* ahead = reinterpret_cast<const char*>(runs.data());
      const std::size_t bytes = std::min<std::size_t>(runs.size() * sizeof(BandRun), 1024);
      for (std::size_t line = 0; line < bytes; line += 64) __builtin_prefetch(ahead + line);
    }
    const std::uint32_t base = order[k].first * kBandRows;
    const Band& from = *order[k].second;
    // Most bands move as a whole: their first and last rows land 15 apart.
    const std::optional<std::uint32_t> top = op.map_index(base);
    const std::optional<std::uint32_t> bottom = op.map_index(base + kBandRows - 1);
    const bool whole = top && bottom && *bottom - *top == kBandRows - 1;
    for (std::uint32_t r = 0; r < kBandRows; ++r) {
      if (from.row_counts[r] == 0) continue;
      const std::size_t first = from.row_start[r];
      const std::size_t end = from.row_end(r);
      const std::optional<std::uint32_t> to =
          whole ? std::optional<std::uint32_t>{*top + r} : op.map_index(base + r);
      if (!to) {
        for (std::size_t i = first; i < end; ++i)
          drop(from.runs[i].c0, from.runs[i].c1, from.runs[i].id);
        for (const DenseBlock& d : from.dense) {
          const StyleId* line = d.ids.data() + std::size_t{r} * kBlockCols;
          for (std::uint32_t c = 0; c < kBlockCols; ++c)
            if (line[c] != 0) drop(d.block * kBlockCols + c, d.block * kBlockCols + c, line[c]);
        }
        continue;
      }
      const std::uint32_t target = *to / kBandRows;
      const auto tr = static_cast<std::uint8_t>(*to % kBandRows);
      if (open != target) {
        close();
        open = target;
        band.runs.reserve(from.runs.size());
      }
      for (std::size_t i = first; i < end; ++i) {
        BandRun run = from.runs[i];
        run.row = tr;
        band.runs.push_back(run);
        ++band.block_runs[run.c0 / kBlockCols];
      }
      for (const DenseBlock& d : from.dense) {
        const StyleId* line = d.ids.data() + std::size_t{r} * kBlockCols;
        const auto cells = kBlockCols - static_cast<std::uint32_t>(
                                            std::count(line, line + kBlockCols, StyleId{0}));
        if (cells == 0) continue;
        auto into =
            std::lower_bound(band.dense.begin(), band.dense.end(), d.block,
                             [](const DenseBlock& x, std::uint32_t b) { return x.block < b; });
        if (into == band.dense.end() || into->block != d.block) {
          DenseBlock made;
          made.block = d.block;
          made.ids.assign(std::size_t{kBandRows} * kBlockCols, 0);
          into = band.dense.insert(into, std::move(made));
          band.dense_mask |= std::uint64_t{1} << d.block;
        }
        std::copy_n(line, kBlockCols,
                    into->ids.begin() + static_cast<std::ptrdiff_t>(tr) * kBlockCols);
        into->count += cells;
      }
      band.row_counts[tr] = from.row_counts[r];
      band.total += from.row_counts[r];
    }
  }
  close();

  if (dropped_cols.empty()) return;
  std::int64_t running = 0;
  for (std::uint32_t c = 0; c < MAX_COLS; ++c) {
    running += dropped_cols[c];
    out.col_counts_[c] = static_cast<std::uint32_t>(out.col_counts_[c] - running);
  }
  while (out.last_col_ > 0 && out.col_counts_[out.last_col_] == 0) --out.last_col_;
}

}  // namespace model_sheet
