// Refreshing pivot caches from their sources and pointing a pivot table at
// another source: read, rebuild, renumber the pivot tables, render, and put
// caches and definitions back when the render is refused.
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "model_sheet/pivot/book.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

// Rebuilds one cache from its current source cells and carries its pivot tables along. The source
// is read before anything is changed, so a read error returns with the workbook untouched; after
// the swap, only a refused render needs undoing.
std::expected<Recalc, Error> Workbook::refresh_cache(std::uint32_t cache_id) {
  const auto at = std::ranges::find(pivot_caches, cache_id, &PivotCache::id);
  if (at == pivot_caches.end()) return std::unexpected(pivots::invalid("no cache " + std::to_string(cache_id)));
  if (at->raw) return std::unexpected(pivots::invalid("this pivot cache is read-only"));
  const auto index = static_cast<std::size_t>(at - pivot_caches.begin());
  auto read = read_pivot_source(at->source);
  if (!read) return std::unexpected(read.error());
  auto rebuilt = pivot::rebuild_cache(*at, cache_id, at->source, std::move(read->first), std::move(read->second));

  // Tables are noted as sheet and id pairs, not pointers, and looked up again when they are
  // changed.
  std::vector<std::pair<SheetId, std::uint32_t>> users;
  std::map<std::uint32_t, std::vector<PivotTable>> saved;  // by sheet id
  for (SheetId sheet : pivots::live_sheets(*this))
    for (const PivotTable& t : sheet_data(sheet).pivots)
      if (t.cache_id == cache_id) {
        users.emplace_back(sheet, t.id);
        // try_emplace keeps the first copy, so a sheet with two tables on this cache has its whole
        // list saved once.
        saved.try_emplace(sheet.id, sheet_data(sheet).pivots);
      }

  // The exchange installs the new cache and keeps the previous one in hand for the rollback.
  PivotCache old = std::exchange(pivot_caches[index], std::move(rebuilt.cache));
  for (const auto& [sheet, id] : users) {
    auto data = sheet_data_mut(sheet);
    if (!data) continue;
    for (PivotTable& t : (*data)->pivots)
      if (t.id == id) t.remap_fields(rebuilt.field_map, rebuilt.item_maps);
  }
  auto done = render_pivots(users);
  if (!done) {
    // Putting back whole lists undoes the renumbering without having to invert the field and item
    // maps.
    pivot_caches[index] = std::move(old);
    for (auto& [sheet, list] : saved)
      if (auto data = sheet_data_mut(SheetId{sheet})) (*data)->pivots = std::move(list);
  }
  return done;
}

std::expected<Recalc, Error> Workbook::refresh_pivot(std::uint32_t id) {
  auto place = locate_pivot(id);
  if (!place) return std::unexpected(place.error());
  return refresh_cache(sheet_data(place->first).pivots[place->second].cache_id);
}

std::expected<Recalc, Error> Workbook::change_pivot_source(std::uint32_t id, const pivot::PivotSource& source) {
  auto place = locate_pivot(id);
  if (!place) return std::unexpected(place.error());
  const auto [sheet, pos] = *place;
  // A copy, not a reference: the table in the sheet is changed below, while the old cache id and
  // the rollback both need its earlier state.
  const PivotTable before = sheet_data(sheet).pivots[pos];
  const PivotCache* old = pivot_cache(before.cache_id);
  if (!old) return std::unexpected(pivots::invalid("no cache"));
  if (old->raw) return std::unexpected(pivots::invalid("this pivot cache is read-only"));
  auto read = read_pivot_source(source);
  if (!read) return std::unexpected(read.error());

  // The whole list is saved because this change both appends a cache and may erase one.
  std::vector<PivotCache> saved = pivot_caches;
  const std::uint32_t fresh = next_pivot_cache_id();
  // This must come before the push_back, which may reallocate the list and leave `old` dangling.
  auto rebuilt = pivot::rebuild_cache(*old, fresh, source, std::move(read->first), std::move(read->second));
  rebuilt.cache.refresh_on_load = false;
  pivot_caches.push_back(std::move(rebuilt.cache));

  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  PivotTable& table = (*data)->pivots[pos];
  table.cache_id = fresh;
  table.remap_fields(rebuilt.field_map, rebuilt.item_maps);

  // Counted only after the table has taken its new cache id, or it would count as a user itself.
  // If two tables share cache 3 and one moves away, cache 3 stays for the other; if the mover was
  // alone on it, cache 3 is erased.
  const std::uint32_t old_id = before.cache_id;
  const auto sheets = pivots::live_sheets(*this);
  const bool still_used = std::ranges::any_of(sheets, [&](SheetId s) {
    return std::ranges::any_of(sheet_data(s).pivots, [&](const PivotTable& t) { return t.cache_id == old_id; });
  });
  if (!still_used) std::erase_if(pivot_caches, [&](const PivotCache& c) { return c.id == old_id; });

  const std::pair<SheetId, std::uint32_t> one{sheet, id};
  auto done = render_pivots(std::span(&one, 1));
  if (!done) {
    pivot_caches = std::move(saved);
    // One table is enough here, since no other was renumbered.
    if (auto again = sheet_data_mut(sheet)) (*again)->pivots[pos] = before;
  }
  return done;
}

}  // namespace model_sheet
