// Fuzz target of the table part reader: any bytes as a table part. A part
// that gives a table is written again and must read back as the same table
// (range, flags, names, ids, style and look).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fmt_xlsx/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = fmt_xlsx::tables::parse_table(bytes, "/xl/tables/table1.xml");
  if (!parsed || !parsed->table) return 0;
  const auto& t = *parsed->table;
  auto back = fmt_xlsx::tables::parse_table(fmt_xlsx::tables::table_xml(t), "/xl/tables/table1.xml");
  if (!back || !back->table) __builtin_trap();
  const auto& b = *back->table;
  if (b.name != t.name || b.r0 != t.r0 || b.c0 != t.c0 || b.r1 != t.r1 || b.c1 != t.c1 ||
      b.header_row != t.header_row || b.totals_row != t.totals_row || b.style != t.style || !(b.look == t.look) ||
      b.columns.size() != t.columns.size())
    __builtin_trap();
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (b.columns[i].id != t.columns[i].id || b.columns[i].name != t.columns[i].name) __builtin_trap();
  }
  return 0;
}
