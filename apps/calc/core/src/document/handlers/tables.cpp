// Table commands (column renames and table styles included), with their
// restore. The family receives the whole command: creating and converting
// tables, names, styles, totals, the header and totals rows, filter buttons
// and the table filter are applied here; resizing and the table's rows and
// columns in table_lines.cpp. Each command folds its steps with
// table_ops::Steps, so a refused command changes nothing.
#include <unordered_map>
#include <unordered_set>

#include "calc_core/command/cells.h"
#include "calc_core/command/sort_filter.h"
#include "calc_core/command/tables.h"
#include "codec/json/writer.h"
#include "document/before_states.h"
#include "document/follow_up.h"
#include "document/handlers/cell_family.h"
#include "document/handlers/pending.h"
#include "document/handlers/sort_filter.h"
#include "document/handlers/table_edits.h"
#include "document/handlers/table_ops.h"
#include "document/inverse.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::handlers {
namespace {

using table_ops::Steps;
using table_ops::Table;
using table_ops::first_data_row;
using table_ops::last_data_row;

// The last valid row index of a sheet, zero-based as the whole-column test in lay_formats shows
// (r0 == 0 through r1 == kLastRow). Anything that would push a table past it is refused with
// invalid_range.
constexpr std::uint32_t kLastRow = engine_formula::LAST_ROW;

// The formats of one convertToRange together: each entry is a range of its
// own (4,194,304 cells), and all of them at most four times that, so one
// command cannot ask for unbounded work.
constexpr std::uint64_t kMaxFormatCells = 4 * kMaxRangeCells;

// A formula counts as content whatever its result, since it has no constant value for if_value to
// return. A cell that stores an empty constant counts as blank, just like one with nothing in it.
bool has_content(const engine_formula::CellContent& content) {
  if (content.is_empty()) return false;
  const engine_formula::Value* v = content.if_value();
  return !v || !v->is_empty();
}

// Tells whether the cells c0 to c1 of one row, both ends included, hold anything. The totals and
// header options ask this to decide between taking over a blank neighbouring row and inserting
// cells, so a wrong "no" would let them overwrite data.
bool row_has_content(const CalcDocument& doc, SheetId sheet, std::uint32_t row, std::uint32_t c0, std::uint32_t c1) {
  model_sheet::CellWalk walk = doc.workbook.cells_in(RangeRef(sheet, row, c0, row, c1));
  while (const auto item = walk.next())
    if (has_content(*item->content)) return true;
  return false;
}

// The cell holds the constant text `name`, byte for byte.
bool holds_text(const CalcDocument& doc, const CellCoord& cell, std::string_view name) {
  // A formula yields no constant value and a number yields no text, so both answer false even when
  // they display the same characters as the name. create_table relies on this to turn such heading
  // cells into plain text.
  const engine_formula::Value* v = doc.workbook.content(cell).if_value();
  const std::string* text = v ? v->if_text() : nullptr;
  return text && *text == name;
}

// Joins the recalculations of two edits made one after the other. Both changed lists must already
// be sorted, because merge and unique depend on it; a cell changed by both then appears once, so
// {1, 3} and {3, 4} give {1, 3, 4}. The cycle of b, the later edit, wins, and that of a is kept
// only when b has none.
engine_formula::Recalc united(engine_formula::Recalc a, engine_formula::Recalc b) {
  engine_formula::Recalc out;
  std::ranges::merge(a.changed, b.changed, std::back_inserter(out.changed));
  out.changed.erase(std::unique(out.changed.begin(), out.changed.end()), out.changed.end());
  out.cycle = b.cycle ? std::move(b.cycle) : std::move(a.cycle);
  return out;
}

// ---- createTable and convertToRange --------------------------------------------------

Result create_table(CalcDocument& doc, const CreateTable& cmd) {
  // Validates the range, takes the sheet's own filter off where it overlaps, makes room for a
  // header row if the data has none, derives the column names, and then writes the header cells
  // and stores the table. Every change after the validation is a fold of steps. A check that fails
  // between folds has to pass its error through steps.take_back, or the earlier folds would stay
  // applied.
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  const SheetId sheet = range->sheet;
  Rect area{cmd.r0, cmd.c0, cmd.r1, cmd.c1};
  // A single cell stands for the block of data around it. From here on area is the range to use,
  // because the coordinates in cmd may still be that one cell.
  if (area.r0 == area.r1 && area.c0 == area.c1) {
    const RangeRef region = doc.workbook.current_region(sheet, area.r0, area.c0);
    area = Rect{region.r0, region.c0, region.r1, region.c1};
    // The region is as large as the data around the cell: the same limit
    // as a range given.
    if (area.cell_count() > kMaxRangeCells) return std::unexpected(CalcError::too_large());
  }
  // The rows the table will end with, checked before anything changes: a
  // header row made above, a data row below a lone header row.
  std::uint64_t last = area.r1;
  // last is 64 bits wide so the additions cannot wrap. With rows 4 to 4 and has_headers set, last
  // starts at 4, equals r0 and becomes 5, the added data row. Without headers the first increment
  // already gives 5, for the header pushed in above, and the second does not apply.
  if (!cmd.has_headers) ++last;
  if (last == area.r0) ++last;
  if (last > kLastRow) return std::unexpected(CalcError::invalid_range());

  Steps steps(doc);
  // The two rectangles overlap when each starts no later than the other ends, in rows and in
  // columns alike. Only then is the sheet filter removed; one elsewhere on the sheet stays.
  if (const auto& filter = doc.workbook.auto_filter(sheet);
      filter && filter->r0 <= area.r1 && area.r0 <= filter->r1 && filter->c0 <= area.c1 && area.c0 <= filter->c1) {
    if (auto e = steps.fold([&] {
          return apply_cmd(doc, CalcCommand{SetAutoFilter{sheet.id, std::nullopt}});
        }))
      return std::unexpected(std::move(*e));
  }
  if (!cmd.has_headers) {
    // Only the cells in the table's columns move down, not the whole sheet row. The data then
    // starts one row lower and r0 is the blank row for the header, which is why area.r1 must grow
    // by one afterwards.
    if (auto e = steps.fold([&] {
          return table_ops::insert_cells_down(doc, sheet, area.r0, 1, area.c0, area.c1,
                                              std::nullopt);
        }))
      return std::unexpected(std::move(*e));
    ++area.r1;
  }

  std::vector<std::string> names;
  model_sheet::tables::UniqueNames taken;
  // The loop ends by comparing with c1 after the work is done, so the last column is included. A
  // blank heading, or a table without headers, gets a name from its position in the table and not
  // on the sheet: with c0 = 2, column 4 becomes "Column3". Every name passes through taken, so a
  // repeated heading comes out different from the first.
  for (std::uint32_t col = area.c0;; ++col) {
    std::string wanted;
    const CellCoord cell{sheet, area.r0, col};
    if (cmd.has_headers && !doc.workbook.value(cell).is_empty()) wanted = doc.workbook.display_text(cell);
    if (wanted.empty()) wanted = fmt::format("Column{}", col - area.c0 + 1);
    names.push_back(taken.take(wanted));
    if (col == area.c1) break;
  }
  // A lone header row gets one data row below it. The limit check above has already counted this
  // row, so the addition stays within the sheet.
  const std::uint32_t r1 = area.r1 == area.r0 ? area.r1 + 1 : area.r1;
  Table table = Table::make(doc.workbook.next_table_id(), doc.workbook.fresh_table_name(), area.r0, area.c0, r1,
                            area.c1, names);
  // The style named in the command comes first, then the workbook's default, and the built-in name
  // is used only when neither is set.
  table.style = cmd.style ? *cmd.style : doc.workbook.table_styles.default_style.value_or("TableStyleMedium2");
  if (auto ok = table_ops::check_table_area(doc, sheet, table, false, 0); !ok)
    return std::unexpected(steps.take_back(std::move(ok.error())));

  // Only cells whose text differs from the final column name are written: blanks, numbers,
  // formulas, and headings that had to be made unique. Each keeps its current style id, so
  // correcting the text does not alter the formatting.
  std::vector<RestoredCell> headers;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const CellCoord cell{sheet, area.r0, area.c0 + static_cast<std::uint32_t>(k)};
    if (holds_text(doc, cell, names[k])) continue;
    headers.emplace_back(cell.row, cell.col, model_sheet::tables::header_input(names[k]),
                         doc.workbook.cell_style_id(cell));
  }
  if (auto e = steps.fold([&] { return table_ops::write(doc, sheet, std::move(headers)); }))
    return std::unexpected(std::move(*e));
  if (auto e = steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); }))
    return std::unexpected(std::move(*e));
  return steps.finish();
}

