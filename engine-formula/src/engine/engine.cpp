// The Engine's construction, cell input, registration of formulas and read
// accessors. Recalculation and spills are in recalc.cpp, row visibility,
// pivot data and the provider answers in provider.cpp.
#include "engine_formula/engine/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/column_views.h"
#include "engine/kept_lookups.h"
#include "engine_formula/eval/clock.h"
#include "engine_formula/value/text.h"

namespace engine_formula {

Engine::Engine() : Engine(FunctionRegistry::with_builtins()) {}

Engine::Engine(FunctionRegistry registry)
    : registry_(std::make_unique<FunctionRegistry>(std::move(registry))),
      clock_(&eval::default_now),
      programs_(std::make_unique<eval::ProgramTable>()) {
  sheets_.emplace_back("Sheet1");
  sheet_order_.push_back(SheetId{0});
  index_sheets();
  touch_all_columns();
}

Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;
Engine::~Engine() = default;

std::optional<SheetId> Engine::Names::sheet_id(std::string_view name) const {
  if (index_) {
    const auto it = index_->find(value::fold_name(name));
    if (it == index_->end()) return std::nullopt;
    return SheetId{it->second};
  }
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (!sheets_[i].removed && value::name_eq(sheets_[i].name, name)) {
      return SheetId{static_cast<std::uint32_t>(i)};
    }
  }
  return std::nullopt;
}

void Engine::index_sheets() {
  sheet_index_.clear();
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    if (!sheets_[i].removed) {
      sheet_index_.try_emplace(value::fold_name(sheets_[i].name), static_cast<std::uint32_t>(i));
    }
  }
}

std::optional<EngineError> Engine::check_cell(const CellCoord& cell) const {
  const Sheet* s = sheet(cell.sheet);
  if (!s || !s->in_book()) return EngineError{EngineError::UnknownSheet{cell.sheet}};
  if (cell.row >= MAX_ROWS || cell.col >= MAX_COLS) return EngineError{EngineError::OutOfRange{}};
  return std::nullopt;
}

const Sheet* Engine::sheet(SheetId id) const noexcept {
  return id.id < sheets_.size() ? &sheets_[id.id] : nullptr;
}

Sheet* Engine::sheet_mut(SheetId id) noexcept {
  return id.id < sheets_.size() ? &sheets_[id.id] : nullptr;
}

std::expected<Recalc, EngineError> Engine::set_input(const CellCoord& cell, std::string_view text) {
  if (auto err = check_cell(cell)) return std::unexpected(std::move(*err));
  // A plain formula goes from its text straight to its shared program.
  if (!general_paths_ && text.size() > 1 && text.front() == '=') {
    if (std::optional<CellContent> shared =
            engine::plain_formula_input(text, cell.row, cell.col, *programs_)) {
      return set_content(cell, std::move(*shared));
    }
  }
  auto content = engine::parse_input(text);
  if (!content) return std::unexpected(EngineError{EngineError::Parse{std::move(content.error())}});
  return set_content(cell, std::move(*content));
}

namespace {

// Constants are stored as scalars, finite, and never as Empty; a Spilled
// content is only ever made by spilling.
CellContent normalise(CellContent content) {
  if (content.is_spilled()) return CellContent::empty();
  Value* v = content.if_value_mut();
  if (!v) return content;
  Value scalar = std::move(*v).into_scalar();
  if (scalar.is_empty()) return CellContent::empty();
  if (const double* n = scalar.if_number(); n && !std::isfinite(*n)) {
    scalar = Value::from_error(ErrorKind::Num);
  }
  return CellContent::constant(std::move(scalar));
}

// The steps are made once registration has read the tree: a formula they
// serve lets its tree go at once, so that the next formula's parse reuses
// the memory. The general paths keep every tree.
// A formula of the plain shape whose steps print back as its text shares
// its engine's one program of its relative form.
void make_steps(const CellContent& stored, const CellCoord& cell, const FunctionRegistry& registry,
                eval::ProgramTable& programs, bool general) {
  if (const CellContent::StoredFormula* f = stored.stored_formula(); f && !general) {
    (void)f->steps(registry);
    (void)f->share(programs, cell.row, cell.col);
  }
}

}  // namespace

