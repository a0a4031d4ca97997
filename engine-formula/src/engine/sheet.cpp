// Sheet storage: the sparse maps of one sheet, the per-line counts behind its
// used extent, the spill blocks with their index and the blocked-spill
// lookup.
#include "engine_formula/engine/sheet.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace engine_formula {

// Holds one sheet as sparse maps: own cell contents keyed by row and column, and spill blocks
// keyed by their anchor. A cell lookup such as find_content tries the own contents first, then
// block_over, which finds a laid spill through a tile index. lay_spill enters a block in that
// index and in the line counts, punch takes single cells out of it, and take_spill undoes whatever
// is left. The line counts must change in step with the maps, because used, read_stored and
// next_stored rely on them to find the extent and to skip empty rows and columns.
static_assert(sizeof(Sheet::ContentMap::Item) == 16, "a stored constant is one sixteen-byte item");

namespace engine {

// A count that went past 65535 would wrap to zero, and remove would then treat a filled row as
// empty.
static_assert(MAX_COLS <= 0xFFFF, "a row's count of cells fits sixteen bits");

// Counts one more cell on a line. Blocks of counts are allocated on first use, so a single cell
// far down costs one block of counts plus empty block headers.
template <class Count>
void LineCounts<Count>::add(std::uint32_t line) {
  const std::size_t b = line / kBlock;
  if (blocks_.size() <= b) blocks_.resize(b + 1);
  Block& block = blocks_[b];
  if (!block.counts) block.counts = std::make_unique<Count[]>(kBlock);
  ++block.counts[line % kBlock];
  ++block.total;
  // The test on total_ matters because remove leaves a stale largest_ behind when the last cell
  // goes.
  if (total_ == 0 || line > largest_) largest_ = line;
  ++total_;
}

// Takes one cell off a line; a line with no cells is ignored, so the totals cannot go below zero.
// A block that becomes empty frees its counts, which is why readers check for a null pointer or a
// zero total first.
template <class Count>
void LineCounts<Count>::remove(std::uint32_t line) {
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
  // Drops the empty blocks at the end, so the last block left is the one holding the new largest
  // line.
  blocks_.resize(block + 1);
  // In the block of the removed line nothing above that line is held, so the search starts there;
  // a lower block has to be searched from its last line.
  std::uint32_t offset = block == b ? line % kBlock : kBlock - 1;
  while (blocks_[block].counts[offset] == 0) --offset;
  largest_ = static_cast<std::uint32_t>(block * kBlock + offset);
}

template <class Count>
std::optional<std::uint32_t> LineCounts<Count>::largest() const noexcept {
  if (total_ == 0) return std::nullopt;
  return largest_;
}

template <class Count>
std::uint32_t LineCounts<Count>::count(std::uint32_t line) const noexcept {
  const std::size_t b = line / kBlock;
  if (b >= blocks_.size() || !blocks_[b].counts) return 0;
  return blocks_[b].counts[line % kBlock];
}

namespace {

// The first of counts[from, n) that is not zero, or n: eight bytes of
// counts tested at a time, so a block of empty lines costs a few dozen
// tests rather than one per line.
template <class Count>
std::uint32_t first_held(const Count* counts, std::uint32_t from, std::uint32_t n) noexcept {
  // Four counts fit a word when Count is sixteen bits wide, two when it is thirty-two.
  constexpr std::uint32_t kPerWord = sizeof(std::uint64_t) / sizeof(Count);
  std::uint32_t i = from;
  // Steps singly up to a word boundary. With four counts to a word and from = 6, it tests 6 and 7
  // and then reads words from 8 on.
  while (i < n && i % kPerWord != 0) {
    if (counts[i] != 0) return i;
    ++i;
  }
  for (; i + kPerWord <= n; i += kPerWord) {
    std::uint64_t word;
    std::memcpy(&word, counts + i, sizeof word);
    // The word only tells that one of its counts is set; the loop below finds which one, and also
    // covers a tail shorter than a word.
    if (word != 0) break;
  }
  for (; i < n; ++i) {
    if (counts[i] != 0) return i;
  }
  return n;
}

}  // namespace

// Finds the nearest held line at or below the given one on the sheet. In the starting block the
// held lines may all lie before `line`; first_held then returns kBlock and the search moves on to
// the next block from its offset 0.
template <class Count>
std::optional<std::uint32_t> LineCounts<Count>::next_at_or_after(std::uint32_t line) const noexcept {
  for (std::size_t b = line / kBlock; b < blocks_.size(); ++b) {
    if (blocks_[b].total == 0) continue;
    const std::uint32_t first = b == line / kBlock ? line % kBlock : 0;
    const std::uint32_t at = first_held(blocks_[b].counts.get(), first, kBlock);
    if (at != kBlock) return static_cast<std::uint32_t>(b * kBlock + at);
  }
  return std::nullopt;
}

template <class Count>
void LineCounts<Count>::clear() noexcept {
  blocks_.clear();
  total_ = 0;
  largest_ = 0;
}

// The member templates are defined in this source file, so a further count type needs its own
// instantiation here.
template class LineCounts<std::uint16_t>;
template class LineCounts<std::uint32_t>;

std::optional<Rect> Rect::meet(const Rect& o) const noexcept {
  const Rect m{std::max(r0, o.r0), std::max(c0, o.c0), std::min(r1, o.r1), std::min(c1, o.c1)};
  if (m.r0 > m.r1 || m.c0 > m.c1) return std::nullopt;
  return m;
}

std::uint32_t SpillHoles::in_row(std::uint32_t r) const {
  auto it = per_row.find(r);
  return it == per_row.end() ? 0 : it->second;
}

std::uint32_t SpillHoles::in_col(std::uint32_t c) const {
  auto it = per_col.find(c);
  return it == per_col.end() ? 0 : it->second;
}

// Takes the cheaper of two ways: testing each hole against the rectangle, or testing each cell of
// the rectangle against the holes. Rows without holes are skipped whole.
std::uint64_t SpillHoles::count_in(const Rect& r) const {
  std::uint64_t n = 0;
  if (cells.size() <= r.area()) {
    for (const std::uint64_t key : cells) n += r.contains(key_row(key), key_col(key)) ? 1 : 0;
    return n;
  }
  // Leaving at the last row, before the increment, keeps the loop finite even if r1 is the largest
  // u32.
  for (std::uint32_t row = r.r0;; ++row) {
    if (in_row(row) != 0) {
      for (std::uint32_t col = r.c0;; ++col) {
        n += contains(row, col) ? 1 : 0;
        if (col == r.c1) break;
      }
    }
    if (row == r.r1) break;
  }
  return n;
}

// Answers by counting rather than visiting cells: the overlap of area and r, less the cut, the
// anchor and the holes. For a three-row, one-column area anchored at row 0 and r covering rows 0
// to 1, the overlap is 2 and the anchor leaves 1, so it meets; a hole at row 1 leaves 0, so it
// does not.
bool SpillCells::meets(const Rect& r) const {
  const std::optional<Rect> in = area.meet(r);
  if (!in) return false;
  const std::optional<Rect> in_cut = cut ? in->meet(*cut) : std::nullopt;
  std::uint64_t n = in->area() - (in_cut ? in_cut->area() : 0);
  // An anchor inside the cut has already been subtracted with it; taking it off twice would wrap
  // the unsigned count.
  const bool anchor_in = in->contains(anchor_row, anchor_col) &&
                         !(in_cut && in_cut->contains(anchor_row, anchor_col));
  if (anchor_in) --n;
  if (holes && !add_holes && n != 0) {
    // The holes of the old area lie inside it; those inside the cut are
    // already out.
    n -= holes->count_in(*in) - (in_cut ? holes->count_in(*in_cut) : 0);
  }
  if (n != 0) return true;
  // With add_holes set, the holes inside the cut count as cells, though the subtraction above took
  // them out with the rest of the cut.
  return holes && add_holes && in_cut && holes->count_in(*in_cut) != 0;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> SpillCells::first() const {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> out;
  walk([&](std::uint32_t r, std::uint32_t c) {
    out = std::pair{r, c};
    return false;
  });
  return out;
}


}  // namespace engine

using engine::cell_key;
using engine::Rect;

// A record of zero rows or columns is treated as one, so the anchor is inside the area: row 5 with
// 0 rows gives rows 5 to 5, with 3 rows 5 to 7.
Rect Sheet::SpillBlock::area() const noexcept {
  return Rect{row, col, static_cast<std::uint32_t>(row + std::max<std::uint32_t>(record.rows, 1) - 1),
              static_cast<std::uint32_t>(col + std::max<std::uint32_t>(record.cols, 1) - 1)};
}

// The anchor is not covered by its own spill, and neither is a punched cell, so at such positions
// lookups can go on to another block.
bool Sheet::SpillBlock::covers(std::uint32_t r, std::uint32_t c) const {
  if (!laid() || (r == row && c == col) || !area().contains(r, c)) return false;
  return !holes || !holes->contains(r, c);
}

// The result borrows the holes by raw pointer, so it must not outlive the block or its set of
// holes.
engine::SpillCells Sheet::SpillBlock::cells() const {
  engine::SpillCells out;
  out.area = area();
  out.anchor_row = row;
  out.anchor_col = col;
  out.holes = holes.get();
  return out;
}

Sheet::Sheet(std::string n) : name(std::move(n)) {}

const CellContent& Sheet::content(std::uint32_t row, std::uint32_t col) const {
  const CellContent* c = find_content(row, col);
  return c ? *c : engine::EMPTY;
}

// An own entry wins over a spill. A spilled cell has no entry of its own; it answers with the
// content its block keeps for all its cells.
const CellContent* Sheet::find_content(std::uint32_t row, std::uint32_t col) const {
  if (const auto* item = contents_.find(cell_key(row, col))) return &item->second.content;
  const SpillBlock* b = block_over(row, col);
  return b ? &b->spilled : nullptr;
}

void Sheet::put_content(std::uint32_t row, std::uint32_t col, CellContent content) {
  // A replaced content keeps the computed value: a formula shows its old
  // value until it is evaluated again.
  auto [item, inserted] = contents_.try_emplace(cell_key(row, col));
  CellContent& stored = item->second.content;
  if (!inserted) {
    CellContent::StoredFormula* was = stored.stored_formula();
    CellContent::StoredFormula* now = content.stored_formula();
    // This must come before the assignment below, which replaces the formula that v was taken
    // from.
    if (const Value* v = was ? was->computed() : nullptr; v && now) now->set_computed(*v);
  }
  stored = std::move(content);
  // Replacing a content leaves the number of cells unchanged; counting it again would keep the
  // line in use after an erase.
  if (!inserted) return;
  rows_.add(row);
  cols_.add(col);
}

// Stores only where neither an own entry nor a spilled cell stands. `content` is moved from on
// success alone; after a null result the caller still has it intact.
const CellContent* Sheet::put_new_content(std::uint32_t row, std::uint32_t col,
                                          CellContent& content) {
  if (laid_count_ != 0 && block_over(row, col)) return nullptr;
  auto [item, inserted] = contents_.try_emplace(cell_key(row, col));
  if (!inserted) return nullptr;
  item->second.content = std::move(content);
  rows_.add(row);
  cols_.add(col);
  return &item->second.content;
}

bool Sheet::erase_content(std::uint32_t row, std::uint32_t col) {
  if (!contents_.erase(cell_key(row, col))) return false;
  rows_.remove(row);
  cols_.remove(col);
  return true;
}

// Combines own and spilled cells; both indices are inclusive. A sheet without either gives no
// range, which differs from a range ending at row 0 and column 0.
std::optional<UsedRange> Sheet::used() const noexcept {
  auto larger = [](std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::optional<std::uint32_t>(std::max(*a, *b));
  };
  const auto r = larger(rows_.largest(), spill_rows_.largest());
  const auto c = larger(cols_.largest(), spill_cols_.largest());
  if (!r || !c) return std::nullopt;
  return UsedRange{*r, *c};
}

namespace {
// Ranges of up to four columns count as narrow, since the test compares c1 - c0, not the width,
// with this number.
constexpr std::uint32_t kNarrow = 4;
}  // namespace

bool Sheet::stored_at(std::uint32_t row, std::uint32_t col) const {
  return contents_.contains(cell_key(row, col)) || (laid_count_ != 0 && block_over(row, col));
}

// Reads own entries that show a value into `out`, row by row, leaving out spilled cells. `from` is
// both input and output: it ends on the next cell to look at, so a caller with a full buffer can
// call again. Once the range is used up it stands at row r1 + 1.
std::size_t Sheet::read_stored(const RangeRef& range, CellCoord& from,
                               std::span<StoredValue> out) const {
  std::uint32_t row = from.row;
  std::uint32_t col = from.col;
  std::size_t n = 0;
  bool row_start = true;
  // Rows ahead of the one read whose index slots are fetched early, so that
  // the walk down a column does not wait on each probe in turn.
  constexpr std::uint32_t kAhead = 64;
  const bool one_col = range.c0 == range.c1;
  while (row <= range.r1 && n < out.size()) {
    if (row_start) {
      const std::optional<std::uint32_t> next = rows_.next_at_or_after(row);
      if (!next || *next > range.r1) {
        row = range.r1 + 1;
        col = range.c0;
        break;
      }
      // The column is reset only when rows were skipped; otherwise a call resuming in the middle
      // of a row would read its first cells again.
      if (*next != row) {
        row = *next;
        col = range.c0;
      }
      row_start = false;
    }
    if (one_col && row + kAhead <= range.r1) contents_.prefetch(cell_key(row + kAhead, col));
    if (const auto* item = contents_.find(cell_key(row, col))) {
      if (const Value* v = item->second.shown()) out[n++] = StoredValue{row, col, v};
    }
    if (col < range.c1) {
      ++col;
    } else {
      col = range.c0;
      ++row;
      row_start = true;
    }
  }
  from = CellCoord{range.sheet, row, col};
  return n;
}

// Returns the next position worth reading at or after `from`. In a densely filled narrow range
// that position may be an empty cell, so the caller must check it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> Sheet::next_stored(
    const RangeRef& range, const CellCoord& from) const {
  // The first row (or column) at or after `line` that holds an own or a
  // spilled cell; a line that holds one is its own answer without a search.
  const bool spills = laid_count_ != 0;
  const auto next_line = [spills](const auto& own, const auto& spilled,
                                  std::uint32_t line) -> std::optional<std::uint32_t> {
    if (own.count(line) != 0 || (spills && spilled.count(line) != 0)) return line;
    std::optional<std::uint32_t> next = own.next_at_or_after(line);
    if (spills) {
      const std::optional<std::uint32_t> s = spilled.next_at_or_after(line);
      if (s && (!next || *s < *next)) next = s;
    }
    return next;
  };
  std::uint32_t row = from.row;
  std::uint32_t col = from.col;
  const bool narrow = range.c1 - range.c0 < kNarrow;
  // A narrow range whose columns hold a cell in at least a quarter of its
  // rows has its rows handed back as they are (the caller reads the cell
  // anyway); a sparser one has each row's few cells looked at here, so that
  // rows filled elsewhere (a tall spill or column beside it) are passed over
  // without being handed out one by one.
  bool exact = false;
  if (narrow) {
    // These counts cover whole columns, including rows outside the range. The spill counts go up
    // once per block and column, so a spill of 1000 rows adds 1 here, not 1000.
    std::uint64_t own = 0, in_spills = 0;
    for (std::uint32_t c = range.c0; c <= range.c1; ++c) {
      own += cols_.count(c);
      if (spills) in_spills += spill_cols_.count(c);
    }
    const bool spilled = in_spills != 0;
    // With nothing in these columns on the whole sheet, no row needs to be looked at.
    if (own == 0 && !spilled) return std::nullopt;
    // Columns of a few own cells among rows that spills fill: their cells
    // are found among the sheet's entries, which are fewer than those rows.
    if (spills && !spilled && (own + 1) * contents_.size() < range.row_count() - (row - range.r0)) {
      // Each call scans the entries once, and own + 1 calls step through the hits and the final
      // miss. With 2 own cells and 100 entries that is 300 steps, less than walking 10000
      // remaining rows.
      std::optional<std::uint64_t> first;
      const std::uint64_t at = engine::cell_key(row, col);
      for (const auto& [key, entry] : contents_) {
        const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
        // Comparing keys stands in for comparing positions, which requires that keys sort by row
        // and then by column.
        if (key < at || r > range.r1 || c < range.c0 || c > range.c1) continue;
        if (!first || key < *first) first = key;
      }
      if (!first) return std::nullopt;
      return std::pair{engine::key_row(*first), engine::key_col(*first)};
    }
    // With 200 counted in 1000 rows, 800 < 1000 and the cells are checked one by one; with 250 the
    // rows are handed back unchecked.
    exact = (own + in_spills) * 4 < range.row_count();
  }
  while (row <= range.r1) {
    const std::optional<std::uint32_t> next_row = next_line(rows_, spill_rows_, row);
    if (!next_row || *next_row > range.r1) return std::nullopt;
    if (*next_row != row) col = range.c0;
    row = *next_row;
    // Either way no more lookups than reading that part of the range cell by
    // cell.
    if (narrow && !exact) return std::pair{row, col};
    if (narrow) {
      for (std::uint32_t c = col; c <= range.c1; ++c) {
        if (stored_at(row, c)) return std::pair{row, c};
      }
    } else for (std::uint32_t c = col; c <= range.c1;) {
      // Jumps to the next column used anywhere on the sheet, then checks whether this row has a
      // cell in it.
      const std::optional<std::uint32_t> next_col = next_line(cols_, spill_cols_, c);
      if (!next_col || *next_col > range.c1) break;
      if (stored_at(row, *next_col)) return std::pair{row, *next_col};
      c = *next_col + 1;
    }
    if (row == range.r1) break;
    ++row;
    col = range.c0;
  }
  return std::nullopt;
}

