// IRR's two phases (Newton, then scan and bisection) and the depreciation
// walk's early stop, each against the definition they must satisfy.
#include "engine_formula/functions/financial/cash_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine_formula/functions/financial/depreciation.h"

namespace engine_formula {
namespace {

namespace fin = functions::financial;

double value_at(const std::vector<double>& v, double r) {
  double sum = 0;
  for (std::size_t i = 0; i < v.size(); ++i) sum += v[i] / std::pow(1 + r, double(i));
  return sum;
}

TEST(CashFlow, IrrIsARootOfTheValue) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> flow(-50, 150);
  for (int round = 0; round < 200; ++round) {
    std::vector<double> v{-100 - 100 * double(rng() % 10)};
    for (int i = static_cast<int>(rng() % 8) + 1; i > 0; --i) v.push_back(flow(rng));
    const double guess = round % 2 == 0 ? 0.1 : 5;  // 5: Newton leaves, the scan finds it
    const auto r = fin::irr_solve(v, guess);
    if (!r) continue;
    // Near -1 the discounted flows are large: compare with their size.
    double scale = 0;
    for (std::size_t i = 0; i < v.size(); ++i) scale += std::fabs(v[i] / std::pow(1 + *r, double(i)));
    EXPECT_LT(std::fabs(value_at(v, *r)), 1e-9 * scale) << round << " " << *r;
  }
  // Newton's result outside the scan's range.
  const std::vector<double> far{-1, 1000};
  EXPECT_NEAR(*fin::irr_solve(far, 0.1), 999, 1e-9);
  const std::vector<double> one_sign{100, 50};
  EXPECT_EQ(fin::irr_solve(one_sign, 0.1).error(), ErrorKind::Num);
}

TEST(CashFlow, NpvDiscountsFromPeriodOne) {
  const std::vector<double> v{100, 100};
  EXPECT_DOUBLE_EQ(fin::npv(0.1, v), 100 / 1.1 + 100 / 1.21);
  EXPECT_EQ(fin::npv(0.1, {}), 0);
  const std::vector<double> mixed{-100, 50, 60};
  EXPECT_EQ(fin::mirr(std::vector<double>{100, 50}, 0.1, 0.1).error(), ErrorKind::Div0);
  EXPECT_NEAR(*fin::mirr(mixed, 0.1, 0.12), 0.0770, 1e-4);
}

// DB as the plain period-by-period walk.
double literal_db(double cost, double salvage, double life, double period, double month) {
  const double p = std::trunc(period);
  const double mo = std::trunc(month);
  const double rate = std::floor((1 - std::pow(salvage / cost, 1 / life)) * 1000 + 0.5) / 1000;
  double d = cost * rate * mo / 12;
  double total = 0;
  for (double k = 2; k <= p; ++k) {
    total += d;
    d = (cost - total) * rate;
    if (k > life) d = d * (12 - mo) / 12;
  }
  return d;
}

TEST(Depreciation, DbStopsEarlyWithTheSameResult) {
  const double kSalvage[] = {0, 1, 100, 999, 1000, 1500, 1e300};
  for (double salvage : kSalvage)
    for (double life : {1.0, 5.0, 7.5, 40.0, 3000.0})
      for (double month : {1.0, 6.0, 12.0})
        for (double period : {1.0, 2.0, 5.0, 8.0, 41.0, 2999.0, 3000.0, 3001.0}) {
          const auto fast = fin::db(1000, salvage, life, period, month);
          const double last = month < 12 ? std::trunc(life) + 1 : std::trunc(life);
          if (period > last) {
            EXPECT_FALSE(fast);
            continue;
          }
          const double slow = literal_db(1000, salvage, life, period, month);
          ASSERT_EQ(fast.has_value(), std::isfinite(slow)) << salvage << " " << life;
          if (fast) {
            EXPECT_EQ(*fast, slow) << salvage << " " << life << " " << period;
          }
        }
  // A life of 1e15 periods ends at once.
  EXPECT_EQ(*fin::db(1000, 100, 1e15, 1e15, 12), 0);
  EXPECT_EQ(*fin::db(1000, 0, 1e15, 1e15, 6), 0);
}

}  // namespace
}  // namespace engine_formula
