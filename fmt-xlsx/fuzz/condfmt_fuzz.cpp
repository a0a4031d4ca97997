// Fuzz target of the conditional-format and validation readers: the bytes
// are one worksheet element (`conditionalFormatting`, `dataValidations` or
// `extLst`) read into a sheet. Whatever is stored passes the lists' checks,
// and writing the sheet's rules back never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "condfmt/condfmt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto root = fmt_ooxml::xml::parse(bytes, "/xl/worksheets/sheet1.xml");
  if (!root) return 0;
  model_sheet::Workbook wb;
  const auto sheet = wb.sheets().front().first;
  const model_sheet::DxfStyle dxfs[2] = {model_sheet::DxfStyle{}, model_sheet::DxfStyle{}};
  fmt_xlsx::condfmt::Loader loader(wb, sheet, dxfs);
  loader.add(*root);
  (void)std::move(loader).finish();
  std::vector<model_sheet::CfRule> rules(wb.cf_rules(sheet).begin(), wb.cf_rules(sheet).end());
  std::vector<model_sheet::DataValidation> list(wb.validations(sheet).begin(), wb.validations(sheet).end());
  if (!wb.set_cf_rules(sheet, rules) || !wb.set_validations(sheet, list)) __builtin_trap();
  fmt_ooxml::xml::XmlOut out;
  fmt_xlsx::condfmt::write_sheet_rules(out, wb, sheet, dxfs);
  fmt_xlsx::condfmt::sheet_ext_xml(out, wb, sheet);
  return 0;
}