const Value* Sheet::find_value(std::uint32_t row, std::uint32_t col) const {
  const Entry* e = find_entry(row, col);
  if (!e) return nullptr;
  return e->value();
}

// A value needs an existing entry to live in; without one it is dropped and no cell is created.
void Sheet::put_value(std::uint32_t row, std::uint32_t col, Value v) {
  if (Entry* e = find_entry(row, col)) e->set_value(std::move(v));
}

void Sheet::erase_value(std::uint32_t row, std::uint32_t col) {
  if (Entry* e = find_entry(row, col)) e->reset_value();
}

const Value* Sheet::spilled_value(std::uint32_t row, std::uint32_t col) const {
  if (laid_count_ == 0) return nullptr;
  const SpillBlock* b = block_over(row, col);
  if (!b) return nullptr;
  // The array is addressed relative to the anchor. The offsets cannot be negative, since
  // block_over returned a block whose area contains the cell.
  return &b->array->at(row - b->row, col - b->col);
}

// ---- the block index ---------------------------------------------------------

int Sheet::class_of(const Rect& r) noexcept {
  // Picks the smallest tile with sides of 4^a rows and 4^b columns that is at least as large as
  // the block, up to the last class. Five rows give a = 2, as 1 and 4 are too small and 16 is
  // enough. Below that limit a block touches at most two tiles in each direction.
  int a = 0, b = 0;
  while (a + 1 < kRowClasses && (std::uint64_t{1} << (2 * a)) < r.rows()) ++a;
  while (b + 1 < kColClasses && (std::uint64_t{1} << (2 * b)) < r.cols()) ++b;
  return a * kColClasses + b;
}

