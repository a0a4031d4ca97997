// Tables under whole-row and whole-column edits and under sheet duplication:
// fitting each table to the edit, the columns an edit removes, and copies
// under fresh names and ids.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/text.h"
#include "model_sheet/workbook/workbook.h"
#include "tables/taken_names.h"

namespace model_sheet {

namespace ef = engine_formula;
namespace ev = engine_formula::value;
using tables::Table;
using tables::TableColumn;
using Kind = StructuralOp::Kind;

namespace {

std::uint32_t data_first(const Table& t) { return t.r0 + (t.header_row ? 1 : 0); }

bool has_data_row(const Table& t) {
  return std::uint64_t{t.r1} - t.r0 + 1 >= 1u + (t.header_row ? 1u : 0u) + (t.totals_row ? 1u : 0u);
}

// Rows: the range and the data rows mapped as intervals; a header or totals
// row that the edit removes loses its flag.
bool shift_rows(Table& t, const StructuralOp& op) {
  const auto rows = op.map_interval(t.r0, t.r1);
  if (!rows) return false;
  const std::uint32_t d0 = data_first(t);
  const std::int64_t d1 = std::int64_t{t.r1} - (t.totals_row ? 1 : 0);
  if (d1 < d0) return false;
  if (!op.map_interval(d0, static_cast<std::uint32_t>(d1))) return false;
  if (t.header_row && !op.map_index(t.r0)) t.header_row = false;
  if (t.totals_row && !op.map_index(t.r1)) t.totals_row = false;
  t.r0 = rows->first;
  t.r1 = rows->second;
  return true;
}

bool shift_filter_cols(Table& t, const StructuralOp& op) {
  if (!t.auto_filter) return true;
  std::vector<FilterColumn> kept;
  for (FilterColumn& fc : t.auto_filter->columns) {
    const auto to = op.map_index(fc.col);
    if (!to) continue;
    fc.col = *to;
    kept.push_back(std::move(fc));
  }
  t.auto_filter->columns = std::move(kept);
  return true;
}

bool fit_delete_cols(Table& t, const StructuralOp& op) {
  std::vector<TableColumn> kept;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const std::uint64_t col = std::uint64_t{t.c0} + i;
    if (col < op.at || col >= std::uint64_t{op.at} + op.count) kept.push_back(std::move(t.columns[i]));
  }
  const auto cols = op.map_interval(t.c0, t.c1);
  if (!cols || kept.empty()) return false;
  t.columns = std::move(kept);
  t.c0 = cols->first;
  t.c1 = cols->second;
  return shift_filter_cols(t, op);
}

// A column insert; a table pushed past the last column of the sheet is cut
// there with its columns, and dropped when no column is left.
bool fit_insert_cols(Table& t, const StructuralOp& op, std::vector<HeaderCell>& headers) {
  if (op.at <= t.c0) {
    const std::uint64_t c0 = std::uint64_t{t.c0} + op.count;
    if (c0 > ef::LAST_COL) return false;
    t.c0 = static_cast<std::uint32_t>(c0);
    t.c1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{t.c1} + op.count, ef::LAST_COL));
    t.columns.resize(std::size_t{t.c1} - t.c0 + 1);
  } else if (op.at <= t.c1) {
    // New columns are named against every column the table had, so that
    // the names do not depend on which columns the edge cuts off.
    tables::UniqueNames names;
    std::vector<std::uint32_t> ids;
    for (const TableColumn& c : t.columns) {
      names.add(c.name);
      ids.push_back(c.id);
    }
    const std::size_t at = op.at - t.c0;
    const std::uint32_t room = ef::LAST_COL - op.at + 1;  // new columns that fit on the sheet
    const std::uint32_t added = std::min(op.count, room);
    std::vector<TableColumn> fresh;
    fresh.reserve(added);
    for (std::uint32_t k = 0; k < added; ++k) {
      const std::uint32_t id = tables::next_id(ids);
      ids.push_back(id);
      std::string name = names.take(fmt::format("Column{}", id));
      if (t.header_row) headers.push_back(HeaderCell{t.r0, op.at + k, name});
      fresh.push_back(TableColumn::make(id, std::move(name)));
    }
    t.columns.insert(t.columns.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
    t.c1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{t.c1} + op.count, ef::LAST_COL));
    t.columns.resize(std::size_t{t.c1} - t.c0 + 1);
  } else {
    return true;
  }
  return shift_filter_cols(t, op);
}

