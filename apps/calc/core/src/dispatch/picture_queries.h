// The request arm of "sheetPictures", compiled in its own unit so that the
// request frame does not instantiate the picture records' codecs.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::picture_queries {

using Outcome = std::expected<Response, DispatchError>;

// The sheet's pictures in drawing order, their image bytes shared with the
// workbook; an unknown sheet fails.
[[nodiscard]] Outcome sheet_pictures(const CalcDocument& doc, const request::SheetPictures& r);

}  // namespace calc_core::dispatch::picture_queries
