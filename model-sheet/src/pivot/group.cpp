// Number and date groupings of pivot cache fields: calendar fields of
// serials, level counts, group item labels and the item a value falls in.
#include "model_sheet/pivot/group.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine_formula/value/value.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/pivot/cache.h"
#include "group_index.h"

namespace model_sheet::pivot {

// Refuses at the first NaN or infinity. group_edit.cpp repeats this message as kNotFinite for
// direct callers, so the two texts should change together.
codec::json::Status check_group_numbers(std::initializer_list<double> numbers) {
  for (double n : numbers)
    if (!std::isfinite(n))
      return std::unexpected(codec::json::errors::custom("a grouping bound or interval must be a finite number"));
  return {};
}


namespace {

using engine_formula::Value;

// February has 29 days in every year here, so each calendar day owns a fixed slot. The sum, 366,
// is the level count in date_levels, and the day labels and the indexer both count through this
// table.
constexpr std::array<std::uint32_t, 12> kLeapMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A floor clamped in double to 0 … 4,294,967,295 before it becomes an
// integer; NaN gives 0.
std::uint32_t floor_u32(double x) noexcept {
  const double f = std::floor(x);
  if (!(f > 0)) return 0;
  if (f >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(f);
}

std::string general(double v) { return numfmt::display_value(Value::number(v), std::nullopt); }
std::string dated(double v) { return numfmt::display_value(Value::number(v), "m/d/yyyy"); }

// The finite test matters because an infinity equals its own floor.
bool whole(double v) noexcept { return std::isfinite(v) && std::floor(v) == v; }

// Bounds or an interval that cannot be used give one range, not none. The extra range holds the
// end itself: 0 to 100 by 10 gives a quotient of 10 and 11 ranges, the last one starting at 100.
std::uint32_t number_levels(const GroupKind::Number& k) noexcept {
  if (!std::isfinite(k.start) || !std::isfinite(k.end) || !std::isfinite(k.interval)) return 1;
  if (k.start > k.end || !(k.interval > 0)) return 1;
  // Held in 64 bits because floor_u32 can return the largest 32-bit value, and adding 1 would wrap
  // it to 0.
  const std::uint64_t q = floor_u32((k.end - k.start) / k.interval);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(q + 1, group::kMaxRanges));
}

// Called only for intervals above 1, so the division never meets zero. Days 1 to 10 by 7 differ by
// 9, which gives 9 / 7 + 1 = 2 ranges. An end before the start clamps to 0 days and so to one
// range.
std::uint32_t day_ranges(const GroupKind::Date& k) noexcept {
  if (!std::isfinite(k.start) || !std::isfinite(k.end)) return 1;
  const std::uint32_t d = floor_u32(std::floor(k.end) - std::floor(k.start));
  return std::min<std::uint32_t>(d / k.interval, group::kMaxRanges - 1) + 1;
}

// Counts calendar years, both ends included: late 2022 to early 2024 gives 3. Reversed bounds
// count as one year.
std::uint32_t years(const GroupKind::Date& k) noexcept {
  if (!std::isfinite(k.start) || !std::isfinite(k.end)) return 1;
  const std::int64_t y0 = group::civil(k.start).year;
  const std::int64_t y1 = group::civil(std::max(k.start, k.end)).year;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(y1 - y0 + 1, 1, group::kMaxYears));
}

// Each count must equal the number of labels range_items makes for the same grouping, since the
// indexer places values above the end right after the last level.
std::uint32_t date_levels(const GroupKind::Date& k) noexcept {
  switch (k.by) {
    case DateGroupBy::Seconds:
    case DateGroupBy::Minutes: return 60;
    case DateGroupBy::Hours: return 24;
    case DateGroupBy::Days: return k.interval <= 1 ? 366 : day_ranges(k);
    case DateGroupBy::Months: return 12;
    case DateGroupBy::Quarters: return 4;
    case DateGroupBy::Years: return years(k);
  }
  return 1;
}

}  // namespace

