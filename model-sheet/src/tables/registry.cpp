// The workbook's registry of tables: installing a sheet's list after the
// checks between tables, lookups by id, name and cell, fresh names and ids,
// and the engine's copy of every table's definition.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"
#include "tables/taken_names.h"

namespace model_sheet {

namespace ev = engine_formula::value;
using tables::Table;

namespace {

// Whether any two of the first `count` tables (all valid) overlap: a sweep
// down the rows with the column spans of the tables crossing the current
// row, which stay disjoint until the first overlap is found.
bool any_overlap(const std::vector<Table>& list, std::size_t count) {
  struct Event {
    std::uint64_t row;
    bool start;  // ends sort before starts of the same row
    std::size_t index;
  };
  std::vector<Event> events;
  events.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    events.push_back({list[i].r0, true, i});
    events.push_back({std::uint64_t{list[i].r1} + 1, false, i});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.row != b.row) return a.row < b.row;
    return a.start < b.start;
  });
  std::map<std::uint32_t, std::uint32_t> active;  // c0 -> c1 of the tables crossing the row
  for (const Event& e : events) {
    const Table& t = list[e.index];
    if (!e.start) {
      active.erase(t.c0);
      continue;
    }
    auto after = active.lower_bound(t.c0);
    if (after != active.end() && after->first <= t.c1) return true;
    if (after != active.begin() && std::prev(after)->second >= t.c0) return true;
    active.emplace(t.c0, t.c1);
  }
  return false;
}

// The first table (by position, below `limit`) that overlaps a table before
// it: the shortest prefix holding an overlapping pair ends with it.
std::optional<std::size_t> first_overlapping(const std::vector<Table>& list, std::size_t limit) {
  if (!any_overlap(list, limit)) return std::nullopt;
  std::size_t lo = 2, hi = limit;  // the shortest prefix with an overlap lies in lo..hi
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (any_overlap(list, mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo - 1;
}

Error duplicate(const Table& t) {
  return tables::invalid(fmt::format("duplicate table {} / id {}", tables::quoted(t.name), t.id));
}

}  // namespace

// The literal order of the checks is: for each table in turn, its own check,
// then overlap with any table before it, then a shared name or id with any
// table before it, then with the tables of the other sheets. Each test is
// answered here for every table at once (sets and one sweep), and the first
// failure in that order is reported.
std::expected<void, Error> Workbook::validate_tables(SheetId sheet, const std::vector<Table>& list) const {
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  std::size_t checked = list.size();
  std::optional<Error> check_error;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto c = list[i].check(); !c) {
      checked = i;
      check_error = std::move(c.error());
      break;
    }
  }
  const std::optional<std::size_t> overlap = first_overlapping(list, checked);
  std::optional<std::size_t> dup;
  {
    std::unordered_set<std::uint32_t> ids;
    std::unordered_set<std::string> names;
    const std::size_t limit = overlap ? *overlap : checked;
    for (std::size_t i = 0; i < limit && !dup; ++i) {
      const bool fresh_id = ids.insert(list[i].id).second;
      const bool fresh_name = names.insert(ev::ascii_lower(list[i].name)).second;
      if (!fresh_id || !fresh_name) dup = i;
    }
  }
  std::optional<std::size_t> dup_other;
  {
    std::unordered_set<std::uint32_t> ids;
    std::unordered_set<std::string> names;
    for (const TableHit& hit : all_tables()) {
      if (hit.sheet == sheet) continue;
      ids.insert(hit.table->id);
      names.insert(ev::ascii_lower(hit.table->name));
    }
    std::size_t limit = overlap ? *overlap : checked;
    if (dup) limit = std::min(limit, *dup);
    for (std::size_t i = 0; i < limit && !dup_other; ++i)
      if (ids.contains(list[i].id) || names.contains(ev::ascii_lower(list[i].name))) dup_other = i;
  }
  // Each later test was only run below the positions of the earlier ones,
  // so the smallest position found wins, and at one position the earlier test.
  if (dup_other) return std::unexpected(duplicate(list[*dup_other]));
  if (dup) return std::unexpected(duplicate(list[*dup]));
  if (overlap) return std::unexpected(tables::invalid(fmt::format("{} overlaps another table", list[*overlap].name)));
  if (check_error) return std::unexpected(std::move(*check_error));
  return {};
}

