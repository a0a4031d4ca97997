// sortfilter::Filter: which rows one filtered column lets through, in seven
// kinds (values, custom criteria, top ten, dynamic, date groups, colour,
// icon), and the small records it is built from (Criterion, FilterOp,
// DynamicFilter, DateGroup), with their JSON forms, tagged by "kind".
// Filters are plain values; the matcher turns them into row tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "model_sheet/condfmt/icon_set.h"

namespace model_sheet::sortfilter {

enum class FilterOp : std::uint8_t {
  Eq = 0,
  Ne,
  Gt,
  Ge,
  Lt,
  Le,
  Contains,
  NotContains,
  BeginsWith,
  EndsWith,
};

constexpr auto json_description(codec::json::type_t<FilterOp>) {
  return codec::json::enumeration<FilterOp>("FilterOp", "eq", "ne", "gt", "ge", "lt", "le",
                                            "contains", "notContains", "beginsWith", "endsWith");
}

// The relative filters; the day is read from the clock when a filter is
// applied.
enum class DynamicFilter : std::uint8_t { AboveAverage = 0, BelowAverage, Today, Yesterday, Tomorrow };

constexpr auto json_description(codec::json::type_t<DynamicFilter>) {
  return codec::json::enumeration<DynamicFilter>("DynamicFilter", "aboveAverage", "belowAverage",
                                                 "today", "yesterday", "tomorrow");
}

// One test of a custom filter; `value` is the operand as the user typed it.
struct Criterion {
  FilterOp op = FilterOp::Eq;
  std::string value;
  friend bool operator==(const Criterion&, const Criterion&) = default;
  static constexpr auto json = codec::json::members(
      "Criterion", codec::json::required("op", &Criterion::op),
      codec::json::required("value", &Criterion::value));
};

// A whole year, a month of it, or a day (a day without a month: that day of
// every month). Ranges are not enforced: month 13 matches no date.
struct DateGroup {
  std::int32_t year = 0;
  std::optional<std::uint32_t> month;
  std::optional<std::uint32_t> day;
  friend bool operator==(const DateGroup&, const DateGroup&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("DateGroup", required("year", &DateGroup::year),
                   optional_trailing("month", &DateGroup::month).skip_if_empty(),
                   optional_trailing("day", &DateGroup::day).skip_if_empty());
  }();
};

namespace filter_kind {
// Rows whose cell shows one of the texts, ignoring letter case; "" stands
// for blank cells.
struct Values {
  std::vector<std::string> values;
  friend bool operator==(const Values&, const Values&) = default;
  static constexpr auto json =
      codec::json::members("Values", codec::json::required("values", &Values::values));
};
// Every criterion (`and_`) or at least one; no criteria lets every row in.
struct Custom {
  std::vector<Criterion> criteria;
  bool and_ = false;
  friend bool operator==(const Custom&, const Custom&) = default;
  static constexpr auto json =
      codec::json::members("Custom", codec::json::required("criteria", &Custom::criteria),
                           codec::json::defaulted("and", &Custom::and_));
};
// The largest (`top`) or smallest numbers: `value` items, or `value` percent
// of the column's numbers. `value` is finite: the reader refuses others.
struct Top10 {
  bool top = true;
  bool percent = false;
  double value = 10.0;
  friend bool operator==(const Top10&, const Top10&) = default;
  // Found by the record reader after every read. A member function body sees
  // the class complete, unlike a lambda in the initializer of `json` below.
  static codec::json::Status validate(const Top10& t) {
    if (std::isfinite(t.value)) return {};
    return std::unexpected(codec::json::errors::custom("top-ten value is not a finite number"));
  }
  static constexpr auto json = codec::json::members(
      "Top10", codec::json::required("top", &Top10::top),
      codec::json::required("percent", &Top10::percent),
      codec::json::required("value", &Top10::value));
};
struct Dynamic {
  DynamicFilter filter = DynamicFilter::AboveAverage;
  friend bool operator==(const Dynamic&, const Dynamic&) = default;
  static constexpr auto json =
      codec::json::members("Dynamic", codec::json::required("filter", &Dynamic::filter));
};
// Dates inside one of the groups; cells without a date by their shown text
// in `values`.
struct DateGroups {
  std::vector<DateGroup> groups;
  std::vector<std::string> values;
  friend bool operator==(const DateGroups&, const DateGroups&) = default;
  static constexpr auto json = codec::json::members(
      "DateGroups", codec::json::required("groups", &DateGroups::groups),
      codec::json::defaulted("values", &DateGroups::values).skip_if_empty());
};
// The fill colour (`font` false) or font colour; no colour, or an automatic
// one, lets through the cells that have none of their own.
struct Color {
  std::optional<core_model::Color> color;
  bool font = false;
  friend bool operator==(const Color&, const Color&) = default;
  static constexpr auto json = codec::json::members(
      "Color", codec::json::optional_trailing("color", &Color::color).skip_if_empty(),
      codec::json::defaulted("font", &Color::font).skip_if_default());
};
// Cells showing the icon through conditional formatting.
using Icon = CfIcon;
}  // namespace filter_kind

// A column filter. Equality is field by field: texts byte for byte (letter
// case counts, though matching ignores it), `value` as a number (NaN equals
// nothing), lists in order.
struct Filter : std::variant<filter_kind::Values, filter_kind::Custom, filter_kind::Top10,
                             filter_kind::Dynamic, filter_kind::DateGroups, filter_kind::Color,
                             filter_kind::Icon> {
  using variant::variant;
  using Values = filter_kind::Values;
  using Custom = filter_kind::Custom;
  using Top10 = filter_kind::Top10;
  using Dynamic = filter_kind::Dynamic;
  using DateGroups = filter_kind::DateGroups;
  using Color = filter_kind::Color;
  using Icon = filter_kind::Icon;

  static constexpr auto json = codec::json::tagged<Filter>(
      "Filter", "kind", codec::json::alt<Values>("values"), codec::json::alt<Custom>("custom"),
      codec::json::alt<Top10>("top10"), codec::json::alt<Dynamic>("dynamic"),
      codec::json::alt<DateGroups>("dateGroups"), codec::json::alt<Color>("color"),
      codec::json::alt<Icon>("icon"));
};

}  // namespace model_sheet::sortfilter
