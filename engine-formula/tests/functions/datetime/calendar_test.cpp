// The whole calendar: DATE against the decomposition YEAR, MONTH and DAY use
// for every serial, both against std::chrono after February 1900, and
// WEEKDAY and ISOWEEKNUM against std::chrono's weekdays.
#include "engine_formula/functions/datetime/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine_formula/functions/datetime/serial.h"

namespace engine_formula {
namespace {

namespace cal = functions::datetime::calendar;
namespace serial = functions::datetime::serial;
using namespace std::chrono;

// Serial 61 is 1 March 1900; from there on serial s is 1899-12-30 plus s days.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr int kFirstRealSerial = 61;
constexpr int kLastSerial = 2958465;

TEST(Calendar, EverySerialRoundTripsThroughItsDate) {
  int failures = 0;
  serial::Ymd previous{1900, 1, 0};
  for (int s = 0; s <= kLastSerial && failures < 5; ++s) {
    const auto ymd = serial::serial_to_ymd(s);
    ASSERT_TRUE(ymd.has_value()) << s;
    const auto back = cal::date(ymd->year, ymd->month, ymd->day);
    if (!back || *back != s) {
      ++failures;
      ADD_FAILURE() << "serial " << s << " gives " << ymd->year << "-" << ymd->month << "-"
                    << ymd->day;
    }
    // Consecutive serials are consecutive days.
    if (s > 0) {
      const bool next_day = ymd->year == previous.year && ymd->month == previous.month &&
                            ymd->day == previous.day + 1;
      const bool next_month = ymd->day == 1 && (ymd->month == previous.month + 1 ||
                                                (ymd->month == 1 && previous.month == 12 &&
                                                 ymd->year == previous.year + 1));
      EXPECT_TRUE(next_day || next_month) << s;
    }
    if (s >= kFirstRealSerial) {
      const year_month_day real{kEpoch + days{s}};
      EXPECT_EQ(ymd->year, int(real.year())) << s;
      EXPECT_EQ(ymd->month, int(unsigned(real.month()))) << s;
      EXPECT_EQ(ymd->day, int(unsigned(real.day()))) << s;
    }
    previous = *ymd;
  }
  EXPECT_FALSE(serial::serial_to_ymd(kLastSerial + 1));
  EXPECT_FALSE(cal::date(9999, 12, 32));
  EXPECT_FALSE(cal::date(1900, 1, -1));
}

TEST(Calendar, WeekdaysAndIsoWeeksMatchTheRealCalendar) {
  for (int s = kFirstRealSerial; s <= kLastSerial; ++s) {
    const sys_days day = kEpoch + days{s};
    const weekday wd{day};
    const auto w = cal::weekday(s, 1);
    ASSERT_TRUE(w.has_value()) << s;
    ASSERT_EQ(*w, wd.c_encoding() + 1) << s;
    // The ISO week is the week of its Thursday, counted in the Thursday's
    // year.
    const sys_days thursday = day - days{wd.iso_encoding() - 1} + days{3};
    if (thursday > kEpoch + days{kLastSerial}) continue;
    const year_month_day t{thursday};
    const int week = (thursday - sys_days{t.year() / January / 1}).count() / 7 + 1;
    const auto iso = cal::iso_week_num(s);
    ASSERT_TRUE(iso.has_value()) << s;
    ASSERT_EQ(*iso, week) << s;
  }
}

TEST(Calendar, WeekNumbersStartOnTheChosenWeekday) {
  // For every start day, the week number rises exactly on that weekday and
  // 1 January is in week 1.
  const struct {
    int type;
    int start;  // 0 Sunday ... 6 Saturday
  } kTypes[] = {{1, 0}, {17, 0}, {2, 1}, {11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {16, 6}};
  for (const auto& t : kTypes) {
    for (int s = 44927; s < 44927 + 3 * 366; ++s) {  // 2023 to 2025
      const auto today = cal::week_num(s, t.type);
      const auto yesterday = cal::week_num(s - 1, t.type);
      const auto ymd = serial::serial_to_ymd(s);
      if (ymd->month == 1 && ymd->day == 1) {
        EXPECT_EQ(*today, 1) << t.type << " " << s;
      } else {
        const bool rises = cal::weekday_number(s) == t.start;
        EXPECT_EQ(*today - *yesterday, rises ? 1 : 0) << t.type << " " << s;
      }
    }
  }
}

TEST(Calendar, HugeArgumentsSaturate) {
  EXPECT_FALSE(cal::date(1e308, 1, 1));
  EXPECT_FALSE(cal::date(2024, -1e308, 1));
  EXPECT_FALSE(cal::edate(45292, 1e308));
  EXPECT_FALSE(cal::weekday(45292, 1e308));
  EXPECT_FALSE(cal::week_num(45292, -1e308));
  EXPECT_FALSE(cal::time(1e308, 0, 0));
  EXPECT_FALSE(cal::time_part(1e308, cal::TimePart::Hour));
  EXPECT_FALSE(cal::valid_day(-1e308));
}

}  // namespace
}  // namespace engine_formula
