// The table of sheet-object kinds and the fan-out over it. A feature area
// fills in its own row; until then a row's edit hooks do nothing and its
// snapshot hooks carry the records through as they came.
#include "model_sheet/workbook/sheet_objects.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "engine_formula/value/text.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::StructuralOp;
using snapshot::SheetSnapshot;
using snapshot::WorkbookSnapshot;

std::expected<void, Error> no_guard(const Workbook&, SheetId, const CellShift&) { return {}; }
void no_prepare(Workbook&, SheetId, const CellShift&, ObjectEditMemo&) {}
void no_finish(Workbook&, SheetId, const CellShift&, const ObjectEditMemo&, ObjectEditReport&) {}
void no_save_sheet(const Workbook&, SheetId, SheetSnapshot&) {}
void no_save_workbook(const Workbook&, WorkbookSnapshot&) {}
std::expected<void, Error> no_load(Workbook&, const WorkbookSnapshot&, std::span<const SheetId>) {
  return {};
}
void no_rename(Workbook&, std::optional<SheetId>, std::string_view, std::string_view,
               ObjectEditReport&) {}
void no_copy(Workbook&, SheetId, SheetId, ObjectEditReport&) {}
void no_break(Workbook&, SheetId, std::string_view, ObjectEditReport&) {}
void no_permute(Workbook&, SheetId, const LineMoves&, ObjectEditReport&) {}

// The sheet's data when the engine holds the sheet live; the caller has
// already grown the list, so a sheet past its end has nothing to move.
SheetData* live_data(Workbook& wb, SheetId sheet) {
  if (!wb.engine.sheet_name(sheet) || sheet.id >= wb.sheets_.size()) return nullptr;
  return &wb.sheets_[sheet.id];
}

// Styles move with line edits and with cell shifts, inside the band only.
void shift_cell_styles(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  SheetData* data = live_data(wb, sheet);
  if (!data || data->cell_styles.empty()) return;
  data->replace_cell_styles(data->cell_styles.shifted(shift));
}

// The same for many blocks of whole lines, in one pass over the runs.
void shift_cell_styles_lines(Workbook& wb, SheetId sheet, const engine_formula::LineEdits& lines) {
  SheetData* data = live_data(wb, sheet);
  if (!data || data->cell_styles.empty()) return;
  data->replace_cell_styles(data->cell_styles.shifted(lines));
}

// Keys at or after the edit move (or go) with their lines. The nodes are
// taken out and put back with new keys, in order, so nothing is allocated
// and every insertion lands at the end.
template <class Info>
void shift_line_keys(std::map<std::uint32_t, Info>& lines, const StructuralOp& op) {
  auto it = lines.lower_bound(op.at);
  if (it == lines.end()) return;
  std::vector<typename std::map<std::uint32_t, Info>::node_type> moved;
  while (it != lines.end()) {
    auto node = lines.extract(it++);
    const std::optional<std::uint32_t> to = op.map_index(node.key());
    if (!to) continue;
    node.key() = *to;
    moved.push_back(std::move(node));
  }
  for (auto& node : moved) lines.insert(lines.end(), std::move(node));
}

// Row keys move in place. The line map of one edit is spelt out here (as
// StructuralOp::map_index has it) so the pass over every later row inlines.
template <class Info>
void shift_line_keys(LineMap<Info>& lines, const StructuralOp& op) {
  const std::uint64_t last = op.axis_last();
  const std::uint32_t count = op.count;
  if (op.is_insert()) {
    lines.shift_keys(op.at, [&](std::uint32_t k) -> std::optional<std::uint32_t> {
      const std::uint64_t moved = std::uint64_t{k} + count;
      if (moved > last) return std::nullopt;  // pushed off the sheet
      return static_cast<std::uint32_t>(moved);
    });
  } else {
    const std::uint64_t end = std::uint64_t{op.at} + count;
    lines.shift_keys(op.at, [&](std::uint32_t k) -> std::optional<std::uint32_t> {
      if (k < end) return std::nullopt;
      return k - count;
    });
  }
}

// Row and column settings (sizes, hidden flags, line styles, outline levels)
// follow whole-line edits only; a cell shift leaves them.
void shift_rows_and_cols(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  if (shift.band) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  if (shift.op.is_row_kind()) shift_line_keys(data->rows, shift.op);
  if (shift.op.is_col_kind()) shift_line_keys(data->cols, shift.op);
}

// The same for many blocks of whole lines: one pass over the keys from the
// first block on.
template <class Info>
void shift_line_keys(std::map<std::uint32_t, Info>& lines, const engine_formula::LineEdits& edits) {
  if (edits.empty()) return;
  auto it = lines.lower_bound(edits.blocks().front().first);
  std::vector<typename std::map<std::uint32_t, Info>::node_type> moved;
  while (it != lines.end()) {
    auto node = lines.extract(it++);
    const std::optional<std::uint32_t> to = edits.map_index(node.key());
    if (!to) continue;
    node.key() = *to;
    moved.push_back(std::move(node));
  }
  for (auto& node : moved) lines.insert(lines.end(), std::move(node));
}

template <class Info>
void shift_line_keys(LineMap<Info>& lines, const engine_formula::LineEdits& edits) {
  if (edits.empty()) return;
  lines.shift_keys(edits.blocks().front().first, [&](std::uint32_t k) { return edits.map_index(k); });
}

