// Tables (list objects): the records of a table, its columns, look flags and
// totals cells with their JSON forms, the operations on one table that need
// nothing else of the workbook, and the name helpers that keep column and
// table names unique. The workbook's registry of every sheet's tables lives
// in workbook.h (tables/registry.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "codec/json/custom.h"
#include "codec/json/enumeration.h"
#include "codec/json/reader.h"
#include "codec/json/record.h"
#include "codec/json/tagged.h"
#include "engine_formula/ast/table_def.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::tables {

// The eight totals-row functions, in their fixed order.
enum class TotalsFunction : std::uint8_t { Average, Count, CountNums, Max, Min, StdDev, Sum, Var };

constexpr auto json_description(codec::json::type_t<TotalsFunction>) {
  return codec::json::enumeration<TotalsFunction>("TotalsFunction", "average", "count", "countNums",
                                                  "max", "min", "stdDev", "sum", "var");
}

namespace totals {
// The SUBTOTAL function number of the totals formula ("count" is 103 and
// "countNums" 102).
std::uint32_t subtotal_number(TotalsFunction f) noexcept;
// "=SUBTOTAL(n,[Column])": the column by name alone, escaped as structured
// references print it, so that it names a column of the formula's own table.
std::string formula(TotalsFunction f, std::string_view column);
// The function of that file and JSON name, compared exactly; none otherwise.
std::optional<TotalsFunction> from_file_name(std::string_view name) noexcept;
}  // namespace totals

// What a cell of the totals row holds. The kinds are named in totals_cell::
// so that Function does not meet the engine's type of that name.
namespace totals_cell {
struct Function {
  TotalsFunction function = TotalsFunction::Sum;
  friend bool operator==(const Function&, const Function&) = default;
  static constexpr auto json =
      codec::json::members("Function", codec::json::required("function", &Function::function));
};
struct Label {
  std::string text;
  friend bool operator==(const Label&, const Label&) = default;
  static constexpr auto json = codec::json::members("Label", codec::json::required("text", &Label::text));
};
// A formula without its leading "=".
struct Custom {
  std::string formula;
  friend bool operator==(const Custom&, const Custom&) = default;
  static constexpr auto json =
      codec::json::members("Custom", codec::json::required("formula", &Custom::formula));
};
}  // namespace totals_cell

struct TotalsCell : std::variant<totals_cell::Function, totals_cell::Label, totals_cell::Custom> {
  using variant::variant;
  friend bool operator==(const TotalsCell&, const TotalsCell&) = default;
  static constexpr auto json = codec::json::tagged<TotalsCell>(
      "TotalsCell", "kind", codec::json::alt<totals_cell::Function>("function"),
      codec::json::alt<totals_cell::Label>("label"), codec::json::alt<totals_cell::Custom>("custom"));
};

// Which optional parts of the table style show; banded rows by default.
struct TableLook {
  bool first_column = false;
  bool last_column = false;
  bool banded_rows = true;
  bool banded_columns = false;
  friend bool operator==(const TableLook&, const TableLook&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using L = TableLook;
    return members("TableLook", defaulted("firstColumn", &L::first_column),
                   defaulted("lastColumn", &L::last_column), defaulted("bandedRows", &L::banded_rows, true),
                   defaulted("bandedColumns", &L::banded_columns));
  }();
};

struct TableColumn {
  std::uint32_t id = 0;
  std::string name;
  // The formula every data cell of a calculated column shares, without "=".
  std::optional<std::string> calculated_formula;
  std::optional<TotalsCell> totals;

  // A column with that id and name and nothing else.
  static TableColumn make(std::uint32_t id, std::string name);

  friend bool operator==(const TableColumn&, const TableColumn&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = TableColumn;
    return members("TableColumn", required("id", &C::id), required("name", &C::name),
                   optional_trailing("calculatedFormula", &C::calculated_formula).skip_if_empty(),
                   optional_trailing("totals", &C::totals).skip_if_empty());
  }();
};

// A table: rows r0..r1 and columns c0..c1 inclusive, header and totals rows
// included. The record holds any values; check() tells a valid one.
struct Table {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  bool header_row = true;
  bool totals_row = false;
  std::vector<TableColumn> columns;
  std::string style;  // empty: no style
  TableLook look;
  std::optional<AutoFilter> auto_filter;

  // A new table: a header row, no totals row, "TableStyleMedium2", the
  // default look, a filter over the whole range without criteria, and one
  // column per header text with ids 1, 2, ... Nothing is checked.
  static Table make(std::uint32_t id, std::string name, std::uint32_t r0, std::uint32_t c0,
                    std::uint32_t r1, std::uint32_t c1, const std::vector<std::string>& headers);

  // InvalidTable with the first failing detail: "id 0", "invalid name {}",
  // "invalid range", "one column per range column", "a table needs a data
  // row", "column {} has no name", "duplicate column {}" (names compared by
  // their full lower-case mapping).
  [[nodiscard]] std::expected<void, Error> check() const;

  // Whether the cell lies in the range (header and totals rows included).
  bool contains(std::uint32_t row, std::uint32_t col) const noexcept {
    return r0 <= row && row <= r1 && c0 <= col && col <= c1;
  }

