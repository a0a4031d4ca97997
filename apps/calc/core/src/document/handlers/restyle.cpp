// Restyling a rectangle for applyStyle and setBorders. Whole columns and
// whole rows are restyled through their line styles so that the work, the
// patch and the inverse follow the stored cells and lines, never the four
// million positions of the grid; other rectangles go cell by cell.
#include <algorithm>
#include <unordered_map>

#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/inverse.h"
#include "document/road.h"

namespace calc_core::handlers::detail {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::SheetData;

// The new style depends only on the effective style and the position's
// class, so each pair is worked out and interned once per command.
class Memo {
 public:
  Memo(const Restyler& restyler, const PositionClass& classes) : restyler_(restyler), classes_(classes) {}
  StyleId operator()(StyleId effective, std::uint32_t row, std::uint32_t col) {
    const std::uint64_t key = (std::uint64_t{effective} << 8) | classes_(row, col);
    auto [it, fresh] = memo_.try_emplace(key, 0);
    if (fresh) it->second = restyler_(effective, row, col);
    return it->second;
  }

 private:
  const Restyler& restyler_;
  const PositionClass& classes_;
  std::unordered_map<std::uint64_t, StyleId> memo_;
};

bool is_whole_cols(const RangeRef& r) { return r.r0 == 0 && r.r1 == LAST_ROW; }
bool is_whole_rows(const RangeRef& r) { return r.c0 == 0 && r.c1 == LAST_COL; }

void restyle_cells(SheetData& data, const RangeRef& range, Memo& memo, Restyled& into) {
  std::vector<std::optional<StyleId>> col_style(std::size_t{range.c1} - range.c0 + 1);
  for (auto it = data.cols.lower_bound(range.c0); it != data.cols.end() && it->first <= range.c1; ++it)
    col_style[it->first - range.c0] = it->second.style;
  for (std::uint32_t row = range.r0;; ++row) {
    std::optional<StyleId> row_style;
    if (const auto r = data.rows.find(row); r != data.rows.end()) row_style = r->second.style;
    for (std::uint32_t col = range.c0;; ++col) {
      const StyleId own = data.cell_styles.get(row, col);
      const StyleId effective = model_sheet::pick_style(
          own, [&] { return row_style; }, [&] { return col_style[col - range.c0]; });
      const StyleId next = memo(effective, row, col);
      if (next != effective) {
        into.previous.emplace_back(row, col, own);
        data.set_cell_style(row, col, next);
      }
      if (col == range.c1) break;
    }
    if (row == range.r1) break;
  }
}

// One planned own style.
struct Planned {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  StyleId own = 0;
  StyleId next = 0;
};

// Whole columns (`by_cols`) or whole rows. Every position of a line that has
// no style of its own, is not crossed by a styled line and is not on the
// range's first or last line shows the line's style and takes the line's
// new style; the other positions are planned one by one. Gives false, with
// nothing changed, when a position would need the default style as its own
// while it shows another line style: only the cell-by-cell walk can give it.
bool restyle_lines(CalcDocument& doc, SheetData& data, const RangeRef& range, bool by_cols, Memo& memo,
                   Restyled& into) {
  const std::uint32_t first = by_cols ? range.c0 : range.r0;
  const std::uint32_t last = by_cols ? range.c1 : range.r1;
  const std::size_t count = std::size_t{last} - first + 1;
  std::vector<std::optional<StyleId>> before(count);
  std::vector<StyleId> after(count);
  for (std::uint32_t line = first;; ++line) {
    std::optional<StyleId>& style = before[line - first];
    if (by_cols) {
      if (const auto it = data.cols.find(line); it != data.cols.end()) style = it->second.style;
      after[line - first] = memo(style.value_or(0), 1, line);
    } else {
      if (const auto it = data.rows.find(line); it != data.rows.end()) style = it->second.style;
      after[line - first] = memo(style.value_or(0), line, 1);
    }
    if (line == last) break;
  }
  auto line_after = [&](std::uint32_t line) -> std::optional<StyleId> {
    const std::size_t i = line - first;
    return after[i] != before[i].value_or(0) ? std::optional(after[i]) : before[i];
  };
  // The style a position shows after the change when it has none of its own.
  auto inherited_after = [&](std::uint32_t row, std::uint32_t col) -> StyleId {
    std::optional<StyleId> row_style, col_style;
    if (by_cols) {
      if (const auto it = data.rows.find(row); it != data.rows.end()) row_style = it->second.style;
      col_style = line_after(col);
    } else {
      row_style = line_after(row);
      if (const auto it = data.cols.find(col); it != data.cols.end()) col_style = it->second.style;
    }
    return model_sheet::pick_style(
        0, [&] { return row_style; }, [&] { return col_style; });
  };

  std::vector<std::pair<std::uint32_t, std::uint32_t>> special;
  data.cell_styles.for_each_run(CellRect{range.r0, range.c0, range.r1, range.c1},
                                [&](std::uint32_t r, std::uint32_t c0, std::uint32_t c1, StyleId) {
                                  for (std::uint32_t c = c0;; ++c) {
                                    special.emplace_back(r, c);
                                    if (c == c1) break;
                                  }
                                  return true;
                                });
  for (std::uint32_t line = first;; ++line) {
    // The range's edges, and the crossing lines that carry a style.
    if (by_cols) {
      special.emplace_back(range.r0, line);
      special.emplace_back(range.r1, line);
      for (const auto& [row, info] : data.rows)
        if (info.style) special.emplace_back(row, line);
    } else {
      special.emplace_back(line, range.c0);
      special.emplace_back(line, range.c1);
      for (auto it = data.cols.begin(); it != data.cols.end(); ++it)
        if (it->second.style) special.emplace_back(line, it->first);
    }
    if (line == last) break;
  }
  std::sort(special.begin(), special.end());
  special.erase(std::unique(special.begin(), special.end()), special.end());

  std::vector<Planned> planned;
  for (const auto& [row, col] : special) {
    const StyleId own = data.cell_styles.get(row, col);
    const StyleId want = memo(data.effective_style(row, col), row, col);
    const StyleId shown = inherited_after(row, col);
    const StyleId next = own == 0 && want == shown ? 0 : want;
    if (next == 0 && want != shown) return false;
    if (next != own) planned.push_back(Planned{row, col, own, next});
  }

  for (const Planned& p : planned) {
    into.previous.emplace_back(p.row, p.col, p.own);
    data.set_cell_style(p.row, p.col, p.next);
  }
  const Workbook& wb = doc.workbook;
  for (std::uint32_t line = first;; ++line) {
    const std::size_t i = line - first;
    if (after[i] != before[i].value_or(0)) {
      if (by_cols) {
        ColView view = col_view(wb, range.sheet, line);
        view.style = after[i];
        into.cols.push_back(view);
      } else {
        RowView view = row_view(wb, range.sheet, line);
        view.style = after[i];
        into.rows.push_back(view);
      }
    }
    if (line == last) break;
  }
  return true;
}

}  // namespace

