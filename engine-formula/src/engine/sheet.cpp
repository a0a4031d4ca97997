// Sheet storage: the sparse maps of one sheet, the per-line counts behind its
// used extent, spill freeing and the blocked-spill lookup.
#include "engine_formula/engine/sheet.h"

#include <algorithm>
#include <limits>

namespace engine_formula {

namespace engine {

void LineCounts::add(std::uint32_t line) {
  const std::size_t b = line / kBlock;
  if (blocks_.size() <= b) blocks_.resize(b + 1);
  Block& block = blocks_[b];
  if (!block.counts) block.counts = std::make_unique<std::uint32_t[]>(kBlock);
  ++block.counts[line % kBlock];
  ++block.total;
  if (total_ == 0 || line > largest_) largest_ = line;
  ++total_;
}

void LineCounts::remove(std::uint32_t line) {
  const std::size_t b = line / kBlock;
  if (b >= blocks_.size() || !blocks_[b].counts || blocks_[b].counts[line % kBlock] == 0) return;
  --blocks_[b].counts[line % kBlock];
  --blocks_[b].total;
  --total_;
  if (blocks_[b].total == 0) blocks_[b].counts.reset();
  if (line != largest_ || total_ == 0 || count(line) != 0) return;
  // The largest line lost its last cell: find the next one below it, first
  // the block, then the line within the block.
  std::size_t block = b;
  while (blocks_[block].total == 0) --block;  // total_ > 0 guarantees a hit
  blocks_.resize(block + 1);
  std::uint32_t offset = block == b ? line % kBlock : kBlock - 1;
  while (blocks_[block].counts[offset] == 0) --offset;
  largest_ = static_cast<std::uint32_t>(block * kBlock + offset);
}

std::optional<std::uint32_t> LineCounts::largest() const noexcept {
  if (total_ == 0) return std::nullopt;
  return largest_;
}

std::uint32_t LineCounts::count(std::uint32_t line) const noexcept {
  const std::size_t b = line / kBlock;
  if (b >= blocks_.size() || !blocks_[b].counts) return 0;
  return blocks_[b].counts[line % kBlock];
}

std::optional<std::uint32_t> LineCounts::next_at_or_after(std::uint32_t line) const noexcept {
  for (std::size_t b = line / kBlock; b < blocks_.size(); ++b) {
    if (blocks_[b].total == 0) continue;
    const std::uint32_t first = b == line / kBlock ? line % kBlock : 0;
    for (std::uint32_t offset = first; offset < kBlock; ++offset) {
      if (blocks_[b].counts[offset] != 0) return static_cast<std::uint32_t>(b * kBlock + offset);
    }
  }
  return std::nullopt;
}

void LineCounts::clear() noexcept {
  blocks_.clear();
  total_ = 0;
  largest_ = 0;
}

}  // namespace engine

using engine::cell_key;

Sheet::Sheet(std::string n) : name(std::move(n)) {}

const CellContent& Sheet::content(std::uint32_t row, std::uint32_t col) const {
  const CellContent* c = find_content(row, col);
  return c ? *c : engine::EMPTY;
}

const CellContent* Sheet::find_content(std::uint32_t row, std::uint32_t col) const {
  auto it = contents_.find(cell_key(row, col));
  return it == contents_.end() ? nullptr : &it->second.content;
}

const Sheet::Entry* Sheet::find_entry(std::uint32_t row, std::uint32_t col) const {
  auto it = contents_.find(cell_key(row, col));
  return it == contents_.end() ? nullptr : &it->second;
}

Sheet::Entry* Sheet::find_entry(std::uint32_t row, std::uint32_t col) {
  auto it = contents_.find(cell_key(row, col));
  return it == contents_.end() ? nullptr : &it->second;
}

void Sheet::put_content(std::uint32_t row, std::uint32_t col, CellContent content) {
  // A replaced content keeps the computed value: a formula shows its old
  // value until it is evaluated again.
  auto [it, inserted] = contents_.try_emplace(cell_key(row, col));
  it->second.content = std::move(content);
  if (!inserted) return;
  rows_.add(row);
  cols_.add(col);
}

bool Sheet::put_new_content(std::uint32_t row, std::uint32_t col, CellContent& content) {
  auto [it, inserted] = contents_.try_emplace(cell_key(row, col));
  if (!inserted) return false;
  it->second.content = std::move(content);
  rows_.add(row);
  cols_.add(col);
  return true;
}

bool Sheet::erase_content(std::uint32_t row, std::uint32_t col) {
  if (contents_.erase(cell_key(row, col)) == 0) return false;
  rows_.remove(row);
  cols_.remove(col);
  return true;
}

std::optional<UsedRange> Sheet::used() const noexcept {
  const auto r = rows_.largest();
  const auto c = cols_.largest();
  if (!r || !c) return std::nullopt;
  return UsedRange{*r, *c};
}

namespace {
constexpr std::uint32_t kNarrow = 4;
}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> Sheet::next_stored(
    const RangeRef& range, const CellCoord& from) const {
  std::uint32_t row = from.row;
  std::uint32_t col = from.col;
  while (row <= range.r1) {
    const std::optional<std::uint32_t> next_row = rows_.next_at_or_after(row);
    if (!next_row || *next_row > range.r1) return std::nullopt;
    if (*next_row != row) col = range.c0;
    row = *next_row;
    // A narrow range's row is handed back as it is (the caller reads the cell
    // anyway); a wider one is walked over the range's columns. Either way no
    // more lookups than reading that part of the range cell by cell.
    if (range.c1 - col < kNarrow) return std::pair{row, col};
    for (std::uint32_t c = col; c <= range.c1; ++c) {
      if (contents_.contains(engine::cell_key(row, c))) return std::pair{row, c};
    }
    if (row == range.r1) break;
    ++row;
    col = range.c0;
  }
  return std::nullopt;
}

const Value* Sheet::find_value(std::uint32_t row, std::uint32_t col) const {
  const Entry* e = find_entry(row, col);
  return e && e->value ? &*e->value : nullptr;
}

void Sheet::put_value(std::uint32_t row, std::uint32_t col, Value v) {
  if (Entry* e = find_entry(row, col)) e->value = std::move(v);
}

void Sheet::erase_value(std::uint32_t row, std::uint32_t col) {
  if (Entry* e = find_entry(row, col)) e->value.reset();
}

const Spill* Sheet::find_spill(std::uint32_t row, std::uint32_t col) const {
  auto it = spills_.find(cell_key(row, col));
  return it == spills_.end() ? nullptr : &it->second;
}

void Sheet::put_spill(std::uint32_t row, std::uint32_t col, Spill s) {
  const std::uint64_t key = cell_key(row, col);
  if (s.blocked) {
    blocked_.insert(key);
  } else {
    blocked_.erase(key);
  }
  spills_.insert_or_assign(key, s);
}

std::optional<Spill> Sheet::take_spill(std::uint32_t row, std::uint32_t col) {
  const std::uint64_t key = cell_key(row, col);
  auto it = spills_.find(key);
  if (it == spills_.end()) return std::nullopt;
  const Spill s = it->second;
  spills_.erase(it);
  blocked_.erase(key);
  return s;
}

std::vector<CellCoord> Sheet::free_spill(
    const CellCoord& anchor, std::uint64_t rows, std::uint64_t cols,
    std::optional<std::pair<std::uint64_t, std::uint64_t>> kept) {
  std::vector<CellCoord> freed;
  // A laid area always lies inside the grid; the clamp only guards callers.
  rows = std::min<std::uint64_t>(rows, std::uint64_t{MAX_ROWS} - anchor.row);
  cols = std::min<std::uint64_t>(cols, std::uint64_t{MAX_COLS} - anchor.col);
  auto free_one = [&](std::uint32_t r, std::uint32_t c) {
    auto it = contents_.find(cell_key(r, c));
    if (it == contents_.end()) return;
    const CellContent::Spilled* s = it->second.content.if_spilled();
    if (!s || s->anchor != anchor) return;
    contents_.erase(it);
    rows_.remove(r);
    cols_.remove(c);
    freed.push_back(CellCoord{anchor.sheet, r, c});
  };
  for (std::uint64_t i = 0; i < rows; ++i) {
    // Offsets inside the kept area stay; on those rows only the columns to
    // its right are freed.
    const bool row_kept = kept && i < kept->first;
    const std::uint64_t j0 = row_kept ? kept->second : 0;
    for (std::uint64_t j = j0; j < cols; ++j) {
      if (i == 0 && j == 0) continue;
      free_one(static_cast<std::uint32_t>(anchor.row + i),
               static_cast<std::uint32_t>(anchor.col + j));
    }
  }
  return freed;
}

std::vector<CellCoord> Sheet::blocked_over(SheetId sheet, std::span<const CellCoord> cells) const {
  std::vector<CellCoord> out;
  if (blocked_.empty() || cells.empty()) return out;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  for (const std::uint64_t key : blocked_) {
    const Spill& s = spills_.at(key);
    const std::uint64_t r0 = engine::key_row(key), c0 = engine::key_col(key);
    const std::uint64_t r1 = std::min(kMax, r0 + s.rows - (s.rows ? 1 : 0));
    const std::uint64_t c1 = std::min(kMax, c0 + s.cols - (s.cols ? 1 : 0));
    const bool hit = std::any_of(cells.begin(), cells.end(), [&](const CellCoord& c) {
      return c.sheet == sheet && r0 <= c.row && c.row <= r1 && c0 <= c.col && c.col <= c1;
    });
    if (hit) out.push_back(CellCoord{sheet, static_cast<std::uint32_t>(r0),
                                     static_cast<std::uint32_t>(c0)});
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<RowHidden> Sheet::row_hidden(std::uint32_t row) const {
  auto it = hidden_rows_.find(row);
  if (it == hidden_rows_.end()) return std::nullopt;
  return it->second;
}

std::optional<RowHidden> Sheet::set_row_hidden(std::uint32_t row, std::optional<RowHidden> state) {
  const std::optional<RowHidden> earlier = row_hidden(row);
  if (state) {
    hidden_rows_.insert_or_assign(row, *state);
  } else {
    hidden_rows_.erase(row);
  }
  return earlier;
}

void Sheet::clear_all() {
  contents_.clear();
  spills_.clear();
  blocked_.clear();
  hidden_rows_.clear();
  rows_.clear();
  cols_.clear();
}

}  // namespace engine_formula
