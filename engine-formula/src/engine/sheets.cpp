// Sheets in the engine: adding, removing, restoring, renaming, moving and
// duplicating sheets, with the formula rewrites they cause and the formulas
// that waited for a sheet name or follow a 3-D span. Every operation reports
// the cells whose values changed, including those of formulas that
// re-registration brought to life, and no cell registered again whose value
// stayed the same; removal also reports the cells whose texts it rewrote.
#include <algorithm>
#include <utility>

#include "codec/huge_pages.h"
#include "engine_formula/engine/engine.h"
#include "engine_formula/value/text.h"

namespace engine_formula {

namespace {

void sort_unique(std::vector<CellCoord>& cells) {
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

void append_unique(std::vector<CellCoord>& to, const std::vector<CellCoord>& more) {
  to.insert(to.end(), more.begin(), more.end());
  sort_unique(to);
}

std::string formula_text_of(const Expr& e) { return "=" + e.to_string(); }

}  // namespace

std::vector<std::string> Engine::order_names() const {
  std::vector<std::string> out;
  out.reserve(sheet_order_.size());
  for (SheetId id : sheet_order_) out.push_back(sheets_[id.id].name);
  return out;
}

void Engine::reserve_cells(SheetId sheet, std::size_t cells) {
  if (Sheet* s = sheet_mut(sheet)) s->reserve_contents(cells);
}

namespace {
// Every cell a batch stores goes to its list; reserving past what a vector
// can hand back cheaply (a few million cells) is left to growth.
constexpr std::size_t kListed = std::size_t{1} << 22;
}  // namespace

void Engine::reserve_load(SheetId sheet, std::size_t cells, std::size_t formulas) {
  // No sheet holds more cells than the grid: a larger count is a mistaken
  // hint, and reserving for it would cost memory no cell ever uses.
  constexpr std::size_t kGridCells = std::size_t{MAX_ROWS} * MAX_COLS;
  Sheet* s = sheet_mut(sheet);
  if (!s || cells > kGridCells) return;
  s->reserve_contents(s->content_count() + cells);
  if (batch_) batch_->reserve(batch_->size() + std::min(cells, kListed));
  // A load cannot hold more formulas than cells; past a few million the
  // graph's own growth serves as well.
  graph_.reserve_formulas(std::min({formulas, cells, kListed}));
}

void Engine::reserve_batch(std::size_t writes) {
  if (!batch_ || !lists_constants()) return;
  const std::size_t want = batch_->size() + std::min(writes, kListed);
  if (want <= batch_->capacity()) return;
  batch_->reserve(want);
  codec::memory::prefer_populated(batch_->data() + batch_->size(),
                                  (want - batch_->size()) * sizeof(CellCoord));
}

bool Engine::clear_constants_in(SheetId id, const CellRect& rect) {
  Sheet* s = sheet_mut(id);
  if (!batch_ || !s || !s->in_book() || !s->spills().empty() || s->has_blocked_spills()) return false;
  if (rect.r0 > rect.r1 || rect.c0 > rect.c1 || rect.r1 >= MAX_ROWS || rect.c1 >= MAX_COLS) return false;
  const engine::Rect area{rect.r0, rect.c0, rect.r1, rect.c1};
  // Checked whole first: a formula found halfway would leave part cleared.
  for (const auto& [key, entry] : s->contents()) {
    const bool constant = entry.content.is_value() || entry.content.is_empty();
    if (!constant && area.contains(engine::key_row(key), engine::key_col(key))) return false;
  }
  edited_.reset();
  const bool listed = lists_constants();
  s->erase_contents_in(area, [&](std::uint32_t row, std::uint32_t col) {
    const CellCoord cell{id, row, col};
    touch_column(cell);
    if (listed) batch_->push_back(cell);
  });
  return true;
}

bool Engine::moves_constants(SheetId id) const noexcept {
  const Sheet* s = sheet(id);
  return batch_ && s && s->in_book() && s->spills().empty() && !s->has_blocked_spills();
}

void Engine::moves_within(SheetId sheet, const CellRect& area) {
  if (!batch_ || manual_ || area.r0 > area.r1 || area.c0 > area.c1) return;
  moved_area_ = MovedArea{sheet, area};
  const std::vector<CellCoord> readers =
      graph_.area_readers(RangeRef(sheet, area.r0, area.c0, area.r1, area.c1));
  batch_->insert(batch_->end(), readers.begin(), readers.end());
}

bool Engine::lists_moved(const CellCoord& cell) const noexcept {
  if (!lists_constants()) return false;
  if (!moved_area_ || moved_area_->sheet != cell.sheet) return true;
  const CellRect& a = moved_area_->area;
  return cell.row < a.r0 || cell.row > a.r1 || cell.col < a.c0 || cell.col > a.c1;
}

CellContent Engine::take_constant(const CellContent& stored) noexcept {
  // The engine owns the sheet: the entry it handed out is its own to change.
  // Moving the content out leaves the entry's key in its spare bits.
  return std::move(const_cast<CellContent&>(stored));
}

const CellContent* Engine::land_constant(const CellCoord& cell, const CellContent* entry,
                                         CellContent content) {
  Sheet& s = sheets_[cell.sheet.id];
  touch_column(cell);
  edited_.reset();
  if (lists_moved(cell)) batch_->push_back(cell);
  if (!entry) {
    entry = s.put_new_content(cell.row, cell.col, content);
    if (entry) return entry;
    // The cell had an entry after all: the content goes into it.
    entry = s.find_content(cell.row, cell.col);
  }
  // Moving into a stored content keeps its held bits, the entry's key.
  const_cast<CellContent&>(*entry) = std::move(content);
  return entry;
}

void Engine::vacate(const CellCoord& cell) {
  touch_column(cell);
  edited_.reset();
  if (lists_moved(cell)) batch_->push_back(cell);
  (void)sheets_[cell.sheet.id].erase_content(cell.row, cell.col);
}

Recalc Engine::settle_values(std::vector<CellCoord> cells) {
  if (batch_) {
    batch_->insert(batch_->end(), cells.begin(), cells.end());
    return Recalc{};
  }
  // Nothing registered again, nothing volatile and no freed cells waiting:
  // the run would find nothing to do (every used range is as the last run
  // saw it), and would still look at every sheet, which made adding many
  // sheets quadratic.
  if (cells.empty() && volatile_.empty() && changed_.empty()) return Recalc{};
  // A sheet added, renamed, moved or removed changes no value a formula
  // held from a file read: it stays.
  const bool held = std::exchange(holds_results_, false);
  Recalc r = recalc(std::move(cells));
  holds_results_ = held;
  return r;
}

std::vector<CellCoord> Engine::reresolve(std::string_view name) {
  std::vector<CellCoord> cells;
  for (const CellCoord& c : graph_.formula_cells()) {
    const auto list = graph_.precedent_list(c);
    if (!list) continue;
    const bool waits = std::any_of(list->begin(), list->end(), [&](const Precedent& p) {
      const auto* m = std::get_if<Precedent::MissingSheet>(&p.v);
      return m && value::name_eq(m->name, name);
    });
    if (waits) cells.push_back(c);
  }
  for (const CellCoord& c : cells) {
    if (const auto* f = content(c).stored_formula()) register_stored(c, *f);
  }
  return cells;
}

std::vector<CellCoord> Engine::reregister_3d() {
  std::vector<CellCoord> cells;
  for (const CellCoord& c : spanning_) {
    const auto* f = content(c).if_formula();
    if (f && engine::has_3d(f->expr)) cells.push_back(c);
  }
  // A 3-D span inside a defined name moves its users just the same.
  std::vector<std::string> spanning;
  for (const NameEntry& n : names_) {
    if (engine::has_3d(n.expr)) spanning.push_back(n.name);
  }
  append_unique(cells, name_users(spanning));
  for (const CellCoord& c : cells) register_(c, content(c).if_formula()->expr);
  return cells;
}

std::expected<SheetAdded, EngineError> Engine::add_sheet(std::string_view name) {
  if (sheet_id(name)) return std::unexpected(EngineError{EngineError::SheetExists{std::string(name)}});
  const SheetId id{static_cast<std::uint32_t>(sheets_.size())};
  sheets_.emplace_back(std::string(name));
  sheet_index_.try_emplace(value::fold_name(name), id.id);
  sheet_order_.push_back(id);
  touch_all_columns();
  std::vector<CellCoord> cells = reresolve(name);
  append_unique(cells, reregister_3d());
  return SheetAdded{id, settle_values(std::move(cells))};
}

std::expected<Recalc, EngineError> Engine::remove_sheet(SheetId id) {
  Sheet* s = sheet_mut(id);
  if (!s || !s->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  if (sheet_order_.size() <= 1) return std::unexpected(EngineError{EngineError::LastSheet{}});
  touch_all_columns();
  const std::string removed = s->name;
  const std::vector<std::string> order = order_names();

  std::vector<CellCoord> work;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (i == id.id || !sheets_[i].in_book()) continue;
    Sheet& sh = sheets_[i];
    std::vector<std::pair<std::uint64_t, Expr>> changes;
    for (const auto& [key, entry] : sh.contents()) {
      const auto* f = entry.content.stored_formula();
      const Expr* tree = f ? f->held_tree() : nullptr;
      if (!tree) continue;  // none, or one that names no other sheet
      if (auto out = engine::drop_sheet_refs(*tree, removed, order)) {
        changes.emplace_back(key, std::move(*out));
      }
    }
    for (auto& [key, expr] : changes) {
      const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
      auto& formula = *sh.find_entry(r, c)->content.if_formula_mut();
      formula.text = formula_text_of(expr);
      formula.expr = std::move(expr);
      work.push_back(CellCoord{SheetId{static_cast<std::uint32_t>(i)}, r, c});
    }
  }

  std::vector<std::string> kept;
  std::erase_if(names_, [&](const NameEntry& n) {
    if (n.scope.sheet() != id) return false;
    kept.push_back(n.name);
    return true;
  });
  for (NameEntry& n : names_) {
    if (auto out = engine::drop_sheet_refs(n.expr, removed, order)) {
      n.expr = std::move(*out);
      n.text = engine::name_formula_text(n.expr);
      kept.push_back(n.name);
    }
  }
  names_edited();
  for (const CellCoord& c : name_users(kept)) {
    if (c.sheet != id) work.push_back(c);
  }

  for (const CellCoord& c : graph_.remove_sheet(id)) {
    volatile_.erase(c);
    spanning_.erase(c);
    visibility_readers_.erase(c);
  }
  std::erase_if(pending_, [&](const CellCoord& c) { return c.sheet == id; });
  if (batch_) std::erase_if(*batch_, [&](const CellCoord& c) { return c.sheet == id; });
  sort_unique(work);
  for (const CellCoord& c : work) {
    if (const auto* f = content(c).stored_formula()) register_stored(c, *f);
  }
  s->clear_all();
  s->removed = true;
  index_sheets();
  std::erase_if(changed_, [&](const CellCoord& c) { return c.sheet == id; });
  std::erase(sheet_order_, id);
  append_unique(work, reregister_3d());

  if (batch_) {
    batch_->insert(batch_->end(), work.begin(), work.end());
    return Recalc{std::move(work), std::nullopt};
  }
  return settle(std::move(work));
}

std::expected<Recalc, EngineError> Engine::restore_sheet(SheetId id, std::string_view name,
                                                         std::size_t position) {
  if (id.id >= sheets_.size() || !sheets_[id.id].removed) {
    return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  }
  if (position > sheet_order_.size()) {
    return std::unexpected(EngineError{EngineError::BadPosition{position}});
  }
  if (sheet_id(name)) return std::unexpected(EngineError{EngineError::SheetExists{std::string(name)}});
  sheets_[id.id] = Sheet(std::string(name));
  index_sheets();
  sheet_order_.insert(sheet_order_.begin() + static_cast<std::ptrdiff_t>(position), id);
  touch_all_columns();
  std::vector<CellCoord> cells = reresolve(name);
  append_unique(cells, reregister_3d());
  return settle_values(std::move(cells));
}

std::expected<SheetRenamed, EngineError> Engine::rename_sheet(SheetId id, std::string_view name) {
  Sheet* s = sheet_mut(id);
  if (!s || !s->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  if (const auto other = sheet_id(name); other && *other != id) {
    return std::unexpected(EngineError{EngineError::SheetExists{std::string(name)}});
  }
  const std::string old_name = s->name;
  s->name = std::string(name);
  index_sheets();
  if (value::name_eq(old_name, name)) return SheetRenamed{};
  touch_all_columns();

  SheetRenamed out;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    Sheet& sh = sheets_[i];
    if (sh.external) continue;  // no formulas
    std::vector<std::pair<std::uint64_t, Expr>> changes;
    for (const auto& [key, entry] : sh.contents()) {
      const auto* f = entry.content.stored_formula();
      const Expr* tree = f ? f->held_tree() : nullptr;
      if (!tree) continue;  // none, or one that names no other sheet
      if (auto e = engine::rename_refs(*tree, old_name, name)) {
        changes.emplace_back(key, std::move(*e));
      }
    }
    for (auto& [key, expr] : changes) {
      const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
      auto& formula = *sh.find_entry(r, c)->content.if_formula_mut();
      formula.text = formula_text_of(expr);
      formula.expr = std::move(expr);
      out.rewritten.push_back(CellCoord{SheetId{static_cast<std::uint32_t>(i)}, r, c});
    }
  }
  for (NameEntry& n : names_) {
    if (auto e = engine::rename_refs(n.expr, old_name, name)) {
      n.expr = std::move(*e);
      n.text = engine::name_formula_text(n.expr);
    }
  }
  sort_unique(out.rewritten);
  // Formulas that waited for the new name now read this sheet; 3-D spans
  // whose end had that name cover new sheets.
  std::vector<CellCoord> cells = reresolve(name);
  append_unique(cells, reregister_3d());
  out.recalc = settle_values(std::move(cells));
  return out;
}

std::expected<Recalc, EngineError> Engine::move_sheet(SheetId id, std::size_t position) {
  const Sheet* s = sheet(id);
  if (!s || !s->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  if (position >= sheet_order_.size()) {
    return std::unexpected(EngineError{EngineError::BadPosition{position}});
  }
  std::erase(sheet_order_, id);
  sheet_order_.insert(sheet_order_.begin() + static_cast<std::ptrdiff_t>(position), id);
  touch_all_columns();
  return settle_values(reregister_3d());
}

std::expected<SheetAdded, EngineError> Engine::duplicate_sheet(SheetId source,
                                                               std::string_view name) {
  const Sheet* src = sheet(source);
  if (!src || !src->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{source}});
  const std::size_t position = *sheet_position(source) + 1;
  std::vector<std::pair<std::uint64_t, CellContent>> copies;
  copies.reserve(src->content_count());
  for (const auto& [key, entry] : src->contents()) {
    if (!entry.content.is_spilled()) copies.emplace_back(key, entry.content.clone());
  }
  std::sort(copies.begin(), copies.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::map<std::uint32_t, RowHidden> hidden = src->hidden_rows();
  const std::string source_name = src->name;
  if (sheet_id(name)) return std::unexpected(EngineError{EngineError::SheetExists{std::string(name)}});

  // The new sheet is added without recalculating: everything it causes is
  // calculated once with its copied contents below.
  const bool opened = !batch_;
  begin_batch();
  auto added = add_sheet(name);
  if (!added) {
    if (opened) batch_.reset();
    return std::unexpected(std::move(added.error()));
  }
  const SheetId copy = added->sheet;
  sheets_[copy.id].set_hidden_rows(std::move(hidden));
  const std::size_t count = names_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (names_[i].scope.sheet() != source) continue;
    NameEntry n;
    n.name = names_[i].name;
    n.scope = NameScope::sheet_scope(copy);
    auto renamed = engine::rename_refs(names_[i].expr, source_name, name);
    n.expr = renamed ? std::move(*renamed) : names_[i].expr;
    n.text = engine::name_formula_text(n.expr);
    n.id = NameId{next_name_id_++};
    names_.push_back(std::move(n));
  }
  names_edited();
  std::vector<std::string> copied_names;
  for (std::size_t i = count; i < names_.size(); ++i) copied_names.push_back(names_[i].name);
  // Formulas elsewhere that name the copy's names were registered by
  // add_sheet before those names existed.
  (void)names_changed(copied_names);
  std::erase(sheet_order_, copy);
  sheet_order_.insert(sheet_order_.begin() + static_cast<std::ptrdiff_t>(position), copy);
  const std::vector<CellCoord> spans = reregister_3d();
  batch_->insert(batch_->end(), spans.begin(), spans.end());

  std::optional<EngineError> failure;
  for (auto& [key, content] : copies) {
    if (auto* f = content.if_formula_mut()) {
      if (auto e = engine::rename_refs(f->expr, source_name, name)) {
        f->text = formula_text_of(*e);
        f->expr = std::move(*e);
      }
    }
    auto r = set_content(CellCoord{copy, engine::key_row(key), engine::key_col(key)},
                         std::move(content));
    if (!r) {
      failure = std::move(r.error());
      break;
    }
  }
  Recalc recalc = opened ? end_batch() : Recalc{};
  if (failure) return std::unexpected(std::move(*failure));
  return SheetAdded{copy, std::move(recalc)};
}

}  // namespace engine_formula