void shift_rows_and_cols_lines(Workbook& wb, SheetId sheet, const engine_formula::LineEdits& lines) {
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  if (lines.is_row_kind()) shift_line_keys(data->rows, lines);
  if (lines.is_col_kind()) shift_line_keys(data->cols, lines);
}

// An area that loses all its cells, or all but one, is no longer a merge.
// The list is sorted again: a deletion can bring two areas to the same first
// line, and a cell shift moves only the areas inside its band.
void shift_merges(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  SheetData* data = live_data(wb, sheet);
  if (!data || data->merges.empty()) return;
  std::vector<MergeRect> kept;
  kept.reserve(data->merges.size());
  for (const MergeRect& m : data->merges) {
    const std::optional<CellRect> to = shift.map_rect(CellRect{m.r0, m.c0, m.r1, m.c1});
    if (!to || (to->r0 == to->r1 && to->c0 == to->c1)) continue;
    kept.push_back(MergeRect{to->r0, to->c0, to->r1, to->c1});
  }
  std::stable_sort(kept.begin(), kept.end());
  data->merges = std::move(kept);
}

std::uint32_t saturate(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
}

// The pane members as a stored view has them (without the range checks):
// pane positions only where something is frozen or split, no split beside
// frozen panes.
void normalise_panes(SheetView& v) {
  if (v.frozen_rows != 0 || v.frozen_cols != 0) {
    v.pane_row = v.frozen_rows != 0
                     ? saturate(std::max<std::uint64_t>(v.pane_row, std::uint64_t{v.frozen_rows} + v.top_row))
                     : 0;
    v.pane_col = v.frozen_cols != 0
                     ? saturate(std::max<std::uint64_t>(v.pane_col, std::uint64_t{v.frozen_cols} + v.left_col))
                     : 0;
    v.split_x = 0;
    v.split_y = 0;
  } else {
    if (v.split_y == 0) v.pane_row = 0;
    if (v.split_x == 0) v.pane_col = 0;
  }
}

// The frozen lines `frozen` from `top` and the scrolling pane's first line
// `pane` of the edited axis. Inserting exactly at the top line grows the
// frozen block; otherwise the block is mapped as an interval and a deleted
// block unfreezes.
void shift_axis_panes(std::uint32_t& frozen, std::uint32_t& top, std::uint32_t& pane,
                      const StructuralOp& op) {
  if (frozen == 0) return;
  const std::uint64_t limit = op.axis_last();
  const std::uint64_t old_end = std::uint64_t{top} + frozen;
  if (op.is_insert() && op.at == top) {
    const std::uint64_t room = limit - std::min<std::uint64_t>(top, limit);
    frozen = saturate(std::min<std::uint64_t>(std::uint64_t{frozen} + op.count, room));
  } else if (const auto kept = op.map_interval(top, saturate(old_end - 1))) {
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{kept->second} + 1, limit);
    top = kept->first;
    frozen = end > kept->first ? saturate(end - kept->first) : 0;
  } else {
    top = saturate(std::min<std::uint64_t>(op.at, limit));
    frozen = 0;
  }
  if (frozen == 0) return;
  if (pane > old_end) {
    // A pane line that the edit deletes or pushes off lands on the edit.
    pane = op.map_index(pane).value_or(saturate(std::min<std::uint64_t>(op.at, limit)));
  } else {
    pane = saturate(std::uint64_t{frozen} + top);
  }
}

void shift_frozen_panes(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  if (shift.band) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  SheetView& v = data->view;
  if (shift.op.is_row_kind()) shift_axis_panes(v.frozen_rows, v.top_row, v.pane_row, shift.op);
  if (shift.op.is_col_kind()) shift_axis_panes(v.frozen_cols, v.left_col, v.pane_col, shift.op);
  normalise_panes(v);
}

// Breaks follow whole-line edits only; a cell shift within a band leaves
// them. A break pushed past the axis or onto line 0 is dropped.
void shift_page_breaks(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  if (shift.band) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  if (!shift.op.is_row_kind() && !shift.op.is_col_kind()) return;
  std::vector<std::uint32_t>& list = shift.op.is_row_kind() ? data->row_breaks : data->col_breaks;
  std::vector<std::uint32_t> moved;
  moved.reserve(list.size());
  for (std::uint32_t b : list) {
    const std::optional<std::uint32_t> to = shift.op.map_index(b);
    if (to && *to != 0) moved.push_back(*to);
  }
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  list = std::move(moved);
}

// The AutoFilter and the sort state follow whole-line edits only: a cell
// shift never reaches a filtered range (it is refused first).
void shift_filter_state(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  if (shift.band) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  if (data->auto_filter) data->auto_filter = data->auto_filter->shifted(shift.op);
  if (data->sort_state) data->sort_state = data->sort_state->shifted(shift.op);
}

// Notes, threads and hyperlinks follow their cells through every line edit
// and cell shift; one whose cells are all deleted goes with them.
void shift_annotations(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  wb.shift_annotations(sheet, shift);
}

// The threads of a copied sheet take new ids, so that no id is on two
// sheets; notes and hyperlinks are plain copies.
void copy_annotations(Workbook& wb, SheetId, SheetId to, ObjectEditReport&) {
  SheetData* data = live_data(wb, to);
  if (!data || data->threads.empty()) return;
  // The copy shares the original's buffer: the renewed list is its own.
  std::vector<Thread> threads = data->threads.to_vector();
  data->threads.clear();
  wb.renew_thread_ids(threads, to);
  wb.sheets_[to.id].threads = std::move(threads);
}

