// The calendar rules of the date and time functions on plain numbers: DATE and
// TIME, the parts of a date and of a time, month shifts, weekdays and week
// numbers. The worksheet functions read their arguments, then call these.
#pragma once

#include <cstdint>
#include <expected>

#include "engine_formula/value/error_kind.h"

namespace engine_formula::functions::datetime::calendar {

// Gregorian: 1900 is not a leap year here, whatever the serials count.
[[nodiscard]] bool is_leap_year(std::int64_t year) noexcept;
// Days of month 1..12 of the year, by the Gregorian rule.
[[nodiscard]] std::int64_t month_length(std::int64_t year, std::int64_t month) noexcept;

// The whole day of a serial, or "#NUM!" unless it lies within 0..2958465.
[[nodiscard]] std::expected<std::int64_t, ErrorKind> valid_day(double serial) noexcept;
// 0 Sunday ... 6 Saturday, from the serial alone: day 1 is a Sunday, 0 a
// Saturday.
[[nodiscard]] int weekday_number(std::int64_t day) noexcept;

// DATE: each part truncated; years 0..1899 mean 1900..3799; months and days
// roll over. "#NUM!" outside the calendar or for parts beyond 1e9.
[[nodiscard]] std::expected<double, ErrorKind> date(double year, double month, double day) noexcept;
// TIME: parts truncated; the sum wraps past a day; negatives and parts beyond
// their limits give "#NUM!".
[[nodiscard]] std::expected<double, ErrorKind> time(double hour, double minute,
                                                    double second) noexcept;

enum class TimePart { Hour, Minute, Second };
// HOUR, MINUTE, SECOND: the time rounded to the nearest second; "#NUM!" for a
// negative serial or one past the calendar once rounded.
[[nodiscard]] std::expected<double, ErrorKind> time_part(double serial, TimePart part) noexcept;

// EDATE keeps the day of the month, cut to the target month's length; EOMONTH
// takes the target month's last day. months is truncated; "#NUM!" beyond a
// million months or outside the calendar.
[[nodiscard]] std::expected<double, ErrorKind> edate(double start, double months) noexcept;
[[nodiscard]] std::expected<double, ErrorKind> eomonth(double start, double months) noexcept;

// WEEKDAY for a return type (truncated): 1/17, 2/11, 3, 12..16.
[[nodiscard]] std::expected<double, ErrorKind> weekday(double serial, double return_type) noexcept;
// WEEKNUM for a return type (truncated): weeks from a given weekday, or 21
// for the ISO week.
[[nodiscard]] std::expected<double, ErrorKind> week_num(double serial, double return_type) noexcept;
// The ISO 8601 week; "#NUM!" when the week's Thursday is off the calendar
// (serials 0 and 1).
[[nodiscard]] std::expected<double, ErrorKind> iso_week_num(double serial) noexcept;

}  // namespace engine_formula::functions::datetime::calendar
