// Field filters: file types, label and date tests, wildcards, the value
// test, the top/bottom cut and renumbering of data fields.
#include "model_sheet/pivot/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace model_sheet::pivot {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

// These tests run pivot field filters through tables of cases, each row holding a filter or its
// inputs next to the expected outcome. A filter is built from its XML type name, then asked about
// items through `label_ok` or about an aggregate through `value_ok`. Each of these checks lets
// through the kinds of filter that belong to the other one. The top/bottom cut is a separate step,
// `top_keep`, because it has to rank all candidates together. `remap_data` then keeps the data
// field number inside a filter right when data fields move or go away.
Item num(double v) { return Item::number(v); }
Item txt(const std::string& s) { return Item::text(s); }

// The second text matters to the Between and NotBetween rows, which pass both bounds; other rows
// leave it empty.
PivotFilter label(LabelOp op, std::string v, std::string v2 = "") {
  return PivotFilter::Label{op, std::move(v), std::move(v2)};
}

TEST(PivotFilterTest, FromXml) {
  struct Case {
    const char* type;
    // An empty optional means that the type name yields no filter. `captionequal` is such a row,
    // so names are matched with their letter case.
    std::optional<PivotFilter> want;
  } cases[] = {
      {"captionEqual", PivotFilter::Label{LabelOp::Equal, "t1", "t2"}},
      {"captionNotBetween", PivotFilter::Label{LabelOp::NotBetween, "t1", "t2"}},
      {"captionGreaterThanOrEqual", PivotFilter::Label{LabelOp::GreaterOrEqual, "t1", "t2"}},
      {"dateOlderThan", PivotFilter::Date{DateOp::Before, 1.5, 2.5}},
      {"dateNewerThan", PivotFilter::Date{DateOp::After, 1.5, 2.5}},
      {"valueBetween", PivotFilter::Value{ValueOp::Between, 3, 1.5, 2.5}},
      {"valueLessThanOrEqual", PivotFilter::Value{ValueOp::LessOrEqual, 3, 1.5, 2.5}},
      {"count", PivotFilter::Top{3, true, 1.5, TopBy::Items}},
      {"percent", PivotFilter::Top{3, true, 1.5, TopBy::Percent}},
      {"sum", PivotFilter::Top{3, true, 1.5, TopBy::Sum}},
      {"dateOlderThanOrEqual", std::nullopt},
      {"today", std::nullopt},
      {"M1", std::nullopt},
      {"unknown", std::nullopt},
      {"captionequal", std::nullopt},
  };
  // Every row gets the same arguments, so the wanted filter shows which of them its kind picks up:
  // labels take the two texts, dates the two numbers, values the field 3 and both numbers, and top
  // filters the field 3, the flag and 1.5 alone.
  for (const Case& c : cases) EXPECT_EQ(PivotFilter::from_xml(c.type, "t1", "t2", 1.5, 2.5, 3, true), c.want) << c.type;
}

// A pattern has to cover the whole text: `abc` does not match `abcd`. `?` stands for one character
// rather than one byte, so it matches the two-byte `é`. A tilde is an ordinary character here and
// does not escape the star after it, which is why `~*` matches `~abc`.
TEST(PivotFilterTest, Wild) {
  struct Case {
    const char* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {"a*", "abc", true},   {"a*", "a", true},       {"a*", "ba", false},   {"?", "x", true},
      {"?", "é", true},      {"?", "xy", false},      {"?", "", false},      {"", "", true},
      {"", "a", false},      {"*", "", true},         {"**", "anything", true}, {"~*", "~abc", true},
      {"~", "x", false},     {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false}, {"*ab", "aab", true},
      {"é?t*", "éxté", true}, {"abc", "abc", true},   {"abc", "abcd", false},
  };
  // The star must be able to take more after a failed try: `*ab` on `aab` fails with an empty
  // star, then matches once the star has taken the first `a`.
  for (const Case& c : cases) EXPECT_EQ(wild(c.pattern, c.text), c.want) << c.pattern << " / " << c.text;
}

