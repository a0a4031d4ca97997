// The statistical family's shared pieces against their literal forms: the
// counting mode against the rescan of the whole list per element, and the
// sparse pair reader against the dense position-by-position reading.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "eval/fixture.h"
#include "functions/statistical/stats.h"

namespace engine_formula {
namespace {

namespace stat = functions::statistical;

Value literal_mode(const std::vector<double>& xs) {
  std::size_t best = 1;
  std::optional<double> answer;
  for (double x : xs) {
    std::size_t c = 0;
    for (double y : xs) c += x == y ? 1 : 0;
    if (c >= 2 && c > best) best = c, answer = x;
  }
  return answer ? Value::number(*answer) : Value::from_error(ErrorKind::NA);
}

TEST(Stats, ModeMatchesTheRescan) {
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    std::vector<double> xs(rng() % 12);
    for (double& x : xs) x = static_cast<double>(rng() % 6) - 2.5 * (rng() % 2);
    EXPECT_EQ(stat::mode(xs), literal_mode(xs));
  }
}

class Pairs : public ::testing::Test {
 protected:
  Pairs() : registry_(FunctionRegistry::with_builtins()), ctx_{p_, registry_, testing::fixed_clock, {}} {}
  testing::MapProvider p_;
  FunctionRegistry registry_;
  EvalContext ctx_;
};

TEST_F(Pairs, SparseReaderMatchesTheDenseOne) {
  std::mt19937 rng(12);
  const char* const shapes[][2] = {{"A1:A6", "B1:B6"}, {"A1:B3", "C1:C6"}, {"A:A", "C:C"},
                                   {"A1:C2", "A4:C5"}, {"A1:A5", "B1:B6"}, {"1:1", "2:2"}};
  for (int round = 0; round < 300; ++round) {
    p_.cells.clear();
    for (std::uint32_t r = 0; r < 6; ++r) {
      for (std::uint32_t c = 0; c < 3; ++c) {
        const auto k = rng() % 9;
        if (k < 4) p_.set(r, c, Value::number(static_cast<double>(rng() % 9)));
        if (k == 4) p_.set(r, c, Value::from_text("t"));
        if (k == 5 && rng() % 2) p_.set(r, c, Value::from_error(rng() % 2 ? ErrorKind::NA : ErrorKind::Num));
      }
    }
    const auto& shape = shapes[rng() % std::size(shapes)];
    const Expr a = *parser::parse(std::string("=") + shape[0]);
    const Expr b = *parser::parse(std::string("=") + shape[1]);
    const CallContext call(ctx_);
    EXPECT_EQ(stat::pairs(call, a, b), functions::helpers::range_pairs(call, a, b))
        << shape[0] << " " << shape[1];
  }
}

}  // namespace
}  // namespace engine_formula
