// The JSON texts of the region, workbook, sheet and cell views, written here
// once for every document test unit (the patch is in support.cpp).
#include <string>

#include "calc_core/document/region.h"
#include "calc_core/document/views.h"
#include "codec/json.h"

namespace calc_core::testing {
namespace {

template <class T>
std::string text_of(const T& v) {
  auto out = codec::json::write(v);
  return out ? *out : "write error: " + out.error().message;
}

}  // namespace

std::string json(const RegionSnapshot& v) { return text_of(v); }
std::string json(const WorkbookInfo& v) { return text_of(v); }
std::string json(const SheetInfo& v) { return text_of(v); }
std::string json(const CellView& v) { return text_of(v); }

}  // namespace calc_core::testing
