// Recalculation: which formulas run after a change, the passes over a
// schedule with the extra passes that spills and volatile formulas need, the
// laying out and clearing of spills, manual mode and batches.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/graph/dependency_graph.h"
#include "eval/range_memo.h"
#include "graph/sort_cells.h"

namespace engine_formula {

namespace {

constexpr std::size_t kMaxExtraPasses = 16;
constexpr std::size_t kMaxVolatilePasses = 3;
// From this many changed cells on, a recalculation checks whether they hold
// every formula.
constexpr std::size_t kWholeGraphList = 4096;
// Up to this many roots a cell edit follows changed values from them; the
// reads it may walk up through to be sure a formula's inputs have settled
// (and the looks at formulas that must still wait), before it gives up and
// schedules every dependent instead.
constexpr std::size_t kFollowedRoots = 64;
constexpr std::size_t kFollowSteps = std::size_t{1} << 15;
// Past this many formulas run, the change is a wide one: the schedule, built
// once, orders it faster than the walk, which pays hash probes per formula.
constexpr std::size_t kFollowedCells = 2048;

using graph::sort_unique_cells;

std::uint32_t clamp_u32(std::size_t n) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// The columns and rows of one sheet that some changed cell lies in, each
// stamped once however many of its cells changed. Cells come row by row.
class LineMarks {
 public:
  void mark(std::uint32_t row, std::uint32_t col) {
    cols_[col / 64] |= std::uint64_t{1} << (col % 64);
    if (rows_.empty() || rows_.back() != row) rows_.push_back(row);
  }
  // Calls f with one cell of every marked column and of every marked row.
  template <class F>
  void for_each(F&& f) const {
    if (rows_.empty()) return;
    for (std::uint32_t w = 0; w < cols_.size(); ++w) {
      for (std::uint64_t b = cols_[w]; b != 0; b &= b - 1) {
        f(rows_.front(), w * 64 + static_cast<std::uint32_t>(std::countr_zero(b)));
      }
    }
    std::uint32_t any_col = 0;
    while (cols_[any_col / 64] == 0) any_col += 64;
    any_col += static_cast<std::uint32_t>(std::countr_zero(cols_[any_col / 64]));
    for (const std::uint32_t r : rows_) f(r, any_col);
  }

 private:
  std::array<std::uint64_t, MAX_COLS / 64> cols_{};
  std::vector<std::uint32_t> rows_;
};

engine::Rect rect_of(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols) {
  return engine::Rect{anchor.row, anchor.col, anchor.row + rows - 1, anchor.col + cols - 1};
}

RangeRef range_of(SheetId sheet, const engine::Rect& r) {
  return RangeRef(sheet, r.r0, r.c0, r.r1, r.c1);
}

// The precedent reads some cell of the set.
bool reads(const Precedent& p, SheetId sheet, const engine::SpillCells& cells) {
  if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
    return c->cell.sheet == sheet &&
           cells.meets(engine::Rect{c->cell.row, c->cell.col, c->cell.row, c->cell.col});
  }
  if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
    return r->range.sheet == sheet &&
           cells.meets(engine::Rect{r->range.r0, r->range.c0, r->range.r1, r->range.c1});
  }
  return false;
}

// A spill laid out over cells that were free, in the run that laid it: its
// cells are listed as changed only if it still stands when the run ends. A
// spill found reading itself is laid and freed again within one run, and
// the cells it covered meanwhile are as the run found them.
struct FreshSpill {
  CellCoord anchor;
  engine::Rect area;
};

// Calls f with one cell of every row and of every column of the rectangle.
template <class F>
void for_each_line(const engine::Rect& r, F&& f) {
  for (std::uint32_t c = r.c0;; ++c) {
    f(r.r0, c);
    if (c == r.c1) break;
  }
  for (std::uint32_t row = r.r0;; ++row) {
    f(row, r.c0);
    if (row == r.r1) break;
  }
}

// Stamps the lines of an area (a spill laid or freed): `one` for each row
// and column, or, outside a batch (which stamps its lines at its end) and
// past half a batch's worth of lines, `all` once in their place. A spill down
// a million rows would write a stamp entry per row, where new stamps for
// every line say the same of these lines and more of the others, which only
// costs the readers of those a fresh look.
template <class One, class All>
void stamp_lines(const engine::Rect& area, bool in_batch, std::size_t batch_lines, One&& one, All&& all) {
  if (!in_batch && area.rows() + area.cols() > batch_lines / 2) {
    all();
    return;
  }
  for_each_line(area, one);
}

}  // namespace

// The shape check the evaluator asks before it builds an array result: the
// same test laying out makes.
class Engine::SpillShapeCheck final : public eval::ResultShapeCheck {
 public:
  SpillShapeCheck(const Sheet& sheet, const CellCoord& anchor) : sheet_(sheet), anchor_(anchor) {}
  bool fits(std::uint64_t rows, std::uint64_t cols) const override {
    return spill_fits(sheet_, anchor_, clamp_u32(rows), clamp_u32(cols));
  }

 private:
  const Sheet& sheet_;
  CellCoord anchor_;
};

bool Engine::spill_fits(const Sheet& s, const CellCoord& anchor, std::uint32_t rows,
                        std::uint32_t cols) {
  return std::uint64_t{anchor.row} + rows <= MAX_ROWS &&
         std::uint64_t{anchor.col} + cols <= MAX_COLS &&
         s.area_free(anchor.row, anchor.col, rows, cols);
}

std::vector<CellCoord> Engine::spill_readers(const CellCoord& anchor,
                                             const engine::SpillCells& cells) {
  // With the set's bounding area recorded as the anchor's spill, the graph's
  // dependents of the anchor are every formula that reads the area (and the
  // readers of the anchor itself); those reading a cell of the set stay.
  const std::optional<RangeRef> saved = graph_.spill_area(anchor);
  graph_.set_spill(anchor, range_of(anchor.sheet, cells.area));
  std::vector<CellCoord> found = graph_.direct_dependents(anchor);
  graph_.set_spill(anchor, saved);
  std::erase_if(found, [&](const CellCoord& f) {
    const auto list = graph_.precedent_list(f);
    return !list || std::none_of(list->begin(), list->end(), [&](const Precedent& p) {
      return reads(p, anchor.sheet, cells);
    });
  });
  // One cell of the set itself, which adds nothing to what is recalculated:
  // the list is empty only when the set is, and a pass runs exactly when it
  // would run for the cells.
  if (const auto cell = cells.first()) found.push_back(CellCoord{anchor.sheet, cell->first, cell->second});
  return found;
}

