// Storing one table, the checks of where a table may lie, cell writes and
// clears, the four cell inserts and deletes of a band through the
// structural cell shift, and the formula rewrite of deleted table columns
// with its undo.
#include "document/handlers/table_ops.h"

#include <algorithm>
#include <map>

#include "calc_core/command/restore.h"
#include "document/before_states.h"
#include "document/follow_up.h"
#include "document/formula_walk.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/inverse.h"
#include "document/road.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/transform.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::table_ops {
namespace {

// Table definitions, cells and formulas are changed here through a few narrow routes. Definitions
// go to the workbook as the sheet's whole table list, cell writes and clears become one
// RestoreCells command, and the four band inserts and deletes share band_shift, which runs its
// checks before calling the structural shift. These steps answer with a patch and an inverse that
// the caller combines. Where an inverse is built here, the old state is saved before the workbook
// call and compared after it, so that order must hold.
constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kLastCol = 16'383;

// Both ranges include their ends: 3..5 meets 5..8 but not 6..8.
bool meets(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1) { return a0 <= b1 && b0 <= a1; }

// Rectangles share a cell when their rows and their columns both meet; one axis alone is not
// enough.
bool rects_meet(const Table& t, const Rect& r) {
  return meets(t.r0, t.r1, r.r0, r.r1) && meets(t.c0, t.c1, r.c0, r.c1);
}

std::uint32_t first_data_row(const Table& t) { return t.header_row ? t.r0 + 1 : t.r0; }

}  // namespace

Applied empty_result() { return Applied{inverse::compound({}), CalcPatch{}}; }

CalcError bad(std::string message) { return CalcError(model_sheet::tables::invalid(std::move(message))); }

// The outcome of the undo is dropped on purpose, so the caller sees the error that started it and
// not one from the undo.
Result undo_then_fail(CalcDocument& doc, const Applied& done, CalcError error) {
  if (done.inverse) (void)handlers::apply_cmd(doc, *done.inverse);
  return std::unexpected(std::move(error));
}

std::string totals_input(const std::optional<model_sheet::tables::TotalsCell>& totals, std::string_view column) {
  namespace tc = model_sheet::tables::totals_cell;
  // No entry gives an empty input, which as a write leaves the cell without content.
  if (!totals) return {};
  if (const auto* f = std::get_if<tc::Function>(&*totals))
    return model_sheet::tables::totals::formula(f->function, column);
  if (const auto* l = std::get_if<tc::Label>(&*totals)) return model_sheet::tables::header_input(l->text);
  // What is neither a function nor a label is taken as custom; std::get throws if it is not. The
  // stored formula has no leading equals sign, so "A1*2" becomes "=A1*2".
  return "=" + std::get<tc::Custom>(*totals).formula;
}

std::expected<std::pair<SheetId, Table>, CalcError> table_of(const CalcDocument& doc, std::uint32_t id) {
  std::optional<model_sheet::TableHit> hit = doc.workbook.table(id);
  if (!hit) return std::unexpected(CalcError(model_sheet::Error::with_id(model_sheet::Error::Kind::UnknownTable, id)));
  // Copies the table, so callers can edit it freely and keep it after the workbook's list has been
  // replaced.
  return std::pair<SheetId, Table>{hit->sheet, *hit->table};
}

Result set_table(CalcDocument& doc, SheetId sheet, Table table) {
  // The workbook takes the complete list of a sheet, so one table is changed by copying the list,
  // replacing the entry and handing all of it back. A replaced table keeps its place in the order.
  std::vector<Table> list = doc.workbook.tables(sheet).to_vector();
  auto at = std::ranges::find(list, table.id, &Table::id);
  if (at != list.end())
    *at = std::move(table);
  else
    list.push_back(std::move(table));
  // Running out of memory fails as any refusal does, so that the caller
  // takes back what it did before (header cells written, references renamed).
  return road::contained([&]() -> Result {
    auto recalc = doc.workbook.set_tables(sheet, std::move(list));
    if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
    // The inverse stays empty here; the patch is filled from what the workbook reports as
    // recalculated.
    Applied out = empty_result();
    out.patch = doc.content_patch(std::span<const CellCoord>{}, *recalc);
    return out;
  });
}

