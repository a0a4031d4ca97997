// The request arm of "sheetSparklines".
#include "sparkline_queries.h"

#include "calc_core/document/sparkline_queries.h"

namespace calc_core::dispatch::sparkline_queries {

Outcome sheet_sparklines(const CalcDocument& doc, const request::SheetSparklines& r) {
  auto views = calc_core::sheet_sparklines(doc, r.sheet);
  if (!views) return std::unexpected(DispatchError::from(views.error()));
  // The rows are moved out of the expected, so `views` must not be read afterwards; the error
  // return above makes the dereference valid.
  return reply::Sparklines{std::move(*views)};
}

}  // namespace calc_core::dispatch::sparkline_queries
