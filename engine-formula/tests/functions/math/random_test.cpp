// The shared random counter: the draw's mixing, one counter step per draw
// (also across threads), and RAND and RANDBETWEEN drawing from it alone.
#include "engine_formula/functions/math/rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "eval/fixture.h"

namespace engine_formula {
namespace {

namespace rnd = functions::math::rand;

// A clock that stands still, so that a draw changes only with the counter.
double clock_45000() { return 45000.5; }

// The counter outlives a single test, so the fixture notes its value on construction and puts it
// back on destruction. Tests may therefore set any state they like.
class Random : public ::testing::Test {
 protected:
  Random() : registry_(FunctionRegistry::with_builtins()), ctx_{p_, registry_, clock_45000, {}} {}
  ~Random() override { rnd::set_state(saved_); }

  // A formula that does not parse gives a Name error instead of ending the test.
  Value eval(std::string_view formula) {
    auto e = parser::parse(formula);
    return e ? eval::evaluate_formula(*e, ctx_) : Value::from_error(ErrorKind::Name);
  }

  std::uint64_t saved_ = rnd::state();
  testing::MapProvider p_;
  FunctionRegistry registry_;
  EvalContext ctx_;
};

TEST_F(Random, MixingMatchesReferenceValues) {
  // Computed independently from the counter, the clock's bits and the
  // SplitMix64 finaliser.
  EXPECT_EQ(rnd::unit_from(rnd::kIncrement, 45000.5), 0.3163491122580756);
  EXPECT_EQ(rnd::unit_from(2 * rnd::kIncrement, 45000.5), 0.827392210221197);
  EXPECT_EQ(rnd::unit_from(12345, 45366.5), 0.30302704408809567);
  EXPECT_EQ(rnd::unit_from(0, 0.0), 0.0);  // the smallest draw is 0, never below
  // Even the largest counter value must stay below 1, or scaling a draw to a range could land one
  // past the upper bound.
  EXPECT_LT(rnd::unit_from(~std::uint64_t{0}, 1.0), 1.0);
}

TEST_F(Random, EveryDrawAdvancesTheCounterOnce) {
  rnd::set_state(rnd::kIncrement);
  const Value two = eval("=RAND()+RAND()");
  ASSERT_TRUE(two.is_number());
  // A draw uses the counter as it stands and then steps it. Starting at one increment, the two
  // draws use one and two increments and leave three.
  EXPECT_EQ(*two.if_number(),
            rnd::unit_from(rnd::kIncrement, 45000.5) + rnd::unit_from(2 * rnd::kIncrement, 45000.5));
  EXPECT_EQ(rnd::state(), 3 * rnd::kIncrement);
  // No draw when the bounds leave nothing, one per element when lifted.
  EXPECT_EQ(eval("=RANDBETWEEN(2,1)"), Value::from_error(ErrorKind::Num));
  EXPECT_EQ(rnd::state(), 3 * rnd::kIncrement);
  eval("=RANDBETWEEN({1,2,3;4,5,6},10)");
  // The 2 x 3 array makes six draws, taking the counter from three increments to nine.
  EXPECT_EQ(rnd::state(), 9 * rnd::kIncrement);
}

TEST_F(Random, ReplaysUnderASeedAndClock) {
  rnd::set_state(42);
  const Value a = eval("=RANDBETWEEN(1,1000000)");
  rnd::set_state(42);
  EXPECT_EQ(eval("=RANDBETWEEN(1,1000000)"), a);
  const double u = rnd::unit_from(42, 45000.5);
  // The draw is scaled by the count of whole numbers in the range, 1000000 - 1 + 1, floored, and
  // shifted by the lower bound.
  EXPECT_EQ(a, Value::number(std::floor(u * 1000000) + 1));
}

TEST_F(Random, RandBetweenCoversItsWholeRange) {
  rnd::set_state(7);
  std::set<double> seen;
  for (int i = 0; i < 600; ++i) {
    // Fractional bounds move inwards, -2.5 to -2 and 3.5 to 3, which leaves six whole numbers.
    // Comparing sets catches both a value outside the range and one never drawn.
    const Value v = eval("=RANDBETWEEN(-2.5,3.5)");
    ASSERT_TRUE(v.is_number()) << v.debug();
    seen.insert(*v.if_number());
  }
  EXPECT_EQ(seen, (std::set<double>{-2, -1, 0, 1, 2, 3}));
}

TEST_F(Random, ThreadsNeverShareACounterValue) {
  rnd::set_state(0);
  constexpr int kThreads = 4;
  constexpr int kDraws = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      const CallContext call(ctx_);
      for (int i = 0; i < kDraws; ++i) (void)rnd::next_unit(call);
    });
  }
  // All threads must finish before the counter is read, or draws still under way would be missed.
  for (std::thread& t : threads) t.join();
  // Starting from 0, the counter shows how many steps were taken. Two threads taking the same
  // value would lose a step and leave it short of 8000 increments. Both sides wrap alike at 64
  // bits.
  EXPECT_EQ(rnd::state(), std::uint64_t{kThreads * kDraws} * rnd::kIncrement);
}

}  // namespace
}  // namespace engine_formula
