// Row, column and cell edits inside the engine (contents, values and hidden
// rows move, every formula and defined name is rewritten, the graph follows),
// and the general formula-rewriting service that table operations use.
#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "engine_formula/engine/engine.h"
#include "engine_formula/value/text.h"
#include "graph/sort_cells.h"

namespace engine_formula {

namespace {

// Lists gathered in storage order often come as a few ascending runs (a
// sheet loaded row by row keeps that order).
using graph::sort_unique_cells;

bool is_known_kind(StructuralOp::Kind k) {
  switch (k) {
    case StructuralOp::Kind::InsertRows:
    case StructuralOp::Kind::DeleteRows:
    case StructuralOp::Kind::InsertCols:
    case StructuralOp::Kind::DeleteCols:
      return true;
  }
  return false;
}

std::string formula_text_of(const Expr& e) { return "=" + e.to_string(); }

// Cells of one sheet in order, sorted as packed keys: an edit of a large
// sheet sorts millions of moved cells, and one integer compare beats three.
void sort_on_sheet(SheetId id, std::vector<CellCoord>& cells) {
  if (std::is_sorted(cells.begin(), cells.end())) return;
  std::vector<std::uint64_t> keys;
  keys.reserve(cells.size());
  for (const CellCoord& c : cells) keys.push_back(engine::cell_key(c.row, c.col));
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    cells[i] = CellCoord{id, engine::key_row(keys[i]), engine::key_col(keys[i])};
  }
}

// The union of a sorted list without repeats and any list, sorted, without
// repeats; the sorted list itself when there is nothing to add.
std::vector<CellCoord> merge_unique(const std::vector<CellCoord>& sorted,
                                    std::vector<CellCoord> more) {
  if (more.empty()) return sorted;
  sort_unique_cells(more);
  std::vector<CellCoord> out;
  out.reserve(sorted.size() + more.size());
  std::merge(sorted.begin(), sorted.end(), more.begin(), more.end(), std::back_inserter(out));
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// What the edit's body asks of a single (perhaps banded) edit and of many
// blocks of whole lines alike.
bool known_edit(const CellShift& shift) { return is_known_kind(shift.op.kind); }
bool known_edit(const LineEdits& lines) { return is_known_kind(lines.kind()); }
bool row_edit(const CellShift& shift) { return shift.op.is_row_kind(); }
bool row_edit(const LineEdits& lines) { return lines.is_row_kind(); }
bool insert_edit(const CellShift& shift) { return shift.op.is_insert(); }
bool insert_edit(const LineEdits& lines) { return lines.is_insert(); }
bool whole_lines(const CellShift& shift) { return !shift.band; }
bool whole_lines(const LineEdits&) { return true; }
bool in_band(const CellShift& shift, std::uint32_t cross) { return shift.in_band(cross); }
bool in_band(const LineEdits&, std::uint32_t) { return true; }
std::optional<std::uint32_t> moved_line(const CellShift& shift, std::uint32_t index) {
  return shift.op.map_index(index);
}
std::optional<std::uint32_t> moved_line(const LineEdits& lines, std::uint32_t index) {
  return lines.map_index(index);
}
bool moves_nothing(const CellShift& shift) { return shift.op.count == 0; }
bool moves_nothing(const LineEdits& lines) { return lines.empty(); }
// The lines the edit inserts in all (0 for a deletion).
std::uint64_t inserted(const CellShift& shift) { return shift.op.is_insert() ? shift.op.count : 0; }
std::uint64_t inserted(const LineEdits& lines) { return lines.is_insert() ? lines.total() : 0; }
// Whether every block starts on the grid and ends within it.
bool fits_axis(const StructuralOp& op) {
  const std::uint32_t last = op.axis_last();
  return op.at <= last && std::uint64_t{op.at} + op.count <= std::uint64_t{last} + 1;
}
bool starts_on_axis(const CellShift& shift) { return shift.op.at <= shift.op.axis_last(); }
bool starts_on_axis(const LineEdits& lines) {
  return std::all_of(lines.blocks().begin(), lines.blocks().end(),
                     [&](const LineEdits::Block& b) { return b.first <= lines.axis_last(); });
}
bool fits_axis(const CellShift& shift) { return fits_axis(shift.op); }
bool fits_axis(const LineEdits& lines) {
  return std::all_of(lines.blocks().begin(), lines.blocks().end(), [&](const LineEdits::Block& b) {
    return fits_axis(StructuralOp{lines.kind(), b.first, b.second});
  });
}

}  // namespace

std::expected<Recalc, EngineError> Engine::insert_rows(SheetId sheet, std::uint32_t at,
                                                       std::uint32_t count) {
  return structural(sheet, CellShift(StructuralOp{StructuralOp::Kind::InsertRows, at, count}));
}

std::expected<Recalc, EngineError> Engine::delete_rows(SheetId sheet, std::uint32_t at,
                                                       std::uint32_t count) {
  return structural(sheet, CellShift(StructuralOp{StructuralOp::Kind::DeleteRows, at, count}));
}

std::expected<Recalc, EngineError> Engine::insert_cols(SheetId sheet, std::uint32_t at,
                                                       std::uint32_t count) {
  return structural(sheet, CellShift(StructuralOp{StructuralOp::Kind::InsertCols, at, count}));
}

std::expected<Recalc, EngineError> Engine::delete_cols(SheetId sheet, std::uint32_t at,
                                                       std::uint32_t count) {
  return structural(sheet, CellShift(StructuralOp{StructuralOp::Kind::DeleteCols, at, count}));
}

std::expected<Recalc, EngineError> Engine::shift_cells(SheetId sheet, StructuralOp op,
                                                       std::uint32_t a, std::uint32_t b) {
  // A row edit's band is a range of columns, and the other way round.
  const std::uint32_t band_last = op.is_row_kind() ? LAST_COL : LAST_ROW;
  if (std::max(a, b) > band_last) return std::unexpected(EngineError{EngineError::OutOfRange{}});
  return structural(sheet, CellShift(op, a, b));
}

std::expected<Recalc, EngineError> Engine::structural(SheetId id, const CellShift& shift) {
  return structural_by(id, shift);
}

std::expected<Recalc, EngineError> Engine::structural_lines(SheetId id, const LineEdits& lines) {
  return structural_by(id, lines);
}

template <class Shift>
std::expected<Recalc, EngineError> Engine::structural_by(SheetId id, const Shift& shift) {
  Sheet* s = sheet_mut(id);
  if (!s || !s->in_book()) return std::unexpected(EngineError{EngineError::UnknownSheet{id}});
  if (!known_edit(shift)) return Recalc{};
  const bool row_kind = row_edit(shift);
  const std::uint32_t last = row_kind ? LAST_ROW : LAST_COL;
  if (!starts_on_axis(shift)) return std::unexpected(EngineError{EngineError::OutOfRange{}});
  if (moves_nothing(shift)) return Recalc{};
  auto index_of = [&](std::uint32_t row, std::uint32_t col) { return row_kind ? row : col; };
  auto cross_of = [&](std::uint32_t row, std::uint32_t col) { return row_kind ? col : row; };
  // Only a sheet whose stored cells reach the last lines inserted can refuse
  // an insert; the walk over its cells is skipped otherwise.
  const std::optional<UsedRange> used = s->used();
  const std::uint64_t reach = !used ? 0 : row_kind ? used->last_row : used->last_col;
  if (insert_edit(shift) && used && reach + inserted(shift) > last) {
    for (const auto& [key, entry] : s->contents()) {
      if (entry.content.is_spilled()) continue;
      const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
      if (!in_band(shift, cross_of(r, c))) continue;
      if (!moved_line(shift, index_of(r, c))) {
        return std::unexpected(EngineError{EngineError::OutOfRange{}});
      }
    }
  }
  if (!fits_axis(shift)) return std::unexpected(EngineError{EngineError::OutOfRange{}});
  touch_all_columns();

  // Spills are laid again at their new places by the recalculation.
  std::vector<CellCoord> anchors;
  for (const auto& [key, sp] : s->spills()) {
    anchors.push_back(CellCoord{id, engine::key_row(key), engine::key_col(key)});
  }
  std::sort(anchors.begin(), anchors.end());
  std::vector<CellCoord> freed;
  // Large freed areas are kept to find their readers once the formulas are
  // registered at their new places; the cells of the others are listed.
  std::vector<std::pair<CellCoord, Sheet::SpillBlock>> large;
  std::vector<CellCoord> freed_listed;
  const bool compact = compact_roots();
  for (const CellCoord& a : anchors) {
    std::optional<Sheet::SpillBlock> taken;
    const std::vector<CellCoord> f = clear_spill(a, &taken);
    freed.insert(freed.end(), f.begin(), f.end());
    if (compact && taken && f.size() > kListedCells) {
      large.emplace_back(a, std::move(*taken));
    } else {
      freed_listed.insert(freed_listed.end(), f.begin(), f.end());
    }
  }

  std::vector<CellCoord> old_cells, new_cells, rewritten, to_unregister, to_register;
  // An edit near the top moves nearly every cell.
  old_cells.reserve(s->content_count());
  new_cells.reserve(s->content_count());
  s->move_entries(
      [&](std::uint32_t r, std::uint32_t c) { return shift.map_cell(r, c); },
      [&](std::uint64_t key, const std::optional<std::pair<std::uint32_t, std::uint32_t>>& to,
          const Sheet::Entry& entry) {
        const CellCoord from{id, engine::key_row(key), engine::key_col(key)};
        const bool formula = entry.content.is_formula();
        old_cells.push_back(from);
        if (formula) to_unregister.push_back(from);
        if (!to) return;
        new_cells.push_back(CellCoord{id, to->first, to->second});
        if (formula) to_register.push_back(new_cells.back());
      });
  if (whole_lines(shift) && row_kind) {
    std::map<std::uint32_t, RowHidden> hidden;
    for (const auto& [row, state] : s->hidden_rows()) {
      if (const auto to = moved_line(shift, row)) hidden.emplace_hint(hidden.end(), *to, state);
    }
    s->set_hidden_rows(std::move(hidden));
  }

  const std::string edited = s->name;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    Sheet& sh = sheets_[i];
    if (!sh.in_book()) continue;  // no formulas
    const SheetId sid{static_cast<std::uint32_t>(i)};
    std::vector<std::pair<std::uint64_t, Expr>> changes;
    for (const auto& [key, entry] : sh.contents()) {
      const auto* f = entry.content.stored_formula();
      if (!f) continue;
      // Read without keeping the tree: only the changed formulas hold one.
      const auto tree = f->tree();
      Expr adjusted = transform::adjust_references_shift(*tree, sh.name, edited, shift);
      if (!(adjusted == *tree)) changes.emplace_back(key, std::move(adjusted));
    }
    for (auto& [key, expr] : changes) {
      const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
      auto& formula = *sh.find_entry(r, c)->content.if_formula_mut();
      formula.text = formula_text_of(expr);
      formula.expr = std::move(expr);
      const CellCoord cell{sid, r, c};
      rewritten.push_back(cell);
      to_register.push_back(cell);
      to_unregister.push_back(cell);
    }
  }