// Packs the class, the tile row and the tile column into one number. With a = 2 and b = 0, row 37
// falls in tile row 2 (rows 32 to 47). The parts stay apart while the tile column is below 2^14
// and the tile row below 2^20. for_each_tile builds the same layout, so both must change together.
std::uint64_t Sheet::tile_key(int cls, std::uint32_t row, std::uint32_t col) noexcept {
  const int a = cls / kColClasses, b = cls % kColClasses;
  return (std::uint64_t(cls) << 34) | (std::uint64_t{row >> (2 * a)} << 14) | (col >> (2 * b));
}

template <class F>
void Sheet::for_each_tile(int cls, const Rect& r, F&& f) const {
  const int a = cls / kColClasses, b = cls % kColClasses;
  for (std::uint32_t tr = r.r0 >> (2 * a); tr <= r.r1 >> (2 * a); ++tr) {
    for (std::uint32_t tc = r.c0 >> (2 * b); tc <= r.c1 >> (2 * b); ++tc) {
      f((std::uint64_t(cls) << 34) | (std::uint64_t{tr} << 14) | tc);
    }
  }
}

// Enters the block under each tile it touches. The index keeps the block's address, so the block
// must stay in place until index_remove.
void Sheet::index_add(const SpillBlock& b) {
  const Rect r = b.area();
  const int cls = class_of(r);
  for_each_tile(cls, r, [&](std::uint64_t key) {
    tiles_[key].push_back(Placed{r, &b});
    ++index_entries_;
  });
  if (class_blocks_[cls]++ == 0) {
    classes_in_use_.insert(std::lower_bound(classes_in_use_.begin(), classes_in_use_.end(), cls),
                           cls);
  }
  ++laid_count_;
}

