// The request arms of names and the formula tools (tracing, error checks,
// Evaluate Formula, the watch window, Go To Special, goal seek), compiled in
// their own unit so that the request frame does not instantiate their
// replies.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::tool_queries {

using Outcome = std::expected<Response, DispatchError>;

[[nodiscard]] Outcome names(const CalcDocument& doc, const request::Names& r);
[[nodiscard]] Outcome name_at(const CalcDocument& doc, const request::NameAt& r);
[[nodiscard]] Outcome precedents(const CalcDocument& doc, const request::Precedents& r);
[[nodiscard]] Outcome dependents(const CalcDocument& doc, const request::Dependents& r);
[[nodiscard]] Outcome error_checks(const CalcDocument& doc, const request::ErrorChecks& r);
[[nodiscard]] Outcome evaluate_formula(const CalcDocument& doc, const request::EvaluateFormula& r);
[[nodiscard]] Outcome watch_cells(const CalcDocument& doc, const request::WatchCells& r);
[[nodiscard]] Outcome go_to_special(const CalcDocument& doc, const request::GoToSpecial& r);
[[nodiscard]] Outcome goal_seek(CalcDocument& doc, const request::GoalSeek& r);

}  // namespace calc_core::dispatch::tool_queries
