// Fuzz target of the comment readers: the first byte picks the VML scan or
// the threaded-comments reader, the rest is the part. The scan takes any
// bytes; the reader takes whatever parses, and every thread it gives passes
// the store's check and lands in the workbook.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fmt_xlsx/comments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    for (const auto& shape : fmt_xlsx::comments::scan_vml(bytes)) (void)shape.anchor;
    return 0;
  }
  auto root = fmt_ooxml::xml::parse(bytes, "threadedComment1.xml");
  if (!root) return 0;
  model_sheet::Workbook wb;
  const auto sheet = wb.sheets().front().first;
  std::vector<fmt_xlsx::warn::Note> warnings;
  auto threads = fmt_xlsx::comments::read_threads(*root, {}, wb, sheet, warnings);
  if (!wb.set_threads(sheet, std::move(threads))) __builtin_trap();
  return 0;
}
