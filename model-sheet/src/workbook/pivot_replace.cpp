// Replacing a pivot cache by a changed copy of itself (grouping, ungrouping,
// calculated fields and items): every pivot table on it follows the new
// numbering, the invoking one takes the caller's further change, all are
// checked and rendered, and on any refusal the old cache and the affected
// sheets' pivot lists come back.
#include <algorithm>
#include <map>
#include <utility>

#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

std::expected<Recalc, Error> Workbook::replace_pivot_cache(std::uint32_t pivot, PivotCache cache,
                                                           pivot::PositionMap field_map,
                                                           std::vector<std::uint32_t> rebuilt,
                                                           const PivotAdjust& adjust) {
  const PivotCache* old = pivot_cache(cache.id);
  if (!old) return std::unexpected(pivots::invalid("no cache"));
  // Old items keep their numbers in every surviving field whose items were
  // not rebuilt; a gone or rebuilt field's items all map to none.
  std::vector<pivot::PositionMap> item_maps;
  item_maps.reserve(old->fields.size());
  for (std::size_t i = 0; i < old->fields.size(); ++i) {
    const auto n = static_cast<std::uint32_t>(old->fields[i].shared_items->size());
    const std::optional<std::uint32_t> to = i < field_map.size() ? field_map[i] : std::nullopt;
    pivot::PositionMap map(n);
    if (to && std::ranges::find(rebuilt, *to) == rebuilt.end())
      for (std::uint32_t k = 0; k < n; ++k) map[k] = k;
    item_maps.push_back(std::move(map));
  }
  return replace_pivot_cache_with(pivot, std::move(cache), std::move(field_map), std::move(item_maps), adjust);
}

std::expected<Recalc, Error> Workbook::replace_pivot_cache_with(std::uint32_t pivot, PivotCache cache,
                                                                pivot::PositionMap field_map,
                                                                std::vector<pivot::PositionMap> item_maps,
                                                                const PivotAdjust& adjust) {
  const std::uint32_t cache_id = cache.id;
  const auto at = std::ranges::find(pivot_caches, cache_id, &PivotCache::id);
  if (at == pivot_caches.end()) return std::unexpected(pivots::invalid("no cache"));
  const auto index = static_cast<std::size_t>(at - pivot_caches.begin());

  std::vector<std::pair<SheetId, std::uint32_t>> users;
  for (SheetId sheet : pivots::live_sheets(*this))
    for (const PivotTable& t : sheet_data(sheet).pivots)
      if (t.cache_id == cache_id) users.emplace_back(sheet, t.id);
  std::map<SheetId, std::vector<PivotTable>> saved;  // ascending sheet id
  for (const auto& [sheet, id] : users) saved.try_emplace(sheet, sheet_data(sheet).pivots);

  // The old cache is the rollback copy; records are shared storage, so
  // keeping it costs the field lists only.
  PivotCache rollback = std::exchange(pivot_caches[index], std::move(cache));
  const auto put_back = [&] {
    pivot_caches[index] = std::move(rollback);
    for (auto& [sheet, list] : saved)
      if (auto data = sheet_data_mut(sheet)) (*data)->pivots = std::move(list);
  };

  bool adjusted = false;
  for (const auto& [sheet, id] : users) {
    if (!engine.sheet_name(sheet)) continue;
    auto data = sheet_data_mut(sheet);
    if (!data) continue;
    const auto t = std::ranges::find((*data)->pivots, id, &PivotTable::id);
    if (t == (*data)->pivots.end()) continue;
    t->remap_fields(field_map, item_maps);
    if (id == pivot && adjust && !adjusted) {
      adjust(*t);
      adjusted = true;
    }
  }

  const PivotCache& now = pivot_caches[index];
  for (const auto& [sheet, id] : users) {
    const auto& list = sheet_data(sheet).pivots;
    const auto t = std::ranges::find(list, id, &PivotTable::id);
    if (t == list.end()) continue;
    if (auto ok = t->validate(now); !ok) {
      put_back();
      return std::unexpected(std::move(ok.error()));
    }
  }

  auto done = render_pivots(users);
  if (!done) put_back();
  return done;
}

}  // namespace model_sheet