// Finds the tiles again from the block's area, so its position and record must be the same as when
// it was added.
void Sheet::index_remove(const SpillBlock& b) {
  const Rect r = b.area();
  const int cls = class_of(r);
  for_each_tile(cls, r, [&](std::uint64_t key) {
    auto it = tiles_.find(key);
    if (it == tiles_.end()) return;
    std::erase_if(it->second, [&](const Placed& p) { return p.block == &b; });
    --index_entries_;
    if (it->second.empty()) tiles_.erase(it);
  });
  if (--class_blocks_[cls] == 0) std::erase(classes_in_use_, cls);
  --laid_count_;
}

// Within one class a cell lies in exactly one tile, so the cost is one probe per class in use plus
// the blocks listed there.
const Sheet::SpillBlock* Sheet::block_over(std::uint32_t row, std::uint32_t col) const {
  if (laid_count_ == 0) return nullptr;
  for (const int cls : classes_in_use_) {
    auto it = tiles_.find(tile_key(cls, row, col));
    if (it == tiles_.end()) continue;
    for (const Placed& p : it->second) {
      if (p.rect.contains(row, col) && p.block->covers(row, col)) return p.block;
    }
  }
  return nullptr;
}

// Compares the spilled cells of the row with its holes. A three-column block has two spilled cells
// in its anchor row, so two holes there empty it.
bool Sheet::row_has_cell(const SpillBlock& b, std::uint32_t r) {
  const std::uint64_t cells = std::uint64_t{std::max<std::uint32_t>(b.record.cols, 1)} - (r == b.row ? 1 : 0);
  return cells > (b.holes ? b.holes->in_row(r) : 0);
}

