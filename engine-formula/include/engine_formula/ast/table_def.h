// TableDef: what a structured reference needs to know of one table, and the
// resolution of a reference against it to a rectangle of cells.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/struct_ref.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/error_kind.h"

namespace engine_formula {

struct TableDef {
  std::string name;
  std::vector<std::string> columns;  // left to right
  SheetId sheet;
  // The table's rectangle, 0-based and inclusive, header and totals included.
  std::uint32_t top = 0;
  std::uint32_t left = 0;
  std::uint32_t bottom = 0;
  std::uint32_t right = 0;
  bool header_row = true;
  bool totals_row = false;

  // The absolute column of the first column whose name equals `name` (names
  // compared by their full lower-case mapping), or none.
  std::optional<std::uint32_t> column_index(std::string_view name) const;

  // The cells `ref` names, seen from the formula cell `at`: "#VALUE!" for a
  // this-row reference outside the data rows, "#REF!" for an unknown column
  // or rows the table lacks.
  [[nodiscard]] std::expected<RangeRef, ErrorKind> resolve(const StructRef& ref,
                                                           const CellCoord& at) const;

  // Whether `ref` refers to this table: by name, or, without a table name,
  // when the formula cell lies inside the table.
  bool is_referenced_by(const StructRef& ref, const CellCoord& at) const;

  bool operator==(const TableDef&) const = default;
};

namespace structured {

// The first table whose name equals `name` (case-insensitive), or none.
const TableDef* find_table(std::span<const TableDef> tables, std::string_view name);

// Whether two table or column names are equal under the full lower-case
// mapping.
bool same(std::string_view a, std::string_view b);

}  // namespace structured
}  // namespace engine_formula
