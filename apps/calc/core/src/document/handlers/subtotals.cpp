// Subtotals: grouping a list by one column, inserting a summary row per group
// and a grand-total row with SUBTOTAL formulas and outlining the result; and
// removing such rows again. Every change is a nested command chained into
// one result, so one undo takes all of it back; every check that can be made
// before the first change is made there, and a later refusal takes back the
// steps already run.
#include <algorithm>

#include "calc_core/command/compound.h"
#include "calc_core/command/outline.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/structure.h"
#include "document/handlers/data_family.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/value/text.h"

namespace calc_core::handlers::data {

using model_sheet::outline::Axis;

namespace {

bool is_subtotal_formula(std::string_view text) {
  constexpr std::string_view head = "=SUBTOTAL(";
  if (!text.starts_with('=')) return is_subtotal_formula(std::string("=") + std::string(text));
  return text.size() >= head.size() && engine_formula::value::ascii_ieq(text.substr(0, head.size()), head);
}

// "=SUBTOTAL(9,B3:B7)" over rows a..b (0-based) of `col`.
std::string summary_formula(std::uint32_t number, std::uint32_t col, std::uint32_t a, std::uint32_t b) {
  const std::string letters = engine_formula::ast::col_to_letters(col);
  return "=SUBTOTAL(" + std::to_string(number) + "," + letters + std::to_string(std::uint64_t{a} + 1) + ":" +
         letters + std::to_string(std::uint64_t{b} + 1) + ")";
}

struct Group {
  std::uint32_t first = 0, last = 0;
  std::string label;
};

// Inserts (or deletes) of `count` lines at each position, as one compound in
// the given order; neighbours at one position are joined into one edit.
template <class Edit>
CalcCommand line_edits(SheetId sheet, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& at_count) {
  std::vector<CalcCommand> edits;
  edits.reserve(at_count.size());
  for (const auto& [at, count] : at_count) {
    if (!edits.empty()) {
      Edit& prev = edits.back().template get<Edit>();
      if (prev.at == at) {
        prev.count += count;
        continue;
      }
    }
    edits.push_back(CalcCommand{Edit{sheet.id, at, count}});
  }
  return CalcCommand{Compound{std::move(edits)}};
}

}  // namespace

Result remove_subtotals(CalcDocument& doc, SheetId sheet_id, const Rect& rect) {
  auto range = doc.range(sheet_id, rect.r0, rect.c0, rect.r1, rect.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  const SheetId sheet = range->sheet;
  const Workbook& wb = doc.workbook;
  std::vector<std::uint32_t> rows;
  auto walk = wb.cells_in(*range);
  while (auto item = walk.next()) {
    if (!item->content || !item->content->if_formula()) continue;
    if (!rows.empty() && rows.back() == item->coord.row) continue;
    const auto text = wb.formula_text(item->coord);
    if (text && is_subtotal_formula(*text)) rows.push_back(item->coord.row);
  }
  // Runs of neighbouring rows go in one deletion each, the lowest run first
  // so that no deletion moves a row still to be deleted.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t r : rows) {
    if (!runs.empty() && runs.back().first + runs.back().second == r) ++runs.back().second;
    else runs.emplace_back(r, 1);
  }
  std::ranges::reverse(runs);
  // No subtotal rows and no row outline: no edit at all.
  if (runs.empty() && doc.workbook.clear_outline_plan(sheet, Axis::Rows).empty())
    return Applied{inverse::compound({}), {}};
  Steps steps(doc);
  if (!runs.empty())
    if (auto ok = steps.run(line_edits<DeleteRows>(sheet, runs)); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = steps.take(outline_apply(doc, sheet, Axis::Rows, doc.workbook.clear_outline_plan(sheet, Axis::Rows)));
      !ok)
    return std::unexpected(std::move(ok.error()));
  Applied out = steps.done();
  out.patch.sheets = doc.sheet_infos();
  return out;
}

Result subtotal(CalcDocument& doc, const Subtotal& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  const SheetId sheet = range->sheet;
  // The columns are checked before anything is removed.
  const auto inside = [&](std::uint32_t c) { return c >= cmd.c0 && c <= cmd.c1; };
  if (!inside(cmd.group_by) || !std::ranges::all_of(cmd.columns, inside))
    return std::unexpected(CalcError::invalid_range());
  Workbook& wb = doc.workbook;
  Steps steps(doc);
  std::uint32_t r1 = cmd.r1;
  if (cmd.replace) {
    const auto before = wb.used_range(sheet);
    if (auto ok = steps.take(remove_subtotals(doc, sheet, Rect{cmd.r0, cmd.c0, cmd.r1, cmd.c1})); !ok)
      return std::unexpected(std::move(ok.error()));
    if (before) {
      const auto after = wb.used_range(sheet);
      const std::uint32_t removed =
          !after ? before->last_row : (after->last_row > before->last_row ? 0 : before->last_row - after->last_row);
      r1 = r1 > removed ? r1 - removed : 0;
    }
  }
  const auto used = wb.used_range(sheet);
  const std::uint32_t last = std::min(r1, used ? used->last_row : cmd.r0);
  if (std::uint64_t{cmd.r0} + 1 > last) return steps.fail(CalcError::invalid_range());
  const std::uint32_t r0 = cmd.r0;

  std::vector<Group> groups;
  std::string folded_label;
  for (std::uint32_t r = r0 + 1;; ++r) {
    std::string text = wb.display_text(CellCoord{sheet, r, cmd.group_by});
    std::string folded = engine_formula::value::fold_name(text);
    if (!groups.empty() && folded == folded_label) {
      groups.back().last = r;
    } else {
      groups.push_back(Group{r, r, std::move(text)});
      folded_label = std::move(folded);
    }
    if (r == last) break;
  }
  const auto n = static_cast<std::uint32_t>(groups.size());
  // The rows below the list move down by n + 1: the sheet must have room.
  if (used && std::uint64_t{used->last_row} + n + 1 > engine_formula::LAST_ROW)
    return steps.fail(CalcError::invalid_range());

  std::vector<std::pair<std::uint32_t, std::uint32_t>> inserts;
  inserts.reserve(groups.size() + 1);
  for (std::size_t i = groups.size(); i-- > 0;) {
    if (cmd.summary_below) inserts.emplace_back(groups[i].last + 1, i + 1 == groups.size() ? 2 : 1);
    else inserts.emplace_back(groups[i].first, 1);
  }
  if (!cmd.summary_below) inserts.emplace_back(r0 + 1, 1);
  if (auto ok = steps.run(line_edits<InsertRows>(sheet, inserts)); !ok) return std::unexpected(std::move(ok.error()));

  // Where everything lands after the insertions.
  struct Placed {
    std::uint32_t summary, first, last;
  };
  std::vector<Placed> placed;
  placed.reserve(groups.size());
  std::uint32_t grand = 0, grand_first = 0, grand_last = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Group& g = groups[i];
    if (cmd.summary_below) placed.push_back(Placed{g.last + i + 1, g.first + i, g.last + i});
    else placed.push_back(Placed{g.first + i + 1, g.first + i + 2, g.last + i + 2});
  }
  if (cmd.summary_below) {
    grand = last + n + 1;
    grand_first = r0 + 1;
    grand_last = last + n;
  } else {
    grand = r0 + 1;
    grand_first = r0 + 2;
    grand_last = last + n + 1;
  }

