// Grouping records of pivot cache fields (number ranges, date levels, named
// groups of items), the group items a number or date grouping makes, and the
// group item a record's value falls in.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model_sheet/pivot/item.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::pivot {

struct PivotCache;

// One date level, finer before coarser (the order levels are sorted in).
enum class DateGroupBy : std::uint8_t { Seconds, Minutes, Hours, Days, Months, Quarters, Years };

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
};
// Named groups: entry k is the group item (of the grouped field) of base item k.
struct Items {
  std::vector<std::uint32_t> map;
  friend bool operator==(const Items&, const Items&) = default;
};
}  // namespace group_kind

struct GroupKind : std::variant<group_kind::Number, group_kind::Date, group_kind::Items> {
  using variant::variant;
  using Number = group_kind::Number;
  using Date = group_kind::Date;
  using Items = group_kind::Items;
  friend bool operator==(const GroupKind&, const GroupKind&) = default;
};

// The grouping of a cache field; `base` is the field whose values are grouped
// (the field itself for an in-place grouping).
struct FieldGroup {
  GroupKind kind;
  std::uint32_t base = 0;
  friend bool operator==(const FieldGroup&, const FieldGroup&) = default;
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

}  // namespace group

}  // namespace model_sheet::pivot
