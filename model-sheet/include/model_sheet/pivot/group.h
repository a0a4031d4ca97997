// Grouping records of pivot cache fields (number ranges, date levels, named
// groups of items), the group items a number or date grouping makes, and the
// group item a record's value falls in.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/pivot/item.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::pivot {

struct PivotCache;
struct PivotTable;

// One date level, finer before coarser (the order levels are sorted in).
enum class DateGroupBy : std::uint8_t { Seconds, Minutes, Hours, Days, Months, Quarters, Years };
constexpr auto json_description(codec::json::type_t<DateGroupBy>) {
  return codec::json::enumeration<DateGroupBy>("DateGroupBy", "seconds", "minutes", "hours", "days", "months",
                                               "quarters", "years");
}

// The check of grouping bounds and intervals where a grouping or a grouping
// request is built: a number that is not finite has no written form that
// reads back, so it is refused ("a grouping bound or interval must be a
// finite number").
[[nodiscard]] codec::json::Status check_group_numbers(std::initializer_list<double> numbers);

// The level of a file's group-by name ("seconds" … "years", exact); none for
// any other name, "range" among them.
std::optional<DateGroupBy> date_group_by_from_xml_name(std::string_view name) noexcept;

namespace group_kind {
// Ranges of equal width from `start`; values below `start` and above `end`
// fall in the first and last items.
struct Number {
  double start = 0;
  double end = 0;
  double interval = 1;
  bool auto_start = false;
  bool auto_end = false;
  friend bool operator==(const Number&, const Number&) = default;
  static codec::json::Status validate(const Number& n) { return check_group_numbers({n.start, n.end, n.interval}); }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Number", required("start", &Number::start), required("end", &Number::end),
                   required("interval", &Number::interval),
                   defaulted("autoStart", &Number::auto_start).skip_if_default(),
                   defaulted("autoEnd", &Number::auto_end).skip_if_default());
  }();
};
// Calendar levels of date serials; `interval` (days per range) matters only
// for days, where 0 or 1 means one item per calendar day.
struct Date {
  DateGroupBy by = DateGroupBy::Months;
  double start = 0;
  double end = 0;
  std::uint32_t interval = 0;
  bool auto_start = false;
  bool auto_end = false;
  friend bool operator==(const Date&, const Date&) = default;
  static codec::json::Status validate(const Date& d) { return check_group_numbers({d.start, d.end}); }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Date", required("by", &Date::by), required("start", &Date::start), required("end", &Date::end),
                   defaulted("interval", &Date::interval, 1u),
                   defaulted("autoStart", &Date::auto_start).skip_if_default(),
                   defaulted("autoEnd", &Date::auto_end).skip_if_default());
  }();
};
// Named groups: entry k is the group item (of the grouped field) of base item k.
struct Items {
  std::vector<std::uint32_t> map;
  friend bool operator==(const Items&, const Items&) = default;
  static constexpr auto json = codec::json::members("Items", codec::json::required("map", &Items::map));
};
}  // namespace group_kind

struct GroupKind : std::variant<group_kind::Number, group_kind::Date, group_kind::Items> {
  using variant::variant;
  using Number = group_kind::Number;
  using Date = group_kind::Date;
  using Items = group_kind::Items;
  friend bool operator==(const GroupKind&, const GroupKind&) = default;
  static constexpr auto json =
      codec::json::tagged<GroupKind>("GroupKind", "kind", codec::json::alt<Number>("number"),
                                     codec::json::alt<Date>("date"), codec::json::alt<Items>("items"));
};

// The grouping of a cache field; `base` is the field whose values are grouped
// (the field itself for an in-place grouping).
struct FieldGroup {
  GroupKind kind;
  std::uint32_t base = 0;
  friend bool operator==(const FieldGroup&, const FieldGroup&) = default;
  // "base" and then the kind's tag and members in the same object; no array
  // form.
  static constexpr auto json = codec::json::members("FieldGroup", codec::json::required("base", &FieldGroup::base),
                                                    codec::json::flatten(&FieldGroup::kind));
};