std::optional<DateGroupBy> date_group_by_from_xml_name(std::string_view name) noexcept {
  constexpr std::array<std::pair<std::string_view, DateGroupBy>, 7> kNames = {{
      {"seconds", DateGroupBy::Seconds}, {"minutes", DateGroupBy::Minutes}, {"hours", DateGroupBy::Hours},
      {"days", DateGroupBy::Days}, {"months", DateGroupBy::Months}, {"quarters", DateGroupBy::Quarters},
      {"years", DateGroupBy::Years},
  }};
  for (const auto& [n, by] : kNames) {
    if (n == name) return by;
  }
  return std::nullopt;
}

namespace group {

// Splits a serial of the 1900 date system into calendar and clock fields; 45000 gives 15 March
// 2023. The labels, the year count and the indexer all use it, so they agree on where a day or
// year begins.
Civil civil(double serial) noexcept {
  // Held to the serials of years 1899 to 9999 first, so that no step below
  // can overflow.
  const double x = std::isnan(serial) ? 0.0 : std::clamp(serial, 0.0, kMaxSerial);
  std::int64_t w = static_cast<std::int64_t>(std::floor(x));
  // The fraction of a day is seldom exact in binary, so it is rounded to the nearest second. That
  // can reach a full day: 0.999999 rounds to 86,400 seconds and is carried into the next day
  // below.
  std::int64_t s = static_cast<std::int64_t>(std::round((x - static_cast<double>(w)) * 86'400.0));
  if (s >= 86'400) {
    ++w;
    s -= 86'400;
  }
  Civil c;
  // Serial 60 is the 29 February 1900 that the real calendar lacks. The arithmetic below cannot
  // produce it, so it is answered here; 59 gives 28 February and 61 gives 1 March.
  if (w == 60) {
    c.year = 1900;
    c.month = 2;
    c.day = 29;
    return c;
  }
  // Days since 1 March of year 0, skipping the 29 February 1900 that the
  // 1900 date system counts.
  const std::int64_t z = w + 693'899 + (w < 61 ? 1 : 0);
  // The Gregorian calendar repeats every 400 years, or 146,097 days. Starting the year in March
  // puts the leap day last, so the month follows from the day of the year by one formula, whether
  // or not the year is a leap year.
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  // Months were counted from March as 0, so 10 and 11 are January and February. They belong to the
  // next calendar year, hence the 1 added to the year below.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  c.year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  c.month = static_cast<std::uint32_t>(month);
  c.day = static_cast<std::uint32_t>(day);
  c.hour = static_cast<std::uint32_t>(s / 3600);
  c.minute = static_cast<std::uint32_t>((s / 60) % 60);
  c.second = static_cast<std::uint32_t>(s % 60);
  return c;
}

// Counts only the levels between the start and the end, without the items for values outside them.
// A grouping that is neither by number nor by date has no ranges and gives 0.
std::uint32_t level_count(const GroupKind& kind) noexcept {
  if (const auto* n = std::get_if<GroupKind::Number>(&kind)) return number_levels(*n);
  if (const auto* d = std::get_if<GroupKind::Date>(&kind)) return date_levels(*d);
  return 0;
}

// Makes the labels of the levels alone; group_items adds those before and after. Their order must
// follow RangeIndexer::index, which finds a label by position and not by text.
std::vector<std::string> range_items(const GroupKind::Date& date) {
  std::vector<std::string> out;
  switch (date.by) {
    case DateGroupBy::Seconds:
    case DateGroupBy::Minutes:
      for (int i = 0; i < 60; ++i) out.push_back(fmt::format(":{:02}", i));
      break;
    case DateGroupBy::Hours:
      out.emplace_back("12 AM");
      for (int h = 1; h < 12; ++h) out.push_back(fmt::format("{} AM", h));
      out.emplace_back("12 PM");
      for (int h = 13; h < 24; ++h) out.push_back(fmt::format("{} PM", h - 12));
      break;
    case DateGroupBy::Days:
      // Runs through all days of a leap year, so 29-Feb is the 60th label, as the indexer expects.
      if (date.interval <= 1) {
        for (std::size_t m = 0; m < 12; ++m) {
          for (std::uint32_t d = 1; d <= kLeapMonthDays[m]; ++d) out.push_back(fmt::format("{}-{}", d, kMonths[m]));
        }
      } else {
        const std::uint32_t n = day_ranges(date);
        const double first = std::floor(date.start);
        out.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k) {
          // A range ends the day before the next begins: from 45000 by 7 the first is 3/15/2023 -
          // 3/21/2023. The last range keeps its full length and may run past the end of the
          // grouping.
          const double lo = first + static_cast<double>(k) * date.interval;
          const double hi = lo + date.interval - 1;
          out.push_back(fmt::format("{} - {}", dated(lo), dated(hi)));
        }
      }
      break;
    case DateGroupBy::Months:
      out.assign(kMonths.begin(), kMonths.end());
      break;
    case DateGroupBy::Quarters:
      for (int q = 1; q <= 4; ++q) out.push_back(fmt::format("Qtr{}", q));
      break;
    case DateGroupBy::Years: {
      const std::uint32_t n = years(date);
      const std::int64_t y0 = civil(date.start).year;
      // Years without data get a label too, so that a position is simply the distance from the
      // first year.
      for (std::uint32_t k = 0; k < n; ++k) out.push_back(fmt::format("{}", y0 + k));
      break;
    }
  }
  return out;
}

// Sets the layout that the indexer relies on: values below the start at 0, the levels from 1,
// values above the end after them, then the blank item if asked for. The three extra places
// reserved are for these.
std::vector<Item> group_items(const GroupKind& kind, bool blank) {
  std::vector<Item> out;
  if (const auto* n = std::get_if<GroupKind::Number>(&kind)) {
    const std::uint32_t levels = number_levels(*n);
    // With a whole start and interval the upper label stops 1 short, giving 0-9 and 10-19. With an
    // interval of 0.5 neighbours share the bound, giving 0-0.5 and 0.5-1.
    const bool whole_steps = whole(n->start) && whole(n->interval);
    out.reserve(levels + 3);
    out.push_back(Item::text(fmt::format("<{}", general(n->start))));
    for (std::uint32_t i = 0; i < levels; ++i) {
      // Multiplied from the start each time, not added up, so rounding errors do not build up over
      // many ranges.
      const double lo = static_cast<double>(i) * n->interval + n->start;
      const double hi = lo + n->interval - (whole_steps ? 1 : 0);
      out.push_back(Item::text(fmt::format("{}-{}", general(lo), general(hi))));
    }
    out.push_back(Item::text(fmt::format(">{}", general(n->end))));
  } else if (const auto* d = std::get_if<GroupKind::Date>(&kind)) {
    std::vector<std::string> labels = range_items(*d);
    out.reserve(labels.size() + 3);
    out.push_back(Item::text(fmt::format("<{}", dated(d->start))));
    for (std::string& l : labels) out.push_back(Item::text(std::move(l)));
    out.push_back(Item::text(fmt::format(">{}", dated(d->end))));
  }
  if (blank) out.emplace_back();
  return out;
}

// A record too short to reach the column counts as blank, so one such record is enough to add the
// blank item.
std::vector<Item> items_for(const GroupKind& kind, const PivotCache& cache, std::uint32_t base) {
  const std::vector<Record>& recs = *cache.records;
  const bool blank =
      std::any_of(recs.begin(), recs.end(), [base](const Record& r) { return r.size() <= base || r[base].is_blank(); });
  return group_items(kind, blank);
}

// Works out the level count, the first year and the blank item once, so that index does not repeat
// this for each value.
RangeIndexer::RangeIndexer(const GroupKind& kind, std::span<const Item> items) noexcept
    : kind_(kind), items_(items), levels_(level_count(kind)) {
  if (const auto* d = std::get_if<GroupKind::Date>(&kind)) start_year_ = civil(d->start).year;
  // Runs from the back and stops at the first hit, so the last of several blank items is used. The
  // condition tests before it decrements, which keeps the unsigned counter from wrapping at 0.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].is_blank()) {
      last_blank_ = static_cast<std::uint32_t>(i);
      break;
    }
  }
}

