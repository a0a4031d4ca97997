// Go To Special: the cells of one kind in the selection or the used part of
// a sheet, answered as the rectangles that cover them. Every kind looks
// only at stored cells (or at the lines of the selection) and stops at its
// limit, so a whole-sheet selection costs what the sheet holds.
#include <algorithm>
#include <set>
#include <unordered_set>

#include "calc_core/document/document.h"
#include "document/shift_input.h"

namespace calc_core {
namespace {

using go_to::Cell;
using go_to::GoToKind;
using go_to::GoToTypes;

constexpr std::size_t kMaxRects = 10'000;
constexpr std::uint64_t kMaxTested = 4'000'000;
constexpr std::size_t kMaxTraced = 100'000;

std::unexpected<CalcError> invalid() { return std::unexpected(CalcError::invalid_range()); }

std::expected<std::vector<Rect>, CalcError> covered(std::vector<Cell> cells) {
  std::ranges::sort(cells);
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  std::vector<Rect> rects = go_to::cells_to_rects(cells, kMaxRects);
  if (rects.size() > kMaxRects) return invalid();
  return rects;
}

bool type_on(const engine_formula::Value& v, const GoToTypes& t, bool formula) {
  if (v.is_number()) return t.numbers;
  if (v.is_bool()) return t.logicals;
  if (v.is_error()) return t.errors;
  // An empty text never counts.
  if (const std::string* s = v.if_text()) return t.text && !s->empty();
  // An empty or array result of a formula counts as text.
  return formula && t.text && !v.is_empty();
}

// The area cut to the used range; none when no cell is left.
std::optional<Rect> cut(Rect area, const engine_formula::UsedRange& used) {
  area.r1 = std::min(area.r1, used.last_row);
  area.c1 = std::min(area.c1, used.last_col);
  if (area.r1 < area.r0 || area.c1 < area.c0) return std::nullopt;
  return area;
}

// Whether two cells count as equal for the difference kinds.
bool same_cells(const Workbook& wb, const CellCoord& a, const CellCoord& b) {
  const auto& ca = wb.content(a);
  const auto& cb = wb.content(b);
  if (ca.is_empty() || cb.is_empty()) return ca.is_empty() && cb.is_empty();
  if (const auto* va = ca.if_value()) {
    const auto* vb = cb.if_value();
    return vb && *va == *vb;
  }
  if (ca.is_formula() && cb.is_formula()) {
    auto ta = wb.formula_text(a);
    auto tb = wb.formula_text(b);
    if (!ta || !tb) return false;
    const std::int64_t drow = std::int64_t{b.row} - std::int64_t{a.row};
    const std::int64_t dcol = std::int64_t{b.col} - std::int64_t{a.col};
    return fill::shift_input(*ta, drow, dcol) == *tb;
  }
  return false;
}

// Row differences (`by_row`: each cell against the cell of its row in the
// active column) or column differences. Only stored cells of the area and
// of the comparison line are visited: an empty cell differs exactly when its
// comparison cell is stored, so such a line contributes all its empty cells.
std::expected<std::vector<Rect>, CalcError> differences(const Workbook& wb, SheetId sheet, const Rect& area,
                                                        std::uint32_t row, std::uint32_t col, bool by_row) {
  // Lines are rows for row differences, columns otherwise; `pos` runs along a line.
  const std::uint32_t key = by_row ? col : row;
  const std::uint32_t l0 = by_row ? area.r0 : area.c0, l1 = by_row ? area.r1 : area.c1;
  const std::uint32_t p0 = by_row ? area.c0 : area.r0, p1 = by_row ? area.c1 : area.r1;
  auto coord = [&](std::uint32_t line, std::uint32_t pos) {
    return by_row ? CellCoord{sheet, line, pos} : CellCoord{sheet, pos, line};
  };
  std::set<std::uint32_t> key_lines;  // lines whose comparison cell is stored
  {
    auto walk = by_row ? wb.cells_in(engine_formula::RangeRef(sheet, area.r0, key, area.r1, key))
                       : wb.cells_in(engine_formula::RangeRef(sheet, key, area.c0, key, area.c1));
    while (auto item = walk.next())
      if (item->content && !item->content->is_empty()) key_lines.insert(by_row ? item->coord.row : item->coord.col);
  }
  std::vector<Cell> found;
  std::uint64_t tested = 0;
  // Stored cells of the area, line by line.
  std::set<std::pair<std::uint32_t, std::uint32_t>> stored;  // (line, pos)
  auto walk = wb.cells_in(engine_formula::RangeRef(sheet, area.r0, area.c0, area.r1, area.c1));
  while (auto item = walk.next()) {
    if (!item->content || item->content->is_empty()) continue;
    const std::uint32_t line = by_row ? item->coord.row : item->coord.col;
    const std::uint32_t pos = by_row ? item->coord.col : item->coord.row;
    if (pos == key) continue;
    stored.emplace(line, pos);
    if (++tested > kMaxTested) return invalid();
    if (!same_cells(wb, item->coord, coord(line, key))) found.push_back({item->coord.row, item->coord.col});
  }
  // The empty cells of lines whose comparison cell is stored.
  for (std::uint32_t line : key_lines) {
    if (line < l0 || line > l1) continue;
    const std::uint64_t width = std::uint64_t{p1} - p0 + 1 - ((key >= p0 && key <= p1) ? 1 : 0);
    tested += width;
    if (tested > kMaxTested) return invalid();
    for (std::uint32_t pos = p0; pos <= p1; ++pos) {
      if (pos == key || stored.contains({line, pos})) continue;
      const CellCoord c = coord(line, pos);
      found.push_back({c.row, c.col});
    }
  }
  return covered(std::move(found));
}

std::expected<std::vector<Rect>, CalcError> traced(const Workbook& wb, SheetId sheet, std::uint32_t row,
                                                   std::uint32_t col, bool precedents, bool all_levels,
                                                   const std::optional<engine_formula::UsedRange>& used) {
  const Cell active{row, col};
  std::set<Cell> found;
  std::vector<Cell> stack{active};
  auto take = [&](Cell c) -> bool {
    if (c == active || !found.insert(c).second) return true;
    if (all_levels) stack.push_back(c);
    return found.size() <= kMaxTraced;
  };
  while (!stack.empty()) {
    const Cell at = stack.back();
    stack.pop_back();
    const CellCoord here{sheet, at.row, at.col};
    if (precedents) {
      for (const engine_formula::RangeRef& r : wb.engine.precedents(here)) {
        if (r.sheet != sheet) continue;
        std::uint32_t r1 = std::min<std::uint64_t>(r.r1, std::uint64_t{r.r0} + 10'000);
        std::uint32_t c1 = r.c1;
        if (used) {
          r1 = std::min(r1, used->last_row);
          c1 = std::min(c1, used->last_col);
        }
        for (std::uint32_t rr = r.r0; rr <= r1; ++rr)
          for (std::uint32_t cc = r.c0; cc <= c1; ++cc)
            if (!take({rr, cc})) return invalid();
      }
    } else {
      for (const CellCoord& c : wb.engine.dependents(here))
        if (c.sheet == sheet && !take({c.row, c.col})) return invalid();
    }
  }
  return covered(std::vector<Cell>(found.begin(), found.end()));
}

// The ranges of the rules, in rule order and within a rule in range order,
// each cut to the area; missing ones and repeats dropped, then sorted stably
// by top row and left column.
template <class Rules>
std::vector<Rect> rule_areas(const Rules& rules, const Rect& area) {
  std::vector<Rect> out;
  for (const auto& rule : rules) {
    for (const engine_formula::CellRect& r : rule.ranges) {
      const Rect cut{std::max(r.r0, area.r0), std::max(r.c0, area.c0), std::min(r.r1, area.r1),
                     std::min(r.c1, area.c1)};
      if (cut.r0 > cut.r1 || cut.c0 > cut.c1) continue;
      if (std::ranges::find(out, cut) != out.end()) continue;
      out.push_back(cut);
    }
  }
  std::ranges::stable_sort(out, [](const Rect& a, const Rect& b) { return std::pair{a.r0, a.c0} < std::pair{b.r0, b.c0}; });
  return out;
}

bool inside(const Rect& area, std::uint32_t row, std::uint32_t col) {
  return area.r0 <= row && row <= area.r1 && area.c0 <= col && col <= area.c1;
}

// Runs of consecutive visible lines from `first` to `last`.
template <class Hidden>
std::vector<std::pair<std::uint32_t, std::uint32_t>> visible_runs(std::uint32_t first, std::uint32_t last, Hidden hidden) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint64_t i = first; i <= last; ++i) {
    if (hidden(static_cast<std::uint32_t>(i))) continue;
    const auto v = static_cast<std::uint32_t>(i);
    if (!runs.empty() && runs.back().second + 1 == v)
      runs.back().second = v;
    else
      runs.emplace_back(v, v);
  }
  return runs;
}

}  // namespace

