// The small values conditional-format rules are built from: thresholds
// (CfValue), colour-scale points (ColorPoint) and the enumerations of
// comparisons, date periods and data-bar layout, each with its JSON form and,
// where the file format names them the same way, name/from_name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "core_model/json_forms.h"

// X11's `None` macro would turn DataBarAxis::None into a syntax error; model
// headers are never compiled together with X11 headers.
#ifdef None
#error "X11's None macro must not reach model headers"
#endif

namespace model_sheet {

// How a cell value is compared with one operand (two for the between forms).
enum class CompareOp : std::uint8_t {
  Between = 0,
  NotBetween,
  Equal,
  NotEqual,
  GreaterThan,
  LessThan,
  GreaterThanOrEqual,
  LessThanOrEqual,
};

// The date ranges of period rules.
enum class TimePeriod : std::uint8_t {
  Yesterday = 0,
  Today,
  Tomorrow,
  Last7Days,
  LastWeek,
  ThisWeek,
  NextWeek,
  LastMonth,
  ThisMonth,
  NextMonth,
};

// Where a data bar's axis lies.
enum class DataBarAxis : std::uint8_t { Automatic = 0, Midpoint, None };

// Which way a data bar grows.
enum class DataBarDirection : std::uint8_t { Context = 0, LeftToRight, RightToLeft };

namespace detail {
template <class E, std::size_t N>
constexpr std::optional<E> find_name(const std::array<std::string_view, N>& names,
                                     std::string_view text) noexcept {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == text) return static_cast<E>(i);
  return std::nullopt;
}
}  // namespace detail

namespace compare_op {
inline constexpr std::array<std::string_view, 8> kNames = {
    "between",  "notBetween",         "equal",          "notEqual", "greaterThan",
    "lessThan", "greaterThanOrEqual", "lessThanOrEqual"};
constexpr std::string_view name(CompareOp op) noexcept {
  return kNames[static_cast<std::size_t>(op)];
}
// The operator named exactly `text` (case counts); none for any other text.
constexpr std::optional<CompareOp> from_name(std::string_view text) noexcept {
  return detail::find_name<CompareOp>(kNames, text);
}
// Between and NotBetween take two operands, the others one.
constexpr std::size_t operand_count(CompareOp op) noexcept {
  return op == CompareOp::Between || op == CompareOp::NotBetween ? 2 : 1;
}
}  // namespace compare_op

namespace time_period {
inline constexpr std::array<std::string_view, 10> kNames = {
    "yesterday", "today",    "tomorrow",  "last7Days", "lastWeek",
    "thisWeek",  "nextWeek", "lastMonth", "thisMonth", "nextMonth"};
constexpr std::string_view name(TimePeriod p) noexcept {
  return kNames[static_cast<std::size_t>(p)];
}
// The period named exactly `text` (case counts); none for any other text.
constexpr std::optional<TimePeriod> from_name(std::string_view text) noexcept {
  return detail::find_name<TimePeriod>(kNames, text);
}
}  // namespace time_period

namespace data_bar_axis {
inline constexpr std::array<std::string_view, 3> kNames = {"automatic", "midpoint", "none"};
constexpr std::string_view name(DataBarAxis a) noexcept {
  return kNames[static_cast<std::size_t>(a)];
}
}  // namespace data_bar_axis

namespace data_bar_direction {
inline constexpr std::array<std::string_view, 3> kNames = {"context", "leftToRight", "rightToLeft"};
constexpr std::string_view name(DataBarDirection d) noexcept {
  return kNames[static_cast<std::size_t>(d)];
}
}  // namespace data_bar_direction