  sort_unique_cells(to_unregister);
  for (const CellCoord& c : to_unregister) {
    // Not unregister(): the value at that position may belong to a content
    // that moved there.
    graph_.remove_formula(c);
    volatile_.erase(c);
    spanning_.erase(c);
    visibility_readers_.erase(c);
  }

  std::vector<std::string> changed_names;
  for (NameEntry& n : names_) {
    const std::string holder = scope_sheet_name(n.scope);
    Expr adjusted = transform::adjust_references_shift(n.expr, holder, edited, shift);
    if (adjusted == n.expr) continue;
    n.expr = std::move(adjusted);
    n.text = engine::name_formula_text(n.expr);
    changed_names.push_back(n.name);
  }
  if (!changed_names.empty()) names_edited();
  const std::vector<CellCoord> users = name_users(changed_names);
  rewritten.insert(rewritten.end(), users.begin(), users.end());
  to_register.insert(to_register.end(), users.begin(), users.end());

  sort_unique_cells(to_register);
  for (const CellCoord& c : to_register) {
    if (const auto* f = content(c).stored_formula()) register_stored(c, *f);
  }

  // Cells waiting in manual mode or in the open batch follow their contents.
  auto follow = [&](const CellCoord& c) -> std::optional<CellCoord> {
    if (c.sheet != id) return c;
    const auto to = shift.map_cell(c.row, c.col);
    if (!to) return std::nullopt;
    return CellCoord{id, to->first, to->second};
  };
  if (!pending_.empty()) {
    std::unordered_set<CellCoord> moved;
    for (const CellCoord& c : pending_) {
      if (const auto to = follow(c)) moved.insert(*to);
    }
    pending_ = std::move(moved);
  }

