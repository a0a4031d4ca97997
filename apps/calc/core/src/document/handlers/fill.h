// The pure pieces behind filling and pasting: how one line of a fill
// continues (numeric series, day and month names, texts with a running
// number, or copies), and the rewriting of a cell's input when it is copied,
// moved by cut and paste, or pasted transposed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "calc_core/command/paste.h"
#include "document/shift_input.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/parser/transform.h"
#include "engine_formula/value/value.h"

namespace calc_core::fill {

// One source cell of a fill line, classified from its stored content.
struct FillItem {
  struct Number {
    double value = 0;
    bool is_date = false;  // shown with a date or time format
  };
  struct Text {
    std::string text;
  };
  struct Other {};  // empty, boolean, error, any formula
  std::variant<Number, Text, Other> kind;
};

// How a name of a list series is spelt.
enum class NameCase : std::uint8_t { Upper, Lower, AsListed };
// The name lists, in the order they are tried.
enum class NameList : std::uint8_t { ShortDays, LongDays, ShortMonths, LongMonths };

// The continuation of one fill line.
struct FillPlan {
  struct Copy {};
  struct Linear {
    double start = 0;
    double step = 0;
  };
  struct List {
    NameList names = NameList::ShortDays;
    std::int64_t start = 0;
    std::int64_t step = 1;
    NameCase case_ = NameCase::AsListed;
  };
  struct Numbered {
    std::string prefix;
    std::uint32_t width = 1;
    double start = 0;
    double step = 0;
  };
  std::variant<Copy, Linear, List, Numbered> kind;

  // The series' value at `offset` from the line's first source cell (negative
  // before it); none for a copy.
  std::optional<engine_formula::Value> value_at(std::int64_t offset) const;
};

// The plan of one line's source items under the mode. Never fails.
FillPlan plan(std::span<const FillItem> items, FillMode mode);

// x to 15 significant digits; zero, infinities and NaN unchanged.
double round15(double x);

// (intercept, slope) of the least-squares line through (i, values[i]); slope
// 0 when fewer than two values.
std::pair<double, double> best_fit(std::span<const double> values);

struct TrailingNumber {
  std::string_view prefix;  // at least one character
  std::uint64_t number = 0;
  std::uint32_t digits = 0;
};
// The text split before its trailing ASCII digits; none without such digits,
// with more than 15 of them, or when the whole text is digits.
std::optional<TrailingNumber> split_trailing_number(std::string_view text);

// The formula rewritten for a cut-and-paste move; none when the input is no
// formula, does not parse or comes out unchanged.
std::optional<std::string> move_input(std::string_view input, const engine_formula::ReferenceMove& move);
// The same for a formula already parsed. A formula that stays put and names
// nothing inside the moved block is answered without copying its tree.
std::optional<std::string> move_formula(const engine_formula::Expr& formula, const engine_formula::ReferenceMove& move);

// The input of the transposed copy of the cell (sr, sc) placed at (dr, dc):
// cell and area references turn about the source cell as their absolute
// flags allow (a corner off the grid makes the reference "#REF!"), whole
// rows and columns move by the plain offset. Non-formulas come back unchanged.
std::string transpose_input(std::string_view input, std::uint32_t sr, std::uint32_t sc, std::uint32_t dr,
                            std::uint32_t dc);

}  // namespace calc_core::fill
