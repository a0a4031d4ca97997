// Pivot table definitions: construction, checks against the cache, the
// display order of a field's items, and renumbering after cache changes.
#include "model_sheet/pivot/table.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "engine_formula/value/text.h"

namespace model_sheet::pivot {

// Keeps a pivot table's definition in step with the cache it refers to by number. Fields are named
// by their index in the cache, items by their position among a field's shared items, and sorts and
// filters name data fields by their index in values. validate checks the field and data numbers,
// item_order turns a field's sort setting into a list of item positions, and remap_fields rewrites
// the numbers after the cache's fields or items have moved. Item positions are not checked by
// validate; item_order skips listed ones that are out of range.
SortOrder::SortOrder(const SortOrder&) = default;
SortOrder::SortOrder(SortOrder&&) noexcept = default;
SortOrder& SortOrder::operator=(const SortOrder&) = default;
SortOrder& SortOrder::operator=(SortOrder&&) noexcept = default;
Subtotals::Subtotals(const Subtotals&) = default;
Subtotals::Subtotals(Subtotals&&) noexcept = default;
Subtotals& Subtotals::operator=(const Subtotals&) = default;
Subtotals& Subtotals::operator=(Subtotals&&) noexcept = default;

namespace {

struct FuncName {
  AggFunc func;
  std::string_view caption;
  std::string_view xml;  // empty: no name in the file format
};
// Indexed directly by the enum's value in agg_func_caption, so the entries must stay in the order
// of AggFunc. Count and CountNums share a caption, so a caption alone does not identify a
// function.
constexpr std::array<FuncName, 12> kFuncs = {{
    {AggFunc::Sum, "Sum", "sum"},
    {AggFunc::Count, "Count", "count"},
    {AggFunc::Average, "Average", "average"},
    {AggFunc::Max, "Max", "max"},
    {AggFunc::Min, "Min", "min"},
    {AggFunc::Product, "Product", "product"},
    {AggFunc::CountNums, "Count", "countNums"},
    {AggFunc::StdDev, "StdDev", "stdDev"},
    {AggFunc::StdDevP, "StdDevp", "stdDevp"},
    {AggFunc::Var, "Var", "var"},
    {AggFunc::VarP, "Varp", "varp"},
    {AggFunc::DistinctCount, "Distinct Count", ""},
}};

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidPivot, std::move(detail)); }

// A number past the end of the map counts as gone, just like an empty entry; an empty map
// therefore drops everything.
std::optional<std::uint32_t> mapped(std::span<const std::optional<std::uint32_t>> map, std::uint32_t p) {
  return p < map.size() ? map[p] : std::nullopt;
}

// Each element through the map, the gone ones dropped.
ItemSet map_set(const ItemSet& set, std::span<const std::optional<std::uint32_t>> map) {
  ItemSet out;
  for (std::uint32_t i : set) {
    if (const auto n = mapped(map, i)) out.insert(*n);
  }
  return out;
}

}  // namespace

std::string_view agg_func_caption(AggFunc func) noexcept { return kFuncs[static_cast<std::size_t>(func)].caption; }

