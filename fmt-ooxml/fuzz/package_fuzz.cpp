// Fuzz target of the package: any bytes are opened as an archive (under
// small bounds, so a bomb costs little); a package that opens has every
// part parsed as XML, and must write and open again to the same parts and
// relationships. Opened again with every part's content type left packed,
// it holds the same parts, and each part unpacks to the bytes the whole read
// gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/xml.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fmt_ooxml::package::OpenLimits limits;
  limits.max_entries = 1000;
  limits.max_entry_size = 1 << 20;
  limits.max_total_size = 4 << 20;
  auto pkg = fmt_ooxml::Package::open(bytes, limits);
  if (!pkg) {
    check(!pkg.error().text().empty());
    return 0;
  }
  for (const auto& [name, part] : pkg->parts()) {
    auto root = fmt_ooxml::xml::parse(part.data, name.str());
    if (!root) check(!root.error().text().empty());
    (void)name.rels_source();
    (void)pkg->related_part(name, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
  }
  (void)pkg->main_document_part();
  std::vector<std::string> types;
  for (const auto& [name, part] : pkg->parts()) types.push_back(part.content_type);
  const std::vector<std::string_view> packed_types(types.begin(), types.end());
  auto packed = fmt_ooxml::Package::open(bytes, limits, packed_types);
  check(packed.has_value());
  check(packed->parts().size() == pkg->parts().size());
  for (std::size_t i = 0; i < pkg->parts().size(); ++i) {
    const auto& [name, part] = pkg->parts()[i];
    check(packed->parts()[i].first == name);
    auto unpacked = packed->unpack(name);
    check(unpacked.has_value() && *unpacked == part.data);
  }
  auto written = pkg->write();
  check(written.has_value());
  auto again = fmt_ooxml::Package::open(*written);
  check(again.has_value());
  check(again->parts() == pkg->parts());
  check(again->rels() == pkg->rels());
  check(again->package_relationships() == pkg->package_relationships());
  return 0;
}