void restyle(CalcDocument& doc, const RangeRef& range, const Restyler& restyler, const PositionClass& classes,
             Restyled& into) {
  auto data = doc.workbook.sheet_data_mut(range.sheet);
  if (!data) return;  // the caller has checked the sheet
  Memo memo(restyler, classes);
  const bool cols = is_whole_cols(range), rows = is_whole_rows(range);
  try {
    if ((cols || rows) && restyle_lines(doc, **data, range, cols, memo, into)) return;
    restyle_cells(**data, range, memo, into);
  } catch (const std::bad_alloc&) {
    // Out of memory part way: each cell is listed before it changes, so the
    // list gives every cell restyled so far its own style back.
    for (const auto& [row, col, own] : into.previous) (**data).set_cell_style(row, col, own);
    throw;
  }
}

namespace {

// The lines' new styles, the patch and the inverse of a restyle whose cells
// are done; `undo` gathers the lines' inverses as they are applied.
std::expected<Applied, CalcError> finish(CalcDocument& doc, SheetId sheet, Restyled& restyled, std::size_t style_count,
                                         std::vector<CalcCommand>& undo, Applied& out) {
  if (!restyled.cols.empty()) {
    auto done = restore_cols(doc, RestoreCols{sheet.id, std::move(restyled.cols)});
    if (!done) return std::unexpected(std::move(done.error()));
    undo.push_back(std::move(*done->inverse));
    out.patch.merge(std::move(done->patch));
  }
  if (!restyled.rows.empty()) {
    auto done = restore_rows(doc, RestoreRows{sheet.id, std::move(restyled.rows)});
    if (!done) return std::unexpected(std::move(done.error()));
    undo.push_back(std::move(*done->inverse));
    out.patch.merge(std::move(done->patch));
  }
  CalcPatch cells;
  std::vector<CellCoord> changed;
  changed.reserve(restyled.previous.size());
  for (const auto& [row, col, own] : restyled.previous) changed.push_back(CellCoord{sheet, row, col});
  cells.cells = doc.cells_patch(changed);
  out.patch.merge(std::move(cells));
  if (doc.workbook.styles.len() > style_count) {
    const auto all = doc.workbook.styles.iter();
    out.patch.styles.emplace(all.begin(), all.end());
  }
  if (!restyled.previous.empty() || undo.empty())
    undo.push_back(CalcCommand{RestoreStyles{sheet.id, std::move(restyled.previous)}});
  out.inverse = undo.size() == 1 ? std::move(undo.front()) : inverse::compound(std::move(undo));
  return std::move(out);
}

}  // namespace

std::expected<Applied, CalcError> finish_restyle(CalcDocument& doc, SheetId sheet, Restyled restyled,
                                                 std::size_t style_count) {
  Applied out;
  // No cell, line or style changed (an empty patch, or one every cell already
  // has): no edit, so no undo step and the document stays as clean as it was.
  if (restyled.previous.empty() && restyled.cols.empty() && restyled.rows.empty() &&
      doc.workbook.styles.len() == style_count) {
    out.inverse = inverse::compound({});
    return out;
  }
  std::vector<CalcCommand> undo;
  undo.reserve(3);
  // A failure once cells or lines have their new styles, for lack of
  // memory too: the lines' inverses gathered so far and the cells' old
  // styles take them back.
  auto done = road::contained(
      [&]() -> std::expected<Applied, CalcError> { return finish(doc, sheet, restyled, style_count, undo, out); });
  if (!done) {
    for (const CalcCommand& step : undo) road::undo_quietly(doc, step);
    if (!restyled.previous.empty())
      road::undo_quietly(doc, CalcCommand{RestoreStyles{sheet.id, std::move(restyled.previous)}});
  }
  return done;
}

}  // namespace calc_core::handlers::detail
