// The automatic outline: summary lines and their detail groups found from
// the formulas of a range, turned into outline plans for rows and columns.
#include "model_sheet/workbook/workbook.h"

#include <algorithm>
#include <map>

#include "engine_formula/value/text.h"
#include "outline/lines.h"

namespace model_sheet {

using namespace outline_detail;
using engine_formula::Expr;
using engine_formula::RangeKind;
using engine_formula::Reference;
using outline::Axis;
using outline::LineSpan;

void outline::referenced_lines(const Expr& formula, std::string_view sheet_name, std::uint32_t row,
                               std::uint32_t col, Axis axis, std::vector<LineSpan>& out) {
  std::vector<const Reference*> refs;
  formula.collect_refs(refs);
  for (const Reference* ref : refs) {
    if (ref->sheet && !engine_formula::value::ascii_ieq(*ref->sheet, sheet_name)) continue;
    // A 3-D span reaches other sheets as well.
    if (ref->sheet_end && !engine_formula::value::ascii_ieq(*ref->sheet_end, sheet_name)) continue;
    engine_formula::CellRef a, b;
    if (const auto* cell = std::get_if<RangeKind::Cell>(&ref->kind.shape)) {
      a = b = cell->cell;
    } else if (const auto* area = std::get_if<RangeKind::Area>(&ref->kind.shape)) {
      a = area->first;
      b = area->last;
    } else {
      continue;  // whole rows or columns
    }
    if (axis == Axis::Rows) {
      if (a.col == col && b.col == col)
        out.push_back({std::min(a.row, b.row), std::max(a.row, b.row)});
    } else {
      if (a.row == row && b.row == row)
        out.push_back({std::min(a.col, b.col), std::max(a.col, b.col)});
    }
  }
}

namespace {

struct Block {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The block a formula on `line` defines: its spans on the detail side must
// end (after) or start (before) right next to the line and stay in the range.
std::optional<Block> block_of(const std::vector<LineSpan>& spans, std::uint32_t line, bool after,
                              std::uint32_t first, std::uint32_t last) {
  std::optional<Block> b;
  for (const LineSpan& s : spans) {
    if (after ? s.last >= line : s.first <= line) continue;
    if (!b) b = Block{s.first, s.last};
    b->start = std::min(b->start, s.first);
    b->end = std::max(b->end, s.last);
  }
  if (!b) return std::nullopt;
  if (after ? (b->end + 1 == line && b->start >= first)
            : (b->start == line + 1 && b->end <= last)) {
    return b;
  }
  return std::nullopt;
}

// An outer block takes in the blocks of the summary lines at its far end;
// visiting inner lines first means each is widened before it is taken in.
void nest(std::map<std::uint32_t, Block>& blocks, bool after) {
  auto widen = [&](Block& b) {
    if (after) {
      for (auto inner = blocks.find(b.start);
           inner != blocks.end() && inner->second.start < b.start; inner = blocks.find(b.start)) {
        b.end = std::max(b.end, inner->second.end);
        b.start = inner->second.start;
      }
    } else {
      for (auto inner = blocks.find(b.end); inner != blocks.end() && inner->second.end > b.end;
           inner = blocks.find(b.end)) {
        b.start = std::min(b.start, inner->second.start);
        b.end = inner->second.end;
      }
    }
  };
  if (after) {
    for (auto& entry : blocks) widen(entry.second);
  } else {
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) widen(it->second);
  }
}

// The level of every line some block covers (the number of blocks covering
// it, at most 7), ascending, by a sweep over the block ends: blocks nest
// deeply over long spans, so adding per line and block could be quadratic.
std::vector<std::pair<std::uint32_t, std::uint8_t>> covered_levels(
    const std::map<std::uint32_t, Block>& blocks) {
  std::map<std::uint64_t, int> delta;
  for (const auto& entry : blocks) {
    ++delta[entry.second.start];
    --delta[std::uint64_t{entry.second.end} + 1];
  }
  std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
  int depth = 0;
  for (auto it = delta.begin(); it != delta.end(); ++it) {
    depth += it->second;
    const auto next = std::next(it);
    if (depth <= 0 || next == delta.end()) continue;
    const auto level = static_cast<std::uint8_t>(std::min<int>(depth, outline::kMaxLevel));
    for (std::uint64_t line = it->first; line < next->first; ++line) {
      out.emplace_back(static_cast<std::uint32_t>(line), level);
    }
  }
  return out;
}

template <class Map>
OutlinePlan plan_levels(const Map& lines, std::uint32_t first, std::uint32_t last,
                        const std::vector<std::pair<std::uint32_t, std::uint8_t>>& levels) {
  OutlinePlan plan;
  auto consider = [&](std::uint32_t line, std::uint8_t level) {
    const OutlineState now = state_at(lines, line);
    if (now.level == level && !(now.hidden && level > 0) && !now.collapsed) return;
    plan.emplace_back(line, OutlineState{now.hidden && now.level == 0, false, level});
  };
  // Merge the covered lines with the outlined lines of the range, ascending.
  auto it = lines.lower_bound(first);
  const auto end = lines.upper_bound(last);
  auto next_outlined = [&] {
    while (it != end && it->second.outline_level == 0 && !it->second.collapsed) ++it;
  };
  next_outlined();
  for (const auto& [line, level] : levels) {
    for (; it != end && it->first < line; ++it, next_outlined()) consider(it->first, 0);
    if (it != end && it->first == line) {
      ++it;
      next_outlined();
    }
    consider(line, level);
  }
  for (; it != end; ++it, next_outlined()) consider(it->first, 0);
  return plan;
}

}  // namespace

std::pair<OutlinePlan, OutlinePlan> Workbook::auto_outline_plan(const RangeRef& range) const {
  const SheetData& data = sheet_data(range.sheet);
  const std::string sheet_name{engine.sheet_name(range.sheet).value_or("")};
  std::vector<std::pair<CellCoord, const Expr*>> formulas;
  if (engine.sheet_name(range.sheet)) {
    for (const auto& [cell, content] : engine.cells(range.sheet)) {
      const auto* f = content->if_formula();
      if (!f || cell.row < range.r0 || cell.row > range.r1 || cell.col < range.c0 ||
          cell.col > range.c1) {
        continue;
      }
      formulas.emplace_back(cell, &f->expr);
    }
  }
  auto plan_axis = [&](Axis axis) {
    const bool rows = axis == Axis::Rows;
    const std::uint32_t first = rows ? range.r0 : range.c0;
    const std::uint32_t last = rows ? range.r1 : range.c1;
    // Corners out of order cover no line (and would turn the entry walk
    // below around).
    if (last < first) return OutlinePlan{};
    const bool after = summary_after(data, axis);
    std::map<std::uint32_t, Block> blocks;
    std::vector<LineSpan> spans;
    for (const auto& [cell, expr] : formulas) {
      const std::uint32_t line = rows ? cell.row : cell.col;
      spans.clear();
      outline::referenced_lines(*expr, sheet_name, cell.row, cell.col, axis, spans);
      const auto b = block_of(spans, line, after, first, last);
      if (!b) continue;
      auto [slot, fresh] = blocks.try_emplace(line, *b);
      if (!fresh) {
        slot->second.start = std::min(slot->second.start, b->start);
        slot->second.end = std::max(slot->second.end, b->end);
      }
    }
    nest(blocks, after);
    const auto levels = covered_levels(blocks);
    return with_lines(data, axis,
                      [&](const auto& lines) { return plan_levels(lines, first, last, levels); });
  };
  return {plan_axis(Axis::Rows), plan_axis(Axis::Cols)};
}

}  // namespace model_sheet
