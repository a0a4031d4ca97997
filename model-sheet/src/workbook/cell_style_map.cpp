// The compact per-cell style map: tiles of runs, their counts, the walks, and
// moving every entry through a row, column or cell edit.
#include "model_sheet/workbook/cell_style_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <sys/mman.h>

namespace model_sheet {

using engine_formula::CellRect;
using engine_formula::CellShift;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::MAX_COLS;
using engine_formula::StructuralOp;

const CellStyleMap::DenseBlock* CellStyleMap::Band::find_dense(std::uint32_t block) const noexcept {
  for (const DenseBlock& d : cold->dense) {
    if (d.block == block) return &d;
    if (d.block > block) break;
  }
  return nullptr;
}

std::size_t CellStyleMap::Band::first_run(std::uint32_t r, std::uint32_t c) const noexcept {
  const std::size_t i = row_begin(r);
  return i + first_reaching(runs.data() + i, row_end(r) - i, c);
}

void CellStyleMap::Band::index_rows() noexcept {
  std::size_t i = 0;
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    if (r > 0) starts[r - 1] = static_cast<std::uint16_t>(i);
    while (i < runs.size() && runs[i].row == r) ++i;
  }
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// bytes (a multiple of 2 MiB) of zeroed memory aligned to 2 MiB and asked to
// be backed by huge pages; null when the system gives none.
void* map_huge(std::size_t bytes) noexcept {
  void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto from = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t at = (from + kHugePage - 1) & ~(kHugePage - 1);
  if (at > from) munmap(raw, at - from);
  if (from + kHugePage > at) munmap(reinterpret_cast<void*>(at + bytes), from + kHugePage - at);
  madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(at);
}

void unmap_huge(void* at, std::size_t bytes) noexcept {
  munmap(at, bytes);
}

}  // namespace

CellStyleMap::BandRun* CellStyleMap::RunPool::take(unsigned k) {
  if (void* freed = free_[k]) {
    std::memcpy(&free_[k], freed, sizeof(void*));
    return static_cast<BandRun*>(freed);
  }
  const std::size_t lines = std::size_t{1} << k;
  if (left_ < lines) {
    // Each slab as large as all before it, so that a small map keeps a small
    // pool; from 2 MiB on, slabs of huge pages.
    const std::size_t grown = std::clamp(slab_lines_, kFirstSlabLines, kHugeSlabLines);
    const std::size_t n = std::max(grown, lines);
    slabs_.reserve(slabs_.size() + 1);
    Line* at = nullptr;
    bool mapped = false;
    if (n == kHugeSlabLines) at = static_cast<Line*>(map_huge(n * sizeof(Line)));
    if (at != nullptr) {
      mapped = true;
    } else {
      at = new Line[n];
    }
    slabs_.emplace_back(at, n, mapped);
    slab_lines_ += n;
    next_ = at;
    left_ = n;
  }
  Line* const at = next_;
  next_ += lines;
  left_ -= lines;
  return reinterpret_cast<BandRun*>(at);
}

void* CellStyleMap::RunPool::take_zeroed(unsigned k) {
  // Lines never handed out of a mapped slab are zero already.
  const bool reused = free_[k] != nullptr;
  BandRun* const at = take(k);
  if (reused || !slabs_.back().mapped) std::memset(static_cast<void*>(at), 0, sizeof(Line) << k);
  return at;
}

CellStyleMap::RunPool& CellStyleMap::RunPool::operator=(RunPool&& o) noexcept {
  if (this == &o) return *this;
  slabs_ = std::move(o.slabs_);
  o.slabs_.clear();
  next_ = std::exchange(o.next_, nullptr);
  left_ = std::exchange(o.left_, 0);
  free_ = std::exchange(o.free_, {});
  slab_lines_ = std::exchange(o.slab_lines_, 0);
  return *this;
}

CellStyleMap::Bands& CellStyleMap::Bands::operator=(Bands&& o) noexcept {
  if (this == &o) return *this;
  chunks_ = std::move(o.chunks_);
  o.chunks_.clear();
  used_ = std::move(o.used_);
  o.used_.clear();
  count_ = std::exchange(o.count_, 0);
  rows_ = std::move(o.rows_);
  o.rows_.clear();
  pool_ = std::move(o.pool_);
  return *this;
}

CellStyleMap::RowEntry* CellStyleMap::Bands::new_leaf() {
  static_assert(sizeof(RowEntry) * kLeafRows == 64 << 6);
  return static_cast<RowEntry*>(pool_.take_zeroed(6));
}

void CellStyleMap::RunPool::give(BandRun* runs, unsigned k) noexcept {
  std::memcpy(static_cast<void*>(runs), &free_[k], sizeof(void*));
  free_[k] = runs;
}

CellStyleMap::RunPool::Slab::~Slab() {
  if (lines == nullptr) return;
  if (mapped) {
    unmap_huge(lines, count * sizeof(Line));
  } else {
    delete[] lines;
  }
}

void CellStyleMap::RunPool::clear() noexcept {
  slabs_.clear();
  slab_lines_ = 0;
  next_ = nullptr;
  left_ = 0;
  free_.fill(nullptr);
}

CellStyleMap::Bands::Bands(const Bands& o) : used_(o.used_), count_(o.count_) {
  chunks_.resize(o.chunks_.size());
  for (std::size_t k = 0; k < o.chunks_.size(); ++k) {
    if (!o.chunks_[k]) continue;
    chunks_[k] = std::make_unique<Band[]>(kChunk);
    std::copy_n(o.chunks_[k].get(), kChunk, chunks_[k].get());
  }
  rows_.resize(o.rows_.size());
  for (std::size_t k = 0; k < o.rows_.size(); ++k) {
    if (o.rows_[k] == nullptr) continue;
    RowEntry* const leaf = new_leaf();
    rows_[k] = leaf;
    std::copy_n(o.rows_[k], kLeafRows, leaf);
    // The copied entries point at the other map's blocks.
    for (std::size_t r = 0; r < kLeafRows; ++r) {
      if (leaf[r].kind() != RowEntry::kRunsAt) continue;
      // The whole block, which holds runs or an array of ids alike.
      BandRun* const runs = pool_.take(leaf[r].size_class());
      std::copy_n(leaf[r].block(), RunPool::capacity(leaf[r].size_class()), runs);
      leaf[r].b = reinterpret_cast<std::uintptr_t>(runs);
    }
  }
}