  const std::uint32_t number = subtotal_number(cmd.function);
  const auto bold_style = [&](const CellCoord& at) {
    const StyleId id = wb.cell_style_id(at);
    model_sheet::CellStyle s = id < wb.styles.len() ? wb.styles.get(id) : model_sheet::CellStyle{};
    s.font.bold = true;
    return wb.intern_style(s);
  };
  std::vector<RestoredCell> writes;
  writes.reserve((std::size_t{n} + 1) * (cmd.columns.size() + 1));
  const auto add_row = [&](std::uint32_t row, std::string label, std::uint32_t a, std::uint32_t b) {
    writes.emplace_back(row, cmd.group_by, std::move(label), bold_style(CellCoord{sheet, row, cmd.group_by}));
    for (std::uint32_t c : cmd.columns)
      writes.emplace_back(row, c, summary_formula(number, c, a, b), wb.cell_style_id(CellCoord{sheet, row, c}));
  };
  for (std::uint32_t i = 0; i < n; ++i)
    add_row(placed[i].summary, "'" + groups[i].label + " Total", placed[i].first, placed[i].last);
  add_row(grand, "Grand Total", grand_first, grand_last);
  if (auto ok = steps.run(CalcCommand{RestoreCells{sheet.id, std::move(writes)}}); !ok)
    return std::unexpected(std::move(ok.error()));

  model_sheet::OutlineProps props = wb.outline_props(sheet);
  props.summary_below = cmd.summary_below;
  if (auto ok = steps.run(CalcCommand{SetOutlineProps{sheet.id, props}}); !ok)
    return std::unexpected(std::move(ok.error()));

  model_sheet::OutlinePlan plan;
  plan.reserve(std::size_t{last - r0} + n);
  const model_sheet::OutlineState detail{false, false, 2}, summary{false, false, 1};
  for (const Placed& p : placed) {
    if (!cmd.summary_below) plan.emplace_back(p.summary, summary);
    for (std::uint32_t r = p.first;; ++r) {
      plan.emplace_back(r, detail);
      if (r == p.last) break;
    }
    if (cmd.summary_below) plan.emplace_back(p.summary, summary);
  }
  if (auto ok = steps.take(outline_apply(doc, sheet, Axis::Rows, plan)); !ok)
    return std::unexpected(std::move(ok.error()));

  Applied out = steps.done();
  const auto all = wb.styles.iter();
  out.patch.styles.emplace(all.begin(), all.end());
  out.patch.sheets = doc.sheet_infos();
  return out;
}

}  // namespace calc_core::handlers::data