// Letters of a name, counted as code points (names are at most 255).
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool is_table_number_name(std::string_view name) {
  if (!name.starts_with("Table") || name.size() == 5) return false;
  return std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ShiftedTables Workbook::shift_tables(SheetId sheet, const StructuralOp& op) const {
  ShiftedTables out;
  for (const Table& source : sheet_data(sheet).tables) {
    Table t = source;
    bool kept = true;
    switch (op.kind) {
      case Kind::InsertRows:
      case Kind::DeleteRows:
        kept = shift_rows(t, op);
        break;
      case Kind::DeleteCols:
        kept = fit_delete_cols(t, op);
        break;
      case Kind::InsertCols: {
        std::vector<HeaderCell> headers;
        kept = fit_insert_cols(t, op, headers);
        if (kept) {
          // A cut table keeps only the header cells of its surviving columns.
          for (HeaderCell& h : headers)
            if (h.col <= t.c1) out.headers.push_back(std::move(h));
        }
        break;
      }
    }
    if (!kept || !has_data_row(t)) continue;
    if (t.auto_filter) t.auto_filter = t.filter_range();
    out.tables.push_back(std::move(t));
  }
  return out;
}

std::vector<TableColumnsRemoved> Workbook::table_refs_before_delete(SheetId sheet, const StructuralOp& op) const {
  std::vector<TableColumnsRemoved> out;
  if (!op.is_col_kind()) return out;
  for (const Table& t : sheet_data(sheet).tables) {
    TableColumnsRemoved entry{t.name, {}};
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const std::uint64_t col = std::uint64_t{t.c0} + i;
      const bool removed = op.is_delete() ? col >= op.at && col < std::uint64_t{op.at} + op.count
                                          : col >= op.at && col + op.count > ef::LAST_COL;
      if (removed) entry.columns.push_back(t.columns[i].name);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<Table> Workbook::copy_tables(SheetId from, SheetId to) {
  // Every name a copy may not take, folded once, and the copies already
  // made.
  tables::UniqueNames names = tables::taken_names(*this);
  std::vector<std::uint32_t> ids;
  for (const TableHit& hit : all_tables()) ids.push_back(hit.table->id);
  auto fresh_numbered = [&] {
    for (std::uint64_t n = 1;; ++n) {
      std::string candidate = fmt::format("Table{}", n);
      if (!names.taken(candidate)) return candidate;
    }
  };
  std::vector<Table> copies;
  const tables::TableList source = sheet_data(from).tables;
  for (const Table& t : source) {
    Table copy = t;
    copy.id = tables::next_id(ids);
    ids.push_back(copy.id);
    std::string name;
    if (is_table_number_name(t.name)) {
      name = fresh_numbered();
    } else {
      // A candidate that is no valid name (a cell reference such as AB2) is
      // taken; once candidates grow past the longest name none can be valid,
      // and the copy takes a numbered name instead of searching for ever.
      for (std::uint64_t n = 2; name.empty(); ++n) {
        std::string candidate = fmt::format("{}{}", t.name, n);
        if (char_count(candidate) > 255) name = fresh_numbered();
        else if (ef::ast::is_valid_name(candidate) && !names.taken(candidate)) name = std::move(candidate);
      }
    }
    names.add(name);
    (void)engine.rename_table_refs_in(true, to, t.name, name);
    copy.name = std::move(name);
    copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace model_sheet
