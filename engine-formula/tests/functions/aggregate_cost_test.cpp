// Aggregates over whole columns read only the stored cells: a sheet with
// three cells spread over a million rows costs three cell reads.
#include <gtest/gtest.h>

#include "eval/fixture.h"

namespace engine_formula {
namespace {

class CountingProvider : public testing::MapProvider {
 public:
  mutable int reads = 0;
  const Value& value(const CellCoord& c) const override {
    ++reads;
    return MapProvider::value(c);
  }
};

TEST(AggregateCost, WholeColumnsVisitStoredCellsOnly) {
  CountingProvider p;
  p.set(0, 0, Value::number(1));
  p.set(500'000, 0, Value::from_text(""));
  p.set(LAST_ROW, 0, Value::number(2));
  const FunctionRegistry registry = FunctionRegistry::with_builtins();
  const EvalContext ctx{p, registry, testing::fixed_clock, CellCoord{SheetId{0}, 0, 5}};
  const std::pair<const char*, Value> cases[] = {
      {"=SUM(A:A)", Value::number(3)},        {"=AVERAGE(A:A)", Value::number(1.5)},
      {"=COUNT(A:A)", Value::number(2)},      {"=COUNTA(A:A)", Value::number(3)},
      {"=COUNTBLANK(A:A)", Value::number(double(MAX_ROWS) - 2)},
      {"=AND(A:A)", Value::from_bool(true)},  {"=MAX(A:A)", Value::number(2)},
  };
  for (const auto& [formula, expected] : cases) {
    auto e = parser::parse(formula);
    ASSERT_TRUE(e.has_value()) << formula;
    p.reads = 0;
    EXPECT_EQ(eval::evaluate_formula(*e, ctx), expected) << formula;
    EXPECT_LE(p.reads, 3) << formula;
  }
}

}  // namespace
}  // namespace engine_formula
