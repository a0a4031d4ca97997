// Field filters of pivot row and column fields: label, date, value and
// top/bottom filters, their reading from file filter types, the item test,
// the value test, the wildcard matcher and the top/bottom cut.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "engine_formula/value/value.h"
#include "model_sheet/pivot/item.h"

namespace model_sheet::pivot {

enum class LabelOp : std::uint8_t {
  Equal, NotEqual, BeginsWith, NotBeginsWith, EndsWith, NotEndsWith, Contains, NotContains,
  Greater, GreaterOrEqual, Less, LessOrEqual, Between, NotBetween,
};
enum class DateOp : std::uint8_t { Equal, NotEqual, Before, After, Between, NotBetween };
enum class ValueOp : std::uint8_t {
  Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual, Between, NotBetween,
};
enum class TopBy : std::uint8_t { Items, Percent, Sum };

constexpr auto json_description(codec::json::type_t<LabelOp>) {
  return codec::json::enumeration<LabelOp>("LabelOp", "equal", "notEqual", "beginsWith", "notBeginsWith", "endsWith",
                                           "notEndsWith", "contains", "notContains", "greater", "greaterOrEqual",
                                           "less", "lessOrEqual", "between", "notBetween");
}
constexpr auto json_description(codec::json::type_t<DateOp>) {
  return codec::json::enumeration<DateOp>("DateOp", "equal", "notEqual", "before", "after", "between", "notBetween");
}
constexpr auto json_description(codec::json::type_t<ValueOp>) {
  return codec::json::enumeration<ValueOp>("ValueOp", "equal", "notEqual", "greater", "greaterOrEqual", "less",
                                           "lessOrEqual", "between", "notBetween");
}
constexpr auto json_description(codec::json::type_t<TopBy>) {
  return codec::json::enumeration<TopBy>("TopBy", "items", "percent", "sum");
}

// The check of filter numbers where a filter is built: a number that is not
// finite has no written form that reads back, so it is refused ("a filter
// number must be finite").
[[nodiscard]] codec::json::Status check_filter_numbers(std::initializer_list<double> numbers);

namespace pivot_filter {
// Tests the item's label; `value2` is read only by the between tests.
struct Label {
  LabelOp op = LabelOp::Equal;
  std::string value;
  std::string value2;
  friend bool operator==(const Label&, const Label&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Label", required("op", &Label::op), required("value", &Label::value),
                   defaulted("value2", &Label::value2).skip_if_empty());
  }();
};
// Tests the item's day serial (time of day dropped).
struct Date {
  DateOp op = DateOp::Equal;
  double value = 0;
  double value2 = 0;
  friend bool operator==(const Date&, const Date&) = default;
  static codec::json::Status validate(const Date& d) { return check_filter_numbers({d.value, d.value2}); }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Date", required("op", &Date::op), required("value", &Date::value),
                   defaulted("value2", &Date::value2));
  }();
};
// Tests the aggregate of data field `data` for each item.
struct Value {
  ValueOp op = ValueOp::Equal;
  std::uint32_t data = 0;
  double value = 0;
  double value2 = 0;
  friend bool operator==(const Value&, const Value&) = default;
  static codec::json::Status validate(const Value& v) { return check_filter_numbers({v.value, v.value2}); }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Value", required("op", &Value::op), required("data", &Value::data),
                   required("value", &Value::value), defaulted("value2", &Value::value2));
  }();
};
// Keeps the items with the largest (or, `bottom`, smallest) aggregates.
struct Top {
  std::uint32_t data = 0;
  bool bottom = false;
  double count = 10;
  TopBy by = TopBy::Items;
  friend bool operator==(const Top&, const Top&) = default;
  static codec::json::Status validate(const Top& t) { return check_filter_numbers({t.count}); }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Top", required("data", &Top::data), defaulted("bottom", &Top::bottom),
                   required("count", &Top::count), defaulted("by", &Top::by));
  }();
};
}  // namespace pivot_filter

struct PivotFilter : std::variant<pivot_filter::Label, pivot_filter::Date, pivot_filter::Value, pivot_filter::Top> {
  using variant::variant;
  using Label = pivot_filter::Label;
  using Date = pivot_filter::Date;
  using Value = pivot_filter::Value;
  using Top = pivot_filter::Top;

  // The filter of a file's filter type ("captionEqual", "dateBetween",
  // "valueGreaterThan", "count", …, exact); none for any other type, and
  // none when a number the filter keeps is not finite. For top/bottom types
  // number1 is the count.
  static std::optional<PivotFilter> from_xml(std::string_view type, std::string_view text1,
                                             std::string_view text2, double number1, double number2,
                                             std::uint32_t data, bool bottom);

  // The item test: a label filter tests `label` (the item's display text), a
  // date filter the item's number (other items fail); value and top/bottom
  // filters pass every item.
  bool label_ok(const Item& item, std::string_view label) const;

  // The value test of a value filter on one item's aggregate (only numbers
  // can pass); the other kinds pass.
  bool value_ok(const engine_formula::Value& aggregate) const noexcept;

  // The data field at its new position (data_map[old], none when gone): a
  // value or top/bottom filter whose data field is gone gives none; label
  // and date filters stay.
  std::optional<PivotFilter> remap_data(std::span<const std::optional<std::uint32_t>> data_map) const;

  // The data field a value or top/bottom filter reads.
  std::optional<std::uint32_t> data_field() const noexcept;

  // {"kind":…} and the kind's members; also [kind, members…].
  static constexpr auto json =
      codec::json::tagged<PivotFilter>("PivotFilter", "kind", codec::json::alt<Label>("label"),
                                       codec::json::alt<Date>("date"), codec::json::alt<Value>("value"),
                                       codec::json::alt<Top>("top"));
};

// Whole-text wildcard match: `*` any run, `?` one character, every other
// character (`~` too) itself.
bool wild(std::string_view pattern, std::string_view text);

// One candidate of the top/bottom cut: an item and its aggregate when that
// is a number.
using TopCandidate = std::pair<std::uint32_t, std::optional<double>>;

// The items kept by a top/bottom cut over one group, in rank order; ties at
// the cut are all kept, candidates without an aggregate never.
std::vector<std::uint32_t> top_keep(std::span<const TopCandidate> candidates, bool bottom, TopBy by,
                                    double count);

}  // namespace model_sheet::pivot