std::optional<AggFunc> agg_func_from_xml_name(std::string_view name) noexcept {
  // Without this test an empty name would match DistinctCount, whose xml entry is empty.
  if (name.empty()) return std::nullopt;
  for (const FuncName& f : kFuncs) {
    if (f.xml == name) return f.func;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ShowAs::base_field() const noexcept {
  // The requires test picks out the alternatives that have a base_field member at compile time, so
  // a new alternative with that member is covered without a change here.
  return std::visit(
      [](const auto& m) -> std::optional<std::uint32_t> {
        if constexpr (requires { m.base_field; }) return m.base_field;
        else return std::nullopt;
      },
      static_cast<const variant&>(*this));
}

// Gives a pointer into the active alternative so that remap_fields can rewrite the number in
// place. It is null where there is no base field and dangles once another alternative is emplaced.
std::uint32_t* ShowAs::base_field_member() noexcept {
  return std::visit(
      [](auto& m) -> std::uint32_t* {
        if constexpr (requires { m.base_field; }) return &m.base_field;
        else return nullptr;
      },
      static_cast<variant&>(*this));
}

BaseItem* ShowAs::base_item_member() noexcept {
  return std::visit(
      [](auto& m) -> BaseItem* {
        if constexpr (requires { m.base_item; }) return &m.base_item;
        else return nullptr;
      },
      static_cast<variant&>(*this));
}

std::string DataField::caption(const PivotCache& cache) const {
  // A name that is set wins. Otherwise the caption is built, such as "Sum of Sales", and a field
  // number out of range leaves the part after "of" empty.
  if (!name.empty()) return name;
  const std::string_view field_name = field < cache.fields.size() ? std::string_view(cache.fields[field].name) : "";
  return fmt::format("{} of {}", agg_func_caption(func), field_name);
}

// The location starts as the single given cell, both corners being the same.
PivotTable::PivotTable(std::uint32_t table_id, std::string table_name, std::uint32_t cache, std::uint32_t row,
                       std::uint32_t col)
    : id(table_id), name(std::move(table_name)), cache_id(cache), location{row, col, row, col} {}

// Replaces the four layout lists as a whole and leaves field_filters as it was.
void PivotTable::set_fields(PivotFields fields) {
  rows = std::move(fields.rows);
  cols = std::move(fields.cols);
  values = std::move(fields.values);
  filters = std::move(fields.filters);
}

std::expected<void, Error> PivotTable::validate(const PivotCache& cache) const {
  const std::size_t nf = cache.fields.size();
  const std::size_t nv = values.size();
  // One list for rows, columns and filters together, so a field can take only one of these places.
  // Values are not entered in it, so a field on the rows may also be summed.
  std::vector<bool> seen(nf, false);
  auto place = [&](std::uint32_t f) -> std::optional<Error> {
    // The range test has to come first, as both seen and cache.fields are indexed by f below.
    if (f >= nf) return invalid(fmt::format("no field {}", f));
    if (seen[f]) return invalid(fmt::format("field {} is used twice", f));
    if (cache.fields[f].formula) return invalid(fmt::format("the calculated field {} can only be a value", f));
    seen[f] = true;
    return std::nullopt;
  };
  for (const auto* axis : {&rows, &cols}) {
    for (const AxisField& a : *axis) {
      if (auto e = place(a.field)) return std::unexpected(std::move(*e));
    }
  }
  for (const PageField& p : filters) {
    if (auto e = place(p.field)) return std::unexpected(std::move(*e));
  }
  for (const auto* axis : {&rows, &cols}) {
    for (const AxisField& a : *axis) {
      // The index points into values, so sorting by value is refused for a table without data
      // fields.
      if (const auto* by = std::get_if<SortOrder::ByValue>(&a.sort); by && by->data >= nv) {
        return std::unexpected(invalid(fmt::format("no data field {}", by->data)));
      }
      if (a.filter) {
        if (const auto d = a.filter->data_field(); d && *d >= nv) {
          return std::unexpected(invalid(fmt::format("no data field {}", *d)));
        }
      }
    }
  }
  // Checked for range only: these filters may name a field that already has a place on an axis.
  for (const PageField& p : field_filters) {
    if (p.field >= nf) return std::unexpected(invalid(fmt::format("no field {}", p.field)));
  }
  for (const DataField& d : values) {
    if (d.field >= nf) return std::unexpected(invalid(fmt::format("no field {}", d.field)));
    if (const auto b = d.show_as.base_field(); b && *b >= nf) {
      return std::unexpected(invalid(fmt::format("no base field {}", *b)));
    }
  }
  // A name made only of white space counts as empty.
  if (engine_formula::value::trim_unicode(name).empty()) return std::unexpected(invalid("empty name"));
  return {};
}

// The pointer leads into rows or cols and holds only until those lists change.
const AxisField* PivotTable::axis_field(std::uint32_t field) const noexcept {
  for (const auto* axis : {&rows, &cols}) {
    for (const AxisField& a : *axis) {
      if (a.field == field) return &a;
    }
  }
  return nullptr;
}

std::vector<std::uint32_t> PivotTable::item_order(const PivotCache& cache, std::uint32_t field) const {
  if (field >= cache.fields.size()) return {};
  const CacheField& cf = cache.fields[field];
  const std::vector<Item>& items = *cf.shared_items;
  const auto n = static_cast<std::uint32_t>(items.size());
  const AxisField* axis = axis_field(field);
  // A field on neither axis gets the default sort order.
  const SortOrder sort = axis ? axis->sort : SortOrder{};

  // Group items keep the order the grouping made them in, a blank last.
  // Others sort by Item::sort_cmp, with the lower-case forms of texts
  // worked out once instead of at every comparison.
  const bool grouped = cf.group.has_value();
  auto sort_positions = [&](std::vector<std::uint32_t>& pos) {
    if (grouped) {
      std::stable_partition(pos.begin(), pos.end(), [&](std::uint32_t p) { return !items[p].is_blank(); });
      return;
    }
    // Sized for all items though pos may hold only some, because it is indexed by item position.
    std::vector<std::string> lower(items.size());
    for (std::uint32_t p : pos) {
      if (const std::string* t = items[p].if_text()) lower[p] = engine_formula::value::to_lower_full(*t);
    }
    std::stable_sort(pos.begin(), pos.end(), [&](std::uint32_t a, std::uint32_t b) {
      const std::string* ta = items[a].if_text();
      const std::string* tb = items[b].if_text();
      if (ta && tb) {
        const int c = lower[a].compare(lower[b]);
        // Texts compare without regard to case first; the exact text then breaks ties, so "Apple"
        // comes before "apple" whatever their order in the cache.
        return c != 0 ? c < 0 : ta->compare(*tb) < 0;
      }
      return items[a].sort_cmp(items[b]) < 0;
    });
  };

  std::vector<std::uint32_t> out;
  if (const auto* manual = std::get_if<SortOrder::Manual>(&sort)) {
    // The listed items first, each once; then the rest in ascending order.
    // Sorting only the rest gives the same order as sorting all, the sort
    // being stable.
    std::vector<bool> listed(n, false);
    out.reserve(n);
    // Repeated and out-of-range entries are skipped: with 4 items and the order 2, 2, 7, 0, the
    // result starts 2, 0, and items 1 and 3 follow in sorted order.
    for (std::uint32_t p : manual->order) {
      if (p < n && !listed[p]) {
        listed[p] = true;
        out.push_back(p);
      }
    }
    std::vector<std::uint32_t> rest;
    rest.reserve(n - out.size());
    for (std::uint32_t p = 0; p < n; ++p) {
      if (!listed[p]) rest.push_back(p);
    }
    sort_positions(rest);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }
  out.resize(n);
  for (std::uint32_t p = 0; p < n; ++p) out[p] = p;
  sort_positions(out);
  // A sort by value comes out ascending here, as this method looks at the items alone.
  if (std::holds_alternative<SortOrder::Descending>(sort)) {
    // The blank item stays last in both directions.
    const auto blank = std::find_if(out.begin(), out.end(), [&](std::uint32_t p) { return items[p].is_blank(); });
    std::optional<std::uint32_t> kept;
    if (blank != out.end()) {
      // The position is copied out before erase makes the iterator invalid.
      kept = *blank;
      out.erase(blank);
    }
    std::reverse(out.begin(), out.end());
    if (kept) out.push_back(*kept);
  }
  return out;
}

// Both arguments are indexed by old numbers: field_map gives each field's new number or nothing,
// and item_maps holds one map per old field. Values are handled first because the axes need the
// data_map that this step builds.
void PivotTable::remap_fields(std::span<const std::optional<std::uint32_t>> field_map,
                              std::span<const PositionMap> item_maps) {
  auto item_map = [&](std::uint32_t old_field) -> std::span<const std::optional<std::uint32_t>> {
    if (old_field < item_maps.size()) return item_maps[old_field];
    return {};
  };

  // Old data field index to new: if the second of three values loses its field, the map becomes 0,
  // nothing, 1.
  PositionMap data_map(values.size());
  std::vector<DataField> kept_values;
  for (std::size_t d = 0; d < values.size(); ++d) {
    DataField v = std::move(values[d]);
    const auto nf = mapped(field_map, v.field);
    if (!nf) continue;
    v.field = *nf;
    data_map[d] = static_cast<std::uint32_t>(kept_values.size());
    if (std::uint32_t* base = v.show_as.base_field_member()) {
      // Saved because *base is overwritten next, while the item map must still be looked up by the
      // old number.
      const std::uint32_t old_base = *base;
      if (const auto nb = mapped(field_map, old_base)) {
        *base = *nb;
        if (BaseItem* bi = v.show_as.base_item_member()) {
          if (auto* it = std::get_if<BaseItem::Item>(bi)) {
            // A base item that is gone falls back to the previous item, keeping the rest of the
            // calculation.
            if (const auto ni = mapped(item_map(old_base), it->item)) it->item = *ni;
            else bi->emplace<BaseItem::Previous>();
          }
        }
      } else {
        // With its base field gone, the value is shown plainly. The emplace destroys what base
        // points at, so base must not be used afterwards.
        v.show_as.emplace<show_as::Normal>();
      }
    }
    kept_values.push_back(std::move(v));
  }
  values = std::move(kept_values);

  for (auto* axis : {&rows, &cols}) {
    std::vector<AxisField> kept;
    for (AxisField& a : *axis) {
      const auto nf = mapped(field_map, a.field);
      if (!nf) continue;
      // Fetched before a.field takes its new number, since item_maps goes by the old one.
      const auto items = item_map(a.field);
      a.field = *nf;
      if (auto* by = std::get_if<SortOrder::ByValue>(&a.sort)) {
        // An axis sorted by a dropped value returns to ascending order.
        if (const auto nd = mapped(data_map, by->data)) by->data = *nd;
        else a.sort.emplace<SortOrder::Ascending>();
      } else if (auto* manual = std::get_if<SortOrder::Manual>(&a.sort)) {
        std::vector<std::uint32_t> order;
        for (std::uint32_t i : manual->order) {
          if (const auto ni = mapped(items, i)) order.push_back(*ni);
        }
        manual->order = std::move(order);
      }
      // Relies on data_map being complete, as the filter may name a data field.
      if (a.filter) a.filter = a.filter->remap_data(data_map);
      a.collapsed_items = map_set(a.collapsed_items, items);
      a.hidden_items = map_set(a.hidden_items, items);
      kept.push_back(std::move(a));
    }
    *axis = std::move(kept);
  }

  for (auto* pages : {&filters, &field_filters}) {
    std::vector<PageField> kept;
    for (PageField& p : *pages) {
      const auto nf = mapped(field_map, p.field);
      if (!nf) continue;
      if (auto* sel = std::get_if<PageSelection::Items>(&p.selected)) {
        ItemSet now = map_set(sel->items, item_map(p.field));
        // A selection that loses all its items opens up to All rather than selecting nothing; one
        // that was already empty stays as it is.
        if (!sel->items.empty() && now.empty()) p.selected.emplace<PageSelection::All>();
        else sel->items = std::move(now);
      }
      // Set only now, because the item map above is looked up by the old number.
      p.field = *nf;
      kept.push_back(std::move(p));
    }
    *pages = std::move(kept);
  }
}

}  // namespace model_sheet::pivot
