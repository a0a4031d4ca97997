// Pivot caches: mapping records to item positions, the canonical form of a
// cache, removing a field and rebuilding the items of number and date
// groupings.
#include "model_sheet/pivot/cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <type_traits>
#include <utility>

#include "codec/utf8.h"
#include "engine_formula/numfmt/code.h"
#include "group_index.h"
#include "item_index.h"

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

RawPivotXml RawPivotXml::from_bytes(std::string reason, std::string_view xml,
                                    std::optional<std::string_view> records, bool& repaired) {
  repaired = false;
  auto text = [&](std::string_view bytes) {
    if (codec::utf8::is_valid(bytes)) return std::string(bytes);
    repaired = true;
    std::string out;
    out.reserve(bytes.size() + 16);
    codec::utf8::append_valid(out, bytes);
    return out;
  };
  RawPivotXml raw;
  raw.reason = text(reason);
  raw.xml = text(xml);
  if (records) raw.records = text(*records);
  return raw;
}

namespace {

// Each record is a list of its own, so a pass over the records waits on
// memory: ask for the item of a record some way ahead.
constexpr std::size_t kBatch = 32;

// The table of date items met by record_items: 4,096 serials.
constexpr unsigned kDateMemoBits = 12;
constexpr std::size_t kDateMemo = std::size_t{1} << kDateMemoBits;

inline void prefetch_ahead(const std::vector<Record>& recs, std::size_t r, std::uint32_t field) {
  constexpr std::size_t kAhead = 16;
  if (r + kAhead < recs.size() && recs[r + kAhead].size() > field) __builtin_prefetch(&recs[r + kAhead][field]);
}

}  // namespace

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
    const auto at = [&shared](std::uint32_t p) -> const Item& { return shared[p]; };
    ItemIndex index(shared.size());
    // Of two items with one key, the later position wins.
    for (std::uint32_t i = 0; i < shared.size(); ++i) index.put(shared[i], item_hash(shared[i]), i, true, at);
    // In batches: hash a run of records and ask for their slots, then look
    // them up, so that the waits on memory overlap.
    std::array<std::uint64_t, kBatch> hashes{};
    for (std::size_t first = 0; first < recs.size(); first += kBatch) {
      const std::size_t n = std::min(kBatch, recs.size() - first);
      for (std::size_t j = 0; j < n; ++j) {
        prefetch_ahead(recs, first + j, f);
        const Record& rec = recs[first + j];
        if (rec.size() <= f) continue;
        hashes[j] = item_hash(rec[f]);
        index.prefetch(hashes[j]);
      }
      for (std::size_t j = 0; j < n; ++j) {
        if (recs[first + j].size() <= f) continue;
        const std::uint32_t p = index.first_pos(hashes[j]);
        if (p != kNoItem) __builtin_prefetch(&shared[p]);
      }
      for (std::size_t j = 0; j < n; ++j) {
        const Record& rec = recs[first + j];
        if (rec.size() > f) out[first + j] = index.find(rec[f], hashes[j], at);
      }
    }
  } else {
    const std::uint32_t base = cf.group->base;
    const Item blank;
    const group::RangeIndexer indexer(cf.group->kind, shared);
    if (std::holds_alternative<GroupKind::Date>(cf.group->kind)) {
      // A date's group item takes its calendar date, and a column of dates
      // holds few distinct serials: remember the item of each serial met, in
      // a small table by the number's bits.
      constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // a NaN: never an item's bits
      std::vector<std::pair<std::uint64_t, std::uint32_t>> known(kDateMemo, {kEmpty, 0});
      for (std::size_t r = 0; r < recs.size(); ++r) {
        prefetch_ahead(recs, r, base);
        const Item& v = recs[r].size() > base ? recs[r][base] : blank;
        const double* x = v.if_number();
        if (!x) {
          out[r] = indexer.index(v);
          continue;
        }
        const auto bits = std::bit_cast<std::uint64_t>(*x);
        auto& slot = known[(bits * 0x9e3779b97f4a7c15ull) >> (64 - kDateMemoBits)];
        if (slot.first != bits || bits == kEmpty) slot = {bits, indexer.index(v)};
        out[r] = slot.second;
      }
    } else {
      for (std::size_t r = 0; r < recs.size(); ++r) {
        prefetch_ahead(recs, r, base);
        const Item& v = recs[r].size() > base ? recs[r][base] : blank;
        out[r] = indexer.index(v);
      }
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
  // The field's items so far: its shared items, then those added.
  const std::vector<Item>* shared = nullptr;
  std::vector<Item> added;
  ItemIndex seen;
  bool number = false, text = false, other = false, blank = false;

  const Item& at(std::uint32_t p) const { return p < shared->size() ? (*shared)[p] : added[p - shared->size()]; }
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
  scans.reserve(nf);
  for (std::uint32_t i = 0; i < nf; ++i) {
    if (!fields[i].is_source(i)) continue;
    FieldScan s;
    s.field = i;
    s.grouped = fields[i].group.has_value();
    s.shared = &*fields[i].shared_items;
    scans.push_back(std::move(s));
    FieldScan& t = scans.back();
    if (!t.grouped) {
      const auto at = [&t](std::uint32_t p) -> const Item& { return t.at(p); };
      for (std::uint32_t k = 0; k < t.shared->size(); ++k) {
        t.seen.put((*t.shared)[k], item_hash((*t.shared)[k]), k, false, at);
      }
    }
  }
  // A record too short for a field reads as the blank it is padded with
  // below, so that a second pass finds nothing new.
  const Item padding;
  const std::vector<Record>& recs = *records;
  // In batches of records, field by field: hash and ask for the slots
  // first, then look up, so that the waits on memory overlap. Within a
  // field the records keep their order, so first-seen order is kept.
  std::array<std::uint64_t, kBatch> hashes{};
  for (std::size_t first = 0; first < recs.size(); first += kBatch) {
    const std::size_t n = std::min(kBatch, recs.size() - first);
    for (FieldScan& s : scans) {
      for (std::size_t j = 0; j < n; ++j) {
        const Record& rec = recs[first + j];
        if (&s == &scans.front()) prefetch_ahead(recs, first + j, s.field);
        const Item& it = rec.size() > s.field ? rec[s.field] : padding;
        switch (it.index()) {
          case 0: s.blank = true; break;
          case 1: s.number = true; break;
          case 2: s.text = true; break;
          default: s.other = true; break;
        }
        if (s.grouped) continue;
        hashes[j] = item_hash(it);
        s.seen.prefetch(hashes[j]);
      }
      if (s.grouped) continue;
      const auto at = [&s](std::uint32_t p) -> const Item& { return s.at(p); };
      for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t p = s.seen.first_pos(hashes[j]);
        if (p != kNoItem) __builtin_prefetch(&s.at(p));
      }
      for (std::size_t j = 0; j < n; ++j) {
        const Record& rec = recs[first + j];
        const Item& it = rec.size() > s.field ? rec[s.field] : padding;
        if (s.seen.find(it, hashes[j], at) == kNoItem) {
          const auto pos = static_cast<std::uint32_t>(s.shared->size() + s.added.size());
          s.added.push_back(it);
          s.seen.put(s.added.back(), hashes[j], pos, false, at);
        }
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
    CacheField& grouped = fields[i];
    const auto at = [&grouped](std::uint32_t p) -> const Item& { return (*grouped.shared_items)[p]; };
    ItemIndex own(grouped.shared_items->size() + (nb - items->map.size()));
    // The first item of a key is the one a search would find.
    for (std::uint32_t k = 0; k < grouped.shared_items->size(); ++k) {
      const Item& it = (*grouped.shared_items)[k];
      own.put(it, item_hash(it), k, false, at);
    }
    for (std::size_t k = items->map.size(); k < nb; ++k) {
      Item base_item = (*fields[b].shared_items)[k];
      const std::uint64_t h = item_hash(base_item);
      const std::uint32_t found = own.find(base_item, h, at);
      if (found != kNoItem) {
        items->map.push_back(found);
        continue;
      }
      std::vector<Item>& shared = grouped.shared_items.edit();
      const auto pos = static_cast<std::uint32_t>(shared.size());
      shared.push_back(std::move(base_item));
      own.put(shared.back(), h, pos, false, at);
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
  // One pass over the records per base column, however many groupings read it.
  std::vector<std::pair<std::uint32_t, group::ColumnScan>> scans;
  for (CacheField& f : fields) {
    if (!f.group || std::holds_alternative<GroupKind::Items>(f.group->kind)) continue;
    FieldGroup g = *f.group;
    auto known = std::find_if(scans.begin(), scans.end(), [&](const auto& s) { return s.first == g.base; });
    if (known == scans.end()) {
      scans.emplace_back(g.base, group::scan_column(*this, g.base));
      known = scans.end() - 1;
    }
    const group::ColumnScan& scan = known->second;
    if (const auto& bounds = scan.bounds) {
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
    f.shared_items = group::group_items(g.kind, scan.blank);
    f.group = std::move(g);
  }
}

}  // namespace model_sheet::pivot