// A row sort takes the notes, threads and one-cell links of the moved rows,
// inside the cross span, to their rows' new places; wider links stay (they
// span rows that move apart). A column sort leaves them where they are.
void permute_annotations(Workbook& wb, SheetId sheet, const LineMoves& moves, ObjectEditReport&) {
  if (moves.columns) return;
  wb.permute_annotation_rows(sheet, moves.lo, moves.hi, moves.moves);
}

// ---- guards and notes taken before an edit --------------------------------------

// The cells a cell shift moves: the band from the edit's first line to the
// end of the axis. None when the edit starts past the axis or names no edit
// (the engine refuses or ignores those), and for a whole-line edit.
std::optional<CellRect> moving_region(const CellShift& shift) {
  if (!shift.band) return std::nullopt;
  const StructuralOp& op = shift.op;
  if (!op.is_row_kind() && !op.is_col_kind()) return std::nullopt;
  const std::uint32_t lo = shift.band->first;
  const std::uint32_t hi = shift.band->second;
  if (op.is_row_kind()) {
    if (op.at > LAST_ROW || lo > LAST_COL) return std::nullopt;
    return CellRect{op.at, lo, LAST_ROW, std::min(hi, LAST_COL)};
  }
  if (op.at > LAST_COL || lo > LAST_ROW) return std::nullopt;
  return CellRect{lo, op.at, std::min(hi, LAST_ROW), LAST_COL};
}

// A cell shift that would move part of a merged area is refused.
std::expected<void, Error> guard_merges(const Workbook& wb, SheetId sheet, const CellShift& shift) {
  if (!shift.band) return {};
  for (const MergeRect& m : wb.sheet_data(sheet).merges) {
    if (shift.splits(CellRect{m.r0, m.c0, m.r1, m.c1}))
      return std::unexpected(Error::of(Error::Kind::ShiftMerged));
  }
  return {};
}

// A cell shift whose moving cells meet the AutoFilter's range is refused.
std::expected<void, Error> guard_filter(const Workbook& wb, SheetId sheet, const CellShift& shift) {
  const std::optional<CellRect> region = moving_region(shift);
  const std::optional<AutoFilter>& f = wb.sheet_data(sheet).auto_filter;
  if (!region || !f) return {};
  const CellRect range{std::min(f->r0, f->r1), std::min(f->c0, f->c1), std::max(f->r0, f->r1),
                       std::max(f->c0, f->c1)};
  if (range.intersects(*region)) return std::unexpected(Error::of(Error::Kind::ShiftTable));
  return {};
}

// The pivot tables' places on the sheet: each one's stored output, or its
// location while it has none (a table that failed to compute protects its
// whole location).
std::vector<CellRect> pivot_places(const SheetData& data) {
  std::vector<CellRect> out;
  out.reserve(data.pivots.size());
  for (const PivotTable& t : data.pivots) {
    pivot::PivotRect r = t.location;
    if (const auto it = data.pivot_outputs.find(t.id); it != data.pivot_outputs.end()) r = it->second.table_rect;
    if (r.r0 > r.r1 || r.c0 > r.c1) continue;
    out.push_back(CellRect{r.r0, r.c0, r.r1, r.c1});
  }
  return out;
}

// Locations follow their cells; the outputs are recomputed once every kind
// has moved (finish_pivots).
void shift_pivots(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  for (PivotTable& t : data->pivots) {
    pivot::PivotRect& r = t.location;
    if (r.r0 > r.r1 || r.c0 > r.c1) continue;
    if (const std::optional<CellRect> to = shift.map_rect(CellRect{r.r0, r.c0, r.r1, r.c1}))
      r = pivot::PivotRect{to->r0, to->c0, to->r1, to->c1};
  }
  wb.shift_pivot_sources(sheet, shift);
}

// Range sources name their sheet; a plain rename carries them along (the
// caches belong to the workbook, so a duplicate being named has none).
void rename_pivot_sources(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                          std::string_view new_name, ObjectEditReport&) {
  if (only) return;
  const std::string old_lower = engine_formula::value::to_lower_full(old_name);
  for (PivotCache& cache : wb.pivot_caches)
    if (auto* r = std::get_if<pivot::PivotSource::Range>(&cache.source);
        r && engine_formula::value::to_lower_full(r->sheet) == old_lower)
      r->sheet = std::string(new_name);
}

// An output is recomputed where its pivot table moved, or where it has none;
// an output is placed at its table's first cell, so one still there is what
// the computation would give again. A batch of line edits finishes once per
// edit: only the first finds anything to do.
void finish_pivots(Workbook& wb, SheetId sheet, const CellShift&, const ObjectEditMemo&,
                   ObjectEditReport& report) {
  const SheetData& data = wb.sheet_data(sheet);
  const bool moved = std::ranges::any_of(data.pivots, [&](const PivotTable& t) {
    const auto it = data.pivot_outputs.find(t.id);
    return it == data.pivot_outputs.end() || it->second.table_rect.r0 != t.location.r0 ||
           it->second.table_rect.c0 != t.location.c0;
  });
  if (!moved) return;
  wb.rebuild_pivot_outputs(sheet);
  report.touched_sheets.push_back(sheet);
}

