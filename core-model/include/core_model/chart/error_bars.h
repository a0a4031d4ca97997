// The error bars of a series (ErrorBars: one set of bars), their direction,
// the sides they cover and their length (ErrorAmount), with their JSON forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/json/record.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/finite.h"
#include "core_model/chart/line.h"
#include "core_model/json_forms.h"

namespace core_model::chart {

// X: along the x values of a scatter chart; Y: along the values (every other
// kind draws only these).
enum class ErrorBarDirection : std::uint8_t { X = 0, Y };

// Both sides of the point, or only towards larger (Plus) or smaller (Minus)
// values.
enum class ErrorBarType : std::uint8_t { Both = 0, Plus, Minus };

namespace error_bar_direction {
inline constexpr std::array<std::string_view, 2> kNames = {"x", "y"};
}
namespace error_bar_type {
inline constexpr std::array<std::string_view, 3> kNames = {"both", "plus", "minus"};
}

// How long the bars are: a fixed length, a percentage of each point's value,
// a multiple of the values' standard deviation, their standard error, or
// each point's entry of the `plus` and `minus` data (absent: none that way).
// Lengths use the magnitude of `value`.
struct ErrorAmount {
  // The first kind has no member initialisers: the variant's default
  // constructor is settled before they are read, and `value` below gives the
  // default amount instead.
  struct Fixed {
    double value;
    friend bool operator==(const Fixed&, const Fixed&) = default;
  };
  struct Percentage {
    double value = 1.0;
    friend bool operator==(const Percentage&, const Percentage&) = default;
  };
  struct StdDev {
    double value = 1.0;
    friend bool operator==(const StdDev&, const StdDev&) = default;
  };
  struct StdErr {
    friend bool operator==(const StdErr&, const StdErr&) = default;
  };
  struct Custom {
    std::optional<DataRef> plus;
    std::optional<DataRef> minus;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  std::variant<Fixed, Percentage, StdDev, StdErr, Custom> value{Fixed{1.0}};

  // Amounts from outside numbers: a value that is not finite is taken as
  // missing and becomes 1, as chart files read it.
  static ErrorAmount fixed(double v);
  static ErrorAmount percentage(double v);
  static ErrorAmount std_dev(double v);
  static ErrorAmount std_err() { return ErrorAmount{StdErr{}}; }

  friend bool operator==(const ErrorAmount&, const ErrorAmount&) = default;
};

// One set of error bars; `no_end_cap` leaves out the short line across each
// outer end; an absent `line` draws the default line.
struct ErrorBars {
  ErrorBarDirection direction = ErrorBarDirection::Y;
  ErrorBarType bar_type = ErrorBarType::Both;
  ErrorAmount amount;
  bool no_end_cap = false;
  std::optional<LineFormat> line;
  friend bool operator==(const ErrorBars&, const ErrorBars&) = default;
};

// An amount value that is not finite becomes 1; the custom data as
// DataRef's repair makes it.
void repair_non_finite(ErrorAmount& a) noexcept;
void repair_non_finite(ErrorBars& e) noexcept;

std::string debug_text(ErrorBarDirection d);
std::string debug_text(ErrorBarType t);
std::string debug_text(const ErrorAmount& a);
std::string debug_text(const ErrorBars& e);

// JSON forms: direction and type as their names; an amount {"type":"fixed",
// "value":2} (likewise "percentage", "stdDev"; "value" any number, required),
// {"type":"stdErr"} or {"type":"custom","plus":…,"minus":…} ("type"
// anywhere, members a kind lacks skipped); error bars {"direction":"x",
// "barType":"both","amount":…,"noEndCap":true,"line":…} with "direction"
// written only for x, "barType" always, "amount" required. Array forms by
// position.

constexpr auto json_description(codec::json::type_t<ErrorBarDirection>) {
  return codec::json::Enumeration<ErrorBarDirection, error_bar_direction::kNames.size()>{
      "ErrorBarDirection", error_bar_direction::kNames};
}
constexpr auto json_description(codec::json::type_t<ErrorBarType>) {
  return codec::json::Enumeration<ErrorBarType, error_bar_type::kNames.size()>{
      "ErrorBarType", error_bar_type::kNames};
}

// A non-finite amount value still reaching the writer is written as 1, the
// value a builder would have given it.
using AmountValue = FiniteF64Or<1>;

constexpr auto json_description(codec::json::type_t<ErrorAmount::Fixed>) {
  using namespace codec::json;
  return members("ErrorAmount::Fixed",
                 required("value", &ErrorAmount::Fixed::value).with<AmountValue>());
}
constexpr auto json_description(codec::json::type_t<ErrorAmount::Percentage>) {
  using namespace codec::json;
  return members("ErrorAmount::Percentage",
                 required("value", &ErrorAmount::Percentage::value).with<AmountValue>());
}
constexpr auto json_description(codec::json::type_t<ErrorAmount::StdDev>) {
  using namespace codec::json;
  return members("ErrorAmount::StdDev",
                 required("value", &ErrorAmount::StdDev::value).with<AmountValue>());
}
constexpr auto json_description(codec::json::type_t<ErrorAmount::Custom>) {
  using namespace codec::json;
  return members("ErrorAmount::Custom",
                 optional_trailing("plus", &ErrorAmount::Custom::plus).skip_if_empty(),
                 optional_trailing("minus", &ErrorAmount::Custom::minus).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<ErrorAmount>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &ErrorAmount::value,
      tagged<decltype(ErrorAmount::value)>(
          "ErrorAmount", "type", alt<ErrorAmount::Fixed>("fixed"),
          alt<ErrorAmount::Percentage>("percentage"), alt<ErrorAmount::StdDev>("stdDev"),
          alt<ErrorAmount::StdErr>("stdErr"), alt<ErrorAmount::Custom>("custom")));
}

constexpr auto json_description(codec::json::type_t<ErrorBars>) {
  using namespace codec::json;
  return members(
      "ErrorBars",
      defaulted("direction", &ErrorBars::direction, ErrorBarDirection::Y).skip_if_default(),
      defaulted("barType", &ErrorBars::bar_type, ErrorBarType::Both),
      required("amount", &ErrorBars::amount),
      defaulted("noEndCap", &ErrorBars::no_end_cap).skip_if_default(),
      optional_trailing("line", &ErrorBars::line).skip_if_empty());
}

}  // namespace core_model::chart
