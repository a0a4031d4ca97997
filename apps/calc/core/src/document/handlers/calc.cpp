// Calculation commands: the calculation options, calculating on demand,
// putting names in place of the references they stand for, turning numbers
// stored as text into numbers and pasting the list of names into the sheet.
// The commands that write several cells do it all or nothing: the targets
// are checked before the first write, and a later refusal undoes the writes
// made so far.
#include <algorithm>
#include <map>
#include <ranges>
#include <span>

#include "calc_core/command/calculation.h"
#include "calc_core/command/cells.h"
#include "calc_core/command/compound.h"
#include "document/handlers.h"
#include "document/handlers/pending.h"
#include "document/inverse.h"
#include "document/road.h"
#include "engine_formula/engine/names.h"
#include "engine_formula/value/text.h"

namespace calc_core::handlers {
namespace {

using engine_formula::Expr;

// One cell input of a multi-cell write.
struct Input {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
};

// What refuses a write before anything is written: an unknown sheet, a cell
// off the grid, a cell of a pivot table.
std::expected<void, CalcError> check_target(const CalcDocument& doc, const Input& in) {
  if (auto s = doc.sheet(in.sheet); !s) return std::unexpected(std::move(s.error()));
  if (in.row > engine_formula::LAST_ROW || in.col > engine_formula::LAST_COL)
    return std::unexpected(CalcError(model_sheet::Error::out_of_range()));
  return check_pivot_edit(doc, engine_formula::RangeRef(in.sheet, in.row, in.col, in.row, in.col));
}

// The one place where the planned writes of a command meet sheet
// protection: a protected sheet refuses locked cells here, before any write
// (the gate sees only the command's own rectangle, not where a name list or
// a one-cell command really writes).
std::expected<void, CalcError> deny_writes(const CalcDocument& doc, std::span<const CellCoord> cells) {
  std::map<SheetId, std::vector<Rect>> by_sheet;
  for (const CellCoord& c : cells) by_sheet[c.sheet].push_back(Rect{c.row, c.col, c.row, c.col});
  for (const auto& [sheet, rects] : by_sheet)
    if (auto ok = handlers::deny_writes(doc, sheet, rects); !ok) return ok;
  return {};
}

// The inverses gathered so far, newest first, each with its answer dropped.
void undo_all(CalcDocument& doc, const std::vector<CalcCommand>& inverses) {
  for (const CalcCommand& inv : inverses | std::views::reverse) (void)apply_cmd(doc, inv);
}

// The inputs as one step, each as typed into its cell in order: a compound
// of their setInputs, which writes neighbouring inputs in one batch, folds
// their patches and undoes the last write first. A failed command changes
// nothing.
Result set_inputs(CalcDocument& doc, const std::vector<Input>& inputs) {
  std::vector<CellCoord> planned;
  planned.reserve(inputs.size());
  for (const Input& in : inputs) {
    if (auto ok = check_target(doc, in); !ok) return std::unexpected(std::move(ok.error()));
    planned.push_back(CellCoord{in.sheet, in.row, in.col});
  }
  if (auto ok = deny_writes(doc, planned); !ok) return std::unexpected(std::move(ok.error()));
  Compound writes;
  writes.commands.reserve(inputs.size());
  for (const Input& in : inputs) writes.commands.push_back(CalcCommand{SetInput{in.sheet.id, in.row, in.col, in.text}});
  return apply_cmd(doc, CalcCommand{std::move(writes)});
}

Result set_calc_options(CalcDocument& doc, const SetCalcOptions& cmd) {
  const model_sheet::CalcSettings kept = doc.workbook.calc;
  const Recalc recalc = doc.workbook.set_calc_settings(cmd.options.to_model());
  return Applied{CalcCommand{SetCalcOptions{calc_tools::CalcOptions::from_model(kept)}}, doc.content_patch({}, recalc)};
}

Result calculate_sheet(CalcDocument& doc, const CalculateSheet& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const Recalc recalc = doc.workbook.calculate_sheet(*sheet);
  return Applied{std::nullopt, doc.content_patch({}, recalc)};
}

// A reference that stands for exactly `range` may become its name: a cell
// with both flags absolute, an area with all four, or any of them when
// relative references are allowed; whole rows and columns never.
std::optional<engine_formula::RangeRef> named_range_of(const engine_formula::Reference& ref, SheetId own,
                                                       const Workbook& wb, bool ignore_relative) {
  if (ref.sheet_end) return std::nullopt;
  SheetId sheet = own;
  if (ref.sheet) {
    auto id = wb.sheet_id(*ref.sheet);
    if (!id) return std::nullopt;
    sheet = *id;
  }
  using Kind = engine_formula::RangeKind;
  if (const auto* c = std::get_if<Kind::Cell>(&ref.kind.shape)) {
    if (!ignore_relative && !(c->cell.row_abs && c->cell.col_abs)) return std::nullopt;
    return engine_formula::RangeRef(sheet, c->cell.row, c->cell.col, c->cell.row, c->cell.col);
  }
  if (const auto* a = std::get_if<Kind::Area>(&ref.kind.shape)) {
    const bool all_abs = a->first.row_abs && a->first.col_abs && a->last.row_abs && a->last.col_abs;
    if (!ignore_relative && !all_abs) return std::nullopt;
    return engine_formula::RangeRef(sheet, a->first.row, a->first.col, a->last.row, a->last.col);
  }
  return std::nullopt;
}

Result apply_names(CalcDocument& doc, const ApplyNames& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const Workbook& wb = doc.workbook;
  const bool whole_sheet = cmd.r0 == cmd.r1 && cmd.c0 == cmd.c1;
  if (!whole_sheet) {
    if (cmd.c1 > engine_formula::LAST_COL || cmd.r1 > engine_formula::LAST_ROW || cmd.r0 > cmd.r1 ||
        cmd.c0 > cmd.c1)
      return std::unexpected(CalcError::invalid_range());
    if (std::uint64_t{cmd.r1 - cmd.r0 + 1} * std::uint64_t{cmd.c1 - cmd.c0 + 1} > kMaxRangeCells)
      return std::unexpected(CalcError::too_large());
  }

  // The requested names that stand for one range: the sheet's own first,
  // then the workbook's, ASCII case ignored; the first listed wins a range.
  std::vector<std::pair<std::string, engine_formula::RangeRef>> names;
  const auto entries = wb.engine.names();
  auto find = [&](std::string_view text, std::optional<SheetId> scope) -> const engine_formula::NameEntry* {
    for (const auto& e : entries)
      if (e.scope.sheet() == scope && engine_formula::value::ascii_ieq(e.name, text)) return &e;
    return nullptr;
  };
  for (const std::string& text : cmd.names) {
    const engine_formula::NameEntry* e = find(text, *sheet);
    if (!e) e = find(text, std::nullopt);
    if (!e) continue;
    if (auto r = wb.engine.name_range(*e, *sheet)) names.emplace_back(e->name, *r);
  }

  std::vector<Input> writes;
  if (!names.empty()) {
    const engine_formula::RangeRef scope =
        whole_sheet ? engine_formula::RangeRef(*sheet, 0, 0, engine_formula::LAST_ROW, engine_formula::LAST_COL)
                    : engine_formula::RangeRef(*sheet, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
    auto walk = wb.cells_in(scope);
    while (auto item = walk.next()) {
      const auto* formula = item->content ? item->content->if_formula() : nullptr;
      if (!formula) continue;
      const SheetId own = item->coord.sheet;
      const Expr rebuilt = engine_formula::engine::map_expr(formula->expr, [&](const Expr& node) -> std::optional<Expr> {
        const auto* ref = node.as<engine_formula::Reference>();
        if (!ref) return std::nullopt;
        auto range = named_range_of(*ref, own, wb, cmd.ignore_relative);
        if (!range) return std::nullopt;
        for (const auto& [name, r] : names)
          if (r == *range) return Expr::name(name);
        return std::nullopt;
      });
      if (!(rebuilt == formula->expr))
        writes.push_back(Input{own, item->coord.row, item->coord.col, "=" + rebuilt.to_string()});
    }
  }
  // The walk is row by row, left to right, on one sheet: already in order.
  return set_inputs(doc, writes);
}

Result convert_to_number(CalcDocument& doc, const ConvertToNumber& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // Gathered first: each cell once, in visiting order, before any store
  // moves the cells the walks read.
  std::vector<std::pair<CellCoord, std::string>> found;
  for (const Rect& rect : cmd.cells) {
    if (rect.r1 < rect.r0 || rect.c1 < rect.c0) continue;
    auto walk = wb.cells_in(engine_formula::RangeRef(*sheet, rect.r0, rect.c0, rect.r1, rect.c1));
    while (auto item = walk.next()) {
      const engine_formula::Value* v = item->content ? item->content->if_value() : nullptr;
      const std::string* text = v ? v->if_text() : nullptr;
      if (!text) continue;
      if (engine_formula::value::trim_unicode(*text).empty()) continue;
      if (!engine_formula::value::parse_number_text(*text)) continue;
      found.emplace_back(item->coord, *text);
    }
  }
  std::vector<CellCoord> planned;
  planned.reserve(found.size());
  for (const auto& f : found) planned.push_back(f.first);
  if (auto ok = deny_writes(doc, planned); !ok) return std::unexpected(std::move(ok.error()));
  Applied out;
  std::vector<CalcCommand> inverses;
  std::vector<CellCoord> converted;
  std::vector<CellCoord> done_cells;
  Recalc all;
  for (const auto& [cell, text] : found) {
    if (std::ranges::binary_search(done_cells, cell)) continue;
    const double number = *engine_formula::value::parse_number_text(text);
    auto stored = wb.set_content(cell, engine_formula::CellContent::constant(engine_formula::Value::number(number)));
    if (!stored) {
      undo_all(doc, inverses);
      return std::unexpected(CalcError(std::move(stored.error())));
    }
    all.changed.insert(all.changed.end(), stored->changed.begin(), stored->changed.end());
    if (stored->cycle) all.cycle = stored->cycle;
    inverses.push_back(CalcCommand{SetInput{cell.sheet.id, cell.row, cell.col, "'" + text}});
    converted.push_back(cell);
    done_cells.insert(std::ranges::upper_bound(done_cells, cell), cell);
  }
  std::ranges::sort(all.changed);
  all.changed.erase(std::unique(all.changed.begin(), all.changed.end()), all.changed.end());
  out.patch = doc.content_patch(converted, all);
  out.inverse = inverse::compound(std::move(inverses));
  return out;
}

Result paste_name_list(CalcDocument& doc, const PasteNameList& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  std::vector<model_sheet::DefinedName> names;
  for (model_sheet::DefinedName& n : doc.workbook.names()) {
    if (n.hidden || n.builtin) continue;
    if (n.scope.sheet() && *n.scope.sheet() != *sheet) continue;
    names.push_back(std::move(n));
  }
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) keys.emplace_back(engine_formula::value::to_lower_full(names[i].name), i);
  std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
  std::vector<Input> writes;
  writes.reserve(names.size() * 2);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const model_sheet::DefinedName& n = names[keys[i].second];
    // Rows past the grid saturate, so the check refuses them before any write.
    const std::uint64_t row = std::uint64_t{cmd.row} + i;
    const std::uint32_t r = row > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(row);
    const std::uint32_t next_col = cmd.col == 0xFFFFFFFFu ? cmd.col : cmd.col + 1;
    writes.push_back(Input{*sheet, r, cmd.col, "'" + n.name});
    writes.push_back(Input{*sheet, r, next_col, "'=" + n.refers_to});
  }
  return set_inputs(doc, writes);
}

}  // namespace

Result calc_cmd(CalcDocument& doc, const CalcCommand& command) {
  if (command.kind() == CommandKind::CalculateNow) {
    const Recalc recalc = doc.workbook.calculate_now();
    return Applied{std::nullopt, doc.content_patch({}, recalc)};
  }
  if (const auto* c = command.get_if<SetCalcOptions>()) return set_calc_options(doc, *c);
  if (const auto* c = command.get_if<CalculateSheet>()) return calculate_sheet(doc, *c);
  if (const auto* c = command.get_if<ApplyNames>()) return apply_names(doc, *c);
  if (const auto* c = command.get_if<ConvertToNumber>()) return convert_to_number(doc, *c);
  if (const auto* c = command.get_if<PasteNameList>()) return paste_name_list(doc, *c);
  return refuse(command);
}

}  // namespace calc_core::handlers
