// The formula texts of conditional-format rules and data validations: how a
// text is parsed and checked, moved with its rule's anchor cell, carried
// through inserted and deleted cells and sheet renames, and which results
// count as true. Texts are reached only through a visit over one rule
// (visit_formulas), never through stored references.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/parser/structural.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::rules {

// The expression of a formula text, white space around it and one leading
// "=" ignored. A text that does not parse (nesting past the parser's limit
// included) gives "invalid rule: formula {text}: {parser error}", the text
// quoted as it was passed in.
[[nodiscard]] std::expected<engine_formula::Expr, Error> parse_formula(std::string_view text);

// Trims the text, drops one leading "=", trims again, and parses it.
[[nodiscard]] std::expected<void, Error> check_formula(std::string& text);

// The ranges of a rule or a validation: at least one ("invalid rule"), each
// with its corners put in order in place and inside the grid ("invalid range").
[[nodiscard]] std::expected<void, Error> check_ranges(std::vector<engine_formula::CellRect>& ranges);

// check_formula on each formula text of `rule` (a CfKind or ValidationKind)
// in order, stopping at the first failure: texts before it and the failing
// one stay normalised, the later ones are untouched.
template <class Rule>
[[nodiscard]] std::expected<void, Error> check_formulas(Rule& rule) {
  std::expected<void, Error> result;
  rule.visit_formulas([&](std::string& text) {
    result = check_formula(text);
    return result.has_value();
  });
  return result;
}

// The text written at a cell `dr` rows and `dc` columns from its anchor:
// relative parts move, absolute ones stay, a reference pushed off the grid
// becomes #REF!, and the text is reprinted. (0, 0) and a text that does not
// parse leave it exactly as it is.
void reanchor(std::string& text, std::int64_t dr, std::int64_t dc);

// The text after cells of `shifted_sheet` were inserted or deleted, for a
// rule on `rule_sheet` whose anchor moved by (dr, dc): moved, then adjusted
// to the edit. A text whose result equals its parse (references that follow
// the cells) and one that does not parse are kept exactly as typed.
void shift_text(std::string& text, std::int64_t dr, std::int64_t dc, std::string_view rule_sheet,
                std::string_view shifted_sheet, const engine_formula::CellShift& shift);

// Replaces `old_name` by `new_name` in every sheet name of the expression
// (references, both ends of 3-D spans, sheet-qualified names), names compared
// by their full lower-case mapping; true when something changed.
bool rename_refs(engine_formula::Expr& expr, std::string_view old_name, std::string_view new_name);

// rename_refs on one text: reprinted (without a leading "=") only when it
// named the old sheet; texts that do not parse stay as they are.
void rename_formula(std::string& text, std::string_view old_name, std::string_view new_name);

template <class Rule>
void rename_formulas(Rule& rule, std::string_view old_name, std::string_view new_name) {
  rule.visit_formulas([&](std::string& text) {
    rename_formula(text, old_name, new_name);
    return true;
  });
}

// Whether a formula result counts as true: a boolean itself, a number when
// not 0, an array by its top-left element; empty, texts and errors false.
bool truthy(const engine_formula::Value& value);

}  // namespace model_sheet::rules