// The pivot tables of a copied sheet take fresh ids and names, in list
// order, and their outputs are computed for the copy.
void copy_pivots(Workbook& wb, SheetId, SheetId to, ObjectEditReport& report) {
  SheetData* data = live_data(wb, to);
  if (!data || data->pivots.empty()) return;
  std::vector<PivotTable> copies = std::move(data->pivots);
  data->pivots.clear();
  data->pivot_outputs.clear();
  for (PivotTable& t : copies) {
    t.id = wb.next_pivot_id();
    t.name = wb.next_pivot_name();
    wb.sheets_[to.id].pivots.push_back(t);
  }
  wb.rebuild_pivot_outputs(to);
  report.touched_sheets.push_back(to);
}

// An insert below a pivot table's first line and inside it, or a deletion
// that touches it at all, would cut it into pieces.
bool cuts_pivot(std::uint32_t lo, std::uint32_t hi, const StructuralOp& op) {
  if (op.is_insert()) return lo < op.at && op.at <= hi;
  return std::uint64_t{op.at} + op.count > lo && op.at <= hi;
}

// Whole-line edits may not cut a pivot table; cell shifts may not move any
// of its cells.
std::expected<void, Error> guard_pivots(const Workbook& wb, SheetId sheet, const CellShift& shift) {
  const StructuralOp& op = shift.op;
  if (!op.is_row_kind() && !op.is_col_kind()) return {};
  const std::optional<CellRect> region = moving_region(shift);
  for (const CellRect& at : pivot_places(wb.sheet_data(sheet))) {
    const bool rows = op.is_row_kind();
    const bool refused = shift.band ? region && at.intersects(*region)
                                    : cuts_pivot(rows ? at.r0 : at.c0, rows ? at.r1 : at.c1, op);
    if (refused) return std::unexpected(Error::of(Error::Kind::PivotCellEdit));
  }
  return {};
}

// The ranges of the sheet's tables, header and totals rows included.
std::vector<CellRect> table_ranges(const SheetData& data) {
  std::vector<CellRect> out;
  out.reserve(data.tables.size());
  for (const tables::Table& t : data.tables) out.push_back(CellRect{t.r0, t.c0, t.r1, t.c1});
  return out;
}

// A cell shift whose moving cells meet a table is refused.
std::expected<void, Error> guard_tables(const Workbook& wb, SheetId sheet, const CellShift& shift) {
  const std::optional<CellRect> region = moving_region(shift);
  if (!region) return {};
  for (const CellRect& r : table_ranges(wb.sheet_data(sheet))) {
    if (r.intersects(*region)) return std::unexpected(Error::of(Error::Kind::ShiftTable));
  }
  return {};
}

// Structured references to table columns about to be deleted (or pushed off
// the sheet by a column insert, which cuts the table there) are rewritten
// while the engine still knows the columns; the rewritten cells go into the
// notes at their places before the edit.
void prepare_tables(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditMemo& memo) {
  if (shift.band || !shift.op.is_col_kind() || shift.op.count == 0) return;
  if (wb.sheet_data(sheet).tables.empty()) return;
  const Recalc r = wb.delete_tables_column_refs(wb.table_refs_before_delete(sheet, shift.op));
  memo.rewritten.insert(memo.rewritten.end(), r.changed.begin(), r.changed.end());
}

// Whole-line edits fit the sheet's tables (stored as they come out, every
// one still valid), write the header cells of the columns they add, and
// hand the engine the new definitions. A cell shift never moves a table:
// one whose cells would move was refused by the guard.
void shift_tables(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport& report) {
  if (shift.band) return;
  SheetData* data = live_data(wb, sheet);
  if (!data || data->tables.empty()) return;
  ShiftedTables fitted = wb.shift_tables(sheet, shift.op);
  if (fitted.tables != data->tables.get()) data->tables = tables::TableList(std::move(fitted.tables));
  for (const HeaderCell& h : fitted.headers) {
    const CellCoord cell{sheet, h.row, h.col};
    auto written = wb.engine.set_input(cell, tables::header_input(h.name));
    report.changed.push_back(cell);
    if (written) report.changed.insert(report.changed.end(), written->changed.begin(), written->changed.end());
  }
  const Recalc synced = wb.sync_tables();
  report.changed.insert(report.changed.end(), synced.changed.begin(), synced.changed.end());
}

// The duplicate's tables become copies under fresh names and ids.
void copy_tables(Workbook& wb, SheetId from, SheetId to, ObjectEditReport&) {
  if (wb.sheet_data(from).tables.empty()) return;
  std::vector<tables::Table> copies = wb.copy_tables(from, to);
  if (auto data = wb.sheet_data_mut(to)) (*data)->tables = tables::TableList(std::move(copies));
}

