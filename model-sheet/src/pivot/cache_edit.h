// Structural changes to a copy of a pivot cache (private): grouping and
// ungrouping fields, calculated fields and items. Each rule checks its
// request, changes the copy and says how the pivot tables on the cache
// follow; the workbook installs the result or drops it, so a refusal here
// changes nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/group.h"
#include "model_sheet/pivot/table.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::pivot {

// A changed cache and how the pivot tables on it follow.
struct CacheEdit {
  PivotCache cache;
  // One entry per field of the cache before the change.
  PositionMap field_map;
  // Fields (new positions) whose items were rebuilt: old item positions of
  // them mean nothing any more.
  std::vector<std::uint32_t> rebuilt;
  // Item maps given by the rule (one per old field) instead of the ones
  // made from `field_map` and `rebuilt`.
  std::optional<std::vector<PositionMap>> item_maps;
  // Run once on the pivot table the change was asked on, after renumbering.
  std::function<void(PivotTable&)> adjust;
};

// "invalid pivot table: {text}".
Error invalid_pivot(std::string text);

namespace group {

// Number ranges on field `field` (an existing, non-calculated field).
[[nodiscard]] std::expected<CacheEdit, Error> by_numbers(PivotCache cache, std::uint32_t field,
                                                         const GroupSpec::Number& spec);
// Calendar levels on field `field`; the coarser levels as new fields, put
// before the field on `table`'s axis.
[[nodiscard]] std::expected<CacheEdit, Error> by_dates(PivotCache cache, std::uint32_t field,
                                                       const GroupSpec::Date& spec);
// The chosen items of `field` into a new group of its item-group field, as
// `table` (the pivot table asked on) shows them.
[[nodiscard]] std::expected<CacheEdit, Error> items(PivotCache cache, const PivotTable& table, std::uint32_t field,
                                                    std::span<const std::uint32_t> chosen);
// Removes the field's grouping; with `groups`, an item grouping only
// dissolves those of its group items.
[[nodiscard]] std::expected<CacheEdit, Error> ungroup(PivotCache cache, std::uint32_t field,
                                                      const std::optional<std::vector<std::uint32_t>>& groups);

}  // namespace group

namespace calc {

// The formula text as stored: white space trimmed, then every leading "=".
std::string stored_formula(std::string_view text);

// Adds, changes or removes a calculated field (see
// Workbook::set_calculated_field).
[[nodiscard]] std::expected<CacheEdit, Error> field_edit(PivotCache cache, std::optional<std::uint32_t> field,
                                                         std::string_view name,
                                                         const std::optional<std::string>& formula);
// Adds, changes or removes a calculated item of field `field`.
[[nodiscard]] std::expected<CacheEdit, Error> item_edit(PivotCache cache, std::uint32_t field,
                                                        std::optional<std::uint32_t> item, std::string_view name,
                                                        const std::optional<std::string>& formula);

}  // namespace calc

}  // namespace model_sheet::pivot
