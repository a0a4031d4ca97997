// The table commands that change a table's area: resizing it over the cells
// around it, and inserting or deleting rows and columns of the table alone
// (only the cells in its columns or rows move). Every count and bound is
// worked out in 64 bits and checked against the grid before any change.
#include <algorithm>

#include "document/handlers/table_edits.h"
#include "model_sheet/tables/table.h"

namespace calc_core::table_ops {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::tables::TableColumn;

// Each command follows one path: copy the table by id, refuse bad bounds, then run the changes as
// steps gathered in a Steps object that yields one result with one undo. Edits go to the copy and
// reach the workbook through set_table, so the stored table stays as it was until that step.
// Inserts shift the cells first and store the grown table afterwards; deletes store the shrunk
// table, or drop it, before the cells close up. A failure found between steps goes through
// take_back, so that the steps already applied are undone. Resizing shifts no cells: it redraws
// the area and rewrites headers, totals and calculated cells.
bool overlaps(const Table& t, const Rect& n) { return t.r0 <= n.r1 && n.r0 <= t.r1 && t.c0 <= n.c1 && n.c0 <= t.c1; }

// The table's own filter, when it has one, over the table's area again; the
// filter columns outside it are dropped.
void refit_filter(Table& t) {
  if (t.auto_filter) t.auto_filter = t.filter_range();
}

// One above the highest id in use, so a gap left by a deleted column is not filled: ids 1, 2 and 5
// give 6, and a table without columns gives 1.
std::uint32_t next_column_id(const Table& t) {
  std::uint32_t top = 0;
  for (const TableColumn& c : t.columns) top = std::max(top, c.id);
  return top + 1;
}

}  // namespace

// ---- resizing ----------------------------------------------------------------------

