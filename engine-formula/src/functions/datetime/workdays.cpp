// NETWORKDAYS, NETWORKDAYS.INTL, WORKDAY and WORKDAY.INTL: weekend patterns,
// holiday lists and working-day arithmetic. Counting is done by whole weeks
// and walking skips whole weeks without holidays, with the same results as a
// day-by-day walk.
#include "engine_formula/functions/datetime/workdays.h"

#include <algorithm>
#include <cmath>

#include "engine_formula/functions/datetime/calendar.h"
#include "engine_formula/functions/datetime/serial.h"
#include "functions.h"

namespace engine_formula::functions::datetime {

namespace calendar {

namespace {

constexpr std::int64_t kMaxDay = static_cast<std::int64_t>(serial::kMaxSerial);

int working_days_per_week(const Weekend& weekend) noexcept {
  return static_cast<int>(std::count(weekend.begin(), weekend.end(), false));
}

bool is_weekend(const Weekend& weekend, std::int64_t day) noexcept {
  return weekend[static_cast<std::size_t>(weekday_number(day))];
}

bool is_holiday(std::span<const double> holidays, std::int64_t day) noexcept {
  return std::binary_search(holidays.begin(), holidays.end(), static_cast<double>(day));
}

// Whether a holiday lies in [from, to].
bool any_holiday(std::span<const double> holidays, std::int64_t from, std::int64_t to) noexcept {
  const auto it = std::lower_bound(holidays.begin(), holidays.end(), static_cast<double>(from));
  return it != holidays.end() && *it <= static_cast<double>(to);
}

}  // namespace

std::expected<Weekend, ErrorKind> weekend_of_code(double code) noexcept {
  const std::int64_t c = whole(code);
  Weekend weekend{};
  if (c >= 1 && c <= 7) {
    weekend[static_cast<std::size_t>((c + 5) % 7)] = true;
    weekend[static_cast<std::size_t>((c + 6) % 7)] = true;
    return weekend;
  }
  if (c >= 11 && c <= 17) {
    weekend[static_cast<std::size_t>(c - 11)] = true;
    return weekend;
  }
  return std::unexpected(ErrorKind::Num);
}

std::optional<std::expected<Weekend, ErrorKind>> weekend_of_mask(std::string_view text) noexcept {
  if (text.size() != 7) return std::nullopt;
  Weekend weekend{};
  for (std::size_t i = 0; i < 7; ++i) {
    if (text[i] != '0' && text[i] != '1') return std::nullopt;
    // The mask runs from Monday; weekday numbers from Sunday.
    weekend[(i + 1) % 7] = text[i] == '1';
  }
  if (working_days_per_week(weekend) == 0) return std::unexpected(ErrorKind::Value);
  return weekend;
}

std::expected<Weekend, ErrorKind> weekend_arg(const CallContext& ctx, const Expr& arg) {
  const Value v = ctx.scalar(arg);
  if (const std::string* text = v.if_text()) {
    if (auto mask = weekend_of_mask(*text)) return *mask;
    const auto number = value::parse_number_text(*text);
    if (!number) return std::unexpected(ErrorKind::Value);
    return weekend_of_code(*number);
  }
  const auto number = value::to_number(v);
  if (!number) return std::unexpected(number.error());
  return weekend_of_code(*number);
}

std::expected<std::vector<double>, ErrorKind> holidays_arg(const CallContext& ctx,
                                                           const Expr& arg) {
  const auto range = ctx.range(arg);
  if (!range) return std::unexpected(range.error());
  std::vector<double> days;
  RangeValues values = range->values();
  while (const Value* v = values.next_stored()) {
    if (const double* n = v->if_number()) {
      days.push_back(std::floor(*n));
    } else if (const std::string* text = v->if_text()) {
      auto serial = value::parse_number_text(*text);
      if (!serial) serial = serial::parse_date_text(*text);
      if (serial) days.push_back(std::floor(*serial));
    } else if (const ErrorKind* e = v->if_error()) {
      return std::unexpected(*e);
    }
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

double network_days(std::int64_t start, std::int64_t end, const Weekend& weekend,
                    std::span<const double> holidays) noexcept {
  const std::int64_t lo = std::min(start, end);
  const std::int64_t hi = std::max(start, end);
  const std::int64_t span = hi - lo + 1;
  std::int64_t count = span / 7 * working_days_per_week(weekend);
  for (std::int64_t day = lo + span / 7 * 7; day <= hi; ++day)
    if (!is_weekend(weekend, day)) ++count;
  const auto first = std::lower_bound(holidays.begin(), holidays.end(), static_cast<double>(lo));
  for (auto it = first; it != holidays.end() && *it <= static_cast<double>(hi); ++it)
    if (!is_weekend(weekend, static_cast<std::int64_t>(*it))) --count;
  return static_cast<double>(end < start ? -count : count);
}

std::expected<double, ErrorKind> work_day(std::int64_t start, std::int64_t days,
                                          const Weekend& weekend,
                                          std::span<const double> holidays) noexcept {
  if (days == 0) return static_cast<double>(start);
  const std::int64_t step = days > 0 ? 1 : -1;
  std::int64_t remaining = days > 0 ? days : -days;
  const int per_week = working_days_per_week(weekend);
  std::int64_t day = start;
  while (true) {
    // A whole week without holidays, with more to go than it holds, is one
    // jump; the landing day is always found by single steps.
    const std::int64_t week_end = day + 7 * step;
    if (remaining > per_week && week_end >= 0 && week_end <= kMaxDay &&
        !any_holiday(holidays, std::min(day + step, week_end), std::max(day + step, week_end))) {
      day = week_end;
      remaining -= per_week;
      continue;
    }
    day += step;
    if (day < 0 || day > kMaxDay) return std::unexpected(ErrorKind::Num);
    if (is_weekend(weekend, day) || is_holiday(holidays, day)) continue;
    if (--remaining == 0) return static_cast<double>(day);
  }
}

}  // namespace calendar

namespace {

std::expected<std::int64_t, ErrorKind> valid_day_arg(const CallContext& ctx, const Expr& arg) {
  const auto d = serial::date_arg(ctx, arg);
  if (!d) return std::unexpected(d.error());
  return calendar::valid_day(*d);
}

std::expected<std::vector<double>, ErrorKind> optional_holidays(Args args, std::size_t index,
                                                                const CallContext& ctx) {
  if (functions::is_omitted(args, index, ctx)) return std::vector<double>{};
  return calendar::holidays_arg(ctx, args[index]);
}

// The weekend argument at `index`, read before the dates.
std::expected<calendar::Weekend, ErrorKind> optional_weekend(Args args, std::size_t index,
                                                             const CallContext& ctx) {
  if (functions::is_omitted(args, index, ctx)) return calendar::kSaturdaySunday;
  return calendar::weekend_arg(ctx, args[index]);
}

Value count_days(Args args, const CallContext& ctx, const calendar::Weekend& weekend,
                 std::size_t holidays_index) {
  const auto start = valid_day_arg(ctx, args[0]);
  if (!start) return Value::from_error(start.error());
  const auto end = valid_day_arg(ctx, args[1]);
  if (!end) return Value::from_error(end.error());
  const auto holidays = optional_holidays(args, holidays_index, ctx);
  if (!holidays) return Value::from_error(holidays.error());
  return Value::number(calendar::network_days(*start, *end, weekend, *holidays));
}

Value step_days(Args args, const CallContext& ctx, const calendar::Weekend& weekend,
                std::size_t holidays_index) {
  const auto start = valid_day_arg(ctx, args[0]);
  if (!start) return Value::from_error(start.error());
  const auto days = ctx.number(args[1]);
  if (!days) return Value::from_error(days.error());
  const auto holidays = optional_holidays(args, holidays_index, ctx);
  if (!holidays) return Value::from_error(holidays.error());
  const double count = std::trunc(*days);
  if (std::fabs(count) > 3'000'000) return Value::from_error(ErrorKind::Num);
  return result(
      calendar::work_day(*start, static_cast<std::int64_t>(count), weekend, *holidays));
}

}  // namespace

// NETWORKDAYS(start_date, end_date, [holidays])
Value networkdays(Args args, const CallContext& ctx) {
  return count_days(args, ctx, calendar::kSaturdaySunday, 2);
}

// NETWORKDAYS.INTL(start_date, end_date, [weekend], [holidays])
Value networkdays_intl(Args args, const CallContext& ctx) {
  const auto weekend = optional_weekend(args, 2, ctx);
  if (!weekend) return Value::from_error(weekend.error());
  return count_days(args, ctx, *weekend, 3);
}

// WORKDAY(start_date, days, [holidays])
Value workday(Args args, const CallContext& ctx) {
  return step_days(args, ctx, calendar::kSaturdaySunday, 2);
}

// WORKDAY.INTL(start_date, days, [weekend], [holidays])
Value workday_intl(Args args, const CallContext& ctx) {
  const auto weekend = optional_weekend(args, 2, ctx);
  if (!weekend) return Value::from_error(weekend.error());
  return step_days(args, ctx, *weekend, 3);
}

}  // namespace engine_formula::functions::datetime
