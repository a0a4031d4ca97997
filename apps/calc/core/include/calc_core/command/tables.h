// The table commands: creating, renaming, restyling, resizing and converting
// tables, their rows, columns, totals and filters, the custom table styles,
// and the two inverse-only kinds that put a sheet's tables back and rename
// one column. Tables are named by id, rows and columns are sheet positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc_core/command/records.h"
#include "codec/json/record.h"
#include "model_sheet/sortfilter/filter.h"
#include "model_sheet/table_styles/table_styles.h"
#include "model_sheet/tables/table.h"

namespace calc_core {

// A table over the range; without headers a header row is made above it.
struct CreateTable {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  bool has_headers = false;
  std::optional<std::string> style;  // not given: the workbook's default
  friend bool operator==(const CreateTable&, const CreateTable&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = CreateTable;
    return members("CreateTable", required("sheet", &C::sheet), required("r0", &C::r0), required("c0", &C::c0),
                   required("r1", &C::r1), required("c1", &C::c1), required("hasHeaders", &C::has_headers),
                   optional_trailing("style", &C::style).skip_if_empty());
  }();
};

struct RenameTable {
  std::uint32_t id = 0;
  std::string name;
  friend bool operator==(const RenameTable&, const RenameTable&) = default;
  static constexpr auto json = codec::json::members("RenameTable", codec::json::required("id", &RenameTable::id),
                                                    codec::json::required("name", &RenameTable::name));
};

// A member not given stays as it is; "" as style leaves the table unstyled.
struct SetTableStyle {
  std::uint32_t id = 0;
  std::optional<std::string> style;
  std::optional<model_sheet::tables::TableLook> look;
  friend bool operator==(const SetTableStyle&, const SetTableStyle&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetTableStyle;
    return members("SetTableStyle", required("id", &S::id), optional_trailing("style", &S::style).skip_if_empty(),
                   optional_trailing("look", &S::look).skip_if_empty());
  }();
};

// Each option not given stays as it is.
struct SetTableOptions {
  std::uint32_t id = 0;
  std::optional<bool> header_row;
  std::optional<bool> totals_row;
  std::optional<bool> filter_button;
  friend bool operator==(const SetTableOptions&, const SetTableOptions&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetTableOptions;
    return members("SetTableOptions", required("id", &S::id),
                   optional_trailing("headerRow", &S::header_row).skip_if_empty(),
                   optional_trailing("totalsRow", &S::totals_row).skip_if_empty(),
                   optional_trailing("filterButton", &S::filter_button).skip_if_empty());
  }();
};

// The totals entry of the table column at sheet column `col`; not given
// removes it. The array form must still hold it (null for none).
struct SetTotalsFunction {
  std::uint32_t id = 0;
  std::uint32_t col = 0;
  std::optional<model_sheet::tables::TotalsCell> totals;
  friend bool operator==(const SetTotalsFunction&, const SetTotalsFunction&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetTotalsFunction;
    return members("SetTotalsFunction", required("id", &S::id), required("col", &S::col),
                   optional("totals", &S::totals).skip_if_empty());
  }();
};

struct ResizeTable {
  std::uint32_t id = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const ResizeTable&, const ResizeTable&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = ResizeTable;
    return members("ResizeTable", required("id", &R::id), required("r0", &R::r0), required("c0", &R::c0),
                   required("r1", &R::r1), required("c1", &R::c1));
  }();
};

// The table becomes plain cells, then each format is laid in order. Left
// out, "formats" is empty; null is refused.
struct ConvertToRange {
  std::uint32_t id = 0;
  std::vector<RangeFormat> formats;
  friend bool operator==(const ConvertToRange&, const ConvertToRange&) = default;
  static constexpr auto json = codec::json::members(
      "ConvertToRange", codec::json::required("id", &ConvertToRange::id),
      codec::json::defaulted("formats", &ConvertToRange::formats).skip_if_empty());
};

namespace detail {
// The one shape of the four table row and column kinds: the table, the sheet
// row or column where the edit starts, and how many lines.
template <class T>
constexpr auto table_lines_json(std::string_view name) {
  using namespace codec::json;
  return members(name, required("id", &T::id), required("at", &T::at), required("count", &T::count));
}
}  // namespace detail