void Engine::list_cells(const CellCoord& anchor, const engine::SpillCells& cells,
                        std::vector<CellCoord>& out) {
  LineMarks touched;
  cells.for_each([&](std::uint32_t r, std::uint32_t c) {
    out.push_back(CellCoord{anchor.sheet, r, c});
    touched.mark(r, c);
  });
  touched.for_each(
      [&](std::uint32_t r, std::uint32_t c) { touch_column(CellCoord{anchor.sheet, r, c}); });
}

// What one run carries from pass to pass.
struct Engine::RunState {
  std::vector<CellCoord> changed;
  std::optional<std::vector<CellCoord>> cycle;
  std::unordered_set<CellCoord> cyclic;
  // Cells of cyclic found on a real cycle through a spill they laid out.
  std::unordered_set<CellCoord> circular;
  // Cells whose spill state changed (new, freed) and anchors to try again:
  // their dependents need another pass.
  std::vector<CellCoord> spilled;
  // Range results shared by the run's formulas, forgotten when it ends.
  eval::range_memo::Scope memo;
  // The formulas still waiting when follow_changes stopped because the
  // change is a wide one: everything left to compute lies downstream of
  // them (what it ran read only settled cells, and no cell above those can
  // join the wait later).
  std::vector<CellCoord> rest;
  // Spills laid over free cells during the run and not listed yet.
  std::vector<FreshSpill> laid_fresh;
};

void Engine::release_held(std::span<const CellCoord> changed) {
  if (changed.empty()) return;
  for (const CellCoord& c : graph_.schedule_affected(changed).order) {
    Sheet* s = sheet_mut(c.sheet);
    Sheet::Entry* entry = s ? s->find_entry(c.row, c.col) : nullptr;
    CellContent::StoredFormula* f = entry ? entry->content.stored_formula() : nullptr;
    if (f && f->holds_result()) f->set_holds_result(false);
  }
}

Recalc Engine::recalc(std::vector<CellCoord> changed, bool cell_edit) {
  const std::optional<EditedConstant> edit = std::exchange(edited_, std::nullopt);
  // Before the volatile formulas join the roots: they change on every run
  // and release nothing.
  if (holds_results_) release_held(changed);
  if (!manual_ && cell_edit && volatile_.empty() && !cycles_seen_ &&
      changed.size() <= kFollowedRoots) {
    // One constant edited: the lookups sure to keep their answers stay out.
    if (edit && !general_paths_ && changed.size() == 1 && changed.front() == edit->cell) {
      if (std::optional<std::vector<CellCoord>> readers = readers_to_run(*edit)) {
        changed = std::move(*readers);
      }
    }
    RunState state;
    state.changed = std::move(changed_);
    changed_.clear();
    PassReport first;
    if (!follow_changes(changed, state, first)) {
      // A wide change goes on from where the walk stopped, so that the
      // formulas it ran are not run again; with a cycle among the rest the
      // whole edit is scheduled, which reports the cycle as it always has.
      // The general paths schedule the whole edit, which checking the two
      // against each other relies on.
      if (general_paths_) state.rest.clear();
      Schedule schedule;
      if (!state.rest.empty()) schedule = graph_.schedule_affected(state.rest);
      if (state.rest.empty() || !schedule.cyclic.empty()) {
        schedule = graph_.schedule_affected(changed);
      }
      state.rest = {};
      note_cycles(schedule);
      state.cyclic.insert(schedule.cyclic.begin(), schedule.cyclic.end());
      first = eval_schedule(schedule.order, state, places_of_nodes(schedule), schedule.kept_nodes.data());
    }
    return finish_run(state, first);
  }
  if (!manual_) {
    changed.insert(changed.end(), volatile_.begin(), volatile_.end());
    // A load that stored every formula itself affects exactly every formula
    // (the set of all formulas is closed under dependents): counted on the
    // list, that skips walking the dependents of a million constants.
    if (changed.size() >= kWholeGraphList && changed.size() >= graph_.formula_count()) {
      sort_unique_cells(changed);
      // Both lists sorted: one merge walk tells whether every formula is
      // listed, where a lookup per listed cell would probe the graph a
      // million times; the list of every formula is the schedule's input.
      std::vector<CellCoord> all = graph_.formula_cells();
      if (std::includes(changed.begin(), changed.end(), all.begin(), all.end())) {
        return run(graph_.full_schedule());
      }
    }
    return run(graph_.schedule_affected(changed));
  }
  pending_.insert(changed.begin(), changed.end());
  std::erase_if(changed, [&](const CellCoord& c) { return !graph_.is_formula(c); });
  sort_unique_cells(changed);
  // No cycle search in manual mode: an edited formula that reads itself runs
  // once with the values its precedents hold now.
  Schedule schedule;
  schedule.order = std::move(changed);
  return run(schedule);
}

Recalc Engine::run(const Schedule& schedule, const std::uint32_t* places) {
  RunState state;
  state.changed = std::move(changed_);
  changed_.clear();
  note_cycles(schedule);
  state.cyclic.insert(schedule.cyclic.begin(), schedule.cyclic.end());
  const std::uint32_t* nodes = nullptr;
  if (!places && (places = places_of_nodes(schedule))) nodes = schedule.kept_nodes.data();
  return finish_run(state, eval_schedule(schedule.order, state, places, nodes));
}

