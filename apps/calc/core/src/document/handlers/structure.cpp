// Inserting and deleting whole rows and columns, and blocks of cells whose
// neighbours shift. The workbook moves everything in one call; around it the
// handler records what the edit destroys or rewrites (deleted cells and line
// settings, formula texts anywhere, and each kind of sheet object of one
// table: merged areas, the view, the filter and sort state, rules, charts,
// sparklines, page breaks, pictures, slicers) and builds the inverse that
// puts it back after the opposite edit has moved the cells home.
#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <tuple>

#include "calc_core/command/outline.h"
#include "calc_core/command/pending/pictures.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/sheets.h"
#include "calc_core/command/structure.h"
#include "calc_core/command/tables.h"
#include "document/before_states.h"
#include "document/formula_walk.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/handlers/sheet_family.h"
#include "document/handlers/undo_kinds.h"
#include "document/inverse.h"
#include "document/road.h"

namespace calc_core::handlers {
namespace detail {

std::vector<CalcCommand> formula_restores(const Workbook& workbook, const std::vector<FormulaCell>& before,
                                          const CellMap& to) {
  std::map<std::uint32_t, std::vector<RestoredCell>> by_sheet;
  for (const FormulaCell& f : before) {
    const std::optional<CellCoord> now = to(f.cell);
    if (!now) continue;
    const std::optional<std::string> text = workbook.engine.formula_text(*now);
    if (text && *text == f.text) continue;
    by_sheet[f.cell.sheet.id].emplace_back(f.cell.row, f.cell.col, f.text, f.style);
  }
  std::vector<CalcCommand> out;
  out.reserve(by_sheet.size());
  for (auto& [sheet, cells] : by_sheet) {
    // Rows first, for a stable inverse whatever order the formulas came in.
    std::ranges::sort(cells, [](const RestoredCell& a, const RestoredCell& b) {
      return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    out.push_back(inverse::restore_cells(SheetId{sheet}, std::move(cells)));
  }
  return out;
}

CalcCommand view_inverse(SheetId sheet, const model_sheet::SheetView& v) {
  SheetViewPatch p;
  p.frozen_rows = v.frozen_rows;
  p.frozen_cols = v.frozen_cols;
  p.zoom = v.zoom;
  p.show_gridlines = v.show_gridlines;
  p.show_headings = v.show_headings;
  p.top_row = v.top_row;
  p.left_col = v.left_col;
  p.pane_row = v.pane_row;
  p.pane_col = v.pane_col;
  p.split_x = v.split_x;
  p.split_y = v.split_y;
  return CalcCommand{SetSheetView{sheet.id, p}};
}

}  // namespace detail

namespace {

using engine_formula::CellShift;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::StructuralOp;
using OpKind = StructuralOp::Kind;

// What an edit may move beside the cells, taken before it: one member (or
// a few) per kind of kObjectKinds below. `sheet` is the edited sheet;
// `lines` says whether the edit inserts or deletes whole lines (a cell shift
// moves no anchor).
struct ObjectsBefore {
  SheetId sheet;
  bool lines = false;
  std::vector<Rect> merges;
  model_sheet::SheetView view;
  std::optional<model_sheet::AutoFilter> filter;
  std::optional<model_sheet::SortState> sort;
  std::vector<before::SheetRules> rules;
  std::vector<before::SheetCharts> charts;
  std::vector<before::SheetSparklines> sparklines;
  std::vector<std::uint32_t> row_breaks;
  std::vector<std::uint32_t> col_breaks;
  std::vector<model_sheet::Picture> pictures;  // sharing their image bytes
  std::optional<model_sheet::slicer::SlicerState> slicers;  // when the edited sheet has slicers
};

// One kind of sheet object an edit of lines or cells moves: how the state
// before is taken, and how the inverse puts it back (its restores after the
// opposite edit, with the patch members of what changed).
struct ObjectUndoKind {
  std::string_view name;  // as the workbook's own table of kinds names it
  void (*capture)(const CalcDocument& doc, ObjectsBefore& was);
  void (*restore)(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch);
};

void capture_merges(const CalcDocument& doc, ObjectsBefore& was) { was.merges = detail::merge_rects(doc.workbook, was.sheet); }
void restore_merges(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  if (detail::merge_rects(doc.workbook, was.sheet) == was.merges) return;
  list.push_back(CalcCommand{RestoreMerges{was.sheet.id, std::move(was.merges)}});
  patch.merge(detail::merges_patch(doc.workbook, was.sheet));
}

void capture_view(const CalcDocument& doc, ObjectsBefore& was) { was.view = doc.workbook.sheet_view(was.sheet); }
void restore_view(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  if (doc.workbook.sheet_view(was.sheet) == was.view) return;
  list.push_back(detail::view_inverse(was.sheet, was.view));
  patch.sheets = doc.sheet_infos();
}

void capture_filter(const CalcDocument& doc, ObjectsBefore& was) {
  was.filter = doc.workbook.auto_filter(was.sheet);
  was.sort = doc.workbook.sort_state(was.sheet);
}
void restore_filter(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  if (doc.workbook.auto_filter(was.sheet) == was.filter && doc.workbook.sort_state(was.sheet) == was.sort) return;
  list.push_back(CalcCommand{RestoreFilterState{was.sheet.id, std::move(was.filter), std::move(was.sort)}});
  patch.sheets = doc.sheet_infos();
}

// Rules, charts and sparklines of every sheet: references to the moved cells
// change with them wherever they are. Each changed sheet's whole earlier list
// goes into the inverse and the sheet into the patch's marks.
void capture_rules(const CalcDocument& doc, ObjectsBefore& was) { was.rules = before::rules_state(doc); }
void restore_rules(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  std::vector<SheetId> sheets;
  for (before::RulesChange& ch : before::rules_changed(doc, std::move(was.rules), sheets)) {
    if (ch.rules) list.push_back(inverse::restore_cf_rules(ch.sheet, std::move(*ch.rules)));
    if (ch.validations) list.push_back(inverse::restore_validations(ch.sheet, std::move(*ch.validations)));
  }
  patch.cf_sheets = std::move(sheets);
}

// The opposite edit does not take an anchor back where it was (a corner in a
// deleted band went to the band's first line; a fixed picture was laid out
// again from its rectangle): after a whole-line edit, the edited sheet's
// anchored objects go into the inverse whenever it has any, changed or not.
bool anchors_return(const ObjectsBefore& was, SheetId sheet, bool any) { return was.lines && sheet == was.sheet && any; }

void capture_charts(const CalcDocument& doc, ObjectsBefore& was) { was.charts = before::charts_state(doc); }
void restore_charts(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  for (before::SheetCharts& c : was.charts) {
    const bool changed = doc.workbook.charts(c.sheet) != c.charts;
    if (changed) patch.chart_sheets.push_back(c.sheet);
    if (changed || anchors_return(was, c.sheet, !c.charts.empty()))
      list.push_back(inverse::restore_charts(c.sheet, std::move(c.charts)));
  }
}

void capture_sparklines(const CalcDocument& doc, ObjectsBefore& was) { was.sparklines = before::sparklines_state(doc); }
void restore_sparklines(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list,
                        CalcPatch& patch) {
  std::vector<SheetId> sheets;
  for (before::SheetSparklines& g : before::sparklines_changed(doc, std::move(was.sparklines), sheets))
    list.push_back(inverse::set_sparkline_groups(g.sheet, std::move(g.groups)));
  patch.sparkline_sheets = std::move(sheets);
}

// A break in a deleted band goes with it, and the insertion taking the band
// back brings none.
void capture_breaks(const CalcDocument& doc, ObjectsBefore& was) {
  const auto rows = doc.workbook.page_breaks(was.sheet, model_sheet::BreakAxis::Rows);
  const auto cols = doc.workbook.page_breaks(was.sheet, model_sheet::BreakAxis::Cols);
  was.row_breaks.assign(rows.begin(), rows.end());
  was.col_breaks.assign(cols.begin(), cols.end());
}
void restore_breaks(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  using model_sheet::outline::Axis;
  const std::pair<model_sheet::BreakAxis, Axis> axes[] = {{model_sheet::BreakAxis::Rows, Axis::Rows},
                                                          {model_sheet::BreakAxis::Cols, Axis::Cols}};
  for (const auto& [axis, named] : axes) {
    std::vector<std::uint32_t>& breaks = named == Axis::Rows ? was.row_breaks : was.col_breaks;
    if (std::ranges::equal(doc.workbook.page_breaks(was.sheet, axis), breaks)) continue;
    list.push_back(CalcCommand{SetPageBreaks{was.sheet.id, named, std::move(breaks)}});
    patch.sheets = doc.sheet_infos();
  }
}

void capture_pictures(const CalcDocument& doc, ObjectsBefore& was) { was.pictures = doc.workbook.pictures(was.sheet); }
void restore_pictures(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  const bool changed = doc.workbook.pictures(was.sheet) != was.pictures;
  if (changed) patch.picture_sheets.push_back(was.sheet);
  if (changed || anchors_return(was, was.sheet, !was.pictures.empty()))
    list.push_back(CalcCommand{RestorePictures{was.sheet.id, std::move(was.pictures)}});
}

// The whole slicer state, as every slicer command restores it; the sheet
// list carries the slicers' views.
void capture_slicers(const CalcDocument& doc, ObjectsBefore& was) {
  if (!doc.workbook.slicers(was.sheet).empty()) was.slicers = doc.workbook.slicer_state();
}
void restore_slicers(const CalcDocument& doc, ObjectsBefore& was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  if (!was.slicers) return;
  const bool changed = doc.workbook.slicer_state() != *was.slicers;
  if (changed) patch.sheets = doc.sheet_infos();
  if (changed || anchors_return(was, was.sheet, true)) list.push_back(inverse::restore_slicers(std::move(*was.slicers)));
}

// In the order of the workbook's own table, which moves the same kinds.
constexpr ObjectUndoKind kObjectKinds[] = {
    {"merged areas", capture_merges, restore_merges},
    {"frozen panes", capture_view, restore_view},
    {"filter and sort state", capture_filter, restore_filter},
    {"rules", capture_rules, restore_rules},
    {"charts", capture_charts, restore_charts},
    {"sparklines", capture_sparklines, restore_sparklines},
    {"page breaks", capture_breaks, restore_breaks},
    {"pictures", capture_pictures, restore_pictures},
    {"slicers", capture_slicers, restore_slicers},
};

// The kinds the inverse takes back without the table: the cells' styles
// with the deleted cells and the lines' settings with their own restores;
// annotations, pivot tables and tables on the command road, for every
// command.
constexpr std::string_view kRestoredApart[] = {"cell styles", "rows and columns", "annotations", "pivots", "tables"};

ObjectsBefore objects_before(const CalcDocument& doc, SheetId sheet, bool lines) {
  ObjectsBefore was;
  was.sheet = sheet;
  was.lines = lines;
  for (const ObjectUndoKind& k : kObjectKinds) k.capture(doc, was);
  return was;
}

// Each kind's restores into the inverse's list after what is there, with
// their patch members.
void objects_changed(const CalcDocument& doc, ObjectsBefore was, std::vector<CalcCommand>& list, CalcPatch& patch) {
  CalcPatch gathered;
  for (const ObjectUndoKind& k : kObjectKinds) k.restore(doc, was, list, gathered);
  patch.merge(std::move(gathered));
}

CalcCommand opposite_lines(SheetId sheet, const StructuralOp& op) {
  switch (op.kind) {
    case OpKind::InsertRows: return CalcCommand{DeleteRows{sheet.id, op.at, op.count}};
    case OpKind::DeleteRows: return CalcCommand{InsertRows{sheet.id, op.at, op.count}};
    case OpKind::InsertCols: return CalcCommand{DeleteCols{sheet.id, op.at, op.count}};
    case OpKind::DeleteCols: break;
  }
  return CalcCommand{InsertCols{sheet.id, op.at, op.count}};
}

CalcCommand opposite_cells(SheetId sheet, const Rect& r, const StructuralOp& op,
                           const std::optional<TableShift>& table) {
  if (table)
    return CalcCommand{ShiftTableCells{sheet.id, r.r0, r.c0, r.r1, r.c1, op.is_delete(), op.is_row_kind()}};
  switch (op.kind) {
    case OpKind::InsertRows: return CalcCommand{DeleteCells{sheet.id, r.r0, r.c0, r.r1, r.c1, DeleteShift::Up}};
    case OpKind::InsertCols: return CalcCommand{DeleteCells{sheet.id, r.r0, r.c0, r.r1, r.c1, DeleteShift::Left}};
    case OpKind::DeleteRows: return CalcCommand{InsertCells{sheet.id, r.r0, r.c0, r.r1, r.c1, InsertShift::Down}};
    case OpKind::DeleteCols: break;
  }
  return CalcCommand{InsertCells{sheet.id, r.r0, r.c0, r.r1, r.c1, InsertShift::Right}};
}

// The single command alone, several as a compound in order.
CalcCommand joined(std::vector<CalcCommand> list) {
  if (list.size() == 1) return std::move(list.front());
  return inverse::compound(std::move(list));
}

// The recalculated cells of the other sheets (the edited sheet is fetched
// again whole) and a new circular reference.
CalcPatch moved_patch(const CalcDocument& doc, SheetId sheet, const Recalc& recalc) {
  CalcPatch patch;
  patch.cells = doc.cells_patch(recalc.changed, sheet);
  patch.cycle = doc.cycle_text(recalc.cycle);
  return patch;
}

// Where the edit `moves` (a structural op or a cell shift: its map_cell)
// takes each cell of `sheet`; other sheets' cells stay, a deleted cell has
// no place.
template <class Moves>
detail::CellMap moved_by(SheetId sheet, const Moves& moves) {
  return [sheet, &moves](const CellCoord& cell) -> std::optional<CellCoord> {
    if (cell.sheet != sheet) return cell;
    const auto to = moves.map_cell(cell.row, cell.col);
    if (!to) return std::nullopt;
    return CellCoord{sheet, to->first, to->second};
  };
}

// What a whole-line edit may change beside the cells, taken before it.
struct LinesBefore {
  std::vector<FormulaCell> formulas;
  ObjectsBefore objects;
};

LinesBefore lines_before(const CalcDocument& doc, SheetId sheet) {
  return LinesBefore{doc.formulas(), objects_before(doc, sheet, true)};
}

}  // namespace

std::vector<std::string_view> structural_undo_kinds() {
  std::vector<std::string_view> out(std::begin(kRestoredApart), std::end(kRestoredApart));
  for (const ObjectUndoKind& k : kObjectKinds) out.push_back(k.name);
  return out;
}

Result structural(CalcDocument& doc, SheetId sheet_id, const StructuralOp& op) {
  auto checked = doc.sheet(sheet_id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const SheetId sheet = *checked;
  Workbook& wb = doc.workbook;

  LinesBefore before = lines_before(doc, sheet);

  // What a deletion destroys: the band's cells and its lines' settings.
  std::vector<RestoredCell> deleted;
  std::optional<CalcCommand> lines;
  if (op.is_delete() && op.count > 0 && op.at <= op.axis_last()) {
    const auto last = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{op.at} + op.count - 1, op.axis_last()));
    if (op.is_row_kind()) {
      deleted = detail::cell_entries(wb, RangeRef(sheet, op.at, 0, last, LAST_COL));
      if (auto rows = detail::row_views_in(wb, sheet, op.at, last); !rows.empty())
        lines = CalcCommand{RestoreRows{sheet.id, std::move(rows)}};
    } else {
      deleted = detail::cell_entries(wb, RangeRef(sheet, 0, op.at, LAST_ROW, last));
      if (auto cols = detail::col_views_in(wb, sheet, op.at, last); !cols.empty())
        lines = CalcCommand{RestoreCols{sheet.id, std::move(cols)}};
    }
  }

  auto recalc = wb.structural(sheet, op);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));