// Label bounds are used in the order given, so Between `d` and `b` rejects `c` and NotBetween
// accepts it. Both ends are included, and letter case is ignored even outside ASCII.
TEST(PivotFilterTest, LabelTests) {
  struct Case {
    const char* desc;
    PivotFilter filter;
    // Ordering tests compare numbers when both item and bound are numeric: 10.5 is greater than `
    // 10 `, spaces and all. The text `9` is compared as text and so also beats `10`, while `1.5`
    // loses because a point sorts before `0`.
    Item item;
    // Equality looks at the displayed label, not the number behind it: 1234 shown as `1,234` does
    // not equal `1234`, yet passes GreaterOrEqual, which compares the numbers.
    std::string label;
    bool want;
  } cases[] = {
      {"equal wildcard", label(LabelOp::Equal, "A*"), txt("ABC"), "ABC", true},
      {"equal wildcard fails", label(LabelOp::Equal, "A*"), txt("ba"), "ba", false},
      {"equal empty", label(LabelOp::Equal, ""), txt("x"), "x", false},
      {"not equal", label(LabelOp::NotEqual, "x"), txt("X"), "X", false},
      {"begins literal star", label(LabelOp::BeginsWith, "a*"), txt("abc"), "abc", false},
      {"begins literal star passes", label(LabelOp::BeginsWith, "a*"), txt("a*c"), "a*c", true},
      {"begins empty", label(LabelOp::BeginsWith, ""), txt("x"), "x", true},
      {"not begins shorter", label(LabelOp::NotBeginsWith, "abc"), txt("ab"), "ab", true},
      {"ends", label(LabelOp::EndsWith, "LO"), txt("hello"), "hello", true},
      {"not ends", label(LabelOp::NotEndsWith, "lo"), txt("hello"), "hello", false},
      {"contains empty", label(LabelOp::Contains, ""), txt("x"), "x", true},
      {"contains folded", label(LabelOp::Contains, "ÉT"), txt("été"), "été", true},
      {"not contains", label(LabelOp::NotContains, "z"), txt("abc"), "abc", true},
      {"blank label", label(LabelOp::Equal, "(blank)"), Item(), "(blank)", true},
      {"thousands label", label(LabelOp::Equal, "1234"), num(1234), "1,234", false},
      {"thousands number", label(LabelOp::GreaterOrEqual, "1234"), num(1234), "1,234", true},
      {"greater numbers 9", label(LabelOp::Greater, "10"), num(9), "9", false},
      {"greater numbers 10.5", label(LabelOp::Greater, " 10 "), num(10.5), "10.5", true},
      {"greater text 9", label(LabelOp::Greater, "10"), txt("9"), "9", true},
      {"greater text 1.5", label(LabelOp::Greater, "10"), txt("1.5"), "1.5", false},
      {"total order -0", label(LabelOp::Less, "0"), num(-0.0), "0", true},
      {"date text compares text", label(LabelOp::Greater, "3/1/2024"), num(45292), "1/1/2024", false},
      {"date number compares numbers", label(LabelOp::Greater, "45000"), num(45292), "1/1/2024", true},
      {"between b", label(LabelOp::Between, "b", "d"), txt("b"), "b", true},
      {"between d", label(LabelOp::Between, "B", "D"), txt("d"), "d", true},
      {"between da", label(LabelOp::Between, "b", "d"), txt("da"), "da", false},
      {"between reversed", label(LabelOp::Between, "d", "b"), txt("c"), "c", false},
      {"not between reversed", label(LabelOp::NotBetween, "d", "b"), txt("c"), "c", true},
      {"mixed bounds", label(LabelOp::Between, "5", "zz"), num(7), "7", true},
      {"prefix first", label(LabelOp::Less, "ab"), txt("a"), "a", true},
      {"date equal", PivotFilter::Date{DateOp::Equal, 45000.75, 0}, num(45000), "", true},
      {"date equal time", PivotFilter::Date{DateOp::Equal, 45000.75, 0}, num(45000.9), "", true},
      {"date equal next", PivotFilter::Date{DateOp::Equal, 45000.75, 0}, num(45001), "", false},
      {"date text never", PivotFilter::Date{DateOp::NotEqual, 1, 0}, txt("x"), "x", false},
      {"date not between blank", PivotFilter::Date{DateOp::NotBetween, 1, 2}, Item(), "(blank)", false},
      {"date before", PivotFilter::Date{DateOp::Before, 10, 0}, num(9.99), "", true},
      {"date between reversed", PivotFilter::Date{DateOp::Between, 10, 5}, num(7), "", false},
      {"date NaN", PivotFilter::Date{DateOp::NotEqual, std::nan(""), 0}, num(7), "", true},
      {"value passes items", PivotFilter::Value{ValueOp::Equal, 0, 1, 0}, txt("x"), "x", true},
      {"top passes items", PivotFilter::Top{}, Item(), "(blank)", true},
  };
  // Date equality works on whole days: 45000.75 matches 45000 and 45000.9 but not 45001. Texts and
  // blanks fail date filters even under NotEqual or NotBetween. Value and top filters pass any
  // item here, since they depend on aggregates.
  for (const Case& c : cases) EXPECT_EQ(c.filter.label_ok(c.item, c.label), c.want) << c.desc;
}

