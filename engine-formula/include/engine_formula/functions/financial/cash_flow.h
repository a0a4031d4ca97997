// Rates and values of a series of cash flows: net present value, internal rate
// of return (Newton's method, then a fixed scan with bisection) and the
// modified internal rate of return.
#pragma once

#include <expected>
#include <span>

#include "engine_formula/value/error_kind.h"

namespace engine_formula::functions::financial {

// The values discounted from the end of periods 1, 2, ...; 0 for no values.
// The caller refuses a rate of -1 first.
[[nodiscard]] double npv(double rate, std::span<const double> values) noexcept;

// IRR: the rate at which the values (period 0 first) are worth nothing.
// "#NUM!" without both a positive and a negative value, or when no root is
// found.
[[nodiscard]] std::expected<double, ErrorKind> irr_solve(std::span<const double> values,
                                                         double guess) noexcept;

// "#DIV/0!" without both a positive and a negative value.
[[nodiscard]] std::expected<double, ErrorKind> mirr(std::span<const double> values,
                                                    double finance_rate,
                                                    double reinvest_rate) noexcept;

}  // namespace engine_formula::functions::financial
