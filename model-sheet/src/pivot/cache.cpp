// Pivot caches: mapping records to item positions, the canonical form of a
// cache, removing a field and rebuilding the items of number and date
// groupings.
#include "model_sheet/pivot/cache.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "engine_formula/numfmt/code.h"

namespace model_sheet::pivot {

std::string CacheField::item_label(std::uint32_t item) const {
  if (item >= shared_items->size()) return {};
  return (*shared_items)[item].label(number_format ? std::optional<std::string_view>(*number_format)
                                                   : std::nullopt);
}

bool CacheField::is_source(std::uint32_t own) const noexcept {
  return !formula && (!group || group->base == own);
}

PivotSource PivotSource::range(std::string sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                               std::uint32_t c1) {
  return Range{std::move(sheet), std::min(r0, r1), std::min(c0, c1), std::max(r0, r1), std::max(c0, c1)};
}

std::vector<std::uint32_t> PivotCache::record_items(std::uint32_t field) const {
  const std::vector<Record>& recs = *records;
  std::vector<std::uint32_t> out(recs.size(), kNoItem);

  // Item groupings read the entries of their base field through their maps;
  // follow them down to the field that reads the records. A chain longer
  // than the field list has come round in a cycle: no items then.
  std::vector<const std::vector<std::uint32_t>*> maps;
  std::uint32_t f = field;
  for (;;) {
    if (f >= fields.size() || fields[f].formula) return out;
    const CacheField& cf = fields[f];
    if (!cf.group) break;
    const auto* items = std::get_if<GroupKind::Items>(&cf.group->kind);
    if (!items) break;
    if (cf.group->base == f || maps.size() >= fields.size()) return out;
    maps.push_back(&items->map);
    f = cf.group->base;
  }

  const CacheField& cf = fields[f];
  const std::vector<Item>& shared = *cf.shared_items;
  if (!cf.group) {
    ItemKeyMap<std::uint32_t> pos;
    pos.reserve(shared.size());
    // Of two items with one key, the later position wins.
    for (std::uint32_t i = 0; i < shared.size(); ++i) pos.insert_or_assign(ItemKey::of(shared[i]), i);
    for (std::size_t r = 0; r < recs.size(); ++r) {
      if (recs[r].size() <= f) continue;
      const auto it = pos.find(recs[r][f]);
      if (it != pos.end()) out[r] = it->second;
    }
  } else {
    const std::uint32_t base = cf.group->base;
    const Item blank;
    for (std::size_t r = 0; r < recs.size(); ++r) {
      const Item& v = recs[r].size() > base ? recs[r][base] : blank;
      out[r] = group::range_index(cf.group->kind, v, shared);
    }
  }

  if (maps.empty()) return out;
  for (auto m = maps.rbegin(); m != maps.rend(); ++m) {
    const std::vector<std::uint32_t>& map = **m;
    for (std::uint32_t& e : out) e = e < map.size() ? map[e] : kNoItem;
  }
  // A map read from a file may point past the grouped field's items.
  const std::size_t own = fields[field].shared_items->size();
  for (std::uint32_t& e : out) {
    if (e >= own) e = kNoItem;
  }
  return out;
}

const CalculatedItem* PivotCache::calculated_item(std::uint32_t field, std::uint32_t item) const noexcept {
  for (const CalculatedItem& c : calculated_items) {
    if (c.field == field && c.item == item) return &c;
  }
  return nullptr;
}

namespace {

// What one pass over the records learns of one source field.
struct FieldScan {
  std::uint32_t field = 0;
  bool grouped = false;
  ItemKeyMap<char> seen;
  std::vector<Item> added;
  bool number = false, text = false, other = false, blank = false;
};

FieldKind kind_of(const FieldScan& s, const CacheField& f) {
  if (s.number) {
    if (s.text || s.other) return FieldKind::Mixed;
    if (f.number_format && engine_formula::numfmt::is_date_code(*f.number_format)) return FieldKind::Date;
    return FieldKind::Number;
  }
  return s.other ? FieldKind::Mixed : FieldKind::Text;
}

}  // namespace

void PivotCache::normalize() {
  const std::size_t nf = fields.size();

  // New values of source fields, kinds and blanks, in one pass over the records.
  std::vector<FieldScan> scans;
  for (std::uint32_t i = 0; i < nf; ++i) {
    if (!fields[i].is_source(i)) continue;
    FieldScan s;
    s.field = i;
    s.grouped = fields[i].group.has_value();
    if (!s.grouped) {
      const std::vector<Item>& shared = *fields[i].shared_items;
      s.seen.reserve(shared.size());
      for (const Item& it : shared) s.seen.emplace(ItemKey::of(it), 0);
    }
    scans.push_back(std::move(s));
  }
  // A record too short for a field reads as the blank it is padded with
  // below, so that a second pass finds nothing new.
  const Item padding;
  const std::vector<Record>& recs = *records;
  for (const Record& rec : recs) {
    for (FieldScan& s : scans) {
      const Item& it = rec.size() > s.field ? rec[s.field] : padding;
      switch (it.index()) {
        case 0: s.blank = true; break;
        case 1: s.number = true; break;
        case 2: s.text = true; break;
        default: s.other = true; break;
      }
      if (!s.grouped && s.seen.find(it) == s.seen.end()) {
        s.seen.emplace(ItemKey::of(it), 0);
        s.added.push_back(it);
      }
    }
  }
  for (FieldScan& s : scans) {
    CacheField& f = fields[s.field];
    if (!s.added.empty()) {
      std::vector<Item>& shared = f.shared_items.edit();
      shared.insert(shared.end(), std::make_move_iterator(s.added.begin()), std::make_move_iterator(s.added.end()));
    }
    if (!recs.empty()) {
      f.contains_blank = s.blank;
      f.kind = kind_of(s, f);
    }
  }

  // One item per field in every record; shared records are copied only
  // when some record needs it.
  if (std::any_of(recs.begin(), recs.end(), [nf](const Record& r) { return r.size() != nf; })) {
    for (Record& r : records.edit()) r.resize(nf);
  }

  // Item groupings take in the base items that came after the grouping: a
  // base item stands for itself unless an item of its key is there already.
  for (std::uint32_t i = 0; i < nf; ++i) {
    if (!fields[i].group) continue;
    auto* items = std::get_if<GroupKind::Items>(&fields[i].group->kind);
    if (!items) continue;
    const std::uint32_t b = fields[i].group->base;
    if (b >= nf) continue;
    const std::size_t nb = fields[b].shared_items->size();
    if (nb <= items->map.size()) continue;
    ItemKeyMap<std::uint32_t> own;
    const std::vector<Item>& mine = *fields[i].shared_items;
    own.reserve(mine.size());
    // The first item of a key is the one a search would find.
    for (std::uint32_t k = 0; k < mine.size(); ++k) own.emplace(ItemKey::of(mine[k]), k);
    for (std::size_t k = items->map.size(); k < nb; ++k) {
      Item base_item = (*fields[b].shared_items)[k];
      const auto it = own.find(base_item);
      if (it != own.end()) {
        items->map.push_back(it->second);
        continue;
      }
      std::vector<Item>& shared = fields[i].shared_items.edit();
      const auto pos = static_cast<std::uint32_t>(shared.size());
      own.emplace(ItemKey::of(base_item), pos);
      shared.push_back(std::move(base_item));
      items->map.push_back(pos);
    }
  }
}

std::vector<std::optional<std::uint32_t>> PivotCache::remove_field(std::uint32_t index) {
  std::vector<std::optional<std::uint32_t>> map(fields.size());
  for (std::uint32_t p = 0; p < fields.size(); ++p) {
    if (p < index) map[p] = p;
    else if (p > index) map[p] = p - 1;
  }
  if (index >= fields.size()) return map;
  fields.erase(fields.begin() + index);
  const std::vector<Record>& recs = *records;
  if (std::any_of(recs.begin(), recs.end(), [index](const Record& r) { return r.size() > index; })) {
    for (Record& r : records.edit()) {
      if (r.size() > index) r.erase(r.begin() + index);
    }
  }
  for (CacheField& f : fields) {
    if (f.group && f.group->base < map.size() && map[f.group->base]) f.group->base = *map[f.group->base];
  }
  std::erase_if(calculated_items, [index](const CalculatedItem& c) { return c.field == index; });
  for (CalculatedItem& c : calculated_items) {
    if (c.field < map.size() && map[c.field]) c.field = *map[c.field];
  }
  return map;
}

void PivotCache::regroup() {
  for (CacheField& f : fields) {
    if (!f.group || std::holds_alternative<GroupKind::Items>(f.group->kind)) continue;
    FieldGroup g = *f.group;
    if (const auto bounds = group::number_bounds(*this, g.base)) {
      std::visit(
          [&](auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (!std::is_same_v<K, GroupKind::Items>) {
              if (k.auto_start) {
                k.start = bounds->first;
                if constexpr (std::is_same_v<K, GroupKind::Date>) k.start = std::floor(k.start);
              }
              if (k.auto_end) k.end = bounds->second;
            }
          },
          static_cast<GroupKind::variant&>(g.kind));
    }
    f.shared_items = group::items_for(g.kind, *this, g.base);
    f.group = std::move(g);
  }
}

}  // namespace model_sheet::pivot
