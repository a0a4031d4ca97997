// The request arm of "sheetSparklines", compiled in its own unit so that the
// request frame does not instantiate the sparkline records' codecs.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::sparkline_queries {

using Outcome = std::expected<Response, DispatchError>;

// The sheet's groups with their current numbers; an unknown sheet fails.
[[nodiscard]] Outcome sheet_sparklines(const CalcDocument& doc, const request::SheetSparklines& r);

}  // namespace calc_core::dispatch::sparkline_queries