std::expected<void, CalcError> check_table_area(const CalcDocument& doc, SheetId sheet, const Table& table,
                                                bool exclude_self, std::uint32_t own_id) {
  // Runs first, so that the overlap tests below can count on an area whose ends are in order.
  if (table.r1 > kLastRow || table.c1 > kLastCol || table.r0 > table.r1 || table.c0 > table.c1)
    return std::unexpected(CalcError::invalid_range());
  const Rect area{table.r0, table.c0, table.r1, table.c1};
  for (const Table& other : doc.workbook.tables(sheet)) {
    // A table being resized would otherwise collide with its own stored area. A caller that passes
    // false has the area tested against every table of the sheet.
    if (exclude_self && other.id == own_id) continue;
    if (rects_meet(other, area)) return std::unexpected(bad("tables cannot overlap"));
  }
  // The pivot check's own error is replaced by one worded for tables.
  if (!handlers::check_pivot_edit(doc, RangeRef(sheet, area.r0, area.c0, area.r1, area.c1)))
    return std::unexpected(bad("a table cannot overlap a pivot table"));
  // Touching a single cell of a merged area is enough to refuse, even when most of it lies outside
  // the table.
  for (const model_sheet::MergeRect& m : doc.workbook.merges(sheet))
    if (meets(m.r0, m.r1, area.r0, area.r1) && meets(m.c0, m.c1, area.c0, area.c1))
      return std::unexpected(bad("a table cannot contain merged cells"));
  return {};
}

Result write(CalcDocument& doc, SheetId sheet, std::vector<RestoredCell> writes) {
  // Without this, a command that writes nothing would still be run.
  if (writes.empty()) return empty_result();
  return handlers::apply_cmd(doc, CalcCommand{RestoreCells{sheet.id, std::move(writes)}});
}

Result clear_fully(CalcDocument& doc, SheetId sheet, const Rect& rect) {
  // Collects entries from the workbook's stored cells, so a rectangle with none ends as the empty
  // result in write.
  std::vector<RestoredCell> entries =
      handlers::detail::clear_fully_entries(doc.workbook, RangeRef(sheet, rect.r0, rect.c0, rect.r1, rect.c1));
  return write(doc, sheet, std::move(entries));
}

std::vector<RestoredCell> calc_writes(const CalcDocument& doc, SheetId sheet, const Table& table,
                                      std::uint32_t first_row, std::uint32_t last_row) {
  std::vector<RestoredCell> out;
  // Needed as well as convenient: the row loop tests its end after the body, by equality, and
  // would run past a last_row that lies before first_row.
  if (last_row < first_row) return out;
  // The column formula is held as it reads in the first data row, so each row's offset is counted
  // from there and not from first_row.
  const std::uint32_t first_data = first_data_row(table);
  for (std::size_t k = 0; k < table.columns.size(); ++k) {
    const std::optional<std::string>& f = table.columns[k].calculated_formula;
    // A column without a calculated formula gets no writes, so its cells in these rows are left as
    // they are.
    if (!f) continue;
    const std::uint32_t col = table.c0 + static_cast<std::uint32_t>(k);
    // Parsed once; each row offsets the tree rather than parsing again.
    auto parsed = engine_formula::parser::parse("=" + *f);
    for (std::uint32_t r = first_row;; ++r) {
      const std::int64_t dr = static_cast<std::int64_t>(r) - first_data;
      // "B6*2" is written as "=B6*2" in the first data row and as "=B8*2" two rows below. Text
      // that does not parse is written unmoved in every row rather than being refused.
      std::string text = !parsed || dr == 0 ? "=" + *f
                                            : "=" + engine_formula::transform::offset_relative(*parsed, dr, 0).to_string();
      // The style is read from the target cell, so the write changes its content and keeps its
      // look.
      out.emplace_back(r, col, std::move(text), doc.workbook.cell_style_id(CellCoord{sheet, r, col}));
      if (r == last_row) break;
    }
  }
  return out;
}