  // The lines are moved: should what follows run out of memory, the steps
  // of the inverse gathered by then take the edit back.
  std::vector<CalcCommand> list;
  auto done = road::contained([&]() -> Result {
    list.push_back(opposite_lines(sheet, op));
    if (lines) list.push_back(std::move(*lines));
    if (!deleted.empty()) list.push_back(inverse::restore_cells(sheet, std::move(deleted)));
    for (CalcCommand& c : detail::formula_restores(wb, before.formulas, moved_by(sheet, op)))
      list.push_back(std::move(c));

    CalcPatch patch = moved_patch(doc, sheet, *recalc);
    if (op.count > 0)
      patch.structural.push_back(StructuralChange{sheet, static_cast<StructuralKind>(op.kind), op.at, op.count});
    objects_changed(doc, std::move(before.objects), list, patch);
    return Applied{joined(std::move(list)), std::move(patch)};
  });
  if (!done)
    for (const CalcCommand& step : list) road::undo_quietly(doc, step);
  return done;
}

namespace {

// Whether a formula text may name a line among the last `count` of the
// edited axis (1-based rows past 1,048,576 - count, columns past 16,384 -
// count), or an error reference: only such references can be pushed off
// or clamped by inserting `count` lines. Every run of digits is read as a
// row and every run of letters before a digit, '$' or ':' as a column, so
// a text that only looks alike is kept too.
bool may_reach_the_end(const std::string& text, const StructuralOp& op) {
  if (text.find("#REF!") != std::string::npos) return true;
  const bool rows = op.is_row_kind();
  const std::uint64_t limit = rows ? std::uint64_t{LAST_ROW} + 1 : std::uint64_t{LAST_COL} + 1;
  const std::uint64_t first_reached = limit >= op.count ? limit - op.count + 1 : 1;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (rows && std::isdigit(ch)) {
      std::uint64_t n = 0;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(text[i] - '0'), limit + 1);
      if (n >= first_reached) return true;
    } else if (!rows && std::isalpha(ch)) {
      std::uint64_t n = 0;
      std::size_t len = 0;
      for (; i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); ++i, ++len)
        n = std::min<std::uint64_t>(n * 26 + static_cast<std::uint64_t>(std::toupper(text[i]) - 'A' + 1), limit + 1);
      const bool ref_like = i == text.size() || std::isdigit(static_cast<unsigned char>(text[i])) ||
                            text[i] == '$' || text[i] == ':';
      if (len <= 3 && ref_like && n >= first_reached) return true;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace

Result shift_cells(CalcDocument& doc, SheetId sheet_id, const Rect& rect, const StructuralOp& op,
                   std::optional<TableShift> table) {
  auto checked = doc.sheet(sheet_id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const SheetId sheet = *checked;
  if (rect.c1 > LAST_COL || rect.r1 > LAST_ROW || rect.r0 > rect.r1 || rect.c0 > rect.c1)
    return std::unexpected(CalcError::invalid_range());
  // A shift across whole rows (columns) is the row (column) edit itself;
  // a table's own edit stays a shift, since the line edit would fit every
  // table (its own among them) to it.
  if (!table) {
    if (op.is_row_kind() && rect.c0 == 0 && rect.c1 == LAST_COL) return structural(doc, sheet, op);
    if (op.is_col_kind() && rect.r0 == 0 && rect.r1 == LAST_ROW) return structural(doc, sheet, op);
  }

  const std::uint32_t lo = op.is_row_kind() ? rect.c0 : rect.r0;
  const std::uint32_t hi = op.is_row_kind() ? rect.c1 : rect.r1;
  const CellShift shift(op, lo, hi);
  Workbook& wb = doc.workbook;

  // An insertion's opposite deletion rebuilds every formula text but those
  // that reach the axis's last lines: only they are kept (a row inserted
  // at the top of a long calculated column would copy every formula).
  std::vector<FormulaCell> formulas;
  if (op.is_insert()) {
    calc_core::detail::for_each_formula(wb.engine, [&](const CellCoord& cell, const auto& formula, const auto&) {
      if (may_reach_the_end(formula.text, op)) formulas.push_back(FormulaCell{cell, formula.text, wb.cell_style_id(cell)});
    });
  } else {
    formulas = doc.formulas();
  }
  ObjectsBefore objects = objects_before(doc, sheet, false);

  std::vector<RestoredCell> deleted;
  if (op.is_delete()) {
    auto block = doc.range(sheet, rect.r0, rect.c0, rect.r1, rect.c1);
    if (!block) return std::unexpected(std::move(block.error()));
    deleted = detail::cell_entries(wb, *block);
  }

  auto recalc = !table          ? wb.shift_cells(sheet, op, lo, hi)
                : table->restore ? wb.shift_cells_past_tables(sheet, op, lo, hi)
                                 : wb.shift_table_band(sheet, table->own, op, lo, hi);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));

