// The operations on one table: building, checking, the filter fitted to the
// table, unique column names, the engine's definition and totals formulas.
#include "model_sheet/tables/table.h"

#include <fmt/format.h>

#include <array>
#include <unordered_set>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/struct_ref.h"
#include "engine_formula/value/text.h"

namespace model_sheet::tables {

namespace ef = engine_formula;

namespace {

// Turns a table's totals functions into SUBTOTAL formulas and file names through one lookup table,
// and builds, validates and hands on a table's rectangle and columns. Table::make fills a table
// without validating it, so check must be called separately to learn whether the range, columns
// and names agree. filter_range, unique_column_name and def then derive fresh values from the
// fields and leave the table unchanged. The list functions at the end carry whole tables to and
// from JSON.
struct TotalsRow {
  TotalsFunction function;
  std::string_view name;
  std::uint32_t subtotal;
};
// Each row must sit at the index equal to its enum value, because subtotal_number indexes by it
// without comparing the function field. The numbers above 100 are the SUBTOTAL forms that also
// skip manually hidden rows.
constexpr std::array<TotalsRow, 8> kTotals = {{
    {TotalsFunction::Average, "average", 101},
    {TotalsFunction::Count, "count", 103},
    {TotalsFunction::CountNums, "countNums", 102},
    {TotalsFunction::Max, "max", 104},
    {TotalsFunction::Min, "min", 105},
    {TotalsFunction::StdDev, "stdDev", 107},
    {TotalsFunction::Sum, "sum", 109},
    {TotalsFunction::Var, "var", 110},
}};

}  // namespace

namespace totals {

std::uint32_t subtotal_number(TotalsFunction f) noexcept { return kTotals[static_cast<std::size_t>(f)].subtotal; }

std::string formula(TotalsFunction f, std::string_view column) {
  // No table name is given, so the reference carries the column alone.
  const std::string ref = ef::StructRef::column(std::nullopt, std::string(column)).to_string();
  return fmt::format("=SUBTOTAL({},{})", subtotal_number(f), ref);
}

// The match is exact and case-sensitive: "countNums" is found, "countnums" gives nullopt.
std::optional<TotalsFunction> from_file_name(std::string_view name) noexcept {
  for (const TotalsRow& row : kTotals)
    if (row.name == name) return row.function;
  return std::nullopt;
}

}  // namespace totals

TableColumn TableColumn::make(std::uint32_t id, std::string name) {
  TableColumn c;
  c.id = id;
  c.name = std::move(name);
  return c;
}

// Column ids count from 1 in header order. With no totals row, the filter can span the whole
// range.
Table Table::make(std::uint32_t id, std::string name, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                  std::uint32_t c1, const std::vector<std::string>& headers) {
  Table t;
  t.id = id;
  t.name = std::move(name);
  t.r0 = r0;
  t.c0 = c0;
  t.r1 = r1;
  t.c1 = c1;
  t.header_row = true;
  t.totals_row = false;
  t.columns.reserve(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i)
    t.columns.push_back(TableColumn::make(static_cast<std::uint32_t>(i + 1), headers[i]));
  t.style = "TableStyleMedium2";
  t.auto_filter = AutoFilter{r0, c0, r1, c1, {}};
  return t;
}

std::expected<void, Error> Table::check() const {
  if (id == 0) return std::unexpected(invalid("id 0"));
  if (!ef::ast::is_valid_name(name)) return std::unexpected(invalid(fmt::format("invalid name {}", quoted(name))));
  if (r1 < r0 || c1 > ef::LAST_COL || r1 > ef::LAST_ROW || c1 < c0) return std::unexpected(invalid("invalid range"));
  // The range test above has ruled out c1 < c0, so this subtraction can't wrap.
  if (columns.size() != std::size_t{c1} - c0 + 1) return std::unexpected(invalid("one column per range column"));
  // Header and totals rows each raise the minimum by one: with both, r0 = 4 and r1 = 5 give 2
  // rows, fewer than the 3 required.
  const std::uint64_t rows = std::uint64_t{r1} - r0 + 1;
  if (rows < 1u + (header_row ? 1u : 0u) + (totals_row ? 1u : 0u))
    return std::unexpected(invalid("a table needs a data row"));
  // One set of lower-cased names in place of a comparison with every column
  // before: the first column that meets an earlier name is the same.
  std::unordered_set<std::string> seen;
  seen.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& n = columns[i].name;
    if (n.empty()) return std::unexpected(invalid(fmt::format("column {} has no name", i + 1)));
    if (!seen.insert(ef::value::to_lower_full(n)).second)
      return std::unexpected(invalid(fmt::format("duplicate column {}", quoted(n))));
  }
  return {};
}

AutoFilter Table::filter_range() const {
  // The totals row stays out of the filter, and the r1 > 0 test keeps the unsigned subtraction
  // from wrapping. Only the stored filter's column criteria are reused, not its range; those
  // outside c0..c1 are dropped.
  AutoFilter out{r0, c0, totals_row && r1 > 0 ? r1 - 1 : r1, c1, {}};
  if (auto_filter) {
    for (const FilterColumn& fc : auto_filter->columns)
      if (c0 <= fc.col && fc.col <= c1) out.columns.push_back(fc);
  }
  return out;
}

std::string Table::unique_column_name(std::string_view wanted, std::optional<std::size_t> except) const {
  UniqueNames names;
  // Passing a column's own index as except lets it keep its name; with nullopt every column counts
  // as taken.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (i != except) names.add(columns[i].name);
  return names.unique(wanted);
}

ef::TableDef Table::def(ef::SheetId sheet) const {
  ef::TableDef d;
  d.name = name;
  d.columns.reserve(columns.size());
  for (const TableColumn& c : columns) d.columns.push_back(c.name);
  d.sheet = sheet;
  d.top = r0;
  d.left = c0;
  // The bottom still includes the totals row, unlike in filter_range; the flags tell the rows
  // apart.
  d.bottom = r1;
  d.right = c1;
  d.header_row = header_row;
  d.totals_row = totals_row;
  return d;
}

const std::vector<Table>& TableList::empty_list() noexcept {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<Table> kEmpty;
  return kEmpty;
}

codec::json::Status read_table_list(const codec::json::Reader& r, const codec::json::Value& v, TableList& out) {
  // Reading into a local list leaves out untouched when the read fails.
  std::vector<Table> list;
  if (auto s = codec::json::Codec<std::vector<Table>>::read(r, v, list); !s) return s;
  out = TableList(std::move(list));
  return {};
}

void write_table_list(codec::json::Writer& w, const TableList& l) {
  codec::json::Codec<std::vector<Table>>::write(w, l.get());
}

}  // namespace model_sheet::tables