// Pictures with two-cell anchors placed other than move-and-size keep their
// pixel rectangle (Fixed) or size (Move) through a whole-line edit: noted
// before it. A cell shift moves no picture.
void prepare_pictures(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditMemo& memo) {
  if (shift.band || wb.sheet_data(sheet).pictures.empty()) return;
  if (memo.picture_layout_op) {
    // Several edits at once, all prepared before any moves anything: the
    // rectangles are those taken for the first, and the layout after them
    // all is built afresh.
    memo.picture_layout.reset();
    memo.picture_layout_spoilt = true;
    return;
  }
  picture::SheetPixels layout = wb.sheet_pixels(sheet);
  const auto rects = wb.picture_rects_before(sheet, layout);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i]) memo.picture_rects.push_back({i, rects[i]->x, rects[i]->y, rects[i]->width, rects[i]->height});
  }
  memo.picture_layout = std::move(layout);
  memo.picture_layout_op = shift.op;
}

// Every anchor follows the inserted or deleted lines.
void shift_pictures(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  if (shift.band) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  for (Picture& p : data->pictures) p.anchor.shift(shift.op);
}

// After every anchor moved: the noted pictures get anchors laid out from
// their rectangles on the sheet as it now is, a Move picture its old size at
// its corner's new place.
void relayout_pictures(Workbook& wb, SheetId sheet, const CellShift& shift, const ObjectEditMemo& memo) {
  if (memo.picture_rects.empty() || shift.band || !memo.picture_layout_op) return;
  // Several edits at once finish one by one after every anchor moved: the
  // pictures are anchored again once, at the first edit's finish.
  const StructuralOp& first = *memo.picture_layout_op;
  if (first.kind != shift.op.kind || first.at != shift.op.at || first.count != shift.op.count) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  // one layout of the edited sheet serves every picture: after a single
  // whole-line edit, the layout before it moved by the edit
  const picture::SheetPixels layout =
      memo.picture_layout && !memo.picture_layout_spoilt ? memo.picture_layout->shifted(shift.op) : wb.sheet_pixels(sheet);
  for (const PictureRect& r : memo.picture_rects) {
    if (r.picture >= data->pictures.size()) continue;
    Picture& p = data->pictures[r.picture];
    picture::PxRect rect{r.x, r.y, r.width, r.height};
    if (p.edit_as == picture::Placement::Move) {
      const picture::PxRect now = layout.anchor_px(p.anchor);
      rect.x = now.x;
      rect.y = now.y;
    }
    p.anchor = layout.px_anchor(rect);
  }
}

// A picture in a cell goes with its cell: deleting the cell's line deletes
// it (its anchor, squeezed to no line, is all that would be left).
void drop_deleted_cell_pictures(Workbook& wb, SheetId sheet, const CellShift& shift) {
  if (shift.band || !shift.op.is_delete()) return;
  SheetData* data = live_data(wb, sheet);
  if (!data) return;
  std::erase_if(data->pictures, [](const Picture& p) {
    if (!p.is_in_cell()) return false;
    const auto* two = std::get_if<ChartAnchor::TwoCell>(&p.anchor.value);
    return two && (two->from.row == two->to.row || two->from.col == two->to.col);
  });
}

void finish_pictures(Workbook& wb, SheetId sheet, const CellShift& shift, const ObjectEditMemo& memo,
                     ObjectEditReport&) {
  relayout_pictures(wb, sheet, shift, memo);
  drop_deleted_cell_pictures(wb, sheet, shift);
}

// ---- snapshot records of the kinds not built yet -----------------------------------

// Runs `take` on each loaded sheet's data with its snapshot sheet.
template <class Take>
std::expected<void, Error> each_sheet(Workbook& wb, const WorkbookSnapshot& snap,
                                      std::span<const SheetId> ids, Take take) {
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    auto data = wb.sheet_data_mut(ids[i]);
    if (!data) return std::unexpected(std::move(data.error()));
    take(**data, snap.sheets[i]);
  }
  return {};
}

void save_rules(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  const SheetData& d = wb.sheet_data(sheet);
  out.conditional_formats = d.cf_rules;
  out.validations = d.validations;
}
// Each sheet's lists are restored as whole lists (rules checked, ids and
// priorities numbered, overlapping validations cut); one refusal fails the
// whole load.
std::expected<void, Error> load_rules(Workbook& wb, const WorkbookSnapshot& snap,
                                      std::span<const SheetId> ids) {
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    const SheetSnapshot& s = snap.sheets[i];
    if (auto ok = wb.set_cf_rules(ids[i], s.conditional_formats); !ok) return ok;
    if (auto ok = wb.set_validations(ids[i], s.validations); !ok) return ok;
  }
  return {};
}

// Rules and validations move with row, column and cell edits; their texts
// on every sheet follow references into the edited sheet.
void shift_rules(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  wb.shift_rules(sheet, shift);
}

// Cells of rules and validations follow their sorted lines.
void permute_rules(Workbook& wb, SheetId sheet, const LineMoves& moves, ObjectEditReport&) {
  wb.permute_rule_lines(sheet, moves.columns, moves.lo, moves.hi, moves.moves);
}

// Every rule and validation formula of every sheet follows a sheet rename;
// a duplicate being named (`only` set) keeps its copies' texts.
void rename_rules(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                  std::string_view new_name, ObjectEditReport&) {
  if (only) return;
  for (SheetData& d : wb.sheets_) {
    for (CfRule& r : d.cf_rules) rules::rename_formulas(r.kind, old_name, new_name);
    for (DataValidation& v : d.validations) rules::rename_formulas(v.kind, old_name, new_name);
  }
}

