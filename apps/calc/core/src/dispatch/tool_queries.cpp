// The request arms of names and the formula tools: one document query each,
// its result wrapped in the kind's reply or its failure converted.
#include "tool_queries.h"

#include "steps.h"

namespace calc_core::dispatch::tool_queries {

Outcome names(const CalcDocument& doc, const request::Names& r) {
  auto rows = doc.name_rows(r.sheet);
  if (!rows) return fail(rows.error());
  return reply::Names{std::move(*rows)};
}
Outcome name_at(const CalcDocument& doc, const request::NameAt& r) {
  auto name = doc.name_at(r.sheet, r.rect);
  if (!name) return fail(name.error());
  return reply::NameAt{std::move(*name)};
}

Outcome precedents(const CalcDocument& doc, const request::Precedents& r) {
  auto refs = doc.precedents(r.sheet, r.row, r.col);
  if (!refs) return fail(refs.error());
  return reply::Trace{std::move(*refs)};
}
Outcome dependents(const CalcDocument& doc, const request::Dependents& r) {
  auto refs = doc.dependents(r.sheet, r.row, r.col);
  if (!refs) return fail(refs.error());
  return reply::Trace{std::move(*refs)};
}
// Without rules, every check but the empty-reference one.
Outcome error_checks(const CalcDocument& doc, const request::ErrorChecks& r) {
  using audit::ErrorRule;
  static constexpr ErrorRule kDefault[] = {ErrorRule::ErrorValue, ErrorRule::InconsistentFormula,
                                           ErrorRule::NumberAsText, ErrorRule::UnlockedFormula};
  auto issues = r.rules ? doc.error_checks(r.sheet, *r.rules) : doc.error_checks(r.sheet, kDefault);
  if (!issues) return fail(issues.error());
  return reply::ErrorChecks{std::move(*issues)};
}

Outcome evaluate_formula(const CalcDocument& doc, const request::EvaluateFormula& r) {
  auto evaluation = doc.evaluate_steps(r.sheet, r.row, r.col);
  if (!evaluation) return fail(evaluation.error());
  return reply::EvaluationReply{std::move(*evaluation)};
}

Outcome watch_cells(const CalcDocument& doc, const request::WatchCells& r) {
  return reply::Watch{doc.watch_cells(r.cells)};
}

// Without types every type counts; without allLevels only direct links.
Outcome go_to_special(const CalcDocument& doc, const request::GoToSpecial& r) {
  auto areas =
      doc.go_to_special(r.sheet, r.range, r.row, r.col, r.kind,
                        r.types.value_or(go_to::GoToTypes{}), r.all_levels.value_or(false));
  if (!areas) return fail(areas.error());
  return reply::Areas{std::move(*areas)};
}

// A query: the trials leave the document as it was, with no undo step.
Outcome goal_seek(CalcDocument& doc, const request::GoalSeek& r) {
  auto found =
      doc.goal_seek(r.sheet, r.set_row, r.set_col, r.to_value, r.changing_row, r.changing_col);
  if (!found) return fail(found.error());
  return reply::GoalSeek{*found};
}

}  // namespace calc_core::dispatch::tool_queries
