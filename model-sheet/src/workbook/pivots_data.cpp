// What laid-out pivot tables tell others: the GETPIVOTDATA data handed to
// the engine per sheet, and the source records behind a value cell.
#include <algorithm>
#include <optional>

#include "engine_formula/functions/pivot.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

namespace {

using engine_formula::PivotCoordinate;
using engine_formula::PivotItemName;
using pivot::Item;

// Two paths start from a table's stored output and its cache. sync_pivot_engine runs pivot_data
// over the tables of one sheet and hands the finished list to the engine; pivot_details goes the
// other way, from a cell position through the (field, item) keys of its data entry to the cache
// records that match them. Both need an output to have been stored first: a table without one is
// left out of the engine's list, and is an error for pivot_details. Fields and items are addressed
// by their index in the cache, and the naming helpers answer an index out of range with an empty
// name.
std::string field_name(const PivotCache& cache, std::uint32_t field) {
  return field < cache.fields.size() ? cache.fields[field].name : std::string();
}

// The item as GETPIVOTDATA compares it: its label under the field's number
// format, and the value it holds (none for a blank or an error).
PivotItemName item_name(const PivotCache& cache, std::uint32_t field, std::uint32_t item) {
  PivotItemName out;
  if (field >= cache.fields.size()) return out;
  const pivot::CacheField& f = cache.fields[field];
  if (item >= f.shared_items->size()) return out;
  const Item& it = (*f.shared_items)[item];
  out.shown = f.item_label(item);
  if (const double* n = it.if_number()) {
    out.key = *n;
  } else if (const std::string* t = it.if_text()) {
    out.key = *t;
  } else if (const auto* b = std::get_if<pivot::item::Bool>(&it)) {
    out.key = b->value;
  }
  return out;
}

engine_formula::PivotData pivot_data(const PivotTable& t, const PivotCache& cache, const PivotOutput& out) {
  engine_formula::PivotData d;
  for (const pivot::DataField& v : t.values) {
    std::string caption = v.caption(cache);
    // The caption is copied here and moved on the next line; in the other order this pair would
    // hold a moved-from string.
    d.data_field_names.push_back({caption, field_name(cache, v.field)});
    d.data_fields.push_back(std::move(caption));
  }
  // The entries' keys name the axis fields' items: those are named once,
  // and each entry hands on a view of its keys, shared with the line it
  // belongs to, rather than a copy of every name on its path.
  d.fields.resize(cache.fields.size());
  // Sized by the cache, so a field keeps its cache index here; a field on no axis has its name but
  // an empty item list.
  for (std::uint32_t f = 0; f < cache.fields.size(); ++f) d.fields[f].name = cache.fields[f].name;
  const auto name_items = [&](const std::vector<pivot::AxisField>& axis) {
    for (const pivot::AxisField& a : axis) {
      // Skips a field number the cache does not have, and a field whose items were already named
      // through an earlier axis entry.
      if (a.field >= d.fields.size() || !d.fields[a.field].items.empty()) continue;
      const std::size_t n = cache.fields[a.field].shared_items->size();
      std::vector<PivotItemName>& items = d.fields[a.field].items;
      items.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) items.push_back(item_name(cache, a.field, i));
    }
  };
  name_items(t.rows);
  name_items(t.cols);
  d.entries.reserve(out.data_entries.size());
  for (const pivot::DataEntry& e : out.data_entries) {
    engine_formula::PivotEntry entry;
    entry.data_field = e.data;
    entry.keys = engine_formula::PivotKeys(e.keys.store(), e.keys);
    // The index maps a packed position, row in the high 32 bits and column in the low, to a place
    // in out.cells: row 2, column 3 is 8,589,934,595. The packing must stay the same as that of
    // pos() in the rendering unit. An entry without a cell keeps a default value.
    if (const auto it = out.index.find((std::uint64_t{e.row} << 32) | e.col); it != out.index.end())
      entry.value = out.cells[it->second].value;
    d.entries.push_back(std::move(entry));
  }
  for (const pivot::PageField& p : t.filters) {
    const auto* items = std::get_if<pivot::page_selection::Items>(&p.selected);
    // A filter counts as a coordinate when exactly one item is selected; with none or several
    // there is no single item to name.
    if (!items || items->items.size() != 1) continue;
    const std::uint32_t item = *items->items.begin();
    d.page_fields.push_back(PivotCoordinate{field_name(cache, p.field), item_name(cache, p.field, item)});
  }
  d.first_row = out.table_rect.r0;
  d.first_col = out.table_rect.c0;
  d.last_row = out.table_rect.r1;
  d.last_col = out.table_rect.c1;
  return d;
}

}  // namespace

