// The changed-cell rule shared by every patch that reports cells (one group
// per sheet in ascending id, each cell once in ascending row and column),
// the content patches built on it, and the message that names a circular
// reference.
#include <algorithm>
#include <iterator>

#include <unicode/uchar.h>

#include "calc_core/document/document.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/value/utf8.h"

namespace calc_core {
namespace {

// Sorted, without repeats: CellCoord orders by sheet, then row, then column,
// which is the rule's order. Lists that arrive sorted skip the sort.
void sort_unique(std::vector<CellCoord>& cells) {
  if (!std::is_sorted(cells.begin(), cells.end())) std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// A letter or digit in the Unicode sense (alphabetic or numeric).
bool is_alphanumeric(char32_t c) {
  const UChar32 u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const std::int8_t type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// A sheet name is written bare when every character is alphanumeric or an
// underscore and it does not start with an ASCII digit.
bool is_bare_sheet_name(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = engine_formula::value::utf8::next(name, i);
    if (c != U'_' && !is_alphanumeric(c)) return false;
  }
  return true;
}

// The patch groups of a list in the rule's order without repeats.
std::vector<SheetCells> groups_of(const CalcDocument& doc, std::span<const CellCoord> list) {
  std::vector<SheetCells> out;
  for (std::size_t i = 0; i < list.size();) {
    std::size_t end = i;
    while (end < list.size() && list[end].sheet == list[i].sheet) ++end;
    SheetCells& group = out.emplace_back();
    group.sheet = list[i].sheet;
    group.cells.reserve(end - i);
    for (; i < end; ++i) group.cells.push_back(doc.cell_view(list[i]));
  }
  return out;
}

}  // namespace

std::vector<SheetCells> CalcDocument::cells_patch(std::span<const CellCoord> cells,
                                                  std::optional<SheetId> except_sheet) const {
  std::vector<CellCoord> list;
  list.reserve(cells.size());
  for (const CellCoord& c : cells)
    if (c.sheet != except_sheet) list.push_back(c);
  sort_unique(list);
  return groups_of(*this, list);
}

std::vector<SheetCells> CalcDocument::cells_patch(SheetId sheet, std::span<const RestoredCell> entries) const {
  std::vector<CellCoord> cells;
  cells.reserve(entries.size());
  for (const RestoredCell& e : entries) cells.push_back(CellCoord{sheet, std::get<0>(e), std::get<1>(e)});
  return cells_patch(cells);
}

CalcPatch CalcDocument::cells_only_patch(std::vector<CellCoord> cells, const Recalc& recalc) const {
  // The recalculated cells come sorted without repeats: only the given cells
  // are sorted, then the two lists are merged (a batch of a million writes
  // sorts its million cells, not two million).
  sort_unique(cells);
  std::vector<CellCoord> all;
  if (recalc.changed.empty()) {
    all = std::move(cells);
  } else {
    all.reserve(cells.size() + recalc.changed.size());
    std::set_union(cells.begin(), cells.end(), recalc.changed.begin(), recalc.changed.end(),
                   std::back_inserter(all));
    std::vector<CellCoord>().swap(cells);
  }
  CalcPatch patch;
  patch.cells = groups_of(*this, all);
  patch.cycle = cycle_text(recalc.cycle);
  return patch;
}

CalcPatch CalcDocument::content_patch(std::span<const CellCoord> cells, const Recalc& recalc) const {
  return cells_only_patch(std::vector<CellCoord>(cells.begin(), cells.end()), recalc);
}

CalcPatch CalcDocument::content_patch(SheetId sheet, std::span<const RestoredCell> entries,
                                      const Recalc& recalc) const {
  std::vector<CellCoord> cells;
  cells.reserve(entries.size() + recalc.changed.size());
  for (const RestoredCell& e : entries) cells.push_back(CellCoord{sheet, std::get<0>(e), std::get<1>(e)});
  return cells_only_patch(std::move(cells), recalc);
}

std::optional<std::string> CalcDocument::cycle_text(const std::optional<std::vector<CellCoord>>& cycle) const {
  if (!cycle || cycle->empty()) return std::nullopt;
  last_cycle = *cycle;
  const CellCoord& first = cycle->front();
  std::string cell = engine_formula::ast::col_to_letters(first.col);
  cell += std::to_string(std::uint64_t{first.row} + 1);
  if (workbook.engine.sheet_order().size() == 1) return cell;
  const std::optional<std::string_view> name = workbook.engine.sheet_name(first.sheet);
  const std::string_view sheet = name ? *name : std::string_view("?");
  std::string out;
  if (is_bare_sheet_name(sheet)) {
    out = sheet;
  } else {
    out = "'";
    for (char c : sheet) {
      if (c == '\'') out += '\'';
      out += c;
    }
    out += '\'';
  }
  out += '!';
  out += cell;
  return out;
}

}  // namespace calc_core
