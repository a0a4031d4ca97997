// Fuzz target of the sparkline groups of a worksheet's extension list: any
// bytes as one "extLst" element. The groups installed are written as the
// sheet's extension entry and read back into a new workbook as the same
// groups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fmt_ooxml/xml.h"
#include "sparkline/sparkline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto tree = fmt_ooxml::xml::parse(bytes, "/xl/worksheets/sheet1.xml");
  if (!tree) return 0;
  model_sheet::Workbook wb;
  const auto sheet = wb.sheets().front().first;
  (void)fmt_xlsx::sparkline::load(wb, sheet, std::span(&*tree, 1));
  if (wb.sparkline_groups(sheet).empty()) return 0;

  fmt_ooxml::xml::XmlOut out;
  out.start("extLst");
  fmt_xlsx::sparkline::sheet_ext_xml(out, wb, sheet);
  out.end("extLst");
  auto written = fmt_ooxml::xml::parse(std::move(out).finish(), "/xl/worksheets/sheet1.xml");
  if (!written) __builtin_trap();
  model_sheet::Workbook back;
  const auto back_sheet = back.sheets().front().first;
  (void)fmt_xlsx::sparkline::load(back, back_sheet, std::span(&*written, 1));
  if (!(back.sparkline_groups(back_sheet) == wb.sparkline_groups(sheet))) __builtin_trap();
  return 0;
}
