// Sheet: one sheet's sparse cell storage (contents, computed values, spill
// blocks with the index that finds the block over a cell, hidden rows) and
// its used extent, kept current without rescanning the stored cells.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine_formula/engine/cell_content.h"
#include "engine_formula/engine/cell_table.h"
#include "engine_formula/engine/recalc.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {

namespace engine {

// (row, column) packed into one word: the key of every per-sheet cell map.
constexpr std::uint64_t cell_key(std::uint32_t row, std::uint32_t col) noexcept {
  return (std::uint64_t{row} << 32) | col;
}
constexpr std::uint32_t key_row(std::uint64_t key) noexcept {
  return static_cast<std::uint32_t>(key >> 32);
}
constexpr std::uint32_t key_col(std::uint64_t key) noexcept {
  return static_cast<std::uint32_t>(key & 0xFFFF'FFFFu);
}
// Cells of one 16 x 16 block get neighbouring hashes, so that walking a
// column or a row touches neighbouring buckets. Distinct cells of the grid
// get distinct hashes.
struct KeyHash {
  std::size_t operator()(std::uint64_t key) const noexcept {
    const std::uint64_t row = key >> 32, col = key & 0xFFFF'FFFFu;
    const std::uint64_t block = ((row >> 4) << 32) | (col >> 4);
    return static_cast<std::size_t>((block << 8) | ((row & 15) << 4) | (col & 15));
  }
};

// How many stored cells each row (or each column) holds, and the largest line
// that holds any. Counts live in blocks of 1,024 lines allocated on first use
// (a cell in the last row costs one block), each with its total, so losing
// the last cell of the largest line finds the next one in at most a scan of
// the block totals and a scan within one block, whatever the number of cells.
// `Count` holds the most one line can: 16 bits for a row (MAX_COLS cells),
// 32 for a column.
template <class Count>
class LineCounts {
 public:
  void add(std::uint32_t line);
  void remove(std::uint32_t line);
  // The largest line with a count; none when every count is zero.
  std::optional<std::uint32_t> largest() const noexcept;
  std::uint32_t count(std::uint32_t line) const noexcept;
  // The first line at or after `line` with a count; empty blocks are skipped
  // whole.
  std::optional<std::uint32_t> next_at_or_after(std::uint32_t line) const noexcept;
  void clear() noexcept;

 private:
  static constexpr std::uint32_t kBlock = 1024;
  struct Block {
    std::uint32_t total = 0;
    std::unique_ptr<Count[]> counts;  // kBlock entries
  };
  std::vector<Block> blocks_;
  std::uint64_t total_ = 0;
  std::uint32_t largest_ = 0;
};

// A rectangle of one sheet's cells, corners in order and inside the grid.
struct Rect {
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;

  std::uint64_t rows() const noexcept { return std::uint64_t{r1} - r0 + 1; }
  std::uint64_t cols() const noexcept { return std::uint64_t{c1} - c0 + 1; }
  std::uint64_t area() const noexcept { return rows() * cols(); }
  bool contains(std::uint32_t r, std::uint32_t c) const noexcept {
    return r0 <= r && r <= r1 && c0 <= c && c <= c1;
  }
  bool contains_rows(std::uint32_t r) const noexcept { return r0 <= r && r <= r1; }
  // The common part, none when the two do not meet.
  std::optional<Rect> meet(const Rect& o) const noexcept;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The cells of a laid spill that something else was written into since it
// was laid: they no longer belong to it. Counted per row and per column so
// that a row or column losing its last spilled cell is seen at once.
struct SpillHoles {
  std::unordered_set<std::uint64_t, KeyHash> cells;
  std::unordered_map<std::uint32_t, std::uint32_t> per_row;
  std::unordered_map<std::uint32_t, std::uint32_t> per_col;

  bool contains(std::uint32_t r, std::uint32_t c) const { return cells.contains(cell_key(r, c)); }
  std::uint32_t in_row(std::uint32_t r) const;
  std::uint32_t in_col(std::uint32_t c) const;
  // How many holes lie in the rectangle; walks whichever is smaller, the
  // holes or the rectangle's cells.
  std::uint64_t count_in(const Rect& r) const;
};

// A set of cells a spill frees or newly covers, described rather than
// listed: the cells of `area` outside `cut` and other than the anchor; the
// holes of the old area are left out (`add_holes` false) or, lying inside
// `cut`, added back (`add_holes` true).
struct SpillCells {
  Rect area;
  std::optional<Rect> cut;
  std::uint32_t anchor_row = 0;
  std::uint32_t anchor_col = 0;
  const SpillHoles* holes = nullptr;
  bool add_holes = false;

  // Whether some cell of the set lies in `r`.
  bool meets(const Rect& r) const;
  // Every cell of the set, row by row, ascending; the first one.
  template <class F>
  void for_each(F&& f) const;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> first() const;

 private:
  // for_each while `f` gives true; false when it stopped early.
  template <class F>
  bool walk(F&& f) const;
};

}  // namespace engine

class Sheet {
 public:
  // A stored cell: its content and, for a formula cell, its last computed
  // value, which the formula's own box holds (a constant has no room for
  // one), so that reading a computed value costs one lookup. Spilled cells
  // have no entry: they are answered by their spill's block.
  struct Entry {
    CellContent content;

    // The formula's last computed value; null for a constant.
    const Value* value() const noexcept {
      const CellContent::StoredFormula* f = content.stored_formula();
      return f ? f->computed() : nullptr;
    }
    // What the cell shows: a constant's own value, else the formula's last
    // computed one; null for a formula not computed yet (every reader takes
    // that as an empty cell). Inline: cell reads, lookups and exports ask
    // it once a cell.
    const Value* shown() const noexcept {
      if (const Value* v = content.if_value()) return v;
      return value();
    }
    // Kept only by a formula: a constant's value is its content.
    void set_value(Value v) {
      if (CellContent::StoredFormula* f = content.stored_formula()) f->set_computed(std::move(v));
    }
    void reset_value() noexcept {
      if (CellContent::StoredFormula* f = content.stored_formula()) f->reset_computed();
    }

    // The cell table keeps the entry's key in its content's spare room.
    std::uint64_t held_bits() const noexcept { return content.held_bits(); }
    void set_held_bits(std::uint64_t bits) noexcept { content.set_held_bits(bits); }
  };
  using ContentMap = engine::CellTable<Entry>;

  // The spill record of one anchor and, while laid, the whole array it
  // spills: one block however many cells it covers, so a large spill costs
  // its array and nothing per cell.
  struct SpillBlock {
    Spill record;
    // The anchor cell; the Spilled content that every cell of the area
    // answers names it.
    CellContent spilled;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    // The anchor's result, row-major, its own element first; null while
    // blocked.
    std::shared_ptr<const Array> array;
    // Null until a cell of the laid area is written over.
    std::unique_ptr<engine::SpillHoles> holes;

    bool laid() const noexcept { return array != nullptr; }
    // The laid area (rows x cols from the anchor).
    engine::Rect area() const noexcept;
    // Whether the block answers for the cell: inside the laid area, not the
    // anchor, not written over.
    bool covers(std::uint32_t r, std::uint32_t c) const;
    // The cells the laid block answers for.
    engine::SpillCells cells() const;
  };
  using SpillMap = std::unordered_map<std::uint64_t, SpillBlock, engine::KeyHash>;

  explicit Sheet(std::string name);

  std::string name;
  bool removed = false;
  // A sheet of another workbook, holding the constants a file last saw in
  // it (Engine::add_external_sheet): formulas read it, nothing edits it.
  bool external = false;
  // A live sheet of the workbook itself.
  bool in_book() const noexcept { return !removed && !external; }

  // ---- contents ----------------------------------------------------------
  // The cell's content (its own, or Spilled from the block that covers it),
  // or engine::EMPTY.
  const CellContent& content(std::uint32_t row, std::uint32_t col) const;
  const CellContent* find_content(std::uint32_t row, std::uint32_t col) const;
  // Stores a content that is not Empty, replacing any earlier one (a spilled
  // cell must be written over with punch() first).
  void put_content(std::uint32_t row, std::uint32_t col, CellContent content);
  // Stores a content that is not Empty only when the cell holds nothing (no
  // entry, no spill over it). When nothing was stored `content` is
  // left untouched. The stored content, null when nothing was stored.
  const CellContent* put_new_content(std::uint32_t row, std::uint32_t col, CellContent& content);
  // Room for `cells` own entries in all, for a caller that knows about how
  // many are coming (a file's cell count): storing them then never regrows
  // the index.
  void reserve_contents(std::size_t cells) { contents_.reserve(cells); }
  // Removes the cell's own entry; false when there was none.
  bool erase_content(std::uint32_t row, std::uint32_t col);
  // Removes every own entry inside the rectangle in one pass over the
  // storage, as erase_content on each would, calling gone(row, col) for
  // each before it goes.
  template <class F>
  void erase_contents_in(const engine::Rect& rect, F&& gone);
  // The cells' own entries: constants and formulas, in the order they were
  // first stored. Spilled cells are not among them (for_each_stored lists
  // those too).
  const ContentMap& contents() const noexcept { return contents_; }
  std::size_t content_count() const noexcept { return contents_.size(); }
  // Every stored cell, spilled cells included.
  std::uint64_t stored_count() const noexcept { return contents_.size() + spilled_count_; }
  // Every stored cell as (key, content), spilled cells included: own entries
  // first in storage order, then each block's cells row by row. The
  // second form keeps to the rectangle.
  template <class F>
  void for_each_stored(F&& f) const;
  template <class F>
  void for_each_stored_in(const engine::Rect& rect, F&& f) const;

  // The largest row and, independently, the largest column among the stored
  // cells; none when nothing is stored.
  std::optional<UsedRange> used() const noexcept;
  // A cell at or after `from` in row-major order inside `range` (`from`
  // inside it) that may be stored, with no stored cell skipped before it;
  // none when the rest of the range is empty. Rows without stored cells are
  // skipped without looking at their cells.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> next_stored(const RangeRef& range,
                                                                     const CellCoord& from) const;
  // The own entries of `range` at or after `from` in row-major order, as
  // CellProvider::read_stored hands them out: rows without stored cells
  // skipped whole, spilled cells not seen (the caller reads those apart).
  std::size_t read_stored(const RangeRef& range, CellCoord& from, std::span<StoredValue> out) const;
  // How many own entries the column holds (spilled cells not counted).
  std::uint32_t entries_in_col(std::uint32_t col) const noexcept { return cols_.count(col); }
  // The same as used(): the extent is never stale, so there is nothing to
  // recompute; kept for the callers that shrink it after removing cells.
  std::optional<UsedRange> shrink_used() const noexcept { return used(); }

  // ---- computed values ------------------------------------------------------
  // A formula cell's own value.
  const Value* find_value(std::uint32_t row, std::uint32_t col) const;
  // The cell's entry must exist (values are never kept without a content).
  void put_value(std::uint32_t row, std::uint32_t col, Value v);
  void erase_value(std::uint32_t row, std::uint32_t col);
  // The own entry, for reading content and value with one lookup.
  const Entry* find_entry(std::uint32_t row, std::uint32_t col) const {
    const auto* item = contents_.find(engine::cell_key(row, col));
    return item ? &item->second : nullptr;
  }
  Entry* find_entry(std::uint32_t row, std::uint32_t col) {
    auto* item = contents_.find(engine::cell_key(row, col));
    return item ? &item->second : nullptr;
  }
  // The place of the cell's entry, for entry_at while entries_era() stays;
  // ContentMap::kNoPlace when the cell has none.
  std::size_t entry_place(std::uint32_t row, std::uint32_t col) const noexcept {
    return contents_.find_place(engine::cell_key(row, col));
  }
  // The entry at the place when it is the cell's, else null.
  Entry* entry_at(std::size_t place, std::uint32_t row, std::uint32_t col) noexcept {
    auto* item = contents_.at(place);
    return item->key() == engine::cell_key(row, col) ? &item->second : nullptr;
  }
  // entry_at's memory access started early.
  void prefetch_place(std::size_t place) const noexcept { engine::fetch_ahead(contents_.at(place)); }
  std::uint64_t entries_era() const noexcept { return contents_.era(); }
  // find_entry's first memory access started early (see CellTable::prefetch).
  void prefetch_entry(std::uint32_t row, std::uint32_t col) const noexcept {
    contents_.prefetch(engine::cell_key(row, col));
  }
  // Its second stage, once the slot has come: the entries a find or an
  // erase of the cell reads (see CellTable::prefetch_run).
  void prefetch_run(std::uint32_t row, std::uint32_t col) const noexcept {
    contents_.prefetch_run(engine::cell_key(row, col));
  }
  // The later stages, once the index slot has arrived: the stored
  // formula's box (its computed value and where its steps are), then,
  // once the box has come, where its steps are (a shared program, or the
  // formula's own steps, held in place for most).
  void prefetch_formula(std::uint32_t row, std::uint32_t col) const noexcept {
    const auto* item = contents_.find(engine::cell_key(row, col));
    if (item) prefetch_formula(item->second);
  }
  void prefetch_steps(std::uint32_t row, std::uint32_t col) const noexcept {
    const auto* item = contents_.find(engine::cell_key(row, col));
    if (item) prefetch_steps(item->second);
  }
  // The same stages for an entry already found.
  static void prefetch_formula(const Entry& entry) noexcept {
    if (const CellContent::StoredFormula* f = entry.content.stored_formula()) engine::fetch_ahead(f);
  }
  static void prefetch_steps(const Entry& entry) noexcept {
    if (const CellContent::StoredFormula* f = entry.content.stored_formula()) {
      engine::fetch_ahead(f->steps_home());
    }
  }
  // The element a laid spill shows in a cell it covers, else null.
  const Value* spilled_value(std::uint32_t row, std::uint32_t col) const;

  // ---- spill records --------------------------------------------------------
  const Spill* find_spill(std::uint32_t row, std::uint32_t col) const;
  const SpillBlock* find_block(std::uint32_t row, std::uint32_t col) const;
  // The laid block that covers the cell (never the cell's own record).
  const SpillBlock* block_over(std::uint32_t row, std::uint32_t col) const;
  const SpillMap& spills() const noexcept { return spills_; }
  bool has_laid_spills() const noexcept { return laid_count_ != 0; }
  // Lays the anchor's array over rows x cols from it (inside the grid),
  // replacing any earlier record of the anchor.
  void lay_spill(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols,
                 std::shared_ptr<const Array> array);
  // Stores a blocked record (the area it wanted), replacing any earlier one.
  void block_spill(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols);
  // The removed record with, when laid, its array and holes: the caller
  // finds the freed cells in it.
  std::optional<SpillBlock> take_spill(std::uint32_t row, std::uint32_t col);
  // The spilled cell stops belonging to its block (something else is
  // written there); nothing happens for a cell no block covers.
  void punch(std::uint32_t row, std::uint32_t col);
  // Whether nothing but the anchor and the anchor's own spilled cells lies
  // in rows x cols from the anchor (inside the grid). Walks whichever is
  // smaller, the own entries or the area's cells, and the blocks near it.
  bool area_free(std::uint32_t row, std::uint32_t col, std::uint64_t rows,
                 std::uint64_t cols) const;
  // The anchors (with `sheet`) of the blocked records whose wanted area holds
  // one of the cells; each once, ascending.
  std::vector<CellCoord> blocked_over(SheetId sheet, std::span<const CellCoord> cells) const;
  std::vector<CellCoord> blocked_over(SheetId sheet, const engine::SpillCells& cells) const;
  bool has_blocked_spills() const noexcept { return !blocked_.empty(); }
  // Entries of the index that finds the block over a cell (a handful per
  // block, whatever its size).
  std::size_t spill_index_entries() const noexcept { return index_entries_; }

  // ---- hidden rows --------------------------------------------------------
  std::optional<RowHidden> row_hidden(std::uint32_t row) const;
  // Stores (or, with none, removes) the row's state; the earlier state.
  std::optional<RowHidden> set_row_hidden(std::uint32_t row, std::optional<RowHidden> state);
  // set_row_hidden for every row of first..last (first <= last), each
  // record written beside the last one; whether any row's state changed.
  bool set_rows_hidden(std::uint32_t first, std::uint32_t last, std::optional<RowHidden> state);
  const std::map<std::uint32_t, RowHidden>& hidden_rows() const noexcept { return hidden_rows_; }

  // Forgets every content, value, spill record and hidden row (a removed
  // sheet's record is emptied this way).
  void clear_all();

  // ---- wholesale moves (structural edits) ----------------------------------
  // Moves every own entry to where `to` sends its cell (none: deleted),
  // reusing the entries' storage; no two entries may land on one cell. The
  // callback sees each moved or deleted entry with its old and new cell.
  // Spills are cleared before, so no block is left to move.
  template <class Map, class Seen>
  void move_entries(const Map& to, const Seen& seen);
  void set_hidden_rows(std::map<std::uint32_t, RowHidden> rows) { hidden_rows_ = std::move(rows); }

 private:
  // Laid blocks by tile. A block of h x w goes to the class of the smallest
  // tiles of 4^a rows by 4^b columns that hold its height and width, so it
  // lands in at most 2 x 2 tiles of that class and, spills being disjoint, a
  // tile holds a few blocks of its class: finding the block over a cell costs
  // one lookup per class in use, for many small spills as for a few huge ones.
  struct Placed {
    engine::Rect rect;
    const SpillBlock* block;
  };
  static constexpr int kRowClasses = 11;  // 4^10 = every row
  static constexpr int kColClasses = 8;   // 4^7 = every column
  static constexpr int kClasses = kRowClasses * kColClasses;
  static int class_of(const engine::Rect& r) noexcept;
  static std::uint64_t tile_key(int cls, std::uint32_t row, std::uint32_t col) noexcept;
  template <class F>
  void for_each_tile(int cls, const engine::Rect& r, F&& f) const;
  void index_add(const SpillBlock& b);
  void index_remove(const SpillBlock& b);
  // Adds (+1) or removes (-1) the block's rows, columns and cells from the
  // line counts and the stored count.
  void count_block(const SpillBlock& b, int sign);
  // Whether the block has a cell (not the anchor, not a hole) on the line.
  static bool row_has_cell(const SpillBlock& b, std::uint32_t r);
  static bool col_has_cell(const SpillBlock& b, std::uint32_t c);
  bool stored_at(std::uint32_t row, std::uint32_t col) const;

  ContentMap contents_;
  SpillMap spills_;
  std::unordered_set<std::uint64_t, engine::KeyHash> blocked_;  // keys of blocked records
  std::unordered_map<std::uint64_t, std::vector<Placed>> tiles_;
  std::array<std::uint32_t, kClasses> class_blocks_{};
  std::vector<int> classes_in_use_;  // ascending
  std::size_t laid_count_ = 0;
  std::size_t index_entries_ = 0;
  std::uint64_t spilled_count_ = 0;
  std::map<std::uint32_t, RowHidden> hidden_rows_;
  // Own entries per line, and separately the blocks per line that hold
  // spilled cells in it.
  engine::LineCounts<std::uint16_t> rows_;
  engine::LineCounts<std::uint32_t> cols_;
  engine::LineCounts<std::uint16_t> spill_rows_;
  engine::LineCounts<std::uint32_t> spill_cols_;
};

namespace engine {

template <class F>
void SpillCells::for_each(F&& f) const {
  walk([&](std::uint32_t r, std::uint32_t c) {
    f(r, c);
    return true;
  });
}

template <class F>
bool SpillCells::walk(F&& f) const {
  for (std::uint32_t r = area.r0;; ++r) {
    const bool in_cut = cut && cut->contains_rows(r);
    const bool hole_row = holes && holes->in_row(r) != 0;
    for (std::uint32_t c = area.c0;; ++c) {
      if (in_cut && c == cut->c0) {
        // Inside the cut only the added-back holes count.
        if (add_holes && hole_row) {
          for (std::uint32_t k = c;; ++k) {
            if (holes->contains(r, k) && !f(r, k)) return false;
            if (k == cut->c1) break;
          }
        }
        c = cut->c1;
      } else if (!(r == anchor_row && c == anchor_col) &&
                 !(hole_row && !add_holes && holes->contains(r, c))) {
        if (!f(r, c)) return false;
      }
      if (c >= area.c1) break;
    }
    if (r == area.r1) break;
  }
  return true;
}

}  // namespace engine

template <class F>
void Sheet::for_each_stored(F&& f) const {
  for (const auto& [key, entry] : contents_) f(key, entry.content);
  for (const auto& [key, block] : spills_) {
    if (!block.laid()) continue;
    block.cells().for_each(
        [&](std::uint32_t r, std::uint32_t c) { f(engine::cell_key(r, c), block.spilled); });
  }
}

template <class F>
void Sheet::erase_contents_in(const engine::Rect& rect, F&& gone) {
  contents_.erase_where([&](const ContentMap::Item& item) {
    const std::uint64_t key = item.key();
    const std::uint32_t row = engine::key_row(key), col = engine::key_col(key);
    if (!rect.contains(row, col)) return false;
    gone(row, col);
    rows_.remove(row);
    cols_.remove(col);
    return true;
  });
}

template <class F>
void Sheet::for_each_stored_in(const engine::Rect& rect, F&& f) const {
  for (const auto& [key, entry] : contents_) {
    if (rect.contains(engine::key_row(key), engine::key_col(key))) f(key, entry.content);
  }
  for (const auto& [key, block] : spills_) {
    if (!block.laid()) continue;
    const std::optional<engine::Rect> part = block.area().meet(rect);
    if (!part) continue;
    engine::SpillCells cells = block.cells();
    cells.area = *part;
    cells.for_each(
        [&](std::uint32_t r, std::uint32_t c) { f(engine::cell_key(r, c), block.spilled); });
  }
}

template <class Map, class Seen>
void Sheet::move_entries(const Map& to, const Seen& seen) {
  // Entries stay where they are stored and take their new keys. Counting
  // many moves one by one would rescan for the largest line each time it
  // empties, and indexing them one by one costs a probe run each: past a
  // quarter of the sheet both are redone in one linear pass.
  const std::size_t before = contents_.size();
  std::vector<std::pair<std::size_t, std::uint64_t>> moved;  // (place, new key)
  std::vector<std::size_t> deleted;
  contents_.for_each_place([&](std::size_t place, ContentMap::Item& item) {
    const std::uint64_t key = item.key();
    const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
    const auto target = to(r, c);
    if (target && target->first == r && target->second == c) return;
    seen(key, target, item.second);
    if (!target) {
      deleted.push_back(place);
      return;
    }
    moved.emplace_back(place, engine::cell_key(target->first, target->second));
  });
  for (const std::size_t place : deleted) {
    const std::uint64_t key = contents_.at(place)->key();
    rows_.remove(engine::key_row(key));
    cols_.remove(engine::key_col(key));
    (void)contents_.unindex(key);
    contents_.release(place);
  }
  const bool recount = moved.size() > before / 4;
  if (recount) {
    for (const auto& [place, key] : moved) contents_.at(place)->set_key(key);
    contents_.rebuild_index();
    rows_.clear();
    cols_.clear();
    for (const auto& [key, entry] : contents_) {
      rows_.add(engine::key_row(key));
      cols_.add(engine::key_col(key));
    }
    return;
  }
  for (const auto& [place, key] : moved) {
    const std::uint64_t old = contents_.at(place)->key();
    rows_.remove(engine::key_row(old));
    cols_.remove(engine::key_col(old));
    (void)contents_.unindex(old);
  }
  for (const auto& [place, key] : moved) {
    rows_.add(engine::key_row(key));
    cols_.add(engine::key_col(key));
    contents_.reindex(place, key);
  }
}

}  // namespace engine_formula