void save_charts(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  const SheetData& d = wb.sheet_data(sheet);
  out.charts = d.charts;
  out.chart_sheet = d.chart_sheet;
}
// Each sheet's charts pass the checks of every install (anchors, charts,
// ids); one refusal fails the whole load.
std::expected<void, Error> load_charts(Workbook& wb, const WorkbookSnapshot& snap,
                                       std::span<const SheetId> ids) {
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    const SheetSnapshot& s = snap.sheets[i];
    if (!s.charts.empty()) {
      if (auto ok = wb.set_charts(ids[i], s.charts); !ok) return ok;
    }
    if (s.chart_sheet) {
      if (auto ok = wb.set_chart_sheet(ids[i], true); !ok) return ok;
    }
  }
  return {};
}

// Chart references on every sheet follow the edit; anchors move on the
// edited sheet only.
void shift_charts(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  wb.shift_charts(sheet, shift);
}

// A plain rename reaches every sheet's charts; a duplicate being named is
// seen to by copy_charts.
void rename_charts(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                   std::string_view new_name, ObjectEditReport&) {
  if (only) return;
  wb.rename_chart_refs(std::nullopt, old_name, new_name);
}

// The copy's charts that showed the source show the copy.
void copy_charts(Workbook& wb, SheetId from, SheetId to, ObjectEditReport&) {
  if (wb.charts(to).empty()) return;
  const std::optional<std::string_view> from_name = wb.engine.sheet_name(from);
  const std::optional<std::string_view> to_name = wb.engine.sheet_name(to);
  if (!from_name || !to_name) return;
  wb.rename_chart_refs(to, std::string(*from_name), std::string(*to_name));
}

void break_charts(Workbook& wb, SheetId removed, std::string_view lower_name, ObjectEditReport&) {
  wb.break_chart_refs(removed, lower_name);
}

void save_sparklines(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  out.sparklines = wb.sparkline_groups(sheet);
}
// Each sheet's groups pass the group check; one refusal fails the load.
std::expected<void, Error> load_sparklines(Workbook& wb, const WorkbookSnapshot& snap,
                                           std::span<const SheetId> ids) {
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    if (snap.sheets[i].sparklines.empty()) continue;
    if (auto ok = wb.set_sparkline_groups(ids[i], snap.sheets[i].sparklines); !ok)
      return std::unexpected(std::move(ok.error()));
  }
  return {};
}

// Sparkline references on every sheet follow the edit; sparkline cells move
// on the edited sheet only.
void shift_sparklines(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  wb.shift_sparklines(sheet, shift);
}

// As for charts: a plain rename reaches every sheet, a duplicate is seen to
// by copy_sparklines.
void rename_sparklines(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                       std::string_view new_name, ObjectEditReport&) {
  if (only) return;
  wb.rename_sparkline_refs(std::nullopt, old_name, new_name);
}

// The copy's sparklines that showed the source show the copy.
void copy_sparklines(Workbook& wb, SheetId from, SheetId to, ObjectEditReport&) {
  if (wb.sparkline_groups(to).empty()) return;
  const std::optional<std::string_view> from_name = wb.engine.sheet_name(from);
  const std::optional<std::string_view> to_name = wb.engine.sheet_name(to);
  if (!from_name || !to_name) return;
  wb.rename_sparkline_refs(to, std::string(*from_name), std::string(*to_name));
}

void break_sparklines(Workbook& wb, SheetId removed, std::string_view lower_name, ObjectEditReport&) {
  wb.break_sparkline_refs(removed, lower_name);
}

void save_annotations(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  const SheetData& d = wb.sheet_data(sheet);
  out.notes = d.notes;
  out.threads = d.threads;
  out.hyperlinks = d.hyperlinks;
}
void save_persons(const Workbook& wb, WorkbookSnapshot& out) { out.persons = wb.persons; }
std::expected<void, Error> load_annotations(Workbook& wb, const WorkbookSnapshot& snap,
                                            std::span<const SheetId> ids) {
  // Each list passes the store's tests as it is loaded (cells on the grid,
  // one note or thread per cell, ids, valid link ranges).
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    const SheetSnapshot& s = snap.sheets[i];
    if (auto ok = wb.set_notes(ids[i], s.notes); !ok) return ok;
    if (auto ok = wb.set_threads(ids[i], s.threads); !ok) return ok;
    if (auto ok = wb.set_hyperlinks(ids[i], s.hyperlinks); !ok) return ok;
  }
  wb.set_persons(snap.persons);
  return {};
}

void save_pivots(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  out.pivots = wb.sheet_data(sheet).pivots;
}
void save_pivot_caches(const Workbook& wb, WorkbookSnapshot& out) {
  out.pivot_caches = wb.pivot_caches;
}
// The caches first, then each sheet's pivot tables through the checked
// install, which lays out their outputs over the loaded cells. The load's
// calculation ran before the engine had their GETPIVOTDATA data, so the
// volatile cells (GETPIVOTDATA among them) are calculated once more; the
// load is still in automatic mode here.
std::expected<void, Error> load_pivots(Workbook& wb, const WorkbookSnapshot& snap,
                                       std::span<const SheetId> ids) {
  wb.set_pivot_caches(snap.pivot_caches);
  bool installed = false;
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    if (snap.sheets[i].pivots.empty()) continue;
    if (auto ok = wb.set_pivots(ids[i], snap.sheets[i].pivots); !ok) return ok;
    installed = true;
  }
  if (installed) (void)wb.calculate_now();
  return {};
}

