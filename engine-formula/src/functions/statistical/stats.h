// Shared pieces of the statistical family, also used by SUBTOTAL and
// AGGREGATE: the sorted copy, mean and deviation sums, the percentile rules,
// the mode, and the sparse pair reader of the two-list functions.
#pragma once

#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "engine_formula/functions/function.h"

namespace engine_formula::functions::statistical {

// The ascending copy of the list.
std::vector<double> sorted(std::vector<double> xs);

// Plain left-to-right sum and the mean; the mean of nothing is NaN.
double sum(std::span<const double> xs) noexcept;
double mean(std::span<const double> xs) noexcept;
// The sum of squared deviations from the mean, in a second pass.
double devsq(std::span<const double> xs) noexcept;

// MEDIAN of an ascending list; "#NUM!" when it is empty.
Value median_of_sorted(std::span<const double> v);

// The most frequent number (exact equality) among those occurring at least
// twice, the first in list order on ties; "#N/A" when none repeats.
Value mode(std::span<const double> xs);

// Inclusive and exclusive percentiles of an ascending list; "#NUM!" for an
// empty list or k outside the rule's bounds.
Value percentile_inc(std::span<const double> v, double k);
Value percentile_exc(std::span<const double> v, double k);

// Position-wise pairs of two range-or-array arguments where both sides are
// numbers, reading only stored cells: "#N/A" for lists of different
// lengths; the first position holding an error gives it (the first side
// before the second).
std::expected<std::vector<std::pair<double, double>>, ErrorKind> pairs(const CallContext& ctx,
                                                                       const Expr& first,
                                                                       const Expr& second);

// Every element of the argument as a number, row-major: the first element
// that is not a number decides (its error, else "#VALUE!"); no elements:
// "#VALUE!"; more than the array bound: "#NUM!".
std::expected<std::vector<double>, ErrorKind> strict_numbers(const RangeArg& arg);

}  // namespace engine_formula::functions::statistical