bool Sheet::col_has_cell(const SpillBlock& b, std::uint32_t c) {
  const std::uint64_t cells = std::uint64_t{std::max<std::uint32_t>(b.record.rows, 1)} - (c == b.col ? 1 : 0);
  return cells > (b.holes ? b.holes->in_col(c) : 0);
}

// Adds or removes the block's share of the counts. A row or column counts once per block with a
// cell in it, not once per cell. Removal looks at the present holes, so it skips lines that punch
// has already taken out.
void Sheet::count_block(const SpillBlock& b, int sign) {
  const Rect r = b.area();
  for (std::uint32_t row = r.r0;; ++row) {
    if (row_has_cell(b, row)) sign > 0 ? spill_rows_.add(row) : spill_rows_.remove(row);
    if (row == r.r1) break;
  }
  for (std::uint32_t col = r.c0;; ++col) {
    if (col_has_cell(b, col)) sign > 0 ? spill_cols_.add(col) : spill_cols_.remove(col);
    if (col == r.c1) break;
  }
  // The anchor is an own cell rather than a spilled one, hence the minus one.
  const std::uint64_t cells = r.area() - 1 - (b.holes ? b.holes->cells.size() : 0);
  if (sign > 0) {
    spilled_count_ += cells;
  } else {
    spilled_count_ -= cells;
  }
}

