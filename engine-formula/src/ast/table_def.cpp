// Resolving structured references against table definitions, and finding a
// table by name.
#include "engine_formula/ast/table_def.h"

#include <algorithm>

#include "engine_formula/value/text.h"

namespace engine_formula {
namespace {

// Turns a structured reference into a rectangle of cells on the table's sheet. TableDef::resolve
// fixes the columns first, through column_index, then picks the rows from the reference's items;
// the formula's own cell matters only for ThisRow. Table and column names are both compared
// through structured::same. A part the table lacks gives a Ref error, a ThisRow that does not fit
// gives a Value error.
bool has(const StructRef& ref, TableItem item) {
  return std::find(ref.items.begin(), ref.items.end(), item) != ref.items.end();
}

}  // namespace

namespace structured {

bool same(std::string_view a, std::string_view b) { return value::name_eq(a, b); }

const TableDef* find_table(std::span<const TableDef> tables, std::string_view name) {
  for (const TableDef& t : tables)
    if (same(t.name, name)) return &t;
  return nullptr;
}

}  // namespace structured

// Columns are numbered on from left: index 2 in a table whose left is 3 gives sheet column 5. Of
// two equal names the first wins.
std::optional<std::uint32_t> TableDef::column_index(std::string_view column) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!structured::same(columns[i], column)) continue;
    const std::uint64_t abs = std::uint64_t{left} + i;
    if (abs > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(abs);
  }
  return std::nullopt;
}

std::expected<RangeRef, ErrorKind> TableDef::resolve(const StructRef& ref, const CellCoord& at) const {
  const auto ref_error = std::unexpected(ErrorKind::Ref);
  std::uint32_t c0 = left;
  std::uint32_t c1 = right;
  if (ref.column_) {
    const auto first = column_index(*ref.column_);
    if (!first) return ref_error;
    c0 = c1 = *first;
    if (ref.column_end) {
      const auto last = column_index(*ref.column_end);
      if (!last) return ref_error;
      // The two ends may be written in either order.
      c0 = std::min(*first, *last);
      c1 = std::max(*first, *last);
    }
  }

  // Signed arithmetic: a table of one header row at row 0 has its last data
  // row "above" the sheet.
  const std::int64_t first_data = std::int64_t{top} + (header_row ? 1 : 0);
  // With top 4, bottom 9, a header row and a totals row, the data is rows 5 to 8.
  const std::int64_t last_data = std::int64_t{bottom} - (totals_row ? 1 : 0);
  const bool data_empty = last_data < 0 || first_data > last_data;

  std::int64_t r0 = 0;
  std::int64_t r1 = 0;
  // ThisRow is tested first and All second, so each overrides the items tested after it.
  if (has(ref, TableItem::ThisRow)) {
    if (at.sheet != sheet || data_empty || at.row < first_data || at.row > last_data)
      return std::unexpected(ErrorKind::Value);
    r0 = r1 = at.row;
  } else if (has(ref, TableItem::All)) {
    r0 = top;
    r1 = bottom;
  } else {
    const bool h = has(ref, TableItem::Headers);
    const bool d = has(ref, TableItem::Data) || ref.items.empty();
    const bool t = has(ref, TableItem::Totals);
    // Headers and totals without the data between them do not form one rectangle.
    if (h && t && !d) return ref_error;
    if (h && d && t) {
      if (!header_row || !totals_row) return ref_error;
      r0 = top, r1 = bottom;
    } else if (h && d) {
      // The header row and the data rows below it.
      if (!header_row || last_data < first_data) return ref_error;
      r0 = top, r1 = last_data;
    } else if (h) {
      if (!header_row) return ref_error;
      r0 = r1 = top;
    } else if (d && t) {
      if (!totals_row || data_empty) return ref_error;
      r0 = first_data, r1 = bottom;
    } else if (t) {
      if (!totals_row) return ref_error;
      r0 = r1 = bottom;
    } else {
      if (data_empty) return ref_error;
      r0 = first_data, r1 = last_data;
    }
  }
  // The casts lose nothing: each branch that uses last_data has first turned away a negative one.
  return RangeRef(sheet, static_cast<std::uint32_t>(r0), c0, static_cast<std::uint32_t>(r1), c1);
}

// Without a table name the reference means the table around the cell, header and totals rows
// included.
bool TableDef::is_referenced_by(const StructRef& ref, const CellCoord& at) const {
  if (ref.table) return structured::same(name, *ref.table);
  return at.sheet == sheet && top <= at.row && at.row <= bottom && left <= at.col && at.col <= right;
}

}  // namespace engine_formula
