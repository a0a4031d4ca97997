// Slicer caches and slicers written from the workbook: one cache part per
// cache, linked to the workbook part; per worksheet one part for its pivot
// slicers and one for its table slicers; and the extension entries that
// point at them.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "fmt_xlsx/slicer.h"
#include "model_sheet/pivot/table.h"

namespace fmt_xlsx::slicer {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::Relationships;
using fmt_ooxml::relationships::TargetMode;
using fmt_ooxml::xml::XmlOut;
using model_sheet::Workbook;
using model_sheet::slicer::Slicer;
using model_sheet::slicer::SlicerCache;
using model_sheet::slicer::SlicerSort;

namespace {

constexpr std::string_view kX14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr std::string_view kX15Ns = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
constexpr std::string_view kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::expected<PartName, Error> part_name(const std::string& text) {
  auto name = PartName::make(text);
  if (!name) return std::unexpected(Error(Error::Package{std::move(name.error())}));
  return std::move(*name);
}

// The field's shared-item positions in the pivot engine's ascending order,
// from a scratch pivot table holding only that field on its rows.
std::vector<std::uint32_t> ascending_items(const model_sheet::pivot::PivotCache& cache, std::uint32_t field) {
  model_sheet::pivot::PivotTable scratch(0, "x", cache.id, 0, 0);
  model_sheet::pivot::AxisField axis;
  axis.field = field;
  scratch.rows.push_back(std::move(axis));
  return scratch.item_order(cache, field);
}

using ItemOrders = std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>>;

// The field's items in ascending order, worked out once per save for all
// the caches on the same field.
const std::vector<std::uint32_t>& items_of(const Workbook& wb, const model_sheet::slicer::SlicerSource::Pivot& source,
                                           ItemOrders& orders) {
  const auto key = std::pair{source.cache, source.field};
  auto it = orders.find(key);
  if (it == orders.end()) {
    std::vector<std::uint32_t> items;
    if (const auto* pc = wb.pivot_cache(source.cache)) items = ascending_items(*pc, source.field);
    it = orders.emplace(key, std::move(items)).first;
  }
  return it->second;
}

void pivot_cache_body(XmlOut& out, const SlicerCache& cache, const model_sheet::slicer::SlicerSource::Pivot& source,
                      const Workbook& wb, std::span<const std::pair<engine_formula::SheetId, std::string>> sheets,
                      ItemOrders& orders) {
  std::vector<std::pair<std::string, const std::string*>> tables;
  for (const std::uint32_t id : source.pivots) {
    const auto hit = wb.pivot(id);
    if (!hit) continue;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      if (sheets[i].first == hit->first) {
        tables.emplace_back(std::to_string(i + 1), &hit->second->name);
        break;
      }
    }
  }
  if (!tables.empty()) {
    out.start("pivotTables");
    for (const auto& [tab, name] : tables) out.empty("pivotTable", {{"tabId", tab}, {"name", *name}});
    out.end("pivotTables");
  }
  const std::vector<std::uint32_t>& items = items_of(wb, source, orders);
  out.start("data");
  const std::string cache_id = std::to_string(source.cache);
  if (cache.sort == SlicerSort::Descending) {
    out.start("tabular", {{"pivotCacheId", cache_id}, {"sortOrder", "descending"}});
  } else {
    out.start("tabular", {{"pivotCacheId", cache_id}});
  }
  out.start("items", {{"count", std::to_string(items.size())}});
  // One element per item of the field: written as bytes, the numbers being
  // all there is to escape.
  std::vector<bool> off(items.empty() ? 0 : *std::ranges::max_element(items) + std::size_t{1});
  for (const std::uint32_t x : cache.hidden) {
    if (x < off.size()) off[x] = true;
  }
  std::string list;
  list.reserve(items.size() * 20);
  char digits[16];
  for (const std::uint32_t x : items) {
    const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
    list += "<i x=\"";
    list.append(digits, end);
    list += x < off.size() && off[x] ? "\"/>" : "\" s=\"1\"/>";
  }
  out.raw(list);
  out.end("items");
  out.end("tabular");
  out.end("data");
}

std::string cache_part(const SlicerCache& cache, const Workbook& wb,
                       std::span<const std::pair<engine_formula::SheetId, std::string>> sheets, ItemOrders& orders) {
  XmlOut out;
  out.start("slicerCacheDefinition", {{"xmlns", kX14Ns},
                                      {"xmlns:mc", kMcNs},
                                      {"mc:Ignorable", "x"},
                                      {"xmlns:x", kMainNs},
                                      {"name", cache.name},
                                      {"sourceName", cache.source_name}});
  if (const auto* t = cache.source.as_table()) {
    out.start("extLst");
    out.start("x:ext", {{"uri", "{2F2917AC-EB37-4324-AD4E-5DD8C200BD13}"}, {"xmlns:x15", kX15Ns}});
    const std::string table = std::to_string(t->table);
    const std::string column = std::to_string(t->column);
    if (cache.sort == SlicerSort::Descending) {
      out.empty("x15:tableSlicerCache", {{"tableId", table}, {"column", column}, {"sortOrder", "descending"}});
    } else {
      out.empty("x15:tableSlicerCache", {{"tableId", table}, {"column", column}});
    }
    out.end("x:ext");
    out.end("extLst");
  } else if (const auto* p = cache.source.as_pivot()) {
    pivot_cache_body(out, cache, *p, wb, sheets, orders);
  }
  out.end("slicerCacheDefinition");
  return std::move(out).finish();
}

}  // namespace

