// The request arms of the rule queries, compiled in their own unit so that
// the request frame does not instantiate the rule records' codecs.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::rule_queries {

using Outcome = std::expected<Response, DispatchError>;

[[nodiscard]] Outcome validate_input(const CalcDocument& doc, const request::ValidateInput& r);
[[nodiscard]] Outcome list_values(const CalcDocument& doc, const request::ListValues& r);
[[nodiscard]] Outcome invalid_cells(const CalcDocument& doc, const request::InvalidCells& r);
[[nodiscard]] Outcome sheet_rules(const CalcDocument& doc, const request::SheetRules& r);

}  // namespace calc_core::dispatch::rule_queries