void Workbook::store_tables(SheetId sheet, std::vector<Table> list) {
  for (Table& t : list)
    if (t.auto_filter) t.auto_filter = t.filter_range();
  auto data = sheet_data_mut(sheet);
  if (!data) return;
  (*data)->tables = tables::TableList(std::move(list));
}

std::expected<Recalc, Error> Workbook::set_tables(SheetId sheet, std::vector<Table> list) {
  if (auto ok = validate_tables(sheet, list); !ok) return std::unexpected(std::move(ok.error()));
  // Whole or not at all: should the engine's copy fail to build (out of
  // memory), the sheet's list goes back to what the engine still holds,
  // and the failure goes on to the caller, who takes back its own steps.
  std::vector<Table> before = sheet_data(sheet).tables.to_vector();
  store_tables(sheet, std::move(list));
  try {
    return sync_tables();
  } catch (...) {
    store_tables(sheet, std::move(before));
    (void)sync_tables();
    throw;
  }
}

std::vector<TableHit> Workbook::all_tables() const {
  std::vector<TableHit> out;
  for (SheetId id : engine.sheet_order())
    for (const Table& t : sheet_data(id).tables) out.push_back(TableHit{id, &t});
  return out;
}

std::optional<TableHit> Workbook::table(std::uint32_t id) const {
  for (SheetId sheet : engine.sheet_order())
    for (const Table& t : sheet_data(sheet).tables)
      if (t.id == id) return TableHit{sheet, &t};
  return std::nullopt;
}

std::optional<TableHit> Workbook::table_by_name(std::string_view name) const {
  for (SheetId sheet : engine.sheet_order())
    for (const Table& t : sheet_data(sheet).tables)
      if (ev::ascii_ieq(t.name, name)) return TableHit{sheet, &t};
  return std::nullopt;
}

const Table* Workbook::table_at(const CellCoord& cell) const {
  for (const Table& t : sheet_data(cell.sheet).tables)
    if (t.contains(cell.row, cell.col)) return &t;
  return nullptr;
}

std::uint32_t Workbook::next_table_id() const {
  std::vector<std::uint32_t> ids;
  for (const TableHit& hit : all_tables()) ids.push_back(hit.table->id);
  return tables::next_id(ids);
}

std::expected<void, Error> Workbook::check_table_name(std::string_view name,
                                                      std::optional<std::uint32_t> except) const {
  if (!engine_formula::ast::is_valid_name(name))
    return std::unexpected(tables::invalid(fmt::format("invalid name {}", tables::quoted(name))));
  auto taken = [&] { return std::unexpected(tables::invalid(fmt::format("the name {} is taken", tables::quoted(name)))); };
  for (const TableHit& hit : all_tables())
    if ((!except || hit.table->id != *except) && ev::ascii_ieq(hit.table->name, name)) return taken();
  // A built-in name is written as "_xlnm." and its name, so that spelling
  // is taken too while the name exists.
  const std::optional<BuiltinName> builtin = names::from_file_name(name);
  for (const engine_formula::NameEntry& n : engine.names())
    if (ev::ascii_ieq(n.name, name) || (builtin && ev::ascii_ieq(n.name, names::builtin_text(*builtin))))
      return taken();
  return {};
}

namespace tables {

UniqueNames taken_names(const Workbook& wb) {
  UniqueNames names;
  for (const TableHit& hit : wb.all_tables()) names.add(hit.table->name);
  for (const engine_formula::NameEntry& n : wb.engine.names()) {
    names.add(n.name);
    // builtin_text is empty past the last kind.
    for (std::uint8_t k = 0;; ++k) {
      const auto kind = static_cast<BuiltinName>(k);
      const std::string_view text = names::builtin_text(kind);
      if (text.empty()) break;
      if (ev::ascii_ieq(n.name, text)) names.add(names::file_name(kind));
    }
  }
  return names;
}

}  // namespace tables

// Every taken name folded into one set, probed from Table1 up: the answer
// check_table_name would give candidate by candidate.
std::string Workbook::fresh_table_name() const {
  const tables::UniqueNames names = tables::taken_names(*this);
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = fmt::format("Table{}", n);
    if (!names.taken(candidate)) return candidate;
  }
}

Recalc Workbook::sync_tables() {
  std::vector<engine_formula::TableDef> defs;
  for (const TableHit& hit : all_tables()) defs.push_back(hit.table->def(hit.sheet));
  return engine.set_tables(std::move(defs));
}

}  // namespace model_sheet