Result resize_table(CalcDocument& doc, const ResizeTable& cmd) {
  // The table comes back as a copy, so o goes on describing the old area and columns after the
  // steps below have changed the stored table.
  auto found = table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  const SheetId sheet = found->first;
  const Table& o = found->second;
  auto range = doc.range(sheet, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  const Rect n{cmd.r0, cmd.c0, cmd.r1, cmd.c1};
  // The same area: no edit.
  if (n == Rect{o.r0, o.c0, o.r1, o.c1}) return empty_result();
  // Without a header row the top edge may move; with one, the bottom and the two sides may.
  if (o.header_row && n.r0 != o.r0) return std::unexpected(bad("the headers must remain in the same row"));
  if (!overlaps(o, n)) return std::unexpected(bad("the new range must overlap the table"));

  // The col >= o.c0 test must come first: the subtraction is unsigned and would wrap for a column
  // left of the table.
  auto kept_at = [&](std::uint32_t col) { return col >= o.c0 && col - o.c0 < o.columns.size(); };
  // Names of the old columns that fall outside the new area; references to them are rewritten once
  // the steps begin.
  std::vector<std::string> removed;
  for (std::size_t k = 0; k < o.columns.size(); ++k) {
    const std::uint32_t col = o.c0 + static_cast<std::uint32_t>(k);
    if (col < n.c0 || col > n.c1) removed.push_back(o.columns[k].name);
  }
  // Every kept name is registered before a fresh one is chosen. In a single pass, a column added
  // on the left could take the name of a kept column further right.
  model_sheet::tables::UniqueNames taken;
  for (std::uint32_t col = n.c0;; ++col) {
    if (kept_at(col)) taken.add(o.columns[col - o.c0].name);
    // The end test sits after the body, so the last column is handled too; the loop relies on n.c0
    // not being past n.c1.
    if (col == n.c1) break;
  }
  std::vector<RestoredCell> writes;
  std::vector<TableColumn> columns;
  std::uint32_t fresh_id = next_column_id(o);
  for (std::uint32_t col = n.c0;; ++col) {
    if (kept_at(col)) {
      // A kept column is carried over whole, with its id, which is how its rewritten formulas are
      // found again further down.
      columns.push_back(o.columns[col - o.c0]);
    } else {
      const CellCoord header{sheet, n.r0, col};
      std::string wanted;
      // Text already standing in the new header cell becomes the column name, as displayed. An
      // empty cell, or a table without headers, falls back to a numbered name: with n.c0 = 2,
      // column 4 gets "Column3".
      if (o.header_row && !doc.workbook.value(header).is_empty()) wanted = doc.workbook.display_text(header);
      if (wanted.empty()) wanted = fmt::format("Column{}", col - n.c0 + 1);
      std::string name = taken.take(wanted);
      // The name may differ from the cell's text after take has made it unique, so the header cell
      // is written back to match, in its present style.
      if (o.header_row)
        writes.emplace_back(n.r0, col, model_sheet::tables::header_input(name), doc.workbook.cell_style_id(header));
      columns.push_back(TableColumn::make(fresh_id++, std::move(name)));
    }
    if (col == n.c1) break;
  }
  Table t = o;
  t.r0 = n.r0;
  t.c0 = n.c0;
  t.r1 = n.r1;
  t.c1 = n.c1;
  t.columns = std::move(columns);
  // With r0 = 4, a header and a totals row, r1 must be at least 6: header 4, data 5, totals 6. The
  // sum is made in 64 bits.
  if (std::uint64_t{t.r1} < std::uint64_t{t.r0} + (t.header_row ? 1 : 0) + (t.totals_row ? 1 : 0))
    return std::unexpected(bad("a table needs a data row"));
  refit_filter(t);
  // Up to here the document has only been read, so every refusal can return without taking
  // anything back.
  if (auto ok = check_table_area(doc, sheet, t, true, t.id); !ok) return std::unexpected(std::move(ok.error()));

  // The totals entries follow the bottom edge: their old cells are emptied, then the inputs are
  // built again for the new last row. Old cells in columns that leave the table are skipped and
  // keep their content.
  if (o.totals_row && n.r1 != o.r1) {
    for (std::size_t k = 0; k < o.columns.size(); ++k) {
      const std::uint32_t col = o.c0 + static_cast<std::uint32_t>(k);
      if (!o.columns[k].totals || col < n.c0 || col > n.c1) continue;
      writes.emplace_back(o.r1, col, std::string(), doc.workbook.cell_style_id(CellCoord{sheet, o.r1, col}));
    }
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      if (!t.columns[k].totals) continue;
      const std::uint32_t col = t.c0 + static_cast<std::uint32_t>(k);
      std::erase_if(writes, [&](const RestoredCell& w) { return std::get<0>(w) == n.r1 && std::get<1>(w) == col; });
      writes.emplace_back(n.r1, col, totals_input(t.columns[k].totals, t.columns[k].name),
                          doc.workbook.cell_style_id(CellCoord{sheet, n.r1, col}));
    }
  }

  Steps steps(doc);
  // This step comes before the table is stored, while the workbook's table still has the columns
  // being removed.
  if (!removed.empty()) {
    if (auto e = steps.fold([&] { return delete_column_refs(doc, o.name, removed); }))
      return std::unexpected(std::move(*e));
    // The rewrite may have changed formulas inside the stored table itself, and t was built before
    // it. The calculated formulas and totals are therefore read again and matched by id, since
    // positions differ between the two column lists.
    auto again = table_of(doc, cmd.id);
    if (!again) return std::unexpected(steps.take_back(std::move(again.error())));
    for (TableColumn& c : t.columns)
      for (const TableColumn& now : again->second.columns)
        if (now.id == c.id) {
          c.calculated_formula = now.calculated_formula;
          c.totals = now.totals;
        }
  }
  const std::uint32_t old_last = last_data_row(o);
  const std::uint32_t new_last = last_data_row(t);
  // Rows gained at the bottom receive the calculated formulas: with old_last 9 and new_last 12,
  // rows 10 to 12 are filled. They go after the clears in the list, so a formula for the old
  // totals row is not wiped by the clear of that cell. This must run before t is moved away below.
  if (new_last > old_last) {
    std::vector<RestoredCell> calc = calc_writes(doc, sheet, t, old_last + 1, new_last);
    writes.insert(writes.end(), std::make_move_iterator(calc.begin()), std::make_move_iterator(calc.end()));
  }
  // The definition goes in ahead of the cells, because the header and totals inputs belong to the
  // new set of columns.
  if (auto e = steps.fold([&] { return set_table(doc, sheet, std::move(t)); }))
    return std::unexpected(std::move(*e));
  if (auto e = steps.fold([&] { return write(doc, sheet, std::move(writes)); }))
    return std::unexpected(std::move(*e));
  return steps.finish();
}

// ---- rows ------------------------------------------------------------------------------

