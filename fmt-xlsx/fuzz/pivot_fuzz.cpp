// Fuzz target of the pivot readers: the input split at "\n--\n" into a cache
// definition, its records and a pivot table part. What reads as a cache is
// written again, and the written parts must read back as well-formed parts
// of a cache with the same fields and records.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fmt_ooxml/xml.h"
#include "pivot/pivot.h"

namespace px = fmt_xlsx::pivot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  while (pieces.size() < 2) {
    const std::size_t cut = rest.find("\n--\n");
    if (cut == std::string_view::npos) break;
    pieces.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 4);
  }
  pieces.push_back(rest);
  auto root = fmt_ooxml::xml::parse(pieces[0], "definition");
  if (!root) return 0;
  const std::optional<std::string_view> records =
      pieces.size() > 1 ? std::optional<std::string_view>(pieces[1]) : std::nullopt;
  auto cache = px::read_cache(*root, pieces[0], records, 1, {});
  if (!cache) return 0;
  std::vector<const px::PivotTable*> tables;
  std::optional<px::ReadTable> table;
  if (pieces.size() > 2) {
    if (auto t = fmt_ooxml::xml::parse(pieces[2], "table")) {
      table = px::read_table(*t, pieces[2], cache->cache, 1, {});
      tables.push_back(&table->table);
      if (!table->reason) {
        if (auto out = table->table.compute(cache->cache)) {
          const std::string text = px::table_xml({}, table->table, cache->cache, *out);
          if (!fmt_ooxml::xml::parse(text, "written table")) __builtin_trap();
        }
      }
    }
  }
  if (cache->reason) return 0;
  const std::string def = px::cache_definition_xml(cache->cache, tables, {}, {});
  const std::string rec = px::cache_records_xml(cache->cache, tables, {});
  auto back_root = fmt_ooxml::xml::parse(def, "written definition");
  if (!back_root) __builtin_trap();
  auto back = px::read_cache(*back_root, def, rec, 1, {});
  if (!back || back->reason) __builtin_trap();
  if (back->cache.fields.size() != cache->cache.fields.size() ||
      back->cache.records->size() != cache->cache.records->size())
    __builtin_trap();
  return 0;
}
