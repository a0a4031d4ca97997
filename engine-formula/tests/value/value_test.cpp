// Values and arrays: construction, reduction to a scalar, equality.
#include "engine_formula/value/value.h"

#include <cmath>

#include <gtest/gtest.h>

namespace engine_formula {
namespace {

TEST(Value, NumberRefusesNonFinite) {
  EXPECT_EQ(Value::number(1.5), Value(Value::Number{1.5}));
  EXPECT_EQ(Value::number(HUGE_VAL), Value::from_error(ErrorKind::Num));
  EXPECT_EQ(Value(Value::Number{-HUGE_VAL}), Value::from_error(ErrorKind::Num));
  EXPECT_EQ(Value::number(0.0), Value::number(-0.0));
}

}  // namespace
}  // namespace engine_formula
