// The default clock: local wall time rather than UTC, a fixed clock for
// tests, and the current year typed-date recognition derives from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "engine_formula/eval/clock.h"
#include "engine_formula/numfmt/entry.h"

namespace engine_formula::eval {
namespace {

// Sets TZ for one test and restores it afterwards.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// A fixed default clock for one test.
class ScopedClock {
 public:
  explicit ScopedClock(double serial) { default_clock().set([serial] { return serial; }); }
  ~ScopedClock() { default_clock().set(nullptr); }
};

TEST(Clock, SerialFromUnix) {
  EXPECT_EQ(serial_from_unix(0, 0), 25569);
  EXPECT_EQ(serial_from_unix(-5, 3600), 25569);
  EXPECT_EQ(serial_from_unix(43200, 0), 25569.5);
  EXPECT_EQ(serial_from_unix(43200, -43200), 25569);
  // 2024-03-15 23:30 UTC is already 16 March in UTC+2.
  const double utc = (45366 - 25569) * 86400.0 + 23.5 * 3600;
  EXPECT_EQ(std::floor(serial_from_unix(utc, 0)), 45366);
  EXPECT_EQ(std::floor(serial_from_unix(utc, 7200)), 45367);
}

TEST(Clock, SystemNowIsLocalTime) {
  const auto utc_now = [] {
    return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
  };
  {
    ScopedTz tz("XST-5");  // five hours ahead of UTC
    const double diff = system_now() - utc_now();
    EXPECT_NEAR(diff, 5.0 / 24, 2.0 / 86400);
  }
  {
    ScopedTz tz("YST+8");  // eight hours behind
    const double diff = system_now() - utc_now();
    EXPECT_NEAR(diff, -8.0 / 24, 2.0 / 86400);
  }
}

TEST(Clock, DefaultClockCanBeFixedAndRestored) {
  {
    ScopedClock fixed(45366.75);
    EXPECT_EQ(default_now(), 45366.75);
    EXPECT_EQ(entry::current_year(), 2024);
    const auto r = entry::recognize("3/15");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->value, 45366);
  }
  EXPECT_GT(default_now(), 45000);
}

TEST(Clock, CurrentYearOfOddClocks) {
  const double cases[] = {-1, 0, 60, std::nan(""), std::numeric_limits<double>::infinity(), 2958466, 1e300};
  for (double c : cases) {
    ScopedClock fixed(c);
    EXPECT_EQ(entry::current_year(), 1900) << c;
  }
  ScopedClock fixed(2958465.5);
  EXPECT_EQ(entry::current_year(), 9999);
}

}  // namespace
}  // namespace engine_formula::eval
