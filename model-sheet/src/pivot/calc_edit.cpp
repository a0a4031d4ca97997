// Adding, changing and removing calculated fields and calculated items on a
// copy of a pivot cache: names and formulas checked in a fixed order, the
// formula compiled only to be checked, the item positions of the pivot
// tables kept in step when an item goes.
#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine_formula/value/text.h"
#include "model_sheet/pivot/compute/calc.h"
#include "model_sheet/tables/table.h"
#include "pivot/cache_edit.h"

namespace model_sheet::pivot::calc {

namespace {

// Turns a request made of an optional position and an optional formula into one of three edits: a
// formula alone adds, both together change, and a position alone removes. field_edit and item_edit
// work on the cache they were handed by value and move it into the returned CacheEdit, so a failed
// check just drops the copy. Adding and changing move no old position, so they return through
// unchanged_layout with an identity field map. Removing a field takes its map from remove_field,
// and removing an item supplies item maps of its own.
PositionMap identity(std::size_t n) {
  PositionMap map(n);
  for (std::size_t i = 0; i < n; ++i) map[i] = static_cast<std::uint32_t>(i);
  return map;
}

// Only ASCII case is folded, which keeps the byte length, so names of different lengths can be
// told apart without folding them: "Sales" clashes with "SALES".
bool same_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && engine_formula::value::ascii_lower(a) == engine_formula::value::ascii_lower(b);
}

// The compiled tree is thrown away; what counts is whether there is one. The compiler's message is
// passed on behind "formula: ".
std::expected<void, Error> compiles(std::string_view text, std::span<const std::string> names) {
  auto compiled = compile(text, names);
  if (!compiled) return std::unexpected(invalid_pivot(fmt::format("formula: {}", compiled.error())));
  return {};
}

// `old_count` is the field count before the edit, as the map has one entry per old field; a field
// just added at the end gets none.
CacheEdit unchanged_layout(PivotCache cache, std::size_t old_count) {
  CacheEdit edit;
  edit.field_map = identity(old_count);
  edit.cache = std::move(cache);
  return edit;
}

}  // namespace

// For example, "  ==Price*2 " is stored as "Price*2".
std::string stored_formula(std::string_view text) {
  std::string_view t = engine_formula::value::trim_unicode(text);
  while (!t.empty() && t.front() == '=') t.remove_prefix(1);
  return std::string(t);
}

std::expected<CacheEdit, Error> field_edit(PivotCache cache, std::optional<std::uint32_t> field,
                                           std::string_view name, const std::optional<std::string>& formula) {
  const std::size_t nf = cache.fields.size();
  const std::string_view trimmed = engine_formula::value::trim_unicode(name);
  // The position comes from the caller, so it is checked against the field count before the field
  // is read.
  const auto is_calculated = [&](std::uint32_t i) { return i < nf && cache.fields[i].formula.has_value(); };
  const auto not_calculated = [](std::uint32_t i) {
    return std::unexpected(invalid_pivot(fmt::format("field {} is not a calculated field", i)));
  };
  // A removal ignores `name`. remove_field changes the cache and returns the renumbering, so it
  // has to run before the cache is moved into the edit.
  if (field && !formula) {
    if (!is_calculated(*field)) return not_calculated(*field);
    CacheEdit edit;
    edit.field_map = cache.remove_field(*field);
    edit.cache = std::move(cache);
    return edit;
  }
  if (!formula) return std::unexpected(invalid_pivot("nothing to do"));
  if (trimmed.empty()) return std::unexpected(invalid_pivot("the calculated field needs a name"));
  for (std::uint32_t i = 0; i < nf; ++i) {
    // A field does not clash with itself, so its formula can be changed under the same name.
    if (field && *field == i) continue;
    if (same_ascii(cache.fields[i].name, trimmed))
      return std::unexpected(invalid_pivot(fmt::format("the field name {} is taken", tables::quoted(trimmed))));
  }
  // The names are gathered before the change, so the name of a field being added is not among
  // them.
  std::vector<std::string> names;
  names.reserve(nf);
  for (const CacheField& f : cache.fields) names.push_back(f.name);
  if (auto ok = compiles(*formula, names); !ok) return std::unexpected(ok.error());

  if (!field) {
    CacheField added{std::string(trimmed)};
    added.formula = stored_formula(*formula);
    cache.fields.push_back(std::move(added));
    // The new field is column nf, so each record needs nf + 1 entries: with 3 fields before, a
    // record of 3 items grows to 4. The records are opened for editing only when one is too short,
    // because editing copies storage that others share.
    const std::vector<Record>& recs = *cache.records;
    if (std::any_of(recs.begin(), recs.end(), [nf](const Record& r) { return r.size() < nf + 1; }))
      for (Record& r : cache.records.edit())
        if (r.size() < nf + 1) r.resize(nf + 1);
    CacheEdit edit = unchanged_layout(std::move(cache), nf);
    // The pivot table the change was asked on shows the new field as a value at once. The position
    // is captured by value, since the function runs after this call has returned.
    edit.adjust = [at = static_cast<std::uint32_t>(nf)](PivotTable& t) {
      DataField d;
      d.field = at;
      t.values.push_back(std::move(d));
    };
    return edit;
  }
  // For a change this check comes after those of name and formula, so a request wrong in several
  // ways reports the name or formula first.
  if (!is_calculated(*field)) return not_calculated(*field);
  cache.fields[*field].name = std::string(trimmed);
  cache.fields[*field].formula = stored_formula(*formula);
  return unchanged_layout(std::move(cache), nf);
}

