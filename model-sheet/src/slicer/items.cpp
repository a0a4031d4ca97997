// Slicer items and selection: the buttons of a table column or a pivot
// field, a selection turned into a table column's values filter or into
// hidden items of the connected pivot tables, and the connections of a
// pivot slicer.
#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "engine_formula/engine/column_writes.h"
#include "engine_formula/eval/clock.h"
#include "engine_formula/value/text.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace ev = engine_formula::value;
using slicer::SlicerItem;
using slicer::SlicerSource;

std::unexpected<Error> refused(std::string detail) {
  return std::unexpected(Error::with_detail(Error::Kind::InvalidSlicer, std::move(detail)));
}

std::unexpected<Error> unknown_cache(std::string_view name) {
  return refused(fmt::format("unknown slicer cache {}", tables::quoted(name)));
}

// Descending: the items with a name reversed, the nameless ones after them
// in their order.
template <class T, class Nameless>
void order_descending(std::vector<T>& list, Nameless nameless) {
  std::vector<T> named, blank;
  for (T& x : list) (nameless(x) ? blank : named).push_back(std::move(x));
  std::reverse(named.begin(), named.end());
  list = std::move(named);
  for (T& x : blank) list.push_back(std::move(x));
}

// The table and the position of the source column in it.
struct TableColumnHit {
  TableHit hit;
  std::optional<std::size_t> position;
};
std::optional<TableColumnHit> find_table_column(const Workbook& wb, const SlicerSource::Table& source) {
  const std::optional<TableHit> hit = wb.table(source.table);
  if (!hit) return std::nullopt;
  TableColumnHit out{*hit, std::nullopt};
  const auto& cols = hit->table->columns;
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i].id == source.column) {
      out.position = i;
      break;
    }
  return out;
}

// The field's shared-item positions in ascending item order, from a scratch
// pivot table holding only that field on its rows.
std::vector<std::uint32_t> ascending_order(const PivotCache& cache, std::uint32_t field) {
  PivotTable scratch(0, "", cache.id, 0, 0);
  pivot::AxisField axis;
  axis.field = field;
  scratch.rows.push_back(std::move(axis));
  return scratch.item_order(cache, field);
}

// What a selection asks: none (every item) or the keys to keep.
std::optional<std::unordered_set<std::string>> partial_keys(const std::vector<SlicerItem>& items,
                                                            const std::optional<std::vector<std::string>>& selected) {
  if (!selected) return std::nullopt;
  std::unordered_set<std::string> keys;
  for (const std::string& s : *selected) keys.insert(slicer::selection_key(s));
  const bool all = std::ranges::all_of(items, [&](const SlicerItem& i) { return keys.contains(slicer::selection_key(i.name)); });
  if (all) return std::nullopt;
  return keys;
}

// ---- the items of unfiltered table columns, kept per column state ----------
//
// Every patch of a sheet with slicers carries their views, so every edit
// would read, show and lower-case every row of every slicer's column and
// sort the distinct items again. Which rows hold which item depends on the
// column's values and number formats alone: the items are kept per thread
// for the last few columns, by the column's value stamp
// (stamps are never given twice, by any engine) and the formats of its rows,
// and a column whose stamp moved by a few single-cell writes is brought up
// to date with those rows instead of being read again.

using sortfilter::SortValue;

