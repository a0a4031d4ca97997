// Fuzz target of the package-level readers that take one part's bytes: the
// first byte chooses the reader, the rest is the part. The workbook part
// (sheets, defined names, pivot caches, slicer caches, calculation and
// protection), content types and relationships (each written back and
// read again to the same list), the theme's colour scheme, and cell
// metadata with its rich values and structures (three entries of a bundle,
// see fuzz/bundle.h). Every reader fails cleanly or gives what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../../fuzz/bundle.h"
#include "fmt_ooxml/content_types.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_ooxml/theme.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/rich_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      auto info = fmt_xlsx::read::read_book_info(bytes, "/xl/workbook.xml");
      if (!info) (void)info.error().text();
      break;
    }
    case 1: {
      auto types = fmt_ooxml::ContentTypes::parse(bytes);
      if (!types) break;
      auto again = fmt_ooxml::ContentTypes::parse(types->to_xml());
      // The Overrides the parse passed by are not written.
      if (!again || again->defaults != types->defaults || again->overrides != types->overrides) __builtin_trap();
      break;
    }
    case 2: {
      auto rels = fmt_ooxml::Relationships::parse(bytes, "/xl/_rels/workbook.xml.rels");
      if (!rels) break;
      auto again = fmt_ooxml::Relationships::parse(rels->to_xml(), "/xl/_rels/workbook.xml.rels");
      if (!again || again->list() != rels->list()) __builtin_trap();
      break;
    }
    case 3: {
      auto scheme = fmt_ooxml::theme::parse_color_scheme(bytes, "/xl/theme/theme1.xml");
      if (!scheme) (void)scheme.error().text();
      break;
    }
    default: {
      const auto parts = molvane::fuzz::split_bundle(bytes);
      const std::string_view metadata = parts.size() > 0 ? parts[0].bytes : std::string_view();
      const std::string_view values = parts.size() > 1 ? parts[1].bytes : std::string_view();
      const std::string_view structures = parts.size() > 2 ? parts[2].bytes : std::string_view();
      (void)fmt_xlsx::rich::value_errors(metadata, values, structures);
      (void)fmt_xlsx::rich::only_errors(values, structures);
      break;
    }
  }
  return 0;
}
