// The default clock: the local wall time of the machine as a date serial,
// held behind a read-write lock so that tests can fix it.
#include "engine_formula/eval/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

namespace engine_formula::eval {

namespace {

constexpr double kUnixEpochSerial = 25569.0;

}  // namespace

DefaultClock::DefaultClock() : clock_(system_now) {}

ClockFn DefaultClock::get() const {
  std::shared_lock lock(mutex_);
  return clock_;
}

void DefaultClock::set(ClockFn clock) {
  std::unique_lock lock(mutex_);
  clock_ = clock ? std::move(clock) : ClockFn(system_now);
}

DefaultClock& default_clock() {
  static DefaultClock clock;
  return clock;
}

double serial_from_unix(double utc_seconds, long utc_offset_seconds) noexcept {
  if (!(utc_seconds >= 0)) return kUnixEpochSerial;
  return (utc_seconds + static_cast<double>(utc_offset_seconds)) / 86400.0 + kUnixEpochSerial;
}

double system_now() {
  // TODAY and NOW show the user's calendar day, so the serial is local wall
  // time, not UTC.
  const auto now = std::chrono::system_clock::now();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t whole = static_cast<std::time_t>(micros / 1000000);
  std::tm local{};
  long offset = 0;
  if (localtime_r(&whole, &local) != nullptr) offset = local.tm_gmtoff;
  return serial_from_unix(static_cast<double>(micros) / 1e6, offset);
}

double default_now() {
  const ClockFn clock = default_clock().get();
  return clock();
}

}  // namespace engine_formula::eval