// The formats laid over the cells in one pass: each entry restyles its
// rectangle as applyStyle would, in order, but every (style, patch) pair is
// merged and interned once for the whole list, and the undo is one
// restoreStyles of each cell's first own style. Entries over whole rows or
// columns restyle their lines and go through applyStyle itself.
Result lay_formats(CalcDocument& doc, SheetId sheet, const std::vector<RangeFormat>& formats, Steps& steps) {
  // Consecutive cell entries collect in batch, and flush turns them into one step. The merged
  // cache outlives a flush, since a style id combined with the same patch gives the same result
  // throughout the command, while seen and style_count belong to the current batch only.
  Workbook& wb = doc.workbook;
  std::unordered_map<std::string, std::uint32_t> patch_ids;
  std::unordered_map<std::uint64_t, StyleId> merged;
  std::unordered_set<std::uint64_t> seen;
  detail::Restyled batch;
  std::size_t style_count = wb.styles.len();
  // The restyler below ignores the position of a cell, so all positions can share a single class.
  const detail::PositionClass one_class = [](std::uint32_t, std::uint32_t) -> std::uint8_t { return 0; };

  // Closes the pending batch as one step and starts a new one. std::exchange leaves batch empty
  // for the entries that follow, and seen is cleared because the next batch needs its own record
  // of the styles it finds, including those this batch has just laid. With nothing pending it does
  // nothing, so it can be called before any line entry and at the end.
  auto flush = [&]() -> std::optional<CalcError> {
    if (batch.previous.empty()) return std::nullopt;
    auto done = detail::finish_restyle(doc, sheet, std::exchange(batch, {}), style_count);
    seen.clear();
    style_count = wb.styles.len();
    return steps.fold([&] { return std::move(done); });
  };
  for (const RangeFormat& f : formats) {
    // The first test matches whole columns and the second whole rows.
    const bool lines = (f.r0 == 0 && f.r1 == kLastRow) || (f.c0 == 0 && f.c1 == engine_formula::LAST_COL);
    if (lines) {
      // The pending cells must be finished before the line entry is applied. Otherwise the steps
      // would be recorded in a different order from the one in which the sheet was changed, and
      // the batch would mix styles from before and after the line entry.
      if (auto e = flush()) return std::unexpected(std::move(*e));
      if (auto e = steps.fold([&] {
            return apply_cmd(doc,
                             CalcCommand{ApplyStyle{sheet.id, f.r0, f.c0, f.r1, f.c1, f.patch}});
          })) {
        return std::unexpected(std::move(*e));
      }
      // applyStyle may have added styles of its own, so the count the next batch starts from is
      // read again.
      style_count = wb.styles.len();
      continue;
    }
    // Patches are compared by their JSON text. Equal patches share an id, and the ids count up
    // from 0 because the map's size is read before the insertion; a text already present keeps the
    // id it was given first.
    std::string key;
    {
      codec::json::Writer w(key);
      codec::json::write_value(w, f.patch);
    }
    const std::uint32_t pid = patch_ids.try_emplace(std::move(key), static_cast<std::uint32_t>(patch_ids.size()))
                                  .first->second;
    // The cache key holds the cell's effective style in the high 32 bits and the patch id in the
    // low 32. A cell of style 3 under patch 1 has the key 3 * 2^32 + 1, and the merge and intern
    // run only for the first cell with that key. The 0 inserted is a placeholder, replaced at
    // once.
    const detail::Restyler restyler = [&](StyleId effective, std::uint32_t, std::uint32_t) {
      auto [it, fresh] = merged.try_emplace((std::uint64_t{effective} << 32) | pid, 0);
      if (fresh) it->second = wb.intern_style(wb.styles.get(effective).merged_with(f.patch));
      return it->second;
    };
    detail::Restyled one;
    detail::restyle(doc, RangeRef(sheet, f.r0, f.c0, f.r1, f.c1), restyler, one_class, one);
    // Where entries overlap, only the first style recorded for a cell is kept. If entry one turns
    // style A into B and entry two turns B into C, the second reports B as previous, yet undo must
    // return to A. The key packs the row above the column, so it is unique per cell.
    for (RestoredStyle& p : one.previous) {
      const std::uint64_t cell = (std::uint64_t{std::get<0>(p)} << 32) | std::get<1>(p);
      if (seen.insert(cell).second) batch.previous.push_back(std::move(p));
    }
  }
  if (auto e = flush()) return std::unexpected(std::move(*e));
  return Applied{};
}

