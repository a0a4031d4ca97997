// DATE, TIME, the parts of dates and times, EDATE and EOMONTH, WEEKDAY,
// WEEKNUM and ISOWEEKNUM, and TODAY and NOW, which read the clock.
#include "engine_formula/functions/datetime/calendar.h"

#include <algorithm>
#include <cmath>

#include "engine_formula/eval/context.h"
#include "engine_formula/functions/datetime/serial.h"
#include "functions.h"

namespace engine_formula::functions::datetime {

namespace calendar {

namespace {

constexpr std::int64_t kMaxDay = static_cast<std::int64_t>(serial::kMaxSerial);

// The serial of 1 January of the year a valid day belongs to (serials 0 and
// 60 belong to 1900).
std::int64_t new_year_of(std::int64_t day) noexcept {
  const auto ymd = serial::serial_to_ymd(static_cast<double>(day));
  return static_cast<std::int64_t>(*serial::ymd_to_serial(ymd->year, 1, 1));
}

std::expected<double, ErrorKind> shift_months(double start, double months, bool to_month_end) {
  const auto day = valid_day(start);
  if (!day) return std::unexpected(day.error());
  const double shift = std::trunc(months);
  if (std::fabs(shift) > 1'000'000) return std::unexpected(ErrorKind::Num);
  const auto ymd = serial::serial_to_ymd(static_cast<double>(*day));
  const std::int64_t index =
      std::int64_t{ymd->year} * 12 + (ymd->month - 1) + static_cast<std::int64_t>(shift);
  const std::int64_t year = floor_div(index, 12);
  const std::int64_t month = index - year * 12 + 1;
  const auto serial =
      to_month_end ? serial::ymd_to_serial(year, month + 1, 0)
                   : serial::ymd_to_serial(year, month,
                                           std::min<std::int64_t>(ymd->day,
                                                                  month_length(year, month)));
  if (!serial) return std::unexpected(ErrorKind::Num);
  return *serial;
}

}  // namespace

bool is_leap_year(std::int64_t year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t month_length(std::int64_t year, std::int64_t month) noexcept {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return is_leap_year(year) ? 29 : 28;
    default: return 31;
  }
}

std::expected<std::int64_t, ErrorKind> valid_day(double serial) noexcept {
  if (!std::isfinite(serial)) return std::unexpected(ErrorKind::Num);
  const double f = std::floor(serial);
  if (f < 0 || f > serial::kMaxSerial) return std::unexpected(ErrorKind::Num);
  return static_cast<std::int64_t>(f);
}

int weekday_number(std::int64_t day) noexcept { return static_cast<int>(floor_mod(day - 1, 7)); }

std::expected<double, ErrorKind> date(double year, double month, double day) noexcept {
  const double y = std::trunc(year);
  const double m = std::trunc(month);
  const double d = std::trunc(day);
  constexpr double kLimit = 1'000'000'000;
  if (std::fabs(y) > kLimit || std::fabs(m) > kLimit || std::fabs(d) > kLimit)
    return std::unexpected(ErrorKind::Num);
  auto full_year = static_cast<std::int64_t>(y);
  if (full_year >= 0 && full_year <= 1899) full_year += 1900;
  if (full_year < 0 || full_year >= 10000) return std::unexpected(ErrorKind::Num);
  // The year the months roll into must lie in the calendar too, even when the
  // days then roll back (DATE(9999,13,-1) is "#NUM!").
  if (full_year + floor_div(static_cast<std::int64_t>(m) - 1, 12) >= 10000)
    return std::unexpected(ErrorKind::Num);
  const auto serial = serial::ymd_to_serial(full_year, static_cast<std::int64_t>(m),
                                            static_cast<std::int64_t>(d));
  if (!serial) return std::unexpected(ErrorKind::Num);
  return *serial;
}

std::expected<double, ErrorKind> time(double hour, double minute, double second) noexcept {
  const double h = std::trunc(hour);
  const double m = std::trunc(minute);
  const double s = std::trunc(second);
  if (s > 117'961'200 || m > 1'966'020 || h > 32'767 || s < -117'961'200 || m < -1'966'020 ||
      h < -32'767)
    return std::unexpected(ErrorKind::Num);
  // A negative part borrows from the others (TIME(12,-2,10) is 11:58:10);
  // only a negative total is refused.
  const double total = h * 3600 + m * 60 + s;
  if (total < 0) return std::unexpected(ErrorKind::Num);
  return std::fmod(total, 86400) / 86400;
}

std::expected<double, ErrorKind> time_part(double serial, TimePart part) noexcept {
  if (!std::isfinite(serial) || serial < 0) return std::unexpected(ErrorKind::Num);
  const double day = std::floor(serial);
  double seconds = std::round((serial - day) * 86400);
  if (day + (seconds == 86400 ? 1 : 0) > serial::kMaxSerial)
    return std::unexpected(ErrorKind::Num);
  if (seconds == 86400) seconds = 0;
  const auto s = static_cast<std::int64_t>(seconds);
  switch (part) {
    case TimePart::Hour: return static_cast<double>(s / 3600);
    case TimePart::Minute: return static_cast<double>(s / 60 % 60);
    case TimePart::Second: return static_cast<double>(s % 60);
  }
  return std::unexpected(ErrorKind::Num);
}

std::expected<double, ErrorKind> edate(double start, double months) noexcept {
  return shift_months(start, months, false);
}

std::expected<double, ErrorKind> eomonth(double start, double months) noexcept {
  return shift_months(start, months, true);
}

std::expected<double, ErrorKind> weekday(double serial, double return_type) noexcept {
  const std::int64_t type = whole(return_type);
  const auto day = valid_day(serial);
  if (!day) return std::unexpected(day.error());
  const int w = weekday_number(*day);
  if (type == 1 || type == 17) return w + 1;
  if (type == 2 || type == 11) return (w + 6) % 7 + 1;
  if (type == 3) return (w + 6) % 7;
  if (type >= 12 && type <= 16) return (w - static_cast<int>(type - 10) + 7) % 7 + 1;
  return std::unexpected(ErrorKind::Num);
}

std::expected<double, ErrorKind> week_num(double serial, double return_type) noexcept {
  const auto day = valid_day(serial);
  if (!day) return std::unexpected(day.error());
  const std::int64_t type = whole(return_type);
  if (type == 21) return iso_week_num(serial);
  std::int64_t start = 0;
  if (type == 1 || type == 17) start = 0;
  else if (type == 2 || type == 11) start = 1;
  else if (type >= 12 && type <= 16) start = type - 10;
  else return std::unexpected(ErrorKind::Num);
  const std::int64_t j = new_year_of(*day);
  const std::int64_t offset = floor_mod(weekday_number(j) - start, 7);
  return static_cast<double>(floor_div(*day - j + offset, 7) + 1);
}

std::expected<double, ErrorKind> iso_week_num(double serial) noexcept {
  const auto day = valid_day(serial);
  if (!day) return std::unexpected(day.error());
  const std::int64_t monday = *day - (weekday_number(*day) + 6) % 7;
  const std::int64_t thursday = monday + 3;
  if (thursday < 0 || thursday > kMaxDay) return std::unexpected(ErrorKind::Num);
  return static_cast<double>((thursday - new_year_of(thursday)) / 7 + 1);
}

}  // namespace calendar

namespace {

// A date argument that must be a valid day.
std::expected<double, ErrorKind> valid_date_arg(const CallContext& ctx, const Expr& arg) {
  const auto d = serial::date_arg(ctx, arg);
  if (!d) return d;
  if (const auto day = calendar::valid_day(*d); !day) return std::unexpected(day.error());
  return d;
}

// The year, month or day of a date argument.
template <class Pick>
Value date_part(Args args, const CallContext& ctx, Pick pick) {
  const auto d = valid_date_arg(ctx, args[0]);
  if (!d) return Value::from_error(d.error());
  return Value::number(pick(*serial::serial_to_ymd(*d)));
}

Value time_part(Args args, const CallContext& ctx, calendar::TimePart part) {
  const auto d = serial::date_arg(ctx, args[0]);
  if (!d) return Value::from_error(d.error());
  return result(calendar::time_part(*d, part));
}

Value shift(Args args, const CallContext& ctx, bool to_month_end) {
  const auto start = valid_date_arg(ctx, args[0]);
  if (!start) return Value::from_error(start.error());
  // EOMONTH refuses a boolean month count, from a cell too (the stored
  // workbooks show it); EDATE converts one.
  const Value count = ctx.scalar(args[1]);
  if (to_month_end && count.is_bool()) return Value::from_error(ErrorKind::Value);
  const auto months = value::to_number(count);
  if (!months) return Value::from_error(months.error());
  return result(to_month_end ? calendar::eomonth(*start, *months)
                             : calendar::edate(*start, *months));
}

}  // namespace

// TODAY()
Value today(Args, const CallContext& ctx) {
  return functions::number_result(std::floor(ctx.context().clock()));
}

// NOW()
Value now(Args, const CallContext& ctx) { return functions::number_result(ctx.context().clock()); }

// DATE(year, month, day)
Value date(Args args, const CallContext& ctx) {
  const auto y = ctx.number(args[0]);
  if (!y) return Value::from_error(y.error());
  const auto m = ctx.number(args[1]);
  if (!m) return Value::from_error(m.error());
  const auto d = ctx.number(args[2]);
  if (!d) return Value::from_error(d.error());
  return result(calendar::date(*y, *m, *d));
}

// YEAR(serial_number)
Value year(Args args, const CallContext& ctx) {
  return date_part(args, ctx, [](const serial::Ymd& d) { return d.year; });
}

// MONTH(serial_number)
Value month(Args args, const CallContext& ctx) {
  return date_part(args, ctx, [](const serial::Ymd& d) { return d.month; });
}

// DAY(serial_number)
Value day(Args args, const CallContext& ctx) {
  return date_part(args, ctx, [](const serial::Ymd& d) { return d.day; });
}

// WEEKDAY(serial_number, [return_type]): the type is read before the date is
// checked.
Value weekday(Args args, const CallContext& ctx) {
  const auto d = serial::date_arg(ctx, args[0]);
  if (!d) return Value::from_error(d.error());
  const auto type = functions::number_or(args, 1, ctx, 1);
  if (!type) return Value::from_error(type.error());
  return result(calendar::weekday(*d, *type));
}

namespace {
// A DAYS argument: a date argument, except that a boolean reads as 1 or 0.
std::expected<double, ErrorKind> days_arg(const CallContext& ctx, const Expr& arg) {
  const Value v = ctx.scalar(arg);
  if (const std::string* t = v.if_text()) {
    if (const auto n = value::parse_number_text(*t)) return *n;
    if (const auto d = serial::parse_date_text(*t)) return *d;
  }
  return value::to_number(v);
}
}  // namespace

// DAYS(end_date, start_date): no calendar check, except that a start before
// serial 0 is "#NUM!" (the stored workbooks show DAYS(-5,-10) refused while
// DAYS(-5,0) is -5).
Value days(Args args, const CallContext& ctx) {
  const auto end = days_arg(ctx, args[0]);
  if (!end) return Value::from_error(end.error());
  const auto start = days_arg(ctx, args[1]);
  if (!start) return Value::from_error(start.error());
  if (std::floor(*start) < 0) return Value::from_error(ErrorKind::Num);
  return functions::number_result(std::floor(*end) - std::floor(*start));
}

// TIME(hour, minute, second)
Value time(Args args, const CallContext& ctx) {
  const auto h = ctx.number(args[0]);
  if (!h) return Value::from_error(h.error());
  const auto m = ctx.number(args[1]);
  if (!m) return Value::from_error(m.error());
  const auto s = ctx.number(args[2]);
  if (!s) return Value::from_error(s.error());
  return result(calendar::time(*h, *m, *s));
}

// HOUR(serial_number)
Value hour(Args args, const CallContext& ctx) {
  return time_part(args, ctx, calendar::TimePart::Hour);
}

// MINUTE(serial_number)
Value minute(Args args, const CallContext& ctx) {
  return time_part(args, ctx, calendar::TimePart::Minute);
}

// SECOND(serial_number)
Value second(Args args, const CallContext& ctx) {
  return time_part(args, ctx, calendar::TimePart::Second);
}

// EDATE(start_date, months)
Value edate(Args args, const CallContext& ctx) { return shift(args, ctx, false); }

// EOMONTH(start_date, months)
Value eomonth(Args args, const CallContext& ctx) { return shift(args, ctx, true); }

// WEEKNUM(serial_number, [return_type]): the date is checked before the type
// is read.
Value weeknum(Args args, const CallContext& ctx) {
  const auto d = valid_date_arg(ctx, args[0]);
  if (!d) return Value::from_error(d.error());
  const auto type = functions::number_or(args, 1, ctx, 1);
  if (!type) return Value::from_error(type.error());
  return result(calendar::week_num(*d, *type));
}

// ISOWEEKNUM(date)
Value isoweeknum(Args args, const CallContext& ctx) {
  const auto d = serial::date_arg(ctx, args[0]);
  if (!d) return Value::from_error(d.error());
  return result(calendar::iso_week_num(*d));
}

}  // namespace engine_formula::functions::datetime