Recalc Engine::finish_run(RunState& state, PassReport last) {
  std::size_t passes = 0;
  std::size_t volatile_passes = 0;
  while (passes < kMaxExtraPasses) {
    note_extents(state);
    if (!state.spilled.empty()) {
      const std::vector<CellCoord> spilled = std::move(state.spilled);
      state.spilled.clear();
      const Schedule next = graph_.schedule_affected(spilled);
      note_cycles(next);
      state.cyclic.insert(next.cyclic.begin(), next.cyclic.end());
      last = eval_schedule(next.order, state);
    } else if (last.first_volatile && last.last_change && *last.last_change > *last.first_volatile &&
               volatile_passes < kMaxVolatilePasses) {
      // A volatile formula may have read a value that changed after it ran.
      const std::vector<CellCoord> roots(volatile_.begin(), volatile_.end());
      const Schedule next = graph_.schedule_affected(roots);
      note_cycles(next);
      state.cyclic.insert(next.cyclic.begin(), next.cyclic.end());
      last = eval_schedule(next.order, state);
      ++volatile_passes;
    } else {
      break;
    }
    ++passes;
  }

  list_standing_spills(state);
  sort_unique_cells(state.changed);
  return Recalc{std::move(state.changed), std::move(state.cycle)};
}

void Engine::note_extents(RunState& state) {
  if (seen_used_.size() < sheets_.size()) seen_used_.resize(sheets_.size());
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const std::optional<UsedRange> now = sheets_[i].removed ? std::nullopt : sheets_[i].used();
    const std::optional<UsedRange> was = seen_used_[i];
    if (now == was) continue;
    seen_used_[i] = now;
    const bool rows = (now ? now->last_row : 0) != (was ? was->last_row : 0) || !now || !was;
    const bool cols = (now ? now->last_col : 0) != (was ? was->last_col : 0) || !now || !was;
    const SheetId id{static_cast<std::uint32_t>(i)};
    std::vector<CellCoord> readers = graph_.extent_readers(id, rows, cols);
    if (readers.empty()) continue;
    if (manual_) {
      pending_.insert(readers.begin(), readers.end());
    } else {
      state.spilled.insert(state.spilled.end(), readers.begin(), readers.end());
    }
  }
}

// The formula cells of a static cycle that a pass has not settled yet,
// and the first of them read by the evaluation in progress. A cell is on a
// real circular reference only when evaluating it reads such a cell that
// waits on it; a branch never taken or an argument read only for its address
// makes no cycle.
struct Engine::CycleWatch {
  std::unordered_set<CellCoord> open;
  std::optional<CellCoord> blocked;
  // The read that blocked was of a cell in the blocking anchor's spill.
  bool through_spill = false;
  // Off while a cell outside the cycle runs.
  bool active = true;
  // A trial run's results, read in place of the stored values.
  std::unordered_map<CellCoord, Value>* tried = nullptr;
};

const Value* Engine::watch_read(const CellCoord& cell) const {
  const Value* tried = nullptr;
  if (watch_->tried) {
    auto it = watch_->tried->find(cell);
    if (it != watch_->tried->end()) tried = &it->second;
  }
  // A watched run that has waited is run again once what it waits for has
  // settled: the rest of what it reads cannot change its fate, and a far
  // cell that widened a whole-row read would otherwise have it build the
  // whole array a second time only to drop it.
  static const Value kDropped;
  if (reads_dropped()) return &kDropped;
  if (!watch_->active || watch_->open.empty()) return tried;
  CellCoord owner = cell;
  if (!watch_->open.contains(owner)) {
    const auto* spilled = content(cell).if_spilled();
    if (!spilled || !watch_->open.contains(spilled->anchor)) return tried;
    owner = spilled->anchor;
    watch_->through_spill = true;
  }
  watch_->blocked = owner;
  return tried;
}

bool Engine::reads_dropped() const noexcept {
  return watch_ && watch_->active && watch_->blocked;
}

template <class Settle, class Close>
void Engine::settle_cycle(const CellCoord& start, CycleWatch& watch, Settle&& settle,
                          Close&& close) const {
  // Each cell is evaluated with its reads watched; one that reads an
  // unsettled cell waits for it (a stack, not recursion), and a cell read
  // again while it waits closes a real cycle.
  std::vector<CellCoord> stack{start};
  bool spill_link = false;  // some cell of the stack waits on a spill
  CycleWatch* const outer = watch_;
  watch.active = true;
  while (!stack.empty()) {
    const CellCoord x = stack.back();
    if (!watch.open.contains(x)) {
      stack.pop_back();
      continue;
    }
    watch.blocked.reset();
    watch.through_spill = false;
    watch_ = &watch;
    std::optional<Computed> out = compute_cell(x);
    watch_ = outer;
    if (!watch.blocked) {
      watch.open.erase(x);
      stack.pop_back();
      if (out) settle(x, std::move(*out));
      continue;
    }
    const CellCoord y = *watch.blocked;
    spill_link = spill_link || watch.through_spill;
    auto on = std::find(stack.begin(), stack.end(), y);
    if (on == stack.end()) {
      stack.push_back(y);
      continue;
    }
    // Each cell from y up reads the next; the last reads y.
    std::vector<CellCoord> chain(on, stack.end());
    stack.erase(on, stack.end());
    for (const CellCoord& z : chain) watch.open.erase(z);
    if (close(std::move(chain), spill_link)) return;
  }
}

// Forgets the formula a pass evaluated last when the pass ends, however it
// ends: outside a pass an entry may be erased.
class Engine::RecentScope {
 public:
  explicit RecentScope(Engine& engine) noexcept : engine_(engine) {
    engine_.recent_entry_ = nullptr;
    engine_.begin_pass_number();
  }
  RecentScope(const RecentScope&) = delete;
  RecentScope& operator=(const RecentScope&) = delete;
  ~RecentScope() {
    engine_.recent_entry_ = nullptr;
    engine_.begin_pass_number();
  }

 private:
  Engine& engine_;
};

namespace {
// How many formulas ahead of the one running eval_schedule starts the
// lookup of a formula's cell: far enough for the fetch to arrive, near
// enough to stay in the cache.
constexpr std::size_t kPrefetchAhead = 12;
// The entries found ahead, by place in the order modulo the ring: the one
// find of each formula's entry serves the later fetches and the run itself.
constexpr std::size_t kFoundRing = 8;
// From this many formulas on, a pass keeps the entries it stored where its
// formulas look for the cells they read.
constexpr std::size_t kPassEntriesFrom = 64;
static_assert(kFoundRing > kPrefetchAhead / 2 && std::has_single_bit(kFoundRing));
}  // namespace