// The command is fully validated first: the table exists, each format range is valid, and their
// total size is within the limit. Only then are the formulas rewritten, the table dropped from its
// sheet's list and the formats laid.
Result convert_to_range(CalcDocument& doc, const ConvertToRange& cmd) {
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  const auto& [sheet, table] = *found;
  // The areas are added up entry by entry, so cells covered by two entries count twice. That
  // matches the work lay_formats does, which visits them once per entry.
  std::uint64_t cells = 0;
  for (const RangeFormat& f : cmd.formats) {
    auto range = doc.range(sheet, f.r0, f.c0, f.r1, f.c1);
    if (!range) return std::unexpected(std::move(range.error()));
    cells += range->cell_count();
  }
  if (cells > kMaxFormatCells) return std::unexpected(CalcError::too_large());

  // Only a formula holding a bracket can name the table: the others are
  // not saved, and the restore is the same.
  std::vector<table_ops::SavedFormula> saved;
  for (const FormulaCell& f : doc.formulas())
    if (f.text.find('[') != std::string::npos)
      saved.push_back(table_ops::SavedFormula{f.cell.sheet, f.cell.row, f.cell.col, f.text, f.style});
  // The rewrite finds its references by the table's name, so it runs while the table is still in
  // the sheet's list. Formulas on all sheets may change, which is why the ones saved above are not
  // limited to this sheet.
  engine_formula::Recalc rewritten = doc.workbook.engine.table_refs_to_a1(table.name);
  std::vector<Table> rest;
  for (const Table& t : doc.workbook.tables(sheet))
    if (t.id != table.id) rest.push_back(t);
  auto stored = doc.workbook.set_tables(sheet, std::move(rest));
  if (!stored) {
    // No Steps exists yet at this point, so nothing would take the rewrite back by itself. The
    // saved formulas are put back here by hand before the error is returned.
    for (const CalcCommand& back : table_ops::formulas_restore(doc, std::move(saved))) (void)apply_cmd(doc, back);
    return std::unexpected(CalcError(std::move(stored.error())));
  }
  Steps steps(doc);
  Applied& out = steps.done();
  // The formula rewrite and the new table list each caused a recalculation; the patch carries both
  // as one, with a cell changed by both listed once.
  out.patch = doc.content_patch(std::span<const CellCoord>{}, united(std::move(rewritten), std::move(*stored)));
  inverse::append(out.inverse, table_ops::formulas_restore(doc, std::move(saved)));
  if (auto laid = lay_formats(doc, sheet, cmd.formats, steps); !laid) return std::unexpected(std::move(laid.error()));
  out.patch.names = doc.name_infos();
  return steps.finish();
}