std::expected<SheetAdded, EngineError> Engine::add_external_sheet(std::string_view name,
                                                                  std::vector<ExternalCell> cells) {
  if (sheet_id(name)) return std::unexpected(EngineError{EngineError::SheetExists{std::string(name)}});
  const SheetId id{static_cast<std::uint32_t>(sheets_.size())};
  Sheet& s = sheets_.emplace_back(std::string(name));
  s.external = true;
  s.reserve_contents(cells.size());
  for (ExternalCell& c : cells) {
    if (c.row >= MAX_ROWS || c.col >= MAX_COLS) continue;
    CellContent content = normalise(CellContent::constant(std::move(c.value)));
    if (!content.is_empty()) s.put_content(c.row, c.col, std::move(content));
  }
  sheet_index_.try_emplace(value::fold_name(name), id.id);
  touch_all_columns();
  // The formulas that waited for the name, and 3-D spans that may now
  // cover it, are registered again.
  std::vector<CellCoord> waiting = reresolve(name);
  for (const CellCoord& c : reregister_3d()) waiting.push_back(c);
  std::sort(waiting.begin(), waiting.end());
  waiting.erase(std::unique(waiting.begin(), waiting.end()), waiting.end());
  return SheetAdded{id, settle_values(std::move(waiting))};
}

std::expected<Recalc, EngineError> Engine::set_content(const CellCoord& cell, CellContent content) {
  if (auto err = check_cell(cell)) return std::unexpected(std::move(*err));
  // A formula or an empty content is already in its stored form.
  if (content.is_value() || content.is_spilled()) content = normalise(std::move(content));
  Sheet& s = sheets_[cell.sheet.id];
  touch_column(cell);
  edited_.reset();

  const bool listed = lists_constants();
  // A constant over a constant in a batch (a sort's moved lines): nothing is
  // registered, spilled or undone, and no blocked spill can wait for the
  // cell, so the content is replaced in place and the cell listed.
  if (batch_ && content.is_value() && !s.has_blocked_spills()) {
    if (Sheet::Entry* entry = s.find_entry(cell.row, cell.col); entry && entry->content.is_value()) {
      entry->content = std::move(content);
      if (listed) batch_->push_back(cell);
      return Recalc{};
    }
  }
  // Clearing a constant (or nothing) in a batch, likewise: no registration,
  // spill or value to undo, so the entry goes and the cell is listed, as
  // the general path below would do at far more cost (a block of moved
  // rows clears millions of cells).
  if (batch_ && content.is_empty() && !s.has_blocked_spills()) {
    if (const CellContent* current = s.find_content(cell.row, cell.col); !current || current->is_value()) {
      if (current) s.erase_content(cell.row, cell.col);
      if (listed) batch_->push_back(cell);
      return Recalc{};
    }
  }

  // A cell that held nothing has no spill, registration or value to undo.
  if (!content.is_empty()) {
    if (const CellContent* stored = s.put_new_content(cell.row, cell.col, content)) {
      if (const CellContent::StoredFormula* f = stored->stored_formula()) {
        register_stored(cell, *f);
        make_steps(*stored, cell, *registry_, *programs_, general_paths_);
      } else if (!batch_) {
        edited_.emplace(EditedConstant{cell, Value{}});
      }
      // Loading into a batch: no blocked spill can wait for the cell, so it
      // goes straight to the batch's list.
      if (batch_ && !s.has_blocked_spills()) {
        if (listed || stored->stored_formula()) batch_->push_back(cell);
        return Recalc{};
      }
      return finish_edit(s, std::vector<CellCoord>{cell});
    }
  }

  std::vector<CellCoord> roots{cell};

  // Only a formula cell has a registration, a spill or a computed value, so
  // an empty or constant cell skips their removal (the common case of
  // loading constants).
  bool was_formula = false;
  if (const CellContent* current = s.find_content(cell.row, cell.col)) {
    was_formula = current->is_formula();
    if (const Value* was = current->if_value(); was && !content.is_formula() && !batch_) {
      edited_.emplace(EditedConstant{cell, *was});
    }
    if (const auto* spilled = current->if_spilled()) {
      if (content.is_empty()) return Recalc{};  // clearing a spilled cell does nothing
      // The anchor must find out that it is now blocked.
      roots.push_back(spilled->anchor);
      s.punch(cell.row, cell.col);
    }
  }

  std::vector<CellCoord> more;
  if (const CellContent::StoredFormula* f = content.stored_formula()) {
    // An existing spill of the cell stays until the cell is evaluated.
    register_stored(cell, *f);
  } else if (was_formula) {
    std::optional<Sheet::SpillBlock> taken;
    const std::vector<CellCoord> freed = clear_spill(cell, &taken);
    if (taken && freed.size() > kListedCells && compact_roots()) {
      // A large freed area goes on as the formulas that read it and the
      // blocked spills waiting for it: the same recalculation.
      const engine::SpillCells cells = taken->cells();
      more = spill_readers(cell, cells);
      const std::vector<CellCoord> waiting = s.blocked_over(cell.sheet, cells);
      more.insert(more.end(), waiting.begin(), waiting.end());
    } else {
      roots.insert(roots.end(), freed.begin(), freed.end());
    }
    unregister(cell);
  }

  if (content.is_empty()) {
    s.erase_content(cell.row, cell.col);
  } else {
    s.put_content(cell.row, cell.col, std::move(content));
    if (const CellContent* stored = s.find_content(cell.row, cell.col)) {
      make_steps(*stored, cell, *registry_, *programs_, general_paths_);
    }
  }

  return finish_edit(s, std::move(roots), std::move(more));
}

