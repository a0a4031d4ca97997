// Formula auditing: the records of error checking (ErrorRule, ErrorIssue),
// Evaluate Formula (EvalStep, Evaluation) and the watch window (WatchCell,
// WatchItem), and the three pieces behind Evaluate Formula: which parts of a
// formula become steps (collect_steps), how a step's value reads
// (value_text) and the constant that shows it in the later steps
// (value_expr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc_core/command/rect.h"
#include "calc_core/document/sheet_id_json.h"
#include "codec/json/record.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace calc_core::audit {

enum class ErrorRule : std::uint8_t {
  ErrorValue = 0,
  InconsistentFormula,
  NumberAsText,
  EmptyCellRefs,
  UnlockedFormula,
};

constexpr auto json_description(codec::json::type_t<ErrorRule>) {
  return codec::json::enumeration<ErrorRule>("ErrorRule", "errorValue", "inconsistentFormula", "numberAsText",
                                             "emptyCellRefs", "unlockedFormula")
      .strings_only();
}

// One finding of error checking; `suggestion` is the input proposed for the
// cell.
struct ErrorIssue {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  ErrorRule rule = ErrorRule::ErrorValue;
  std::optional<std::string> suggestion;

  friend bool operator==(const ErrorIssue&, const ErrorIssue&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using I = ErrorIssue;
    return members("ErrorIssue", required("row", &I::row), required("col", &I::col), required("rule", &I::rule),
                   optional("suggestion", &I::suggestion).skip_if_empty());
  }();
};

// One step of Evaluate Formula: the formula text before the step, the span
// of the step's part in it (UTF-16 units, as the page counts), its value and,
// for a reference to one formula cell, that cell.
struct EvalStep {
  std::string text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string value;
  std::optional<SheetRect> step_in;

  friend bool operator==(const EvalStep&, const EvalStep&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = EvalStep;
    return members("EvalStep", required("text", &S::text), required("start", &S::start), required("end", &S::end),
                   required("value", &S::value), optional("stepIn", &S::step_in).skip_if_empty());
  }();
};

// The answer to "evaluateFormula"; an empty formula and no steps for a cell
// without a formula.
struct Evaluation {
  std::string formula;
  std::vector<EvalStep> steps;
  std::string result;

  friend bool operator==(const Evaluation&, const Evaluation&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using E = Evaluation;
    return members("Evaluation", required("formula", &E::formula), required("steps", &E::steps),
                   required("result", &E::result));
  }();
};

// One watched cell as the page asks for it.
struct WatchCell {
  engine_formula::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;

  friend bool operator==(const WatchCell&, const WatchCell&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using W = WatchCell;
    return members("WatchCell", required("sheet", &W::sheet), required("row", &W::row), required("col", &W::col));
  }();
};

// One row of the watch window; no sheet name once the sheet is gone.
struct WatchItem {
  engine_formula::SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::optional<std::string> sheet_name;
  std::optional<std::string> name;
  std::string value;
  std::optional<std::string> formula;

  friend bool operator==(const WatchItem&, const WatchItem&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using W = WatchItem;
    return members("WatchItem", required("sheet", &W::sheet), required("row", &W::row), required("col", &W::col),
                   optional("sheetName", &W::sheet_name).skip_if_empty(), optional("name", &W::name).skip_if_empty(),
                   required("value", &W::value), optional("formula", &W::formula).skip_if_empty());
  }();
};

// One step as collect_steps finds it: the child positions from the root (a
// binary operator's left is 0 and right 1, a unary operator's operand 0, a
// call's argument i) and the sub-expression, which lives in the tree handed
// to collect_steps.
struct Step {
  std::vector<std::uint32_t> path;
  const engine_formula::Expr* expr = nullptr;
};

// Appends the steps of `expr` (at `path`, under `parent`) in the order of
// evaluation: children first, left before right. Constants are never steps;
// references are steps except as a call's argument, an operand of ":" or
// " " or under "@" or "#"; a ":" range under an operator or a call is not a
// step; every other operator and call is. A call of LET or LAMBDA and a call
// without arguments are one step with nothing inside them. Parts deeper than
// the parser's nesting limit are taken whole, as one step when they would be
// one, so that no formula can exhaust the stack or the memory the paths take.
// `path` is left as it was found.
void collect_steps(const engine_formula::Expr& expr, const engine_formula::Expr* parent,
                   std::vector<std::uint32_t>& path, std::vector<Step>& steps);

// At most this many elements of an array are printed; "…" stands for the rest.
inline constexpr std::size_t kValueTextElements = 1000;

// The text of a value as Evaluate Formula shows it: "0" for Empty, numbers,
// booleans and errors as General shows them, a text as a formula writes it
// ("ab""c"), an array as "{1,2;3,4}" with "…}" in place of the element after
// the first kValueTextElements.
[[nodiscard]] std::string value_text(const engine_formula::Value& value);

// The text value_text gives an array of rows x cols whose element (i, j) is
// `at(i, j)`, asking only for the elements it prints: the value of a range
// too large to build.
[[nodiscard]] std::string grid_value_text(std::uint64_t rows, std::uint64_t cols,
                                          const std::function<engine_formula::Value(std::uint64_t, std::uint64_t)>& at);

// The formula constant that stands for a value: 0 for Empty, the number,
// text, boolean or error literal, an array literal of the same shape (0 for
// an empty element).
[[nodiscard]] engine_formula::Expr value_expr(const engine_formula::Value& value);

}  // namespace calc_core::audit
