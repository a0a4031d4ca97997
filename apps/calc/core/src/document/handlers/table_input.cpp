// The table input path of typed entry: a formula typed into a data cell
// may become its column's calculated formula and fill the column; a value
// typed just below a table or just right of it grows the table by that row
// or column. Anything else is left to the ordinary typed-entry road.
#include <algorithm>

#include "document/handlers/table_ops.h"
#include "document/inverse.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/transform.h"

namespace calc_core::table_ops {
namespace {

std::uint32_t first_data_row(const Table& t) { return t.header_row ? t.r0 + 1 : t.r0; }
std::uint32_t last_data_row(const Table& t) { return t.totals_row ? (t.r1 == 0 ? 0 : t.r1 - 1) : t.r1; }

// "=" and the formula moved by `dr` rows: the tree is offset, not parsed again.
std::string moved_text(const engine_formula::Expr& formula, std::int64_t dr) {
  return "=" + engine_formula::transform::offset_relative(formula, dr, 0).to_string();
}

// Whether every data cell of the column but the typed one is empty or holds
// the column's calculated formula (as stored, or moved to its row).
bool column_accepts(const CalcDocument& doc, SheetId sheet, const Table& t, std::uint32_t row, std::uint32_t col,
                    const std::optional<std::string>& old) {
  std::optional<engine_formula::Expr> old_tree;
  std::string old_text;
  if (old) {
    old_text = "=" + *old;
    if (auto parsed = engine_formula::parser::parse(old_text)) old_tree = std::move(*parsed);
  }
  const std::uint32_t first = first_data_row(t);
  const std::uint32_t last = last_data_row(t);
  for (std::uint32_t r = first; r <= last; ++r) {
    if (r != row) {
      const engine_formula::CellContent& content = doc.workbook.content(CellCoord{sheet, r, col});
      if (const auto* stored = content.stored_formula()) {
        if (!old) return false;
        const std::string text = stored->text();
        if (text != old_text && !(old_tree && text == moved_text(*old_tree, static_cast<std::int64_t>(r) - first)))
          return false;
      } else if (!content.is_empty()) {
        const engine_formula::Value* v = content.if_value();
        if (!v || !v->is_empty()) return false;
      }
    }
    if (r == last) break;
  }
  return true;
}

// The typed formula (parsed once) filled into every data row of its column,
// each row's copy offset from the tree, and kept as the column's formula.
Result calculated_column(CalcDocument& doc, SheetId sheet, const Table& t, std::uint32_t row, std::uint32_t col,
                         std::string_view input, const engine_formula::Expr& parsed) {
  const std::size_t k = col - t.c0;
  const std::uint32_t first = first_data_row(t);
  const std::uint32_t last = last_data_row(t);
  std::vector<RestoredCell> writes;
  writes.reserve(static_cast<std::size_t>(last - first) + 1);
  for (std::uint32_t r = first;; ++r) {
    std::string text = r == row ? std::string(input) : moved_text(parsed, static_cast<std::int64_t>(r) - row);
    writes.emplace_back(r, col, std::move(text), doc.workbook.cell_style_id(CellCoord{sheet, r, col}));
    if (r == last) break;
  }
  Table copy = t;
  copy.columns[k].calculated_formula =
      engine_formula::transform::offset_relative(parsed, static_cast<std::int64_t>(first) - row, 0).to_string();
  auto stored = set_table(doc, sheet, std::move(copy));
  if (!stored) return stored;
  Applied out = std::move(*stored);
  auto written = write(doc, sheet, std::move(writes));
  if (!written) return undo_then_fail(doc, out, std::move(written.error()));
  inverse::chain(out, std::move(*written));
  return out;
}

Result expand_table(CalcDocument& doc, SheetId sheet, Table t, bool down, bool right, std::uint32_t row,
                    std::uint32_t col, std::optional<std::string_view> input) {
  const Table o = t;
  std::vector<RestoredCell> writes;
  if (down) {
    t.r1 = o.r1 + 1;
    const std::uint32_t new_row = last_data_row(o) + 1;
    const std::int64_t dr = static_cast<std::int64_t>(new_row) - first_data_row(o);
    for (std::size_t k = 0; k < o.columns.size(); ++k) {
      const std::optional<std::string>& f = o.columns[k].calculated_formula;
      if (!f) continue;
      const std::uint32_t c = o.c0 + static_cast<std::uint32_t>(k);
      auto parsed = engine_formula::parser::parse("=" + *f);
      std::string text = parsed ? moved_text(*parsed, dr) : "=" + *f;
      writes.emplace_back(new_row, c, std::move(text), doc.workbook.cell_style_id(CellCoord{sheet, new_row, c}));
    }
  }
  if (right) {
    t.c1 = o.c1 + 1;
    const std::uint32_t n = t.c1;
    std::vector<std::uint32_t> ids;
    for (const model_sheet::tables::TableColumn& c : t.columns) ids.push_back(c.id);
    const std::uint32_t id = ids.empty() ? 1 : model_sheet::tables::next_id(ids);
    std::string wanted;
    if (input && row == o.r0) {
      wanted = std::string(*input);
      wanted.erase(0, wanted.find_first_not_of('\''));
      if (wanted.find_first_not_of('\'') == std::string::npos) wanted.clear();
    }
    // A typed header of apostrophes alone names nothing: the column takes
    // the default name rather than an empty one the table would refuse.
    if (wanted.empty()) wanted = "Column" + std::to_string(t.columns.size() + 1);
    std::string name = t.unique_column_name(wanted, std::nullopt);
    t.columns.push_back(model_sheet::tables::TableColumn::make(id, name));
    if (o.header_row)
      writes.emplace_back(o.r0, n, model_sheet::tables::header_input(name),
                          doc.workbook.cell_style_id(CellCoord{sheet, o.r0, n}));
  }
  if (auto ok = check_table_area(doc, sheet, t, true, t.id); !ok) return std::unexpected(std::move(ok.error()));
  // A formula typed beside a data row makes the new column a calculated
  // one, filled down every data row, when the rest of the column is empty.
  std::optional<engine_formula::Expr> column_formula;
  if (right && input && !input->empty() && input->front() == '=' && row >= first_data_row(o) &&
      column_accepts(doc, sheet, t, row, col, std::nullopt))
    if (auto parsed = engine_formula::parser::parse(*input)) column_formula = std::move(*parsed);
  if (input && !(right && row == o.r0) && !column_formula)
    writes.emplace_back(row, col, std::string(*input), doc.workbook.cell_style_id(CellCoord{sheet, row, col}));
  const Table grown = t;
  auto stored = set_table(doc, sheet, std::move(t));
  if (!stored) return stored;
  if (writes.empty() && !column_formula) return stored;
  Applied out = std::move(*stored);
  if (!writes.empty()) {
    auto written = write(doc, sheet, std::move(writes));
    if (!written) return undo_then_fail(doc, out, std::move(written.error()));
    inverse::chain(out, std::move(*written));
  }
  if (column_formula) {
    auto filled = calculated_column(doc, sheet, grown, row, col, *input, *column_formula);
    if (!filled) return undo_then_fail(doc, out, std::move(filled.error()));
    inverse::chain(out, std::move(*filled));
  }
  return out;
}

}  // namespace

std::optional<Result> table_set_input(CalcDocument& doc, SheetId sheet, std::uint32_t row, std::uint32_t col,
                                      std::string_view input) {
  const Workbook& wb = doc.workbook;
  if (!wb.engine.sheet_name(sheet)) return std::nullopt;
  const model_sheet::tables::TableList& tables = wb.tables(sheet);
  if (tables.empty()) return std::nullopt;
  // The path writes cells the protection gate never judged (the rest of a
  // column, a new header); on a protected sheet only the typed cell is
  // written, by the ordinary road.
  if (wb.active_protection(sheet)) return std::nullopt;
  const bool formula = !input.empty() && input.front() == '=';
  for (const Table& t : tables) {
    if (!t.contains(row, col)) continue;
    if (!formula || row < first_data_row(t) || row > last_data_row(t) || (t.totals_row && row == t.r1))
      return std::nullopt;
    // The check fails or the input does not parse: the typed cell alone.
    const std::size_t k = col - t.c0;
    if (!column_accepts(doc, sheet, t, row, col, t.columns[k].calculated_formula)) return std::nullopt;
    auto parsed = engine_formula::parser::parse(input);
    if (!parsed) return std::nullopt;
    return calculated_column(doc, sheet, t, row, col, input, *parsed);
  }
  if (input.empty()) return std::nullopt;
  for (const Table& t : tables)
    if (!t.totals_row && t.r1 < UINT32_MAX && row == t.r1 + 1 && t.c0 <= col && col <= t.c1)
      return expand_table(doc, sheet, t, true, false, row, col, input);
  for (const Table& t : tables)
    if (t.header_row && t.c1 < UINT32_MAX && col == t.c1 + 1 && t.r0 <= row && row <= last_data_row(t))
      return expand_table(doc, sheet, t, false, true, row, col, input);
  return std::nullopt;
}

}  // namespace calc_core::table_ops
