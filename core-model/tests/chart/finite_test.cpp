// No chart record keeps a non-finite number: random records of every family
// with NaNs and infinities in their floats, once repaired, equal themselves,
// are written without null in a required member and read back equal.
#include <gtest/gtest.h>

#include "random_records.h"

namespace core_model::chart {
namespace {

template <class Make>
void expect_repaired_round_trips(unsigned seed, Make make) {
  testing::RandomRecords gen(seed, /*poison=*/true);
  for (int i = 0; i < 400; ++i) {
    auto record = make(gen);
    repair_non_finite(record);
    EXPECT_EQ(record, record);
    testing::expect_round_trip(record);
  }
}

TEST(NonFiniteRepair, EveryFamilyRoundTripsAfterRepair) {
  expect_repaired_round_trips(1, [](testing::RandomRecords& g) { return g.data_ref(); });
  expect_repaired_round_trips(2, [](testing::RandomRecords& g) { return g.fill(); });
  expect_repaired_round_trips(3, [](testing::RandomRecords& g) { return g.area_fill(); });
  expect_repaired_round_trips(4, [](testing::RandomRecords& g) { return g.line(); });
  expect_repaired_round_trips(5, [](testing::RandomRecords& g) { return g.shape(); });
  expect_repaired_round_trips(6, [](testing::RandomRecords& g) { return g.text_format(); });
  expect_repaired_round_trips(7, [](testing::RandomRecords& g) { return g.layout(); });
  expect_repaired_round_trips(8, [](testing::RandomRecords& g) { return g.title(); });
  expect_repaired_round_trips(9, [](testing::RandomRecords& g) { return g.point_label(); });
  expect_repaired_round_trips(10, [](testing::RandomRecords& g) { return g.data_labels(); });
  expect_repaired_round_trips(11, [](testing::RandomRecords& g) { return g.error_bars(); });
  expect_repaired_round_trips(12, [](testing::RandomRecords& g) { return g.axes(); });
  expect_repaired_round_trips(13, [](testing::RandomRecords& g) { return g.series(); });
  expect_repaired_round_trips(14, [](testing::RandomRecords& g) { return g.trendline(); });
  expect_repaired_round_trips(15, [](testing::RandomRecords& g) { return g.data_table(); });
  expect_repaired_round_trips(16, [](testing::RandomRecords& g) { return g.up_down_bars(); });
}

// The builders' helpers: a required member takes its default, an optional
// one is left out.
TEST(NonFiniteRepair, BuilderHelpers) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(finite_or(std::nan(""), 0.5), 0.5);
  EXPECT_EQ(finite_or(-inf, 0.0), 0.0);
  EXPECT_EQ(finite_or(0.25, 0.0), 0.25);
  EXPECT_EQ(finite_or_absent(inf), std::nullopt);
  EXPECT_EQ(finite_or_absent(-0.0), -0.0);
}

}  // namespace
}  // namespace core_model::chart