// Unlike label bounds, reversed value bounds are put in order, so 10 and 5 accept 5, 7.5 and 10.
TEST(PivotFilterTest, ValueTest) {
  using V = PivotFilter::Value;
  const double nan = std::nan("");
  struct Case {
    const char* desc;
    V filter;
    // An aggregate that is not a number fails, even for NotEqual, where an error, a text or an
    // empty value might be expected to pass.
    Value aggregate;
    bool want;
  } cases[] = {
      {"between reversed 5", {ValueOp::Between, 0, 10, 5}, Value::number(5), true},
      {"between reversed 7.5", {ValueOp::Between, 0, 10, 5}, Value::number(7.5), true},
      {"between reversed 10", {ValueOp::Between, 0, 10, 5}, Value::number(10), true},
      {"between outside", {ValueOp::Between, 0, 10, 5}, Value::number(10.5), false},
      {"not between", {ValueOp::NotBetween, 0, 10, 5}, Value::number(4), true},
      {"error fails", {ValueOp::NotEqual, 0, 1, 0}, Value::from_error(ErrorKind::Div0), false},
      {"text fails", {ValueOp::NotEqual, 0, 1, 0}, Value::from_text("x"), false},
      {"empty fails", {ValueOp::NotEqual, 0, 1, 0}, Value(), false},
      {"greater", {ValueOp::Greater, 0, 1, 0}, Value::number(1), false},
      {"greater or equal", {ValueOp::GreaterOrEqual, 0, 1, 0}, Value::number(1), true},
      {"less", {ValueOp::Less, 0, 1, 0}, Value::number(0.5), true},
      {"NaN bound left out", {ValueOp::Between, 0, nan, 5}, Value::number(5), true},
      {"NaN bound left out, outside", {ValueOp::Between, 0, 5, nan}, Value::number(6), false},
      {"NaN equal", {ValueOp::Equal, 0, nan, 0}, Value::number(1), false},
      {"NaN not equal", {ValueOp::NotEqual, 0, nan, 0}, Value::number(1), true},
  };
  // A NaN bound of Between is dropped and the other one still limits the range: 5 passes with
  // {NaN, 5} and 6 fails with {5, NaN}. For a single bound NaN equals nothing, so Equal fails and
  // NotEqual passes.
  for (const Case& c : cases) EXPECT_EQ(PivotFilter(c.filter).value_ok(c.aggregate), c.want) << c.desc;
  // A label filter has no say over aggregates, so even an empty value passes.
  EXPECT_TRUE(PivotFilter(label(LabelOp::Equal, "x")).value_ok(Value()));
}

