// The workbook's pivot registry: look-ups by id, cell and sheet, fresh ids
// and names, the stale list, the journal of overwritten cells, and the
// installing and restoring of whole pivot lists.
#include <algorithm>
#include <limits>
#include <unordered_set>

#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"
#include "workbook/fresh_ids.h"

namespace model_sheet {

namespace pivot {

// Starts from the first cell, because a zeroed rectangle would pin the minimums at 0. Cells (4, 2)
// and (1, 7) give rows 1 to 4 and columns 2 to 7; no cells give a default rectangle.
PivotRect bounding(std::span<const std::pair<std::uint32_t, std::uint32_t>> cells) noexcept {
  if (cells.empty()) return PivotRect{};
  PivotRect r{cells.front().first, cells.front().second, cells.front().first, cells.front().second};
  for (const auto& [row, col] : cells) {
    r.r0 = std::min(r.r0, row);
    r.c0 = std::min(r.c0, col);
    r.r1 = std::max(r.r1, row);
    r.c1 = std::max(r.c1, col);
  }
  return r;
}

engine_formula::Value item_value(const Item& item) {
  using engine_formula::Value;
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, item::Blank>) {
          return Value();
        } else if constexpr (std::is_same_v<T, item::Number>) {
          return Value::number(v.value);
        } else if constexpr (std::is_same_v<T, item::Text>) {
          return Value::from_text(v.value);
        } else if constexpr (std::is_same_v<T, item::Bool>) {
          return Value::from_bool(v.value);
        } else {
          // The remaining alternative holds an error as text; a spelling the engine does not know
          // becomes NA.
          const auto kind = engine_formula::error_from_str(v.value);
          return Value::from_error(kind ? *kind : engine_formula::ErrorKind::NA);
        }
      },
      static_cast<const Item::variant&>(item));
}

}  // namespace pivot

namespace pivots {

// Follows sheet order and drops ids without a name. The look-ups below walk this list, so their
// first match is the first in sheet order.
std::vector<SheetId> live_sheets(const Workbook& wb) {
  std::vector<SheetId> out;
  for (SheetId id : wb.engine.sheet_order())
    if (wb.engine.sheet_name(id)) out.push_back(id);
  return out;
}

Error invalid(std::string text) { return Error::with_detail(Error::Kind::InvalidPivot, std::move(text)); }

std::uint32_t fresh_id(std::vector<std::uint32_t> used) { return FreshIds(std::move(used)).take(); }

}  // namespace pivots

using pivots::live_sheets;

// The pointer refers into the sheet's own list and may dangle once that list is changed or
// replaced.
std::optional<std::pair<SheetId, const PivotTable*>> Workbook::pivot(std::uint32_t id) const {
  for (SheetId sheet : live_sheets(*this)) {
    for (const PivotTable& t : sheet_data(sheet).pivots)
      if (t.id == id) return std::pair{sheet, &t};
  }
  return std::nullopt;
}

// Gives an index instead of a pointer, so a caller can fetch the sheet's mutable data afterwards
// and still reach the table.
std::expected<std::pair<SheetId, std::size_t>, Error> Workbook::locate_pivot(std::uint32_t id) const {
  for (SheetId sheet : live_sheets(*this)) {
    const std::vector<PivotTable>& list = sheet_data(sheet).pivots;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].id == id) return std::pair{sheet, i};
  }
  return std::unexpected(Error::with_id(Error::Kind::UnknownPivot, id));
}

// The pointer goes into pivot_caches, so adding, erasing or replacing caches can invalidate it.
const PivotCache* Workbook::pivot_cache(std::uint32_t id) const noexcept {
  for (const PivotCache& c : pivot_caches)
    if (c.id == id) return &c;
  return nullptr;
}

// Null covers two cases: no live sheet has the table, or the table has no output stored.
const PivotOutput* Workbook::pivot_output(std::uint32_t id) const {
  const auto found = pivot(id);
  if (!found) return nullptr;
  const auto& outputs = sheet_data(found->first).pivot_outputs;
  const auto it = outputs.find(id);
  return it == outputs.end() ? nullptr : &it->second;
}

std::optional<std::pair<std::uint32_t, pivot::PivotCell>> Workbook::pivot_cell(const CellCoord& cell) const {
  const SheetData& data = sheet_data(cell.sheet);
  for (const PivotTable& t : data.pivots) {
    // The location is a cheap first test. A table that covers the cell but has no output, or no
    // output cell there, does not end the search; the next table is tried.
    if (!t.location.contains(cell.row, cell.col)) continue;
    const auto out = data.pivot_outputs.find(t.id);
    if (out == data.pivot_outputs.end()) continue;
    if (std::optional<pivot::PivotCell> c = out->second.cell(cell.row, cell.col)) return std::pair{t.id, std::move(*c)};
  }
  return std::nullopt;
}

std::uint32_t Workbook::next_pivot_id() const {
  std::vector<std::uint32_t> used;
  for (SheetId sheet : live_sheets(*this)) {
    for (const PivotTable& t : sheet_data(sheet).pivots) used.push_back(t.id);
    // Ids that charts refer to count as used even if no such table exists, or a new pivot table
    // could take the id and be picked up by a chart bound to an earlier one.
    for (const ChartObject& c : sheet_data(sheet).charts)
      if (c.pivot) used.push_back(*c.pivot);
  }
  return pivots::fresh_id(std::move(used));
}

std::uint32_t Workbook::next_pivot_cache_id() const {
  std::vector<std::uint32_t> used;
  used.reserve(pivot_caches.size());
  for (const PivotCache& c : pivot_caches) used.push_back(c.id);
  return pivots::fresh_id(std::move(used));
}