  std::vector<CalcCommand> list;
  list.push_back(opposite_cells(sheet, rect, op, table));
  if (!deleted.empty()) list.push_back(inverse::restore_cells(sheet, std::move(deleted)));
  for (CalcCommand& c : detail::formula_restores(wb, formulas, moved_by(sheet, shift)))
    list.push_back(std::move(c));

  CalcPatch patch = moved_patch(doc, sheet, *recalc);
  patch.structural.push_back(StructuralChange{sheet, StructuralKind::ShiftCells, op.at, op.count});
  objects_changed(doc, std::move(objects), list, patch);
  return Applied{joined(std::move(list)), std::move(patch)};
}

Result shift_table_cells(CalcDocument& doc, const ShiftTableCells& cmd) {
  const Rect rect{cmd.r0, cmd.c0, cmd.r1, cmd.c1};
  if (rect.r0 > rect.r1 || rect.c0 > rect.c1) return std::unexpected(CalcError::invalid_range());
  StructuralOp op;
  op.kind = cmd.rows ? (cmd.insert ? OpKind::InsertRows : OpKind::DeleteRows)
                     : (cmd.insert ? OpKind::InsertCols : OpKind::DeleteCols);
  op.at = cmd.rows ? rect.r0 : rect.c0;
  op.count = cmd.rows ? rect.r1 - rect.r0 + 1 : rect.c1 - rect.c0 + 1;
  return shift_cells(doc, SheetId{cmd.sheet}, rect, op, TableShift{std::nullopt, true});
}

