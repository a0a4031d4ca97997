// The date and time worksheet functions as table entries, and the small
// argument rules the files beside this one share.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>

#include "functions/args.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::datetime {

// x truncated toward zero, saturated to the 64-bit range (finite x).
inline std::int64_t whole(double x) noexcept {
  constexpr double kLimit = 9.2e18;
  if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (x <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// Floor division and the matching remainder in 0..b-1 (b > 0).
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}
inline std::int64_t floor_mod(std::int64_t a, std::int64_t b) noexcept {
  return a - floor_div(a, b) * b;
}

using functions::result;

Value today(Args args, const CallContext& ctx);
Value now(Args args, const CallContext& ctx);
Value date(Args args, const CallContext& ctx);
Value year(Args args, const CallContext& ctx);
Value month(Args args, const CallContext& ctx);
Value day(Args args, const CallContext& ctx);
Value weekday(Args args, const CallContext& ctx);
Value days(Args args, const CallContext& ctx);
Value datevalue(Args args, const CallContext& ctx);
Value timevalue(Args args, const CallContext& ctx);
Value time(Args args, const CallContext& ctx);
Value hour(Args args, const CallContext& ctx);
Value minute(Args args, const CallContext& ctx);
Value second(Args args, const CallContext& ctx);
Value edate(Args args, const CallContext& ctx);
Value eomonth(Args args, const CallContext& ctx);
Value networkdays(Args args, const CallContext& ctx);
Value networkdays_intl(Args args, const CallContext& ctx);
Value workday(Args args, const CallContext& ctx);
Value workday_intl(Args args, const CallContext& ctx);
Value datedif(Args args, const CallContext& ctx);
Value yearfrac(Args args, const CallContext& ctx);
Value weeknum(Args args, const CallContext& ctx);
Value isoweeknum(Args args, const CallContext& ctx);

}  // namespace engine_formula::functions::datetime