// ---- names, styles and totals -------------------------------------------------------

Result rename_table(CalcDocument& doc, const RenameTable& cmd) {
  // Rewrites every reference to the table first and stores the table under its new name second.
  // This method does not use Steps, so it has to reverse the rewrite itself if the second part
  // fails.
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, table] = *found;
  if (cmd.name == table.name) return table_ops::empty_result();
  if (auto ok = doc.workbook.check_table_name(cmd.name, cmd.id); !ok)
    return std::unexpected(CalcError(std::move(ok.error())));
  // The rules have to be captured before the rewrite: rules_changed compares them with the state
  // afterwards to find the sheets whose rules were touched.
  std::vector<before::SheetRules> rules = before::rules_state(doc);
  const std::string old_name = table.name;
  const Recalc recalc = doc.workbook.rename_table_refs(old_name, cmd.name);
  std::vector<SheetId> rule_sheets;
  // Renaming back rewrites the rules again, so their restores are not kept.
  (void)before::rules_changed(doc, std::move(rules), rule_sheets);
  // The rewrite reached this table's own calculated and totals formulas.
  if (std::optional<model_sheet::TableHit> now = doc.workbook.table(cmd.id)) table = *now->table;
  // The new name is set after the table has been read again, since the assignment above replaces
  // the whole table and would discard a name set earlier.
  table.name = cmd.name;
  auto stored = table_ops::set_table(doc, sheet, std::move(table));
  if (!stored) {
    (void)doc.workbook.rename_table_refs(cmd.name, old_name);
    return std::unexpected(std::move(stored.error()));
  }
  Applied out = std::move(*stored);
  std::vector<CalcCommand> back;
  // The rename back goes ahead of the undo that set_table produced. RenameTable returns early when
  // the name already matches, so it has to run while the table still carries the new name, or the
  // references would not be rewritten.
  back.push_back(CalcCommand{RenameTable{cmd.id, old_name}});
  inverse::prepend(out.inverse, std::move(back));
  out.patch.merge(doc.content_patch(std::span<const CellCoord>{}, recalc));
  // The sheets whose conditional-format and validation formulas the rename
  // rewrote: the page reloads their rules.
  for (SheetId s : rule_sheets) follow_up::add_sheet(out.patch.cf_sheets, s);
  out.patch.names = doc.name_infos();
  return out;
}

// Style and look are separate optional parts; one missing from the command keeps its current
// value. The whole table is then compared with its earlier state, so choosing the style already in
// place yields the empty result.
Result set_table_style(CalcDocument& doc, const SetTableStyle& cmd) {
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, table] = *found;
  Table was = table;
  if (cmd.style) table.style = *cmd.style;
  if (cmd.look) table.look = *cmd.look;
  // Nothing to store: the command is no edit.
  if (table == was) return table_ops::empty_result();
  return table_ops::set_table(doc, sheet, std::move(table));
}