namespace {

// The single line edits of the batch's opposite, last block first, so that
// applied one by one (or as one batch again) they take the batch back.
std::vector<CalcCommand> opposite_run(SheetId sheet, const engine_formula::LineEdits& lines) {
  std::vector<CalcCommand> out;
  for (const StructuralOp& op : lines.opposite().ops()) {
    switch (op.kind) {
      case OpKind::InsertRows: out.push_back(CalcCommand{InsertRows{sheet.id, op.at, op.count}}); break;
      case OpKind::DeleteRows: out.push_back(CalcCommand{DeleteRows{sheet.id, op.at, op.count}}); break;
      case OpKind::InsertCols: out.push_back(CalcCommand{InsertCols{sheet.id, op.at, op.count}}); break;
      case OpKind::DeleteCols: out.push_back(CalcCommand{DeleteCols{sheet.id, op.at, op.count}}); break;
    }
  }
  return out;
}

// The line edit of a command, when it is one.
std::optional<std::pair<std::uint32_t, StructuralOp>> line_edit_of(const CalcCommand& c) {
  switch (c.kind()) {
    case CommandKind::InsertRows: {
      const auto& e = c.get<InsertRows>();
      return std::pair{e.sheet, StructuralOp{OpKind::InsertRows, e.at, e.count}};
    }
    case CommandKind::DeleteRows: {
      const auto& e = c.get<DeleteRows>();
      return std::pair{e.sheet, StructuralOp{OpKind::DeleteRows, e.at, e.count}};
    }
    case CommandKind::InsertCols: {
      const auto& e = c.get<InsertCols>();
      return std::pair{e.sheet, StructuralOp{OpKind::InsertCols, e.at, e.count}};
    }
    case CommandKind::DeleteCols: {
      const auto& e = c.get<DeleteCols>();
      return std::pair{e.sheet, StructuralOp{OpKind::DeleteCols, e.at, e.count}};
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::size_t line_edit_run(const CalcDocument& doc, const std::vector<CalcCommand>& commands, std::size_t first) {
  if (first >= commands.size()) return 0;
  const auto head = line_edit_of(commands[first]);
  if (!head || head->second.count == 0 || head->second.at > head->second.axis_last()) return 0;
  const SheetId sheet{head->first};
  if (!doc.workbook.engine.sheet_name(sheet)) return 1;
  if (head->second.is_col_kind() && !doc.workbook.sheet_data(sheet).tables.empty()) return 1;
  std::size_t n = 1;
  StructuralOp prev = head->second;
  for (std::size_t i = first + 1; i < commands.size(); ++i) {
    const auto next = line_edit_of(commands[i]);
    if (!next || next->first != head->first || next->second.kind != prev.kind || next->second.count == 0) break;
    const StructuralOp& op = next->second;
    // Each block lies wholly before the one applied just before it, so that
    // its coordinates are still the original ones.
    const bool before = op.is_insert() ? op.at <= prev.at : std::uint64_t{op.at} + op.count <= prev.at;
    if (!before) break;
    prev = op;
    ++n;
  }
  return n;
}

Result apply_line_edit_run(CalcDocument& doc, std::span<const CalcCommand> run) {
  std::uint32_t sheet = 0;
  StructuralOp::Kind kind = OpKind::InsertRows;
  std::vector<engine_formula::LineEdits::Block> blocks;
  blocks.reserve(run.size());
  for (const CalcCommand& c : run) {
    const auto edit = line_edit_of(c);
    if (!edit) return std::unexpected(CalcError::invalid_range());
    sheet = edit->first;
    kind = edit->second.kind;
    blocks.emplace_back(edit->second.at, edit->second.count);
  }
  return structural_lines(doc, SheetId{sheet}, engine_formula::LineEdits(kind, std::move(blocks)));
}

Result structural_lines(CalcDocument& doc, SheetId sheet_id, const engine_formula::LineEdits& lines) {
  const std::vector<StructuralOp> ops = lines.ops();
  if (ops.size() <= 1) {
    if (ops.empty()) {
      auto checked = doc.sheet(sheet_id);
      if (!checked) return std::unexpected(std::move(checked.error()));
      return Applied{inverse::compound({}), CalcPatch{}};
    }
    return structural(doc, sheet_id, ops.front());
  }
  auto checked = doc.sheet(sheet_id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const SheetId sheet = *checked;
  Workbook& wb = doc.workbook;

  LinesBefore before = lines_before(doc, sheet);

  // What the deletions destroy: the blocks' cells and their lines' settings,
  // in the coordinates before the edit (the opposite puts the lines back
  // there first).
  std::vector<RestoredCell> deleted;
  std::vector<RowView> row_views;
  std::vector<ColView> col_views;
  if (lines.is_delete()) {
    for (const auto& [at, count] : lines.blocks()) {
      const std::uint32_t axis_last = lines.axis_last();
      if (at > axis_last) continue;
      const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{at} + count - 1, axis_last));
      if (lines.is_row_kind()) {
        std::vector<RestoredCell> cells = detail::cell_entries(wb, RangeRef(sheet, at, 0, last, LAST_COL));
        deleted.insert(deleted.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
        std::vector<RowView> rows = detail::row_views_in(wb, sheet, at, last);
        row_views.insert(row_views.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
      } else {
        std::vector<RestoredCell> cells = detail::cell_entries(wb, RangeRef(sheet, 0, at, LAST_ROW, last));
        deleted.insert(deleted.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
        std::vector<ColView> cols = detail::col_views_in(wb, sheet, at, last);
        col_views.insert(col_views.end(), std::make_move_iterator(cols.begin()), std::make_move_iterator(cols.end()));
      }
    }
  }

  auto recalc = wb.structural_lines(sheet, lines);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));

  std::vector<CalcCommand> list = opposite_run(sheet, lines);
  if (!row_views.empty()) list.push_back(CalcCommand{RestoreRows{sheet.id, std::move(row_views)}});
  if (!col_views.empty()) list.push_back(CalcCommand{RestoreCols{sheet.id, std::move(col_views)}});
  if (!deleted.empty()) list.push_back(inverse::restore_cells(sheet, std::move(deleted)));
  for (CalcCommand& c : detail::formula_restores(wb, before.formulas, moved_by(sheet, lines)))
    list.push_back(std::move(c));

  CalcPatch patch = moved_patch(doc, sheet, *recalc);
  for (const StructuralOp& op : ops)
    patch.structural.push_back(StructuralChange{sheet, static_cast<StructuralKind>(op.kind), op.at, op.count});
  objects_changed(doc, std::move(before.objects), list, patch);
  return Applied{inverse::compound(std::move(list)), std::move(patch)};
}

}  // namespace calc_core::handlers