// In JSON each enumeration is its name; any other text is refused, listing
// the names.
constexpr auto json_description(codec::json::type_t<CompareOp>) {
  return codec::json::Enumeration<CompareOp, compare_op::kNames.size()>{"CompareOp",
                                                                        compare_op::kNames};
}
constexpr auto json_description(codec::json::type_t<TimePeriod>) {
  return codec::json::Enumeration<TimePeriod, time_period::kNames.size()>{"TimePeriod",
                                                                          time_period::kNames};
}
constexpr auto json_description(codec::json::type_t<DataBarAxis>) {
  return codec::json::Enumeration<DataBarAxis, data_bar_axis::kNames.size()>{"DataBarAxis",
                                                                             data_bar_axis::kNames};
}
constexpr auto json_description(codec::json::type_t<DataBarDirection>) {
  return codec::json::Enumeration<DataBarDirection, data_bar_direction::kNames.size()>{
      "DataBarDirection", data_bar_direction::kNames};
}

// A threshold among the values of the cells a rule covers: the lowest or
// highest value (AutoMin/AutoMax clamp at 0), or one given by a formula text
// (a number, a percentage of the way, a percentile, any formula). The text
// is kept as typed and parsed only where it is used.
struct CfValue {
  struct Min {
    friend bool operator==(const Min&, const Min&) = default;
  };
  struct Max {
    friend bool operator==(const Max&, const Max&) = default;
  };
  struct AutoMin {
    friend bool operator==(const AutoMin&, const AutoMin&) = default;
  };
  struct AutoMax {
    friend bool operator==(const AutoMax&, const AutoMax&) = default;
  };
  struct Num {
    std::string text;
    friend bool operator==(const Num&, const Num&) = default;
  };
  struct Percent {
    std::string text;
    friend bool operator==(const Percent&, const Percent&) = default;
  };
  struct Percentile {
    std::string text;
    friend bool operator==(const Percentile&, const Percentile&) = default;
  };
  struct Formula {
    std::string text;
    friend bool operator==(const Formula&, const Formula&) = default;
  };

  std::variant<Min, Max, AutoMin, AutoMax, Num, Percent, Percentile, Formula> value;

  // The formula text of a Num, Percent, Percentile or Formula threshold;
  // null for the other four.
  std::string* text_mut() noexcept {
    return std::visit(
        []<class K>(K& k) -> std::string* {
          if constexpr (requires { k.text; })
            return &k.text;
          else
            return nullptr;
        },
        value);
  }
  const std::string* text() const noexcept { return const_cast<CfValue*>(this)->text_mut(); }

  // Same kind and, for the kinds with a text, the same text byte for byte.
  friend bool operator==(const CfValue&, const CfValue&) = default;
};

constexpr auto json_description(codec::json::type_t<CfValue::Num>) {
  return core_model::json_forms::newtype(&CfValue::Num::text);
}
constexpr auto json_description(codec::json::type_t<CfValue::Percent>) {
  return core_model::json_forms::newtype(&CfValue::Percent::text);
}
constexpr auto json_description(codec::json::type_t<CfValue::Percentile>) {
  return core_model::json_forms::newtype(&CfValue::Percentile::text);
}
constexpr auto json_description(codec::json::type_t<CfValue::Formula>) {
  return core_model::json_forms::newtype(&CfValue::Formula::text);
}

// {"type":"num","value":"50"}: the kind's name in "type" and, for the four
// kinds with a text, the text as a string in "value" (null or absent for the
// others). Either order, other keys skipped.
constexpr auto json_description(codec::json::type_t<CfValue>) {
  using namespace codec::json;
  using V = CfValue;
  return core_model::json_forms::kind_tagged(
      &CfValue::value, adjacent<decltype(CfValue::value)>(
                           "CfValue", "type", "value", alt<V::Min>("min"), alt<V::Max>("max"),
                           alt<V::AutoMin>("autoMin"), alt<V::AutoMax>("autoMax"),
                           alt<V::Num>("num"), alt<V::Percent>("percent"),
                           alt<V::Percentile>("percentile"), alt<V::Formula>("formula")));
}

// One point of a colour scale: where it lies and its colour.
struct ColorPoint {
  CfValue value;
  core_model::Color color;
  friend bool operator==(const ColorPoint&, const ColorPoint&) = default;
  static constexpr auto json =
      codec::json::members("ColorPoint", codec::json::required("value", &ColorPoint::value),
                           codec::json::required("color", &ColorPoint::color));
};

}  // namespace model_sheet
