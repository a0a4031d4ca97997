// The request arm of "sheetPictures".
#include "picture_queries.h"

namespace calc_core::dispatch::picture_queries {

Outcome sheet_pictures(const CalcDocument& doc, const request::SheetPictures& r) {
  auto sheet = doc.sheet(r.sheet);
  if (!sheet) return std::unexpected(DispatchError::from(sheet.error()));
  return reply::Pictures{doc.workbook.pictures(*sheet)};
}

}  // namespace calc_core::dispatch::picture_queries
