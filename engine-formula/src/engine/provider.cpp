// Row visibility, pivot data, and the engine's answers as the evaluator's
// CellProvider.
#include <algorithm>
#include <array>
#include <atomic>

#include "engine/column_views.h"
#include "engine/line_log.h"
#include "engine_formula/engine/engine.h"

namespace engine_formula {

std::expected<Recalc, EngineError> Engine::set_row_hidden(SheetId id, std::uint32_t row,
                                                          std::optional<RowHidden> state) {
  Sheet* s = sheet_mut(id);
  if (!s || !s->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  if (row >= MAX_ROWS) return std::unexpected(EngineError{EngineError::OutOfRange{}});
  const std::optional<RowHidden> earlier = s->set_row_hidden(row, state);
  if (earlier == state) return Recalc{};
  if (batch_) {
    visibility_changed_ = true;
    return Recalc{};
  }
  return recalc(row_visibility_cells());
}

std::expected<Recalc, EngineError> Engine::set_rows_hidden(SheetId id, std::uint32_t first, std::uint32_t last,
                                                           std::optional<RowHidden> state) {
  Sheet* s = sheet_mut(id);
  if (!s || !s->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  if (first > last || last >= MAX_ROWS) return std::unexpected(EngineError{EngineError::OutOfRange{}});
  if (!s->set_rows_hidden(first, last, state)) return Recalc{};
  if (batch_) {
    visibility_changed_ = true;
    return Recalc{};
  }
  return recalc(row_visibility_cells());
}

std::vector<CellCoord> Engine::row_visibility_cells() const {
  std::vector<CellCoord> cells(visibility_readers_.begin(), visibility_readers_.end());
  std::sort(cells.begin(), cells.end());
  return cells;
}

void Engine::set_pivot_data(SheetId id, std::vector<PivotData> pivots) {
  if (pivots.empty()) {
    pivots_.erase(id);
  } else {
    pivots_.insert_or_assign(id, std::move(pivots));
  }
}

std::optional<UsedRange> Engine::used_range(SheetId id) const {
  if (watch_ && reads_dropped()) return std::nullopt;
  const Sheet* s = sheet(id);
  return s ? s->used() : std::nullopt;
}

std::optional<RowHidden> Engine::row_hidden(SheetId id, std::uint32_t row) const {
  const Sheet* s = sheet(id);
  return s ? s->row_hidden(row) : std::nullopt;
}

bool Engine::is_subtotal_cell(const CellCoord& cell) const {
  return visibility_readers_.contains(cell);
}

std::optional<Extent> Engine::spill_extent(const CellCoord& anchor) const {
  const Sheet* s = sheet(anchor.sheet);
  if (!s || !s->content(anchor.row, anchor.col).is_formula()) return std::nullopt;
  const Spill* sp = s->find_spill(anchor.row, anchor.col);
  if (!sp) return Extent{1, 1};
  if (sp->blocked) return std::nullopt;
  return Extent{sp->rows, sp->cols};
}

std::optional<std::vector<std::string>> Engine::sheet_span(std::optional<std::string_view> first,
                                                           std::string_view last) const {
  return engine::span_names(sheets_, sheet_order_, first.value_or(last), last);
}

std::optional<std::expected<RangeRef, ErrorKind>> Engine::structured_ref(
    const StructRef& ref, const CellCoord& formula_cell) const {
  const TableDef* t = nullptr;
  if (ref.table) {
    t = structured::find_table(tables_, *ref.table);
  } else {
    for (const TableDef& d : tables_) {
      if (d.sheet == formula_cell.sheet && formula_cell.row >= d.top &&
          formula_cell.row <= d.bottom && formula_cell.col >= d.left &&
          formula_cell.col <= d.right) {
        t = &d;
        break;
      }
    }
  }
  if (!t) return std::nullopt;
  return t->resolve(ref, formula_cell);
}

std::optional<Value> Engine::pivot_data(const CellCoord& cell, std::string_view data_field,
                                        std::span<const PivotPair> pairs) const {
  auto it = pivots_.find(cell.sheet);
  if (it == pivots_.end()) return std::nullopt;
  for (const PivotData& p : it->second) {
    if (p.area_contains(cell.row, cell.col)) return p.lookup(data_field, pairs);
  }
  return std::nullopt;
}

std::optional<CellCoord> Engine::next_stored(const RangeRef& range, const CellCoord& from) const {
  if (watch_ && reads_dropped()) return std::nullopt;
  const Sheet* s = sheet(range.sheet);
  if (!s || from.sheet != range.sheet || !range.contains(from)) return std::nullopt;
  const auto at = s->next_stored(range, from);
  if (!at) return std::nullopt;
  return CellCoord{range.sheet, at->first, at->second};
}

std::size_t Engine::read_stored(const RangeRef& range, CellCoord& from,
                                std::span<StoredValue> out) const {
  const Sheet* s = sheet(range.sheet);
  // Watched reads are seen one by one, never ahead of the evaluation (it may
  // stop at an error); spilled values live in their blocks.
  if (watch_) return CellProvider::read_stored(range, from, out.first(std::min<std::size_t>(out.size(), 1)));
  if (s && s->has_laid_spills()) return CellProvider::read_stored(range, from, out);
  if (!s || !range.contains(from)) return 0;
  if (range.c0 == range.c1 && range.row_count() >= engine::ColumnViews::kMinRows) {
    if (const std::vector<const Value*>* rows = column_view(*s, range.sheet, range.c0)) {
      const std::uint32_t end =
          rows->empty() ? 0 : std::min<std::uint32_t>(range.r1, static_cast<std::uint32_t>(rows->size() - 1));
      std::uint32_t r = from.row;
      std::size_t n = 0;
      for (; !rows->empty() && r <= end && n < out.size(); ++r) {
        if (const Value* v = (*rows)[r]) out[n++] = StoredValue{r, range.c0, v};
      }
      // Past the view's last row the column holds nothing.
      if (rows->empty() || r > end) r = range.r1 + 1;
      from = CellCoord{range.sheet, r, range.c0};
      return n;
    }
  }
  return s->read_stored(range, from, out);
}

const std::vector<const Value*>* Engine::column_view(const Sheet& s, SheetId id,
                                                     std::uint32_t col) const {
  const std::optional<std::uint64_t> stamp = column_stamp(id, col);
  if (!stamp) return nullptr;
  if (!column_views_) column_views_ = std::make_unique<engine::ColumnViews>();
  engine::ColumnViews& kept = *column_views_;
  auto read = [&](std::uint32_t row) -> const Value* {
    const Sheet::Entry* e = s.find_entry(row, col);
    return e ? e->shown() : nullptr;
  };
  engine::ColumnView* view = nullptr;
  for (engine::ColumnView& v : kept.views) {
    if (v.sheet == id && v.col == col) view = &v;
  }
  if (view && view->stamp != *stamp) {
    // Brought up to date through the cells written since, when they are
    // known and lie inside the view; else made again.
    const auto written = engine::line_log::column_writes(this, id, col, view->stamp, *stamp);
    bool followed = written.has_value();
    if (followed) {
      for (const std::uint32_t row : *written) {
        if (row >= view->rows.size()) {
          followed = false;
          break;
        }
        view->rows[row] = read(row);
      }
    }
    if (followed) {
      view->stamp = *stamp;
    } else {
      view->rows.clear();
      view->stamp = 0;
    }
  }
  if (!view || view->stamp != *stamp) {
    // Only a dense column gets a view: at least a quarter of its rows up to
    // the sheet's last one hold a cell.
    const std::optional<UsedRange> used = s.used();
    if (!used || used->last_row + 1 < engine::ColumnViews::kMinRows ||
        std::uint64_t{s.entries_in_col(col)} * 4 < std::uint64_t{used->last_row} + 1) {
      return nullptr;
    }
    if (!view) {
      if (kept.views.size() >= engine::ColumnViews::kKept) {
        view = &*std::min_element(kept.views.begin(), kept.views.end(),
                                  [](const auto& a, const auto& b) { return a.last_use < b.last_use; });
      } else {
        view = &kept.views.emplace_back();
      }
    }
    view->sheet = id;
    view->col = col;
    view->rows.assign(std::size_t{used->last_row} + 1, nullptr);
    const RangeRef column(id, 0, col, used->last_row, col);
    CellCoord at = column.top_left();
    std::array<StoredValue, 256> chunk;
    while (const std::size_t n = column.contains(at) ? s.read_stored(column, at, chunk) : 0) {
      for (std::size_t i = 0; i < n; ++i) view->rows[chunk[i].row] = chunk[i].value;
    }
    view->stamp = *stamp;
  }
  view->last_use = ++kept.clock;
  return &view->rows;
}

namespace {
// Process-wide, so that no two engines (nor one engine before and after a
// move or at a reused address) ever hand out the same stamp.
std::atomic<std::uint64_t> g_next_stamp{1};
// Each thread takes stamps from the counter a block at a time and hands them
// out one by one: no stamp is handed out twice, and an edit that changes a
// hundred thousand values pays no atomic operation per value.
constexpr std::uint64_t kStampBlock = 4096;
struct StampBlock {
  std::uint64_t next = 0;
  std::uint64_t end = 0;
};
thread_local StampBlock t_stamps;
std::uint64_t new_stamp() noexcept {
  StampBlock& b = t_stamps;
  if (b.next == b.end) {
    b.next = g_next_stamp.fetch_add(kStampBlock, std::memory_order_relaxed);
    b.end = b.next + kStampBlock;
  }
  return b.next++;
}
}  // namespace

std::optional<std::uint64_t> Engine::column_stamp(SheetId sheet, std::uint32_t col) const {
  // Not stamped yet (set at construction), or changes of the open batch not
  // stamped yet: no stamp, so nothing is cached on a stale one.
  // Nor while reads are watched: a cached index would hide them.
  if (base_stamp_ == 0 || batch_lines_.touched || watch_) return std::nullopt;
  stamps_unseen_ = false;
  const std::uint64_t own = column_stamps_.get(sheet, col);
  return own != 0 ? own : base_stamp_;
}

std::optional<std::uint64_t> Engine::row_stamp(SheetId sheet, std::uint32_t row) const {
  if (base_stamp_ == 0 || batch_lines_.touched || watch_) return std::nullopt;
  stamps_unseen_ = false;
  const std::uint64_t own = row_stamps_.get(sheet, row);
  return own != 0 ? own : base_stamp_;
}

void Engine::touch_column(const CellCoord& cell) {
  if (batch_) {
    // A batch stamps its lines once, at its end: a load of a million cells
    // would otherwise write two stamp entries per cell.
    BatchLines& b = batch_lines_;
    b.touched = true;
    if (b.all) return;
    const std::uint64_t col = engine::LineStamps::key(cell.sheet, cell.col);
    const std::uint64_t row = engine::LineStamps::key(cell.sheet, cell.row);
    if (b.cols.empty() || b.cols.back() != col) b.cols.push_back(col);
    if (b.rows.empty() || b.rows.back() != row) b.rows.push_back(row);
    if (b.cols.size() + b.rows.size() > kBatchLines) {
      for (std::vector<std::uint64_t>* v : {&b.cols, &b.rows}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
      }
      // Past this many distinct lines, stamping everything anew is cheaper
      // than stamping each.
      if (b.cols.size() + b.rows.size() > kBatchLines / 2) {
        b.all = true;
        b.cols = {};
        b.rows = {};
      }
    }
    return;
  }
  if (stamps_unseen_) return;
  // One stamp for both lines: stamps only need to be new, not distinct.
  const std::uint64_t stamp = new_stamp();
  std::uint64_t& col = column_stamps_.at(cell.sheet, cell.col);
  std::uint64_t& row = row_stamps_.at(cell.sheet, cell.row);
  // Noted with the stamps it moves the lines from, so that an index over a
  // line can follow the few cells written since it was built.
  engine::line_log::note(this, cell, col != 0 ? col : base_stamp_, row != 0 ? row : base_stamp_,
                         stamp);
  col = stamp;
  row = stamp;
}

void Engine::stamp_batch_lines() {
  BatchLines b = std::move(batch_lines_);
  batch_lines_ = BatchLines{};
  if (!b.touched) return;
  if (b.all) {
    touch_all_columns();
    return;
  }
  const std::uint64_t stamp = new_stamp();
  for (const std::uint64_t key : b.cols) column_stamps_.at(key) = stamp;
  for (const std::uint64_t key : b.rows) row_stamps_.at(key) = stamp;
}

void Engine::touch_all_columns() {
  column_stamps_.clear();
  row_stamps_.clear();
  base_stamp_ = new_stamp();
  stamps_unseen_ = true;
}

}  // namespace engine_formula
