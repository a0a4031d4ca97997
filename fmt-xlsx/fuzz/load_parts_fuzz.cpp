// Fuzz target of the whole load through mutated parts: the input is a bundle
// (the package's entries as text, see fuzz/bundle.h), stored as an archive
// with checksums that match, so every part reader meets the mutated bytes
// (content types, relationships, the workbook part and its names, theme,
// styles and table styles, sheets, metadata and rich values, sparklines,
// tables, comments and persons, links, drawings and pivot-chart binding,
// pivot parts, slicers, chart sheets). A load either fails with an error or
// gives a workbook that saves and opens again with the same sheets.
#include <cstddef>
#include <cstdint>

#include "reload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)molvane::fuzz::load_save_load(data, size);
  return 0;
}