// Turns a value into its position in the layout made by group_items. Blanks go to the blank item,
// and other values that are not numbers have no item.
std::uint32_t RangeIndexer::index(const Item& value) const noexcept {
  const double* num = value.if_number();
  if (!num) return value.is_blank() ? last_blank_ : kNoItem;
  const double v = *num;
  std::uint64_t index = 0;
  if (const auto* n = std::get_if<GroupKind::Number>(&kind_)) {
    if (n->start > v) {
      index = 0;
    } else if (v > n->end) {
      index = std::uint64_t{levels_} + 1;
    } else {
      // For 0 to 100 by 10, the value 25 gives 1 + 2 = 3, the item 20-29. The cap sends values
      // beyond the last range into it, which matters when number_levels has cut the number of
      // ranges.
      index = 1 + std::min<std::uint64_t>(levels_ - 1, floor_u32((v - n->start) / n->interval));
    }
  } else if (const auto* d = std::get_if<GroupKind::Date>(&kind_)) {
    if (d->start > v) {
      index = 0;
    } else if (v > d->end) {
      index = std::uint64_t{levels_} + 1;
    } else {
      const Civil c = civil(v);
      switch (d->by) {
        case DateGroupBy::Seconds: index = c.second + 1; break;
        case DateGroupBy::Minutes: index = c.minute + 1; break;
        case DateGroupBy::Hours: index = c.hour + 1; break;
        case DateGroupBy::Days:
          if (d->interval <= 1) {
            // Adds the leap-year lengths of the months before, so 1 March is 1 + 31 + 29 = 61 in
            // every year.
            index = c.day;
            for (std::uint32_t m = 1; m < c.month; ++m) index += kLeapMonthDays[m - 1];
          } else {
            // Both sides are floored as in day_ranges, so a time of day cannot move a value into
            // another range.
            const std::uint32_t e = floor_u32(std::floor(v) - std::floor(d->start));
            index = 1 + std::min<std::uint64_t>(levels_ - 1, e / d->interval);
          }
          break;
        case DateGroupBy::Months: index = c.month; break;
        case DateGroupBy::Quarters: index = (c.month - 1) / 3 + 1; break;
        case DateGroupBy::Years: {
          // Held at 0 or more because the cast to unsigned would turn a negative difference into a
          // huge one.
          const std::int64_t dy = std::max<std::int64_t>(c.year - start_year_, 0);
          index = 1 + std::min<std::uint64_t>(levels_ - 1, static_cast<std::uint64_t>(dy));
          break;
        }
      }
    }
  } else {
    return kNoItem;
  }
  // A list of items shorter than the grouping calls for gives no item instead of a position past
  // its end.
  return index < items_.size() ? static_cast<std::uint32_t>(index) : kNoItem;
}

