// Values and arrays: construction, reduction to a scalar, equality, sharing
// and debug forms.
#include "engine_formula/value/value.h"

#include <cmath>
#include <limits>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace engine_formula {
namespace {

Value num(double x) { return Value::number(x); }
Value txt(const char* s) { return Value::from_text(s); }
Value err(ErrorKind k) { return Value::from_error(k); }

TEST(Value, NumberRefusesNonFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(num(1.5), Value(Value::Number{1.5}));
  for (double bad : {inf, -inf, nan}) {
    EXPECT_EQ(num(bad), err(ErrorKind::Num));
    EXPECT_EQ(Value(Value::Number{bad}), err(ErrorKind::Num));
  }
  EXPECT_EQ(num(0.0), num(-0.0));
}

TEST(Value, EqualityIsStructural) {
  EXPECT_EQ(Value(), Value(Value::Empty{}));
  EXPECT_NE(txt("abc"), txt("ABC"));
  EXPECT_NE(num(0), Value());
  EXPECT_NE(num(1), Value::from_bool(true));
  EXPECT_NE(err(ErrorKind::NA), err(ErrorKind::Div0));
  // Arrays compare by content, not by identity.
  auto a = Array::make(1, 2, {num(1), txt("x")});
  auto b = Array::make(1, 2, {num(1), txt("x")});
  auto c = Array::make(2, 1, {num(1), txt("x")});
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Value::from_array(*a), Value::from_array(*b));
  EXPECT_NE(Value::from_array(*a), Value::from_array(*c));
}

TEST(Value, CopiesShareTheArray) {
  auto a = Array::make(1, 1, {txt("payload")});
  ASSERT_TRUE(a);
  const Value v = Value::from_array(std::move(*a));
  const Value copy = v;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(v.if_array(), copy.if_array());
  auto held = v.shared_array();
  EXPECT_EQ(held.get(), v.if_array());
  // The values share one reference to the array, held the other; more
  // copies count on the values' shared box, never on the array.
  EXPECT_EQ(held.use_count(), 2);
  const std::vector<Value> more(100, copy);
  EXPECT_EQ(held.use_count(), 2);
  EXPECT_EQ(more.back().if_array(), v.if_array());
  // A value made from the shared array holds that same array.
  EXPECT_EQ(Value::from_array(held).if_array(), v.if_array());
  EXPECT_EQ(held.use_count(), 2);
}

// One value of every kind, texts long and short, arrays with shared and own
// elements: the ways a value is copied, moved and assigned keep it equal to
// what it was, and every holder of a shared text or array lets go of it once
// (the leak and use-after-free checks of the test build see the rest).
std::vector<Value> every_kind() {
  auto small = Array::make(1, 2, {num(1), txt("x")});
  auto wide = Array::make(2, 2, {txt("a text longer than any inline room"), Value(), num(-0.0),
                                 err(ErrorKind::Ref)});
  return {Value(),
          num(0),
          num(-2.5e300),
          txt(""),
          txt("short"),
          txt("a text longer than any inline room of a string"),
          Value::from_bool(false),
          Value::from_bool(true),
          err(ErrorKind::NA),
          err(ErrorKind::Num),
          Value::from_array(std::move(*small)),
          Value::from_array(std::move(*wide)),
          Value::from_array(Array())};
}

TEST(Value, CopiesMovesAndAssignmentsKeepEveryKind) {
  const std::vector<Value> kinds = every_kind();
  const std::vector<Value> same = every_kind();  // equal values in their own boxes
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Value& v = kinds[i];
    SCOPED_TRACE(v.debug());
    EXPECT_EQ(v, same[i]);
    Value copy = v;
    EXPECT_EQ(copy, v);
    EXPECT_EQ(copy.kind(), v.kind());
    EXPECT_EQ(copy.debug(), v.debug());
    Value moved = std::move(copy);
    EXPECT_EQ(moved, v);
    EXPECT_TRUE(copy.is_empty());  // NOLINT(bugprone-use-after-move)
    // The variant form names the same value.
    const Value back = std::visit([](const auto& alt) { return Value(alt); }, v.variant());
    EXPECT_EQ(back, v);
    for (std::size_t j = 0; j < kinds.size(); ++j) {
      EXPECT_EQ(v == kinds[j], i == j) << kinds[j].debug();
      Value target = kinds[j];
      target = v;
      EXPECT_EQ(target, v);
      Value other = kinds[j];
      other = Value(v);
      EXPECT_EQ(other, v);
      other = other;  // NOLINT(misc-redundant-expression)
      EXPECT_EQ(other, v);
      other = std::move(other);  // NOLINT(performance-move-const-arg)
      EXPECT_EQ(other, v);
    }
  }
  EXPECT_EQ(kinds, same);
}

