// Sheet handlers: adding, renaming, deleting, copying and moving sheets,
// their tab colours, frozen panes, views and visibility, and putting a
// deleted sheet back; with the inverse of a command that creates a sheet.
#include <algorithm>
#include <map>

#include "calc_core/command/charts.h"
#include "calc_core/command/compound.h"
#include "calc_core/command/pending/pictures.h"
#include "calc_core/command/protection.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/sheets.h"
#include "document/before_states.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/handlers/sheet_family.h"
#include "document/inverse.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/context.h"

namespace calc_core::handlers {
namespace detail {

// Parses the text and checks its nodes for one that names the sheet. Only names written in the
// formula count: a span from Jan to Mar does not refer to Feb, even if Feb lies between them in
// tab order.
bool refers_to_sheet(std::string_view formula, std::string_view sheet_name) {
  using engine_formula::Expr;
  using engine_formula::value::name_eq;
  auto parsed = engine_formula::parser::parse(formula);
  if (!parsed) return false;
  bool found = false;
  engine_formula::ast::for_each_node(*parsed, [&](const Expr& e) {
    // The walk goes on after a match. Without this return a later reference to some other sheet
    // would set found back to false.
    if (found) return;
    if (const auto* ref = e.as<Expr::Reference>()) {
      found = (ref->sheet && name_eq(*ref->sheet, sheet_name)) || (ref->sheet_end && name_eq(*ref->sheet_end, sheet_name));
    } else if (const auto* scoped = e.as<Expr::SheetName>()) {
      found = name_eq(scoped->sheet, sheet_name);
    }
  });
  return found;
}

CalcCommand created_inverse(const CalcDocument& doc, SheetId sheet, std::string_view name) {
  // A formula can name the sheet only if its text holds the name, except
  // where quoting doubles an apostrophe of the name: a cheap test before
  // the parse that decides.
  const std::string folded = engine_formula::value::fold_name(name);
  // A sheet called It's is written 'It''s'!A1, which does not contain the plain name. For such
  // names the text test is switched off and the formulas on other sheets are all parsed.
  const bool filter = folded.find('\'') == std::string::npos;
  // Keyed by sheet id, so the cells gather into one restore per sheet and the restores come out in
  // ascending id order.
  std::map<std::uint32_t, std::vector<RestoredCell>> kept;
  for (FormulaCell& f : doc.formulas()) {
    // Formulas on the created sheet vanish with it on undo and need no restore.
    if (f.cell.sheet == sheet) continue;
    if (filter && engine_formula::value::fold_name(f.text).find(folded) == std::string::npos) continue;
    if (!refers_to_sheet(f.text, name)) continue;
    kept[f.cell.sheet.id].emplace_back(f.cell.row, f.cell.col, std::move(f.text), f.style);
  }
  CalcCommand del{DeleteSheet{sheet.id}};
  // With no outside formula naming the sheet, the inverse stays a plain DeleteSheet with no
  // compound around it.
  if (kept.empty()) return del;
  std::vector<CalcCommand> list;
  list.push_back(std::move(del));
  for (auto& [s, cells] : kept) list.push_back(inverse::restore_cells(SheetId{s}, std::move(cells)));
  return inverse::compound(std::move(list));
}

}  // namespace detail

namespace {

using engine_formula::EngineError;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

// Wraps the engine's error in the model's, so a position refused here has the same form as errors
// passed up from the workbook.
CalcError bad_position(std::uint64_t index) {
  return CalcError(model_sheet::Error(EngineError{EngineError::BadPosition{index}}));
}

std::size_t sheet_count(const Workbook& wb) { return wb.engine.sheet_order().size(); }

// The very-hidden member is given only when true; otherwise it is left absent rather than set to
// false.
CalcCommand hidden_inverse(SheetId sheet, bool hidden, bool very_hidden) {
  return CalcCommand{SetSheetHidden{sheet.id, hidden, very_hidden ? std::optional<bool>(true) : std::nullopt}};
}

// The view with each member the patch gives replaced.
model_sheet::SheetView patched(model_sheet::SheetView v, const SheetViewPatch& p) {
  // Presence decides, not the value: frozen_rows given as 0 is written and unfreezes the rows,
  // while an absent member keeps what the view had.
  if (p.frozen_rows) v.frozen_rows = *p.frozen_rows;
  if (p.frozen_cols) v.frozen_cols = *p.frozen_cols;
  if (p.zoom) v.zoom = *p.zoom;
  if (p.show_gridlines) v.show_gridlines = *p.show_gridlines;
  if (p.show_headings) v.show_headings = *p.show_headings;
  if (p.top_row) v.top_row = *p.top_row;
  if (p.left_col) v.left_col = *p.left_col;
  if (p.pane_row) v.pane_row = *p.pane_row;
  if (p.pane_col) v.pane_col = *p.pane_col;
  if (p.split_x) v.split_x = *p.split_x;
  if (p.split_y) v.split_y = *p.split_y;
  return v;
}

// Drops the entries of one sheet from a before-state. delete_sheet restores that sheet's own
// charts and sparklines separately, so only the other sheets are left to compare.
template <class T>
std::vector<T> without_sheet(std::vector<T> state, SheetId sheet) {
  std::erase_if(state, [&](const T& e) { return e.sheet == sheet; });
  return state;
}

}  // namespace

// Refuses control characters in the name of an add, rename or duplicate command. Other kinds leave
// name null and pass, apart from compounds, whose members are checked in turn.
std::expected<void, CalcError> check_sheet_names(const CalcCommand& command) {
  const std::string* name = nullptr;
  if (const auto* c = command.get_if<AddSheet>()) name = &c->name;
  if (const auto* c = command.get_if<RenameSheet>()) name = &c->name;
  if (const auto* c = command.get_if<DuplicateSheet>()) name = &c->name;
  // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 letter would be negative
  // there and count as below 0x20. A tab (0x09) is refused, a space (0x20) is not.
  if (name && std::ranges::any_of(*name, [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
    return std::unexpected(CalcError::sheet_name());
  // Recursion reaches compounds inside compounds, and the first bad name ends the check with its
  // error.
  if (const auto* c = command.get_if<Compound>())
    for (const CalcCommand& member : c->commands)
      if (auto ok = check_sheet_names(member); !ok) return ok;
  return {};
}

Result add_sheet(CalcDocument& doc, const AddSheet& cmd) {
  Workbook& wb = doc.workbook;
  // An index equal to the count is allowed: with 3 sheets, 3 is the last place once the new one
  // exists, and 4 is refused. Testing before the add means a bad index changes nothing.
  if (cmd.index && *cmd.index > sheet_count(wb)) return std::unexpected(bad_position(*cmd.index));
  // Must be read before the sheet is added, because sheets_patch takes these as the earlier
  // values.
  const FormulaValues before = doc.formula_values();
  auto added = wb.add_sheet(cmd.name);
  if (!added) return std::unexpected(CalcError(std::move(added.error())));
  if (cmd.index) {
    if (auto moved = wb.move_sheet(added->sheet, *cmd.index); !moved)
      return std::unexpected(CalcError(std::move(moved.error())));
  }
  // The name is read back from the engine, since created_inverse searches formulas for the name
  // the sheet really got. The string copies it out of the engine's view.
  const std::string name(wb.engine.sheet_name(added->sheet).value_or(cmd.name));
  return Applied{detail::created_inverse(doc, added->sheet, name), doc.sheets_patch(before)};
}

Result rename_sheet(CalcDocument& doc, const RenameSheet& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  const FormulaValues before = doc.formula_values();
  // Copied before the rename, because the engine only lends a view of its text. Both the file
  // context and the inverse need the old name afterwards.
  std::string old_name(*wb.engine.sheet_name(*sheet));
  auto renamed = wb.rename_sheet(*sheet, cmd.name);
  if (!renamed) return std::unexpected(CalcError(std::move(renamed.error())));
  // The formulas a file keeps as written name the sheet anew too.
  if (doc.xlsx) fmt_xlsx::rename_sheet(*doc.xlsx, old_name, *wb.engine.sheet_name(*sheet));
  CalcPatch patch = doc.sheets_patch(before);
  CalcPatch rewritten;
  // A rewritten formula can keep its value while its text changes, so these cells are added to the
  // patch from the rename's own list.
  rewritten.cells = doc.cells_patch(renamed->rewritten);
  patch.merge(std::move(rewritten));
  return Applied{CalcCommand{RenameSheet{cmd.sheet, std::move(old_name)}}, std::move(patch)};
}

// Works in three phases. First it records what lay on the sheet and the present formulas, charts
// and sparklines of the other sheets. Then it removes the sheet. Last it compares the other sheets
// with their records and appends a restore for whatever changed. Everything recorded must be read
// before remove_sheet, and the restores in the list must keep their order.
Result delete_sheet(CalcDocument& doc, SheetId sheet) {
  Workbook& wb = doc.workbook;
  const std::optional<std::string_view> found = wb.engine.sheet_name(sheet);
  if (!found) return std::unexpected(CalcError::unknown_sheet(sheet));
  // An owned copy, as the view from the engine cannot be relied on once the sheet is removed.
  std::string name(*found);
  const auto index = static_cast<std::uint32_t>(wb.sheet_position(sheet).value_or(0));
  std::vector<RestoredCell> cells = detail::cell_entries(wb, RangeRef(sheet, 0, 0, LAST_ROW, LAST_COL));
  std::vector<ColView> cols;
  for (const auto& [col, _] : wb.cols(sheet)) cols.push_back(detail::col_view(wb, sheet, col));
  std::vector<RowView> rows;
  for (const auto& [row, _] : wb.rows(sheet)) rows.push_back(detail::row_view(wb, sheet, row));

  // The sheet back first, then what lay on it.
  const model_sheet::SheetData& data = wb.sheet_data(sheet);
  std::vector<CalcCommand> list;
  // Leads the list because the later commands address this sheet by its id, or hold formulas that
  // may name it.
  list.push_back(CalcCommand{RestoreSheet{sheet.id, name, index, wb.tab_color(sheet), wb.sheet_format(sheet)}});
  if (!data.cf_rules.empty()) list.push_back(inverse::restore_cf_rules(sheet, data.cf_rules));
  if (!data.validations.empty()) list.push_back(inverse::restore_validations(sheet, data.validations));
  if (!data.charts.empty()) list.push_back(inverse::restore_charts(sheet, data.charts));
  if (const model_sheet::SheetView view = wb.sheet_view(sheet); !view.is_default())
    list.push_back(detail::view_inverse(sheet, view));
  if (!data.merges.empty()) list.push_back(CalcCommand{RestoreMerges{sheet.id, detail::merge_rects(wb, sheet)}});
  if (data.auto_filter || data.sort_state) list.push_back(detail::filter_state_inverse(wb, sheet));
  if (data.protection) list.push_back(CalcCommand{RestoreSheetProtection{sheet.id, data.protection}});
  if (data.hidden) list.push_back(hidden_inverse(sheet, true, data.very_hidden));
  if (data.chart_sheet) list.push_back(CalcCommand{SetChartSheet{sheet.id, true}});
  if (!data.sparklines.empty()) list.push_back(inverse::set_sparkline_groups(sheet, data.sparklines));
  // The pictures come back with their ids; the image bytes stay shared.
  if (!data.pictures.empty()) list.push_back(CalcCommand{RestorePictures{sheet.id, data.pictures}});

  // The deleted sheet's own formulas return with its cells, so only those of other sheets are kept
  // for comparison.
  std::vector<FormulaCell> formulas = doc.formulas();
  std::erase_if(formulas, [&](const FormulaCell& f) { return f.cell.sheet == sheet; });
  const FormulaValues values = doc.formula_values();
  std::vector<before::SheetCharts> charts = without_sheet(before::charts_state(doc), sheet);
  std::vector<before::SheetSparklines> sparklines = without_sheet(before::sparklines_state(doc), sheet);

  // Tab names in order, still including the sheet about to go, so this has to run before the
  // removal.
  std::vector<std::string> order;
  for (auto& [id, tab] : wb.sheets()) order.push_back(std::move(tab));
  auto recalc = wb.remove_sheet(sheet);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  // The formulas and names a file keeps as written lose the sheet too.
  if (doc.xlsx) fmt_xlsx::remove_sheet(*doc.xlsx, sheet, name, order);

  CalcPatch marks;
  // Yields the earlier charts of the sheets where the removal altered them, and notes those sheets
  // in the patch. The sparkline call below works alike.
  std::vector<before::SheetCharts> charts_back = before::charts_changed(doc, std::move(charts), marks.chart_sheets);
  std::vector<before::SheetSparklines> groups_back =
      before::sparklines_changed(doc, std::move(sparklines), marks.sparkline_sheets);

  if (!cols.empty()) list.push_back(CalcCommand{RestoreCols{sheet.id, std::move(cols)}});
  if (!rows.empty()) list.push_back(CalcCommand{RestoreRows{sheet.id, std::move(rows)}});
  if (!cells.empty()) list.push_back(inverse::restore_cells(sheet, std::move(cells)));
  // Deleting a sheet moves no cell on the others, so the map returns each place unchanged. These
  // restores follow the sheet's own cells, so a reference to the sheet finds it, and its content,
  // in place again.
  for (CalcCommand& c : detail::formula_restores(wb, formulas, [](const CellCoord& c) { return std::optional(c); }))
    list.push_back(std::move(c));
  for (before::SheetCharts& c : charts_back) list.push_back(inverse::restore_charts(c.sheet, std::move(c.charts)));
  for (before::SheetSparklines& g : groups_back)
    list.push_back(inverse::set_sparkline_groups(g.sheet, std::move(g.groups)));

  CalcPatch patch = doc.sheets_patch(values);
  marks.cells = doc.cells_patch(recalc->changed, sheet);
  marks.cycle = doc.cycle_text(recalc->cycle);
  patch.merge(std::move(marks));
  // A sheet with no content and default settings, which nothing else used, leaves just
  // RestoreSheet in the list, and that is returned without a compound.
  CalcCommand inverse = list.size() == 1 ? std::move(list.front()) : inverse::compound(std::move(list));
  return Applied{std::move(inverse), std::move(patch)};
}

Result duplicate_sheet(CalcDocument& doc, const DuplicateSheet& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // Same bound as in add_sheet: the count itself is a valid place, as the copy makes the list one
  // longer.
  if (cmd.index && *cmd.index > sheet_count(wb)) return std::unexpected(bad_position(*cmd.index));
  const FormulaValues before = doc.formula_values();
  auto copied = wb.duplicate_sheet(*sheet, cmd.name);
  if (!copied) return std::unexpected(CalcError(std::move(copied.error())));
  if (cmd.index) {
    if (auto moved = wb.move_sheet(copied->sheet, *cmd.index); !moved)
      return std::unexpected(CalcError(std::move(moved.error())));
  }
  CalcPatch patch = doc.sheets_patch(before);
  patch.cycle = doc.cycle_text(copied->recalc.cycle);
  const std::string name(wb.engine.sheet_name(copied->sheet).value_or(cmd.name));
  // Undoing a copy is undoing a creation, so the copy is deleted and outside formulas that name it
  // get their present text back.
  return Applied{detail::created_inverse(doc, copied->sheet, name), std::move(patch)};
}

Result move_sheet(CalcDocument& doc, const MoveSheet& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // Read before the move. A sheet taken from position 0 to 2 gets an inverse that moves it to 0.
  const auto was = static_cast<std::uint32_t>(wb.sheet_position(*sheet).value_or(0));
  auto moved = wb.move_sheet(*sheet, cmd.index);
  if (!moved) return std::unexpected(CalcError(std::move(moved.error())));
  // 3-D spans that gained or lost the sheet show new values.
  CalcPatch patch = doc.content_patch({}, *moved);
  patch.sheets = doc.sheet_infos();
  return Applied{CalcCommand{MoveSheet{cmd.sheet, was}}, std::move(patch)};
}

Result set_sheet_tab_color(CalcDocument& doc, const SetSheetTabColor& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // Stays empty when the tab had no colour, and the inverse then sets it back to none.
  std::optional<core_model::Color> was = wb.tab_color(*sheet);
  if (auto done = wb.set_tab_color(*sheet, cmd.color); !done) return std::unexpected(CalcError(std::move(done.error())));
  return Applied{CalcCommand{SetSheetTabColor{cmd.sheet, std::move(was)}}, doc.sheets_only_patch()};
}

Result set_freeze(CalcDocument& doc, const SetFreeze& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // The whole view is saved, since freezing also sets the scroll corner; a corner member the
  // command leaves out becomes 0.
  const model_sheet::SheetView was = wb.sheet_view(*sheet);
  if (auto done = wb.set_frozen_at(*sheet, cmd.rows, cmd.cols, cmd.top_row.value_or(0), cmd.left_col.value_or(0));
      !done)
    return std::unexpected(CalcError(std::move(done.error())));
  return Applied{detail::view_inverse(*sheet, was), doc.sheets_only_patch()};
}

Result set_sheet_view(CalcDocument& doc, const SetSheetView& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  const model_sheet::SheetView was = wb.sheet_view(*sheet);
  if (auto done = wb.set_sheet_view(*sheet, patched(was, cmd.patch)); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  // A zoom alone is a view the user did not ask to keep: no undo step and
  // no unsaved change, though the next save writes it.
  model_sheet::SheetView zoomed = was;
  // Builds the old view with only the zoom now stored. If it differs from the old view and equals
  // the new one, zoom alone changed. Going from 100 to 150 passes both tests; changing gridlines
  // as well fails the second; a patch that changes nothing fails the first and so still gets an
  // inverse.
  zoomed.zoom = wb.sheet_view(*sheet).zoom;
  const bool zoom_only = zoomed != was && zoomed == wb.sheet_view(*sheet);
  return Applied{zoom_only ? std::nullopt : std::optional(detail::view_inverse(*sheet, was)), doc.sheets_only_patch(),
                 zoom_only};
}

Result set_sheet_hidden(CalcDocument& doc, SheetId sheet_id, bool hidden, bool very_hidden) {
  auto sheet = doc.sheet(sheet_id);
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // Both flags are read before the change, so the inverse returns the sheet to the exact state it
  // had, plain hidden or very hidden.
  const bool was_hidden = wb.is_sheet_hidden(*sheet);
  const bool was_very_hidden = wb.is_sheet_very_hidden(*sheet);
  if (auto done = wb.set_sheet_visibility(*sheet, hidden, very_hidden); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  CalcPatch patch = doc.sheets_only_patch();
  if (!hidden) {
    patch.activate_sheet = *sheet;
  } else {
    // The first shown sheet after it in tab order, else the nearest before.
    const auto order = wb.engine.sheet_order();
    const auto at = std::find(order.begin(), order.end(), *sheet);
    const std::size_t pos = at == order.end() ? 0 : static_cast<std::size_t>(at - order.begin());
    // Starts at the sheet itself, which is hidden by now and so is passed over.
    for (std::size_t i = pos; i < order.size() && !patch.activate_sheet; ++i)
      if (!wb.is_sheet_hidden(order[i])) patch.activate_sheet = order[i];
    // Here i is one past the sheet being tested, so the unsigned counter never drops below 0. With
    // tabs A, B, C, D, where D is already hidden, hiding C finds nothing forward; then i = 2 tests
    // B. If no sheet is shown, activate_sheet stays unset.
    for (std::size_t i = pos; i > 0 && !patch.activate_sheet; --i)
      if (!wb.is_sheet_hidden(order[i - 1])) patch.activate_sheet = order[i - 1];
  }
  return Applied{hidden_inverse(*sheet, was_hidden, was_very_hidden), std::move(patch)};
}

// Brings the sheet back under its old id, with its name, place, format and tab colour. Its cells
// and other content come from the commands that follow in delete_sheet's inverse.
Result restore_sheet(CalcDocument& doc, const RestoreSheet& cmd) {
  Workbook& wb = doc.workbook;
  const SheetId sheet{cmd.sheet};
  const FormulaValues before = doc.formula_values();
  // The id is used as given, without doc.sheet, because the sheet does not exist until this call.
  // The format and colour calls need it to exist, so they come after.
  if (auto done = wb.restore_sheet(sheet, cmd.name, cmd.index); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  if (auto done = wb.set_sheet_format(sheet, cmd.format); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  if (auto done = wb.set_tab_color(sheet, cmd.tab_color); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  // Reached only when all the workbook steps have succeeded, so a refused restore leaves the file
  // context as it was.
  if (doc.xlsx) fmt_xlsx::restore_sheet(*doc.xlsx, sheet);
  const std::string name(wb.engine.sheet_name(sheet).value_or(cmd.name));
  return Applied{detail::created_inverse(doc, sheet, name), doc.sheets_patch(before)};
}

}  // namespace calc_core::handlers