// What the shown texts of rows first..last of the column depend on beside
// the values: each styled run, styled row and the column's style, with the
// hash of its number format (equal lists: equal texts for equal values).
std::vector<std::uint64_t> format_marks(const Workbook& wb, SheetId sheet, std::uint32_t col, std::uint32_t first,
                                        std::uint32_t last) {
  std::vector<std::uint64_t> out;
  const auto code_hash = [&](StyleId id) -> std::uint64_t {
    const CellStyle& s = wb.styles.get(id);
    return s.number_format ? std::hash<std::string_view>{}(*s.number_format) : 0x9e3779b97f4a7c15ull;
  };
  const SheetData& data = wb.sheet_data(sheet);
  (void)data.cell_styles.for_each_run(engine_formula::CellRect{first, col, last, col},
                                      [&](std::uint32_t row, std::uint32_t, std::uint32_t, StyleId id) {
                                        out.insert(out.end(), {std::uint64_t{row}, id, code_hash(id)});
                                        return true;
                                      });
  out.push_back(~std::uint64_t{0});
  for (auto it = data.rows.lower_bound(first); it != data.rows.end() && it->first <= last; ++it)
    if (it->second.style) out.insert(out.end(), {std::uint64_t{it->first}, *it->second.style, code_hash(*it->second.style)});
  out.push_back(~std::uint64_t{0});
  if (const auto c = data.cols.find(col); c != data.cols.end() && c->second.style)
    out.insert(out.end(), {std::uint64_t{*c->second.style}, code_hash(*c->second.style)});
  return out;
}

struct ColumnItems {
  SheetId sheet{};
  std::uint32_t col = 0, first = 0, last = 0;
  std::uint64_t stamp = 0;
  std::vector<std::uint64_t> marks;

  // One per distinct key: the name and order of its first row, and how many
  // rows hold it (none: gone, kept only as a number rows no longer use).
  struct Distinct {
    std::string name;
    std::string key;
    SortValue order;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  std::vector<Distinct> items;
  std::unordered_map<std::string, std::uint32_t> by_key;  // the held items
  std::vector<std::uint32_t> row_item;                    // per row from `first`
  std::vector<std::uint32_t> sorted;                      // the held items in order

  // Ascending order, then the name, then the first row: the order of a
  // stable sort of the items as first met.
  bool before(std::uint32_t a, std::uint32_t b) const {
    const Distinct& x = items[a];
    const Distinct& y = items[b];
    if (const auto o = sortfilter::compare_for_sort(x.order, y.order, true, false); o != 0) return o < 0;
    if (const auto o = sortfilter::compare_text(x.name, y.name, false); o != 0) return o < 0;
    return x.first < y.first;
  }
  void unsort(std::uint32_t i) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), i, [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
    if (at != sorted.end() && *at == i) sorted.erase(at);
  }
  void resort(std::uint32_t i) {
    sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), i, [&](std::uint32_t a, std::uint32_t b) { return before(a, b); }), i);
  }

  // The row's shown text and its order as an item.
  static std::pair<std::string, SortValue> read(const Workbook& wb, const CellCoord& cell) {
    const engine_formula::Value v = wb.value(cell);
    std::string shown = v.is_empty() ? std::string() : wb.display_text(cell);
    SortValue order = shown.empty() ? SortValue(SortValue::Blank{}) : SortValue::of(v, sortfilter::SortKind::Auto);
    return {std::move(shown), std::move(order)};
  }

  void build(const Workbook& wb) {
    items.clear();
    by_key.clear();
    row_item.assign(std::size_t{last} - first + 1, 0);
    for (std::uint32_t row = first;; ++row) {
      auto [shown, order] = read(wb, CellCoord{sheet, row, col});
      std::string key = slicer::selection_key(shown);
      const auto [it, fresh] = by_key.try_emplace(key, static_cast<std::uint32_t>(items.size()));
      if (fresh) items.push_back(Distinct{std::move(shown), std::move(key), std::move(order), row, 0});
      ++items[it->second].count;
      row_item[row - first] = it->second;
      if (row == last) break;
    }
    sorted.resize(items.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
  }

  // Rows written since the items were built: each leaves its item and
  // joins the one of its new key; every item touched takes the name and
  // order of its first row again and its place in the order.
  void rewrite(const Workbook& wb, std::vector<std::uint32_t> rows) {
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::unordered_map<std::uint32_t, std::uint32_t> touched;  // item: its first joining row
    for (std::uint32_t row : rows) {
      const std::uint32_t old = row_item[row - first];
      --items[old].count;
      touched.try_emplace(old, kNone);
    }
    for (std::uint32_t row : rows) {
      auto [shown, order] = read(wb, CellCoord{sheet, row, col});
      std::string key = slicer::selection_key(shown);
      const auto [it, fresh] = by_key.try_emplace(key, static_cast<std::uint32_t>(items.size()));
      if (fresh) items.push_back(Distinct{std::move(shown), std::move(key), std::move(order), kNone, 0});
      ++items[it->second].count;
      row_item[row - first] = it->second;
      auto [t, _] = touched.try_emplace(it->second, row);
      t->second = std::min(t->second, row);
    }
    for (const auto& [i, joined] : touched) {
      Distinct& d = items[i];
      const bool placed = d.first != kNone;
      if (placed) unsort(i);
      if (d.count == 0) {
        if (const auto k = by_key.find(d.key); k != by_key.end() && k->second == i) by_key.erase(k);
        d.first = kNone;
        continue;
      }
      std::uint32_t at = joined;
      if (placed) {
        // Its earliest row that still holds it, before any row that joined.
        for (std::uint32_t row = d.first; row < at && row <= last; ++row)
          if (row_item[row - first] == i) {
            at = row;
            break;
          }
      }
      auto [shown, order] = read(wb, CellCoord{sheet, at, col});
      d.name = std::move(shown);
      d.order = std::move(order);
      d.first = at;
      resort(i);
    }
  }

  // The items in order, each selected and with data unless `seen` (per
  // item: 1 selected, 2 with data) says otherwise.
  std::vector<SlicerItem> listing(std::span<const std::uint8_t> seen = {}) const {
    std::vector<SlicerItem> out;
    out.reserve(sorted.size());
    for (std::uint32_t i : sorted)
      out.push_back(seen.empty() ? SlicerItem{items[i].name, true, true}
                                 : SlicerItem{items[i].name, (seen[i] & 1) != 0, (seen[i] & 2) != 0});
    return out;
  }
};