const std::uint32_t* Engine::kept_places(std::span<const CellCoord> order) {
  KeptPlaces& k = kept_places_;
  const std::uint64_t stamp = graph_.full_order_stamp();
  if (stamp == 0) {
    k = KeptPlaces{};
    return nullptr;
  }
  const bool same = k.order == stamp && k.places.size() == order.size() &&
                    k.eras.size() == sheets_.size() &&
                    std::equal(k.eras.begin(), k.eras.end(), sheets_.begin(),
                               [](std::uint64_t era, const Sheet& s) { return era == s.entries_era(); });
  if (same) return k.places.data();
  k.order = stamp;
  k.places.resize(order.size());
  SheetId id{0};
  const Sheet* s = sheet(id);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const CellCoord& c = order[i];
    if (c.sheet != id) s = sheet(id = c.sheet);
    const std::size_t place = s ? s->entry_place(c.row, c.col) : Sheet::ContentMap::kNoPlace;
    k.places[i] = place == Sheet::ContentMap::kNoPlace ? KeptPlaces::kNone
                                                       : static_cast<std::uint32_t>(place);
  }
  k.eras.resize(sheets_.size());
  for (std::size_t i = 0; i < sheets_.size(); ++i) k.eras[i] = sheets_[i].entries_era();
  return k.places.data();
}

void Engine::begin_pass_number() noexcept {
  if (++pass_ != 0) return;
  // After four billion numbers: no place may still hold this one.
  if (pass_entries_) pass_entries_->fill(PassEntry{});
  pass_ = 1;
}

const std::uint32_t* Engine::places_of_nodes(const Schedule& schedule) {
  // Finding the places costs a lookup per formula once: worth it for the
  // wide changes that run most of the formulas again and again.
  if (schedule.kept_nodes.size() != schedule.order.size() || schedule.order.size() < kWholeGraphList) {
    return nullptr;
  }
  return kept_places(graph_.kept_schedule().order);
}

Engine::PassReport Engine::eval_schedule(std::span<const CellCoord> order, RunState& state,
                                         const std::uint32_t* places, const std::uint32_t* nodes) {
  const RecentScope recent(*this);
  PassReport report;
  CycleWatch watch;
  if (!state.cyclic.empty()) {
    for (const CellCoord& c : order) {
      if (state.cyclic.contains(c)) watch.open.insert(c);
    }
  }
  // Entries are never erased during a pass (spills lay no entries), and
  // they never move: an entry found a few formulas ahead is still the
  // cell's when its turn comes.
  std::array<Sheet::Entry*, kFoundRing> found{};
  // A long pass mostly changes what it runs (a first calculation, an edit
  // at the head of a chain): the changed list is made once, not doubled up.
  if (order.size() >= kWholeGraphList) state.changed.reserve(state.changed.size() + order.size());
  // A long pass reads what it stored: its formulas find those entries again
  // without the table.
  if (!pass_entries_ && order.size() >= kPassEntriesFrom) {
    pass_entries_ = std::make_unique<std::array<PassEntry, 2 * kPassColumns>>();
  }
  // Most passes stay on one sheet: the fetches ahead find it once. No sheet
  // is added or removed while a pass runs.
  SheetId ahead_id{0};
  Sheet* ahead_sheet = sheet_mut(ahead_id);
  auto sheet_ahead = [&](SheetId id) {
    if (id != ahead_id) {
      ahead_id = id;
      ahead_sheet = sheet_mut(id);
    }
    return ahead_sheet;
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    const CellCoord c = order[i];
    if (places) {
      // The same stages from the places: the entry, its stored formula,
      // the steps.
      auto place = [&](std::size_t at) { return places[nodes ? nodes[at] : at]; };
      auto stage = [&](std::size_t at) -> Sheet* {
        if (at >= order.size() || place(at) == KeptPlaces::kNone) return nullptr;
        return sheet_ahead(order[at].sheet);
      };
      if (Sheet* s = stage(i + kPrefetchAhead)) s->prefetch_place(place(i + kPrefetchAhead));
      if (const std::size_t at = i + kPrefetchAhead / 2; Sheet* s = stage(at)) {
        if (Sheet::Entry* e = s->entry_at(place(at), order[at].row, order[at].col)) {
          Sheet::prefetch_formula(*e);
          found[at % kFoundRing] = e;
        }
      }
      if (i + kPrefetchAhead / 4 < order.size()) {
        if (const Sheet::Entry* e = found[(i + kPrefetchAhead / 4) % kFoundRing]) {
          Sheet::prefetch_steps(*e);
        }
      }
    } else {
    // In three stages, each once what the one before asked for has come:
    // the index slot, the entry with its stored formula, the steps.
    if (i + kPrefetchAhead < order.size()) {
      const CellCoord& ahead = order[i + kPrefetchAhead];
      if (const Sheet* s = sheet_ahead(ahead.sheet)) s->prefetch_entry(ahead.row, ahead.col);
    }
    if (i + kPrefetchAhead / 2 < order.size()) {
      const CellCoord& ahead = order[i + kPrefetchAhead / 2];
      Sheet* s = sheet_ahead(ahead.sheet);
      Sheet::Entry* e = s ? s->find_entry(ahead.row, ahead.col) : nullptr;
      if (e) Sheet::prefetch_formula(*e);
      found[(i + kPrefetchAhead / 2) % kFoundRing] = e;
    }
    if (i + kPrefetchAhead / 4 < order.size()) {
      if (const Sheet::Entry* e = found[(i + kPrefetchAhead / 4) % kFoundRing]) {
        Sheet::prefetch_steps(*e);
      }
    }
    }
    Sheet::Entry* const entry = std::exchange(found[i % kFoundRing], nullptr);
    if (state.cyclic.empty() || !state.cyclic.contains(c)) {
      eval_cell(c, std::nullopt, i, state, report, entry);
      continue;
    }
    if (!watch.open.contains(c)) continue;  // settled while another waited
    if (state.circular.contains(c)) {
      // Found reading its own spill earlier in this run: it stays on its
      // cycle, so that the freed spill is not laid out again to be caught
      // once more.
      watch.open.erase(c);
      eval_cell(c, Computed{Value::number(0), std::nullopt}, i, state, report);
      continue;
    }
    settle_cycle(
        c, watch,
        [&](const CellCoord& x, Computed out) { eval_cell(x, std::move(out), i, state, report); },
        [&](std::vector<CellCoord> chain, bool spill_link) {
          for (const CellCoord& z : chain) {
            if (spill_link) state.circular.insert(z);
            eval_cell(z, Computed{Value::number(0), std::nullopt}, i, state, report);
          }
          if (!state.cycle) {
            std::rotate(chain.begin(), std::min_element(chain.begin(), chain.end()), chain.end());
            state.cycle = std::move(chain);
          }
          return false;
        });
  }
  return report;
}