// The choice is stored in the column even when the table shows no totals row, and no cell is
// written then. totals_option later builds its row from these stored choices, so turning the row
// on brings the function into the sheet.
Result set_totals_function(CalcDocument& doc, const SetTotalsFunction& cmd) {
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, table] = *found;
  // The first test keeps the unsigned subtraction from wrapping for a column left of the table.
  // With c0 = 3 and four columns, column 6 gives k = 3 and is accepted, while column 7 gives 4 and
  // is refused.
  if (cmd.col < table.c0 || cmd.col - table.c0 >= table.columns.size())
    return std::unexpected(CalcError::invalid_range());
  const std::size_t k = cmd.col - table.c0;
  table.columns[k].totals = cmd.totals;
  // These three values are read now because the table is moved into set_table below and must not
  // be used after that.
  const bool totals_row = table.totals_row;
  const std::uint32_t row = table.r1;
  const std::string input = table_ops::totals_input(cmd.totals, table.columns[k].name);
  Steps steps(doc);
  if (auto e = steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); }))
    return std::unexpected(std::move(*e));
  if (totals_row) {
    std::vector<RestoredCell> writes;
    writes.emplace_back(row, cmd.col, input, doc.workbook.cell_style_id(CellCoord{sheet, row, cmd.col}));
    if (auto e = steps.fold([&] { return table_ops::write(doc, sheet, std::move(writes)); }))
      return std::unexpected(std::move(*e));
  }
  return steps.finish();
}

// Replaces the workbook's style set and then points tables at the new names of renamed styles. The
// old set and the table lists are copied beforehand, for every sheet that has tables, because the
// sheets affected are known only once retarget_table_styles reports them.
Result set_table_styles(CalcDocument& doc, const SetTableStyles& cmd) {
  Workbook& wb = doc.workbook;
  model_sheet::TableStyles was = wb.table_styles;
  std::vector<std::pair<SheetId, model_sheet::tables::TableList>> lists;
  for (SheetId s : wb.engine.sheet_order())
    if (!wb.tables(s).empty()) lists.emplace_back(s, wb.tables(s));
  if (auto ok = wb.set_table_styles(cmd.styles); !ok) return std::unexpected(CalcError(std::move(ok.error())));
  auto changed = wb.retarget_table_styles(cmd.renamed);
  if (!changed) {
    wb.table_styles = std::move(was);
    return std::unexpected(CalcError(std::move(changed.error())));
  }
  std::vector<CalcCommand> back;
  // The undo passes no renames. Which style each table used comes back from the saved lists, and
  // only the sheets that really changed get such a restore.
  back.push_back(CalcCommand{SetTableStyles{std::move(was), {}}});
  for (auto& [s, list] : lists)
    if (std::ranges::find(*changed, s) != changed->end()) back.push_back(inverse::restore_tables(s, std::move(list)));
  Applied out;
  out.inverse = inverse::compound(std::move(back));
  out.patch.table_styles = std::make_unique<model_sheet::TableStyles>(wb.table_styles);
  if (!changed->empty()) out.patch.sheets = doc.sheet_infos();
  return out;
}

// ---- header row, totals row, filter buttons and the table filter -------------------

// The table's own filter off: the rows it hid are shown and the table
// loses its filter, inside one filter step.
Result filter_buttons_off(CalcDocument& doc, SheetId sheet, const Table& table) {
  // The bounds and the id are copied out first, as the closure works on the workbook's own list.
  // The range ends at the last data row, so a totals row is left out of it.
  const std::uint32_t first = table.r0;
  const std::uint32_t last = last_data_row(table);
  const std::uint32_t id = table.id;
  return detail::filter_step(
      doc, sheet, [&](Workbook& wb, SheetId s) -> std::expected<model_sheet::FilterChange, model_sheet::Error> {
        auto shown = wb.show_filtered_rows(s, first, last);
        if (!shown) return shown;
        // set_tables replaces a sheet's whole list, so the other tables have to be passed back
        // unchanged along with the one that loses its filter.
        std::vector<Table> list = wb.tables(s).to_vector();
        for (Table& t : list)
          if (t.id == id) t.auto_filter.reset();
        auto stored = wb.set_tables(s, std::move(list));
        if (!stored) return std::unexpected(std::move(stored.error()));
        shown->recalc = united(std::move(shown->recalc), std::move(*stored));
        return shown;
      });
}