std::expected<CacheEdit, Error> item_edit(PivotCache cache, std::uint32_t field, std::optional<std::uint32_t> item,
                                          std::string_view name, const std::optional<std::string>& formula) {
  const std::size_t nf = cache.fields.size();
  if (field >= nf) return std::unexpected(invalid_pivot(fmt::format("no field {}", field)));
  if (cache.fields[field].group || cache.fields[field].formula)
    return std::unexpected(invalid_pivot("this field cannot have calculated items"));
  const CacheField& cf = cache.fields[field];
  // The labels are copied before anything is edited. They are the names a formula may use, and
  // their number still gives the old item count after a removal has shortened the list.
  std::vector<std::string> labels;
  labels.reserve(cf.shared_items->size());
  for (std::uint32_t k = 0; k < cf.shared_items->size(); ++k) labels.push_back(cf.item_label(k));
  const std::string_view trimmed = engine_formula::value::trim_unicode(name);
  const auto find = [&](std::uint32_t at) {
    return std::ranges::find_if(cache.calculated_items,
                                [&](const CalculatedItem& c) { return c.field == field && c.item == at; });
  };

  if (item && !formula) {
    const std::uint32_t gone = *item;
    // Only an item with a calculated entry can be removed here; an ordinary item of the field is
    // refused.
    if (find(gone) == cache.calculated_items.end()) return std::unexpected(invalid_pivot("not a calculated item"));
    std::vector<Item>& shared = cache.fields[field].shared_items.edit();
    if (gone < shared.size()) shared.erase(shared.begin() + gone);
    std::erase_if(cache.calculated_items,
                  [&](const CalculatedItem& c) { return c.field == field && c.item == gone; });
    // Entries after the removed item move down with the shared items: with item 4 gone, a
    // calculated item at 6 is now at 5.
    for (CalculatedItem& c : cache.calculated_items)
      if (c.field == field && c.item > gone) --c.item;
    // An item grouping of this field has one entry per item of it: the
    // removed item's entry goes with it, so the later items keep their groups.
    for (CacheField& f : cache.fields) {
      if (!f.group || f.group->base != field) continue;
      if (auto* g = std::get_if<GroupKind::Items>(&f.group->kind); g && gone < g->map.size())
        g->map.erase(g->map.begin() + gone);
    }
    std::vector<PositionMap> maps(nf);
    for (std::uint32_t i = 0; i < nf; ++i) {
      // The edited field's list is already one shorter here, so its old length is taken from
      // `labels`; the other fields are untouched.
      const std::size_t n = i == field ? labels.size() : cache.fields[i].shared_items->size();
      maps[i] = identity(n);
      if (i != field) continue;
      // With 4 items and item 1 gone the map reads 0, none, 1, 2.
      for (std::size_t m = 0; m < n; ++m) {
        if (m == gone) maps[i][m] = std::nullopt;
        else if (m > gone) maps[i][m] = static_cast<std::uint32_t>(m - 1);
      }
    }
    CacheEdit edit = unchanged_layout(std::move(cache), nf);
    edit.item_maps = std::move(maps);
    return edit;
  }
  if (!formula) return std::unexpected(invalid_pivot("nothing to do"));
  if (trimmed.empty()) return std::unexpected(invalid_pivot("the calculated item needs a name"));
  for (std::uint32_t k = 0; k < labels.size(); ++k) {
    if (item && *item == k) continue;
    if (same_ascii(labels[k], trimmed))
      return std::unexpected(invalid_pivot(fmt::format("the item name {} is taken", tables::quoted(trimmed))));
  }
  if (auto ok = compiles(*formula, labels); !ok) return std::unexpected(ok.error());

  if (!item) {
    std::vector<Item>& shared = cache.fields[field].shared_items.edit();
    // The position is read before the append. As the new item goes last, no existing item moves
    // and no item map is needed.
    const auto at = static_cast<std::uint32_t>(shared.size());
    shared.push_back(Item::text(std::string(trimmed)));
    cache.calculated_items.push_back(CalculatedItem{field, at, stored_formula(*formula)});
    return unchanged_layout(std::move(cache), nf);
  }
  const auto found = find(*item);
  if (found == cache.calculated_items.end()) return std::unexpected(invalid_pivot("not a calculated item"));
  found->formula = stored_formula(*formula);
  std::vector<Item>& shared = cache.fields[field].shared_items.edit();
  // The label lives in the shared items and the formula in the calculated entry, so a change
  // writes both.
  if (*item < shared.size()) shared[*item] = Item::text(std::string(trimmed));
  return unchanged_layout(std::move(cache), nf);
}

}  // namespace model_sheet::pivot::calc