TEST(Value, AssigningAPartOfItselfKeepsThePart) {
  // The element lives in the array that the assignment lets go of.
  for (bool move : {false, true}) {
    auto a = Array::make(1, 2, {txt("the only holder is the array"), num(2)});
    ASSERT_TRUE(a);
    Value v = Value::from_array(std::move(*a));
    if (move)
      v = std::move(const_cast<Value&>(v.if_array()->at(0, 0)));
    else
      v = v.if_array()->at(0, 0);
    EXPECT_EQ(v, txt("the only holder is the array")) << move;
  }
}

TEST(Value, CopiesCrossThreads) {
  // Every thread copies and drops the same shared text and array many times
  // over; each box is freed once, after its last holder.
  auto a = Array::make(1, 1, {txt("inside")});
  ASSERT_TRUE(a);
  const Value text = txt("shared between threads, too long to be inline");
  const Value array = Value::from_array(std::move(*a));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::vector<Value> held;
      for (int i = 0; i < 20'000; ++i) {
        held.push_back(i % 2 ? text : array);
        if (held.size() > 64) held.clear();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(text, txt("shared between threads, too long to be inline"));
  EXPECT_EQ(array.shared_array().use_count(), 2);
}

TEST(Value, NullArrayPointerBecomesEmptyArray) {
  const Value v(Value::Array{nullptr});
  ASSERT_NE(v.if_array(), nullptr);
  EXPECT_EQ(v.if_array()->rows(), 0u);
  EXPECT_EQ(v.scalar(), err(ErrorKind::Value));
}

TEST(Value, IntoScalar) {
  auto a = Array::make(2, 2, {txt("tl"), num(2), num(3), num(4)});
  ASSERT_TRUE(a);
  const Value arr = Value::from_array(*a);
  EXPECT_EQ(arr.into_scalar(), txt("tl"));
  EXPECT_EQ(Value(arr).into_scalar(), txt("tl"));
  EXPECT_EQ(&arr.scalar(), &arr.if_array()->data().front());
  EXPECT_EQ(Value::from_array(Array()).into_scalar(), err(ErrorKind::Value));
  for (const Value& v : {Value(), num(7), txt("a"), Value::from_bool(false), err(ErrorKind::Ref)}) {
    EXPECT_EQ(v.into_scalar(), v);
    EXPECT_EQ(&v.scalar(), &v);
  }
}

TEST(Array, MakeChecksShape) {
  EXPECT_FALSE(Array::make(2, 3, std::vector<Value>(5)));
  EXPECT_FALSE(Array::make(std::numeric_limits<std::size_t>::max(), 2, {}));
  auto zero_cols = Array::make(3, 0, {});
  ASSERT_TRUE(zero_cols);
  EXPECT_EQ(zero_cols->rows(), 3u);
  EXPECT_TRUE(zero_cols->empty());
  EXPECT_EQ(Array(*zero_cols).top_left(), err(ErrorKind::Value));
}

TEST(Array, NestedArraysBecomeTheirTopLeft) {
  auto inner = Array::make(1, 2, {num(9), num(8)});
  ASSERT_TRUE(inner);
  auto outer = Array::make(1, 3, {Value::from_array(*inner), Value::from_array(Array()), num(1)});
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->at(0, 0), num(9));
  EXPECT_EQ(outer->at(0, 1), err(ErrorKind::Value));
  for (const Value& v : outer->data()) EXPECT_FALSE(v.is_array());
}

TEST(Array, FromRows) {
  auto none = Array::from_rows({});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->rows(), 0u);
  EXPECT_EQ(none->cols(), 0u);
  EXPECT_FALSE(Array::from_rows({{num(1), num(2)}, {num(3)}}));
  auto ok = Array::from_rows({{num(1), num(2)}, {num(3), num(4)}, {num(5), num(6)}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->rows(), 3u);
  EXPECT_EQ(ok->cols(), 2u);
  EXPECT_EQ(ok->at(2, 0), num(5));
  EXPECT_EQ(ok->at(1, 1), num(4));
}

TEST(Array, Filled) {
  auto f = Array::filled(2, 3, txt("z"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), 6u);
  EXPECT_EQ(f->at(1, 2), txt("z"));
  EXPECT_FALSE(Array::filled(std::numeric_limits<std::size_t>::max(), 3, Value()));
}

TEST(Value, DebugForms) {
  auto a = Array::make(1, 2, {num(1), Value()});
  ASSERT_TRUE(a);
  struct Case {
    Value v;
    const char* debug;
  } cases[] = {
      {Value(), "Empty"},
      {num(1.5), "Number(1.5)"},
      {num(-0.25), "Number(-0.25)"},
      {num(1e300), "Number(1e300)"},
      {num(-2.5e-10), "Number(-2.5e-10)"},
      {txt("a\"b"), "Text(\"a\\\"b\")"},
      {Value::from_bool(true), "Bool(true)"},
      {err(ErrorKind::Div0), "Error(Div0)"},
      {Value::from_array(*a), "Array(Array { rows: 1, cols: 2, data: [Number(1), Empty] })"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.debug(), c.debug);
}

}  // namespace
}  // namespace engine_formula