// Turns the totals row on or off as folds of the caller's steps. A returned error means refusal;
// nullopt means success, which includes the case where the row is already as asked.
std::optional<CalcError> totals_option(CalcDocument& doc, std::uint32_t id, bool on, Steps& steps) {
  auto found = table_ops::table_of(doc, id);
  if (!found) return std::move(found.error());
  auto& [sheet, table] = *found;
  if (table.totals_row == on) return std::nullopt;
  if (!on) {
    // The rectangle is taken before r1 shrinks. For a table in rows 2 to 10, old is row 10 and the
    // table becomes 2 to 9. The smaller table is stored first, so the cells being cleared no
    // longer belong to it.
    const Rect old{table.r1, table.c0, table.r1, table.c1};
    table.r1 -= 1;
    table.totals_row = false;
    if (auto e = steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); }))
      return e;
    return steps.fold([&] { return table_ops::clear_fully(doc, sheet, old); });
  }
  if (table.r1 == kLastRow) return steps.take_back(CalcError::invalid_range());
  const std::uint32_t row = table.r1 + 1;
  // A blank row below is simply taken over. If it holds anything, the cells under the table's
  // columns move down by one to free it, and columns outside the table stay where they are.
  if (row_has_content(doc, sheet, row, table.c0, table.c1)) {
    if (auto e = steps.fold([&] {
          return table_ops::insert_cells_down(doc, sheet, row, 1, table.c0, table.c1, table.id);
        }))
      return e;
  }
  // The data bounds are read before r1 moves onto the new row, so the search for numbers below
  // does not run into the totals row.
  const std::uint32_t first = first_data_row(table);
  const std::uint32_t last = table.r1;
  table.r1 = row;
  table.totals_row = true;
  // Defaults are filled in only when no column has a totals choice, so turning the row off and on
  // again keeps earlier ones. The first column gets the label and the last a function; a table
  // with a single column gets only the function.
  const bool any = std::ranges::any_of(table.columns, [](const auto& c) { return c.totals.has_value(); });
  if (!any && !table.columns.empty()) {
    namespace tc = model_sheet::tables::totals_cell;
    using model_sheet::tables::TotalsFunction;
    if (table.columns.size() > 1) table.columns.front().totals = model_sheet::tables::TotalsCell{tc::Label{"Total"}};
    bool numbers = false;
    if (first <= last) {
      // The test looks at computed values, so a formula that yields a number counts too. One
      // number anywhere in the last column selects Sum; a column of text or blanks gets Count.
      model_sheet::CellWalk walk = doc.workbook.cells_in(RangeRef(sheet, first, table.c1, last, table.c1));
      while (const auto item = walk.next())
        if (doc.workbook.value(item->coord).if_number()) {
          numbers = true;
          break;
        }
    }
    table.columns.back().totals =
        model_sheet::tables::TotalsCell{tc::Function{numbers ? TotalsFunction::Sum : TotalsFunction::Count}};
  }
  if (auto ok = table_ops::check_table_area(doc, sheet, table, true, table.id); !ok)
    return steps.take_back(std::move(ok.error()));
  // The inputs are built before the table is moved into set_table, and written after it is stored,
  // when the new row is already part of the table. Each cell keeps the style it has at that point.
  std::vector<RestoredCell> writes;
  for (std::size_t k = 0; k < table.columns.size(); ++k) {
    const std::uint32_t col = table.c0 + static_cast<std::uint32_t>(k);
    writes.emplace_back(row, col, table_ops::totals_input(table.columns[k].totals, table.columns[k].name),
                        doc.workbook.cell_style_id(CellCoord{sheet, row, col}));
  }
  if (auto e = steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); }))
    return e;
  return steps.fold([&] { return table_ops::write(doc, sheet, std::move(writes)); });
}