bool Engine::follow_changes(std::span<const CellCoord> roots, RunState& state,
                            PassReport& report) {
  const RecentScope recent(*this);
  // `waiting` holds the formulas that may change and have not run yet; a
  // formula runs once nothing it reads waits or lies downstream of a waiting
  // formula. Values of formulas nothing changed stay as they are. What the
  // walk knows of a formula is one entry of `known`, so that each look is
  // one probe: waiting, settled (it ran) or quiet (nothing it reads,
  // directly or further up, waits). A settled formula never waits again, and
  // a waiting one is neither quiet nor settled until it runs.
  enum class Known : std::uint8_t { Waiting, Settled, Quiet };
  graph::FlatSet<CellCoord> root_set;
  graph::FlatMap<CellCoord, Known> known;
  auto known_as = [&](const CellCoord& x) -> std::optional<Known> {
    const auto it = known.find(x);
    if (it == known.end()) return std::nullopt;
    return it->second;
  };
  std::vector<CellCoord> waiting;
  std::size_t steps = 0;
  auto wait_for = [&](const CellCoord& d) {
    const auto [it, fresh] = known.try_emplace(d, Known::Waiting);
    if (!fresh) {
      if (it->second == Known::Waiting) return;
      it->second = Known::Waiting;
    }
    waiting.push_back(d);
  };
  auto waits = [&](const CellCoord& x) { return known_as(x) == Known::Waiting; };
  // A cell whose value comes from a spill, or an anchor (its spill may be
  // read through it): not followed.
  auto spill_bound = [&](const CellCoord& x) {
    const Sheet* s = sheet(x.sheet);
    if (!s) return false;
    if (!s->spills().empty() && s->find_spill(x.row, x.col)) return true;
    if (!s->has_laid_spills()) return false;
    const CellContent* c = s->find_content(x.row, x.col);
    return c && c->is_spilled();
  };
  // The dependents of a changed cell join the wait; one that already ran
  // read the cell too early.
  std::vector<CellCoord> readers;
  auto changed_from = [&](const CellCoord& c) {
    graph_.direct_dependents(c, readers);
    // Every formula of the wait must run, so a wait this long gives up:
    // before the walk, not after it ran kFollowedCells of them.
    if (readers.size() > kFollowedCells) return false;
    for (const CellCoord& d : readers) {
      if (known_as(d) == Known::Settled) return false;
      wait_for(d);
    }
    return true;
  };
  // Whether the formula cell x may still change: some formula it reads,
  // directly or further up, waits. None when the walk cannot tell.
  std::vector<CellCoord> stack;
  std::vector<CellCoord> walked;
  auto may_change = [&](const CellCoord& x) -> std::optional<bool> {
    stack.assign(1, x);
    walked.clear();
    graph::FlatSet<CellCoord> seen;
    seen.insert(x);
    while (!stack.empty()) {
      const CellCoord y = stack.back();
      stack.pop_back();
      if (++steps > kFollowSteps) return std::nullopt;
      if (const std::optional<Known> k = known_as(y)) {
        if (*k == Known::Waiting) return true;
        continue;
      }
      if (spill_bound(y)) return std::nullopt;
      const auto list = graph_.precedent_list(y);
      if (!list) continue;  // a constant or an empty cell
      walked.push_back(y);
      for (const Precedent& p : *list) {
        if (std::holds_alternative<Precedent::Range>(p.v)) return std::nullopt;
        if (const auto* one = std::get_if<Precedent::Cell>(&p.v); one && seen.insert(one->cell)) {
          stack.push_back(one->cell);
        }
      }
    }
    // Nothing above waits, and nothing can join the wait above later: a
    // formula only ever waits as a dependent of one that waited before.
    for (const CellCoord& y : walked) known.try_emplace(y, Known::Quiet);
    return false;
  };
  // Whether every formula c reads has settled; none to give up.
  auto ready = [&](const CellCoord& c) -> std::optional<bool> {
    const auto list = graph_.precedent_list(c);
    if (!list) return std::nullopt;
    for (const Precedent& p : *list) {
      if (std::holds_alternative<Precedent::Range>(p.v)) return std::nullopt;
      const auto* one = std::get_if<Precedent::Cell>(&p.v);
      if (!one) continue;  // a missing sheet reads nothing
      const CellCoord& x = one->cell;
      if (const std::optional<Known> k = known_as(x)) {
        if (*k == Known::Waiting) return false;
        continue;
      }
      if (spill_bound(x)) return std::nullopt;
      if (!graph_.is_formula(x)) continue;
      const std::optional<bool> moving = may_change(x);
      if (!moving || *moving) return moving ? std::optional<bool>(false) : std::nullopt;
    }
    return true;
  };

  for (const CellCoord& r : roots) {
    if (!root_set.insert(r)) continue;
    if (graph_.is_formula(r)) {
      wait_for(r);
    } else if (!changed_from(r)) {
      return false;
    }
  }
  std::size_t index = 0;
  while (!waiting.empty()) {
    // One sweep over the wait in arrival order; dependents found on the
    // way join at the end.
    bool progress = false;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      const CellCoord c = waiting[i];
      const std::optional<bool> go = ready(c);
      if (!go) return false;
      // Looking again at a formula that must still wait counts against the
      // walk; running one is the work the schedule would do anyway.
      if (!*go) {
        if (++steps > kFollowSteps) return false;
        continue;
      }
      if (index >= kFollowedCells) {
        for (const CellCoord& w : waiting) {
          if (waits(w)) state.rest.push_back(w);
        }
        return false;
      }
      Sheet* s = sheet_mut(c.sheet);
      if (!s || (!s->spills().empty() && s->find_spill(c.row, c.col))) return false;
      // The entry found for the evaluation is the one its result goes to.
      Sheet::Entry* entry = s->find_entry(c.row, c.col);
      std::optional<Computed> out = entry ? compute_entry(c, *s, *entry) : std::nullopt;
      if (!out || out->refused || out->value.is_array()) return false;
      const std::size_t before = state.changed.size();
      eval_cell(c, std::move(out), index++, state, report, entry);
      known[c] = Known::Settled;
      progress = true;
      // A root's new formula may differ in what it shows of itself to its
      // readers (its text, whether it is a formula) even when its value
      // stays.
      if (state.changed.size() != before || root_set.contains(c)) {
        if (!changed_from(c)) return false;
      }
    }
    if (!progress) return false;
    // Formulas that joined during the sweep were appended after the ones it
    // looked at; keep them behind the ones still waiting.
    std::vector<CellCoord> joined;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (waits(waiting[i])) joined.push_back(waiting[i]);
    }
    waiting = std::move(joined);
  }
  return true;
}