void CellStyleMap::Bands::drop_row(RowEntry& e) noexcept {
  if (e.kind() == RowEntry::kRunsAt) pool_.give(e.block(), e.size_class());
  e = RowEntry{};
}

void CellStyleMap::Bands::home_row(std::uint32_t row, const BandRun* runs, std::size_t n) {
  RowEntry& e = entry(row);
  if (n > 2) {
    const unsigned k = RunPool::class_of(n);
    if (e.kind() != RowEntry::kRunsAt || e.size_class() != k) {
      BandRun* const block = pool_.take(k);
      drop_row(e);
      e.set_block(block, 0, k);
    }
    std::copy_n(runs, n, e.block());
    e.set_block(e.block(), n, k);
    return;
  }
  drop_row(e);
  e.set_inline(runs, n);
}

void CellStyleMap::Bands::narrow_row(RowEntry& e) {
  const BandRun* runs = e.block();
  const std::size_t n = e.count();
  const std::uint32_t first = runs[0].c0;
  const std::uint32_t last = runs[n - 1].c1;
  const std::uint32_t span = last - first + 1;
  // Within one block of columns, and no more than twice as many ids as
  // runs, so that the array takes no more room than the runs did.
  if (first / kBlockCols != last / kBlockCols || span > 2 * n || span > RowEntry::kMaxIds) return;
  unsigned k = 0;
  while (RowEntry::ids_capacity(k) < span) ++k;
  const std::uint32_t cap = RowEntry::ids_capacity(k);
  const std::uint32_t block_end = (first / kBlockCols + 1) * kBlockCols;
  const std::uint32_t lo = std::min(first, block_end - cap);
  auto* const ids = reinterpret_cast<StyleId*>(pool_.take(k));
  std::fill_n(ids, cap, StyleId{0});
  for (std::size_t i = 0; i < n; ++i) std::fill(ids + (runs[i].c0 - lo), ids + (runs[i].c1 - lo + 1), runs[i].id);
  pool_.give(e.block(), e.size_class());
  e.set_ids(ids, lo, k);
}

void CellStyleMap::Bands::index_band(std::uint32_t index) {
  Band& band = chunks_[index / kChunk][index % kChunk];
  const std::uint32_t base = index * kBandRows;
  if (band.any_dense) {
    for (std::uint32_t r = 0; r < kBandRows; ++r) {
      drop_row(entry(base + r));
      entry(base + r).a = RowEntry::kAskBand;
    }
    return;
  }
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    const std::size_t begin = band.row_begin(r);
    const std::size_t n = band.row_end(r) - begin;
    RowEntry& e = entry(base + r);
    if (n > 0) {
      home_row(base + r, band.runs.data() + begin, n);
    } else if (e.kind() == RowEntry::kAskBand) {
      e = RowEntry{};
    }
  }
  band.runs.clear();
  band.runs.shrink_to_fit();
  band.starts = {};
}

void CellStyleMap::Bands::expand_band(std::uint32_t index) {
  Band& band = chunks_[index / kChunk][index % kChunk];
  if (band.any_dense) return;  // every row is in the band already
  std::vector<BandRun> runs;
  std::size_t total = 0;
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    const RowEntry& e = entry(index * kBandRows + r);
    total += e.kind() == RowEntry::kRunsAt && !e.holds_ids() ? e.count() : RowEntry::kMaxIds;
  }
  runs.reserve(total);
  BandRun scratch[RowEntry::kMaxIds];  // made once, as its runs zero themselves
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    RowEntry& e = entry(index * kBandRows + r);
    const BandRun* moved = nullptr;
    const std::size_t n = e.runs_of(r, scratch, moved);
    runs.insert(runs.end(), moved, moved + n);
    drop_row(e);
  }
  band.runs = std::move(runs);
  band.index_rows();
  // Counted again: edits at home do not keep them.
  band.cold->block_runs = {};
  for (const BandRun& run : band.runs) ++band.cold->block_runs[run.c0 / kBlockCols];
}

CellStyleMap::Bands& CellStyleMap::Bands::operator=(const Bands& o) {
  if (this != &o) *this = Bands(o);
  return *this;
}

CellStyleMap::Band& CellStyleMap::Bands::insert(std::uint32_t index) {
  if (Band* b = find(index)) return *b;
  return put(index, Band::made());
}

CellStyleMap::Band& CellStyleMap::Bands::put(std::uint32_t index, Band&& band,
                                             const std::array<RowEntry, kBandRows>* short_rows) {
  if (find(index) == nullptr) {
    if (chunks_.empty()) chunks_.resize(std::size_t{kCount} / kChunk);
    if (used_.empty()) used_.assign(kCount / 64, 0);
    std::unique_ptr<Band[]>& chunk = chunks_[index / kChunk];
    if (!chunk) chunk = std::make_unique<Band[]>(kChunk);
    used_[index / 64] |= std::uint64_t{1} << (index % 64);
    ++count_;
    if (rows_.empty()) rows_.resize(kLeaves);
    RowEntry*& leaf = rows_[index * kBandRows / kLeafRows];
    if (leaf == nullptr) leaf = new_leaf();
  }
  Band& b = chunks_[index / kChunk][index % kChunk];
  b = std::move(band);
  for (std::uint32_t r = 0; r < kBandRows; ++r) drop_row(entry(index * kBandRows + r));
  // The band's run list holds every row.
  if (short_rows != nullptr) {
    std::copy(short_rows->begin(), short_rows->end(), &entry(index * kBandRows));
    if (b.runs.empty() && !b.any_dense) return b;  // every row is in its entry
  } else {
    std::fill_n(&entry(index * kBandRows), kBandRows, RowEntry{});
  }
  index_band(index);
  return b;
}