std::string cache_xml(const SlicerCache& cache, const Workbook& wb,
                      std::span<const std::pair<engine_formula::SheetId, std::string>> sheets) {
  ItemOrders orders;
  return cache_part(cache, wb, sheets, orders);
}

std::expected<write::BookSlicers, Error> SlicerParts::write_caches(
    Package& pkg, Relationships& book_rels, const Workbook& wb,
    std::span<const std::pair<engine_formula::SheetId, std::string>> sheets) {
  write::BookSlicers out;
  ItemOrders orders;
  std::size_t k = 0;
  for (const SlicerCache& cache : wb.slicer_caches) {
    ++k;
    auto name = part_name("/xl/slicerCaches/slicerCache" + std::to_string(k) + ".xml");
    if (!name) return std::unexpected(std::move(name.error()));
    pkg.insert_part(*name, std::string(kSlicerCacheType), cache_part(cache, wb, sheets, orders));
    const auto& rel = book_rels.add_with_mode(kSlicerCacheRel, "slicerCaches/slicerCache" + std::to_string(k) + ".xml",
                                              TargetMode::Internal);
    (cache.source.as_table() ? out.x15_ids : out.x14_ids).push_back(rel.id);
    out.names.push_back(cache.name);
  }
  return out;
}

void workbook_ext_xml(XmlOut& out, const write::BookSlicers& s) {
  if (s.x14_ids.empty() && s.x15_ids.empty()) return;
  out.start("extLst");
  if (!s.x14_ids.empty()) {
    out.start("ext", {{"uri", "{BBE1A952-AA13-448e-AADC-164F8A28A991}"}, {"xmlns:x14", kX14Ns}});
    out.start("x14:slicerCaches");
    for (const std::string& id : s.x14_ids) out.empty("x14:slicerCache", {{"r:id", id}});
    out.end("x14:slicerCaches");
    out.end("ext");
  }
  if (!s.x15_ids.empty()) {
    out.start("ext", {{"uri", "{46BE6895-7355-4a93-B00E-2C351335B9C9}"}, {"xmlns:x15", kX15Ns}});
    out.start("x15:slicerCaches", {{"xmlns:x14", kX14Ns}});
    for (const std::string& id : s.x15_ids) out.empty("x14:slicerCache", {{"r:id", id}});
    out.end("x15:slicerCaches");
    out.end("ext");
  }
  out.end("extLst");
}

std::string slicers_xml(std::span<const Slicer* const> slicers) {
  XmlOut out;
  out.start("slicers", {{"xmlns", kX14Ns}, {"xmlns:mc", kMcNs}, {"mc:Ignorable", "x"}, {"xmlns:x", kMainNs}});
  for (const Slicer* s : slicers) {
    const std::string columns = std::to_string(s->columns);
    const std::string height = std::to_string(s->row_height);
    std::vector<fmt_ooxml::xml::Attr> attrs{{"name", s->name}, {"cache", s->cache}, {"caption", s->caption}};
    if (s->columns != 1) attrs.push_back({"columnCount", columns});
    if (!s->show_caption) attrs.push_back({"showCaption", "0"});
    if (s->style != model_sheet::slicer::kDefaultStyle) attrs.push_back({"style", s->style});
    attrs.push_back({"rowHeight", height});
    out.empty("slicer", attrs);
  }
  out.end("slicers");
  return std::move(out).finish();
}

std::expected<SheetSlicerIds, Error> SlicerParts::write_sheet(Package& pkg, Relationships& sheet_rels,
                                                              const Workbook& wb, engine_formula::SheetId sheet) {
  SheetSlicerIds out;
  for (const bool table_pass : {false, true}) {
    std::vector<const Slicer*> chosen;
    for (const Slicer& s : wb.slicers(sheet)) {
      const SlicerCache* cache = wb.slicer_cache(s.cache);
      if (cache && (cache->source.as_table() != nullptr) == table_pass) chosen.push_back(&s);
    }
    if (chosen.empty()) continue;
    const std::string n = std::to_string(++count);
    auto name = part_name("/xl/slicers/slicer" + n + ".xml");
    if (!name) return std::unexpected(std::move(name.error()));
    pkg.insert_part(*name, std::string(kSlicerType), slicers_xml(chosen));
    const auto& rel = sheet_rels.add_with_mode(kSlicerRel, "../slicers/slicer" + n + ".xml", TargetMode::Internal);
    (table_pass ? out.table : out.pivot) = rel.id;
  }
  return out;
}

void sheet_ext_xml(XmlOut& out, const std::optional<std::string>& pivot, const std::optional<std::string>& table) {
  if (pivot) {
    out.start("ext", {{"uri", "{A8765BA9-456A-4dab-B4F3-ACF838C121DE}"}, {"xmlns:x14", kX14Ns}});
    out.start("x14:slicerList");
    out.empty("x14:slicer", {{"r:id", *pivot}});
    out.end("x14:slicerList");
    out.end("ext");
  }
  if (table) {
    out.start("ext", {{"uri", "{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}"}, {"xmlns:x14", kX14Ns}});
    out.start("x15:slicerList", {{"xmlns:x15", kX15Ns}});
    out.empty("x14:slicer", {{"r:id", *table}});
    out.end("x15:slicerList");
    out.end("ext");
  }
}

}  // namespace fmt_xlsx::slicer