TEST(PivotFilterTest, TopKeep) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Candidates 1 and 2 tie at 9, so a cut at one item keeps both rather than choosing between
  // them.
  const std::vector<TopCandidate> four = {{0, 5}, {1, 9}, {2, 9}, {3, 1}};
  // The aggregates add up to 100, so a percentage and a sum of the same size ask for the same
  // total.
  const std::vector<TopCandidate> shares = {{0, 40}, {1, 30}, {2, 20}, {3, 10}};
  struct Case {
    const char* desc;
    std::vector<TopCandidate> candidates;
    bool bottom;
    TopBy by;
    // An item count is rounded up, 2.5 to 3, and zero, negative or NaN counts keep nothing. For
    // sums a NaN threshold is never reached, so everything stays.
    double count;
    // The kept indices come in rank order, not in candidate order: a count of 2.5 gives 1, 2, 0.
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"top 2 ties", four, false, TopBy::Items, 2, {1, 2}},
      {"top 1 ties", four, false, TopBy::Items, 1, {1, 2}},
      {"bottom 1", four, true, TopBy::Items, 1, {3}},
      {"top 2.5 rounds up", four, false, TopBy::Items, 2.5, {1, 2, 0}},
      {"top 0", four, false, TopBy::Items, 0, {}},
      {"negative count", four, false, TopBy::Items, -3, {}},
      {"NaN count", four, false, TopBy::Items, nan, {}},
      {"huge count", four, false, TopBy::Items, 1e300, {1, 2, 0, 3}},
      {"infinite count", four, false, TopBy::Items, inf, {1, 2, 0, 3}},
      {"no aggregate never kept", {{0, std::nullopt}, {1, 3}, {2, std::nullopt}}, false, TopBy::Items, 5, {1}},
      {"none", {}, false, TopBy::Percent, 50, {}},
      {"percent 50", shares, false, TopBy::Percent, 50, {0, 1}},
      {"percent 0 keeps first", shares, false, TopBy::Percent, 0, {0}},
      {"sum 40", shares, false, TopBy::Sum, 40, {0}},
      {"sum 41", shares, false, TopBy::Sum, 41, {0, 1}},
      {"bottom sum 25", shares, true, TopBy::Sum, 25, {3, 2}},
      {"NaN threshold keeps all", shares, false, TopBy::Sum, nan, {0, 1, 2, 3}},
      {"total order -0 first", {{0, 0.0}, {1, -0.0}}, true, TopBy::Items, 1, {1, 0}},
  };
  // Percent and sum cuts add candidates until the running total reaches the threshold, including
  // the one that crosses it. With `shares`, sum 41 takes 40, then 30 to reach 70, and stops; sum
  // 40 stops after the first.
  for (const Case& c : cases) EXPECT_EQ(top_keep(c.candidates, c.bottom, c.by, c.count), c.want) << c.desc;
}

TEST(PivotFilterTest, RemapData) {
  // The position is the old data field and the content its new number: field 0 is gone and field 1
  // becomes 0.
  const std::vector<std::optional<std::uint32_t>> map = {std::nullopt, 0};
  EXPECT_EQ(PivotFilter(PivotFilter::Value{ValueOp::Less, 1, 3, 0}).remap_data(map),
            PivotFilter(PivotFilter::Value{ValueOp::Less, 0, 3, 0}));
  EXPECT_EQ(PivotFilter(PivotFilter::Top{0, true, 3, TopBy::Sum}).remap_data(map), std::nullopt);
  // A field past the end of the map is treated like a removed one, so the filter is dropped.
  EXPECT_EQ(PivotFilter(PivotFilter::Top{5, true, 3, TopBy::Sum}).remap_data(map), std::nullopt);
  // Label and date filters name no data field and come back unchanged, even with an empty map.
  EXPECT_EQ(label(LabelOp::Equal, "x").remap_data(map), label(LabelOp::Equal, "x"));
  EXPECT_EQ(PivotFilter(PivotFilter::Date{}).remap_data({}), PivotFilter(PivotFilter::Date{}));
}

}  // namespace
}  // namespace model_sheet::pivot