// Each sheet's pictures carry their images until the workbook's media
// table is made: then each names its image's entry, each distinct image
// listed once.
void save_pictures(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  const std::vector<Picture>& list = wb.sheet_data(sheet).pictures;
  out.pictures.reserve(list.size());
  for (const Picture& p : list) {
    picture::NamedPicture named = picture::NamedPicture::naming(p, std::string());
    named.media = p.media;
    out.pictures.push_back(std::move(named));
  }
}
void save_media(const Workbook&, WorkbookSnapshot& out) {
  picture::MediaTable table;
  for (SheetSnapshot& s : out.sheets) {
    for (picture::NamedPicture& p : s.pictures) {
      if (!p.media) continue;
      p.media_id = table.add(*p.media);
      p.media.reset();
    }
  }
  out.media = std::move(table).take();
}
// Each picture takes its image from the media table, or carries it; a
// picture naming no entry of the table, or an entry without bytes, fails
// the load, as does a list that fails the checks of its install.
std::expected<void, Error> load_pictures(Workbook& wb, const WorkbookSnapshot& snap,
                                         std::span<const SheetId> ids) {
  std::unordered_map<std::string_view, const picture::MediaEntry*> media;
  for (const picture::MediaEntry& m : snap.media) media.emplace(m.id, &m);
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    if (snap.sheets[i].pictures.empty()) continue;
    std::vector<Picture> list;
    list.reserve(snap.sheets[i].pictures.size());
    for (const picture::NamedPicture& p : snap.sheets[i].pictures) {
      if (p.media) {
        list.push_back(p.with(*p.media));
        continue;
      }
      const auto at = media.find(p.media_id);
      if (at == media.end() || !at->second->data)
        return std::unexpected(Error::with_detail(
            Error::Kind::InvalidChart, fmt::format("picture {} names no image ({})", p.id, tables::quoted(p.media_id))));
      core_model::Media image;
      image.content_type = at->second->content_type;
      image.data = at->second->data;
      list.push_back(p.with(std::move(image)));
    }
    if (auto ok = wb.set_pictures(ids[i], std::move(list)); !ok) return ok;
  }
  return {};
}

// Slicers live only beside their caches: without caches a sheet's slicers
// are dropped. With caches, the whole state passes the install's checks
// (after tables and pivot tables are in, which the sources name); one
// refusal fails the load.
void save_slicers(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  out.slicers = wb.sheet_data(sheet).slicers;
}
void save_slicer_caches(const Workbook& wb, WorkbookSnapshot& out) {
  out.slicer_caches = wb.slicer_caches;
}
std::expected<void, Error> load_slicers(Workbook& wb, const WorkbookSnapshot& snap,
                                        std::span<const SheetId> ids) {
  if (snap.slicer_caches.empty()) return {};
  slicer::SlicerState state{snap.slicer_caches, {}};
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    if (!snap.sheets[i].slicers.empty()) state.sheets.emplace_back(ids[i], snap.sheets[i].slicers);
  }
  return wb.set_slicer_state(std::move(state));
}

// Slicer anchors follow whole-line edits of their sheet.
void shift_slicers(Workbook& wb, SheetId sheet, const CellShift& shift, ObjectEditReport&) {
  wb.shift_slicers(sheet, shift);
}

void save_tables(const Workbook& wb, SheetId sheet, SheetSnapshot& out) {
  out.tables = wb.sheet_data(sheet).tables.to_vector();
}
void save_table_styles(const Workbook& wb, WorkbookSnapshot& out) { out.table_styles = wb.table_styles; }
// The table styles and each sheet's tables pass the checks every install
// makes; one refusal fails the load.
std::expected<void, Error> load_tables(Workbook& wb, const WorkbookSnapshot& snap,
                                       std::span<const SheetId> ids) {
  if (auto styles = wb.set_table_styles(snap.table_styles); !styles) return styles;
  for (std::size_t i = 0; i < snap.sheets.size() && i < ids.size(); ++i) {
    if (snap.sheets[i].tables.empty()) continue;
    if (auto set = wb.set_tables(ids[i], snap.sheets[i].tables); !set) return std::unexpected(std::move(set.error()));
  }
  return {};
}