Result insert_table_rows(CalcDocument& doc, const InsertTableRows& cmd) {
  auto found = table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, t] = *found;
  // The row just past the last data row is allowed and appends. As for wrapping: with r1 = 10, a
  // count of 4294967295 would give 9 in 32 bits and pass.
  const std::uint64_t at = cmd.at;
  // In 64 bits: a huge count must not wrap past the range test.
  if (cmd.count == 0 || at < first_data_row(t) || at > std::uint64_t{last_data_row(t)} + 1 ||
      std::uint64_t{t.r1} + cmd.count > LAST_ROW)
    return std::unexpected(CalcError::invalid_range());
  Steps steps(doc);
  // The shift leaves this table's stored area alone, which is why r1 is raised by hand afterwards.
  if (auto e = steps.fold(
          [&] { return insert_cells_down(doc, sheet, cmd.at, cmd.count, t.c0, t.c1, t.id); }))
    return std::unexpected(std::move(*e));
  t.r1 += cmd.count;
  refit_filter(t);
  // Checked after the shift, when tables below have already moved out of the way; before it, the
  // grown area could meet a table that was about to move.
  if (auto ok = check_table_area(doc, sheet, t, true, t.id); !ok)
    return std::unexpected(steps.take_back(std::move(ok.error())));
  // Built while t still holds the columns, since the next step moves it. Inserting 3 rows at 5
  // fills rows 5 to 7.
  std::vector<RestoredCell> calc = calc_writes(doc, sheet, t, cmd.at, cmd.at + cmd.count - 1);
  if (auto e = steps.fold([&] { return set_table(doc, sheet, std::move(t)); }))
    return std::unexpected(std::move(*e));
  if (auto e = steps.fold([&] { return write(doc, sheet, std::move(calc)); }))
    return std::unexpected(std::move(*e));
  return steps.finish();
}

Result delete_table_rows(CalcDocument& doc, const DeleteTableRows& cmd) {
  auto found = table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, t] = *found;
  const std::uint32_t first = first_data_row(t);
  const std::uint32_t last = last_data_row(t);
  // Last row to delete, inclusive. For a count of 0 the value means nothing, and the test below
  // refuses that case first.
  const std::uint64_t end = std::uint64_t{cmd.at} + cmd.count - 1;
  if (cmd.count == 0 || cmd.at < first || end > last) return std::unexpected(CalcError::invalid_range());
  Steps steps(doc);
  std::uint32_t count = cmd.count;
  // Deleting every data row of 5 to 8 clears row 8 and removes the three rows 5 to 7, so the
  // emptied row ends up at 5.
  if (cmd.at == first && end == last) {
    // The table keeps one data row: the last one, emptied.
    if (auto e = steps.fold([&] { return clear_fully(doc, sheet, Rect{last, t.c0, last, t.c1}); }))
      return std::unexpected(std::move(*e));
    // A table with a single data row needs no more than the clear; its area does not change.
    if (--count == 0) return steps.finish();
  }
  // Taken out now because set_table below consumes t, while the shift after it still needs them.
  const std::uint32_t c0 = t.c0, c1 = t.c1, id = t.id;
  t.r1 -= count;
  refit_filter(t);
  // The smaller area is stored first, so tables below move up into rows this one has given up.
  // With rows 0 to 9 and another table at 11, deleting 3 rows brings that one to 8, clear of the
  // new end at 6.
  if (auto e = steps.fold([&] { return set_table(doc, sheet, std::move(t)); }))
    return std::unexpected(std::move(*e));
  if (auto e = steps.fold([&] { return delete_cells_up(doc, sheet, cmd.at, count, c0, c1, id); }))
    return std::unexpected(std::move(*e));
  return steps.finish();
}

// ---- columns ------------------------------------------------------------------------

Result insert_table_cols(CalcDocument& doc, const InsertTableCols& cmd) {
  auto found = table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, t] = *found;
  // The position one past the last column is allowed and appends on the right.
  if (cmd.count == 0 || cmd.at < t.c0 || std::uint64_t{cmd.at} > std::uint64_t{t.c1} + 1 ||
      std::uint64_t{t.c1} + cmd.count > LAST_COL)
    return std::unexpected(CalcError::invalid_range());
  Steps steps(doc);
  if (auto e = steps.fold(
          [&] { return insert_cells_right(doc, sheet, cmd.at, cmd.count, t.r0, t.r1, t.id); }))
    return std::unexpected(std::move(*e));
  std::vector<RestoredCell> headers;
  // Each column joins the list before the next name and id are chosen, so that two new columns
  // cannot receive the same ones. With c0 = 2, at = 4 and count = 2, the positions are 2 and 3 and
  // the names tried are "Column3" and "Column4".
  for (std::uint32_t i = 0; i < cmd.count; ++i) {
    const std::uint32_t pos = cmd.at - t.c0 + i;
    std::string name = t.unique_column_name(fmt::format("Column{}", pos + 1), std::nullopt);
    if (t.header_row) headers.emplace_back(t.r0, cmd.at + i, model_sheet::tables::header_input(name), 0);
    t.columns.insert(t.columns.begin() + pos, TableColumn::make(next_column_id(t), std::move(name)));
  }
  // Filter columns hold sheet columns, not offsets in the table: inserting 2 at column 4 turns a
  // filter on column 5 into one on 7.
  t.c1 += cmd.count;
  // The filter columns right of the insertion moved with their cells: they
  // go on filtering the same data.
  if (t.auto_filter)
    for (model_sheet::FilterColumn& fc : t.auto_filter->columns)
      if (fc.col >= cmd.at) fc.col += cmd.count;
  // Must follow both the wider c1 and the moved filter columns; against the old right edge, a
  // filter pushed past it would be dropped.
  refit_filter(t);
  if (auto ok = check_table_area(doc, sheet, t, true, t.id); !ok)
    return std::unexpected(steps.take_back(std::move(ok.error())));
  if (auto e = steps.fold([&] { return set_table(doc, sheet, std::move(t)); }))
    return std::unexpected(std::move(*e));
  if (auto e = steps.fold([&] { return write(doc, sheet, std::move(headers)); }))
    return std::unexpected(std::move(*e));
  return steps.finish();
}

