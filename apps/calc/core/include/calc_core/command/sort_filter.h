// Commands that sort a range and set, clear and reapply a sheet's AutoFilter
// (kinds 27 to 32). Keys and filters are the sort and filter model's records.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "calc_core/command/rect.h"
#include "codec/json/record.h"
#include "model_sheet/sortfilter/filter.h"
#include "model_sheet/sortfilter/sort_state.h"

namespace calc_core {

using model_sheet::SortKey;

// Sorts the rectangle by `keys`; with `columns` the columns are reordered
// and each key's `col` names a row.
struct SortRange {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  std::vector<SortKey> keys;
  bool has_header = false;
  bool case_sensitive = false;
  bool columns = false;
  friend bool operator==(const SortRange&, const SortRange&) = default;
  // More keys than a sort takes are refused as the request is read, with
  // the bound named.
  static codec::json::Status validate(const SortRange& r);
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SortRange;
    return members("SortRange", required("sheet", &S::sheet), required("r0", &S::r0),
                   required("c0", &S::c0), required("r1", &S::r1), required("c1", &S::c1),
                   required("keys", &S::keys), required("hasHeader", &S::has_header),
                   required("caseSensitive", &S::case_sensitive),
                   defaulted("columns", &S::columns).skip_if_default());
  }();
};

// Sorts the block of data around (row, col) by that column.
struct SortSheetByColumn {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool ascending = true;
  friend bool operator==(const SortSheetByColumn&, const SortSheetByColumn&) = default;
  static constexpr auto json = codec::json::members(
      "SortSheetByColumn", codec::json::required("sheet", &SortSheetByColumn::sheet),
      codec::json::required("row", &SortSheetByColumn::row),
      codec::json::required("col", &SortSheetByColumn::col),
      codec::json::required("ascending", &SortSheetByColumn::ascending));
};

// A new AutoFilter over `range`, or none to remove the sheet's.
struct SetAutoFilter {
  std::uint32_t sheet = 0;
  std::optional<Rect> range;
  friend bool operator==(const SetAutoFilter&, const SetAutoFilter&) = default;
  static constexpr auto json = codec::json::members(
      "SetAutoFilter", codec::json::required("sheet", &SetAutoFilter::sheet),
      codec::json::optional("range", &SetAutoFilter::range).skip_if_empty());
};

// The filter of one AutoFilter column, or none to remove it.
struct SetFilterColumn {
  std::uint32_t sheet = 0;
  std::uint32_t col = 0;
  std::optional<model_sheet::sortfilter::Filter> filter;
  friend bool operator==(const SetFilterColumn&, const SetFilterColumn&) = default;
  static constexpr auto json = codec::json::members(
      "SetFilterColumn", codec::json::required("sheet", &SetFilterColumn::sheet),
      codec::json::required("col", &SetFilterColumn::col),
      codec::json::optional("filter", &SetFilterColumn::filter).skip_if_empty());
};

struct ClearFilters {
  std::uint32_t sheet = 0;
  friend bool operator==(const ClearFilters&, const ClearFilters&) = default;
  static constexpr auto json =
      codec::json::members("ClearFilters", codec::json::required("sheet", &ClearFilters::sheet));
};

struct ReapplyFilter {
  std::uint32_t sheet = 0;
  friend bool operator==(const ReapplyFilter&, const ReapplyFilter&) = default;
  static constexpr auto json =
      codec::json::members("ReapplyFilter", codec::json::required("sheet", &ReapplyFilter::sheet));
};

}  // namespace calc_core