// Rows: name; guard, prepare, shift, rename, copy, break, permute, finish;
// sheet and workbook snapshot writers, loader and its stage. Tables load
// before any cell so that structured references resolve on first entry;
// pivots and slicers after the cells and the load's calculation.
constexpr SheetObjectKind kKinds[] = {
    {"cell styles", no_guard, no_prepare, shift_cell_styles, no_rename, no_copy, no_break,
     no_permute, no_finish, no_save_sheet, no_save_workbook, no_load, LoadStage::BeforeCells},
    {"rows and columns", no_guard, no_prepare, shift_rows_and_cols, no_rename, no_copy, no_break,
     no_permute, no_finish, no_save_sheet, no_save_workbook, no_load, LoadStage::BeforeCells},
    {"merged areas", guard_merges, no_prepare, shift_merges, no_rename, no_copy, no_break,
     no_permute, no_finish, no_save_sheet, no_save_workbook, no_load, LoadStage::BeforeCells},
    {"frozen panes", no_guard, no_prepare, shift_frozen_panes, no_rename, no_copy, no_break,
     no_permute, no_finish, no_save_sheet, no_save_workbook, no_load, LoadStage::BeforeCells},
    {"filter and sort state", guard_filter, no_prepare, shift_filter_state, no_rename, no_copy, no_break,
     no_permute, no_finish, no_save_sheet, no_save_workbook, no_load, LoadStage::BeforeCells},
    {"rules", no_guard, no_prepare, shift_rules, rename_rules, no_copy, no_break,
     permute_rules, no_finish, save_rules, no_save_workbook, load_rules, LoadStage::BeforeCells},
    {"charts", no_guard, no_prepare, shift_charts, rename_charts, copy_charts, break_charts,
     no_permute, no_finish, save_charts, no_save_workbook, load_charts, LoadStage::BeforeCells},
    {"sparklines", no_guard, no_prepare, shift_sparklines, rename_sparklines, copy_sparklines, break_sparklines,
     no_permute, no_finish, save_sparklines, no_save_workbook, load_sparklines, LoadStage::BeforeCells},
    {"annotations", no_guard, no_prepare, shift_annotations, no_rename, copy_annotations, no_break,
     permute_annotations, no_finish, save_annotations, save_persons, load_annotations, LoadStage::BeforeCells},
    {"pivots", guard_pivots, no_prepare, shift_pivots, rename_pivot_sources, copy_pivots, no_break,
     no_permute, finish_pivots, save_pivots, save_pivot_caches, load_pivots, LoadStage::AfterCells},
    {"page breaks", no_guard, no_prepare, shift_page_breaks, no_rename, no_copy, no_break,
     no_permute, no_finish, no_save_sheet, no_save_workbook, no_load, LoadStage::BeforeCells},
    {"pictures", no_guard, prepare_pictures, shift_pictures, no_rename, no_copy, no_break,
     no_permute, finish_pictures, save_pictures, save_media, load_pictures, LoadStage::BeforeCells},
    {"slicers", no_guard, no_prepare, shift_slicers, no_rename, no_copy, no_break,
     no_permute, no_finish, save_slicers, save_slicer_caches, load_slicers, LoadStage::AfterCells},
    {"tables", guard_tables, prepare_tables, shift_tables, no_rename, copy_tables, no_break,
     no_permute, no_finish, save_tables, save_table_styles, load_tables, LoadStage::BeforeCells},
};

}  // namespace

std::span<const SheetObjectKind> sheet_object_kinds() noexcept { return kKinds; }

namespace sheet_objects {

std::expected<void, Error> guard(const Workbook& wb, SheetId sheet, const CellShift& s, bool skip_tables) {
  for (const SheetObjectKind& k : kKinds) {
    if (skip_tables && k.guard == guard_tables) continue;
    if (auto r = k.guard(wb, sheet, s); !r) return r;
  }
  return {};
}
void prepare(Workbook& wb, SheetId sheet, const CellShift& s, ObjectEditMemo& memo) {
  for (const SheetObjectKind& k : kKinds) k.prepare(wb, sheet, s, memo);
}
void shift(Workbook& wb, SheetId sheet, const CellShift& s, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.shift(wb, sheet, s, report);
}
void shift_lines(Workbook& wb, SheetId sheet, const engine_formula::LineEdits& lines,
                 ObjectEditReport& report) {
  const std::vector<StructuralOp> ops = lines.ops();
  for (const SheetObjectKind& k : kKinds) {
    if (k.shift == shift_cell_styles) {
      shift_cell_styles_lines(wb, sheet, lines);
    } else if (k.shift == shift_rows_and_cols) {
      shift_rows_and_cols_lines(wb, sheet, lines);
    } else {
      for (const StructuralOp& op : ops) k.shift(wb, sheet, CellShift(op), report);
    }
  }
}
void rename_sheet(Workbook& wb, std::optional<SheetId> only, std::string_view old_name,
                  std::string_view new_name, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.rename_sheet(wb, only, old_name, new_name, report);
}
void copy_sheet(Workbook& wb, SheetId from, SheetId to, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.copy_sheet(wb, from, to, report);
}
void break_refs(Workbook& wb, SheetId removed, std::string_view lower_name,
                ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.break_refs(wb, removed, lower_name, report);
}
void permute_rows(Workbook& wb, SheetId sheet, const LineMoves& moves, ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.permute_rows(wb, sheet, moves, report);
}
void finish(Workbook& wb, SheetId sheet, const CellShift& s, const ObjectEditMemo& memo,
            ObjectEditReport& report) {
  for (const SheetObjectKind& k : kKinds) k.finish(wb, sheet, s, memo, report);
}
void save_sheet(const Workbook& wb, SheetId sheet, snapshot::SheetSnapshot& out) {
  for (const SheetObjectKind& k : kKinds) k.save_sheet(wb, sheet, out);
}
void save_workbook(const Workbook& wb, snapshot::WorkbookSnapshot& out) {
  for (const SheetObjectKind& k : kKinds) k.save_workbook(wb, out);
}
std::expected<void, Error> load(Workbook& wb, const snapshot::WorkbookSnapshot& snap,
                                std::span<const SheetId> ids, LoadStage stage) {
  for (const SheetObjectKind& k : kKinds) {
    if (k.load_stage != stage) continue;
    if (auto r = k.load(wb, snap, ids); !r) return r;
  }
  return {};
}

}  // namespace sheet_objects
}  // namespace model_sheet
