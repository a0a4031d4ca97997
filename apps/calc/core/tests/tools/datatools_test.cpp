// The data tools' shared pieces: duplicate keys of every kind of value, row
// keys that compare as lists, the line views of outline states and the
// goal-seek result's JSON.
#include "calc_core/tools/datatools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/json.h"

namespace calc_core::datatools {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;
constexpr engine_formula::SheetId S0{0};

TEST(DupKey, EveryKind) {
  struct Case {
    Value value;
    const char* key;
  } cases[] = {
      {Value(), "e:"},
      {Value::number(1), "n:1"},
      {Value::number(0.1), "n:0.1"},
      {Value::number(100000), "n:100000"},
      {Value::number(1e20), "n:100000000000000000000"},
      {Value::number(-0.0), "n:0"},
      {Value::number(-2.5), "n:-2.5"},
      {Value::from_text("ABC"), "t:abc"},
      {Value::from_text("1"), "t:1"},
      {Value::from_text("ÉCOLE"), "t:école"},
      {Value::from_bool(true), "b:true"},
      {Value::from_bool(false), "b:false"},
      {Value::from_error(ErrorKind::Div0), "x:#DIV/0!"},
      {Value::from_error(ErrorKind::NA), "x:#N/A"},
  };
  for (const Case& c : cases) EXPECT_EQ(dup_key(c.value), c.key) << c.value.debug();
  EXPECT_EQ(dup_key(Value::from_text("abc")), dup_key(Value::from_text("ABC")));
  EXPECT_NE(dup_key(Value::number(1)), dup_key(Value::from_text("1")));
}

TEST(DupKey, RowKeysCompareAsLists) {
  // Joined with a separator these two rows would read alike.
  const auto key = [](std::initializer_list<Value> values) {
    std::string k;
    for (const Value& v : values) append_key(k, v);
    return k;
  };
  EXPECT_NE(key({Value::from_text("a,t:b"), Value::from_text("c")}), key({Value::from_text("a"), Value::from_text("b,t:c")}));
  EXPECT_NE(key({Value::from_text("a"), Value()}), key({Value::from_text("a")}));
  EXPECT_EQ(key({Value::from_text("A"), Value::number(2)}), key({Value::from_text("a"), Value::number(2.0)}));
}

// Row keys are built in a form of their own: two lists of values give equal
// keys exactly when their dup_key texts are equal, for every pair of lists
// of one and two values from a table of near misses.
TEST(DupKey, RowKeysEqualExactlyWhenDupKeysAre) {
  const Value values[] = {Value(), Value::number(0), Value::number(-0.0), Value::number(1), Value::number(1.0000000000000002),
                          Value::number(-1), Value::number(1e300), Value::number(0.1), Value::from_text(""),
                          Value::from_text("1"), Value::from_text("a"), Value::from_text("A"), Value::from_text("ab"),
                          Value::from_text("École"), Value::from_text("éCOLE"), Value::from_text("ß"), Value::from_text("SS"),
                          Value::from_text(std::string("n\0\0\0", 4)), Value::from_bool(true), Value::from_bool(false),
                          Value::from_text("TRUE"), Value::from_error(ErrorKind::Div0), Value::from_error(ErrorKind::NA),
                          Value::from_text("#N/A")};
  std::vector<std::vector<Value>> lists;
  for (const Value& a : values) {
    lists.push_back({a});
    for (const Value& b : values) lists.push_back({a, b});
  }
  const auto row_key = [](const std::vector<Value>& list) {
    std::string k;
    for (const Value& v : list) append_key(k, v);
    return k;
  };
  const auto texts = [](const std::vector<Value>& list) {
    std::vector<std::string> out;
    for (const Value& v : list) out.push_back(dup_key(v));
    return out;
  };
  for (const auto& x : lists)
    for (const auto& y : lists)
      ASSERT_EQ(row_key(x) == row_key(y), texts(x) == texts(y)) << x.front().debug() << " / " << y.front().debug();
}

TEST(LineViews, FilteredOnlyWhileHiddenAndFiltered) {
  model_sheet::Workbook wb;
  model_sheet::RowInfo filtered;
  filtered.hidden = true;
  filtered.filtered = true;
  filtered.height = 20;
  ASSERT_TRUE(wb.set_row_info(S0, 1, filtered));
  ASSERT_TRUE(wb.set_row_info(S0, 2, filtered));
  using model_sheet::OutlineState;
  const std::pair<std::uint32_t, OutlineState> states[] = {
      {0, OutlineState{true, false, 2}},   // hidden by the outline, never filtered
      {1, OutlineState{true, false, 1}},   // filtered and still hidden
      {2, OutlineState{false, true, 1}},   // shown again: no longer filtered
  };
  const auto rows = row_views(wb, S0, states);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (RowView{0, std::nullopt, true, std::nullopt, false, 2, false}));
  EXPECT_EQ(rows[1], (RowView{1, 20.0, true, std::nullopt, true, 1, false}));
  EXPECT_EQ(rows[2], (RowView{2, 20.0, false, std::nullopt, false, 1, true}));

  model_sheet::ColInfo wide;
  wide.width = 30;
  ASSERT_TRUE(wb.set_col_info(S0, 3, wide));
  const std::pair<std::uint32_t, OutlineState> cols[] = {{3, OutlineState{true, true, 3}}};
  EXPECT_EQ(col_views(wb, S0, cols)[0], (ColView{3, 30.0, true, std::nullopt, 3, true}));
}

TEST(GoalSeekResultJson, NonFiniteIsNull) {
  EXPECT_EQ(*codec::json::write(GoalSeekResult{true, 2, 5, 2}),
            R"({"found":true,"value":2.0,"result":5.0,"iterations":2})");
  EXPECT_EQ(*codec::json::write(
                GoalSeekResult{false, std::numeric_limits<double>::infinity(), std::nan(""), 100}),
            R"({"found":false,"value":null,"result":null,"iterations":100})");
}

}  // namespace
}  // namespace calc_core::datatools