// ---- spill records -----------------------------------------------------------

const Spill* Sheet::find_spill(std::uint32_t row, std::uint32_t col) const {
  const SpillBlock* b = find_block(row, col);
  return b ? &b->record : nullptr;
}

const Sheet::SpillBlock* Sheet::find_block(std::uint32_t row, std::uint32_t col) const {
  auto it = spills_.find(cell_key(row, col));
  return it == spills_.end() ? nullptr : &it->second;
}

// An earlier spill at the same anchor is taken out first, so its index entries and counts are
// undone before the record is overwritten. Indexing and counting come last because they read the
// new position and size.
void Sheet::lay_spill(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols,
                      std::shared_ptr<const Array> array) {
  (void)take_spill(anchor.row, anchor.col);
  SpillBlock& b = spills_[cell_key(anchor.row, anchor.col)];
  b.record = Spill{rows, cols, false};
  b.spilled = CellContent::spilled(anchor);
  b.row = anchor.row;
  b.col = anchor.col;
  b.array = std::move(array);
  index_add(b);
  count_block(b, +1);
}

// Records the wanted size of a spill that could not be laid. It covers no cells, so it enters
// neither the tile index nor the counts, only blocked_.
void Sheet::block_spill(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols) {
  (void)take_spill(anchor.row, anchor.col);
  const std::uint64_t key = cell_key(anchor.row, anchor.col);
  SpillBlock& b = spills_[key];
  b.record = Spill{rows, cols, true};
  b.spilled = CellContent::spilled(anchor);
  b.row = anchor.row;
  b.col = anchor.col;
  blocked_.insert(key);
}

