// The process-wide default clock that NOW, TODAY and typed-date recognition
// read: a read-write-locked cell holding a clock function, created on first use
// with the machine's clock.
#pragma once

#include <functional>
#include <shared_mutex>

namespace engine_formula::eval {

// A function answering the current date and time as a date serial of the 1900
// date system (days, with the time of day as the fraction).
using ClockFn = std::function<double()>;

// The cell behind the default clock. Readers copy the function under the read
// lock and call it after releasing it, so a slow clock never blocks a writer.
class DefaultClock {
 public:
  DefaultClock();

  // A copy of the clock function in force.
  [[nodiscard]] ClockFn get() const;

  // Replaces the clock function; an empty function restores `system_now`.
  // Tests use this to fix the time; the program itself never calls it.
  void set(ClockFn clock);

 private:
  mutable std::shared_mutex mutex_;
  ClockFn clock_;
};

// The process-wide default clock, created on first use.
DefaultClock& default_clock();

// The machine's current local wall time (its time-zone offset applied) as a
// date serial; a system clock set before 1970 gives 25569.
[[nodiscard]] double system_now();

// The serial of a moment given as seconds since 1970-01-01 00:00:00 UTC and
// the local time zone's offset from UTC in seconds at that moment. Negative
// seconds give 25569.
[[nodiscard]] double serial_from_unix(double utc_seconds, long utc_offset_seconds) noexcept;

// The value of the function held by the default clock.
[[nodiscard]] double default_now();

}  // namespace engine_formula::eval
