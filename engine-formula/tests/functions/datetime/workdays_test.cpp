// The working-day counts and steps, which jump whole weeks, against the
// literal day-by-day walk on random dates, weekends and holiday lists.
#include "engine_formula/functions/datetime/workdays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine_formula/functions/datetime/calendar.h"

namespace engine_formula {
namespace {

namespace cal = functions::datetime::calendar;

constexpr std::int64_t kMaxDay = 2958465;

bool is_working(std::int64_t day, const cal::Weekend& weekend, const std::vector<double>& holidays) {
  return !weekend[cal::weekday_number(day)] &&
         !std::binary_search(holidays.begin(), holidays.end(), static_cast<double>(day));
}

double literal_count(std::int64_t start, std::int64_t end, const cal::Weekend& weekend,
                     const std::vector<double>& holidays) {
  double n = 0;
  for (std::int64_t d = std::min(start, end); d <= std::max(start, end); ++d)
    if (is_working(d, weekend, holidays)) ++n;
  return end < start ? -n : n;
}

std::optional<double> literal_step(std::int64_t start, std::int64_t days,
                                   const cal::Weekend& weekend,
                                   const std::vector<double>& holidays) {
  if (days == 0) return static_cast<double>(start);
  const std::int64_t step = days > 0 ? 1 : -1;
  std::int64_t left = days > 0 ? days : -days;
  for (std::int64_t d = start + step;; d += step) {
    if (d < 0 || d > kMaxDay) return std::nullopt;
    if (is_working(d, weekend, holidays) && --left == 0) return static_cast<double>(d);
  }
}

cal::Weekend random_weekend(std::mt19937_64& rng) {
  cal::Weekend w{};
  do {
    for (bool& b : w) b = rng() % 4 == 0;
  } while (std::all_of(w.begin(), w.end(), [](bool b) { return b; }));
  return w;
}

TEST(Workdays, FastPathsAgreeWithTheDayByDayWalk) {
  std::mt19937_64 rng(20240101);
  for (int round = 0; round < 400; ++round) {
    const cal::Weekend weekend = random_weekend(rng);
    // Near both ends of the calendar as well as in the middle.
    const std::int64_t base = round % 3 == 0 ? 0 : round % 3 == 1 ? kMaxDay - 400 : 45000;
    const std::int64_t start = base + static_cast<std::int64_t>(rng() % 400);
    std::vector<double> holidays;
    for (int i = static_cast<int>(rng() % 12); i > 0; --i)
      holidays.push_back(static_cast<double>(base + static_cast<std::int64_t>(rng() % 420) - 10));
    std::sort(holidays.begin(), holidays.end());
    holidays.erase(std::unique(holidays.begin(), holidays.end()), holidays.end());

    const std::int64_t end = base + static_cast<std::int64_t>(rng() % 400);
    EXPECT_EQ(cal::network_days(start, end, weekend, holidays),
              literal_count(start, end, weekend, holidays))
        << start << " " << end;

    const std::int64_t days = static_cast<std::int64_t>(rng() % 601) - 300;
    const auto fast = cal::work_day(start, days, weekend, holidays);
    const auto slow = literal_step(start, days, weekend, holidays);
    ASSERT_EQ(fast.has_value(), slow.has_value()) << start << " " << days;
    if (slow) {
      EXPECT_EQ(*fast, *slow) << start << " " << days;
    }
  }
}

TEST(Workdays, WeekendCodesAndMasks) {
  const struct {
    double code;
    cal::Weekend days;  // Sunday first
  } kCodes[] = {
      {1, {true, false, false, false, false, false, true}},
      {2, {true, true, false, false, false, false, false}},
      {7, {false, false, false, false, false, true, true}},
      {11, {true, false, false, false, false, false, false}},
      {17.9, {false, false, false, false, false, false, true}},
  };
  for (const auto& c : kCodes) EXPECT_EQ(*cal::weekend_of_code(c.code), c.days) << c.code;
  for (double bad : {0.0, 8.0, 10.0, 18.0, -1.0, 1e300}) EXPECT_FALSE(cal::weekend_of_code(bad));

  EXPECT_EQ(**cal::weekend_of_mask("0000011"), cal::kSaturdaySunday);
  EXPECT_EQ(cal::weekend_of_mask("1111111")->error(), ErrorKind::Value);
  EXPECT_FALSE(cal::weekend_of_mask("000001"));
  EXPECT_FALSE(cal::weekend_of_mask("0000021"));
}

}  // namespace
}  // namespace engine_formula