  // The moved cells (distinct, on the edited sheet) are sorted apart and
  // merged; the few others join them after.
  sort_on_sheet(id, old_cells);
  sort_on_sheet(id, new_cells);
  std::vector<CellCoord> moved;
  moved.reserve(old_cells.size() + new_cells.size());
  std::merge(old_cells.begin(), old_cells.end(), new_cells.begin(), new_cells.end(),
             std::back_inserter(moved));
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  std::vector<CellCoord>().swap(old_cells);
  std::vector<CellCoord>().swap(new_cells);
  std::vector<CellCoord> others = rewritten;
  for (const CellCoord& a : anchors) {
    if (const auto to = follow(a)) others.push_back(*to);
  }
  std::vector<CellCoord> base = merge_unique(moved, std::move(others));
  std::vector<CellCoord>().swap(moved);
  // What is recalculated: the cells of small freed areas, and for a large
  // one the formulas that now read it (the same recalculation as from its
  // cells, without listing them).
  std::vector<CellCoord> roots;
  if (!large.empty()) {
    std::vector<CellCoord> extra = freed_listed;
    for (const auto& [a, block] : large) {
      const std::vector<CellCoord> readers = spill_readers(a, block.cells());
      extra.insert(extra.end(), readers.begin(), readers.end());
    }
    roots = merge_unique(base, std::move(extra));
  }
  std::vector<CellCoord> edit = freed.empty() ? std::move(base) : merge_unique(base, freed);
  std::vector<CellCoord>().swap(base);

