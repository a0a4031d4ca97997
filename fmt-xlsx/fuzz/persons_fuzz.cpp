// Fuzz target of the persons part: a bundle (see fuzz/bundle.h) holding the
// workbook's relationships and the part they lead to. The persons read are
// written again and read back as the same persons (each one's GUID, name,
// user and provider).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fmt_xlsx/comments.h"
#include "reload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pkg = molvane::fuzz::package_of(data, size);
  if (!pkg) return 0;
  const auto book = fmt_ooxml::PartName::make("/xl/workbook.xml");
  if (!book) __builtin_trap();
  std::set<fmt_ooxml::PartName> consumed;
  auto persons = fmt_xlsx::comments::load_persons(*pkg, *book, consumed);
  if (!persons) {
    (void)persons.error().text();
    return 0;
  }
  fmt_ooxml::Package out;
  fmt_ooxml::Relationships rels;
  if (!fmt_xlsx::comments::write_persons(out, rels, *persons)) __builtin_trap();
  out.set_relationships(*book, std::move(rels));
  auto again = fmt_xlsx::comments::load_persons(out, *book, consumed);
  if (!again || again->size() != persons->size()) __builtin_trap();
  for (std::size_t i = 0; i < persons->size(); ++i) {
    const auto& a = (*persons)[i];
    const auto& b = (*again)[i];
    if (a.guid() != b.guid() || a.name != b.name || a.user_id != b.user_id || a.provider_id != b.provider_id)
      __builtin_trap();
  }
  return 0;
}