Recalc Engine::finish_edit(const Sheet& s, std::vector<CellCoord> roots,
                           std::vector<CellCoord> more) {
  // A spill that waited for these cells is tried again.
  const std::vector<CellCoord> waiting = s.blocked_over(roots.front().sheet, roots);
  roots.insert(roots.end(), waiting.begin(), waiting.end());
  roots.insert(roots.end(), more.begin(), more.end());

  if (batch_) {
    batch_->insert(batch_->end(), roots.begin(), roots.end());
    return Recalc{};
  }
  return recalc(std::move(roots), true);
}

namespace {

// What registration asks of a stored tree, found in one walk: whether it
// needs expanding (names, table references, 3-D spans), whether it spans
// sheets, and which function flags its calls carry.
struct TreeTraits {
  bool expand = false;
  bool spans_sheets = false;
  bool is_volatile = false;
  bool reads_visibility = false;
};

TreeTraits traits_of(const Expr& formula, const FunctionRegistry& registry) {
  TreeTraits t;
  ast::for_each_node(formula, [&](const Expr& e) {
    if (e.is<Expr::Name>() || e.is<Expr::SheetName>() || e.is<Expr::StructuredRef>()) {
      t.expand = true;
    } else if (const auto* r = e.as<Reference>(); r && r->sheet_end) {
      t.expand = true;
      t.spans_sheets = true;
    } else if (const auto* call = e.as<Expr::Call>()) {
      if (const Function* f = registry.get(call->name)) {
        t.is_volatile = t.is_volatile || f->is_volatile();
        t.reads_visibility = t.reads_visibility || f->reads_row_visibility();
      }
    }
  });
  return t;
}

}  // namespace

void Engine::register_(const CellCoord& cell, const Expr& formula) {
  engine::note_registration(lookup_notes_, cell, &formula);
  const TreeTraits traits = traits_of(formula, *registry_);
  const bool expand = traits.expand;
  std::optional<Expr> expanded;
  std::vector<std::string> waiting;
  if (expand) expanded = expand_for_registration(cell, formula, waiting);
  const Expr& tree = expanded ? *expanded : formula;
  if (waiting.empty()) {
    graph_.set_formula(cell, tree, Names(sheets_, &sheet_index_), cell.sheet);
  } else {
    // A sheet the expansion could not find leaves no reference behind (a
    // sheet-qualified name becomes "#NAME?", a span loses its end), so the
    // wait is recorded here for the sheet operations to find.
    std::vector<Precedent> list = graph::precedents_of(tree, Names(sheets_, &sheet_index_), cell.sheet);
    for (std::string& name : waiting) list.push_back(Precedent{Precedent::MissingSheet{std::move(name)}});
    graph_.set_precedents(cell, std::move(list));
  }
  // An expanded tree may call what the stored one does not.
  if (expanded ? engine::is_volatile(tree, *registry_) : traits.is_volatile) {
    volatile_.insert(cell);
  } else {
    volatile_.erase(cell);
  }
  if (traits.spans_sheets) {
    spanning_.insert(cell);
  } else {
    spanning_.erase(cell);
  }
  // The stored tree decides (not an expanded one), as is_subtotal_cell asks.
  if (traits.reads_visibility) {
    visibility_readers_.insert(cell);
  } else {
    visibility_readers_.erase(cell);
  }
}