// Hands the whole block to the caller, holes and array included. The counts and index are undone
// before the move, because they need its holes and its address.
std::optional<Sheet::SpillBlock> Sheet::take_spill(std::uint32_t row, std::uint32_t col) {
  const std::uint64_t key = cell_key(row, col);
  auto it = spills_.find(key);
  if (it == spills_.end()) return std::nullopt;
  if (it->second.laid()) {
    count_block(it->second, -1);
    index_remove(it->second);
  }
  std::optional<SpillBlock> out(std::move(it->second));
  spills_.erase(it);
  blocked_.erase(key);
  return out;
}

// Takes one spilled cell out of the block covering it. block_over passes over existing holes, so a
// cell is punched at most once and the counts drop once.
void Sheet::punch(std::uint32_t row, std::uint32_t col) {
  const SpillBlock* found = block_over(row, col);
  if (!found) return;
  SpillBlock& b = spills_.find(cell_key(found->row, found->col))->second;
  if (!b.holes) b.holes = std::make_unique<engine::SpillHoles>();
  b.holes->cells.insert(cell_key(row, col));
  ++b.holes->per_row[row];
  ++b.holes->per_col[col];
  --spilled_count_;
  // The row held at least this cell until now, so if none is left it was counted and has to be
  // removed exactly once.
  if (!row_has_cell(b, row)) spill_rows_.remove(row);
  if (!col_has_cell(b, col)) spill_cols_.remove(col);
}

// Tells whether a spill of this size could be laid at the anchor, ignoring the anchor's own
// content and its own spill. Both sizes must be at least 1 and the far corner must fit 32 bits.
bool Sheet::area_free(std::uint32_t row, std::uint32_t col, std::uint64_t rows,
                      std::uint64_t cols) const {
  const Rect area{row, col, static_cast<std::uint32_t>(row + rows - 1),
                  static_cast<std::uint32_t>(col + cols - 1)};
  const std::uint64_t anchor = cell_key(row, col);
  if (contents_.size() < area.area()) {
    for (const auto& [key, entry] : contents_) {
      if (key != anchor && area.contains(engine::key_row(key), engine::key_col(key))) return false;
    }
  } else {
    for (std::uint32_t r = area.r0;; ++r) {
      for (std::uint32_t c = area.c0;; ++c) {
        if (contents_.contains(cell_key(r, c)) && cell_key(r, c) != anchor) return false;
        if (c == area.c1) break;
      }
      if (r == area.r1) break;
    }
  }
  if (laid_count_ == 0) return true;
  // Cells of other spills: probe the tiles the area touches, or walk the
  // blocks when there are fewer of them.
  auto blocks_area = [&](const SpillBlock& b) {
    return !(b.row == row && b.col == col) && b.cells().meets(area);
  };
  std::uint64_t probes = 0;
  for (const int cls : classes_in_use_) {
    const int a = cls / kColClasses, b = cls % kColClasses;
    // Tiles the area touches in this class: rows 0 to 9 with four-row tiles give 2 - 0 + 1 = 3
    // tile rows.
    probes += ((std::uint64_t{area.r1} >> (2 * a)) - (area.r0 >> (2 * a)) + 1) *
              ((std::uint64_t{area.c1} >> (2 * b)) - (area.c0 >> (2 * b)) + 1);
  }
  if (probes >= laid_count_) {
    for (const auto& [key, b] : spills_) {
      if (b.laid() && blocks_area(b)) return false;
    }
    return true;
  }
  for (const int cls : classes_in_use_) {
    bool hit = false;
    for_each_tile(cls, area, [&](std::uint64_t key) {
      // for_each_tile cannot be stopped early, so the remaining tiles are passed over once a hit
      // is known.
      if (hit) return;
      auto it = tiles_.find(key);
      if (it == tiles_.end()) return;
      for (const Placed& p : it->second) {
        if (p.rect.meet(area) && blocks_area(*p.block)) {
          hit = true;
          return;
        }
      }
    });
    if (hit) return false;
  }
  return true;
}

