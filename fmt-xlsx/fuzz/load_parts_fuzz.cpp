// Fuzz target of the whole load through mutated parts: the input is a bundle
// (the package's entries as text, see fuzz/bundle.h), stored as an archive
// with checksums that match, so every part reader meets the mutated bytes
// (content types, relationships, the workbook part and its names, theme,
// styles and table styles, sheets, metadata and rich values, sparklines,
// tables, comments and persons, links, drawings and pivot-chart binding,
// pivot parts, slicers, chart sheets). A load either fails with an error or
// gives a workbook that saves and opens again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../../fuzz/bundle.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string archive = molvane::fuzz::stored_zip(molvane::fuzz::split_bundle(input));
  auto loaded = fmt_xlsx::read::read_with_context(archive);
  if (!loaded) {
    (void)loaded.error().text();
    return 0;
  }
  for (const auto& [id, name] : loaded->workbook.sheets()) (void)loaded->workbook.used_range(id);
  (void)loaded->workbook.names();
  auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
  if (!saved) __builtin_trap();
  auto again = fmt_xlsx::read::read_with_context(*saved);
  if (!again || again->workbook.sheets().size() != loaded->workbook.sheets().size()) __builtin_trap();
  return 0;
}
