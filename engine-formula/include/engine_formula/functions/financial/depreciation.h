// Depreciation of an asset per period: straight line, sum of the years'
// digits, fixed declining balance and (double) declining balance.
#pragma once

#include <expected>

#include "engine_formula/value/error_kind.h"

namespace engine_formula::functions::financial {

// "#DIV/0!" for a zero life.
[[nodiscard]] std::expected<double, ErrorKind> sln(double cost, double salvage,
                                                   double life) noexcept;
// "#NUM!" for per > life, life <= 0 or per <= 0.
[[nodiscard]] std::expected<double, ErrorKind> syd(double cost, double salvage, double life,
                                                   double per) noexcept;
// Period and month are truncated; the rate is rounded to three decimals and
// the first and last periods are part years of `month` and 12 - month months.
// "#NUM!" for negative or zero cost, negative salvage, life <= 0, month
// outside 1..12 or a period outside the asset's life.
[[nodiscard]] std::expected<double, ErrorKind> db(double cost, double salvage, double life,
                                                  double period, double month) noexcept;
// The book value never falls below salvage; no switch to straight line.
[[nodiscard]] std::expected<double, ErrorKind> ddb(double cost, double salvage, double life,
                                                   double period, double factor) noexcept;

}  // namespace engine_formula::functions::financial