// Builds an indexer for a single value. For many values keep one RangeIndexer, since each new one
// counts the levels and looks for the blank item again.
std::uint32_t range_index(const GroupKind& kind, const Item& value, std::span<const Item> items) noexcept {
  return RangeIndexer(kind, items).index(value);
}

// Finds the smallest and largest number and any blanks in one pass. A single text item makes the
// bounds an error, and so does a column without numbers; the blank flag is reported in either
// case.
ColumnScan scan_column(const PivotCache& cache, std::uint32_t column) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  bool any = false, text = false, blank = false;
  for (const Record& r : *cache.records) {
    if (r.size() <= column) {
      blank = true;
      continue;
    }
    const Item& it = r[column];
    if (it.is_blank()) {
      blank = true;
    } else if (const double* n = it.if_number()) {
      lo = std::min(lo, *n);
      hi = std::max(hi, *n);
      any = true;
    } else {
      text = true;
    }
  }
  // With no number seen the bounds are still the two starting infinities; the error below replaces
  // them.
  ColumnScan scan{std::pair{lo, hi}, blank};
  if (text) {
    scan.bounds = std::unexpected(
        Error::with_detail(Error::Kind::InvalidPivot, "cannot group that selection: the field holds text"));
  } else if (!any) {
    scan.bounds =
        std::unexpected(Error::with_detail(Error::Kind::InvalidPivot, "cannot group that selection: no numbers"));
  }
  return scan;
}

std::expected<std::pair<double, double>, Error> number_bounds(const PivotCache& cache, std::uint32_t column) {
  return scan_column(cache, column).bounds;
}

}  // namespace group

}  // namespace model_sheet::pivot