// Takes the lowest free number, ignoring case: with "pivottable1" and "PivotTable3" present, the
// result is "PivotTable2".
std::string Workbook::next_pivot_name() const {
  std::unordered_set<std::string> taken;
  for (SheetId sheet : live_sheets(*this))
    for (const PivotTable& t : sheet_data(sheet).pivots) taken.insert(engine_formula::value::to_lower_full(t.name));
  for (std::uint64_t n = 1;; ++n) {
    std::string name = "PivotTable" + std::to_string(n);
    if (!taken.contains(engine_formula::value::to_lower_full(name))) return name;
  }
}

// Lists tables, not caches: two tables on one stale cache both appear, and a stale cache without
// tables adds nothing.
std::vector<std::uint32_t> Workbook::stale_pivots() const {
  std::unordered_set<std::uint32_t> stale;
  for (const PivotCache& c : pivot_caches)
    if (c.stale) stale.insert(c.id);
  std::vector<std::uint32_t> out;
  if (stale.empty()) return out;
  for (SheetId sheet : live_sheets(*this))
    for (const PivotTable& t : sheet_data(sheet).pivots)
      if (stale.contains(t.cache_id)) out.push_back(t.id);
  return out;
}

PivotJournal Workbook::take_pivot_journal() {
  PivotJournal out = pivot_journal ? std::move(*pivot_journal) : PivotJournal{};
  // Moving the contents out leaves the member still set, so it is reset explicitly; from then on
  // journal() records nothing until a new journal is set.
  pivot_journal.reset();
  return out;
}

// Has to run before the cell is overwritten, since it clones the content and style found at that
// moment.
void Workbook::journal(const CellCoord& cell) {
  if (!pivot_journal) return;
  // Only the first call for a cell is kept; a later one would record what was written in between
  // instead of the original content.
  if (!pivot_journal->seen.insert(cell).second) return;
  pivot_journal->entries.push_back(pivot::JournalEntry{cell, engine.content(cell).clone(), cell_style_id(cell)});
}

void Workbook::set_pivot_caches(std::vector<PivotCache> caches) {
  // Normalising on the way in is what lets is_held_unchanged skip caches that are already held.
  for (PivotCache& c : caches) c.normalize();
  pivot_caches = std::move(caches);
}

// Ids must be unique across all live sheets. The target sheet's current ids are left out because
// its list is being replaced: if it holds 4, a new list of 4 and 5 is accepted, but 5 and 5 is
// refused by the same insert that catches clashes with other sheets. The check runs before any
// change, so a refusal leaves the old list in place.
std::expected<void, Error> Workbook::set_pivots(SheetId sheet, std::vector<PivotTable> list) {
  std::unordered_set<std::uint32_t> ids;
  for (SheetId other : live_sheets(*this)) {
    if (other == sheet) continue;
    for (const PivotTable& t : sheet_data(other).pivots) ids.insert(t.id);
  }
  for (const PivotTable& t : list)
    if (!ids.insert(t.id).second) return std::unexpected(pivots::invalid("duplicate pivot table id"));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->pivots = std::move(list);
  // Outputs are rebuilt from the new list, so this has to follow the assignment.
  rebuild_pivot_outputs(sheet);
  return {};
}

namespace {

// Whether `c` is a held cache unchanged: the same id and members, its
// records and every field's items in the very same storage. Such a cache was
// normalised when it was installed, so it need not be scanned again.
bool is_held_unchanged(const PivotCache& c, const std::vector<PivotCache>& held) {
  for (const PivotCache& h : held) {
    if (h.id != c.id) continue;
    // The first held cache with this id decides. Comparing the field counts here also keeps the
    // index in the next loop within both lists.
    if (!h.records.shares(c.records) || h.fields.size() != c.fields.size()) return false;
    for (std::size_t f = 0; f < c.fields.size(); ++f)
      if (!h.fields[f].shared_items.shares(c.fields[f].shared_items)) return false;
    // Shared storage alone is not enough, since members such as the stale flag or the source may
    // still differ.
    return h == c;  // the storage compares by pointer: O(fields)
  }
  return false;
}

}  // namespace

// Puts back caches first, then pivot lists, then outputs. Clearing each live sheet beforehand
// means a sheet with no entry in `sheets` ends up without pivot tables instead of keeping its
// current ones.
void Workbook::restore_pivot_state(std::vector<PivotCache> caches, std::span<const pivot::SheetPivots> sheets) {
  const std::vector<SheetId> live = live_sheets(*this);
  for (SheetId id : live) {
    auto data = sheet_data_mut(id);
    if (!data) continue;
    (*data)->pivots.clear();
    (*data)->pivot_outputs.clear();
  }
  // Every undo and redo of a pivot command brings back all caches; only
  // those it changed are normalised again (a scan of every record).
  for (PivotCache& c : caches)
    if (!is_held_unchanged(c, pivot_caches)) c.normalize();
  // Replaced only after the loop above, which compares against the caches still held.
  pivot_caches = std::move(caches);
  for (const pivot::SheetPivots& entry : sheets) {
    // An entry for a sheet that is no longer live is skipped.
    if (std::ranges::find(live, entry.sheet) == live.end()) continue;
    auto data = sheet_data_mut(entry.sheet);
    if (data) (*data)->pivots = entry.pivots;
  }
  // Runs last, once caches and lists are all in place, and covers every live sheet because the
  // outputs of all of them were cleared.
  for (SheetId id : live) rebuild_pivot_outputs(id);
}

}  // namespace model_sheet