namespace {

// A stored formula's evaluation: the simple shapes directly unless the
// general paths are asked for, a formula of the form before dynamic arrays
// without spilling, any other through the checked evaluator.
eval::FormulaResult evaluate_stored(const CellContent::StoredFormula& stored,
                                    const EvalContext& ctx, const eval::ResultShapeCheck& check,
                                    bool general) {
  // A legacy array formula fills its extent even when its steps are simple.
  if (!general && !stored.legacy_array()) {
    if (std::optional<Value> v = eval::run_simple_program(stored.program(ctx.registry), ctx)) {
      return eval::FormulaResult{std::move(*v), std::nullopt};
    }
  }
  const CellContent::Formula& f = stored.formula();
  if (f.legacy && f.array_rows != 0 && f.array_cols != 0) {
    return eval::FormulaResult{eval::evaluate_legacy_array(f.expr, ctx, f.array_rows, f.array_cols),
                               std::nullopt};
  }
  if (f.legacy) return eval::FormulaResult{eval::evaluate_legacy_formula(f.expr, ctx), std::nullopt};
  return eval::evaluate_formula(f.expr, ctx, check);
}

}  // namespace

std::optional<Engine::Computed> Engine::compute_cell(const CellCoord& c) const {
  const Sheet* s = sheet(c.sheet);
  if (!s) return std::nullopt;
  const Sheet::Entry* entry = s->find_entry(c.row, c.col);
  if (!entry) return std::nullopt;
  return compute_entry(c, *s, *entry);
}

std::optional<Engine::Computed> Engine::compute_entry(const CellCoord& c, const Sheet& s,
                                                      const Sheet::Entry& entry) const {
  const auto* f = entry.content.stored_formula();
  if (!f) return std::nullopt;
  const EvalContext ctx{*this, *registry_, clock_, c};
  eval::FormulaResult out = evaluate_stored(*f, ctx, SpillShapeCheck(s, c), general_paths_);
  return Computed{std::move(out.value), out.refused};
}

void Engine::eval_cell(const CellCoord& c, std::optional<Computed> given, std::size_t i,
                       RunState& state, PassReport& report, Sheet::Entry* entry) {
  Sheet* s = sheet_mut(c.sheet);
  if (!s) return;
  // Pointers to map entries survive rehashing, and laying out or freeing
  // a spill never removes the anchor's own entry. The entry found for the
  // evaluation is the one the result goes to.
  if (!entry) entry = s->find_entry(c.row, c.col);
  if (!entry) return;
  Value result;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> too_large;
  if (given) {
    result = std::move(given->value);
    too_large = given->refused;
  } else {
    const auto* f = entry->content.stored_formula();
    if (!f || f->holds_result()) return;
    const EvalContext ctx{*this, *registry_, clock_, c};
    // The formula's value straight into the result: most formulas are of
    // the evaluable shapes, and this runs once per formula per recalculation.
    std::optional<Value> quick;
    if (!general_paths_ && !f->legacy_array()) quick = eval::run_simple_program(f->program(ctx.registry), ctx);
    if (quick) {
      result = std::move(*quick);
    } else {
      eval::FormulaResult out = evaluate_stored(*f, ctx, SpillShapeCheck(*s, c), general_paths_);
      result = std::move(out.value);
      too_large = out.refused;
    }
  }
  bool refused = false;
  if (too_large) {
    // The array would not have fitted: it was never built.
    refused = true;
    result = refuse_spill(c, clamp_u32(too_large->first), clamp_u32(too_large->second), state);
  }

  // The builders cap arrays; one past the cap never reaches the grid.
  if (const Array* a = result.if_array(); a && a->size() > kMaxArrayElements) {
    result = Value::from_error(ErrorKind::Num);
  }
  if (result.is_array()) {
    result = lay_out_spill(c, result, state);
  } else if (!refused && !s->spills().empty() && s->find_spill(c.row, c.col)) {
    graph_.set_spill(c, std::nullopt);
    std::optional<Sheet::SpillBlock> old = s->take_spill(c.row, c.col);
    if (old && old->laid()) note_freed(c, old->cells(), state);
  }

  if (!report.first_volatile && !volatile_.empty() && volatile_.contains(c)) {
    report.first_volatile = i;
  }
  if (!entry->value() || !engine::same_value(*entry->value(), result)) {
    state.changed.push_back(c);
    touch_column(c);
    report.last_change = i;
  }
  entry->set_value(std::move(result));
  // The next formula of a chain reads this one. The general paths read
  // every cell through the table, which checking the two against each
  // other relies on.
  if (!general_paths_) {
    recent_cell_ = c;
    recent_entry_ = entry;
    if (pass_entries_) (*pass_entries_)[pass_place(c.row, c.col)] = PassEntry{entry, c.sheet.id, pass_};
  }
}

