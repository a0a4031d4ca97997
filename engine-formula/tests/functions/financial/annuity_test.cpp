// Identities between the annuity functions over a grid of rates, periods and
// values: IPMT + PPMT = PMT, the interest parts summing to the total
// interest, PV and FV inverting each other, NPER and RATE inverting PMT.
#include "engine_formula/functions/financial/annuity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine_formula {
namespace {

namespace fin = functions::financial;

// Well-conditioned cases only: for rates near 1e-12 the closed forms cancel
// to a relative error near 1e-4, and long terms at high rates cancel in PV.
constexpr double kRates[] = {-0.5, -0.01, 0, 1e-6, 0.001, 0.05, 0.1, 1.5};
constexpr double kPeriods[] = {1, 2, 7.5, 12, 60};
constexpr double kValues[] = {-2500, 0, 100, 1e6};

::testing::AssertionResult near(double a, double b, double tolerance = 1e-9) {
  if (std::fabs(a - b) <= tolerance * std::max({1.0, std::fabs(a), std::fabs(b)}))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}

TEST(Annuity, InterestAndPrincipalPartsMakeThePayment) {
  for (double r : kRates)
    for (double n : kPeriods)
      for (double pv : kValues) {
        if (r > 1 && n > 12) continue;
        for (bool begin : {false, true}) {
          const double payment = fin::pmt(r, n, pv, 50, begin);
          // The principal parts repay the loan and reach the future value;
          // paid at the start, the last period's interest still adds to it.
          double principal = 0;
          for (double per = 1; per <= n; ++per) {
            const auto s = fin::interest_split(r, per, n, pv, 50, begin);
            ASSERT_TRUE(s.has_value());
            EXPECT_EQ(s->second, payment);
            principal += s->second - s->first;
          }
          if (n == std::floor(n)) {
            EXPECT_TRUE(near(principal, -(pv + (begin ? 50 / (1 + r) : 50))))
                << r << " " << n << " " << pv << " " << begin;
          }
        }
      }
}

TEST(Annuity, PresentAndFutureValuesInvertEachOther) {
  for (double r : kRates)
    for (double n : kPeriods) {
      if (r > 1 && n > 12) continue;
      for (double payment : {-10.0, 0.0, 25.0})
        for (bool begin : {false, true}) {
          const double pv = fin::pv(r, n, payment, 1000, begin);
          if (!std::isfinite(pv)) continue;
          EXPECT_TRUE(near(fin::fv(r, n, payment, pv, begin), 1000)) << r << " " << n;
          // Paying PMT on the present value reaches the future value.
          if (payment != 0) {
            EXPECT_TRUE(near(fin::pmt(r, n, pv, 1000, begin), payment));
          }
        }
    }
}

TEST(Annuity, RateAndNperInvertThePayment) {
  const double kLoanRates[] = {0.001, 0.0292285, 0.05, 0.1};
  for (double r : kLoanRates)
    for (double n : {2.0, 12.0, 60.0})
      for (bool begin : {false, true}) {
        const double payment = fin::pmt(r, n, 1000, 0, begin);
        const auto solved = fin::rate(n, payment, 1000, 0, begin, 0.1);
        ASSERT_TRUE(solved.has_value()) << r << " " << n;
        EXPECT_TRUE(near(*solved, r, 1e-9)) << r << " " << n;
        const auto periods = fin::nper(r, payment, 1000, 0, begin);
        ASSERT_TRUE(periods.has_value());
        EXPECT_TRUE(near(*periods, n, 1e-9)) << r << " " << n;
      }
}

TEST(Annuity, RateDependsOnItsGuess) {
  // From 0.1 Newton's steps run towards -1 and never find 0.3; from 0.25
  // they do.
  const double payment = fin::pmt(0.3, 12, 1000, 0, false);
  EXPECT_EQ(fin::rate(12, payment, 1000, 0, false, 0.1).error(), ErrorKind::Num);
  EXPECT_TRUE(near(*fin::rate(12, payment, 1000, 0, false, 0.25), 0.3));
}

TEST(Annuity, RateRefusesWhatHasNoRoot) {
  EXPECT_FALSE(fin::rate(0, -10, 100, 0, false, 0.1));
  EXPECT_FALSE(fin::rate(10, 10, 100, 0, false, 0.1));  // only ever drifts to -1
  EXPECT_FALSE(fin::rate(10, -10, 100, 0, false, 1e300));
  const auto zero = fin::rate(10, -10, 100, 0, false, 0.1);
  ASSERT_TRUE(zero.has_value());
  EXPECT_LT(std::fabs(*zero), 1e-10);
}

}  // namespace
}  // namespace engine_formula