namespace {

// The wanted area of a blocked record, each end cut to the last u32.
Rect wanted_area(std::uint64_t key, const Spill& s) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t r0 = engine::key_row(key), c0 = engine::key_col(key);
  // Computed in 64 bits so that the end cannot wrap before it is cut. Row 5 with 3 rows ends at 7;
  // zero rows end at 5, like one.
  const std::uint64_t r1 = std::min(kMax, r0 + s.rows - (s.rows ? 1 : 0));
  const std::uint64_t c1 = std::min(kMax, c0 + s.cols - (s.cols ? 1 : 0));
  return Rect{static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0),
              static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1)};
}

}  // namespace

// Returns the anchors of blocked spills whose wanted area holds one of the given cells on this
// sheet. Every key in blocked_ needs its record in spills_; block_spill and take_spill change the
// two together.
std::vector<CellCoord> Sheet::blocked_over(SheetId sheet, std::span<const CellCoord> cells) const {
  std::vector<CellCoord> out;
  if (blocked_.empty() || cells.empty()) return out;
  for (const std::uint64_t key : blocked_) {
    const Rect w = wanted_area(key, spills_.at(key).record);
    const bool hit = std::any_of(cells.begin(), cells.end(), [&](const CellCoord& c) {
      return c.sheet == sheet && w.contains(c.row, c.col);
    });
    if (hit) out.push_back(CellCoord{sheet, w.r0, w.c0});
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<CellCoord> Sheet::blocked_over(SheetId sheet, const engine::SpillCells& cells) const {
  std::vector<CellCoord> out;
  for (const std::uint64_t key : blocked_) {
    const Rect w = wanted_area(key, spills_.at(key).record);
    if (cells.meets(w)) out.push_back(CellCoord{sheet, w.r0, w.c0});
  }
  // Sorting makes the result independent of the order in which blocked_ is walked.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<RowHidden> Sheet::row_hidden(std::uint32_t row) const {
  auto it = hidden_rows_.find(row);
  if (it == hidden_rows_.end()) return std::nullopt;
  return it->second;
}

// Passing no state removes the record. The earlier state is returned, so a caller can put it back
// with a second call.
std::optional<RowHidden> Sheet::set_row_hidden(std::uint32_t row, std::optional<RowHidden> state) {
  const std::optional<RowHidden> earlier = row_hidden(row);
  if (state) {
    hidden_rows_.insert_or_assign(row, *state);
  } else {
    hidden_rows_.erase(row);
  }
  return earlier;
}

// Both ends are inclusive. The result tells whether any record was added, altered or removed;
// setting the state the rows already have returns false.
bool Sheet::set_rows_hidden(std::uint32_t first, std::uint32_t last, std::optional<RowHidden> state) {
  auto it = hidden_rows_.lower_bound(first);
  if (!state) {
    const auto end = hidden_rows_.upper_bound(last);
    if (it == end) return false;
    hidden_rows_.erase(it, end);
    return true;
  }
  // The rows ascend and each new record goes right before `it`, so every
  // insertion is amortised constant rather than a search from the root.
  bool changed = false;
  // The counter has 64 bits so that the loop ends even when `last` is the largest u32.
  for (std::uint64_t r = first; r <= last; ++r) {
    const auto row = static_cast<std::uint32_t>(r);
    if (it != hidden_rows_.end() && it->first == row) {
      if (it->second != *state) {
        it->second = *state;
        changed = true;
      }
      ++it;
    } else {
      hidden_rows_.emplace_hint(it, row, *state);
      changed = true;
    }
  }
  return changed;
}

// The tiles point at blocks in spills_, so the index, the counts and the maps must be emptied
// together. The sheet's name is kept.
void Sheet::clear_all() {
  contents_.clear();
  spills_.clear();
  blocked_.clear();
  tiles_.clear();
  class_blocks_.fill(0);
  classes_in_use_.clear();
  laid_count_ = 0;
  index_entries_ = 0;
  spilled_count_ = 0;
  hidden_rows_.clear();
  rows_.clear();
  cols_.clear();
  spill_rows_.clear();
  spill_cols_.clear();
}

}  // namespace engine_formula
