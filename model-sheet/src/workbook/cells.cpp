// Cell styles on the workbook: own and effective styles, the style patch over
// a range, the used range, the sparse walk over a range's cells, and the
// spill guard.
#include <algorithm>

#include "codec/huge_pages.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
namespace engine = engine_formula::engine;

namespace {

constexpr std::uint64_t kMaxPatchCells = 4'194'304;

bool holds_every_stored(const engine_formula::Sheet& s, const CellRect& rect) {
  const std::optional<UsedRange> used = s.used();
  return !used || (rect.r0 == 0 && rect.c0 == 0 && rect.r1 >= used->last_row &&
                   rect.c1 >= used->last_col);
}

}  // namespace

StyleId Workbook::cell_style_id(const CellCoord& cell) const noexcept {
  return sheet_data(cell.sheet).cell_styles.get(cell.row, cell.col);
}

StyleId Workbook::style_id(const CellCoord& cell) const noexcept {
  return sheet_data(cell.sheet).effective_style(cell.row, cell.col);
}

const CellStyle& Workbook::style(const CellCoord& cell) const noexcept {
  return styles.get(style_id(cell));
}

std::expected<void, Error> Workbook::set_style(const CellCoord& cell, StyleId id) {
  if (auto ok = check_coord(cell.row, cell.col); !ok) return ok;
  if (id >= styles.len()) return std::unexpected(Error::unknown_style(id));
  auto data = sheet_data_mut(cell.sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->set_cell_style(cell.row, cell.col, id);
  return {};
}

std::expected<std::vector<CellCoord>, Error> Workbook::apply_style_patch(const RangeRef& range,
                                                                         const CellStyle& patch) {
  if (range.r1 < range.r0 || range.c1 > LAST_COL || range.r1 > LAST_ROW || range.c1 < range.c0)
    return std::unexpected(Error::of(Error::Kind::InvalidRange));
  const std::uint64_t nrows = std::uint64_t{range.r1} - range.r0 + 1;
  const std::uint64_t ncols = std::uint64_t{range.c1} - range.c0 + 1;
  if (nrows * ncols > kMaxPatchCells) return std::unexpected(Error::of(Error::Kind::RangeTooLarge));
  auto data_or = sheet_data_mut(range.sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  SheetData& data = **data_or;

  // The overlay of a style and the patch depends on the style alone, so each
  // distinct current style is overlaid and interned once per call; the
  // result is the same as doing it cell by cell.
  const StyleId known = static_cast<StyleId>(styles.len());
  constexpr StyleId kUnset = UINT32_MAX;
  std::vector<StyleId> memo(known, kUnset);
  auto patched = [&](StyleId current) {
    const StyleId base = current < known ? current : 0;
    StyleId& slot = memo[base];
    if (slot == kUnset) slot = styles.intern(styles.get(base).merged_with(patch));
    return slot;
  };
  // Column styles of the range, looked up once per column.
  std::vector<StyleId> col_style;
  if (!data.cols.empty()) {
    col_style.assign(ncols, 0);
    for (auto it = data.cols.lower_bound(range.c0); it != data.cols.end() && it->first <= range.c1;
         ++it)
      col_style[it->first - range.c0] = it->second.style.value_or(0);
  }

  std::vector<CellCoord> changed;
  for (std::uint32_t row = range.r0;; ++row) {
    std::optional<StyleId> row_style;
    if (!data.rows.empty()) {
      const auto r = data.rows.find(row);
      if (r != data.rows.end()) row_style = r->second.style;
    }
    for (std::uint32_t col = range.c0;; ++col) {
      StyleId current = data.cell_styles.get(row, col);
      if (current == 0) {
        current = row_style ? *row_style : col_style.empty() ? 0 : col_style[col - range.c0];
      }
      const StyleId next = patched(current);
      if (next != current) {
        data.set_cell_style(row, col, next);
        changed.push_back(CellCoord{range.sheet, row, col});
      }
      if (col == range.c1) break;
    }
    if (row == range.r1) break;
  }
  return changed;
}

std::optional<UsedRange> Workbook::used_range(SheetId sheet) const {
  const CellStyleMap& styled = sheet_data(sheet).cell_styles;
  std::optional<UsedRange> out = engine.used_range(sheet);
  if (const auto r = styled.last_row(), c = styled.last_col(); r && c) {
    if (!out) return UsedRange{*r, *c};
    out->last_row = std::max(out->last_row, *r);
    out->last_col = std::max(out->last_col, *c);
  }
  return out;
}

CellWalk Workbook::cells_in(const RangeRef& range) const {
  std::optional<CellRect> rect;
  if (const std::optional<UsedRange> used = used_range(range.sheet)) {
    const CellRect r{range.r0, range.c0, std::min(range.r1, used->last_row),
                     std::min(range.c1, used->last_col)};
    if (r.r1 >= r.r0 && r.c1 >= r.c0) rect = r;
  }
  return CellWalk(*this, range.sheet, rect);
}

CellWalk::CellWalk(const Workbook& wb, SheetId sheet, std::optional<CellRect> rect)
    : wb_(&wb), sheet_(sheet), rect_(rect) {
  if (!rect_) {
    done_ = true;
    return;
  }
  row_ = rect_->r0;
  col_ = rect_->c0;
  const engine_formula::Sheet* s = wb.engine.sheet(sheet);
  const std::uint64_t area =
      (std::uint64_t{rect_->r1} - rect_->r0 + 1) * (std::uint64_t{rect_->c1} - rect_->c0 + 1);
  // Listing the sheet's stored cells costs their number; stepping through
  // the engine's rows costs about the range's rows that hold cells times its
  // width, and a query of the style map and the engine per cell. A range
  // that holds every stored cell (a whole-sheet walk), or one much larger
  // than the stored cells, is listed.
  const bool every = s && holds_every_stored(*s, *rect_);
  if (s && s->stored_count() > area / 16 && !every) return;
  listed_ = true;
  if (s) {
    list_.reserve(s->stored_count());
    // A list that takes every stored cell fills its room: its pages are
    // faulted in at once rather than one trap at a time.
    if (every) codec::memory::prefer_populated(list_.data(), list_.capacity() * sizeof(Stored));
    s->for_each_stored_in(engine::Rect{rect_->r0, rect_->c0, rect_->r1, rect_->c1},
                          [&](std::uint64_t key, const CellContent& content) {
                            if (!content.is_empty()) list_.push_back(Stored{key, &content});
                          });
    // Cells stored in row order (a loaded file, a filled block) come out
    // sorted already; checking costs one pass, sorting them again far more.
    const auto by_key = [](const Stored& a, const Stored& b) { return a.key < b.key; };
    if (!std::is_sorted(list_.begin(), list_.end(), by_key))
      std::sort(list_.begin(), list_.end(), by_key);
  }
  wb.sheet_data(sheet).cell_styles.for_each_run(
      *rect_, [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId id) {
        runs_.push_back(CellStyleMap::Run{r, c0, c1, id});
        return true;
      });
  if (!runs_.empty()) run_col_ = runs_.front().col;
}

std::optional<CellWalk::Stored> CellWalk::next_content() {
  const engine_formula::Sheet* s = wb_->engine.sheet(sheet_);
  if (!s) return std::nullopt;
  const std::uint64_t from = engine::cell_key(row_, col_);
  while (true) {
    while (row_cell_at_ < row_cells_.size() && row_cells_[row_cell_at_].key < from) ++row_cell_at_;
    if (row_cell_at_ < row_cells_.size()) return row_cells_[row_cell_at_];
    // The row read last holds nothing more at or after the cursor: read the
    // next row that may hold cells, one lookup per cell of the range's width.
    if (read_row_ && *read_row_ >= rect_->r1) return std::nullopt;
    const std::uint32_t row = read_row_ ? std::max(*read_row_ + 1, row_) : row_;
    const CellCoord start{sheet_, row, row == row_ ? col_ : rect_->c0};
    const engine_formula::RangeRef range(sheet_, rect_->r0, rect_->c0, rect_->r1, rect_->c1);
    const auto at = s->next_stored(range, start);
    row_cells_.clear();
    row_cell_at_ = 0;
    if (!at) {
      read_row_ = rect_->r1;
      return std::nullopt;
    }
    const auto [r, first_col] = *at;
    for (std::uint32_t c = first_col;; ++c) {
      if (const CellContent* content = s->find_content(r, c); content && !content->is_empty())
        row_cells_.push_back(Stored{engine::cell_key(r, c), content});
      if (c == rect_->c1) break;
    }
    read_row_ = r;
    // A narrow walk down many rows meets the cell index in no order the
    // cache can follow: the entries a few rows on are fetched while this
    // row's are used (a fetch of a cell that holds nothing is harmless).
    constexpr std::uint32_t kAhead = 8, kNarrow = 4;
    if (rect_->c1 - rect_->c0 < kNarrow && rect_->r1 - r >= kAhead)
      for (std::uint32_t c = rect_->c0;; ++c) {
        s->prefetch_entry(r + kAhead, c);
        if (c == rect_->c1) break;
      }
  }
}

std::optional<std::pair<CellCoord, StyleId>> CellWalk::next_styled() {
  if (styles_done_) return std::nullopt;
  const bool in_run = run_ && (run_->row > row_ || (run_->row == row_ && run_->last_col >= col_));
  if (!in_run) {
    run_ = wb_->sheet_data(sheet_).cell_styles.next_run_at_or_after(*rect_, row_, col_);
    // The cursor only moves on, so no later search finds one either.
    if (!run_) {
      styles_done_ = true;
      return std::nullopt;
    }
  }
  // The cursor may stand inside the run or before it.
  const std::uint32_t col = run_->row == row_ && run_->col < col_ ? col_ : run_->col;
  return std::pair{CellCoord{sheet_, run_->row, col}, run_->id};
}

std::optional<CellItem> CellWalk::next() {
  if (done_) return std::nullopt;
  return listed_ ? next_listed() : next_stepped();
}

std::optional<CellItem> CellWalk::next_listed() {
  constexpr std::uint64_t kNone = UINT64_MAX;
  const std::uint64_t a = list_at_ < list_.size() ? list_[list_at_].key : kNone;
  const std::uint64_t b =
      run_at_ < runs_.size() ? engine::cell_key(runs_[run_at_].row, run_col_) : kNone;
  if (a == kNone && b == kNone) {
    done_ = true;
    return std::nullopt;
  }
  const std::uint64_t at = std::min(a, b);
  CellItem item{CellCoord{sheet_, engine::key_row(at), engine::key_col(at)},
                &engine_formula::engine::EMPTY, 0};
  if (a == at) item.content = list_[list_at_++].content;
  if (b == at) {
    const CellStyleMap::Run& run = runs_[run_at_];
    item.style = run.id;
    if (run_col_ < run.last_col) {
      ++run_col_;
    } else if (++run_at_ < runs_.size()) {
      run_col_ = runs_[run_at_].col;
    }
  }
  return item;
}

std::optional<CellItem> CellWalk::next_stepped() {
  const std::optional<Stored> a = next_content();
  const std::optional<std::pair<CellCoord, StyleId>> b = next_styled();
  if (!a && !b) {
    done_ = true;
    return std::nullopt;
  }
  const std::optional<CellCoord> a_at =
      a ? std::optional(CellCoord{sheet_, engine::key_row(a->key), engine::key_col(a->key)})
        : std::nullopt;
  const CellCoord at = !a_at ? b->first : !b ? *a_at : std::min(*a_at, b->first);
  const StyleId style = b && b->first == at ? b->second : 0;
  advance_past(at.row, at.col);
  // A cell that is not the next stored one holds nothing.
  const CellContent* content = a_at && *a_at == at ? a->content : &engine_formula::engine::EMPTY;
  return CellItem{at, content, style};
}

void CellWalk::advance_past(std::uint32_t row, std::uint32_t col) {
  if (col < rect_->c1) {
    row_ = row;
    col_ = col + 1;
  } else if (row < rect_->r1) {
    row_ = row + 1;
    col_ = rect_->c0;
  } else {
    done_ = true;
  }
}

std::expected<void, Error> Workbook::check_spill_edit(const RangeRef& range) const {
  for (const auto& [anchor, spill] : engine.spills(range.sheet)) {
    if (spill.blocked || spill.rows == 0 || spill.cols == 0) continue;
    const std::uint64_t r1 = std::uint64_t{anchor.row} + spill.rows - 1;
    const std::uint64_t c1 = std::uint64_t{anchor.col} + spill.cols - 1;
    const bool meets = anchor.row <= range.r1 && range.r0 <= r1 && anchor.col <= range.c1 &&
                       range.c0 <= c1;
    if (!meets) continue;
    const bool whole = range.r0 <= anchor.row && r1 <= range.r1 && range.c0 <= anchor.col &&
                       c1 <= range.c1;
    if (whole) continue;
    // The intersection is the anchor alone when the range starts at the
    // anchor and reaches no further into the area.
    const bool anchor_only = range.contains(anchor) &&
                             (range.r1 == anchor.row || spill.rows == 1) &&
                             (range.c1 == anchor.col || spill.cols == 1);
    if (!anchor_only) return std::unexpected(Error::of(Error::Kind::SpillPart));
  }
  return {};
}

}  // namespace model_sheet
