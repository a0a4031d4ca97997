// The plain aggregates of the math family and the number collector that
// other families read variadic argument lists with.
#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "engine_formula/functions/function.h"
#include "eval/range_memo.h"

namespace engine_formula::functions::math {

// A running sum for a mean that stays right when the sum itself would pass
// the largest number (AVERAGE(1E308,1E308) is 1E308): the same sum is kept
// scaled down by 2^64, exactly, and taken when the plain one overflows.
class MeanSum {
 public:
  void add(double x) noexcept {
    sum_ += x;
    scaled_ += x * 0x1p-64;
  }
  double sum() const noexcept { return sum_; }
  // The mean of n added numbers (n > 0); not finite only when the mean is.
  double mean(std::uint64_t n) const noexcept {
    const double m = sum_ / static_cast<double>(n);
    if (std::isfinite(sum_)) return m;
    return scaled_ / static_cast<double>(n) * 0x1p64;
  }

 private:
  double sum_ = 0;
  double scaled_ = 0;
};

// Every number the Aggregator yields over the arguments, in order; the first
// error item fails and later arguments are not evaluated. With `direct_text`
// false a text given directly fails with "#VALUE!" (see Aggregator).
std::expected<std::vector<double>, ErrorKind> numbers(Args args, const CallContext& ctx,
                                                      bool direct_text = true);

Value sum(Args args, const CallContext& ctx);
Value product(Args args, const CallContext& ctx);
Value sumsq(Args args, const CallContext& ctx);
Value average(Args args, const CallContext& ctx);
Value min(Args args, const CallContext& ctx);
Value max(Args args, const CallContext& ctx);
Value count(Args args, const CallContext& ctx);
Value counta(Args args, const CallContext& ctx);
Value countblank(Args args, const CallContext& ctx);

// The kept computation of SUM, AVERAGE, MIN, MAX, PRODUCT or SUMSQ (by its
// upper-case name) called on one reference, else none.
std::optional<eval::range_memo::Kind> kept_range_kind(std::string_view name) noexcept;
// What that built-in gives for one range while a recalculation runs: the
// result shared by the run's formulas, else the fold computed (and kept).
Value fold_kept_range(eval::range_memo::Kind kind, const RangeRef& range,
                      const CellProvider& provider);
// Whether `f` is the math family's own built-in registered as `name`, not a
// function registered later under that name.
bool is_builtin(const Function* f, std::string_view name) noexcept;

}  // namespace engine_formula::functions::math
