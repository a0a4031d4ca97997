// The request arms of the rule queries: one document query each, its
// failure converted.
#include "rule_queries.h"

#include "calc_core/document/rule_queries.h"

namespace calc_core::dispatch::rule_queries {
namespace {

// Returns the unexpected itself, which converts to the Outcome of whichever arm calls it.
std::unexpected<DispatchError> fail(const CalcError& error) { return std::unexpected(DispatchError::from(error)); }

}  // namespace

Outcome validate_input(const CalcDocument& doc, const request::ValidateInput& r) {
  // The calc_core:: prefix names the document's query, not this arm, which has the same name. Only
  // a query that could not run becomes an error; whatever it found is sent as the reply.
  auto result = calc_core::validate_input(doc, r.sheet, r.row, r.col, r.input);
  if (!result) return fail(result.error());
  return reply::Validation{std::move(*result)};
}

Outcome list_values(const CalcDocument& doc, const request::ListValues& r) {
  auto values = calc_core::list_values(doc, r.sheet, r.row, r.col);
  if (!values) return fail(values.error());
  return reply::ListValues{std::move(*values)};
}

Outcome invalid_cells(const CalcDocument& doc, const request::InvalidCells& r) {
  auto cells = calc_core::invalid_cells(doc, r.sheet);
  if (!cells) return fail(cells.error());
  return reply::InvalidCells{std::move(*cells)};
}

Outcome sheet_rules(const CalcDocument& doc, const request::SheetRules& r) {
  auto lists = calc_core::sheet_rules(doc, r.sheet);
  if (!lists) return fail(lists.error());
  // Both lists come from one query result and are moved out separately, in the order of the
  // reply's members: rules first, then validations.
  return reply::SheetRules{std::move(lists->rules), std::move(lists->validations)};
}

}  // namespace calc_core::dispatch::rule_queries