namespace {

using engine_formula::StructuralOp;

// Whether an insert at line `from` would move nothing on the sheet: no
// content, style, table (but `own`), merged area, note, thread, link, rule
// or validation reaches that line. Checked over the whole sheet, not the
// band alone: a cheap test that keeps appending to a table's end from
// walking every formula.
bool nothing_from(const CalcDocument& doc, SheetId sheet, bool rows, std::uint32_t from,
                  std::optional<std::uint32_t> own) {
  const Workbook& wb = doc.workbook;
  // The used range answers for cells in one comparison. It takes in the cells of the table's own
  // rows too; the exemption for own below concerns the definition alone.
  if (std::optional<model_sheet::UsedRange> used = wb.used_range(sheet))
    if ((rows ? used->last_row : used->last_col) >= from) return false;
  // An item counts when its last line is at or past from, so one that starts before and spans the
  // line counts as well. With from = 20, a merge ending at row 19 does not reach and one ending at
  // 20 does.
  auto reaches = [&](std::uint32_t r1, std::uint32_t c1) { return (rows ? r1 : c1) >= from; };
  const model_sheet::SheetData& d = wb.sheet_data(sheet);
  // The caller's own table is skipped because its area is set by the caller, not by the shift.
  for (const Table& t : d.tables)
    if ((!own || t.id != *own) && reaches(t.r1, t.c1)) return false;
  for (const auto& m : d.merges)
    if (reaches(m.r1, m.c1)) return false;
  for (const auto& n : d.notes)
    if (reaches(n.row, n.col)) return false;
  for (const auto& t : d.threads)
    if (reaches(t.row, t.col)) return false;
  for (const auto& h : d.hyperlinks)
    if (reaches(h.r1, h.c1)) return false;
  for (const auto& rule : d.cf_rules)
    for (const auto& r : rule.ranges)
      if (reaches(r.r1, r.c1)) return false;
  for (const auto& v : d.validations)
    for (const auto& r : v.ranges)
      if (reaches(r.r1, r.c1)) return false;
  return true;
}

// The shift of `count` lines from `from` inside the band lo..hi.
Result band_shift(CalcDocument& doc, SheetId sheet, StructuralOp::Kind kind, std::uint32_t from, std::uint32_t count,
                  std::uint32_t lo, std::uint32_t hi, std::optional<std::uint32_t> own) {
  if (count == 0) return empty_result();
  const StructuralOp op{kind, from, count};
  const bool rows = op.is_row_kind();
  // Last line of the block, inclusive: from 10 with a count of 3 gives 12. In 64 bits a large
  // count cannot wrap back into the grid; a count of 0, which would give from - 1, has already
  // returned.
  const std::uint64_t end = std::uint64_t{from} + count - 1;
  // The lines run along one axis and the band along the other, so each is held to a different
  // limit: for row shifts end is tested against the last row and hi against the last column.
  if (end > (rows ? kLastRow : kLastCol) || lo > hi || hi > (rows ? kLastCol : kLastRow))
    return std::unexpected(CalcError::invalid_range());
  // Everything from the line to the sheet's edge moves, not just the block. A row shift at 5 over
  // columns 2 to 4 therefore looks for pivots down to the last row of those columns.
  const RangeRef moving = rows ? RangeRef(sheet, from, lo, kLastRow, hi) : RangeRef(sheet, lo, from, hi, kLastCol);
  if (auto pivot = handlers::check_pivot_edit(doc, moving); !pivot) return std::unexpected(std::move(pivot.error()));
  // Placed after the range and pivot checks, so a request they refuse is refused even when there
  // is nothing to move. Deletes do not take this way out.
  if (op.is_insert() && nothing_from(doc, sheet, rows, from, own)) return empty_result();
  // Fits in 32 bits, as end has passed the grid test above.
  const auto last = static_cast<std::uint32_t>(end);
  // Rect takes row, column, row, column, so the line and band values trade places between the two
  // kinds.
  const Rect block = rows ? Rect{from, lo, last, hi} : Rect{lo, from, hi, last};
  auto shifted = handlers::shift_cells(doc, sheet, block, op, handlers::TableShift{own, false});
  // The table commands' words for a table the shift would cut, and for
  // cells or a table pushed off the sheet.
  if (!shifted) {
    // An error that does not come from the model, or is neither of the two kinds reworded here,
    // goes back to the caller unchanged.
    if (const model_sheet::Error* e = shifted.error().model()) {
      if (e->kind() == model_sheet::Error::Kind::ShiftTable)
        return std::unexpected(bad("this would move part of another table"));
      if (*e == model_sheet::Error::out_of_range()) return std::unexpected(CalcError::invalid_range());
    }
  }
  return shifted;
}

}  // namespace

Result insert_cells_down(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count, std::uint32_t c0,
                         std::uint32_t c1, std::optional<std::uint32_t> leave_alone) {
  // For the two row kinds the band is a span of columns; for the two column kinds it is a span of
  // rows.
  return band_shift(doc, sheet, StructuralOp::Kind::InsertRows, from, count, c0, c1, leave_alone);
}

Result insert_cells_right(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count,
                          std::uint32_t r0, std::uint32_t r1, std::optional<std::uint32_t> leave_alone) {
  return band_shift(doc, sheet, StructuralOp::Kind::InsertCols, from, count, r0, r1, leave_alone);
}

Result delete_cells_up(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count, std::uint32_t c0,
                       std::uint32_t c1, std::optional<std::uint32_t> leave_alone) {
  // The lines from..from + count - 1 are removed inside the band, and what lies past them closes
  // the gap.
  return band_shift(doc, sheet, StructuralOp::Kind::DeleteRows, from, count, c0, c1, leave_alone);
}

Result delete_cells_left(CalcDocument& doc, SheetId sheet, std::uint32_t from, std::uint32_t count,
                         std::uint32_t r0, std::uint32_t r1, std::optional<std::uint32_t> leave_alone) {
  return band_shift(doc, sheet, StructuralOp::Kind::DeleteCols, from, count, r0, r1, leave_alone);
}

