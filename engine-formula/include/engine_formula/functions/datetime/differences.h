// The distance between two dates: DATEDIF's complete years, months and days,
// and YEARFRAC's fraction of a year under five day-count bases.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "engine_formula/value/error_kind.h"

namespace engine_formula::functions::datetime::calendar {

// Whole valid day serials; the unit "Y", "M", "D", "YM", "MD" or "YD" in any
// ASCII case. "#NUM!" when start is after end or for another unit.
[[nodiscard]] std::expected<double, ErrorKind> datedif(std::int64_t start, std::int64_t end,
                                                       std::string_view unit) noexcept;
// Basis 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 European
// 30/360 (truncated; "#NUM!" outside 0..4). The order of the dates does not
// matter.
[[nodiscard]] std::expected<double, ErrorKind> year_frac(std::int64_t start, std::int64_t end,
                                                         double basis) noexcept;

}  // namespace engine_formula::functions::datetime::calendar