void CellStyleMap::Bands::erase(std::uint32_t index) {
  Band* b = find(index);
  if (b == nullptr) return;
  *b = Band{};
  used_[index / 64] &= ~(std::uint64_t{1} << (index % 64));
  --count_;
  for (std::uint32_t r = 0; r < kBandRows; ++r) drop_row(entry(index * kBandRows + r));
}

std::optional<std::uint32_t> CellStyleMap::Bands::next(std::uint32_t from) const noexcept {
  if (count_ == 0 || from >= kCount) return std::nullopt;
  std::size_t word = from / 64;
  std::uint64_t bits = used_[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word == used_.size()) return std::nullopt;
    bits = used_[word];
  }
  return static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

std::optional<std::uint32_t> CellStyleMap::Bands::last() const noexcept {
  if (count_ == 0) return std::nullopt;
  for (std::size_t word = used_.size(); word-- > 0;) {
    if (used_[word] != 0) return static_cast<std::uint32_t>(word * 64 + 63 - std::countl_zero(used_[word]));
  }
  return std::nullopt;
}

void CellStyleMap::Bands::clear() noexcept {
  chunks_.clear();
  used_.clear();
  count_ = 0;
  rows_.clear();
  pool_.clear();
}

StyleId CellStyleMap::get(std::uint32_t row, std::uint32_t col) const noexcept {
  if (col > LAST_COL || row > LAST_ROW) return 0;
  const RowEntry* e = bands_.row_entry(row);
  if (e == nullptr) return 0;
  const std::uint64_t a = e->a;
  if ((a & 3) == RowEntry::kEmpty) return 0;
  if ((a & 3) == RowEntry::kInline) {
    if (const StyleId id = RowEntry::id_at(a, col)) return id;
    const std::uint64_t b = e->b;
    return (b & 1) != 0 ? RowEntry::id_at(b, col) : 0;
  }
  if ((a & 3) == RowEntry::kRunsAt) {
    if ((a & RowEntry::kIdsFlag) != 0) {
      const std::uint32_t at = col - static_cast<std::uint32_t>(a >> 2 & 0x3fff);
      const auto* ids = reinterpret_cast<const StyleId*>(static_cast<std::uintptr_t>(e->b));
      return at < (16u << (a >> 18 & 0x1f)) ? ids[at] : 0;
    }
    const auto* runs = reinterpret_cast<const BandRun*>(static_cast<std::uintptr_t>(e->b));
    const std::size_t n = a >> 2 & 0xffff;
    // The block's second line is fetched beside its first rather than after
    // the search has reached it.
    if (n > 8) __builtin_prefetch(runs + 8);
    const std::size_t i = first_reaching(runs, n, col);
    return i < n && runs[i].c0 <= col ? runs[i].id : 0;
  }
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

namespace {

// The runs of one row while it is edited outside its band: at most two, and
// two more that a split can make.
struct RowRuns {
  template <class Run>
  struct Of {
    std::array<Run, 4> at;
    std::size_t n = 0;
    Run* data() noexcept { return at.data(); }
    Run& operator[](std::size_t i) noexcept { return at[i]; }
    void insert(std::size_t pos, const Run& run) noexcept {
      for (std::size_t i = n; i > pos; --i) at[i] = at[i - 1];
      at[pos] = run;
      ++n;
    }
    void erase(std::size_t pos) noexcept {
      for (std::size_t i = pos; i + 1 < n; ++i) at[i] = at[i + 1];
      --n;
    }
  };
};

// A band's run list seen as the rows' runs.
template <class Run>
struct ListRuns {
  std::vector<Run>& v;
  Run* data() noexcept { return v.data(); }
  Run& operator[](std::size_t i) noexcept { return v[i]; }
  void insert(std::size_t pos, const Run& run) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(pos), run);
  }
  void erase(std::size_t pos) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(pos)); }
};

// A row's block seen as its runs; it moves into the next size class when a
// run more does not fit.
template <class Run, class Pool>
struct BlockRuns {
  Pool& pool;
  Run* runs;
  std::size_t n;
  unsigned size_class;
  Run* data() noexcept { return runs; }
  Run& operator[](std::size_t i) noexcept { return runs[i]; }
  void insert(std::size_t pos, const Run& run) {
    if (n == Pool::capacity(size_class)) {
      Run* const grown = pool.take(size_class + 1);
      std::copy_n(runs, n, grown);
      pool.give(runs, size_class);
      runs = grown;
      ++size_class;
    }
    std::copy_backward(runs + pos, runs + n, runs + n + 1);
    runs[pos] = run;
    ++n;
  }
  void erase(std::size_t pos) noexcept {
    std::copy(runs + pos + 1, runs + n, runs + pos);
    --n;
  }
};

}  // namespace