std::expected<std::vector<Rect>, CalcError> CalcDocument::go_to_special(SheetId sheet, const Rect& range,
                                                                       std::uint32_t row, std::uint32_t col,
                                                                       go_to::GoToKind kind, const go_to::GoToTypes& types,
                                                                       bool all_levels) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  const std::optional<engine_formula::UsedRange> used = workbook.used_range(sheet);
  const bool single = range.r0 == range.r1 && range.c0 == range.c1;
  if (single && !used) return std::vector<Rect>{};
  const Rect area = single ? Rect{0, 0, used->last_row, used->last_col} : range;
  std::vector<Cell> cells;
  switch (kind) {
    case GoToKind::Notes: {
      for (const auto& note : workbook.notes(sheet))
        if (inside(area, note.row, note.col)) cells.push_back({note.row, note.col});
      for (const auto& thread : workbook.threads(sheet))
        if (inside(area, thread.row, thread.col)) cells.push_back({thread.row, thread.col});
      return covered(std::move(cells));
    }
    case GoToKind::ConditionalFormats: return rule_areas(workbook.cf_rules(sheet), area);
    case GoToKind::DataValidation: return rule_areas(workbook.validations(sheet), area);
    case GoToKind::Constants:
    case GoToKind::Formulas: {
      if (!used) return std::vector<Rect>{};
      auto part = cut(area, *used);
      if (!part) return std::vector<Rect>{};
      auto walk = workbook.cells_in(engine_formula::RangeRef(sheet, part->r0, part->c0, part->r1, part->c1));
      const bool formulas = kind == GoToKind::Formulas;
      while (auto item = walk.next()) {
        if (!item->content) continue;
        if (formulas) {
          if (item->content->is_formula() && type_on(workbook.value(item->coord), types, true))
            cells.push_back({item->coord.row, item->coord.col});
        } else if (const engine_formula::Value* v = item->content->if_value()) {
          if (type_on(*v, types, false)) cells.push_back({item->coord.row, item->coord.col});
        }
      }
      return covered(std::move(cells));
    }
    case GoToKind::Blanks: {
      if (!used) return std::vector<Rect>{};
      auto part = cut(area, *used);
      if (!part) return std::vector<Rect>{};
      if (part->cell_count() > kMaxTested) return invalid();
      for (std::uint32_t r = part->r0; r <= part->r1; ++r)
        for (std::uint32_t c = part->c0; c <= part->c1; ++c)
          if (workbook.content(CellCoord{sheet, r, c}).is_empty()) cells.push_back({r, c});
      return covered(std::move(cells));
    }
    case GoToKind::CurrentRegion: {
      const engine_formula::RangeRef r = workbook.current_region(sheet, row, col);
      return std::vector<Rect>{Rect{r.r0, r.c0, r.r1, r.c1}};
    }
    case GoToKind::LastCell:
      if (!used) return std::vector<Rect>{};
      return std::vector<Rect>{Rect{used->last_row, used->last_col, used->last_row, used->last_col}};
    case GoToKind::VisibleCellsOnly: {
      const auto rows = visible_runs(range.r0, range.r1, [&](std::uint32_t r) { return workbook.row_info(sheet, r).hidden; });
      const auto cols = visible_runs(range.c0, range.c1, [&](std::uint32_t c) { return workbook.col_info(sheet, c).hidden; });
      if (std::uint64_t{rows.size()} * cols.size() > kMaxRects) return invalid();
      std::vector<Rect> out;
      for (const auto& [r0, r1] : rows)
        for (const auto& [c0, c1] : cols) out.push_back(Rect{r0, c0, r1, c1});
      return out;
    }
    case GoToKind::RowDifferences:
    case GoToKind::ColumnDifferences: {
      if (!used) return std::vector<Rect>{};
      auto part = cut(area, *used);
      if (!part) return std::vector<Rect>{};
      return differences(workbook, sheet, *part, row, col, kind == GoToKind::RowDifferences);
    }
    case GoToKind::Precedents:
    case GoToKind::Dependents:
      return traced(workbook, sheet, row, col, kind == GoToKind::Precedents, all_levels, used);
  }
  return std::vector<Rect>{};
}

}  // namespace calc_core