// At most this many rows written since are followed; more read the column
// again. Past this many items no row holds any longer, likewise.
constexpr std::size_t kFollowedRows = 64;
constexpr std::size_t kKeptColumns = 8;

thread_local std::vector<std::shared_ptr<ColumnItems>> t_columns;

// The kept items of the column brought to its current state; null when the
// column has no stamp (inside a batch, or while reads are watched).
std::shared_ptr<const ColumnItems> column_items(const Workbook& wb, SheetId sheet, std::uint32_t col,
                                                std::uint32_t first, std::uint32_t last) {
  const std::optional<std::uint64_t> stamp = wb.engine.column_stamp(sheet, col);
  if (!stamp) return nullptr;
  std::vector<std::uint64_t> marks = format_marks(wb, sheet, col, first, last);
  std::vector<std::shared_ptr<ColumnItems>>& kept = t_columns;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ColumnItems& c = *kept[i];
    if (c.sheet != sheet || c.col != col || c.first != first || c.last != last || c.marks != marks) continue;
    std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    if (c.stamp != *stamp) {
      std::optional<std::vector<std::uint32_t>> rows = engine_formula::engine::rows_written(wb.engine, sheet, col, c.stamp, *stamp);
      if (rows) std::erase_if(*rows, [&](std::uint32_t r) { return r < first || r > last; });
      if (rows && rows->size() <= kFollowedRows && c.items.size() <= 2 * c.sorted.size() + 1024)
        c.rewrite(wb, std::move(*rows));
      else
        c.build(wb);
      c.stamp = *stamp;
    }
    return kept.front();
  }
  auto made = std::make_shared<ColumnItems>();
  made->sheet = sheet;
  made->col = col;
  made->first = first;
  made->last = last;
  made->stamp = *stamp;
  made->marks = std::move(marks);
  made->build(wb);
  if (kept.size() >= kKeptColumns) kept.pop_back();
  kept.insert(kept.begin(), made);
  return made;
}

}  // namespace

void slicer::forget_kept_items() noexcept { t_columns.clear(); }

