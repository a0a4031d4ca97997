// The pivot queries: field and item lists, the table under a cell and the
// sheet summaries, read from the pivot tables, their caches and outputs;
// the recommended pivot tables of a source.
#include "calc_core/document/pivot_queries.h"

#include <algorithm>
#include <unordered_set>

#include "calc_core/document/document.h"
#include "document/handlers/pivot_family.h"
#include "model_sheet/pivot/recommend.h"

namespace calc_core {
namespace {

using model_sheet::Error;
using model_sheet::pivot::PivotCache;
using model_sheet::pivot::PivotTable;

// Borrows from the document's workbook: the pointers own nothing and must not be used once the
// pivots or caches change. After a successful find, `cache` is not null.
struct Found {
  SheetId sheet;
  const PivotTable* table;
  const PivotCache* cache;
};

// Tells two failures apart: an id that no table has gives UnknownPivot, while a table whose cache
// cannot be found gives InvalidPivot. Callers can therefore read the cache without a check.
std::expected<Found, CalcError> find(const CalcDocument& doc, std::uint32_t id) {
  const auto hit = doc.workbook.pivot(id);
  if (!hit) return std::unexpected(CalcError(Error::with_id(Error::Kind::UnknownPivot, id)));
  const PivotCache* cache = doc.workbook.pivot_cache(hit->second->cache_id);
  if (!cache) return std::unexpected(CalcError(Error::with_detail(Error::Kind::InvalidPivot, "no cache")));
  return Found{hit->first, hit->second, cache};
}

// A template because the rows, columns, filters and values hold different element types; all it
// needs from them is a `field` member.
template <class List>
bool uses(const List& list, std::uint32_t field) {
  return std::ranges::any_of(list, [&](const auto& f) { return f.field == field; });
}

// The first area that holds the field wins, in the order rows, columns, filters. A field used only
// as a value gives nullopt, which is why pivot_info reports use in the values separately.
std::optional<PivotArea> area_of(const PivotTable& t, std::uint32_t field) {
  if (uses(t.rows, field)) return PivotArea::Rows;
  if (uses(t.cols, field)) return PivotArea::Columns;
  if (uses(t.filters, field)) return PivotArea::Filters;
  return std::nullopt;
}

}  // namespace

std::expected<PivotInfo, CalcError> pivot_info(const CalcDocument& doc, std::uint32_t id) {
  auto found = find(doc, id);
  if (!found) return std::unexpected(std::move(found.error()));
  const PivotTable& t = *found->table;
  const PivotCache& cache = *found->cache;
  // The lists start empty here and are filled by the loops below; the initializers are positional,
  // so they must follow the member order of PivotInfo.
  PivotInfo out{found->sheet, t, cache.source, {}, {}, cache.stale, t.raw.has_value(), {}};
  for (std::uint32_t i = 0; i < cache.fields.size(); ++i) {
    const model_sheet::pivot::CacheField& f = cache.fields[i];
    out.fields.push_back(PivotFieldInfo{i, f.name, f.kind, static_cast<std::uint32_t>(f.shared_items->size()),
                                        area_of(t, i), uses(t.values, i), f.formula, f.group});
  }
  for (const auto& v : t.values) out.captions.push_back(v.caption(cache));
  for (const auto& c : cache.calculated_items) {
    // A calculated item may name a field the cache does not have: with 3 fields, field 3 gets an
    // empty label instead of a read past the end.
    const std::string label = c.field < cache.fields.size() ? cache.fields[c.field].item_label(c.item) : "";
    out.calculated_items.push_back(PivotCalcItemInfo{c.field, c.item, label, c.formula});
  }
  return out;
}

std::expected<std::vector<PivotItemInfo>, CalcError> pivot_items(const CalcDocument& doc, std::uint32_t id,
                                                                 std::uint32_t field) {
  auto found = find(doc, id);
  if (!found) return std::unexpected(std::move(found.error()));
  const PivotTable& t = *found->table;
  const PivotCache& cache = *found->cache;
  // Must come before the code below, which uses `field` as an index into the cache's fields.
  if (field >= cache.fields.size())
    return std::unexpected(CalcError(Error::with_detail(Error::Kind::InvalidPivot, "no such field")));
  // Items that at least one record holds. An item may be in the field's list without any record
  // using it, and has_data below shows that difference.
  std::unordered_set<std::uint32_t> used;
  for (std::uint32_t item : cache.record_items(field))
    if (item != model_sheet::pivot::kNoItem) used.insert(item);
  const model_sheet::pivot::AxisField* axis = t.axis_field(field);
  // `chosen` ends up null in two cases: the field is no page filter, or its selection is some
  // other alternative than an item list.
  const auto filter = std::ranges::find(t.filters, field, &model_sheet::pivot::PageField::field);
  const auto* chosen = filter == t.filters.end()
                           ? nullptr
                           : std::get_if<model_sheet::pivot::PageSelection::Items>(&filter->selected);
  const model_sheet::pivot::CacheField& f = cache.fields[field];
  std::vector<PivotItemInfo> out;
  for (std::uint32_t item : t.item_order(cache, field)) {
    // The order may name items beyond the shared list; they are left out, since the label and
    // value below are looked up by this index.
    if (item >= f.shared_items->size()) continue;
    PivotItemInfo info;
    info.index = item;
    info.label = f.item_label(item);
    info.value = (*f.shared_items)[item];
    // The two sets have opposite senses: an axis lists what is hidden, a page selection what is
    // shown. With {2} as the set, an axis field has every item but 2 checked, a page field only
    // item 2. The axis decides if both exist; with neither, `checked` keeps its default.
    if (axis)
      info.checked = !axis->hidden_items.contains(item);
    else if (chosen)
      info.checked = chosen->items.contains(item);
    info.collapsed = axis && axis->collapsed_items.contains(item);
    info.calculated = cache.calculated_item(field, item) != nullptr;
    // A calculated item counts as having data even though no record may hold it, as its content
    // comes from a formula.
    info.has_data = used.contains(item) || info.calculated;
    out.push_back(std::move(info));
  }
  return out;
}

// Has three outcomes: an error for an unknown sheet, an empty optional for a cell outside the
// pivot tables, and otherwise the table, whose cell part is present only if its output has one
// there.
std::expected<std::optional<PivotAtInfo>, CalcError> pivot_at(const CalcDocument& doc, SheetId sheet,
                                                              std::uint32_t row, std::uint32_t col) {
  if (!doc.workbook.engine.sheet_name(sheet)) return std::unexpected(CalcError::unknown_sheet(sheet));
  for (const PivotTable& t : doc.workbook.pivots(sheet)) {
    // The first table whose location contains the cell is the answer; later ones are not looked
    // at.
    if (!t.location.contains(row, col)) continue;
    PivotAtInfo out{t.id, t.name, std::nullopt};
    if (const auto* output = doc.workbook.pivot_output(t.id))
      if (auto cell = output->cell(row, col))
        out.cell = PivotCellView{t.id, cell->role, cell->level, cell->collapsed, cell->field, cell->item};
    return std::optional(std::move(out));
  }
  return std::optional<PivotAtInfo>();
}

std::expected<std::vector<PivotRecommendation>, CalcError> recommend_pivots(const CalcDocument& doc,
                                                                           const PivotSourceSpec& source) {
  auto resolved = handlers::pivots::source_of(doc, source);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  // Failure to resolve the source and failure to propose layouts both end the query with their own
  // error; an empty list of proposals is a success.
  auto proposals = doc.workbook.recommend_pivot_layouts(*resolved, model_sheet::pivot::recommend::kPreviewRows);
  if (!proposals) return std::unexpected(CalcError(std::move(proposals.error())));
  std::vector<PivotRecommendation> out;
  out.reserve(proposals->size());
  for (model_sheet::pivot::recommend::Proposal& p : *proposals)
    out.push_back(PivotRecommendation{std::move(p.caption), std::move(p.fields), std::move(p.preview)});
  return out;
}

std::vector<PivotSummary> pivot_summaries(const CalcDocument& doc, SheetId sheet) {
  std::vector<PivotSummary> out;
  // An unknown sheet gives an empty list here, not an error as in pivot_at.
  if (!doc.workbook.engine.sheet_name(sheet)) return out;
  for (const PivotTable& t : doc.workbook.pivots(sheet)) {
    const auto* output = doc.workbook.pivot_output(t.id);
    // May be null, and the table is still listed, then as not stale; pivot_info refuses such a
    // table.
    const PivotCache* cache = doc.workbook.pivot_cache(t.cache_id);
    const model_sheet::pivot::PivotOptions& o = t.options;
    // Without an output the table's rectangle falls back to its location, so the summary has a
    // usable rectangle in both cases.
    out.push_back(PivotSummary{t.id, t.name, t.location, output ? output->table_rect : t.location, o.style, o.banded,
                               o.banded_cols, o.row_headers_bold, o.col_headers_bold, cache && cache->stale,
                               t.raw.has_value()});
  }
  return out;
}

}  // namespace calc_core
