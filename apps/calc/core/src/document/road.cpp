// The captures, the rollback, the shape of kept inverses and the header
// synchronisation of the command road.
#include "document/road.h"

#include <algorithm>
#include <unordered_map>

#include "calc_core/command/cells.h"
#include "calc_core/command/compound.h"
#include "document/handlers.h"
#include "document/inverse.h"

namespace calc_core::road {
namespace {

using Kind = CommandKind;

// Decides whether `capture` copies the pivot state. For other kinds `Before::pivots` stays empty
// and `roll_back` does not compare pivots at all. A compound counts as one that may touch them,
// since its members are not looked at here.
bool captures_pivots(Kind k) {
  switch (k) {
    case Kind::InsertRows:
    case Kind::DeleteRows:
    case Kind::InsertCols:
    case Kind::DeleteCols:
    case Kind::RenameSheet:
    case Kind::DeleteSheet:
    case Kind::DuplicateSheet:
    case Kind::RestoreSheet:
    case Kind::Compound: return true;
    default: return false;
  }
}

// For these kinds `capture` also copies each sheet's conditional-format rules and validations. For
// the others `rules` stays empty, and `roll_back` leaves both lists as the undo steps left them.
bool captures_rules(Kind k) {
  return k == Kind::RenameSheet || k == Kind::PasteRange || k == Kind::SortRange || k == Kind::SortSheetByColumn;
}

// Kinds that put one whole list back: applying one twice with the same
// payload leaves the list as the last of them does.
bool whole_list_restore(Kind k) {
  switch (k) {
    case Kind::SetSparklineGroups:
    case Kind::RestoreSheetProtection:
    case Kind::RestoreWorkbookProtection:
    case Kind::RestorePictures:
    case Kind::RestoreTables:
    case Kind::RestoreSlicers:
    case Kind::RestorePivots:
    case Kind::RestoreAnnotations:
    case Kind::RestorePersons:
    case Kind::RestoreNames:
    case Kind::RestoreFilterState:
    case Kind::RestoreMerges:
    case Kind::RestoreCfRules:
    case Kind::RestoreValidations:
    case Kind::RestoreCharts: return true;
    default: return false;
  }
}

// A restore whose payload says which list and what to put in it; kinds
// still without members say neither, so two of them are not the same.
bool dedupable(const CalcCommand& c) {
  if (!whole_list_restore(c.kind())) return false;
  return c.has_members();
}

// Appends the leaves depth-first and in order, so a compound of A, (B, C), D adds A, B, C, D, and
// an empty compound adds nothing. The members are moved out, so the source command must not be
// used afterwards.
void flatten_into(CalcCommand&& c, std::vector<CalcCommand>& out) {
  if (auto* comp = c.get_if<Compound>()) {
    for (CalcCommand& member : comp->commands) flatten_into(std::move(member), out);
    return;
  }
  out.push_back(std::move(c));
}

// Writes only when the current list differs, and passes over a sheet whose data cannot be had.
// `member` must return a reference into the sheet data, because the same call is both compared and
// assigned through.
template <class T, class Get>
void put_back(CalcDocument& doc, SheetId sheet, const T& list, Get member) {
  auto data = doc.workbook.sheet_data_mut(sheet);
  if (data && member(**data) != list) member(**data) = list;
}

}  // namespace

SlicerState slicer_state(const CalcDocument& doc) { return doc.workbook.slicer_state(); }

// Applies one inverse and drops its result, so the caller learns nothing of a failure and goes on
// with its next step. The count is per thread: three nested calls run, and a fourth returns with
// nothing done.
void undo_quietly(CalcDocument& doc, const CalcCommand& inverse) {
  // An undo that fails may undo its own part in turn, but no deeper: a
  // step that keeps failing must not take its undo down with it.
  thread_local int depth = 0;
  if (depth >= 3) return;
  // Lowers the count on every way out, an exception included. Copying is deleted because a copy
  // would lower it a second time.
  struct Nested {
    Nested() { ++depth; }
    ~Nested() { --depth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
  } nested;
  (void)contained([&] { return handlers::apply_cmd(doc, inverse); });
}

// Must run before the command changes anything, since `roll_back` takes these values as the state
// to return to. An optional part left empty means "not captured", and `roll_back` then skips it
// rather than clearing the list.
Before capture(const CalcDocument& doc, const CalcCommand& command) {
  const Kind k = command.kind();
  Before b;
  b.names = doc.workbook.names();
  b.annotations = before::annotations_state(doc);
  if (!doc.workbook.pivot_caches.empty()) {
    if (captures_pivots(k)) b.pivots = before::pivot_state(doc);
    b.stale = doc.workbook.stale_pivots();
    // Ids are kept rather than positions, so `roll_back` still matches a cache after the vector
    // has been rearranged or restored.
    for (const model_sheet::PivotCache& c : doc.workbook.pivot_caches)
      if (c.stale) b.stale_caches.push_back(c.id);
  }
  b.tables = before::tables_state(doc);
  if (!doc.workbook.slicer_caches.empty()) b.slicers = slicer_state(doc);
  b.calc = doc.calc_state();
  b.settings = doc.workbook.calc;
  if (captures_rules(k)) b.rules = before::rules_state(doc);
  b.last_cycle = doc.last_cycle;
  // Only the length of the style table is kept. Styles added later lie past it, and `roll_back`
  // cuts them off.
  b.styles = doc.workbook.styles.len();
  return b;
}

// Runs the undo steps first, then compares the workbook with the capture and corrects what still
// differs, so it also works with no undo at all. The styles must come last, once no cell refers to
// the ones being cut. `was` is partly moved from here, so one capture serves one rollback.
void roll_back(CalcDocument& doc, std::optional<CalcCommand> undo, Before& was) {
  if (undo) {
    std::vector<CalcCommand> steps;
    flatten_into(std::move(*undo), steps);
    // A step that fails, for lack of memory too, is passed over: the later
    // ones still put back what they can.
    for (const CalcCommand& step : steps) undo_quietly(doc, step);
  }
  Workbook& wb = doc.workbook;
  if (wb.names() != was.names) (void)wb.set_names(was.names);

  const before::SheetAnnotationLists none;
  // The loop follows the sheets that exist now. One without a captured entry had no annotations,
  // so it is compared with empty lists and whatever the failed command added goes. A sheet the
  // command removed has to come back through the undo steps above.
  for (SheetId id : wb.engine.sheet_order()) {
    auto at = was.annotations.sheets.find(id.id);
    const before::SheetAnnotationLists& lists = at == was.annotations.sheets.end() ? none : at->second;
    put_back(doc, id, lists.notes, [](model_sheet::SheetData& d) -> auto& { return d.notes; });
    put_back(doc, id, lists.threads, [](model_sheet::SheetData& d) -> auto& { return d.threads; });
    put_back(doc, id, lists.hyperlinks, [](model_sheet::SheetData& d) -> auto& { return d.hyperlinks; });
  }
  if (wb.persons != was.annotations.persons) wb.persons = was.annotations.persons;

  const model_sheet::tables::TableList no_tables;
  for (SheetId id : wb.engine.sheet_order()) {
    auto at = std::ranges::find(was.tables, id, &before::SheetTables::sheet);
    put_back(doc, id, at == was.tables.end() ? no_tables : at->tables,
             [](model_sheet::SheetData& d) -> auto& { return d.tables; });
  }
  // The engine resolves structured references through its own copy of the
  // definitions; an unchanged list costs it nothing.
  (void)wb.sync_tables();

  // The current state is built only for the comparison. When it equals the capture, the rebuild of
  // the outputs is spared.
  if (was.pivots && before::pivot_state(doc) != *was.pivots) {
    // Through the workbook, so that the outputs are rebuilt with the lists.
    std::vector<model_sheet::pivot::SheetPivots> sheets;
    for (const before::SheetPivots& s : was.pivots->sheets) sheets.push_back({s.sheet, s.pivots});
    wb.restore_pivot_state(was.pivots->caches, sheets);
  }
  // Stale marks the failed command's cells set go again.
  for (model_sheet::PivotCache& c : wb.pivot_caches)
    if (c.stale && std::ranges::find(was.stale_caches, c.id) == was.stale_caches.end()) c.stale = false;
  if (was.slicers) {
    if (wb.slicer_caches != was.slicers->caches) wb.slicer_caches = was.slicers->caches;
    const std::vector<model_sheet::Slicer> no_slicers;
    for (SheetId id : wb.engine.sheet_order()) {
      auto at = std::ranges::find(was.slicers->sheets, id, [](const auto& e) { return e.first; });
      put_back(doc, id, at == was.slicers->sheets.end() ? no_slicers : at->second,
               [](model_sheet::SheetData& d) -> auto& { return d.slicers; });
    }
  }
  if (was.rules) {
    // Unlike the loops above, this one follows the captured sheets, so a sheet without a captured
    // entry keeps its rules and validations.
    for (const before::SheetRules& e : *was.rules) {
      put_back(doc, e.sheet, e.rules, [](model_sheet::SheetData& d) -> auto& { return d.cf_rules; });
      put_back(doc, e.sheet, e.validations, [](model_sheet::SheetData& d) -> auto& { return d.validations; });
    }
  }
  if (!(wb.calc == was.settings)) (void)wb.set_calc_settings(was.settings);
  doc.last_cycle = std::move(was.last_cycle);
  // Every cell is back on a style it had before, so none of the later ones
  // is in use.
  wb.styles.truncate(was.styles);
}

// Flattens a compound inverse, drops repeated restores and unwraps a single remaining member. With
// R a whole-list restore, the compound R, A, (B, R) becomes A, B, R. A missing inverse, a plain
// command and an empty compound stay as they are.
void normalise(std::optional<CalcCommand>& inverse) {
  if (!inverse) return;
  const std::vector<CalcCommand>* members = inverse::compound_commands(*inverse);
  if (!members) return;
  // Already flat with nothing to drop (the inverse of a long run of cell
  // edits): leave it, rather than move every member twice.
  if (members->size() != 1 && std::ranges::none_of(*members, [](const CalcCommand& m) {
        return inverse::compound_commands(m) != nullptr || dedupable(m);
      }))
    return;
  // Every list is made before the inverse is taken apart: a failure to
  // allocate afterwards would leave the road a rollback of moved-from members.
  const std::size_t count = command_count(*inverse);
  std::vector<CalcCommand> flat;
  flat.reserve(count);
  std::vector<bool> keep(count, true);
  std::vector<std::size_t> kept_restores;
  kept_restores.reserve(count);
  std::vector<CalcCommand> out;
  out.reserve(count);
  CalcCommand whole = inverse::compound({});
  flatten_into(std::move(*inverse), flat);
  keep.resize(flat.size());
  // Walk from the end: a whole-list restore is dropped when the same one
  // comes later.
  for (std::size_t i = flat.size(); i-- > 0;) {
    if (!dedupable(flat[i])) continue;
    // Compares the whole command, payload included, so two restores of one kind with different
    // contents both stay. The search covers only the restores kept so far, not the whole list.
    const bool later = std::ranges::any_of(kept_restores, [&](std::size_t j) { return flat[j] == flat[i]; });
    if (later)
      keep[i] = false;
    else
      kept_restores.push_back(i);
  }
  for (std::size_t i = 0; i < flat.size(); ++i)
    if (keep[i]) out.push_back(std::move(flat[i]));
  if (out.size() == 1) {
    inverse = std::move(out.front());
  } else {
    whole.get_if<Compound>()->commands = std::move(out);
    inverse = std::move(whole);
  }
}

// Counts the command itself and everything nested in it, so a compound of two plain commands gives
// 3.
std::size_t command_count(const CalcCommand& command) {
  std::size_t n = 1;
  if (const auto* members = inverse::compound_commands(command))
    for (const CalcCommand& m : *members) n += command_count(m);
  return n;
}

// Names are compared without regard to ASCII case, and column `except` is left out so that a
// column may keep its own name. With "Price" and "price2" taken, the base "Price" gives "Price3".
// The search ends because a table has finitely many columns.
std::string unique_column_name(const HeaderTable& table, const std::string& base, std::size_t except) {
  auto lower = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  auto taken = [&](const std::string& name) {
    const std::string key = lower(name);
    for (std::size_t j = 0; j < table.columns.size(); ++j)
      if (j != except && lower(table.columns[j]) == key) return true;
    return false;
  };
  if (!taken(base)) return base;
  for (std::size_t n = 2;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

namespace {
// Copies the names instead of pointing at the table, so the result stays readable while
// `sync_headers` changes the document.
HeaderTable header_table(SheetId sheet, const model_sheet::tables::Table& t) {
  HeaderTable out{t.id, sheet, t.r0, t.c0, t.header_row, {}};
  out.columns.reserve(t.columns.size());
  for (const model_sheet::tables::TableColumn& c : t.columns) out.columns.push_back(c.name);
  return out;
}
}  // namespace

// The functions hold `doc` by reference, so the result must not outlive it, and each lookup sees
// the model as it is at that moment. `rename` only builds a command; applying it is left to
// `sync_headers`.
TableFacts model_table_facts(const CalcDocument& doc) {
  TableFacts facts;
  facts.tables = [&doc] {
    std::vector<HeaderTable> out;
    for (const model_sheet::TableHit& hit : doc.workbook.all_tables()) out.push_back(header_table(hit.sheet, *hit.table));
    return out;
  };
  facts.table = [&doc](std::uint32_t id) -> std::optional<HeaderTable> {
    std::optional<model_sheet::TableHit> hit = doc.workbook.table(id);
    if (!hit) return std::nullopt;
    return header_table(hit->sheet, *hit->table);
  };
  facts.header_input = [](const std::string& name) { return model_sheet::tables::header_input(name); };
  facts.rename = [](std::uint32_t id, std::uint32_t index, const std::string& name) {
    return inverse::rename_table_column(id, index, name);
  };
  return facts;
}

// Narrows `tables` to those whose definition is new or changed since `before`, or whose header row
// has a cell in the patch. The other lookups stay those of the model. `doc`, `before` and `patch`
// are all held by reference and must outlive the result.
TableFacts touched_table_facts(const CalcDocument& doc, const std::vector<before::SheetTables>& before,
                               const CalcPatch& patch) {
  TableFacts facts = model_table_facts(doc);
  facts.tables = [&doc, &before, &patch] {
    std::vector<HeaderTable> out;
    for (SheetId sheet : doc.workbook.engine.sheet_order()) {
      const model_sheet::tables::TableList& now = doc.workbook.tables(sheet);
      if (now.empty()) continue;
      auto was = std::ranges::find(before, sheet, &before::SheetTables::sheet);
      // A shared buffer means no table of this sheet changed, which spares both the map by id and
      // the comparison of each table.
      const bool same_list = was != before.end() && was->tables.shares_buffer(now);
      std::unordered_map<std::uint32_t, const model_sheet::tables::Table*> old;
      if (!same_list && was != before.end())
        for (const model_sheet::tables::Table& t : was->tables) old.emplace(t.id, &t);
      // The patch lists each sheet's cells in ascending (row, col).
      const CellViewList* cells = nullptr;
      for (const SheetCells& group : patch.cells)
        if (group.sheet == sheet) cells = &group.cells;
      for (const model_sheet::tables::Table& t : now) {
        bool touched = false;
        if (!same_list) {
          auto o = old.find(t.id);
          touched = o == old.end() || !(*o->second == t);
        }
        if (!touched && t.header_row && cells) {
          // One binary search is enough: the first cell at or after the header's left end either
          // lies within the header or proves it has none. For a header in row 4, columns 2 to 5, a
          // patch with (4, 1) and (4, 6) finds (4, 6), which is past the end.
          const auto first_at_or_after = [&](const auto& list) {
            auto at = std::ranges::lower_bound(list, std::pair{t.r0, t.c0},
                                               [](const auto& a, const auto& b) { return a < b; },
                                               [](const auto& v) { return std::pair{v.row, v.col}; });
            return at != list.end() && at->row == t.r0 && at->col <= t.c1;
          };
          touched = cells->texts.empty() ? first_at_or_after(static_cast<const std::vector<CellView>&>(*cells))
                                         : first_at_or_after(cells->texts.items);
        }
        if (touched) out.push_back(header_table(sheet, t));
      }
    }
    return out;
  };
  return facts;
}

// Makes each header cell a text constant equal to its column's name, with the displayed text
// deciding the name. If a step fails or a table has gone, it stops and returns what was done so
// far together with the inverse of that part.
Applied sync_headers(CalcDocument& doc, const TableFacts& facts) {
  Applied acc;
  acc.inverse = inverse::compound({});
  bool ran = false;
  // Moves `acc` out, so it may only be called to return. When no step ran, the empty compound is
  // dropped and the caller sees no inverse.
  auto finish = [&] {
    if (!ran) acc.inverse.reset();
    return std::move(acc);
  };
  auto nested = [&](const CalcCommand& step) {
    auto done = handlers::apply_cmd(doc, step);
    if (!done) return false;
    inverse::chain(acc, std::move(*done));
    ran = true;
    return true;
  };
  for (const HeaderTable& t : facts.tables()) {
    if (!t.header_row) continue;
    for (std::size_t j = 0; j < t.columns.size(); ++j) {
      const std::uint32_t col = t.c0 + static_cast<std::uint32_t>(j);
      const CellCoord cell{t.sheet, t.r0, col};
      const std::string header = doc.workbook.value(cell).is_empty() ? std::string() : doc.cell_view(cell).display;
      const engine_formula::Value* constant = doc.workbook.content(cell).if_value();
      const std::string* stored_text = constant ? constant->if_text() : nullptr;
      // Equal text is not enough: a number 2024 under a column named "2024" has no stored text, so
      // it goes on and is written again as header input, without a rename.
      if (stored_text && header == t.columns[j]) continue;
      // An empty header in the second column gives "Column2", and if another column has that name,
      // "Column22".
      const std::string base = header.empty() ? "Column" + std::to_string(j + 1) : header;
      // Read again for each column, because `t` was copied before the loop and earlier steps may
      // have renamed other columns since. Uniqueness must be judged against the current names.
      const std::optional<HeaderTable> now = facts.table(t.id);
      if (!now) return finish();
      const std::string candidate = unique_column_name(*now, base, j);
      if (candidate != t.columns[j] &&
          !nested(facts.rename(t.id, static_cast<std::uint32_t>(j), candidate)))
        return finish();
      if (!(stored_text && *stored_text == candidate) &&
          !nested(CalcCommand{SetInput{t.sheet.id, t.r0, col, facts.header_input(candidate)}}))
        return finish();
    }
  }
  return finish();
}

}  // namespace calc_core::road