std::vector<SlicerItem> Workbook::table_slicer_items(SheetId sheet, std::uint32_t table, std::uint32_t col) const {
  const tables::Table* t = nullptr;
  for (const tables::Table& x : tables(sheet))
    if (x.id == table) {
      t = &x;
      break;
    }
  if (!t) return {};
  const std::uint64_t first = std::uint64_t{t->r0} + (t->header_row ? 1 : 0);
  const std::int64_t last_signed = std::int64_t{t->r1} - (t->totals_row ? 1 : 0);
  if (last_signed < 0 || first > static_cast<std::uint64_t>(last_signed)) return {};
  const auto first_row = static_cast<std::uint32_t>(first);
  const auto last_row = static_cast<std::uint32_t>(last_signed);

  MatcherList list;
  if (t->auto_filter) list = matchers(sheet, AutoFilter(*t->auto_filter), engine_formula::eval::default_now());
  const std::optional<UsedRange> used = used_range(sheet);
  const std::uint32_t end_row = !used ? first_row : std::clamp(used->last_row, first_row, last_row);
  if (const auto kept = column_items(*this, sheet, col, first_row, end_row)) {
    if (list.empty()) return kept->listing();
    // Filtered: each row still tells whether it passes its own column's
    // filter and the others', but its item comes from the kept ones; the
    // row's text is shown only for a filter on this column.
    const bool own_filter = std::ranges::any_of(list, [&](const auto& e) { return e.first == col; });
    std::vector<std::uint8_t> seen(kept->items.size(), 0);  // 1: selected, 2: has data
    for (std::uint32_t row = first_row;; ++row) {
      const CellCoord cell{sheet, row, col};
      std::uint8_t& flags = seen[kept->row_item[row - first_row]];
      if (flags != 3) {
        bool selected = true;
        if (own_filter && !(flags & 1)) {
          const engine_formula::Value v = value(cell);
          const std::string shown = v.is_empty() ? std::string() : display_text(cell);
          for (const auto& [c, m] : list) {
            if (c != col) continue;
            if (!m.matches(*this, cell, v, shown)) {
              selected = false;
              break;
            }
          }
        }
        if (selected) flags |= 1;
        if (!(flags & 2) && row_passes(sheet, list, row, col)) flags |= 2;
      }
      if (row == end_row) break;
    }
    return kept->listing(seen);
  }

  struct Entry {
    SlicerItem item;
    SortValue order;
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> by_key;
  for (std::uint32_t row = first_row;; ++row) {
    const CellCoord cell{sheet, row, col};
    const engine_formula::Value v = value(cell);
    std::string shown = v.is_empty() ? std::string() : display_text(cell);
    bool selected = true;
    for (const auto& [c, m] : list) {
      if (c != col) continue;
      if (!m.matches(*this, cell, v, shown)) {
        selected = false;
        break;
      }
    }
    const bool has_data = list.empty() || row_passes(sheet, list, row, col);
    const auto [it, fresh] = by_key.try_emplace(slicer::selection_key(shown), entries.size());
    if (!fresh) {
      SlicerItem& item = entries[it->second].item;
      item.selected = item.selected || selected;
      item.has_data = item.has_data || has_data;
    } else {
      Entry e;
      e.order = shown.empty() ? SortValue(SortValue::Blank{}) : SortValue::of(v, SortKind::Auto);
      e.item = SlicerItem{std::move(shown), selected, has_data};
      entries.push_back(std::move(e));
    }
    if (row == end_row) break;
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const auto o = sortfilter::compare_for_sort(a.order, b.order, true, false);
    if (o != 0) return o < 0;
    return sortfilter::compare_text(a.item.name, b.item.name, false) < 0;
  });
  std::vector<SlicerItem> out;
  out.reserve(entries.size());
  for (Entry& e : entries) out.push_back(std::move(e.item));
  return out;
}