template <class Runs>
StyleId CellStyleMap::edit_row(Runs& runs, std::size_t begin, std::size_t end, std::uint32_t r,
                               std::uint32_t c, StyleId id) {
  // pos: where a run for the cell alone would go.
  std::size_t pos = begin + first_reaching(runs.data() + begin, end - begin, c);
  StyleId old = 0;
  if (pos < end && runs[pos].c0 <= c) {
    BandRun& cover = runs[pos];
    old = cover.id;
    if (old == id) return old;
    // Take the cell out of its run.
    if (cover.c0 == c && cover.c1 == c) {
      runs.erase(pos);
      --end;
    } else if (cover.c0 == c) {
      cover.c0 = c + 1;
    } else if (cover.c1 == c) {
      cover.c1 = c - 1;
      pos += 1;
    } else {
      const BandRun rest{c + 1, cover.c1, r, cover.id};
      cover.c1 = c - 1;
      runs.insert(pos + 1, rest);
      ++end;
      pos += 1;
    }
  } else if (id == 0) {
    return 0;
  }
  if (id != 0) {
    // Neighbours join only within the cell's block.
    const bool left = c % kBlockCols != 0 && pos > begin && runs[pos - 1].id == id &&
                      std::uint32_t{runs[pos - 1].c1} + 1 == c;
    const bool right = (c + 1) % kBlockCols != 0 && pos < end && runs[pos].id == id &&
                       std::uint32_t{runs[pos].c0} == c + 1;
    if (left && right) {
      runs[pos - 1].c1 = runs[pos].c1;
      runs.erase(pos);
    } else if (left) {
      runs[pos - 1].c1 = c;
    } else if (right) {
      runs[pos].c0 = c;
    } else {
      runs.insert(pos, BandRun{c, c, r, id});
    }
  }
  return old;
}

StyleId CellStyleMap::set_sparse(Band& band, std::uint32_t r, std::uint32_t c, StyleId id) {
  const std::size_t before = band.runs.size();
  ListRuns<BandRun> runs{band.runs};
  const StyleId old = edit_row(runs, band.row_begin(r), band.row_end(r), r, c, id);
  if (band.runs.size() != before) {
    std::uint16_t& count = band.cold->block_runs[c / kBlockCols];
    count = static_cast<std::uint16_t>(count + band.runs.size() - before);
    // The rows below start that much later.
    for (std::uint32_t below = r; below + 1 < kBandRows; ++below)
      band.starts[below] = static_cast<std::uint16_t>(band.starts[below] + band.runs.size() - before);
  }
  return old;
}

void CellStyleMap::count_cell(Band& band, std::uint32_t index, std::uint32_t r, std::uint32_t col,
                              StyleId old, StyleId id) {
  if (old == 0) {
    ++size_;
    ++band.cold->total;
    ++band.cold->row_counts[r];
    count_column(col, +1);
  } else if (id == 0) {
    --size_;
    --band.cold->total;
    --band.cold->row_counts[r];
    count_column(col, -1);
    if (band.cold->total == 0) bands_.erase(index);
  }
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
  band.cold->block_runs[block] = 0;
  band.mark_dense(block, true);
  band.index_rows();
  const auto place = std::lower_bound(band.cold->dense.begin(), band.cold->dense.end(), block,
                                      [](const DenseBlock& x, std::uint32_t b) { return x.block < b; });
  band.cold->dense.insert(place, std::move(d));
}

void CellStyleMap::make_dense(Band& band, const std::array<bool, kBlocks>& blocks) {
  std::array<DenseBlock*, kBlocks> made{};
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    if (!blocks[b]) continue;
    DenseBlock d;
    d.block = b;
    d.ids.assign(std::size_t{kBandRows} * kBlockCols, 0);
    const auto place = std::lower_bound(band.cold->dense.begin(), band.cold->dense.end(), b,
                                        [](const DenseBlock& x, std::uint32_t v) { return x.block < v; });
    band.cold->dense.insert(place, std::move(d));
    band.cold->block_runs[b] = 0;
    band.mark_dense(b, true);
  }
  // Pointers only once the list has stopped growing.
  for (DenseBlock& d : band.cold->dense)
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
    if (band.cold->block_runs[b] > kDenseRuns) {
      dense[b] = any = true;
      sparse -= band.cold->block_runs[b];
    }
  }
  while (sparse > kBandRuns) {
    std::uint32_t most = 0;
    for (std::uint32_t b = 1; b < kBlocks; ++b)
      if (!dense[b] && (dense[most] || band.cold->block_runs[b] > band.cold->block_runs[most])) most = b;
    dense[most] = any = true;
    sparse -= band.cold->block_runs[most];
  }
  if (any) {
    make_dense(band, dense);
  } else {
    band.index_rows();
  }
}

namespace {

// A new id (not 0) for a styled cell of a row living in its band, the cell
// being a run of its own that joins no neighbour, written through the row's
// entry without looking at the band's line:
// gives the previous id, or 0 when the edit needs the band. The cell's
// counts stay as they are; only the ids' change.
// The same for a row living in its entry: gives the previous id, or 0 when
// the cell is not a run of its own or joins the row's other run.
template <class Entry>
StyleId overwrite_inline(Entry& e, std::uint32_t col, StyleId id, std::uint32_t block_cols) noexcept {
  const std::uint64_t a = e.a;
  const std::uint64_t b = e.b;
  auto single = [col](std::uint64_t w) {
    return (w >> 2 & 0x3fff) == col && (w >> 16 & 0x3fff) == col;
  };
  const bool two = (b & 1) != 0;
  const bool in_a = single(a);
  if (!in_a && !(two && single(b))) return 0;
  const std::uint64_t self = in_a ? a : b;
  const std::uint64_t other = in_a ? b : a;
  // The other run lies right of the first and left of the second.
  const bool touches = in_a ? (other >> 2 & 0x3fff) == col + 1 && (col + 1) % block_cols != 0
                            : (other >> 16 & 0x3fff) + 1 == col && col % block_cols != 0;
  if (two && touches && static_cast<StyleId>(other >> 32) == id) return 0;
  const std::uint64_t written = (self & 0xffffffffu) | std::uint64_t{id} << 32;
  e.a = in_a ? written : a;
  e.b = in_a ? b : written;
  return static_cast<StyleId>(self >> 32);
}

template <class Entry, class Run, class Reach>
StyleId overwrite_in_place(Entry& e, std::uint32_t col, StyleId id, std::uint32_t block_cols,
                           Reach first_reaching) noexcept {
  const std::uint64_t kind = e.a & 3;
  if (kind != Entry::kRunsAt) return 0;
  if ((e.a & Entry::kIdsFlag) != 0) {
    // A store in place; a cell that comes is left to the slow path.
    const std::uint32_t at = col - static_cast<std::uint32_t>(e.a >> 2 & 0x3fff);
    if (at >= (16u << (e.a >> 18 & 0x1f))) return 0;
    StyleId& slot = reinterpret_cast<StyleId*>(static_cast<std::uintptr_t>(e.b))[at];
    const StyleId old = slot;
    slot = old != 0 ? id : old;
    return old;
  }
  Run* const runs = reinterpret_cast<Run*>(static_cast<std::uintptr_t>(e.b));
  const std::size_t n = e.a >> 2 & 0xffff;
  const std::size_t i = first_reaching(runs, n, col);
  if (i == n || runs[i].c0 != col || runs[i].c1 != col) return 0;
  // Neighbours join only within the cell's block.
  if (col % block_cols != 0 && i > 0 && runs[i - 1].id == id &&
      std::uint32_t{runs[i - 1].c1} + 1 == col)
    return 0;
  if ((col + 1) % block_cols != 0 && i + 1 < n && runs[i + 1].id == id &&
      std::uint32_t{runs[i + 1].c0} == col + 1)
    return 0;
  const StyleId old = runs[i].id;
  runs[i].id = id;
  return old;
}

}  // namespace

