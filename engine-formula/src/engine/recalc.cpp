// Recalculation: which formulas run after a change, the passes over a
// schedule with the extra passes that spills and volatile formulas need, the
// laying out and clearing of spills, manual mode and batches.
#include <algorithm>
#include <limits>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"

namespace engine_formula {

namespace {

constexpr std::size_t kMaxExtraPasses = 16;
constexpr std::size_t kMaxVolatilePasses = 3;

void sort_unique(std::vector<CellCoord>& cells) {
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

std::uint32_t clamp_u32(std::size_t n) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// What one run carries from pass to pass.
struct Engine::RunState {
  std::vector<CellCoord> changed;
  std::optional<std::vector<CellCoord>> cycle;
  std::unordered_set<CellCoord> cyclic;
  // Cells whose spill state changed (new, freed) and anchors to try again:
  // their dependents need another pass.
  std::vector<CellCoord> spilled;
};

Recalc Engine::recalc(std::vector<CellCoord> changed) {
  if (!manual_) {
    changed.insert(changed.end(), volatile_.begin(), volatile_.end());
    return run(graph_.schedule(graph_.affected(changed)));
  }
  pending_.insert(changed.begin(), changed.end());
  std::erase_if(changed, [&](const CellCoord& c) { return !graph_.is_formula(c); });
  sort_unique(changed);
  // No cycle search in manual mode: an edited formula that reads itself runs
  // once with the values its precedents hold now.
  Schedule schedule;
  schedule.order = std::move(changed);
  return run(schedule);
}

Recalc Engine::run(const Schedule& schedule) {
  RunState state;
  state.changed = std::move(changed_);
  changed_.clear();
  state.cycle = schedule.cycle;
  state.cyclic.insert(schedule.cyclic.begin(), schedule.cyclic.end());

  PassReport last = eval_schedule(schedule.order, state);
  std::size_t passes = 0;
  std::size_t volatile_passes = 0;
  while (passes < kMaxExtraPasses) {
    if (!state.spilled.empty()) {
      const std::vector<CellCoord> spilled = std::move(state.spilled);
      state.spilled.clear();
      const Schedule next = graph_.schedule(graph_.affected(spilled));
      if (!state.cycle) state.cycle = next.cycle;
      state.cyclic.insert(next.cyclic.begin(), next.cyclic.end());
      last = eval_schedule(next.order, state);
    } else if (last.first_volatile && last.last_change && *last.last_change > *last.first_volatile &&
               volatile_passes < kMaxVolatilePasses) {
      // A volatile formula may have read a value that changed after it ran.
      const std::vector<CellCoord> roots(volatile_.begin(), volatile_.end());
      const Schedule next = graph_.schedule(graph_.affected(roots));
      state.cyclic.insert(next.cyclic.begin(), next.cyclic.end());
      last = eval_schedule(next.order, state);
      ++volatile_passes;
    } else {
      break;
    }
    ++passes;
  }

  sort_unique(state.changed);
  return Recalc{std::move(state.changed), std::move(state.cycle)};
}

Engine::PassReport Engine::eval_schedule(std::span<const CellCoord> order, RunState& state) {
  PassReport report;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const CellCoord c = order[i];
    Sheet* s = sheet_mut(c.sheet);
    if (!s) continue;
    // Pointers to map entries survive rehashing, and laying out or freeing
    // a spill never removes the anchor's own entry.
    Sheet::Entry* entry = s->find_entry(c.row, c.col);
    Value result;
    if (!state.cyclic.empty() && state.cyclic.contains(c)) {
      if (!entry) continue;
      result = Value::number(0);
    } else {
      const auto* f = entry ? entry->content.if_formula() : nullptr;
      if (!f) continue;
      const EvalContext ctx{*this, *registry_, clock_, c};
      result = eval::evaluate_formula(f->expr, ctx);
    }

    // The builders cap arrays; one past the cap never reaches the grid.
    if (const Array* a = result.if_array(); a && a->size() > kMaxArrayElements) {
      result = Value::from_error(ErrorKind::Num);
    }
    if (result.is_array()) {
      result = lay_out_spill(c, result, state);
    } else if (!s->spills().empty() && s->find_spill(c.row, c.col)) {
      graph_.set_spill(c, std::nullopt);
      const std::optional<Spill> old = s->take_spill(c.row, c.col);
      if (old && !old->blocked) {
        const std::vector<CellCoord> freed = s->free_spill(c, old->rows, old->cols, std::nullopt);
        note_freed(c.sheet, freed, state);
      }
    }

    if (!report.first_volatile && !volatile_.empty() && volatile_.contains(c)) {
      report.first_volatile = i;
    }
    if (!entry->value || !engine::same_value(*entry->value, result)) {
      state.changed.push_back(c);
      touch_column(c);
      report.last_change = i;
    }
    entry->value = std::move(result);
  }
  return report;
}

void Engine::note_freed(SheetId sheet_id, const std::vector<CellCoord>& freed, RunState& state) {
  if (freed.empty()) return;
  for (const CellCoord& c : freed) touch_column(c);
  const Sheet* s = sheet(sheet_id);
  const std::vector<CellCoord> waiting = s->blocked_over(sheet_id, freed);
  state.spilled.insert(state.spilled.end(), waiting.begin(), waiting.end());
  state.spilled.insert(state.spilled.end(), freed.begin(), freed.end());
  state.changed.insert(state.changed.end(), freed.begin(), freed.end());
}

namespace {

// Whether a content in the area, other than the anchor and cells already
// spilled from it, keeps the array from being laid out. Walks whichever is
// smaller: the stored cells or the cells of the area.
bool area_is_free(const Sheet& s, const CellCoord& anchor, std::uint64_t rows, std::uint64_t cols) {
  auto blocks = [&](std::uint32_t r, std::uint32_t c, const CellContent& content) {
    if (r == anchor.row && c == anchor.col) return false;
    const auto* sp = content.if_spilled();
    return !(sp && sp->anchor == anchor);
  };
  const std::uint64_t area = rows * cols;  // both within the grid here
  if (s.content_count() < area) {
    for (const auto& [key, entry] : s.contents()) {
      const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
      if (r < anchor.row || r - anchor.row >= rows || c < anchor.col || c - anchor.col >= cols) {
        continue;
      }
      if (blocks(r, c, entry.content)) return false;
    }
    return true;
  }
  for (std::uint64_t i = 0; i < rows; ++i) {
    for (std::uint64_t j = 0; j < cols; ++j) {
      const auto r = static_cast<std::uint32_t>(anchor.row + i);
      const auto c = static_cast<std::uint32_t>(anchor.col + j);
      const CellContent* content = s.find_content(r, c);
      if (content && blocks(r, c, *content)) return false;
    }
  }
  return true;
}

}  // namespace

Value Engine::lay_out_spill(const CellCoord& anchor, const Value& array_value, RunState& state) {
  Sheet& s = sheets_[anchor.sheet.id];
  const Array& array = *array_value.if_array();
  const std::uint32_t rows = clamp_u32(array.rows());
  const std::uint32_t cols = clamp_u32(array.cols());
  const bool fits = std::uint64_t{anchor.row} + rows <= MAX_ROWS &&
                    std::uint64_t{anchor.col} + cols <= MAX_COLS &&
                    area_is_free(s, anchor, rows, cols);

  if (const Spill* old = s.find_spill(anchor.row, anchor.col); old && !old->blocked) {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> kept;
    if (fits) kept = std::pair<std::uint64_t, std::uint64_t>{rows, cols};
    const std::vector<CellCoord> freed = s.free_spill(anchor, old->rows, old->cols, kept);
    note_freed(anchor.sheet, freed, state);
  }
  s.put_spill(anchor.row, anchor.col, Spill{rows, cols, !fits});

  if (!fits) {
    graph_.set_spill(anchor, std::nullopt);
    return Value::from_error(ErrorKind::Spill);
  }

  const std::vector<Value>& data = array.data();
  for (std::size_t k = 1; k < data.size(); ++k) {
    const auto r = static_cast<std::uint32_t>(anchor.row + k / cols);
    const auto c = static_cast<std::uint32_t>(anchor.col + k % cols);
    const CellCoord cell{anchor.sheet, r, c};
    Sheet::Entry* entry = s.find_entry(r, c);
    if (!entry) {
      s.put_content(r, c, CellContent::spilled(anchor));
      s.put_value(r, c, data[k]);
      state.spilled.push_back(cell);
      state.changed.push_back(cell);
      touch_column(cell);
      continue;
    }
    if (!entry->value || !engine::same_value(*entry->value, data[k])) {
      state.changed.push_back(cell);
      touch_column(cell);
      entry->value = data[k];
    }
  }
  graph_.set_spill(anchor, RangeRef(anchor.sheet, anchor.row, anchor.col, anchor.row + rows - 1,
                                    anchor.col + cols - 1));
  return array.top_left();
}

std::vector<CellCoord> Engine::clear_spill(const CellCoord& anchor) {
  Sheet* s = sheet_mut(anchor.sheet);
  if (!s) return {};
  graph_.set_spill(anchor, std::nullopt);
  const std::optional<Spill> old = s->take_spill(anchor.row, anchor.col);
  if (!old || old->blocked) return {};
  std::vector<CellCoord> freed = s->free_spill(anchor, old->rows, old->cols, std::nullopt);
  for (const CellCoord& c : freed) touch_column(c);
  changed_.insert(changed_.end(), freed.begin(), freed.end());
  return freed;
}

Recalc Engine::calculate_now() {
  std::vector<CellCoord> cells(pending_.begin(), pending_.end());
  pending_.clear();
  sort_unique(cells);
  const bool was_manual = manual_;
  manual_ = false;
  Recalc r = recalc(std::move(cells));
  manual_ = was_manual;
  return r;
}

Recalc Engine::calculate_sheet(SheetId sheet_id) {
  std::vector<CellCoord> cells(pending_.begin(), pending_.end());
  pending_.clear();
  cells.insert(cells.end(), volatile_.begin(), volatile_.end());
  sort_unique(cells);
  const Schedule full = graph_.schedule(graph_.affected(cells));

  Schedule own;
  for (const CellCoord& c : full.order) {
    if (c.sheet == sheet_id) {
      own.order.push_back(c);
    } else {
      pending_.insert(c);
    }
  }
  for (const CellCoord& c : cells) {
    if (c.sheet != sheet_id && !volatile_.contains(c)) pending_.insert(c);
  }
  if (full.cycle && std::all_of(full.cycle->begin(), full.cycle->end(),
                                [&](const CellCoord& c) { return c.sheet == sheet_id; })) {
    own.cycle = full.cycle;
  }
  for (const CellCoord& c : full.cyclic) {
    if (c.sheet == sheet_id) own.cyclic.push_back(c);
  }
  return run(own);
}

Recalc Engine::recalc_all() { return run(graph_.full_schedule()); }

std::optional<std::vector<CellCoord>> Engine::cycle_through(std::span<const CellCoord> cells) const {
  return graph_.schedule(graph_.affected(cells)).cycle;
}

Recalc Engine::set_manual(bool manual) {
  const bool was = manual_;
  manual_ = manual;
  if (was && !manual) return calculate_now();
  return Recalc{};
}

std::vector<CellCoord> Engine::pending() const {
  std::vector<CellCoord> cells(pending_.begin(), pending_.end());
  std::sort(cells.begin(), cells.end());
  return cells;
}

void Engine::begin_batch() {
  if (!batch_) batch_.emplace();
}

Recalc Engine::end_batch() {
  std::vector<CellCoord> cells;
  if (batch_) cells = std::move(*batch_);
  batch_.reset();
  if (visibility_changed_) {
    visibility_changed_ = false;
    const std::vector<CellCoord> readers = row_visibility_cells();
    cells.insert(cells.end(), readers.begin(), readers.end());
  }
  return recalc(std::move(cells));
}

std::optional<Spill> Engine::spill(const CellCoord& anchor) const {
  const Sheet* s = sheet(anchor.sheet);
  const Spill* sp = s ? s->find_spill(anchor.row, anchor.col) : nullptr;
  if (!sp) return std::nullopt;
  return *sp;
}

std::vector<std::pair<CellCoord, Spill>> Engine::spills(SheetId id) const {
  std::vector<std::pair<CellCoord, Spill>> out;
  const Sheet* s = sheet(id);
  if (!s) return out;
  for (const auto& [key, sp] : s->spills()) {
    out.emplace_back(CellCoord{id, engine::key_row(key), engine::key_col(key)}, sp);
  }
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::optional<RangeRef> Engine::spill_range(const CellCoord& anchor) const {
  const std::optional<Spill> sp = spill(anchor);
  if (!sp || sp->blocked) return std::nullopt;
  return RangeRef(anchor.sheet, anchor.row, anchor.col, anchor.row + sp->rows - 1,
                  anchor.col + sp->cols - 1);
}

std::optional<CellCoord> Engine::spill_anchor(const CellCoord& cell) const {
  const auto* sp = content(cell).if_spilled();
  if (!sp) return std::nullopt;
  return sp->anchor;
}

}  // namespace engine_formula