void Engine::register_stored(const CellCoord& cell, const CellContent::StoredFormula& formula) {
  if (!formula.shared()) {
    register_(cell, formula.formula().expr);
    return;
  }
  // A shared program is of numbers and cells of the own sheet: no lookup,
  // no function (so nothing volatile or reading visibility), no name, table
  // or other sheet, so its precedents are the cells its steps read, as the
  // tree's walk lists them.
  engine::note_registration(lookup_notes_, cell, nullptr);
  engine::step_precedents(formula.program(*registry_), cell.sheet, step_precedents_);
  graph_.set_cells(cell, step_precedents_);
  // Most sheets have none of these: no lookup of the cell is needed.
  if (!volatile_.empty()) volatile_.erase(cell);
  if (!spanning_.empty()) spanning_.erase(cell);
  if (!visibility_readers_.empty()) visibility_readers_.erase(cell);
}

void Engine::unregister(const CellCoord& cell) {
  engine::note_registration(lookup_notes_, cell, nullptr);
  graph_.remove_formula(cell);
  volatile_.erase(cell);
  spanning_.erase(cell);
  visibility_readers_.erase(cell);
  if (Sheet* s = sheet_mut(cell.sheet)) s->erase_value(cell.row, cell.col);
}

const CellContent& Engine::content(const CellCoord& cell) const {
  const Sheet* s = sheet(cell.sheet);
  return s ? s->content(cell.row, cell.col) : engine::EMPTY;
}

const Value& Engine::value(const CellCoord& cell) const {
  static const Value kEmpty;
  if (watch_) {
    if (const Value* tried = watch_read(cell)) return *tried;
  }
  auto held = [](const Sheet::Entry& entry) -> const Value& {
    const Value* v = entry.shown();
    return v ? *v : kEmpty;
  };
  if (recent_entry_ && cell == recent_cell_) return held(*recent_entry_);
  if (pass_entries_) {
    const PassEntry& p = (*pass_entries_)[pass_place(cell.row, cell.col)];
    if (p.pass == pass_ && p.sheet == cell.sheet.id &&
        engine::CellItem<Sheet::Entry>::unpack(p.entry->held_bits()) == engine::cell_key(cell.row, cell.col)) {
      return held(*p.entry);
    }
  }
  const Sheet* s = sheet(cell.sheet);
  if (!s) return kEmpty;
  const Sheet::Entry* entry = s->find_entry(cell.row, cell.col);
  if (!entry) {
    const Value* spilled = s->spilled_value(cell.row, cell.col);
    return spilled ? *spilled : kEmpty;
  }
  return held(*entry);
}

std::optional<std::string> Engine::formula_text(const CellCoord& cell) const {
  // The text alone: a formula kept as text and steps is not given its tree.
  const auto* f = content(cell).stored_formula();
  if (!f) return std::nullopt;
  return f->text();
}

std::vector<std::pair<CellCoord, const CellContent*>> Engine::cells(SheetId id) const {
  std::vector<std::pair<CellCoord, const CellContent*>> out;
  const Sheet* s = sheet(id);
  if (!s) return out;
  out.reserve(s->stored_count());
  s->for_each_stored([&](std::uint64_t key, const CellContent& content) {
    out.emplace_back(CellCoord{id, engine::key_row(key), engine::key_col(key)}, &content);
  });
  return out;
}

std::optional<SheetId> Engine::sheet_id(std::string_view name) const {
  return Names(sheets_, &sheet_index_).sheet_id(name);
}

std::optional<std::string_view> Engine::sheet_name(SheetId id) const {
  const Sheet* s = sheet(id);
  if (!s || !s->in_book()) return std::nullopt;
  return std::string_view(s->name);
}

std::optional<std::size_t> Engine::sheet_position(SheetId id) const {
  auto it = std::find(sheet_order_.begin(), sheet_order_.end(), id);
  if (it == sheet_order_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - sheet_order_.begin());
}

}  // namespace engine_formula