StyleId CellStyleMap::set(std::uint32_t row, std::uint32_t col, StyleId id) {
  if (row > LAST_ROW || col > LAST_COL) return 0;
  // Most edits give a styled cell another style: the row's entry does, and
  // the band's line is not looked at. This path is kept short and takes no
  // branch on the cell's old id, so that a run of writes keeps several
  // reads of entries in flight; everything else is set_slow's.
  if (id != 0) {
    if (const RowEntry* found = bands_.row_entry(row)) {
      // Entries are made by the map and never const.
      auto& e = const_cast<RowEntry&>(*found);
      const std::uint64_t kind = e.a & 3;
      StyleId old = 0;
      if (kind == RowEntry::kInline) {
        old = overwrite_inline(e, col, id, kBlockCols);
      } else if (kind == RowEntry::kRunsAt) {
        old = overwrite_in_place<RowEntry, BandRun>(
            e, col, id, kBlockCols,
            [](const BandRun* runs, std::size_t n, std::uint32_t c) { return first_reaching(runs, n, c); });
      }
      if (old != 0) {
        if (old < id_flat_.size() && id < id_flat_.size()) {
          --id_flat_[old];
          ++id_flat_[id];
          id_view_stale_ = true;
        } else {
          count_id(old, -1);
          count_id(id, +1);
        }
        return old;
      }
    }
  }
  return set_slow(row, col, id);
}

StyleId CellStyleMap::set_slow(std::uint32_t row, std::uint32_t col, StyleId id) {
  if (const RowEntry* found = bands_.row_entry(row)) {
    const std::uint64_t kind = found->kind();
    if (kind == RowEntry::kInline || kind == RowEntry::kRunsAt)
      return set_home(const_cast<RowEntry&>(*found), row, col, id);
  }
  const std::uint32_t band_index = row / kBandRows;
  Band* found = bands_.find(band_index);
  if (found == nullptr) {
    if (id == 0) return 0;
    found = &bands_.insert(band_index);
  }
  Band& band = *found;
  const std::uint32_t r = row % kBandRows;
  if (!band.any_dense) {
    // The row is empty: the cell is its only run.
    if (id == 0) return 0;
    const BandRun run{col, col, r, id};
    bands_.entry(row).set_inline(&run, 1);
    count_id(id, +1);
    count_cell(band, band_index, r, col, 0, id);
    return 0;
  }
  // A band holding arrays keeps every row in its run list.
  const std::uint32_t block = col / kBlockCols;
  StyleId old = 0;
  if (band.is_dense(block)) {
    const auto dense = std::find_if(band.cold->dense.begin(), band.cold->dense.end(),
                                    [&](const DenseBlock& d) { return d.block == block; });
    StyleId& slot = dense->ids[r * kBlockCols + col % kBlockCols];
    old = slot;
    slot = id;
    dense->count = dense->count + (old == 0 && id != 0) - (old != 0 && id == 0);
    if (dense->count == 0) {
      band.cold->dense.erase(dense);
      band.mark_dense(block, false);
    }
  } else {
    const std::size_t before = band.runs.size();
    old = set_sparse(band, r, col, id);
    // Only a new run can crowd a block or the band.
    if (band.runs.size() > before) {
      const std::array<std::uint16_t, kBlocks>& per_block = band.cold->block_runs;
      std::optional<std::uint32_t> crowded;
      if (per_block[block] > kDenseRuns) {
        crowded = block;
      } else if (band.runs.size() > kBandRuns) {
        const auto most = std::max_element(per_block.begin(), per_block.end());
        crowded = static_cast<std::uint32_t>(most - per_block.begin());
      }
      if (crowded) make_dense(band, *crowded);
    }
  }
  // The last array gone, the rows go home.
  if (!band.any_dense) bands_.index_band(band_index);
  if (old == id) return old;
  if (old != 0) count_id(old, -1);
  if (id != 0) count_id(id, +1);
  count_cell(band, band_index, r, col, old, id);
  return old;
}

