// The pivot load: the workbook's cache entries followed to their definition
// and records parts, each worksheet's pivot table parts linked to their
// caches, read-only keeping, installation, and refresh on load. Targets that
// lead nowhere warn and the load goes on; only parts that are not well
// formed end it.
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codec/xml.h"
#include "fmt_xlsx/pivot.h"
#include "pivot/pivot.h"

namespace fmt_xlsx::pivot {

namespace {

using fmt_ooxml::PartName;
namespace mp = model_sheet::pivot;

constexpr std::string_view kCacheDefinitionRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheDefinition";
constexpr std::string_view kCacheRecordsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheRecords";
constexpr std::string_view kPivotTableRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotTable";

// Whether a kept text can be written back as it stands: it is well formed,
// and names no relationship but, on its root, the records part's (which the
// save rewrites or removes).
bool keepable(std::string_view text, bool root_id_allowed) {
  std::set<std::string, std::less<>> rel_prefixes;
  for (int pass = 0; pass < 2; ++pass) {
    codec::xml::Tokenizer tok(text);
    bool root = true;
    while (true) {
      auto ev = tok.next();
      if (!ev) return false;
      if (ev->kind == codec::xml::EventKind::Eof) break;
      if (ev->kind != codec::xml::EventKind::Start && ev->kind != codec::xml::EventKind::Empty) continue;
      auto attrs = ev->attributes();
      while (auto a = attrs.next()) {
        if (a->malformed) continue;
        if (pass == 0) {
          if (a->name.starts_with("xmlns:") && a->raw_value == kRelNs) rel_prefixes.emplace(a->name.substr(6));
          continue;
        }
        const std::size_t colon = a->name.find(':');
        if (colon == std::string_view::npos || a->name.starts_with("xmlns")) continue;
        if (!rel_prefixes.contains(a->name.substr(0, colon))) continue;
        if (root && root_id_allowed && a->name.substr(colon + 1) == "id") continue;
        return false;
      }
      root = false;
    }
  }
  return true;
}

// The kept texts of a cache or table checked: a cache keeps its records
// part's relationship id on its root only.
bool kept_ok(const mp::RawPivotXml& raw, bool is_cache) {
  if (!keepable(raw.xml, is_cache)) return false;
  return !raw.records || keepable(*raw.records, false);
}

}  // namespace

std::expected<std::vector<warn::Note>, Error> load(const fmt_ooxml::Package& pkg, const PartName& book,
                                                   model_sheet::Workbook& wb,
                                                   std::span<const std::pair<std::uint32_t, std::string>> caches,
                                                   std::span<const tables::SheetRef> sheets, const NumFmts& num_fmts,
                                                   std::set<PartName>& consumed) {
  std::vector<warn::Note> notes;
  std::vector<PivotCache> list;
  std::unordered_map<std::string, std::uint32_t> by_part;
  const fmt_ooxml::Relationships* book_rels = pkg.relationships(book);

  // Phase 1: the caches, in entry order.
  for (const auto& [id, rid] : caches) {
    const auto missing = [&notes, id = id] { notes.push_back(warn::Note("xlsx.pivotCache.missing").with("id", id)); };
    const fmt_ooxml::Relationship* rel = book_rels ? book_rels->get(rid) : nullptr;
    if (!rel || rel->external) {
      missing();
      continue;
    }
    auto name = book.resolve(rel->target);
    const auto* part = name ? pkg.part(*name) : nullptr;
    if (!part) {
      missing();
      continue;
    }
    consumed.insert(*name);
    auto root = fmt_ooxml::xml::parse(part->data, name->str());
    if (!root) return std::unexpected(part_xml_error(std::move(root.error())));
    std::optional<std::string_view> records;
    if (auto records_name = pkg.related_part(*name, kCacheRecordsRel)) {
      consumed.insert(*records_name);
      if (const auto* r = pkg.part(*records_name)) records = r->data;
    }
    auto read = read_cache(*root, part->data, records, id, num_fmts);
    if (!read) return std::unexpected(std::move(read.error()));
    // Without its records (and not refreshed now) the cache holds no data:
    // its tables show none until they are refreshed.
    if (!records && !read->cache.refresh_on_load && root->attr("saveData") != std::optional<std::string_view>("0"))
      notes.push_back(warn::Note("xlsx.pivotCache.noRecords").with("id", id));
    if (read->reason) {
      if (!kept_ok(*read->cache.raw, true)) {
        missing();
        continue;
      }
      notes.push_back(warn::Note("xlsx.pivotCache.unsupported").with("id", id).with("reason", *read->reason));
    }
    by_part[name->str()] = id;
    list.push_back(std::move(read->cache));
  }

  // Phase 2: the tables, sheet by sheet; ids run over all sheets.
  wb.set_pivot_caches(list);
  std::set<std::uint32_t> refresh;
  std::uint32_t next_id = 1;
  for (const tables::SheetRef& sheet : sheets) {
    const fmt_ooxml::Relationships* rels = pkg.relationships(sheet.part);
    if (!rels) continue;
    std::vector<PivotTable> tables;
    for (const fmt_ooxml::Relationship& rel : *rels) {
      if (rel.rel_type != kPivotTableRel) continue;
      auto name = sheet.part.resolve(rel.target);
      const auto* part = name ? pkg.part(*name) : nullptr;
      if (!part) {
        notes.push_back(warn::Note("xlsx.pivot.partMissing").with("sheet", sheet.name));
        continue;
      }
      consumed.insert(*name);
      auto root = fmt_ooxml::xml::parse(part->data, name->str());
      if (!root) return std::unexpected(part_xml_error(std::move(root.error())));
      std::uint32_t cache_id = 0;
      if (const auto attr = attr_u32(*root, "cacheId")) {
        cache_id = *attr;
      } else if (auto def = pkg.related_part(*name, kCacheDefinitionRel)) {
        if (const auto it = by_part.find(def->str()); it != by_part.end()) cache_id = it->second;
      }
      const PivotCache* cache = nullptr;
      for (const PivotCache& c : list) {
        if (c.id == cache_id) {
          cache = &c;
          break;
        }
      }
      if (!cache) {
        notes.push_back(warn::Note("xlsx.pivot.noCache").with("sheet", sheet.name));
        continue;
      }
      ReadTable read = read_table(*root, part->data, *cache, next_id, num_fmts);
      if (read.reason) {
        if (!kept_ok(*read.table.raw, false)) {
          notes.push_back(warn::Note("xlsx.pivot.dropped")
                              .with("sheet", sheet.name)
                              .with("error", "pivot table \"" + read.table.name +
                                                 "\": its text cannot be kept unchanged"));
          continue;
        }
        notes.push_back(warn::Note("xlsx.pivot.unsupported")
                            .with("sheet", sheet.name)
                            .with("name", read.table.name)
                            .with("reason", *read.reason));
      }
      if (cache->refresh_on_load && !cache->raw) refresh.insert(cache->id);
      tables.push_back(std::move(read.table));
      ++next_id;
    }
    if (tables.empty()) continue;
    if (auto r = wb.set_pivots(sheet.id, std::move(tables)); !r)
      notes.push_back(warn::Note("xlsx.pivot.dropped").with("sheet", sheet.name).with("error", r.error().to_string()));
  }

  // Phase 3: refresh on load, ascending ids.
  for (const std::uint32_t id : refresh) {
    if (auto r = wb.refresh_cache(id); !r)
      notes.push_back(
          warn::Note("xlsx.pivotCache.refreshFailed").with("id", id).with("error", r.error().to_string()));
  }
  return notes;
}

}  // namespace fmt_xlsx::pivot