std::vector<SlicerItem> Workbook::slicer_items(std::string_view name) const {
  const SlicerCache* cache = slicer_cache(name);
  if (!cache) return {};
  std::vector<SlicerItem> items;
  if (const auto* t = cache->source.as_table()) {
    const auto found = find_table_column(*this, *t);
    if (!found || !found->position) return {};
    const tables::Table& table = *found->hit.table;
    items = table_slicer_items(found->hit.sheet, table.id, table.c0 + static_cast<std::uint32_t>(*found->position));
  } else {
    const auto& p = *cache->source.as_pivot();
    const PivotCache* pc = pivot_cache(p.cache);
    if (!pc || p.field >= pc->fields.size()) return {};
    const pivot::CacheField& field = pc->fields[p.field];
    const auto& shared = *field.shared_items;
    const std::optional<std::string_view> format =
        field.number_format ? std::optional<std::string_view>(*field.number_format) : std::nullopt;
    for (std::uint32_t i : ascending_order(*pc, p.field)) {
      std::string text = i < shared.size() ? slicer::item_text(shared[i], format) : std::string();
      items.push_back(SlicerItem{std::move(text), !cache->hidden.contains(i), true});
    }
  }
  if (cache->sort == slicer::SlicerSort::Descending)
    order_descending(items, [](const SlicerItem& i) { return i.name.empty(); });
  return items;
}

std::vector<std::uint32_t> Workbook::pivot_item_order(const SlicerSource::Pivot& source) const {
  const PivotCache* pc = pivot_cache(source.cache);
  if (!pc) return {};
  std::vector<std::uint32_t> order = ascending_order(*pc, source.field);
  for (const SlicerCache& c : slicer_caches) {
    const auto* p = c.source.as_pivot();
    if (!p || *p != source) continue;
    if (c.sort == slicer::SlicerSort::Descending && source.field < pc->fields.size()) {
      const auto& shared = *pc->fields[source.field].shared_items;
      order_descending(order, [&](std::uint32_t i) {
        return i < shared.size() && std::holds_alternative<pivot::item::Blank>(shared[i]);
      });
    }
    break;
  }
  return order;
}

std::expected<FilterChange, Error> Workbook::set_slicer_selection(
    std::string_view name, const std::optional<std::vector<std::string>>& selected) {
  const SlicerCache* found = slicer_cache(name);
  if (!found) return unknown_cache(name);
  const SlicerCache cache = found->clone();
  const std::vector<SlicerItem> items = slicer_items(cache.name);
  const std::optional<std::unordered_set<std::string>> keys = partial_keys(items, selected);

  if (const auto* t = cache.source.as_table()) {
    const auto hit = find_table_column(*this, *t);
    if (!hit) return std::unexpected(Error::with_id(Error::Kind::UnknownTable, t->table));
    if (!hit->position) return refused("the column is gone");
    const SheetId sheet = hit->hit.sheet;
    const std::uint32_t table_id = hit->hit.table->id;
    const std::uint32_t col = hit->hit.table->c0 + static_cast<std::uint32_t>(*hit->position);
    if (!hit->hit.table->auto_filter) {
      std::vector<tables::Table> list = tables(sheet).to_vector();
      for (tables::Table& x : list)
        if (x.id == table_id) {
          x.auto_filter = x.filter_range();
          break;
        }
      if (auto ok = set_tables(sheet, std::move(list)); !ok) return std::unexpected(std::move(ok.error()));
    }
    std::optional<sortfilter::Filter> filter;
    if (keys) {
      sortfilter::Filter::Values values;
      for (const SlicerItem& i : items)
        if (keys->contains(slicer::selection_key(i.name))) values.values.push_back(i.name);
      filter = sortfilter::Filter(std::move(values));
    }
    if (auto ok = set_table_filter_column(sheet, table_id, col, std::move(filter)); !ok)
      return std::unexpected(std::move(ok.error()));
    return apply_table_filter(sheet, table_id);
  }

  const auto& source = *cache.source.as_pivot();
  const std::vector<std::uint32_t> order = pivot_item_order(source);
  std::set<std::uint32_t> hidden;
  if (keys) {
    for (std::size_t k = 0; k < order.size() && k < items.size(); ++k)
      if (!keys->contains(slicer::selection_key(items[k].name))) hidden.insert(order[k]);
  }
  for (SlicerCache& c : slicer_caches)
    if (ev::ascii_ieq(c.name, cache.name)) {
      c.hidden = hidden;
      break;
    }
  FilterChange change;
  for (std::uint32_t id : source.pivots) {
    auto r = filter_pivot_field(id, source.field, hidden);
    if (!r) return std::unexpected(std::move(r.error()));
    for (auto& cell : r->changed) change.recalc.changed.push_back(std::move(cell));
  }
  return change;
}