void Engine::list_standing_spills(RunState& state) {
  for (const FreshSpill& f : state.laid_fresh) {
    if (spill_range(f.anchor) != range_of(f.anchor.sheet, f.area)) continue;
    engine::SpillCells cells;
    cells.area = f.area;
    cells.anchor_row = f.anchor.row;
    cells.anchor_col = f.anchor.col;
    list_cells(f.anchor, cells, state.changed);
  }
  state.laid_fresh.clear();
}

void Engine::note_freed(const CellCoord& anchor, const engine::SpillCells& freed,
                        RunState& state) {
  // Listed straight into the changed list: a freed area can be millions of
  // cells. A spill laid over free cells in this run frees them back to what
  // the run found: they are not listed, only their readers are told.
  std::vector<CellCoord> unlisted;
  std::vector<CellCoord>* into = &state.changed;
  if (const auto fresh = std::ranges::find(state.laid_fresh, anchor, &FreshSpill::anchor);
      fresh != state.laid_fresh.end()) {
    state.laid_fresh.erase(fresh);
    into = &unlisted;
  }
  const std::size_t first = into->size();
  const bool wide = into == &unlisted && freed.area.area() > kListedCells;
  if (wide) {
    stamp_lines(
        freed.area, in_batch(), kBatchLines,
        [&](std::uint32_t r, std::uint32_t c) { touch_column(CellCoord{anchor.sheet, r, c}); },
        [&] { touch_all_columns(); });
  } else {
    list_cells(anchor, freed, *into);
  }
  const std::size_t count = into->size() - first;
  if (count == 0 && !wide) return;
  const Sheet* s = sheet(anchor.sheet);
  const std::vector<CellCoord> waiting = s->blocked_over(anchor.sheet, freed);
  state.spilled.insert(state.spilled.end(), waiting.begin(), waiting.end());
  if (!wide && count <= kListedCells) {
    const auto cells = into->begin() + static_cast<std::ptrdiff_t>(first);
    state.spilled.insert(state.spilled.end(), cells, into->end());
  } else {
    const std::vector<CellCoord> readers = spill_readers(anchor, freed);
    state.spilled.insert(state.spilled.end(), readers.begin(), readers.end());
  }
}

Value Engine::refuse_spill(const CellCoord& anchor, std::uint32_t rows, std::uint32_t cols,
                           RunState& state) {
  Sheet& s = sheets_[anchor.sheet.id];
  if (std::optional<Sheet::SpillBlock> old = s.take_spill(anchor.row, anchor.col);
      old && old->laid()) {
    note_freed(anchor, old->cells(), state);
  }
  s.block_spill(anchor, rows, cols);
  graph_.set_spill(anchor, std::nullopt);
  return Value::from_error(ErrorKind::Spill);
}

Value Engine::lay_out_spill(const CellCoord& anchor, const Value& array_value, RunState& state) {
  Sheet& s = sheets_[anchor.sheet.id];
  const Array& array = *array_value.if_array();
  const std::uint32_t rows = clamp_u32(array.rows());
  const std::uint32_t cols = clamp_u32(array.cols());
  if (!spill_fits(s, anchor, rows, cols)) return refuse_spill(anchor, rows, cols, state);

  const engine::Rect area = rect_of(anchor, rows, cols);
  std::optional<Sheet::SpillBlock> old = s.take_spill(anchor.row, anchor.col);
  if (old && !old->laid()) old.reset();
  // A spill laid over free cells earlier in this run is laid again as new:
  // none of its cells was listed.
  const bool relaid = old && std::ranges::find(state.laid_fresh, anchor, &FreshSpill::anchor) != state.laid_fresh.end();
  std::optional<engine::Rect> kept;
  if (old) {
    engine::SpillCells freed = old->cells();
    freed.cut = freed.area.meet(area);
    note_freed(anchor, freed, state);
    kept = freed.cut;
  }

  const Array* before = old ? old->array.get() : nullptr;
  const bool same_array = before == &array;
  const engine::SpillHoles* holes = old ? old->holes.get() : nullptr;
  std::uint64_t fresh = 0;
  LineMarks touched;
  if (!old || relaid) {
    // Listed when the run ends, if it still stands then.
    state.laid_fresh.push_back(FreshSpill{anchor, area});
    fresh = area.area() - (kept ? kept->area() : 1);
    stamp_lines(
        area, in_batch(), kBatchLines,
        [&](std::uint32_t r, std::uint32_t c) { touch_column(CellCoord{anchor.sheet, r, c}); },
        [&] { touch_all_columns(); });
  }
  // Every cell of the new area but the anchor, in order: a cell the old
  // spill already covered is reported when its element changed, any other
  // is new.
  for (std::uint32_t r = area.r0; old && !relaid; ++r) {
    const bool kept_row = kept && kept->contains_rows(r);
    for (std::uint32_t c = area.c0;; ++c) {
      if (!(r == anchor.row && c == anchor.col)) {
        const bool covered = kept_row && kept->contains(r, c) && !(holes && holes->contains(r, c));
        bool changed = !covered;
        if (covered && !same_array) {
          const std::size_t i = r - anchor.row, j = c - anchor.col;
          changed = !engine::same_value(before->at(i, j), array.at(i, j));
        }
        if (!covered) ++fresh;
        if (changed) {
          state.changed.push_back(CellCoord{anchor.sheet, r, c});
          touched.mark(r, c);
        }
      }
      if (c == area.c1) break;
    }
    if (r == area.r1) break;
  }
  touched.for_each(
      [&](std::uint32_t r, std::uint32_t c) { touch_column(CellCoord{anchor.sheet, r, c}); });

  graph_.set_spill(anchor, range_of(anchor.sheet, area));
  if (fresh != 0) {
    engine::SpillCells added;
    added.area = area;
    added.cut = kept;
    added.anchor_row = anchor.row;
    added.anchor_col = anchor.col;
    added.holes = holes;
    added.add_holes = true;
    if (fresh <= kListedCells) {
      added.for_each([&](std::uint32_t r, std::uint32_t c) {
        state.spilled.push_back(CellCoord{anchor.sheet, r, c});
      });
    } else {
      const std::vector<CellCoord> readers = spill_readers(anchor, added);
      state.spilled.insert(state.spilled.end(), readers.begin(), readers.end());
    }
  }
  s.lay_spill(anchor, rows, cols, array_value.shared_array());
  return array.top_left();
}