std::optional<CalcError> header_option(CalcDocument& doc, std::uint32_t id, bool on, Steps& steps) {
  auto found = table_ops::table_of(doc, id);
  if (!found) return std::move(found.error());
  auto& [sheet, table] = *found;
  if (table.header_row == on) return std::nullopt;
  if (!on) {
    const Rect old{table.r0, table.c0, table.r0, table.c1};
    table.r0 += 1;
    table.header_row = false;
    table.auto_filter.reset();
    if (auto e = steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); }))
      return e;
    return steps.fold([&] { return table_ops::clear_fully(doc, sheet, old); });
  }
  // The r0 > 0 test must come first, since r0 - 1 would wrap around in row 0. A row that looks
  // blank can still belong to another table, so the loop below also rejects it when any table
  // covers it in a shared column.
  bool above = table.r0 > 0 && !row_has_content(doc, sheet, table.r0 - 1, table.c0, table.c1);
  if (above) {
    for (const Table& other : doc.workbook.tables(sheet))
      if (other.id != table.id && other.r0 <= table.r0 - 1 && table.r0 - 1 <= other.r1 && other.c0 <= table.c1 &&
          table.c0 <= other.c1)
        above = false;
  }
  if (above) {
    // With r0 = 5 and row 4 free, the header goes into row 4 and no data moves. Otherwise the
    // cells from row 5 move down, the header takes row 5, and r1 grows by one to keep the last row
    // inside the table.
    table.r0 -= 1;
  } else {
    if (table.r1 == kLastRow) return steps.take_back(CalcError::invalid_range());
    if (auto e = steps.fold([&] {
          return table_ops::insert_cells_down(doc, sheet, table.r0, 1, table.c0, table.c1,
                                              std::nullopt);
        }))
      return e;
    table.r1 += 1;
  }
  table.header_row = true;
  std::vector<RestoredCell> writes;
  for (std::size_t k = 0; k < table.columns.size(); ++k)
    writes.emplace_back(table.r0, table.c0 + static_cast<std::uint32_t>(k),
                        model_sheet::tables::header_input(table.columns[k].name), 0);
  if (auto e = steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); }))
    return e;
  return steps.fold([&] { return table_ops::write(doc, sheet, std::move(writes)); });
}

// A table that already has a filter is left untouched when the buttons are asked for again, so its
// criteria survive. Switching off goes through filter_buttons_off instead of a plain set_table,
// because hidden rows have to be shown as well.
std::optional<CalcError> filter_option(CalcDocument& doc, std::uint32_t id, bool on, Steps& steps) {
  auto found = table_ops::table_of(doc, id);
  if (!found) return std::move(found.error());
  auto& [sheet, table] = *found;
  if (table.auto_filter.has_value() == on) return std::nullopt;
  if (!on) return steps.fold([&] { return filter_buttons_off(doc, sheet, table); });
  if (!table.header_row) return steps.take_back(table_ops::bad("filter buttons need the header row"));
  table.auto_filter = table.filter_range();
  return steps.fold([&] { return table_ops::set_table(doc, sheet, std::move(table)); });
}

Result set_table_options(CalcDocument& doc, const SetTableOptions& cmd) {
  // The order matters: the header row is settled before the filter, because filter_option refuses
  // a table without one, so a single command can turn on both. Each option looks the table up
  // again by id, as the step before may have moved its rows. All share one Steps, so a refusal by
  // the last option also takes back the earlier ones.
  Steps steps(doc);
  if (cmd.totals_row)
    if (auto e = totals_option(doc, cmd.id, *cmd.totals_row, steps)) return std::unexpected(steps.take_back(*e));
  if (cmd.header_row)
    if (auto e = header_option(doc, cmd.id, *cmd.header_row, steps)) return std::unexpected(steps.take_back(*e));
  if (cmd.filter_button)
    if (auto e = filter_option(doc, cmd.id, *cmd.filter_button, steps)) return std::unexpected(steps.take_back(*e));
  // Options already as asked change nothing: the result stays the empty one.
  return steps.finish();
}

Result set_table_filter(CalcDocument& doc, const SetTableFilter& cmd) {
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  const SheetId sheet = found->first;
  return detail::filter_step(
      doc, sheet, [&](Workbook& wb, SheetId s) -> std::expected<model_sheet::FilterChange, model_sheet::Error> {
        // The criterion is stored first and the rows are then filtered by what the table holds. A
        // column or filter the workbook refuses ends the step before any row is hidden or shown.
        if (auto set = wb.set_table_filter_column(s, cmd.id, cmd.col, cmd.filter); !set)
          return std::unexpected(std::move(set.error()));
        return wb.apply_table_filter(s, cmd.id);
      });
}

Result restore_tables(CalcDocument& doc, const RestoreTables& cmd) {
  const SheetId sheet{cmd.sheet};
  // A list kept for a sheet deleted since has nothing left to restore: an
  // undo of a sheet copy deletes the copy before its tables' restore runs.
  if (!doc.workbook.engine.sheet_name(sheet)) {
    if (cmd.tables.empty()) return table_ops::empty_result();
    return std::unexpected(CalcError::unknown_sheet(sheet));
  }
  // The current list is taken before it is replaced and becomes the undo. The inverse is thus a
  // restore of the same kind, and undo and redo can alternate through this one method.
  model_sheet::tables::TableList was = doc.workbook.tables(sheet);
  auto recalc = doc.workbook.set_tables(sheet, cmd.tables.to_vector());
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  Applied out;
  out.patch = doc.content_patch(std::span<const CellCoord>{}, *recalc);
  out.patch.sheets = doc.sheet_infos();
  out.inverse = inverse::restore_tables(sheet, std::move(was));
  return out;
}