StyleId CellStyleMap::set_home(RowEntry& e, std::uint32_t row, std::uint32_t col, StyleId id) {
  const std::uint32_t r = row % kBandRows;
  if (e.holds_ids()) {
    // A cell comes or goes, or one outside the array: the row is edited as
    // runs and may become an array again below.
    BandRun scratch[RowEntry::kMaxIds];
    const std::size_t n = e.id_runs(scratch, r);
    bands_.home_row(row, scratch, n);
  }
  StyleId old = 0;
  std::size_t before = 0;
  std::size_t after = 0;
  if (e.kind() == RowEntry::kInline) {
    RowRuns::Of<BandRun> runs;
    before = runs.n = e.inline_runs(runs.data(), r);
    old = edit_row(runs, 0, runs.n, r, col, id);
    if (old == id) return old;
    after = runs.n;
    if (after > 2) {
      bands_.home_row(row, runs.data(), after);
    } else {
      e.set_inline(runs.data(), after);
    }
  } else {
    BlockRuns<BandRun, RunPool> runs{bands_.pool(), e.block(), e.count(), e.size_class()};
    before = runs.n;
    old = edit_row(runs, 0, runs.n, r, col, id);
    if (old == id) {
      bands_.narrow_row(e);
      return old;
    }
    after = runs.n;
    e.set_block(runs.runs, after, runs.size_class);
    if (after <= 2) {
      BandRun left[2];
      std::copy_n(runs.runs, after, left);
      bands_.home_row(row, left, after);
    }
  }
  if (old != 0) count_id(old, -1);
  if (id != 0) count_id(id, +1);
  // Neither the band's line nor its second part is looked at unless the
  // cell comes or goes, or the row may have crowded its block: a block of
  // 16 rows passes its bound only once some row holds more than a
  // sixteenth of it, so that row's growth is what is checked.
  const std::uint32_t index = row / kBandRows;
  if (after > before && after > kDenseRuns / kBandRows) {
    if (const std::optional<std::uint32_t> crowded = crowded_block(index, col / kBlockCols)) {
      // An array takes the block's runs from every row.
      Band& band = *bands_.find(index);
      bands_.expand_band(index);
      make_dense(band, *crowded);
      bands_.index_band(index);
    }
  }
  if (e.kind() == RowEntry::kRunsAt) bands_.narrow_row(e);
  if (old != 0 && id != 0) return old;
  count_cell(*bands_.find(index), index, r, col, old, id);
  return old;
}

std::optional<std::uint32_t> CellStyleMap::crowded_block(std::uint32_t index,
                                                         std::uint32_t block) const {
  // The runs of each row inside the block lie between two searches, as no
  // run crosses a block's edge.
  const RowEntry* e = bands_.row_entry(index * kBandRows);
  const std::uint32_t lo = block * kBlockCols;
  std::size_t in_block = 0;
  std::size_t total = 0;
  BandRun scratch[RowEntry::kMaxIds];  // made once, as its runs zero themselves
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    const BandRun* runs = nullptr;
    const std::size_t n = e[r].runs_of(r, scratch, runs);
    total += n;
    in_block += first_reaching(runs, n, lo + kBlockCols) - first_reaching(runs, n, lo);
  }
  if (in_block > kDenseRuns) return block;
  if (total <= kBandRuns) return std::nullopt;
  std::array<std::size_t, kBlocks> per_block{};
  for (std::uint32_t r = 0; r < kBandRows; ++r) {
    const BandRun* runs = nullptr;
    const std::size_t n = e[r].runs_of(r, scratch, runs);
    for (std::size_t i = 0; i < n; ++i) ++per_block[runs[i].c0 / kBlockCols];
  }
  const auto most = std::max_element(per_block.begin(), per_block.end());
  return static_cast<std::uint32_t>(most - per_block.begin());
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

void CellStyleMap::take_id_counts(const CellStyleMap& from) {
  id_flat_ = from.id_flat_;
  id_over_ = from.id_over_;
  id_view_stale_ = true;
}

void CellStyleMap::count_id(StyleId id, std::int64_t delta) {
  id_view_stale_ = true;
  if (id < kFlatIds) {
    if (id >= id_flat_.size())
      id_flat_.resize(std::min<std::size_t>(
          kFlatIds, std::max<std::size_t>(std::size_t{id} + 1, 2 * id_flat_.size())));
    id_flat_[id] = static_cast<std::uint64_t>(static_cast<std::int64_t>(id_flat_[id]) + delta);
    return;
  }
  auto it = id_over_.try_emplace(id, 0).first;
  it->second = static_cast<std::uint64_t>(static_cast<std::int64_t>(it->second) + delta);
  if (it->second == 0) id_over_.erase(it);
}

const std::map<StyleId, std::uint64_t>& CellStyleMap::id_counts() const {
  if (id_view_stale_) {
    id_view_.clear();
    for (std::size_t id = 0; id < id_flat_.size(); ++id)
      if (id_flat_[id] != 0)
        id_view_.emplace_hint(id_view_.end(), static_cast<StyleId>(id), id_flat_[id]);
    id_view_.insert(id_over_.begin(), id_over_.end());
    id_view_stale_ = false;
  }
  return id_view_;
}

std::optional<std::uint32_t> CellStyleMap::last_row() const noexcept {
  const std::optional<std::uint32_t> index = bands_.last();
  if (!index) return std::nullopt;
  const Band& band = *bands_.find(*index);
  for (std::uint32_t r = kBandRows; r-- > 0;)
    if (band.cold->row_counts[r] != 0) return *index * kBandRows + r;
  return std::nullopt;
}

std::optional<std::uint32_t> CellStyleMap::last_col() const noexcept {
  if (size_ == 0) return std::nullopt;
  return last_col_;
}

std::uint32_t CellStyleMap::row_count(std::uint32_t row) const noexcept {
  if (row > LAST_ROW) return 0;
  const Band* band = bands_.find(row / kBandRows);
  return band == nullptr ? 0 : band->cold->row_counts[row % kBandRows];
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
  id_flat_.clear();
  id_over_.clear();
  id_view_.clear();
  id_view_stale_ = false;
}