  // The filter fitted to the table: its header and data rows (the totals row
  // left out) and the filter columns of the current filter inside c0..c1.
  AutoFilter filter_range() const;

  // `wanted`, or `wanted` with the smallest number from 2 up appended, that
  // no column but the one at position `except` has, ASCII letters compared
  // without case.
  std::string unique_column_name(std::string_view wanted, std::optional<std::size_t> except) const;

  // The engine's definition of the table on `sheet`.
  engine_formula::TableDef def(engine_formula::SheetId sheet) const;

  friend bool operator==(const Table&, const Table&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using T = Table;
    return members("Table", required("id", &T::id), required("name", &T::name), required("r0", &T::r0),
                   required("c0", &T::c0), required("r1", &T::r1), required("c1", &T::c1),
                   required("headerRow", &T::header_row),
                   defaulted("totalsRow", &T::totals_row).skip_if_default(),
                   required("columns", &T::columns), required("style", &T::style),
                   defaulted("look", &T::look), optional_trailing("autoFilter", &T::auto_filter).skip_if_empty());
  }();
};

// A sheet's tables as one shared immutable list: copies share it, so taking
// every sheet's list before a command costs a pointer each, and two lists
// that share their buffer compare equal without a look inside.
class TableList {
 public:
  TableList() = default;
  TableList(std::vector<Table> tables)  // NOLINT: a list is its tables
      : list_(tables.empty() ? nullptr : std::make_shared<const std::vector<Table>>(std::move(tables))) {}

  const std::vector<Table>& get() const noexcept { return list_ ? *list_ : empty_list(); }
  operator const std::vector<Table>&() const noexcept { return get(); }  // NOLINT
  std::vector<Table> to_vector() const { return get(); }

  bool empty() const noexcept { return !list_; }
  std::size_t size() const noexcept { return get().size(); }
  const Table& operator[](std::size_t i) const noexcept { return get()[i]; }
  std::vector<Table>::const_iterator begin() const noexcept { return get().begin(); }
  std::vector<Table>::const_iterator end() const noexcept { return get().end(); }
  bool shares_buffer(const TableList& other) const noexcept { return list_ == other.list_; }

  friend bool operator==(const TableList& a, const TableList& b) {
    return a.list_ == b.list_ || a.get() == b.get();
  }

 private:
  static const std::vector<Table>& empty_list() noexcept;
  std::shared_ptr<const std::vector<Table>> list_;  // null: no table
};

// Written and read as the array of its tables; defined in table.cpp, so
// that units including the workbook do not each compile the table codecs.
codec::json::Status read_table_list(const codec::json::Reader& r, const codec::json::Value& v, TableList& out);
void write_table_list(codec::json::Writer& w, const TableList& l);
constexpr auto json_description(codec::json::type_t<TableList>) {
  return codec::json::custom<TableList>("a sequence", &read_table_list, &write_table_list);
}

// The input text that, typed into a header cell, gives exactly `name` as a
// text: the name itself when typed input reads it so, else "'" + name.
std::string header_input(std::string_view name);

// `wanted` when `taken(wanted)` is false, else the first of wanted + "2",
// wanted + "3", ... that is not taken.
template <class Taken>
std::string unique_name(std::string_view wanted, const Taken& taken) {
  if (!taken(wanted)) return std::string(wanted);
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = fmt::format("{}{}", wanted, n);
    if (!taken(candidate)) return candidate;
  }
}

// Names kept unique as they are added, ASCII letters compared without case:
// the folded names in a set and, per wanted base, the last number tried, so
// that making n equal names unique costs O(n) probes, not O(n²), and gives
// the names unique_name would.
class UniqueNames {
 public:
  // Counts `name` as taken.
  void add(std::string_view name);
  bool taken(std::string_view name) const;
  // What unique_name(wanted, taken) gives now; adds nothing.
  std::string unique(std::string_view wanted);
  // unique(wanted), counted as taken from now on.
  std::string take(std::string_view wanted);

 private:
  std::unordered_set<std::string> folded_;
  // Per folded base: every number below this one, from 2 up, gives a taken
  // name (names are only ever added, so it stays true).
  std::unordered_map<std::string, std::uint64_t> next_number_;
};

// The quoted form of a name in messages: between double quotes, '"' and '\'
// after a backslash, control characters as backslash escapes.
std::string quoted(std::string_view text);

// The invalid-table error with that detail.
Error invalid(std::string detail);

// An id for a new table or column: one more than the largest of `ids` when
// that fits, else the smallest unused id from 1 up (ids never wrap to 0).
template <class Ids>
std::uint32_t next_id(const Ids& ids) {
  std::uint32_t largest = 0;
  for (std::uint32_t id : ids) largest = id > largest ? id : largest;
  if (largest < UINT32_MAX) return largest + 1;
  std::unordered_set<std::uint32_t> used(std::begin(ids), std::end(ids));
  std::uint32_t id = 1;
  while (used.contains(id)) ++id;
  return id;
}

}  // namespace model_sheet::tables
