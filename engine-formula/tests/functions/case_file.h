// The cases files of the worksheet functions: one line per setup cell or per
// formula with its expected result, read into CaseLines, and the workbook a
// file's formulas are evaluated in. Shared by the cases runner and the
// cross-check tool, which evaluates the same formulas.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "engine_formula/value/value.h"

namespace engine_formula::testing {

// What a formula must give: a value, numbers within 1e-12 relative unless
// `exact`.
struct Expected {
  Value value;
  bool exact = false;
};

struct CaseLine {
  enum class Kind { Setup, Formula, Reset };
  Kind kind = Kind::Formula;
  std::size_t line = 0;  // 1-based
  // Setup: the cell and its typed input. Formula: the cell it is evaluated
  // as if it stood in, its text (with "=") and what it must give.
  CellCoord cell;
  std::string text;
  Expected expected;
  std::string expected_text;  // as written
};

// The default cell a case formula is evaluated at (Z100 on Sheet1), away
// from the setup cells the files use.
inline constexpr CellCoord kDefaultFormulaCell{SheetId{0}, 99, 25};

// The lines of a whole file; the first malformed line fails with
// "line N: why".
[[nodiscard]] std::expected<std::vector<CaseLine>, std::string> parse_cases(
    std::string_view content);
// An expected value written as a formula constant: a number, "text", TRUE,
// FALSE, an error literal or an array constant such as {1,2;"a",#N/A}.
[[nodiscard]] std::expected<Value, std::string> parse_expected(std::string_view text);
// "A1", "$B$7" on Sheet1.
[[nodiscard]] std::optional<CellCoord> parse_cell(std::string_view text);

// Whether the actual value is what was expected (arrays element by element,
// of the same shape).
bool matches(const Value& actual, const Expected& expected);
// The value in the cases-file notation.
std::string show(const Value& v);

// The workbook of one file: an engine with the built-in functions whose
// clock stands still, so that results never depend on the day.
class CaseBook {
 public:
  CaseBook();
  // Typed input as in the cell editor ("5", "'05", "=A1*2", "TRUE").
  [[nodiscard]] std::expected<void, std::string> set(const CellCoord& cell, std::string_view input);
  // The result the formula would have in `cell`, spilled arrays whole.
  [[nodiscard]] std::expected<Value, std::string> evaluate(std::string_view formula,
                                                           const CellCoord& cell) const;
  void reset();

 private:
  std::unique_ptr<Engine> engine_;
};

// The fixed instant of the case books: 2024-03-15 12:00 as a date serial.
double fixed_now();

}  // namespace engine_formula::testing