bool operator==(const CellStyleMap& a, const CellStyleMap& b) {
  if (a.size_ != b.size_ || a.id_counts() != b.id_counts()) return false;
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
      band_ = Band::made();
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
      ++band_.cold->block_runs[c0 / kBlockCols];
    }
    band_.cold->row_counts[r] += len;
    band_.cold->total += len;
    out_.size_ += len;
    ++col_diff_[c0];
    --col_diff_[c1 + 1];
  }

  void close_band() {
    if (!open_) return;
    open_ = false;
    settle(band_);
    out_.bands_.put(index_, std::move(band_));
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
  out.take_id_counts(*this);
  auto drop = [&](StyleId id, std::uint64_t n) { out.count_id(id, -static_cast<std::int64_t>(n)); };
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
  out.take_id_counts(*this);
  out.col_counts_ = col_counts_;
  out.last_col_ = last_col_;
  out.size_ = size_;
  // Column counts of dropped cells, as differences at run ends.
  std::vector<std::int64_t> dropped_cols;
  auto drop = [&](std::uint32_t c0, std::uint32_t c1, StyleId id) {
    const std::uint64_t n = c1 - c0 + 1;
    out.count_id(id, -static_cast<std::int64_t>(n));
    out.size_ -= n;
    if (dropped_cols.empty()) dropped_cols.assign(std::size_t{MAX_COLS} + 1, 0);
    ++dropped_cols[c0];
    --dropped_cols[c1 + 1];
  };

  Band band = Band::made();  // the band being laid out
  std::optional<std::uint32_t> open;
  // The runs of a row kept as ids; made once, as its runs zero themselves.
  BandRun id_row[RowEntry::kMaxIds];
  // Its rows of at most two runs, laid out as entries straight away.
  std::array<RowEntry, kBandRows> short_rows{};
  bool any_short = false;
  auto close = [&] {
    if (!open) return;
    if (any_short && (band.any_dense || band.runs.size() + 2 * kBandRows > kDenseRuns)) {
      // Arrays are made and filled from the whole run list.
      std::vector<BandRun> runs;
      runs.reserve(band.runs.size() + 2 * kBandRows);
      std::size_t i = 0;
      for (std::uint32_t r = 0; r < kBandRows; ++r) {
        if ((short_rows[r].a & 3) == RowEntry::kInline) {
          BandRun moved[2];
          runs.insert(runs.end(), moved, moved + short_rows[r].inline_runs(moved, r));
        }
        while (i < band.runs.size() && band.runs[i].row == r) runs.push_back(band.runs[i++]);
      }
      band.runs = std::move(runs);
      short_rows = {};
      any_short = false;
    }
    // Runs that came from one band into a block that another band brought
    // as an array go into the array.
    std::uint64_t run_blocks = 0;
    if (band.any_dense) {
      for (std::uint32_t b = 0; b < kBlocks; ++b)
        if (band.cold->block_runs[b] != 0) run_blocks |= std::uint64_t{1} << b;
    }
    if ((run_blocks & band.cold->dense_mask) != 0) {
      std::array<DenseBlock*, kBlocks> arrays{};
      for (DenseBlock& d : band.cold->dense) arrays[d.block] = &d;
      std::erase_if(band.runs, [&](const BandRun& run) {
        const std::uint32_t block = run.c0 / kBlockCols;
        DenseBlock* d = arrays[block];
        if (d == nullptr) return false;
        const std::size_t at = std::size_t{run.row} * kBlockCols + (run.c0 - block * kBlockCols);
        std::fill_n(d->ids.begin() + static_cast<std::ptrdiff_t>(at), run.c1 - run.c0 + 1, run.id);
        d->count += run.c1 - run.c0 + 1u;
        --band.cold->block_runs[block];
        return true;
      });
    }
    settle(band);
    out.bands_.put(*open, std::move(band), any_short ? &short_rows : nullptr);
    if (any_short) short_rows = {};
    any_short = false;
    band = Band::made();
    open.reset();
  };

  // The bands in row order; their second parts lie in memory in the order
  // they were made in, so the next ones are fetched ahead.
  std::vector<std::pair<std::uint32_t, const Band*>> order;
  order.reserve(bands_.size());
  for (std::optional<std::uint32_t> index = bands_.next(0); index;
       index = *index + 1 < Bands::kCount ? bands_.next(*index + 1) : std::nullopt)
    order.emplace_back(*index, bands_.find(*index));
  const std::vector<DenseBlock> no_arrays;
  constexpr std::size_t kAhead = 4;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) {
      const char* ahead = reinterpret_cast<const char*>(order[k + kAhead].second);
      for (std::size_t line = 0; line < sizeof(Band); line += 64) __builtin_prefetch(ahead + line);
    }
    if (k + kAhead / 2 < order.size()) {
      const Band& soon = *order[k + kAhead / 2].second;
      if (soon.any_dense) {
        const char* cold = reinterpret_cast<const char*>(soon.cold.get());
        __builtin_prefetch(cold);
        __builtin_prefetch(cold + 64);
      }
      if (!soon.any_dense) {
        // Its rows' blocks, which lie in the order they were made in.
        const RowEntry* e = bands_.row_entry(order[k + kAhead / 2].first * kBandRows);
        for (std::uint32_t r = 0; r < kBandRows; ++r) {
          if (e[r].kind() != RowEntry::kRunsAt) continue;
          const char* block = reinterpret_cast<const char*>(e[r].block());
          const std::size_t bytes =
              e[r].holds_ids() ? 64 : std::min<std::size_t>(e[r].count() * sizeof(BandRun), 256);
          for (std::size_t line = 0; line < bytes; line += 64) __builtin_prefetch(block + line);
        }
      }
      const std::vector<BandRun>& runs = soon.runs;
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
      // The row's runs, in its band or at home. A band without arrays
      // counts its rows' cells from the runs, so that its second part is
      // not looked at.
      const BandRun* src = from.runs.data() + from.row_begin(r);
      std::size_t n = from.row_end(r) - from.row_begin(r);
      BandRun short_row[2];
      std::uint32_t cells = 0;
      // A row living in its entry moves as the entry, read from its words;
      // its runs are unpacked only when dropped.
      const RowEntry* packed = nullptr;
      if (from.any_dense) {
        cells = from.cold->row_counts[r];
      } else {
        const RowEntry& e = *bands_.row_entry(base + r);
        n = 0;
        if (e.kind() == RowEntry::kInline) {
          packed = &e;
          n = (e.b & 1) != 0 ? 2 : 1;
          cells = RowEntry::cells_of(e.a) + ((e.b & 1) != 0 ? RowEntry::cells_of(e.b) : 0);
        } else if (e.kind() == RowEntry::kRunsAt) {
          n = e.runs_of(r, id_row, src);
          for (std::size_t i = 0; i < n; ++i) cells += src[i].c1 - src[i].c0 + 1u;
        }
      }
      if (cells == 0) continue;
      const std::optional<std::uint32_t> to =
          whole ? std::optional<std::uint32_t>{*top + r} : op.map_index(base + r);
      if (!to) {
        if (packed != nullptr) {
          packed->inline_runs(short_row, r);
          src = short_row;
        }
        for (std::size_t i = 0; i < n; ++i) drop(src[i].c0, src[i].c1, src[i].id);
        if (!from.any_dense) continue;
        for (const DenseBlock& d : from.cold->dense) {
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
      if (packed != nullptr) {
        short_rows[tr] = *packed;
        any_short = true;
        ++band.cold->block_runs[RowEntry::first_col(packed->a) / kBlockCols];
        if (n == 2) ++band.cold->block_runs[RowEntry::first_col(packed->b) / kBlockCols];
      } else if (n <= 2) {
        short_rows[tr].set_inline(src, n);
        any_short = any_short || n > 0;
        for (std::size_t i = 0; i < n; ++i) ++band.cold->block_runs[src[i].c0 / kBlockCols];
      } else {
        for (std::size_t i = 0; i < n; ++i) {
          BandRun run = src[i];
          run.row = tr;
          band.runs.push_back(run);
          ++band.cold->block_runs[run.c0 / kBlockCols];
        }
      }
      for (const DenseBlock& d : from.any_dense ? from.cold->dense : no_arrays) {
        const StyleId* line = d.ids.data() + std::size_t{r} * kBlockCols;
        const auto in_line = kBlockCols - static_cast<std::uint32_t>(
                                            std::count(line, line + kBlockCols, StyleId{0}));
        if (in_line == 0) continue;
        auto into =
            std::lower_bound(band.cold->dense.begin(), band.cold->dense.end(), d.block,
                             [](const DenseBlock& x, std::uint32_t b) { return x.block < b; });
        if (into == band.cold->dense.end() || into->block != d.block) {
          DenseBlock made;
          made.block = d.block;
          made.ids.assign(std::size_t{kBandRows} * kBlockCols, 0);
          into = band.cold->dense.insert(into, std::move(made));
          band.mark_dense(d.block, true);
        }
        std::copy_n(line, kBlockCols,
                    into->ids.begin() + static_cast<std::ptrdiff_t>(tr) * kBlockCols);
        into->count += in_line;
      }
      band.cold->row_counts[tr] = cells;
      band.cold->total += cells;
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

namespace model_sheet {
namespace {

// Calls fn(first, last) for the pieces of first..last (on the edited axis)
// after the edits, in order; what is deleted or pushed off the sheet is left
// out.
template <class Fn>
void moved_pieces(const engine_formula::LineEdits& lines, std::uint32_t first, std::uint32_t last, Fn&& fn) {
  const auto& blocks = lines.blocks();
  const std::uint64_t limit = lines.axis_last();
  auto next_block = [&](std::uint64_t from) {  // the first block starting after `from`
    return std::upper_bound(blocks.begin(), blocks.end(), from,
                            [](std::uint64_t i, const engine_formula::LineEdits::Block& b) { return i < b.first; });
  };
  std::uint64_t cur = first;
  while (cur <= last) {
    const auto after = next_block(cur);
    const std::uint64_t piece_end = after == blocks.end() ? last : std::min<std::uint64_t>(last, after->first - 1);
    if (lines.is_delete() && after != blocks.begin()) {
      const auto& b = *(after - 1);
      const std::uint64_t end = std::uint64_t{b.first} + b.second;
      if (cur < end) {  // inside a deleted block
        cur = end;
        continue;
      }
    }
    if (const auto to = lines.map_index(static_cast<std::uint32_t>(cur))) {
      const std::uint64_t to_last = std::min<std::uint64_t>(*to + (piece_end - cur), limit);
      fn(*to, static_cast<std::uint32_t>(to_last));
    }
    cur = piece_end + 1;
  }
}

}  // namespace

CellStyleMap CellStyleMap::shifted(const engine_formula::LineEdits& lines) const {
  if (size_ == 0 || lines.empty() || (!lines.is_row_kind() && !lines.is_col_kind())) return *this;
  CellStyleMap out;
  out.take_id_counts(*this);
  auto drop = [&](StyleId id, std::uint64_t n) { out.count_id(id, -static_cast<std::int64_t>(n)); };
  Builder build(out);
  const bool rows = lines.is_row_kind();
  for_each_run(CellRect{0, 0, LAST_ROW, LAST_COL}, [&](std::uint32_t row, std::uint32_t c0, std::uint32_t c1, StyleId id) {
    const std::uint64_t cells = std::uint64_t{c1} - c0 + 1;
    if (rows) {
      if (const auto to = lines.map_index(row)) {
        build.add(*to, c0, c1, id);
      } else {
        drop(id, cells);
      }
      return true;
    }
    std::uint64_t kept = 0;
    moved_pieces(lines, c0, c1, [&](std::uint32_t a, std::uint32_t b) {
      build.add(row, a, b, id);
      kept += std::uint64_t{b} - a + 1;
    });
    if (kept < cells) drop(id, cells - kept);
    return true;
  });
  build.finish();
  return out;
}

}  // namespace model_sheet
