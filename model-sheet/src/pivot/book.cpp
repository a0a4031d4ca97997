// Rebuilding a pivot cache from a fresh read of its source while keeping
// what the user added to it: item order, groupings, calculated fields and
// calculated items, with maps that say where every old field and item went.
#include <algorithm>

#include "model_sheet/pivot/book.h"
#include "item_index.h"

namespace model_sheet::pivot {

namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return low(x) == low(y);
         });
}

}  // namespace

RebuiltCache rebuild_cache(const PivotCache& old, std::uint32_t id, PivotSource source,
                           std::vector<CacheField> fields, std::vector<Record> records) {
  const auto old_count = static_cast<std::uint32_t>(old.fields.size());
  PositionMap field_map(old_count);

  // Fresh source columns, each taking over the first old plain column of
  // its name.
  for (std::uint32_t i = 0; i < fields.size(); ++i) {
    CacheField& fresh = fields[i];
    for (std::uint32_t j = 0; j < old_count; ++j) {
      const CacheField& was = old.fields[j];
      if (field_map[j] || !was.is_source(j) || !ascii_equal_ignoring_case(was.name, fresh.name)) continue;
      field_map[j] = i;
      fresh.shared_items = was.shared_items;
      if (was.group) {
        fresh.group = was.group;
        fresh.group->base = i;
      }
      break;
    }
  }
  // Derived fields: calculated ones always, grouped ones while their base
  // survives.
  for (std::uint32_t j = 0; j < old_count; ++j) {
    const CacheField& was = old.fields[j];
    if (was.is_source(j)) continue;
    CacheField copy = was;
    if (copy.group) {
      const std::uint32_t base = copy.group->base;
      if (base >= old_count || !field_map[base]) continue;
      copy.group->base = *field_map[base];
    }
    field_map[j] = static_cast<std::uint32_t>(fields.size());
    fields.push_back(std::move(copy));
  }

  for (Record& r : records) r.resize(fields.size());

  RebuiltCache out;
  PivotCache& cache = out.cache;
  cache.id = id;
  cache.source = std::move(source);
  cache.fields = std::move(fields);
  cache.records = std::move(records);
  cache.refresh_on_load = old.refresh_on_load;
  cache.stale = false;
  for (const CalculatedItem& ci : old.calculated_items) {
    if (ci.field >= old_count || !field_map[ci.field]) continue;
    CalculatedItem kept = ci;
    kept.field = *field_map[ci.field];
    cache.calculated_items.push_back(std::move(kept));
  }
  cache.normalize();
  cache.regroup();

  out.item_maps.reserve(old_count);
  for (std::uint32_t j = 0; j < old_count; ++j) {
    const auto& old_items = *old.fields[j].shared_items;
    PositionMap map(old_items.size());
    if (field_map[j]) {
      // The first new item of each key, in a flat table over the new list:
      // a field of a million distinct numbers builds no node per item.
      const auto& items = *cache.fields[*field_map[j]].shared_items;
      const auto at = [&items](std::uint32_t p) -> const Item& { return items[p]; };
      ItemIndex first(items.size());
      for (std::uint32_t k = 0; k < items.size(); ++k) first.put(items[k], item_hash(items[k]), k, false, at);
      for (std::size_t k = 0; k < old_items.size(); ++k)
        if (const std::uint32_t p = first.find(old_items[k], item_hash(old_items[k]), at); p != kNoItem) map[k] = p;
    }
    out.item_maps.push_back(std::move(map));
  }
  out.field_map = std::move(field_map);
  return out;
}

}  // namespace model_sheet::pivot
