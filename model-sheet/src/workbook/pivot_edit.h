// Installing a changed pivot cache (private to the grouping and calculated
// field units): the pivot tables on it follow its maps, the one asked on is
// adjusted, all are validated and rendered, and a failure puts the cache and
// the pivot lists back.
#pragma once

#include <cstdint>
#include <expected>
#include <utility>

#include "model_sheet/workbook/workbook.h"
#include "pivot/cache_edit.h"

namespace model_sheet::pivots {

// The checks every structural change of a pivot table's cache opens with:
// the pivot table ("unknown pivot table {id}"), its cache ("no cache") and
// neither of them read-only ("this pivot table is read-only"). The table's
// sheet, the table and a copy of the cache.
struct EditTarget {
  SheetId sheet;
  const PivotTable* table = nullptr;
  PivotCache cache;
};
[[nodiscard]] std::expected<EditTarget, Error> edit_target(const Workbook& wb, std::uint32_t id);

// Puts `edit.cache` in the place of the workbook's cache with its id and
// brings every pivot table on it along (`pivot` is the one asked on),
// through `Workbook::replace_pivot_cache(_with)`.
[[nodiscard]] std::expected<Recalc, Error> install(Workbook& wb, std::uint32_t pivot, pivot::CacheEdit edit);

}  // namespace model_sheet::pivots
