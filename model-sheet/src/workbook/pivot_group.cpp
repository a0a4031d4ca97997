// Grouping and ungrouping fields of pivot tables on the workbook; a changed
// cache is installed through the workbook's cache replacement.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "workbook/pivot_edit.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

namespace pivots {

std::expected<EditTarget, Error> edit_target(const Workbook& wb, std::uint32_t id) {
  auto place = wb.locate_pivot(id);
  if (!place) return std::unexpected(place.error());
  const PivotTable& table = wb.sheet_data(place->first).pivots[place->second];
  const PivotCache* cache = wb.pivot_cache(table.cache_id);
  if (!cache) return std::unexpected(invalid("no cache"));
  if (cache->raw || table.raw) return std::unexpected(invalid("this pivot table is read-only"));
  return EditTarget{place->first, &table, *cache};
}

std::expected<Recalc, Error> install(Workbook& wb, std::uint32_t pivot, pivot::CacheEdit edit) {
  // One frame replaces a cache for every kind of edit: the grouping and
  // calculated-field rules hand theirs to the workbook's cache replacement.
  if (edit.item_maps)
    return wb.replace_pivot_cache_with(pivot, std::move(edit.cache), std::move(edit.field_map),
                                       std::move(*edit.item_maps), edit.adjust);
  return wb.replace_pivot_cache(pivot, std::move(edit.cache), std::move(edit.field_map), std::move(edit.rebuilt),
                                edit.adjust);
}

}  // namespace pivots

std::expected<Recalc, Error> Workbook::group_pivot_field(std::uint32_t id, std::uint32_t field,
                                                         const pivot::GroupSpec& spec) {
  auto target = pivots::edit_target(*this, id);
  if (!target) return std::unexpected(target.error());
  const std::size_t nf = target->cache.fields.size();
  if (field >= nf) return std::unexpected(pivots::invalid(fmt::format("no field {}", field)));
  if (target->cache.fields[field].formula)
    return std::unexpected(pivots::invalid("a calculated field cannot be grouped"));
  if (const auto* items = std::get_if<pivot::GroupSpec::Items>(&spec))
    return group_items(target->sheet, id, std::move(target->cache), field, items->items);
  auto edit = std::holds_alternative<pivot::GroupSpec::Date>(spec)
                  ? pivot::group::by_dates(std::move(target->cache), field, std::get<pivot::GroupSpec::Date>(spec))
                  : pivot::group::by_numbers(std::move(target->cache), field,
                                             std::get<pivot::GroupSpec::Number>(spec));
  if (!edit) return std::unexpected(edit.error());
  return pivots::install(*this, id, std::move(*edit));
}

std::expected<Recalc, Error> Workbook::group_items(SheetId sheet, std::uint32_t id, PivotCache cache,
                                                   std::uint32_t field, std::span<const std::uint32_t> items) {
  const auto& list = sheet_data(sheet).pivots;
  const auto table = std::ranges::find(list, id, &PivotTable::id);
  if (table == list.end()) return std::unexpected(Error::with_id(Error::Kind::UnknownPivot, id));
  if (field >= cache.fields.size()) return std::unexpected(pivots::invalid(fmt::format("no field {}", field)));
  auto edit = pivot::group::items(std::move(cache), *table, field, items);
  if (!edit) return std::unexpected(edit.error());
  return pivots::install(*this, id, std::move(*edit));
}

std::expected<Recalc, Error> Workbook::ungroup_pivot_field(std::uint32_t id, std::uint32_t field,
                                                           const std::optional<std::vector<std::uint32_t>>& groups) {
  auto target = pivots::edit_target(*this, id);
  if (!target) return std::unexpected(target.error());
  auto edit = pivot::group::ungroup(std::move(target->cache), field, groups);
  if (!edit) return std::unexpected(edit.error());
  return pivots::install(*this, id, std::move(*edit));
}

}  // namespace model_sheet