void Workbook::sync_pivot_engine(SheetId sheet) {
  const SheetData& data = sheet_data(sheet);
  std::vector<engine_formula::PivotData> list;
  for (const PivotTable& t : data.pivots) {
    const auto out = data.pivot_outputs.find(t.id);
    const PivotCache* cache = pivot_cache(t.cache_id);
    if (out == data.pivot_outputs.end() || !cache) continue;
    list.push_back(pivot_data(t, *cache, out->second));
  }
  // Called even when the list is empty, so the engine is told when a sheet has no laid-out table
  // left.
  engine.set_pivot_data(sheet, std::move(list));
}

std::expected<pivot::PivotDetails, Error> Workbook::pivot_details(std::uint32_t id, std::uint32_t row,
                                                                  std::uint32_t col) const {
  const auto at = locate_pivot(id);
  if (!at) return std::unexpected(std::move(at.error()));
  const PivotTable& t = sheet_data(at->first).pivots[at->second];
  const PivotCache* cache = pivot_cache(t.cache_id);
  if (!cache) return std::unexpected(pivots::invalid("no cache"));
  const PivotOutput* out = pivot_output(id);
  if (!out) return std::unexpected(pivots::invalid("not laid out"));
  // Compares sheet positions, not values, so labels and other cells without a data entry are
  // refused below.
  const auto entry = std::ranges::find_if(out->data_entries, [&](const pivot::DataEntry& e) {
    return e.row == row && e.col == col;
  });
  if (entry == out->data_entries.end()) return std::unexpected(pivots::invalid("not a value cell"));
  for (const auto& [field, item] : entry->keys) {
    if (cache->calculated_item(field, item))
      return std::unexpected(pivots::invalid("cannot show the details of a calculated item"));
  }

  pivot::PivotDetails details;
  std::vector<std::uint32_t> columns;
  // `columns` and the headers grow together, so value i of a row belongs to header i. With fields
  // 0 and 2 from the source and field 1 not, columns is {0, 2} and each row has two values.
  for (std::uint32_t f = 0; f < cache->fields.size(); ++f) {
    if (!cache->fields[f].is_source(f)) continue;
    columns.push_back(f);
    details.headers.push_back(cache->fields[f].name);
  }
  // Per condition, every record's item of that field, built once.
  std::vector<std::pair<std::vector<std::uint32_t>, std::uint32_t>> conditions;
  conditions.reserve(entry->keys.size());
  for (const auto& [field, item] : entry->keys) conditions.emplace_back(cache->record_items(field), item);
  const std::vector<pivot::Record>& records = *cache->records;
  for (std::uint32_t r : t.passing_records(*cache)) {
    // The vectors are indexed by record number: keys (0, 2) and (3, 1) keep record r when field 0
    // has item 2 there and field 3 has item 1. An entry without keys sets no condition, so all
    // passing records qualify.
    const bool kept = std::ranges::all_of(conditions, [&](const auto& c) {
      return r < c.first.size() && c.first[r] == c.second;
    });
    if (!kept || r >= records.size()) continue;
    const pivot::Record& record = records[r];
    std::vector<engine_formula::Value> values;
    values.reserve(columns.size());
    // A record shorter than the field list is padded with default values, which keeps the row as
    // wide as the headers.
    for (std::uint32_t f : columns)
      values.push_back(f < record.size() ? pivot::item_value(record[f]) : engine_formula::Value());
    details.rows.push_back(std::move(values));
  }
  return details;
}

}  // namespace model_sheet