std::vector<CellCoord> Engine::clear_spill(const CellCoord& anchor,
                                           std::optional<Sheet::SpillBlock>* taken) {
  Sheet* s = sheet_mut(anchor.sheet);
  if (!s) return {};
  graph_.set_spill(anchor, std::nullopt);
  std::optional<Sheet::SpillBlock> old = s->take_spill(anchor.row, anchor.col);
  if (!old || !old->laid()) return {};
  std::vector<CellCoord> freed;
  list_cells(anchor, old->cells(), freed);
  changed_.insert(changed_.end(), freed.begin(), freed.end());
  if (taken) *taken = std::move(old);
  return freed;
}

Recalc Engine::calculate_now() {
  std::vector<CellCoord> cells(pending_.begin(), pending_.end());
  pending_.clear();
  sort_unique_cells(cells);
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
  sort_unique_cells(cells);
  const Schedule full = graph_.schedule_affected(cells);
  note_cycles(full);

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

Recalc Engine::recalc_all() {
  const Schedule schedule = graph_.full_schedule();
  // Every formula is in it: a cycle not met here exists no more.
  cycles_seen_ = false;
  return run(schedule, kept_places(schedule.order));
}

Recalc Engine::hold_results(std::vector<std::pair<CellCoord, Value>> results) {
  std::vector<CellCoord> held;
  // The spills of held arrays, laid out as a computed array's would be.
  RunState laid;
  {
    const RecentScope recent(*this);
    for (auto& [c, v] : results) {
      Sheet* s = sheet_mut(c.sheet);
      Sheet::Entry* entry = s ? s->find_entry(c.row, c.col) : nullptr;
      CellContent::StoredFormula* f = entry ? entry->content.stored_formula() : nullptr;
      if (!f) continue;
      if (!s->spills().empty() && s->find_spill(c.row, c.col)) continue;
      if (v.is_array() && !f->legacy()) {
        PassReport report;
        eval_cell(c, Computed{std::move(v), std::nullopt}, 0, laid, report, entry);
      } else {
        entry->set_value(std::move(v).into_scalar());
        touch_column(c);
      }
      f->set_holds_result(true);
      held.push_back(c);
    }
  }
  if (!held.empty()) holds_results_ = true;
  // The held arrays' spills stand: their cells are changed.
  list_standing_spills(laid);
  changed_.insert(changed_.end(), laid.changed.begin(), laid.changed.end());
  if (held.empty() || batch_) return Recalc{};
  sort_unique_cells(held);
  // The held cells are reported as changed; only their readers run (those
  // of the spilled cells among them).
  changed_.insert(changed_.end(), held.begin(), held.end());
  std::vector<CellCoord> roots = held;
  roots.insert(roots.end(), laid.spilled.begin(), laid.spilled.end());
  Schedule schedule = graph_.schedule_affected(roots);
  std::erase_if(schedule.order,
                [&](const CellCoord& c) { return std::binary_search(held.begin(), held.end(), c); });
  if (manual_) {
    // The readers wait for the next calculation, as an edit's do.
    pending_.insert(schedule.order.begin(), schedule.order.end());
    return run(Schedule{});
  }
  return run(schedule);
}

std::optional<std::vector<CellCoord>> Engine::cycle_through(std::span<const CellCoord> cells) const {
  // A trial of the run: the cells it would compute, in its order, with the
  // results kept aside and read in place of the stored ones; only cells that
  // really read each other make the answer.
  const Schedule schedule = graph_.schedule_affected(cells);
  if (schedule.cyclic.empty()) return std::nullopt;
  const std::unordered_set<CellCoord> cyclic(schedule.cyclic.begin(), schedule.cyclic.end());
  std::unordered_map<CellCoord, Value> tried;
  CycleWatch watch;
  watch.tried = &tried;
  for (const CellCoord& c : schedule.order) {
    if (cyclic.contains(c)) watch.open.insert(c);
  }
  auto keep = [&](const CellCoord& x, Computed out) {
    Value v = out.refused ? Value::from_error(ErrorKind::Spill) : std::move(out.value);
    if (const Array* a = v.if_array()) v = a->top_left();
    tried.insert_or_assign(x, std::move(v));
  };
  std::optional<std::vector<CellCoord>> found;
  CycleWatch* const outer = watch_;
  for (const CellCoord& c : schedule.order) {
    if (!cyclic.contains(c)) {
      watch.active = false;
      watch_ = &watch;
      std::optional<Computed> out = compute_cell(c);
      watch_ = outer;
      if (out) keep(c, std::move(*out));
      continue;
    }
    if (!watch.open.contains(c)) continue;
    settle_cycle(c, watch, keep, [&](std::vector<CellCoord> chain, bool) {
      std::rotate(chain.begin(), std::min_element(chain.begin(), chain.end()), chain.end());
      found = std::move(chain);
      return true;
    });
    if (found) break;
  }
  return found;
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
  if (batch_) return;
  batch_.emplace();
  moved_area_.reset();
}

Recalc Engine::end_batch() {
  std::vector<CellCoord> cells;
  if (batch_) cells = std::move(*batch_);
  batch_.reset();
  moved_area_.reset();
  stamp_batch_lines();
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
  for (const auto& [key, block] : s->spills()) {
    out.emplace_back(CellCoord{id, engine::key_row(key), engine::key_col(key)}, block.record);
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
