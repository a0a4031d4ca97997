// Sheet: one sheet's sparse cell storage (contents, computed values, spill
// records, hidden rows) and its used extent, kept current in constant time
// per stored cell without rescanning the stored cells.
#pragma once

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
    std::unique_ptr<std::uint32_t[]> counts;  // kBlock entries
  };
  std::vector<Block> blocks_;
  std::uint64_t total_ = 0;
  std::uint32_t largest_ = 0;
};

}  // namespace engine

class Sheet {
 public:
  // A stored cell: its content and, for a formula or spilled cell, its last
  // computed value. One entry holds both so that reading a computed value
  // costs one lookup.
  struct Entry {
    CellContent content;
    std::optional<Value> value;
  };
  using ContentMap = std::unordered_map<std::uint64_t, Entry, engine::KeyHash>;
  using SpillMap = std::unordered_map<std::uint64_t, Spill, engine::KeyHash>;

  explicit Sheet(std::string name);

  std::string name;
  bool removed = false;

  // ---- contents ----------------------------------------------------------
  // The cell's content, or engine::EMPTY.
  const CellContent& content(std::uint32_t row, std::uint32_t col) const;
  const CellContent* find_content(std::uint32_t row, std::uint32_t col) const;
  // Stores a content that is not Empty, replacing any earlier one.
  void put_content(std::uint32_t row, std::uint32_t col, CellContent content);
  // Stores a content that is not Empty only when the cell has no entry; true
  // when it was stored (one lookup either way). On false `content` is left
  // untouched.
  bool put_new_content(std::uint32_t row, std::uint32_t col, CellContent& content);
  // Removes the cell's entry; false when there was none.
  bool erase_content(std::uint32_t row, std::uint32_t col);
  const ContentMap& contents() const noexcept { return contents_; }
  std::size_t content_count() const noexcept { return contents_.size(); }

  // The largest row and, independently, the largest column among the stored
  // cells; none when nothing is stored.
  std::optional<UsedRange> used() const noexcept;
  // A cell at or after `from` in row-major order inside `range` (`from`
  // inside it) that may be stored, with no stored cell skipped before it;
  // none when the rest of the range is empty. Rows without stored cells are
  // skipped without looking at their cells.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> next_stored(const RangeRef& range,
                                                                     const CellCoord& from) const;
  // The same as used(): the extent is never stale, so there is nothing to
  // recompute; kept for the callers that shrink it after removing cells.
  std::optional<UsedRange> shrink_used() const noexcept { return used(); }

  // ---- computed values (kept only for formula and spilled cells) -----------
  const Value* find_value(std::uint32_t row, std::uint32_t col) const;
  // The cell's entry must exist (values are never kept without a content).
  void put_value(std::uint32_t row, std::uint32_t col, Value v);
  void erase_value(std::uint32_t row, std::uint32_t col);
  // The stored entry, for reading content and value with one lookup.
  const Entry* find_entry(std::uint32_t row, std::uint32_t col) const;
  Entry* find_entry(std::uint32_t row, std::uint32_t col);

  // ---- spill records --------------------------------------------------------
  const Spill* find_spill(std::uint32_t row, std::uint32_t col) const;
  void put_spill(std::uint32_t row, std::uint32_t col, Spill s);
  // The removed record, if there was one.
  std::optional<Spill> take_spill(std::uint32_t row, std::uint32_t col);
  const SpillMap& spills() const noexcept { return spills_; }

  // Empties the cells of the rows x cols area at `anchor` (the anchor itself
  // excepted, and the kept top-left area when given) that hold Spilled of this
  // very anchor, with their values. The freed cells, row by row.
  std::vector<CellCoord> free_spill(const CellCoord& anchor, std::uint64_t rows,
                                    std::uint64_t cols,
                                    std::optional<std::pair<std::uint64_t, std::uint64_t>> kept);
  // The anchors (with `sheet`) of the blocked records whose wanted area holds
  // one of the cells; each once, ascending.
  std::vector<CellCoord> blocked_over(SheetId sheet, std::span<const CellCoord> cells) const;
  bool has_blocked_spills() const noexcept { return !blocked_.empty(); }

  // ---- hidden rows --------------------------------------------------------
  std::optional<RowHidden> row_hidden(std::uint32_t row) const;
  // Stores (or, with none, removes) the row's state; the earlier state.
  std::optional<RowHidden> set_row_hidden(std::uint32_t row, std::optional<RowHidden> state);
  const std::map<std::uint32_t, RowHidden>& hidden_rows() const noexcept { return hidden_rows_; }

  // Forgets every content, value, spill record and hidden row (a removed
  // sheet's record is emptied this way).
  void clear_all();

  // ---- wholesale moves (structural edits) ----------------------------------
  // Moves every stored entry to where `to` sends its cell (none: deleted),
  // reusing the entries' storage; no two entries may land on one cell. The
  // callback sees each moved or deleted entry with its old and new cell.
  template <class Map, class Seen>
  void move_entries(const Map& to, const Seen& seen);
  void set_hidden_rows(std::map<std::uint32_t, RowHidden> rows) { hidden_rows_ = std::move(rows); }

 private:
  ContentMap contents_;
  SpillMap spills_;
  std::unordered_set<std::uint64_t, engine::KeyHash> blocked_;  // keys of blocked records
  std::map<std::uint32_t, RowHidden> hidden_rows_;
  engine::LineCounts rows_;
  engine::LineCounts cols_;
};

template <class Map, class Seen>
void Sheet::move_entries(const Map& to, const Seen& seen) {
  // Counting many moves one by one would rescan for the largest line each
  // time it empties; recounting once is linear.
  const std::size_t before = contents_.size();
  std::vector<std::pair<ContentMap::node_type, std::uint64_t>> moved;
  for (auto it = contents_.begin(); it != contents_.end();) {
    const std::uint64_t key = it->first;
    const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
    const auto target = to(r, c);
    if (target && target->first == r && target->second == c) {
      ++it;
      continue;
    }
    const auto next = std::next(it);
    ContentMap::node_type node = contents_.extract(it);
    it = next;
    seen(key, target, node.mapped());
    if (!target) {
      rows_.remove(r);
      cols_.remove(c);
      continue;
    }
    moved.emplace_back(std::move(node), engine::cell_key(target->first, target->second));
  }
  const bool recount = moved.size() > before / 4;
  for (auto& [node, key] : moved) {
    if (!recount) {
      rows_.remove(engine::key_row(node.key()));
      cols_.remove(engine::key_col(node.key()));
      rows_.add(engine::key_row(key));
      cols_.add(engine::key_col(key));
    }
    node.key() = key;
    contents_.insert(std::move(node));
  }
  if (!recount) return;
  rows_.clear();
  cols_.clear();
  for (const auto& [key, entry] : contents_) {
    rows_.add(engine::key_row(key));
    cols_.add(engine::key_col(key));
  }
}

}  // namespace engine_formula
