// Column and row handlers: the size and visibility commands carried out as a
// one-line restore, the column and row restores with their roll-back, and
// the views of a line's settings.
#include "calc_core/command/lines.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/road.h"
#include "document/handlers/cell_family.h"
#include "document/inverse.h"

namespace calc_core::handlers {
namespace detail {

ColView col_view(const Workbook& workbook, SheetId sheet, std::uint32_t col) {
  const model_sheet::ColInfo info = workbook.col_info(sheet, col);
  return ColView{col, info.width, info.hidden, info.style, info.outline_level, info.collapsed};
}

RowView row_view(const Workbook& workbook, SheetId sheet, std::uint32_t row) {
  const model_sheet::RowInfo info = workbook.row_info(sheet, row);
  return RowView{row, info.height, info.hidden, info.style, info.filtered, info.outline_level, info.collapsed};
}

std::vector<RowView> row_views_in(const Workbook& workbook, SheetId sheet, std::uint32_t first, std::uint32_t last) {
  std::vector<RowView> out;
  const auto& rows = workbook.rows(sheet);
  for (auto it = rows.lower_bound(first); it != rows.end() && it->first <= last; ++it)
    out.push_back(row_view(workbook, sheet, it->first));
  return out;
}

std::vector<ColView> col_views_in(const Workbook& workbook, SheetId sheet, std::uint32_t first, std::uint32_t last) {
  std::vector<ColView> out;
  const auto& cols = workbook.cols(sheet);
  for (auto it = cols.lower_bound(first); it != cols.end() && it->first <= last; ++it)
    out.push_back(col_view(workbook, sheet, it->first));
  return out;
}

}  // namespace detail

namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

model_sheet::ColInfo col_info(const ColView& v) {
  return model_sheet::ColInfo{v.width, v.hidden, v.style, v.outline_level, v.collapsed};
}
model_sheet::RowInfo row_info(const RowView& v) {
  return model_sheet::RowInfo{v.height, v.hidden, v.style, v.filtered, v.outline_level, v.collapsed};
}

// Absent equals absent; a NaN width equals nothing.
bool same_size(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// The cells of the line that show its style: content, no style of their own,
// and no style from the crossing line, which would win over a column's.
void add_cells_showing_line(const Workbook& wb, const RangeRef& line, bool is_col, std::vector<CellCoord>& out) {
  const auto& rows = wb.rows(line.sheet);
  model_sheet::CellWalk walk = wb.cells_in(line);
  while (const auto item = walk.next()) {
    if (item->style != 0 || item->content->is_empty()) continue;
    if (is_col) {
      const auto r = rows.find(item->coord.row);
      if (r != rows.end() && r->second.style) continue;
    }
    out.push_back(item->coord);
  }
}

}  // namespace

Result restore_cols(CalcDocument& doc, const RestoreCols& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  std::vector<ColView> before;
  before.reserve(cmd.cols.size());
  for (const ColView& v : cmd.cols) before.push_back(detail::col_view(wb, *sheet, v.col));
  // Once a line has its new settings, running out of memory puts every
  // line back (the old settings become the inverse only at the end, where
  // nothing fails any more).
  auto done = road::contained([&]() -> Result {
    for (const ColView& v : cmd.cols) {
      if (auto done = wb.set_col_info(*sheet, v.col, col_info(v)); !done) {
        for (const ColView& b : before)
          if (!wb.set_col_info(*sheet, b.col, col_info(b))) break;
        return std::unexpected(CalcError(std::move(done.error())));
      }
    }

    // A narrower or wider column changes how its numbers fit; a new column
    // style changes the look of the cells that show it.
    std::vector<CellCoord> redraw;
    for (std::size_t i = 0; i < cmd.cols.size(); ++i) {
      const ColView& v = cmd.cols[i];
      const RangeRef column(*sheet, 0, v.col, LAST_ROW, v.col);
      if (!same_size(v.width, before[i].width)) {
        model_sheet::CellWalk walk = wb.cells_in(column);
        while (const auto item = walk.next())
          if (wb.value(item->coord).is_number()) redraw.push_back(item->coord);
      }
      if (v.style != before[i].style) add_cells_showing_line(wb, column, true, redraw);
    }

    Applied out;
    std::vector<ColView> after;
    after.reserve(cmd.cols.size());
    for (const ColView& v : cmd.cols) after.push_back(detail::col_view(wb, *sheet, v.col));
    out.patch.cols.push_back(SheetCols{*sheet, std::move(after)});
    out.patch.cells = doc.cells_patch(redraw);
    out.inverse = CalcCommand{RestoreCols{cmd.sheet, std::move(before)}};
    return std::move(out);
  });
  // A refused setting has put the lines back itself.
  if (!done && done.error().kind() == CalcError::Kind::OutOfMemory)
    road::undo_quietly(doc, CalcCommand{RestoreCols{cmd.sheet, std::move(before)}});
  return done;
}

Result restore_rows(CalcDocument& doc, const RestoreRows& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  std::vector<RowView> before;
  before.reserve(cmd.rows.size());
  for (const RowView& v : cmd.rows) before.push_back(detail::row_view(wb, *sheet, v.row));
  // Once a line has its new settings, running out of memory puts every
  // line back (the old settings become the inverse only at the end, where
  // nothing fails any more).
  auto done = road::contained([&]() -> Result {
    // Hidden rows change what visibility-aware functions see: one
    // recalculation for the whole list.
    wb.begin_batch();
    for (const RowView& v : cmd.rows) {
      if (auto done = wb.set_row_info(*sheet, v.row, row_info(v)); !done) {
        for (const RowView& b : before)
          if (!wb.set_row_info(*sheet, b.row, row_info(b))) break;
        (void)wb.end_batch();
        return std::unexpected(CalcError(std::move(done.error())));
      }
    }
    const Recalc recalc = wb.end_batch();

    std::vector<CellCoord> restyled;
    for (std::size_t i = 0; i < cmd.rows.size(); ++i)
      if (cmd.rows[i].style != before[i].style)
        add_cells_showing_line(wb, RangeRef(*sheet, cmd.rows[i].row, 0, cmd.rows[i].row, LAST_COL), false, restyled);
    std::vector<RowView> after;
    after.reserve(cmd.rows.size());
    for (const RowView& v : cmd.rows) after.push_back(detail::row_view(wb, *sheet, v.row));
    Applied out;
    out.patch = doc.content_patch(restyled, recalc);
    out.patch.rows.push_back(SheetRows{*sheet, std::move(after)});
    out.inverse = CalcCommand{RestoreRows{cmd.sheet, std::move(before)}};
    return std::move(out);
  });
  // A refused setting has put the lines back itself.
  if (!done && done.error().kind() == CalcError::Kind::OutOfMemory)
    road::undo_quietly(doc, CalcCommand{RestoreRows{cmd.sheet, std::move(before)}});
  return done;
}

namespace {

// What a step that changes nothing gives: the empty patch and the empty
// compound, which the undo host takes as no edit at all.
Applied unchanged() {
  Applied out;
  out.inverse = inverse::compound({});
  return out;
}

// One line with one setting replaced, through the line's restore; a setting
// the line already has is no edit (a line outside the sheet still fails in
// the restore).
template <class Setter>
Result set_col(CalcDocument& doc, std::uint32_t sheet_id, std::uint32_t col, Setter set) {
  auto sheet = doc.sheet(SheetId{sheet_id});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const ColView was = detail::col_view(doc.workbook, *sheet, col);
  ColView view = was;
  set(view);
  if (col <= LAST_COL && view == was) return unchanged();
  return restore_cols(doc, RestoreCols{sheet_id, {view}});
}

template <class Setter>
Result set_row(CalcDocument& doc, std::uint32_t sheet_id, std::uint32_t row, Setter set) {
  auto sheet = doc.sheet(SheetId{sheet_id});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const RowView was = detail::row_view(doc.workbook, *sheet, row);
  RowView view = was;
  set(view);
  if (row <= LAST_ROW && view == was) return unchanged();
  return restore_rows(doc, RestoreRows{sheet_id, {view}});
}

}  // namespace

Result set_col_width(CalcDocument& doc, const SetColWidth& cmd) {
  return set_col(doc, cmd.sheet, cmd.col, [&](ColView& v) { v.width = cmd.width; });
}
Result set_col_hidden(CalcDocument& doc, const SetColHidden& cmd) {
  return set_col(doc, cmd.sheet, cmd.col, [&](ColView& v) { v.hidden = cmd.hidden; });
}
Result set_row_height(CalcDocument& doc, const SetRowHeight& cmd) {
  return set_row(doc, cmd.sheet, cmd.row, [&](RowView& v) { v.height = cmd.height; });
}
// The row's filtered mark stays as stored; the workbook drops it from a row
// that is shown.
Result set_row_hidden(CalcDocument& doc, const SetRowHidden& cmd) {
  return set_row(doc, cmd.sheet, cmd.row, [&](RowView& v) { v.hidden = cmd.hidden; });
}

}  // namespace calc_core::handlers