  if (batch_) {
    const std::size_t n = batch_->size();
    for (std::size_t i = 0; i < n; ++i) {
      if (const auto to = follow((*batch_)[i]); to && *to != (*batch_)[i]) batch_->push_back(*to);
    }
    batch_->insert(batch_->end(), edit.begin(), edit.end());
    return Recalc{std::move(edit), std::nullopt};
  }
  // Moved formulas mean what they meant: a result held from a file stays.
  const bool held = std::exchange(holds_results_, false);
  Recalc r = recalc(large.empty() ? edit : std::move(roots));
  holds_results_ = held;
  // Both lists are sorted: a merge, not a sort of millions of moved cells.
  std::vector<CellCoord> merged;
  merged.reserve(r.changed.size() + edit.size());
  std::merge(r.changed.begin(), r.changed.end(), edit.begin(), edit.end(),
             std::back_inserter(merged));
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  r.changed = std::move(merged);
  return r;
}

std::string Engine::scope_sheet_name(const NameScope& scope) const {
  const auto id = scope.sheet();
  if (!id) return std::string();
  const Sheet* s = sheet(*id);
  return s ? s->name : std::string();
}

Recalc Engine::rewrite_formulas(bool one_sheet, SheetId only, const transform::NodeRewrite& rewrite) {
  std::vector<CellCoord> collected;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const SheetId sid{static_cast<std::uint32_t>(i)};
    if ((one_sheet && sid != only) || sheets_[i].external) continue;
    Sheet& sh = sheets_[i];
    std::vector<std::pair<std::uint64_t, Expr>> changes;
    for (const auto& [key, entry] : sh.contents()) {
      const auto* f = entry.content.stored_formula();
      if (!f) continue;
      const CellCoord cell{sid, engine::key_row(key), engine::key_col(key)};
      const auto tree = f->tree();
      std::optional<Expr> out = transform::rewrite_nodes(*tree, cell, rewrite);
      if (out && !(*out == *tree)) changes.emplace_back(key, std::move(*out));
    }
    for (auto& [key, expr] : changes) {
      const std::uint32_t r = engine::key_row(key), c = engine::key_col(key);
      auto& formula = *sh.find_entry(r, c)->content.if_formula_mut();
      formula.text = formula_text_of(expr);
      formula.expr = std::move(expr);
      collected.push_back(CellCoord{sid, r, c});
    }
  }
  if (!one_sheet) {
    std::vector<std::string> changed_names;
    const SheetId first = sheet_order_.empty() ? SheetId{0} : sheet_order_.front();
    for (NameEntry& n : names_) {
      const CellCoord at{n.scope.sheet().value_or(first), 0, 0};
      std::optional<Expr> out = transform::rewrite_nodes(n.expr, at, rewrite);
      if (!out || *out == n.expr) continue;
      n.expr = std::move(*out);
      n.text = engine::name_formula_text(n.expr);
      changed_names.push_back(n.name);
    }
    if (!changed_names.empty()) names_edited();
    const std::vector<CellCoord> users = name_users(changed_names);
    collected.insert(collected.end(), users.begin(), users.end());
  }
  sort_unique_cells(collected);
  return reregister(std::move(collected));
}

Recalc Engine::reregister(std::vector<CellCoord> cells) {
  for (const CellCoord& c : cells) {
    if (const auto* f = content(c).stored_formula()) register_stored(c, *f);
  }
  return settle(std::move(cells));
}

}  // namespace engine_formula