std::vector<CalcCommand> formulas_restore(const CalcDocument& doc, std::vector<SavedFormula> saved) {
  // The ordered map groups the cells by sheet and fixes the order of the commands, whatever order
  // the formulas were saved in.
  std::map<std::uint32_t, std::vector<RestoredCell>> kept;
  for (SavedFormula& f : saved) {
    // Compares with the document as it is now, so this has to run after the rewrite; before it,
    // every formula would match and nothing would be kept.
    std::optional<std::string> now = doc.workbook.formula_text(CellCoord{f.sheet, f.row, f.col});
    // A cell that no longer holds a formula gives no text, fails this test and is restored as
    // well.
    if (now && *now == f.text) continue;
    kept[f.sheet.id].emplace_back(f.row, f.col, std::move(f.text), f.style);
  }
  std::vector<CalcCommand> out;
  out.reserve(kept.size());
  for (auto& [sheet, cells] : kept) out.push_back(inverse::restore_cells(SheetId{sheet}, std::move(cells)));
  return out;
}

Applied delete_column_refs(CalcDocument& doc, std::string_view table, std::span<const std::string> columns) {
  // Only a formula that holds a bracket can name a table column, so only
  // those are saved: the inverse is the same as over every formula.
  std::vector<SavedFormula> saved;
  detail::for_each_formula(doc.workbook.engine, [&](const CellCoord& cell, const auto& formula, const auto&) {
    // "=SUM(Sales[Qty])" is saved, while "=A1+B1" is passed over.
    if (formula.text.find('[') == std::string::npos) return;
    // Text and style are stored by value here, since the rewrite below changes the formulas in
    // place.
    saved.push_back(SavedFormula{cell.sheet, cell.row, cell.col, formula.text, doc.workbook.cell_style_id(cell)});
  });
  // Like the formulas, the rules must be captured before the workbook call, as the comparison
  // further down needs the old state.
  std::vector<before::SheetRules> rules = before::rules_state(doc);
  const Recalc recalc = doc.workbook.delete_table_column_refs(table, columns);
  Applied out = empty_result();
  out.patch = doc.content_patch(std::span<const CellCoord>{}, recalc);
  // Turns the saved formulas into restores for the cells whose text really changed, which keeps
  // the inverse small when few formulas named the columns.
  std::vector<CalcCommand> restores = formulas_restore(doc, std::move(saved));
  std::vector<SheetId> sheets;
  // Formatting rules and validations are restored separately, each where the comparison reports a
  // change. The call also fills sheets, which is read after the loop.
  for (before::RulesChange& ch : before::rules_changed(doc, std::move(rules), sheets)) {
    if (ch.rules) restores.push_back(inverse::restore_cf_rules(ch.sheet, std::move(*ch.rules)));
    if (ch.validations) restores.push_back(inverse::restore_validations(ch.sheet, std::move(*ch.validations)));
  }
  inverse::append(out.inverse, std::move(restores));
  // Adds the sheets with changed rules to the patch, as a changed rule need not come with a
  // recalculated cell.
  for (SheetId s : sheets) follow_up::add_sheet(out.patch.cf_sheets, s);
  return out;
}

std::vector<RestoredCell> totals_move_writes(const CalcDocument& doc, SheetId sheet, const Table& table,
                                             std::uint32_t new_row) {
  std::vector<RestoredCell> clears;
  // A row that stays must be caught here: otherwise each cell would be cleared and rewritten for
  // nothing.
  if (!table.totals_row || new_row == table.r1) return clears;
  std::vector<RestoredCell> moves;
  for (std::uint32_t col = table.c0;; ++col) {
    const CellCoord old{sheet, table.r1, col};
    clears.emplace_back(table.r1, col, std::string(), 0);
    // The old content is carried as input text with no offset applied, so a formula in the totals
    // row keeps its references exactly as they read. Content and style come from the document
    // before any of these writes is applied.
    moves.emplace_back(new_row, col, model_sheet::snapshot::content_to_input(doc.workbook.content(old)),
                       doc.workbook.cell_style_id(old));
    // Tested after the body so that the table's last column is moved too.
    if (col == table.c1) break;
  }
  // Every clear of the old row first, so that no write to the new row is
  // undone by a clear of the same cell.
  for (RestoredCell& m : moves) clears.push_back(std::move(m));
  return clears;
}

Result move_totals_row(CalcDocument& doc, SheetId sheet, const Table& table, std::uint32_t new_row) {
  return write(doc, sheet, totals_move_writes(doc, sheet, table, new_row));
}

}  // namespace calc_core::table_ops