Result delete_table_cols(CalcDocument& doc, const DeleteTableCols& cmd) {
  auto found = table_of(doc, cmd.id);
  if (!found) return std::unexpected(std::move(found.error()));
  auto& [sheet, t] = *found;
  const std::uint64_t end = std::uint64_t{cmd.at} + cmd.count - 1;
  if (cmd.count == 0 || cmd.at < t.c0 || end > t.c1) return std::unexpected(CalcError::invalid_range());
  Steps steps(doc);
  // Deleting the full width removes the table itself, as a table without columns cannot stay.
  if (std::uint64_t{cmd.count} == std::uint64_t{t.c1} - t.c0 + 1) {
    std::vector<Table> rest;
    for (const Table& other : doc.workbook.tables(sheet))
      if (other.id != t.id) rest.push_back(other);
    // No step has been applied yet, so a refusal here returns the error directly.
    auto stored = doc.workbook.set_tables(sheet, std::move(rest));
    if (!stored) return std::unexpected(CalcError(std::move(stored.error())));
    // The workbook is already changed at this point; wrapping the outcome as a step brings its
    // patch into the combined result.
    Applied gone = empty_result();
    gone.patch = doc.content_patch(std::span<const CellCoord>{}, *stored);
    if (auto e = steps.fold([&] { return std::move(gone); })) return std::unexpected(std::move(*e));
    // The table is gone: no table of its own is left out of the shift.
    if (auto e = steps.fold([&] {
          return delete_cells_left(doc, sheet, cmd.at, cmd.count, t.r0, t.r1, std::nullopt);
        }))
      return std::unexpected(std::move(*e));
    return steps.finish();
  }
  // Offset of the first deleted column in the list: at = 5 with c0 = 3 gives 2.
  const std::size_t k = cmd.at - t.c0;
  std::vector<std::string> names;
  for (std::size_t i = k; i < k + cmd.count; ++i) names.push_back(t.columns[i].name);
  if (auto e = steps.fold([&] { return delete_column_refs(doc, t.name, names); }))
    return std::unexpected(std::move(*e));
  // The stored table may have had its own formulas rewritten by the step above, so the edit
  // continues on a fresh copy and t is out of date from here on.
  auto again = table_of(doc, cmd.id);
  if (!again) return std::unexpected(steps.take_back(std::move(again.error())));
  Table copy = std::move(again->second);
  copy.columns.erase(copy.columns.begin() + static_cast<std::ptrdiff_t>(k),
                     copy.columns.begin() + static_cast<std::ptrdiff_t>(k + cmd.count));
  copy.c1 -= cmd.count;
  if (copy.auto_filter) {
    std::vector<model_sheet::FilterColumn>& fcs = copy.auto_filter->columns;
    // Filters on deleted columns go before the others slide left. The other way round, deleting
    // columns 4 and 5 would move a filter from 7 to 5 and then drop it as deleted.
    std::erase_if(fcs, [&](const model_sheet::FilterColumn& fc) { return fc.col >= cmd.at && fc.col <= end; });
    for (model_sheet::FilterColumn& fc : fcs)
      if (fc.col > end) fc.col -= cmd.count;
  }
  refit_filter(copy);
  // Copied out before copy is moved into set_table; the shift below needs the rows and the id.
  const std::uint32_t r0 = copy.r0, r1 = copy.r1, id = copy.id;
  if (auto e = steps.fold([&] { return set_table(doc, sheet, std::move(copy)); }))
    return std::unexpected(std::move(*e));
  if (auto e =
          steps.fold([&] { return delete_cells_left(doc, sheet, cmd.at, cmd.count, r0, r1, id); }))
    return std::unexpected(std::move(*e));
  return steps.finish();
}

}  // namespace calc_core::table_ops