std::expected<Recalc, Error> Workbook::filter_pivot_field(std::uint32_t id, std::uint32_t field,
                                                          const std::set<std::uint32_t>& hidden) {
  auto at = locate_pivot(id);
  if (!at) return std::unexpected(std::move(at.error()));
  const auto [sheet, pos] = *at;
  const PivotTable before = sheet_data(sheet).pivots[pos];
  PivotTable changed = before;
  std::uint32_t n = 0;
  if (const PivotCache* pc = pivot_cache(before.cache_id); pc && field < pc->fields.size())
    n = static_cast<std::uint32_t>(pc->fields[field].shared_items->size());
  const auto visible = [&] {
    pivot::ItemSet keep;
    for (std::uint32_t i = 0; i < n; ++i)
      if (!hidden.contains(i)) keep.insert(i);
    return keep;
  };
  const auto on_field = [&](const auto& f) { return f.field == field; };
  if (auto r = std::ranges::find_if(changed.rows, on_field); r != changed.rows.end()) {
    r->hidden_items = hidden;
  } else if (auto c = std::ranges::find_if(changed.cols, on_field); c != changed.cols.end()) {
    c->hidden_items = hidden;
  } else if (auto pg = std::ranges::find_if(changed.filters, on_field); pg != changed.filters.end()) {
    if (hidden.empty()) {
      pg->selected = pivot::PageSelection(pivot::page_selection::All{});
    } else {
      pg->selected = pivot::PageSelection(pivot::page_selection::Items{visible()});
    }
  } else {
    std::erase_if(changed.field_filters, on_field);
    if (!hidden.empty()) {
      pivot::PageField f;
      f.field = field;
      f.selected = pivot::PageSelection(pivot::page_selection::Items{visible()});
      changed.field_filters.push_back(std::move(f));
    }
  }
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->pivots[pos] = std::move(changed);
  const std::pair<SheetId, std::uint32_t> one{sheet, id};
  auto done = render_pivots(std::span(&one, 1));
  if (!done) {
    if (auto again = sheet_data_mut(sheet)) (*again)->pivots[pos] = before;
  }
  return done;
}

std::expected<Recalc, Error> Workbook::set_slicer_connections(std::string_view name, std::vector<std::uint32_t> ids) {
  const SlicerCache* found = slicer_cache(name);
  if (!found) return unknown_cache(name);
  const SlicerCache cache = found->clone();
  const auto* source = cache.source.as_pivot();
  if (!source) return refused("a table slicer has no report connections");
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const PivotCache* pc = pivot_cache(source->cache);
  const bool fits = pc && source->field < pc->fields.size() && std::ranges::all_of(ids, [&](std::uint32_t id) {
                      const auto hit = pivot(id);
                      return hit && hit->second->cache_id == source->cache && !hit->second->raw;
                    });
  if (!fits) return refused("connect pivot tables of the same cache only");
  Recalc out;
  const auto append = [&](Recalc r) {
    for (auto& cell : r.changed) out.changed.push_back(std::move(cell));
  };
  for (std::uint32_t id : source->pivots) {
    if (std::ranges::binary_search(ids, id)) continue;
    auto r = filter_pivot_field(id, source->field, {});
    if (!r) return std::unexpected(std::move(r.error()));
    append(std::move(*r));
  }
  for (std::uint32_t id : ids) {
    if (std::ranges::find(source->pivots, id) != source->pivots.end()) continue;
    auto r = filter_pivot_field(id, source->field, cache.hidden);
    if (!r) return std::unexpected(std::move(r.error()));
    append(std::move(*r));
  }
  for (SlicerCache& c : slicer_caches)
    if (ev::ascii_ieq(c.name, cache.name)) {
      if (auto* p = c.source.as_pivot()) p->pivots = ids;
      break;
    }
  return out;
}

}  // namespace model_sheet