struct InsertTableRows {
  std::uint32_t id = 0;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  friend bool operator==(const InsertTableRows&, const InsertTableRows&) = default;
  static constexpr auto json = detail::table_lines_json<InsertTableRows>("InsertTableRows");
};
struct DeleteTableRows {
  std::uint32_t id = 0;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  friend bool operator==(const DeleteTableRows&, const DeleteTableRows&) = default;
  static constexpr auto json = detail::table_lines_json<DeleteTableRows>("DeleteTableRows");
};
struct InsertTableCols {
  std::uint32_t id = 0;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  friend bool operator==(const InsertTableCols&, const InsertTableCols&) = default;
  static constexpr auto json = detail::table_lines_json<InsertTableCols>("InsertTableCols");
};
struct DeleteTableCols {
  std::uint32_t id = 0;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  friend bool operator==(const DeleteTableCols&, const DeleteTableCols&) = default;
  static constexpr auto json = detail::table_lines_json<DeleteTableCols>("DeleteTableCols");
};

// The filter of the table column at sheet column `col`; not given removes
// it. The array form must still hold it (null for none).
struct SetTableFilter {
  std::uint32_t id = 0;
  std::uint32_t col = 0;
  std::optional<model_sheet::sortfilter::Filter> filter;
  friend bool operator==(const SetTableFilter&, const SetTableFilter&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetTableFilter;
    return members("SetTableFilter", required("id", &S::id), required("col", &S::col),
                   optional("filter", &S::filter).skip_if_empty());
  }();
};

// Inverse-only: the column at position `index` of the table takes `name`,
// and every structured reference to it follows.
struct RenameTableColumn {
  std::uint32_t id = 0;
  std::uint32_t index = 0;
  std::string name;
  friend bool operator==(const RenameTableColumn&, const RenameTableColumn&) = default;
  static constexpr auto json = codec::json::members(
      "RenameTableColumn", codec::json::required("id", &RenameTableColumn::id),
      codec::json::required("index", &RenameTableColumn::index),
      codec::json::required("name", &RenameTableColumn::name));
};

// The workbook's custom table styles and default style, whole; tables of a
// renamed style follow the rename.
struct SetTableStyles {
  model_sheet::TableStyles styles;
  std::vector<StyleRename> renamed;
  friend bool operator==(const SetTableStyles&, const SetTableStyles&) = default;
  static constexpr auto json = codec::json::members(
      "SetTableStyles", codec::json::required("styles", &SetTableStyles::styles),
      codec::json::defaulted("renamed", &SetTableStyles::renamed).skip_if_empty());
};

// Inverse-only: a sheet's whole table list, stored as given. The list is a
// shared buffer, so an undo entry and the sheet it came from share it.
struct RestoreTables {
  std::uint32_t sheet = 0;
  model_sheet::tables::TableList tables;
  friend bool operator==(const RestoreTables&, const RestoreTables&) = default;
  static constexpr auto json =
      codec::json::members("RestoreTables", codec::json::required("sheet", &RestoreTables::sheet),
                           codec::json::required("tables", &RestoreTables::tables));
};

// Inverse-only: the cells r0..r1 × c0..c1 inserted (`insert`) or deleted,
// the cells below (`rows`) or right of them shifting inside the block's
// columns (rows), with no table refused or moved: the undo (and redo) of
// the cell shifts of the table commands, whose table lists are put back
// beside it. A request may not send it, as it moves cells under tables.
struct ShiftTableCells {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  bool insert = false;
  bool rows = false;
  friend bool operator==(const ShiftTableCells&, const ShiftTableCells&) = default;
  static constexpr auto json = codec::json::members(
      "ShiftTableCells", codec::json::required("sheet", &ShiftTableCells::sheet),
      codec::json::required("r0", &ShiftTableCells::r0), codec::json::required("c0", &ShiftTableCells::c0),
      codec::json::required("r1", &ShiftTableCells::r1), codec::json::required("c1", &ShiftTableCells::c1),
      codec::json::required("insert", &ShiftTableCells::insert), codec::json::required("rows", &ShiftTableCells::rows));
};

}  // namespace calc_core
