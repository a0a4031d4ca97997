// Making and removing groupings of pivot cache fields: number ranges, date
// levels as added fields, named groups of items in an item-group field, and
// ungrouping, each on a copy of the cache with the maps its pivot tables
// follow.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "engine_formula/value/text.h"
#include "pivot/cache_edit.h"

namespace model_sheet::pivot {

Error invalid_pivot(std::string text) { return Error::with_detail(Error::Kind::InvalidPivot, std::move(text)); }

namespace {

// The map for an edit that moves no field: each old position keeps its own number.
PositionMap identity(std::size_t n) {
  PositionMap map(n);
  for (std::size_t i = 0; i < n; ++i) map[i] = static_cast<std::uint32_t>(i);
  return map;
}

// `acc` (old to middle) followed by `step` (middle to new).
void compose(PositionMap& acc, const PositionMap& step) {
  // A field already gone stays gone, and a position beyond the step counts as removed. The map 0,
  // 1, 2 followed by 0, none, 1 becomes 0, none, 1.
  for (auto& e : acc)
    if (e) e = *e < step.size() ? step[*e] : std::nullopt;
}

// Gives each record a column for every field after fields were appended. It only lengthens
// records, and it asks for editable ones only when at least one is short.
void pad_records(PivotCache& cache) {
  const std::size_t nf = cache.fields.size();
  const std::vector<Record>& recs = *cache.records;
  if (std::any_of(recs.begin(), recs.end(), [nf](const Record& r) { return r.size() < nf; }))
    for (Record& r : cache.records.edit())
      if (r.size() < nf) r.resize(nf);
}

bool is_items(const CacheField& f) {
  return f.group && std::holds_alternative<GroupKind::Items>(f.group->kind);
}

// These become the names of the fields that by_dates adds, unless unique_field_name has to number
// them.
std::string_view level_name(DateGroupBy by) {
  switch (by) {
    case DateGroupBy::Seconds: return "Seconds";
    case DateGroupBy::Minutes: return "Minutes";
    case DateGroupBy::Hours: return "Hours";
    case DateGroupBy::Days: return "Days";
    case DateGroupBy::Months: return "Months";
    case DateGroupBy::Quarters: return "Quarters";
    case DateGroupBy::Years: return "Years";
  }
  return "Days";
}

// Requests read from commands are checked for finite bounds already; a
// bound that is not finite has no written form, so direct callers are held
// to the same.
constexpr const char* kNotFinite = "a grouping bound or interval must be a finite number";
bool finite_bounds(std::optional<double> start, std::optional<double> end) {
  // An absent bound counts as 0 and passes, since it is taken from the data later.
  return std::isfinite(start.value_or(0)) && std::isfinite(end.value_or(0));
}

// A number or date grouping on `field` goes first; the field to group is
// then its base.
std::expected<std::uint32_t, Error> drop_grouping(PivotCache& cache, std::uint32_t field, PositionMap& map) {
  if (!cache.fields[field].group) return field;
  // Ungrouping can remove fields, so the base may have a new position. The map is replaced, not
  // composed, so callers must still hold the identity here, and they go on with the returned index
  // instead of their own.
  auto removed = cache.ungroup(field);
  if (!removed) return std::unexpected(removed.error());
  map = std::move(removed->first);
  return removed->second;
}

}  // namespace

namespace group {

// Names are compared without regard to ASCII case, but the result keeps the case it was given.
// With "months" taken, "Months" becomes "Months2", then "Months3".
std::string unique_field_name(const PivotCache& cache, std::string_view name) {
  std::unordered_set<std::string> taken;
  taken.reserve(cache.fields.size());
  for (const CacheField& f : cache.fields) taken.insert(engine_formula::value::ascii_lower(f.name));
  std::string lower = engine_formula::value::ascii_lower(name);
  if (!taken.contains(lower)) return std::string(name);
  for (std::uint64_t n = 2;; ++n) {
    if (!taken.contains(fmt::format("{}{}", lower, n))) return fmt::format("{}{}", name, n);
  }
}

// Puts the fields, in the given order, just before the grouped field on the axis that shows it and
// gives them its layout. Rows are searched before columns and only the first hit changes; a table
// that does not show the field stays as it is.
void insert_before(PivotTable& table, std::uint32_t field, std::span<const std::uint32_t> fields) {
  if (fields.empty()) return;
  for (auto* axis : {&table.rows, &table.cols}) {
    const auto at = std::ranges::find(*axis, field, &AxisField::field);
    if (at == axis->end()) continue;
    const PivotLayout layout = at->layout;
    std::vector<AxisField> added;
    for (std::uint32_t f : fields) {
      AxisField a;
      a.field = f;
      a.layout = layout;
      added.push_back(std::move(a));
    }
    axis->insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return;
  }
}

// Works on its own copy of the cache, so an error leaves the caller's untouched. The field must be
// a valid index. An old grouping goes first, because the bounds have to come from the values of
// the base field.
std::expected<CacheEdit, Error> by_numbers(PivotCache cache, std::uint32_t field, const GroupSpec::Number& spec) {
  if (!std::isfinite(spec.interval) || !(spec.interval > 0))
    return std::unexpected(invalid_pivot("the interval must be positive"));
  if (!finite_bounds(spec.start, spec.end)) return std::unexpected(invalid_pivot(kNotFinite));
  PositionMap map = identity(cache.fields.size());
  auto f = drop_grouping(cache, field, map);
  if (!f) return std::unexpected(f.error());
  // Read even when the request gives both bounds, so a field with text or without numbers is
  // refused in any case.
  auto bounds = number_bounds(cache, *f);
  if (!bounds) return std::unexpected(bounds.error());
  const double start = spec.start.value_or(bounds->first);
  const double end = spec.end.value_or(bounds->second);
  if (start > end) return std::unexpected(invalid_pivot("the end must not be before the start"));
  // The two flags record which bounds came from the data and not from the request.
  FieldGroup g{GroupKind::Number{start, end, spec.interval, !spec.start, !spec.end}, *f};
  // The items must be made before the next line moves the grouping away.
  cache.fields[*f].shared_items = items_for(g.kind, cache, *f);
  cache.fields[*f].group = std::move(g);
  CacheEdit edit;
  edit.field_map = std::move(map);
  edit.rebuilt = {*f};
  edit.cache = std::move(cache);
  return edit;
}

// Groups the field itself by the first level in enumerator order and appends one field for each
// further level, all with the same bounds and the same base. Like by_numbers it changes only its
// own copy and needs a valid field index.
std::expected<CacheEdit, Error> by_dates(PivotCache cache, std::uint32_t field, const GroupSpec::Date& spec) {
  std::vector<DateGroupBy> by = spec.by;
  // Sorting puts equal levels side by side so that the next step can drop repeats, and it decides
  // which level goes on the base field.
  std::ranges::sort(by);
  by.erase(std::unique(by.begin(), by.end()), by.end());
  if (by.empty()) return std::unexpected(invalid_pivot("no grouping level"));
  if (!finite_bounds(spec.start, spec.end)) return std::unexpected(invalid_pivot(kNotFinite));
  if (is_items(cache.fields[field]))
    return std::unexpected(invalid_pivot("ungroup the field before grouping it by dates"));
  PositionMap map = identity(cache.fields.size());
  auto f = drop_grouping(cache, field, map);
  if (!f) return std::unexpected(f.error());
  // Ungrouping may have led to another field. Date levels are built only on one that is_source
  // accepts at its position.
  if (*f >= cache.fields.size() || !cache.fields[*f].is_source(*f))
    return std::unexpected(invalid_pivot("cannot group that selection"));
  auto bounds = number_bounds(cache, *f);
  if (!bounds) return std::unexpected(bounds.error());
  // The start found in the data is floored so that the first range begins at midnight. The end
  // keeps its time of day, because values above the end count as outside: with a largest value of
  // 45000.75, an end of 45000 would push it out.
  const double start = spec.start.value_or(std::floor(bounds->first));
  const double end = spec.end.value_or(bounds->second);
  // A number of days applies only when days are the level on the base field, and 0 is raised to 1.
  // In the other cases the interval is 1.
  const std::uint32_t interval = by.front() == DateGroupBy::Days && spec.days ? std::max(*spec.days, 1u) : 1u;

  FieldGroup g{GroupKind::Date{by.front(), start, end, interval, !spec.start, !spec.end}, *f};
  // This reference is good only until the loop below appends fields, which can move them in
  // memory. The base field is therefore finished first.
  CacheField& base = cache.fields[*f];
  base.shared_items = items_for(g.kind, cache, *f);
  base.group = std::move(g);
  base.kind = FieldKind::Date;
  std::vector<std::uint32_t> added;
  // Goes backwards and stops before the first level, which is on the base field already. Sorted
  // levels A, B, C add C and then B, so an axis reads C, B, A.
  for (auto level = by.rbegin(); level + 1 < by.rend(); ++level) {
    CacheField nf(unique_field_name(cache, level_name(*level)));
    FieldGroup lg{GroupKind::Date{*level, start, end, 1, !spec.start, !spec.end}, *f};
    nf.shared_items = items_for(lg.kind, cache, *f);
    nf.group = std::move(lg);
    added.push_back(static_cast<std::uint32_t>(cache.fields.size()));
    cache.fields.push_back(std::move(nf));
  }
  pad_records(cache);

  CacheEdit edit;
  edit.field_map = std::move(map);
  edit.rebuilt = {*f};
  // The index and the list are captured by value because the function is called after this one has
  // returned.
  edit.adjust = [grouped = *f, added](PivotTable& t) { insert_before(t, grouped, added); };
  edit.cache = std::move(cache);
  return edit;
}

// Puts the chosen items, given as positions in the items of the field, into one new named group.
// The groups are in a separate field based on this one: an existing one is reused, else one is
// made where each item starts out alone.
std::expected<CacheEdit, Error> items(PivotCache cache, const PivotTable& table, std::uint32_t field,
                                      std::span<const std::uint32_t> chosen) {
  const bool on_axis = std::ranges::find(table.rows, field, &AxisField::field) != table.rows.end() ||
                       std::ranges::find(table.cols, field, &AxisField::field) != table.cols.end();
  if (!on_axis) return std::unexpected(invalid_pivot("only items of a row or column field can be grouped"));
  const std::size_t n_base = cache.fields[field].shared_items->size();
  if (chosen.empty() || std::ranges::any_of(chosen, [&](std::uint32_t i) { return i >= n_base; }))
    return std::unexpected(invalid_pivot("cannot group that selection"));

  const std::size_t old_count = cache.fields.size();
  // Looks for an item grouping already based on the field. If there is none, g ends at the field
  // count, which is where the new field is appended.
  std::uint32_t g = 0;
  while (g < cache.fields.size() && !(is_items(cache.fields[g]) && cache.fields[g].group->base == field)) ++g;
  const bool fresh = g == cache.fields.size();
  if (fresh) {
    const CacheField& base = cache.fields[field];
    // A field "Region" gets "Region2"; if that is taken, unique_field_name makes it "Region22".
    CacheField gf(unique_field_name(cache, fmt::format("{}2", base.name)));
    gf.number_format = base.number_format;
    gf.kind = base.kind;
    std::vector<std::uint32_t> map(n_base, 0);
    std::vector<Item> shown;
    // The new items follow the order in which the table shows them, and the map sends each base
    // item to its place in that order.
    for (std::uint32_t p : table.item_order(cache, field)) {
      if (p >= n_base) continue;
      map[p] = static_cast<std::uint32_t>(shown.size());
      shown.push_back((*base.shared_items)[p]);
    }
    gf.shared_items = std::move(shown);
    gf.group = FieldGroup{GroupKind::Items{std::move(map)}, field};
    cache.fields.push_back(std::move(gf));
    pad_records(cache);
  }

  // Taken only now, as appending a field may have moved the fields. The old items are read through
  // a reference and must not be used once shared_items is assigned below.
  CacheField& gf = cache.fields[g];
  std::vector<std::uint32_t>& map = std::get<GroupKind::Items>(gf.group->kind).map;
  const std::vector<Item>& old_items = *gf.shared_items;

  std::unordered_set<std::string> labels;
  // Collects the labels in lower case so that the new name differs from all of them in more than
  // case. With "Group1" present the result is "Group2".
  for (const Item& it : old_items) labels.insert(engine_formula::value::to_lower_full(it.label(std::nullopt)));
  std::string name;
  for (std::uint64_t k = 1;; ++k) {
    name = fmt::format("Group{}", k);
    if (!labels.contains(engine_formula::value::to_lower_full(name))) break;
  }

  // Per old group item: whether one of the chosen items is in it, and
  // whether one of its members stays out of the new group.
  std::vector<bool> selected(map.size(), false), touched(old_items.size(), false), keeps(old_items.size(), false);
  // The map may be shorter than the list of base items; a chosen item beyond it is passed over.
  for (std::uint32_t s : chosen)
    if (s < map.size()) selected[s] = true;
  for (std::size_t k = 0; k < map.size(); ++k) {
    if (map[k] >= old_items.size()) continue;
    if (selected[k]) touched[map[k]] = true;
    else keeps[map[k]] = true;
  }
  std::vector<Item> fresh_items;
  PositionMap moved(old_items.size());
  std::optional<std::uint32_t> group_at;
  // The new group takes the place of the first item it draws from. With A, B, C, D and B and D
  // chosen, the list becomes A, Group1, C and the map 0, 1, 2, 1.
  for (std::size_t i = 0; i < old_items.size(); ++i) {
    if (touched[i] && !group_at) {
      group_at = static_cast<std::uint32_t>(fresh_items.size());
      fresh_items.push_back(Item::text(name));
    }
    // An old item is dropped only when all its members were chosen. A group that keeps some
    // members stays, behind the new one if it is the first touched.
    if (touched[i] && !keeps[i]) continue;
    moved[i] = static_cast<std::uint32_t>(fresh_items.size());
    fresh_items.push_back(old_items[i]);
  }
  // Reached when no chosen item had a valid group item; the new group then goes last.
  if (!group_at) {
    group_at = static_cast<std::uint32_t>(fresh_items.size());
    fresh_items.push_back(Item::text(name));
  }
  // An entry that named no group item keeps naming none.
  const auto none = static_cast<std::uint32_t>(fresh_items.size());
  // Entries that are not chosen follow their old item, which is still in the list because they
  // kept it there. An entry that named no item is raised to at least the new length, as the list
  // can grow by one and would otherwise make it valid.
  for (std::size_t k = 0; k < map.size(); ++k) {
    if (selected[k]) map[k] = *group_at;
    else if (map[k] < moved.size()) map[k] = moved[map[k]].value_or(*group_at);
    else map[k] = std::max(map[k], none);
  }
  gf.shared_items = std::move(fresh_items);

  CacheEdit edit;
  // Covers the fields from before the edit only. A new field is at the end, so no old one moves.
  edit.field_map = identity(old_count);
  edit.rebuilt = {g};
  // Only a new field has to be placed on an axis; a reused one keeps the place each table gives
  // it.
  if (fresh) edit.adjust = [field, g](PivotTable& t) { insert_before(t, field, std::span(&g, 1)); };
  edit.cache = std::move(cache);
  return edit;
}

// Given a list and an item grouping, splits just those groups and keeps the field, even if no
// group is left. Otherwise the whole grouping goes, and a list given for a number or date grouping
// has no effect.
std::expected<CacheEdit, Error> ungroup(PivotCache cache, std::uint32_t field,
                                        const std::optional<std::vector<std::uint32_t>>& groups) {
  if (field >= cache.fields.size() || !cache.fields[field].group)
    return std::unexpected(invalid_pivot("the field is not grouped"));
  CacheEdit edit;
  CacheField& gf = cache.fields[field];
  if (groups && is_items(gf)) {
    std::vector<std::uint32_t>& map = std::get<GroupKind::Items>(gf.group->kind).map;
    const std::uint32_t b = gf.group->base;
    const std::vector<Item> no_items;
    const std::vector<Item>& base_items = b < cache.fields.size() ? *cache.fields[b].shared_items : no_items;
    const std::vector<Item>& old_items = *gf.shared_items;
    const std::unordered_set<std::uint32_t> dissolve(groups->begin(), groups->end());
    // Turns the map round, from group item to its base items in ascending order, so that each
    // group can be handled as a whole.
    std::vector<std::vector<std::uint32_t>> members(old_items.size());
    for (std::size_t k = 0; k < map.size(); ++k)
      if (map[k] < old_items.size()) members[map[k]].push_back(static_cast<std::uint32_t>(k));
    std::vector<Item> fresh_items;
    // Written as a copy so that the old map stays readable until the final check of entries that
    // named no item.
    std::vector<std::uint32_t> fresh_map = map;
    // A kept item moves with its members; a dissolved one is replaced in place by one item per
    // member. With base items A, B, C, items A, Group1 and the map 0, 1, 1, dissolving item 1
    // gives A, B, C and 0, 1, 2.
    for (std::uint32_t i = 0; i < old_items.size(); ++i) {
      if (!dissolve.contains(i)) {
        for (std::uint32_t k : members[i]) fresh_map[k] = static_cast<std::uint32_t>(fresh_items.size());
        fresh_items.push_back(old_items[i]);
        continue;
      }
      for (std::uint32_t k : members[i]) {
        fresh_map[k] = static_cast<std::uint32_t>(fresh_items.size());
        // A member without a base item becomes a default item, so the map and the list stay in
        // step.
        fresh_items.push_back(k < base_items.size() ? base_items[k] : Item());
      }
    }
    const auto none = static_cast<std::uint32_t>(fresh_items.size());
    // Splitting can lengthen the list, so an entry that named nothing is raised to at least the
    // new length and cannot come to name a real item.
    for (std::size_t k = 0; k < map.size(); ++k)
      if (map[k] >= old_items.size()) fresh_map[k] = std::max(map[k], none);
    map = std::move(fresh_map);
    gf.shared_items = std::move(fresh_items);
    edit.field_map = identity(cache.fields.size());
    edit.rebuilt = {field};
  } else {
    auto removed = cache.ungroup(field);
    if (!removed) return std::unexpected(removed.error());
    edit.field_map = std::move(removed->first);
    // The base field under its new number, as fields before it may have been removed.
    edit.rebuilt = {removed->second};
  }
  edit.cache = std::move(cache);
  return edit;
}

}  // namespace group

// Removes a grouping and returns the map from old to new field positions with the new position of
// the base. An item grouping loses only its own field; a number or date grouping takes the other
// number and date groupings on its base along. All checks come before the first change, so an
// error leaves the cache as it was.
std::expected<std::pair<PositionMap, std::uint32_t>, Error> PivotCache::ungroup(std::uint32_t index) {
  const std::size_t nf = fields.size();
  if (index >= nf || !fields[index].group) return std::unexpected(invalid_pivot("the field is not grouped"));
  std::uint32_t b = fields[index].group->base;
  const bool by_items = is_items(fields[index]);
  // A base outside the cache, or an item grouping of itself, has no field
  // to give back.
  if (b >= nf || (by_items && b == index)) return std::unexpected(invalid_pivot("the field is not grouped"));
  PositionMap map = identity(nf);
  if (by_items) {
    // Removing a field moves those behind it down by one, the base included.
    compose(map, remove_field(index));
    return std::pair{std::move(map), b > index ? b - 1 : b};
  }
  // The other groupings on the base go one at a time, first first, but on
  // the fields alone: the records then lose every removed column in one
  // pass, so that a cache of many such fields costs one pass over its
  // records, not one per field.
  PivotCache meta;
  meta.fields = std::move(fields);
  meta.calculated_items = std::move(calculated_items);
  bool removed = false;
  // Starts from the front after each removal because the positions have shifted. Item groupings
  // and the base itself are passed over. With date fields at 3 and 4 on base 0, the one at 3 goes,
  // the other moves to 3 and goes next, and the map ends as 0, 1, 2, none, none.
  for (;;) {
    const std::vector<CacheField>& fs = meta.fields;
    std::uint32_t i = 0;
    while (i < fs.size() && !(i != b && fs[i].group && !is_items(fs[i]) && fs[i].group->base == b)) ++i;
    if (i == fs.size()) break;
    compose(map, meta.remove_field(i));
    removed = true;
    if (b > i) --b;
  }
  // Both lists must be back in this cache before the code below reads the base field or calls
  // normalize.
  fields = std::move(meta.fields);
  calculated_items = std::move(meta.calculated_items);
  if (removed) {
    for (Record& r : records.edit()) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < r.size(); ++k) {
        // The map still counts in old positions, and so do the records at this point. Columns
        // beyond the map belong to no field and are kept.
        if (k < map.size() && !map[k]) continue;
        // Kept columns close up to the left within the record; the test avoids moving an item onto
        // itself.
        if (kept != k) r[kept] = std::move(r[k]);
        ++kept;
      }
      r.resize(kept);
    }
  }
  CacheField& base = fields[b];
  // The labels of the ranges mean nothing without the grouping, so they go with it. A base that is
  // not grouped by itself keeps its items.
  if (base.group && base.group->base == b) {
    base.group.reset();
    base.shared_items = std::vector<Item>{};
  }
  // Comes last, when fields, calculated items and records agree on their positions again.
  normalize();
  return std::pair{std::move(map), b};
}

}  // namespace model_sheet::pivot
