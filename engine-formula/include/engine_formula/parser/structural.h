// Row, column and cell edits as coordinate arithmetic: where a cell, an
// interval or a rectangle lands when rows or columns are inserted or deleted.
// Formulas (transform.h) and every sheet object move through these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula {

// One whole-sheet row or column edit.
struct StructuralOp {
  // The code is a plain number so that records can carry it; any code other
  // than these four edits nothing.
  enum class Kind : std::uint32_t { InsertRows = 0, DeleteRows = 1, InsertCols = 2, DeleteCols = 3 };

  Kind kind = Kind::InsertRows;
  std::uint32_t at = 0;     // the first index inserted before or deleted
  std::uint32_t count = 0;  // how many rows or columns

  bool is_row_kind() const noexcept { return kind == Kind::InsertRows || kind == Kind::DeleteRows; }
  bool is_col_kind() const noexcept { return kind == Kind::InsertCols || kind == Kind::DeleteCols; }
  bool is_insert() const noexcept { return kind == Kind::InsertRows || kind == Kind::InsertCols; }
  bool is_delete() const noexcept { return kind == Kind::DeleteRows || kind == Kind::DeleteCols; }
  // The last index of the edited axis (LAST_ROW or LAST_COL).
  std::uint32_t axis_last() const noexcept { return is_row_kind() ? LAST_ROW : LAST_COL; }

  // Where one index of the edited axis goes: none when it is deleted or
  // pushed past the end of the sheet.
  std::optional<std::uint32_t> map_index(std::uint32_t index) const noexcept;

  // The cell (row, col) after the edit; the cross-axis coordinate never
  // changes. None when the cell is deleted or pushed off the sheet.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> map_cell(std::uint32_t row,
                                                                  std::uint32_t col) const noexcept;

  // The interval first..last (first <= last) on the edited axis after the
  // edit: inserts grow it (its end clamped to the sheet), deletes shrink it.
  // None when it lies wholly in the deleted block or is pushed off the sheet.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> map_interval(std::uint32_t first,
                                                                      std::uint32_t last) const noexcept;
};

// An edit that may be limited to a band of the cross axis: a row edit inside
// columns lo..hi, a column edit inside rows lo..hi. Without a band it is the
// whole-sheet edit.
struct CellShift {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> band;  // (lo, hi), lo <= hi, inclusive
  StructuralOp op;

  CellShift() = default;
  // The whole-sheet edit.
  explicit CellShift(StructuralOp o) : op(o) {}
  // The edit limited to the band between two cross-axis bounds given in
  // either order.
  CellShift(StructuralOp o, std::uint32_t a, std::uint32_t b)
      : band(std::pair{a < b ? a : b, a < b ? b : a}), op(o) {}

  // Whether a cross-axis index lies in the band (always without a band).
  bool in_band(std::uint32_t index) const noexcept;

  // The cell after the shift: unchanged outside the band, else as
  // StructuralOp::map_cell.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> map_cell(std::uint32_t row,
                                                                  std::uint32_t col) const noexcept;

  // The rectangle after the shift. One that is not wholly inside the band on
  // the cross axis is unchanged; otherwise its edited-axis span follows
  // StructuralOp::map_interval and its cross-axis span stays. Expects r0 <= r1
  // and c0 <= c1.
  std::optional<CellRect> map_rect(const CellRect& rect) const noexcept;

  // Whether the shift would cut the rectangle apart (it straddles a band
  // edge, or the edit begins inside it, or a delete ends inside it).
  bool splits(const CellRect& rect) const noexcept;
};

// Many whole-sheet row (or column) insertions, or many deletions, as one
// edit: blocks of (at, count) in the coordinates before the edit. It moves
// every index as applying the single edits one by one from the last block
// to the first would (each block's own coordinates are then still the
// original ones), so it carries the same refusals and results in one pass.
class LineEdits {
 public:
  using Block = std::pair<std::uint32_t, std::uint32_t>;  // (at, count)

  LineEdits() = default;
  // The blocks of `kind` in any order: empty blocks are dropped, insertions
  // at one place are summed, deletions that overlap or touch are joined.
  LineEdits(StructuralOp::Kind kind, std::vector<Block> blocks);

  StructuralOp::Kind kind() const noexcept { return kind_; }
  bool is_row_kind() const noexcept { return probe().is_row_kind(); }
  bool is_col_kind() const noexcept { return probe().is_col_kind(); }
  bool is_insert() const noexcept { return probe().is_insert(); }
  bool is_delete() const noexcept { return probe().is_delete(); }
  std::uint32_t axis_last() const noexcept { return probe().axis_last(); }
  bool empty() const noexcept { return blocks_.empty(); }
  // Ascending by `at`, disjoint (deletions) or at distinct places (insertions).
  const std::vector<Block>& blocks() const noexcept { return blocks_; }
  // Lines inserted or deleted in all.
  std::uint64_t total() const noexcept { return before_.empty() ? 0 : before_.back(); }
  // The single edits that, applied in this order (last block first), do the
  // same.
  std::vector<StructuralOp> ops() const;
  // The edit that takes this one back, in the coordinates after it: the
  // inserted blocks deleted, or the deleted ones inserted again.
  LineEdits opposite() const;

  // As StructuralOp's functions of the same names, over every block.
  std::optional<std::uint32_t> map_index(std::uint32_t index) const noexcept;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> map_cell(std::uint32_t row,
                                                                  std::uint32_t col) const noexcept;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> map_interval(std::uint32_t first,
                                                                      std::uint32_t last) const noexcept;
  std::optional<CellRect> map_rect(const CellRect& rect) const noexcept;

 private:
  StructuralOp probe() const noexcept { return StructuralOp{kind_, 0, 0}; }
  // The number of blocks whose `at` is at or before the index.
  std::size_t blocks_upto(std::uint32_t index) const noexcept;

  StructuralOp::Kind kind_ = StructuralOp::Kind::InsertRows;
  std::vector<Block> blocks_;
  std::vector<std::uint64_t> before_;  // before_[k]: lines of blocks 0..k-1 (one more entry)
};

}  // namespace engine_formula