namespace group_spec {
// Date levels; absent bounds come from the data, `days` per range matters
// when days are the finest level.
struct Date {
  std::vector<DateGroupBy> by;
  std::optional<double> start;
  std::optional<double> end;
  std::optional<std::uint32_t> days;
  friend bool operator==(const Date&, const Date&) = default;
  static codec::json::Status validate(const Date& d) {
    return check_group_numbers({d.start.value_or(0), d.end.value_or(0)});
  }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Date", required("by", &Date::by), optional_trailing("start", &Date::start).skip_if_empty(),
                   optional_trailing("end", &Date::end).skip_if_empty(),
                   optional_trailing("days", &Date::days).skip_if_empty());
  }();
};
// Ranges of width `interval`; absent bounds come from the data.
struct Number {
  std::optional<double> start;
  std::optional<double> end;
  double interval = 0;
  friend bool operator==(const Number&, const Number&) = default;
  static codec::json::Status validate(const Number& n) {
    return check_group_numbers({n.start.value_or(0), n.end.value_or(0), n.interval});
  }
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Number", optional("start", &Number::start).skip_if_empty(),
                   optional("end", &Number::end).skip_if_empty(), required("interval", &Number::interval));
  }();
};
// Item positions of the field that form one new group.
struct Items {
  std::vector<std::uint32_t> items;
  friend bool operator==(const Items&, const Items&) = default;
  static constexpr auto json = codec::json::members("Items", codec::json::required("items", &Items::items));
};
}  // namespace group_spec

// A request to group a field of a pivot table; only ever read.
struct GroupSpec : std::variant<group_spec::Date, group_spec::Number, group_spec::Items> {
  using variant::variant;
  using Date = group_spec::Date;
  using Number = group_spec::Number;
  using Items = group_spec::Items;
  friend bool operator==(const GroupSpec&, const GroupSpec&) = default;
  static constexpr auto json =
      codec::json::tagged<GroupSpec>("GroupSpec", "kind", codec::json::alt<Date>("date"),
                                     codec::json::alt<Number>("number"), codec::json::alt<Items>("items"));
};

namespace group {

// The most number ranges and day ranges of one grouping, and the most years.
inline constexpr std::uint32_t kMaxRanges = 100'000;
inline constexpr std::uint32_t kMaxYears = 10'000;
// The serials a calendar reading accepts (31 December 9999 is the last);
// others are held at the nearer end, and NaN reads as 0.
inline constexpr double kMaxSerial = 2'958'465;

// Calendar fields of a day serial of the 1900 date system.
struct Civil {
  std::int64_t year = 1900;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  friend bool operator==(const Civil&, const Civil&) = default;
};

// The calendar fields of a serial; serial 60 is 29 February 1900 at
// midnight, whatever its time of day; a time that rounds to 24:00 belongs to
// the next day.
Civil civil(double serial) noexcept;

// The number of range or level items of a grouping (0 for items); a
// non-finite bound or interval gives one range.
std::uint32_t level_count(const GroupKind& kind) noexcept;

// The labels of a date level between its "<" and ">" items.
std::vector<std::string> range_items(const GroupKind::Date& date);

// The group items of a number or date grouping of field `base`: "<start",
// the ranges or levels, ">end", then a blank item when some record has no
// value there. An items grouping gives only the possible blank item.
std::vector<Item> items_for(const GroupKind& kind, const PivotCache& cache, std::uint32_t base);

// The position among `items` of the group item `value` falls in, or kNoItem
// (a text, boolean or error; a number under an items grouping; a position
// past the items). A blank value gives the last blank item.
std::uint32_t range_index(const GroupKind& kind, const Item& value, std::span<const Item> items) noexcept;

// The smallest and largest number of column `column` over the records;
// blanks and short records are passed over. Fails ("invalid pivot table:
// cannot group that selection: …") on a text, boolean or error, and when
// there is no number.
[[nodiscard]] std::expected<std::pair<double, double>, Error> number_bounds(const PivotCache& cache,
                                                                            std::uint32_t column);

// `name` when no field of the cache has it (ASCII letters compared without
// regard to case), else the first free of name2, name3, ….
std::string unique_field_name(const PivotCache& cache, std::string_view name);

// Puts an axis entry for each of `fields`, in order, just before the entry
// of `field` on the table's rows (else its columns): ascending, automatic
// subtotals, no filter, no item settings, the layout of `field`'s entry.
// Nothing changes when `field` is on neither axis or `fields` is empty.
void insert_before(PivotTable& table, std::uint32_t field, std::span<const std::uint32_t> fields);

}  // namespace group

}  // namespace model_sheet::pivot
