// The time value of money for a constant periodic payment: payment, future and
// present value, number of periods, the interest and principal parts of one
// payment, the rate solved by Newton's method, and effective/nominal rates.
#pragma once

#include <expected>
#include <utility>

#include "engine_formula/value/error_kind.h"

namespace engine_formula::functions::financial {

// `begin` is true for payments at the start of each period. The closed forms
// may give a non-finite number (a zero nper, an overflowing power); callers
// turn that into "#NUM!".
[[nodiscard]] double pmt(double rate, double nper, double pv, double fv, bool begin) noexcept;
[[nodiscard]] double fv(double rate, double nper, double pmt, double pv, bool begin) noexcept;
[[nodiscard]] double pv(double rate, double nper, double pmt, double fv, bool begin) noexcept;
// "#NUM!" for a zero rate with no payment, a rate at or below -1 and when the
// payment never reaches the target.
[[nodiscard]] std::expected<double, ErrorKind> nper(double rate, double pmt, double pv, double fv,
                                                    bool begin) noexcept;

// The rate per period: Newton's method from `guess` with a central-difference
// derivative, at most 200 steps, answered only once a step is below 1e-13.
// "#NUM!" for nper <= 0, a non-finite value or derivative, or no convergence.
[[nodiscard]] std::expected<double, ErrorKind> rate(double nper, double pmt, double pv, double fv,
                                                    bool begin, double guess) noexcept;

// IPMT and PPMT: (interest part, whole payment) of period `per`, which may
// be fractional; "#NUM!" when per < 1 or per > nper.
[[nodiscard]] std::expected<std::pair<double, double>, ErrorKind> interest_split(
    double rate, double per, double nper, double pv, double fv, bool begin) noexcept;

// npery is truncated; "#NUM!" for a rate <= 0 or fewer than one period.
[[nodiscard]] std::expected<double, ErrorKind> effect(double nominal_rate, double npery) noexcept;
[[nodiscard]] std::expected<double, ErrorKind> nominal(double effect_rate, double npery) noexcept;

}  // namespace engine_formula::functions::financial