// Follows the pattern of rename_table for a single column: check, rewrite the references, store
// the table, and reverse the rewrite if storing fails. index counts from the table's first column,
// not from the sheet's.
Result rename_table_column(CalcDocument& doc, const RenameTableColumn& cmd) {
  auto found = table_ops::table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, table] = *found;
  if (cmd.index >= table.columns.size()) return std::unexpected(CalcError::invalid_range());
  std::string old_name = table.columns[cmd.index].name;
  const std::string table_name = table.name;
  table.columns[cmd.index].name = cmd.name;
  // Checked before any formula is rewritten: a name the table refuses
  // (empty, or another column's) leaves every formula as it was.
  if (auto ok = table.check(); !ok) return std::unexpected(CalcError(std::move(ok.error())));

  std::vector<before::SheetRules> rules = before::rules_state(doc);
  const Recalc recalc = doc.workbook.rename_table_column_refs(table_name, old_name, cmd.name);
  std::vector<SheetId> rule_sheets;
  // Renaming back rewrites the rules again, so their restores are not kept.
  (void)before::rules_changed(doc, std::move(rules), rule_sheets);

  // The rewrite reached this table's own calculated and totals formulas.
  if (std::optional<model_sheet::TableHit> now = doc.workbook.table(cmd.id)) {
    // Only the two fields that hold formulas are copied from the stored table. Taking its columns
    // whole would lose the new name set above, which is not stored yet. The smaller of the two
    // column counts bounds the loop.
    const std::size_t n = std::min(now->table->columns.size(), table.columns.size());
    for (std::size_t k = 0; k < n; ++k) {
      table.columns[k].calculated_formula = now->table->columns[k].calculated_formula;
      table.columns[k].totals = now->table->columns[k].totals;
    }
  }
  auto stored = table_ops::set_table(doc, sheet, std::move(table));
  if (!stored) {
    (void)doc.workbook.rename_table_column_refs(table_name, cmd.name, old_name);
    return std::unexpected(std::move(stored.error()));
  }
  Applied out = std::move(*stored);
  std::vector<CalcCommand> back;
  back.push_back(inverse::rename_table_column(cmd.id, cmd.index, std::move(old_name)));
  inverse::prepend(out.inverse, std::move(back));
  out.patch.merge(doc.content_patch(std::span<const CellCoord>{}, recalc));
  for (SheetId s : rule_sheets) follow_up::add_sheet(out.patch.cf_sheets, s);
  return out;
}

}  // namespace

// The single entry point of this family. Each case reads the command as exactly the type its kind
// names, so a new table command needs its own case here; without one it reaches the default and is
// refused.
Result table_cmd(CalcDocument& doc, const CalcCommand& command) {
  switch (command.kind()) {
    case CommandKind::RestoreTables: return restore_tables(doc, command.get<RestoreTables>());
    case CommandKind::RenameTableColumn: return rename_table_column(doc, command.get<RenameTableColumn>());
    case CommandKind::CreateTable: return create_table(doc, command.get<CreateTable>());
    case CommandKind::ConvertToRange: return convert_to_range(doc, command.get<ConvertToRange>());
    case CommandKind::RenameTable: return rename_table(doc, command.get<RenameTable>());
    case CommandKind::SetTableStyle: return set_table_style(doc, command.get<SetTableStyle>());
    case CommandKind::SetTotalsFunction: return set_totals_function(doc, command.get<SetTotalsFunction>());
    case CommandKind::SetTableStyles: return set_table_styles(doc, command.get<SetTableStyles>());
    case CommandKind::SetTableOptions: return set_table_options(doc, command.get<SetTableOptions>());
    case CommandKind::SetTableFilter: return set_table_filter(doc, command.get<SetTableFilter>());
    case CommandKind::ResizeTable: return table_ops::resize_table(doc, command.get<ResizeTable>());
    case CommandKind::InsertTableRows: return table_ops::insert_table_rows(doc, command.get<InsertTableRows>());
    case CommandKind::DeleteTableRows: return table_ops::delete_table_rows(doc, command.get<DeleteTableRows>());
    case CommandKind::InsertTableCols: return table_ops::insert_table_cols(doc, command.get<InsertTableCols>());
    case CommandKind::DeleteTableCols: return table_ops::delete_table_cols(doc, command.get<DeleteTableCols>());
    default: return refuse(command);
  }
}

}  // namespace calc_core::handlers
