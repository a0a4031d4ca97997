// Conditional-format evaluation: thresholds, ranks and statistics, the
// comparison and period tests, duplicate keys, icons, data bars and colour
// blends as tables, then whole requests: formats merged in list order,
// stop-if-true, the used-range cut, displays, thresholds that are not finite,
// what is kept between requests, and the JSON of results.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <limits>
#include <optional>
#include <string>

#include "codec/json.h"
#include "engine_formula/eval/clock.h"
#include "model_sheet/condfmt/evaluate.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace ef = engine_formula;
using core_model::Color;
using ef::CellCoord;
using ef::CellRect;
using ef::RangeRef;
using ef::SheetId;
using ef::Value;

// A new workbook already has this sheet: the tests fill it without adding one.
constexpr SheetId kSheet{0};

// The text is taken as typed input: "=1/0" makes a formula, "'1" the text 1, and "" leaves the
// cell empty. A failed ASSERT here leaves only this helper; the test that called it is marked
// failed but runs on.
void put(Workbook& wb, std::uint32_t row, std::uint32_t col, std::string_view text) {
  ASSERT_TRUE(wb.set_input(CellCoord{kSheet, row, col}, text));
}

// Column A, rows 0.., holding the texts.
void column(Workbook& wb, std::initializer_list<std::string_view> texts, std::uint32_t col = 0) {
  // The row advances for an empty text too, so {"a", "", "b"} puts b in the third row and leaves a
  // gap in the second.
  std::uint32_t row = 0;
  for (std::string_view t : texts) put(wb, row++, col, t);
}

// The default range is rows 1 to 100 of column A, longer than the columns of most tests; the empty
// cells in it add nothing to the ranks and averages. The rule is not checked here, so a test can
// build one that the workbook would refuse.
CfRule rule_of(CfKind kind, std::vector<CellRect> ranges = {{0, 0, 99, 0}}) {
  CfRule r;
  r.ranges = std::move(ranges);
  r.kind = std::move(kind);
  return r;
}

// The text need not be a plain number: it may also be a formula, such as F1*2 below.
CfValue num(std::string text) { return CfValue{CfValue::Num{std::move(text)}}; }

TEST(CfPrepare, TopRanks) {
  // The cutoff is the value of the last cell that still ranks. In 5, 9, 9, 9, 1 the top 3 are the
  // three 9s, so it is 9; the bottom 2 are 1 and 5, so it is 5. With a rank past the count all
  // cells are in, so in 4, 2, 7 the cutoff for the top is the lowest value, 2, and for the bottom
  // the highest, 7.
  const struct {
    std::uint32_t rank;
    bool percent, bottom;
    std::initializer_list<std::string_view> cells;
    double cutoff;
  } cases[] = {
      {3, false, false, {"5", "9", "9", "9", "1"}, 9},
      {2, false, true, {"5", "9", "9", "9", "1"}, 5},
      {10, true, false, {"5", "9", "9", "9", "1"}, 9},  // floor(0.5) raised to 1
      {50, true, false, {"1", "2", "3"}, 3},            // floor(1.5) = 1
      {9, false, false, {"4", "2", "7"}, 2},            // past the count: all of them
      {9, false, true, {"4", "2", "7"}, 7},
  };
  for (const auto& c : cases) {
    Workbook wb;
    column(wb, c.cells);
    // The evaluator is gone after this line, while the prepared rule is used below: what is read
    // from it must not depend on the evaluator.
    const Prepared p = Evaluator(wb, kSheet).prepare(rule_of(cf_kind::Top10{c.rank, c.percent, c.bottom}));
    const auto* top = std::get_if<Prepared::Top>(&p.form);
    ASSERT_TRUE(top) << c.rank;
    EXPECT_EQ(top->cutoff, c.cutoff) << c.rank << " " << c.percent << " " << c.bottom;
    EXPECT_EQ(top->highest, !c.bottom);
  }
  // With no number in the range there is no rank and no average, so the rule is inactive instead
  // of having a made-up limit.
  Workbook texts;
  column(texts, {"a", "", "b"});
  EXPECT_TRUE(Evaluator(texts, kSheet).prepare(rule_of(cf_kind::Top10{})).inactive());
  EXPECT_TRUE(Evaluator(texts, kSheet).prepare(rule_of(cf_kind::AboveAverage{})).inactive());
}

TEST(CfPrepare, AverageAndSigmaLimits) {
  Workbook wb;
  // The text is left out of the sums. The eight numbers add up to 40, so the mean is 5. Their
  // squared distances add up to 32, and 32 / 8 = 4 gives a deviation of 2. The division is by the
  // count, not by the count less one. One deviation above is then 7, one below 3, and two above 9.
  column(wb, {"2", "4", "4", "4", "5", "5", "7", "9", "text"});
  const struct {
    bool above;
    std::optional<std::uint32_t> sd;
    double limit;
  } cases[] = {{true, std::nullopt, 5}, {true, 1, 7}, {false, 1, 3}, {true, 2, 9}};
  for (const auto& c : cases) {
    const Prepared p = Evaluator(wb, kSheet).prepare(rule_of(cf_kind::AboveAverage{c.above, false, c.sd}));
    const auto* avg = std::get_if<Prepared::Average>(&p.form);
    ASSERT_TRUE(avg);
    EXPECT_EQ(avg->limit, c.limit) << c.above << " " << c.sd.value_or(0);
  }
}

TEST(CfPrepare, Thresholds) {
  Workbook wb;
  put(wb, 0, 5, "7");  // F1 for formula thresholds
  const CellCoord anchor{kSheet, 0, 0};
  const Evaluator ev(wb, kSheet);
  // Each case gets a list of its own, so no case depends on ranks or order worked out for an
  // earlier one.
  auto of = [&](CfValue v, std::vector<double> numbers) {
    NumberList list(std::move(numbers));
    return ev.threshold(v, list, anchor);
  };
  const std::vector<double> four{3, 1, 4, 2};
  const std::vector<double> tens{20, 10, 12};
  // A percentile is read between ranks: 50 over 1, 2, 3, 4 is position 0.5 * 3 = 1.5, halfway from
  // 2 to 3, so 2.5. It is held to 0 and 100. A percent is measured along the span of the values
  // and is not held: over 10 to 20, 50 gives 15 and 150 gives 25. The automatic bounds reach to 0
  // when the values do not. In the last case the span of 2e308 overflows a double, so there is no
  // value.
  const struct {
    CfValue value;
    std::vector<double> numbers;
    std::optional<double> want;
  } cases[] = {
      {CfValue{CfValue::Percentile{"50"}}, four, 2.5},
      {CfValue{CfValue::Percentile{"0"}}, four, 1},
      {CfValue{CfValue::Percentile{"100"}}, four, 4},
      {CfValue{CfValue::Percentile{"150"}}, four, 4},
      {CfValue{CfValue::Percentile{"-20"}}, four, 1},
      {CfValue{CfValue::Percent{"50"}}, tens, 15},
      {CfValue{CfValue::Percent{"150"}}, tens, 25},
      {CfValue{CfValue::AutoMin{}}, {3, 8}, 0},
      {CfValue{CfValue::AutoMin{}}, {-2, 8}, -2},
      {CfValue{CfValue::AutoMax{}}, {-5, -1}, 0},
      {CfValue{CfValue::Min{}}, four, 1},
      {CfValue{CfValue::Max{}}, four, 4},
      {num("  12.5 "), four, 12.5},
      {num("F1*2"), four, 14},
      {CfValue{CfValue::Formula{"F1+1"}}, four, 8},
      {num("(("), four, std::nullopt},
      {num("NOSUCHNAME"), four, std::nullopt},
      {num("5"), {}, std::nullopt},  // no numbers: no value
      // Not finite: no value (a percentile of NaN has no index, infinity
      // no colour or position).
      {num("nan"), four, std::nullopt},
      {num("inf"), four, std::nullopt},
      {num("-Infinity"), four, std::nullopt},
      {num("1e999"), four, std::nullopt},
      {CfValue{CfValue::Percentile{"nan"}}, four, std::nullopt},
      {CfValue{CfValue::Percentile{"inf"}}, four, std::nullopt},
      {CfValue{CfValue::Percent{"1e308"}}, {-1e308, 1e308}, std::nullopt},
  };
  // A threshold without a text, such as the lowest value, is shown as "(kind)" in a failure.
  for (const auto& c : cases) {
    const std::string text = c.value.text() ? *c.value.text() : std::string("(kind)");
    EXPECT_EQ(of(c.value, c.numbers), c.want) << text;
  }
}

TEST(CfPrepare, NumberRanksMatchTheSortedOrder) {
  // Ranks near the ends (a heap), in the middle (selection), after a sort,
  // with the neighbour a percentile reads; -0 before +0 as the sort has it.
  std::mt19937 rng(7);
  // The seed is fixed, so a failing round can be run again. The sizes go from 1 to 2000, small
  // enough at times that several of the positions below coincide.
  for (int round = 0; round < 20; ++round) {
    const std::size_t n = 1 + rng() % 2000;
    std::vector<double> v(n);
    // Quarters from -25 to 24.75: exact in binary, and few enough that long lists repeat them.
    // Equal neighbours are where a rank is easily off by one.
    for (double& x : v) x = static_cast<double>(static_cast<int>(rng() % 200) - 100) / 4;
    v[rng() % n] = -0.0;
    std::vector<double> sorted = v;
    // Plain "<" takes -0 and +0 as equal, so their order after std::sort would be open. The sign
    // breaks the tie and makes the expected order a single one.
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
      return a < b || (a == b && std::signbit(a) && !std::signbit(b));
    });
    NumberList list(v);
    EXPECT_EQ(list.lowest(), sorted.front());
    EXPECT_EQ(list.highest(), sorted.back());
    // The positions are both ends, the middle, ten in from each end and one at random. The bounds
    // keep them inside short lists: with n = 5 the fourth is 4 and the fifth is 0.
    for (std::size_t i : {std::size_t{0}, n / 2, n - 1, std::min<std::size_t>(n - 1, 10), n > 11 ? n - 11 : 0,
                          static_cast<std::size_t>(rng() % n)}) {
      // The bits are compared because == takes -0 for +0 and would hide a swapped pair.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(list.at(i)), std::bit_cast<std::uint64_t>(sorted[i])) << n << " " << i;
      // The last position has no neighbour, so next_after is asked only where one exists.
      if (i + 1 < n) {
        EXPECT_EQ(list.next_after(i), sorted[i + 1]) << n << " " << i;
      }
    }
    // The full sort is asked for last, so it cannot help the ranks read above.
    const auto all = list.sorted();
    EXPECT_TRUE(std::equal(all.begin(), all.end(), sorted.begin()));
  }
}

TEST(CfPrepare, NumberRanksFollowReplacedNumbers) {
  // A list asked its ends, ranks, neighbours and sums, then numbers taken
  // out, put in and replaced: each answer the same as a list made afresh,
  // unsorted (ranks near the ends and in the middle) and sorted.
  std::mt19937 rng(11);
  // Comparing bits tells -0 from +0, both when the results are checked and when a number is looked
  // up for removal.
  auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  for (int round = 0; round < 24; ++round) {
    const std::size_t n = 1 + rng() % 1500;
    // Quarters from -15 to 14.75, so repeats are common and 1e9, used below, is not among them.
    auto draw = [&] { return static_cast<double>(static_cast<int>(rng() % 120) - 60) / 4; };
    std::vector<double> v(n);
    for (double& x : v) x = draw();
    v[rng() % n] = -0.0;
    NumberList list(v);
    // One round in three starts by sorting the list; the others go on to replace numbers in a list
    // that was not asked to sort.
    if (round % 3 == 0) (void)list.mean_and_deviation();  // sorted from here on
    for (int step = 0; step < 30; ++step) {
      // These answers are thrown away. They are asked so that whatever the list remembers from
      // them is in place when the replacement comes, which must then bring it up to date.
      if (!v.empty()) {
        const std::size_t i = v.size();
        for (std::size_t p : {std::size_t{0}, i / 2, i - 1, std::min<std::size_t>(i - 1, 9), i > 10 ? i - 10 : 0}) {
          (void)list.at(p);
          if (p + 1 < i) (void)list.next_after(p);
        }
        (void)list.lowest();
        (void)list.highest();
      }
      // 0 only puts a number in, 1 only takes one out, and 2 and 3 exchange one for another. When
      // the list has run empty, 1 has nothing to take, and replacing nothing with nothing must
      // still succeed.
      const unsigned op = rng() % 4;
      std::optional<double> before, after;
      // The number taken out is drawn from the mirror v, so the list is sure to hold it.
      if (op != 0 && !v.empty()) before = v[rng() % v.size()];
      // One new number in five is -0, to bring both zeros into the list often.
      if (op != 1) after = rng() % 5 == 0 ? -0.0 : draw();
      ASSERT_TRUE(list.replace(before, after));
      if (before) {
        // The mirror drops one element with the same bits. With == it might drop a +0 for a -0 and
        // no longer agree with the list.
        v.erase(std::find_if(v.begin(), v.end(), [&](double x) { return bits(x) == bits(*before); }));
      }
      if (after) v.push_back(*after);
      // A refused replacement must leave no trace either: the size and ranks checked next would
      // show the 1.0 if it had been added.
      EXPECT_FALSE(list.replace(1e9, 1.0)) << "a number the list does not hold";
      ASSERT_EQ(list.size(), v.size());
      // An empty list has no lowest, highest or rank to ask for.
      if (v.empty()) continue;
      // The fresh list is built from the mirror and so has nothing remembered from before the
      // replacement.
      NumberList fresh(v);
      const std::size_t m = v.size();
      for (std::size_t p : {std::size_t{0}, m / 2, m - 1, std::min<std::size_t>(m - 1, 9), m > 10 ? m - 10 : 0,
                            static_cast<std::size_t>(rng() % m)}) {
        ASSERT_EQ(bits(list.at(p)), bits(fresh.at(p))) << round << " " << step << " " << p;
        if (p + 1 < m) {
          ASSERT_EQ(bits(list.next_after(p)), bits(fresh.next_after(p))) << round << " " << step << " " << p;
        }
      }
      ASSERT_EQ(bits(list.lowest()), bits(fresh.lowest()));
      ASSERT_EQ(bits(list.highest()), bits(fresh.highest()));
      // Only the sorted rounds ask for this. It sorts the list, so asking in the other rounds
      // would end their unsorted state after the first step.
      if (round % 3 == 0) {
        const auto [mean, sigma] = list.mean_and_deviation();
        const auto [fresh_mean, fresh_sigma] = fresh.mean_and_deviation();
        // The mean and deviation must agree to the last bit, not just closely.
        ASSERT_EQ(bits(mean), bits(fresh_mean));
        ASSERT_EQ(bits(sigma), bits(fresh_sigma));
      }
    }
  }
}

TEST(CfPrepare, NonFiniteThresholdsMakeRulesInactive) {
  Workbook wb;
  column(wb, {"1", "5", "9"});
  cf_kind::ColorScale scale{{ColorPoint{num("inf"), Color::rgb(255, 0, 0)},
                             ColorPoint{CfValue{CfValue::Max{}}, Color::rgb(0, 255, 0)}}};
  cf_kind::DataBar bar;
  bar.min = CfValue{CfValue::Percentile{"nan"}};
  bar.max = CfValue{CfValue::Max{}};
  // One threshold of the three is not finite; that is enough to switch off the whole rule, not
  // just its icon.
  cf_kind::IconSet icons{IconSetKind::Arrows3, {num("0"), num("-inf"), num("67")}, false, true, {}};
  for (CfKind kind : {CfKind(scale), CfKind(bar), CfKind(icons)}) {
    EXPECT_TRUE(Evaluator(wb, kSheet).prepare(rule_of(kind)).inactive()) << kind.index();
    // The list's check accepts these rules, since "inf" and "nan" pass as formula texts. It is the
    // evaluation that finds no finite value, and the request then returns no cells at all.
    ASSERT_TRUE(wb.set_cf_rules(kSheet, {rule_of(kind)}));
    EXPECT_TRUE(wb.effective_cf(RangeRef(kSheet, 0, 0, 9, 0)).empty());
  }
}

TEST(CfPrepare, DuplicateKeys) {
  Workbook wb;
  // The column holds near-equal pairs: two cases of one text, the number 1 and the text 1, both
  // zeros, and the same error twice.
  column(wb, {"abc", "ABC", "1", "'1", "0", "=-0", "TRUE", "=NA()", "=NA()", "x"});
  const Prepared p = Evaluator(wb, kSheet).prepare(rule_of(cf_kind::DuplicateValues{}));
  const auto& counts = std::get<Prepared::Counts>(p.form).counts;
  // The key is read without a test, so this must not be called with an empty value, which has
  // none, as checked below. A value that is not in the map counts as 0.
  auto count = [&](const Value& v) {
    const auto it = counts.find(*value_key(v));
    return it == counts.end() ? 0u : it->second;
  };
  // The spelling asked for, aBc, is in no cell: the key ignores case.
  EXPECT_EQ(count(Value(Value::Text{"aBc"})), 2u);
  EXPECT_EQ(count(Value::number(1)), 1u);
  EXPECT_EQ(count(Value(Value::Text{"1"})), 1u);
  EXPECT_EQ(count(Value::number(0)), 2u);  // 0 and -0 are one key
  EXPECT_EQ(count(Value(Value::Bool{true})), 1u);
  EXPECT_EQ(count(Value(Value::Error{ef::ErrorKind::NA})), 2u);
  EXPECT_FALSE(value_key(Value()));
  // Counting only the values of the wanted cells gives those cells the
  // same counts.
  const CellRect wanted[] = {{0, 0, 1, 0}};
  // The two wanted cells, abc and ABC, share one key, so the map holds a single entry with the
  // count of 2. Values outside the wanted cells are absent, so such a map answers only for those
  // cells.
  const Prepared few = Evaluator(wb, kSheet).prepare(rule_of(cf_kind::DuplicateValues{}), wanted);
  const auto& some = std::get<Prepared::Counts>(few.form).counts;
  EXPECT_EQ(some.size(), 1u);
  EXPECT_EQ(some.at(*value_key(Value(Value::Text{"ABC"}))), 2u);
}

TEST(CfTests, CompareOp) {
  const Value err(Value::Error{ef::ErrorKind::Div0});
  const Value text(Value::Text{"abc"});
  // v is the cell's value, a and b the operands. The bounds of Between may come in either order
  // and both belong to it; without its second operand it does not match. An error on either side
  // matches nothing, not even NotEqual. An empty value equals 0, texts compare without case, and
  // any text is greater than any number.
  const struct {
    CompareOp op;
    Value v, a;
    std::optional<Value> b;
    bool want;
  } cases[] = {
      {CompareOp::Between, Value::number(1), Value::number(10), Value::number(1), true},
      {CompareOp::Between, Value::number(5), Value::number(10), Value::number(1), true},
      {CompareOp::Between, Value::number(10), Value::number(10), Value::number(1), true},
      {CompareOp::Between, Value::number(11), Value::number(10), Value::number(1), false},
      {CompareOp::NotBetween, Value::number(0), Value::number(10), Value::number(1), true},
      {CompareOp::NotBetween, Value::number(11), Value::number(10), Value::number(1), true},
      {CompareOp::NotBetween, Value::number(5), Value::number(1), Value::number(10), false},
      {CompareOp::Between, Value::number(5), Value::number(1), std::nullopt, false},
      {CompareOp::NotEqual, err, Value::number(1), std::nullopt, false},
      {CompareOp::Equal, err, err, std::nullopt, false},
      {CompareOp::NotEqual, Value::number(1), err, std::nullopt, false},
      {CompareOp::Equal, Value(), Value::number(0), std::nullopt, true},
      {CompareOp::Equal, Value(Value::Text{"ABC"}), text, std::nullopt, true},
      {CompareOp::GreaterThan, text, Value::number(1e9), std::nullopt, true},  // texts after numbers
      {CompareOp::GreaterThanOrEqual, Value::number(2), Value::number(2), std::nullopt, true},
      {CompareOp::LessThanOrEqual, Value::number(3), Value::number(2), std::nullopt, false},
      {CompareOp::LessThan, Value::number(0.1 + 0.2), Value::number(0.3), std::nullopt, false},  // 15 digits
  };
  int i = 0;
  for (const auto& c : cases) {
    // The operand is passed as a pointer, and null says that there is none, which differs from an
    // operand that is empty.
    EXPECT_EQ(compare_op::test(c.op, c.v, c.a, c.b ? &*c.b : nullptr), c.want) << "case " << i;
    ++i;
  }
}

TEST(CfTests, TimePeriods) {
  // 45658 is Wednesday 1 January 2025; its week runs from Sunday 45655.
  const std::int64_t wed = 45658;
  // The last day of a long month shows that the next month is not found by adding days: February
  // is 45689 to 45716, and 45717 is already March. The month before is December of the year
  // before, 45627 to 45657.
  const std::int64_t jan31 = 45688;  // 31 January 2025
  // The last 7 days include today: from 45658 they reach back to 45652, and neither 45651 nor
  // tomorrow is in them. For day 0 the remainder of -1 by 7 must be 6, which gives the week's
  // start at -6; the % of C++ gives -1 and would put it at day 1, after the day itself.
  const struct {
    TimePeriod p;
    std::int64_t day, today;
    bool want;
  } cases[] = {
      {TimePeriod::ThisWeek, 45655, wed, true},     {TimePeriod::ThisWeek, 45661, wed, true},
      {TimePeriod::ThisWeek, 45654, wed, false},    {TimePeriod::ThisWeek, 45662, wed, false},
      {TimePeriod::LastWeek, 45648, wed, true},     {TimePeriod::LastWeek, 45654, wed, true},
      {TimePeriod::LastWeek, 45655, wed, false},    {TimePeriod::NextWeek, 45662, wed, true},
      {TimePeriod::NextWeek, 45668, wed, true},     {TimePeriod::NextWeek, 45669, wed, false},
      {TimePeriod::Yesterday, wed - 1, wed, true},  {TimePeriod::Tomorrow, wed + 1, wed, true},
      {TimePeriod::Today, wed, wed, true},          {TimePeriod::Last7Days, wed - 6, wed, true},
      {TimePeriod::Last7Days, wed - 7, wed, false}, {TimePeriod::Last7Days, wed + 1, wed, false},
      {TimePeriod::NextMonth, 45689, jan31, true},  {TimePeriod::NextMonth, 45716, jan31, true},
      {TimePeriod::NextMonth, 45717, jan31, false}, {TimePeriod::LastMonth, 45627, jan31, true},
      {TimePeriod::LastMonth, 45657, jan31, true},  {TimePeriod::LastMonth, 45626, jan31, false},
      {TimePeriod::ThisMonth, 45658, jan31, true},  {TimePeriod::ThisMonth, 45657, jan31, false},
      {TimePeriod::ThisMonth, 45658, 3000000, false},  // today outside the calendar
      // Days before serial 1: the week start takes a remainder between 0
      // and 6 (day 0 is a Saturday, its week began on day -6).
      {TimePeriod::ThisWeek, -6, 0, true},          {TimePeriod::ThisWeek, 0, 0, true},
      {TimePeriod::ThisWeek, 1, 0, false},          {TimePeriod::LastWeek, -13, -6, true},
      {TimePeriod::ThisWeek, 1, 1, true},
      // The ends of the 64-bit range neither wrap nor match.
      {TimePeriod::ThisWeek, 0, std::numeric_limits<std::int64_t>::min(), false},
      {TimePeriod::Tomorrow, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_period::contains(c.p, c.day, c.today), c.want)
        << time_period::name(c.p) << " " << c.day << " " << c.today;
  }
}

TEST(CfDraw, DataBars) {
  // Each spec below is a copy of an earlier one at that moment, so the order of the lines counts:
  // auto_pos, for instance, takes over the longest length of 1.0 that axis was just given.
  BarSpec plain;
  plain.color = Color::rgb(1, 2, 3);
  plain.lower = 0;
  plain.upper = 100;
  plain.axis = DataBarAxis::None;
  BarSpec rtl = plain;
  rtl.direction = DataBarDirection::RightToLeft;
  BarSpec axis = plain;
  axis.axis = DataBarAxis::Automatic;
  axis.lower = -50;
  axis.upper = 50;
  axis.longest = 1.0;
  BarSpec auto_pos = axis;
  // Both bounds are now above 0, so the automatic axis is not drawn and the bar starts at the
  // edge.
  auto_pos.lower = 10;
  BarSpec mid = plain;
  mid.axis = DataBarAxis::Midpoint;
  mid.longest = 1.0;
  BarSpec axis_rtl = axis;
  axis_rtl.direction = DataBarDirection::RightToLeft;
  // Positions are fractions of the cell's width. Without an axis the length runs from 0.1 to 0.9:
  // 50 of 100 gives 0.1 + 0.8 * 0.5 = 0.5, and values beyond the bounds stop at the ends. With the
  // axis at 0.5, 25 of 50 fills half of the right side, up to 0.75. Right to left mirrors this to
  // 0.25 to 0.5. "Negative" follows the value's sign: -20 is negative though no axis is drawn.
  const struct {
    const char* desc;
    const BarSpec& spec;
    double x, from, to;
    std::optional<double> axis;
    bool negative;
  } cases[] = {
      {"50", plain, 50, 0, 0.5, std::nullopt, false},
      {"0", plain, 0, 0, 0.1, std::nullopt, false},
      {"below", plain, -20, 0, 0.1, std::nullopt, true},
      {"100", plain, 100, 0, 0.9, std::nullopt, false},
      {"above", plain, 300, 0, 0.9, std::nullopt, false},
      {"rtl", rtl, 50, 0.5, 1.0, std::nullopt, false},
      {"axis +", axis, 25, 0.5, 0.75, 0.5, false},
      {"axis -", axis, -25, 0.25, 0.5, 0.5, true},
      {"auto positive", auto_pos, 30, 0, 0.1 + 0.9 * 0.5, std::nullopt, false},
      {"midpoint", mid, 50, 0.5, 0.75, 0.5, false},
      {"axis rtl +", axis_rtl, 25, 0.25, 0.5, 0.5, false},
  };
  for (const auto& c : cases) {
    const DataBarDraw d = c.spec.draw(c.x);
    EXPECT_DOUBLE_EQ(d.from, c.from) << c.desc;
    EXPECT_DOUBLE_EQ(d.to, c.to) << c.desc;
    EXPECT_EQ(d.axis, c.axis) << c.desc;
    EXPECT_EQ(d.negative, c.negative) << c.desc;
    // The axis colour is given exactly when there is an axis to paint.
    EXPECT_EQ(d.axis_color.has_value(), c.axis.has_value()) << c.desc;
  }
  const DataBarDraw neg = axis.draw(-25);
  // The spec names no colour for negative bars or for the axis, so these are the defaults; the
  // bar's own colour (1, 2, 3) is not used for a value below 0.
  EXPECT_EQ(neg.color, Color::rgb(255, 0, 0));
  EXPECT_EQ(neg.axis_color, Color::rgb(0, 0, 0));
  // Bounds that are not numbers never give a position that is not one.
  BarSpec nan = plain;
  // NaN fails every comparison, so limiting a length by comparing alone can let it through.
  nan.lower = nan.upper = std::numeric_limits<double>::quiet_NaN();
  const DataBarDraw n = nan.draw(5);
  EXPECT_TRUE(std::isfinite(n.from) && std::isfinite(n.to));
  // JSON has no way to write NaN, so the written text is also searched for a null in place of a
  // number.
  EXPECT_EQ(codec::json::write(n)->find("null"), std::string::npos);
}

TEST(CfDraw, ScaleColours) {
  Workbook wb;
  const Evaluator ev(wb, kSheet);
  // At 50 each channel is 127.5, which is rounded up to 128.
  const std::vector<std::pair<double, Color>> two{{0, Color::rgb(255, 0, 0)}, {100, Color::rgb(0, 255, 0)}};
  const Color theme = Color::theme(core_model::ThemeColorSlot::Accent1, 0.0);
  const std::vector<std::pair<double, Color>> themed{{0, theme}, {10, Color::rgb(255, 255, 255)}};
  // With three points the two around the value are used: 75 lies halfway between the second and
  // third, so (100, 100, 100) and (200, 0, 0) give (150, 50, 50). A value that meets a point gets
  // that point's colour.
  const std::vector<std::pair<double, Color>> three{
      {0, Color::rgb(0, 0, 0)}, {50, Color::rgb(100, 100, 100)}, {100, Color::rgb(200, 0, 0)}};
  // Beyond the ends the end colour holds. Exactly on a theme point the theme colour comes back as
  // it is, not turned into RGB.
  const struct {
    const std::vector<std::pair<double, Color>>& points;
    double x;
    Color want;
  } cases[] = {
      {two, 50, Color::rgb(128, 128, 0)},  {two, 0, Color::rgb(255, 0, 0)},   {two, -5, Color::rgb(255, 0, 0)},
      {two, 100, Color::rgb(0, 255, 0)},   {two, 500, Color::rgb(0, 255, 0)}, {themed, 0, theme},
      {three, 50, Color::rgb(100, 100, 100)}, {three, 75, Color::rgb(150, 50, 50)},
      {three, 25, Color::rgb(50, 50, 50)},
  };
  for (const auto& c : cases) EXPECT_EQ(ev.scale_color(c.points, c.x), c.want) << c.x;
  // Between the ends a theme point is resolved against the default scheme
  // (accent1 4472C4).
  EXPECT_EQ(ev.scale_color(themed, 5), Color::rgb(0xA2, 0xB9, 0xE2));
}

TEST(CfApply, IconsWithGreater) {
  Workbook wb;
  column(wb, {"33", "32.9", "67", "100", "0"});
  cf_kind::IconSet icons{IconSetKind::Arrows3, {num("0"), num("33"), num("67")}, false, true, {}};
  // The rule list is replaced at each call, so the runs do not add up. The icons come back in row
  // order, and 9, which is no icon of a set of three, would mark a cell without one.
  auto icons_of = [&](const cf_kind::IconSet& k) {
    EXPECT_TRUE(wb.set_cf_rules(kSheet, {rule_of(k)}));
    std::vector<int> out;
    for (const auto& [cell, r] : wb.effective_cf(RangeRef(kSheet, 0, 0, 4, 0))) {
      EXPECT_EQ(r.icon_set, k.set);
      out.push_back(r.icon.value_or(9));
    }
    return out;
  };
  // The icon is that of the last threshold reached: 33 meets the second exactly and gets 1, while
  // 32.9 falls short and gets 0.
  EXPECT_EQ(icons_of(icons), (std::vector<int>{1, 0, 2, 2, 0}));
  // With the flag on the second threshold the value must be above it, so 33 itself drops to icon
  // 0. The third is unflagged, and 67 still reaches it.
  icons.greater = {false, true, false};
  EXPECT_EQ(icons_of(icons), (std::vector<int>{0, 0, 2, 2, 0}));
  icons.greater = {};
  // Reversing turns icon i into 2 - i after the thresholds are tested. 33 keeps the middle icon,
  // and the highest values get icon 0.
  icons.reverse = true;
  EXPECT_EQ(icons_of(icons), (std::vector<int>{1, 2, 0, 0, 2}));
}

TEST(CfApply, OperandCounts) {
  // The list's check refuses these; the per-cell stage still answers.
  Workbook wb;
  column(wb, {"5"});
  const Evaluator ev(wb, kSheet);
  auto applies = [&](CompareOp op, std::vector<std::string> texts) {
    // The prepared rule is filled by hand, past both the rule list's check and prepare(), so
    // operand counts that those would not produce can reach apply().
    Prepared p;
    Prepared::Comparison c;
    c.op = op;
    for (const std::string& t : texts) c.operands.push_back(*rules::parse_formula(t));
    p.form = std::move(c);
    CfResult r;
    return ev.apply(p, rule_of(cf_kind::CellIs{}), 0, 0, CellCoord{kSheet, 0, 0}, r);
  };
  EXPECT_FALSE(applies(CompareOp::Between, {"1"}));
  EXPECT_FALSE(applies(CompareOp::Equal, {}));
  // All three operands equal the cell's 5 and the rule still does not match: it is the count that
  // decides.
  EXPECT_FALSE(applies(CompareOp::Equal, {"5", "5", "5"}));
  EXPECT_TRUE(applies(CompareOp::GreaterThan, {"1", "99"}));  // the second is not used
  EXPECT_TRUE(applies(CompareOp::Between, {"9", "1"}));
}

// Adds the format and the stop flag to rule_of. The default range is shorter here, rows 1 to 10 of
// column A.
CfRule formatting(CfKind kind, DxfStyle dxf, std::vector<CellRect> ranges = {{0, 0, 9, 0}}, bool stop = false) {
  CfRule r = rule_of(std::move(kind), std::move(ranges));
  r.dxf = std::move(dxf);
  r.stop_if_true = stop;
  return r;
}

DxfStyle fill(Color c) {
  DxfStyle d;
  d.fill = c;
  return d;
}

TEST(CfRequest, FormatsMergeInListOrderAndStop) {
  Workbook wb;
  column(wb, {"5"});
  DxfStyle blue_bold = fill(Color::rgb(0, 0, 255));
  blue_bold.bold = true;
  const CfKind any = cf_kind::Expression{"TRUE"};
  // Without the stop, the first rule fills red and the second finds the fill taken but adds its
  // bold. With the stop, the second is not reached, and bold stays unset, which is not the same as
  // false.
  for (bool stop : {false, true}) {
    ASSERT_TRUE(wb.set_cf_rules(kSheet, {formatting(any, fill(Color::rgb(255, 0, 0)), {{0, 0, 0, 0}}, stop),
                                         formatting(any, blue_bold, {{0, 0, 0, 0}})}));
    const auto out = wb.effective_cf(RangeRef(kSheet, 0, 0, 0, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].second.dxf->fill, Color::rgb(255, 0, 0));
    EXPECT_EQ(out[0].second.dxf->bold, stop ? std::nullopt : std::optional<bool>(true));
  }
  // A matching rule without a format stops later rules and adds nothing.
  CfRule bare = rule_of(any, {{0, 0, 0, 0}});
  // The rule matches and has no format, so the cell ends up with nothing to show and is left out
  // of the result entirely.
  bare.stop_if_true = true;
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {bare, formatting(any, blue_bold, {{0, 0, 0, 0}})}));
  EXPECT_TRUE(wb.effective_cf(RangeRef(kSheet, 0, 0, 0, 0)).empty());
  // Two scales: the first gives the colour; a bar and icons both draw and
  // either's hidden value hides it.
  cf_kind::ColorScale red{{ColorPoint{CfValue{CfValue::Min{}}, Color::rgb(255, 0, 0)},
                           ColorPoint{CfValue{CfValue::Max{}}, Color::rgb(255, 0, 0)}}};
  // Both ends of each scale have the same colour. The single cell is lowest and highest at once,
  // and its colour is plain whichever end it is taken for.
  cf_kind::ColorScale green{{ColorPoint{CfValue{CfValue::Min{}}, Color::rgb(0, 255, 0)},
                             ColorPoint{CfValue{CfValue::Max{}}, Color::rgb(0, 255, 0)}}};
  cf_kind::DataBar bar;
  bar.min = CfValue{CfValue::Min{}};
  bar.max = CfValue{CfValue::Max{}};
  // The second false turns off the shown value for the icons. The bar leaves its setting alone, so
  // the hidden value below comes from the icons. 5 passes all three thresholds, hence icon 2.
  cf_kind::IconSet icons{IconSetKind::Flags3, {num("0"), num("1"), num("2")}, false, false, {}};
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {rule_of(red), rule_of(green), rule_of(bar), rule_of(icons)}));
  const auto out = wb.effective_cf(RangeRef(kSheet, 0, 0, 0, 0));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].second.color, Color::rgb(255, 0, 0));
  EXPECT_TRUE(out[0].second.bar);
  EXPECT_EQ(out[0].second.icon, 2);
  EXPECT_TRUE(out[0].second.hide_value);
}

TEST(CfRequest, KindsOverCells) {
  Workbook wb;
  // A1..A8: number, text, boolean, error, blank text, empty (row 5), 1.5, date.
  column(wb, {"1", "Apple pie", "TRUE", "=1/0", "'  ", "", "1.5", "45657"});
  put(wb, 9, 0, "x");  // the used range ends in row 10
  const DxfStyle d = fill(Color::rgb(9, 9, 9));
  // The rule covers the whole column while the request stops at row 15, five rows past the used
  // range. The rows returned show which kinds also match empty cells beyond it.
  auto rows = [&](CfKind kind) {
    EXPECT_TRUE(wb.set_cf_rules(kSheet, {formatting(std::move(kind), d, {{0, 0, 1048575, 0}})}));
    std::vector<std::uint32_t> out;
    for (const auto& [cell, r] : wb.effective_cf(RangeRef(kSheet, 0, 0, 14, 0))) out.push_back(cell.row);
    return out;
  };
  using V = std::vector<std::uint32_t>;
  // Text rules ignore case and also look at the texts of values that are not texts: "ru" is found
  // in the boolean TRUE, and "1" begins both 1 and 1.5.
  EXPECT_EQ(rows(cf_kind::ContainsText{"PIE"}), (V{1}));
  EXPECT_EQ(rows(cf_kind::ContainsText{"ru"}), (V{2}));
  EXPECT_EQ(rows(cf_kind::ContainsText{"1.5"}), (V{6}));
  EXPECT_EQ(rows(cf_kind::BeginsWith{"1"}), (V{0, 6}));
  EXPECT_EQ(rows(cf_kind::EndsWith{"E"}), (V{1, 2}));
  // An empty text matches every cell without an error, empty ones too, past
  // the used range; not contains with an empty text matches only errors.
  EXPECT_EQ(rows(cf_kind::ContainsText{""}), (V{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(rows(cf_kind::NotContainsText{""}), (V{3}));
  EXPECT_EQ(rows(cf_kind::ContainsBlanks{}), (V{4, 5, 8, 10, 11, 12, 13, 14}));
  // The error in row 3 is in neither this list nor the one before, so the two kinds are not exact
  // opposites. The text made of spaces counts as blank.
  EXPECT_EQ(rows(cf_kind::NotContainsBlanks{}), (V{0, 1, 2, 6, 7, 9}));
  EXPECT_EQ(rows(cf_kind::ContainsErrors{}), (V{3}));
  // Not an error: cut at the used range (rows 1 to 10).
  EXPECT_EQ(rows(cf_kind::NotContainsErrors{}), (V{0, 1, 2, 4, 5, 6, 7, 8, 9}));
  // Equal to 0 matches empty cells, wherever the request reaches.
  EXPECT_EQ(rows(cf_kind::CellIs{CompareOp::Equal, {"0"}}), (V{5, 8, 10, 11, 12, 13, 14}));
  // Texts and booleans order after numbers; an empty cell is 0.
  EXPECT_EQ(rows(cf_kind::CellIs{CompareOp::GreaterThan, {"$A$1"}}), (V{1, 2, 4, 6, 7, 9}));
  // The bounds come in reverse order. 1 and the empty cells, taken as 0, lie between them; 1.5
  // does not.
  EXPECT_EQ(rows(cf_kind::CellIs{CompareOp::Between, {"1.2", "0"}}), (V{0, 5, 8, 10, 11, 12, 13, 14}));
  // Relative references move with the cell: A(n) > A(n+1).
  EXPECT_EQ(rows(cf_kind::Expression{"ISNUMBER(A1)"}), (V{0, 6, 7}));
  // Empty cells have no key and are not unique values; the error has one and is.
  EXPECT_EQ(rows(cf_kind::UniqueValues{}), (V{0, 1, 2, 3, 4, 6, 7, 9}));
  ASSERT_TRUE(wb.engine.sheet_name(kSheet));
  // The clock is fixed at noon of day 45657, the date in the eighth row; the time of day must not
  // keep it from being today. The clock is shared with the code under test, so it is put back
  // right after the check, or later tests would see this day too.
  engine_formula::eval::default_clock().set([] { return 45657.5; });
  EXPECT_EQ(rows(cf_kind::TimePeriod{TimePeriod::Today}), (V{7}));
  engine_formula::eval::default_clock().set({});
  // A sheet past the workbook's gives nothing.
  EXPECT_TRUE(wb.effective_cf(RangeRef(SheetId{5}, 0, 0, 9, 9)).empty());
}

TEST(CfRequest, DisplayUnderTheFormatsNumberFormat) {
  Workbook wb;
  column(wb, {"0.25", "", "x"});
  DxfStyle pct;
  pct.number_format = "0.0%";
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {formatting(cf_kind::NotContainsErrors{}, pct)}));
  const auto out = wb.effective_cf(RangeRef(kSheet, 0, 0, 2, 0));
  // The empty cell is in the result because the rule matches it and carries a format; only its
  // display is missing.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].second.display, "25.0%");
  EXPECT_EQ(out[1].second.display, std::nullopt);  // empty cell
  EXPECT_EQ(out[2].second.display, "x");
}

TEST(CfRequest, DenseAndHashedSlotsAgree) {
  // A request past the dense limit gives the same cells as smaller ones.
  Workbook wb;
  put(wb, 3, 2, "4");
  put(wb, 2000, 300, "7");
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {formatting(cf_kind::NotContainsBlanks{}, fill(Color::rgb(1, 1, 1)),
                                                  {{0, 0, 1048575, 16383}})}));
  // The request is the whole grid, 2^34 cells, far too many for a slot each. The two matches still
  // come back in row order.
  const auto big = wb.effective_cf(RangeRef(kSheet, 0, 0, 1048575, 16383));
  ASSERT_EQ(big.size(), 2u);
  EXPECT_EQ(big[0].first, (CellCoord{kSheet, 3, 2}));
  EXPECT_EQ(big[1].first, (CellCoord{kSheet, 2000, 300}));
  EXPECT_EQ(wb.effective_cf(RangeRef(kSheet, 0, 0, 10, 10)).size(), 1u);
}

// What the rules gather from their cells is kept between requests; after any
// edit a request gives what a preparation from nothing gives. The edits
// reach cells of the rules (constants, and formulas whose values follow
// other cells), a threshold's precedent, cells outside every rule and past
// the used range, and shapes; rules are tall (kept by columns) and wide
// (kept by rows); requests cover a part or all of them.
TEST(CfRequest, KeptRuleCellsGiveTheResultsOfAFreshPreparation) {
  // The tall rule covers 40 rows by 3 columns, the wide one 2 rows by 12 columns, and the third
  // has two rectangles apart from each other.
  const std::vector<CellRect> tall = {{0, 0, 39, 2}}, wide = {{0, 0, 1, 11}}, both = {{0, 0, 39, 2}, {5, 4, 9, 11}};
  cf_kind::DataBar bar;
  bar.min = CfValue{CfValue::Min{}};
  bar.max = CfValue{CfValue::Percentile{"90"}};
  // The middle point's percentile is a formula reading N1, a cell outside every rule. Changing it
  // must move the colours although no cell of the rule has changed. The last icon threshold reads
  // N2 in the same way.
  const cf_kind::ColorScale scale{{ColorPoint{CfValue{CfValue::Min{}}, Color::rgb(255, 0, 0)},
                                   ColorPoint{CfValue{CfValue::Percentile{"$N$1"}}, Color::rgb(255, 255, 0)},
                                   ColorPoint{CfValue{CfValue::Max{}}, Color::rgb(0, 255, 0)}}};
  const cf_kind::IconSet icons{IconSetKind::Arrows3, {num("0"), CfValue{CfValue::Percent{"33"}}, num("$N$2")}, false,
                               true, {}};
  const std::vector<CfRule> rules = {
      formatting(cf_kind::Top10{3, false, false}, fill(Color::rgb(1, 0, 0)), tall),
      formatting(cf_kind::Top10{20, true, true}, fill(Color::rgb(2, 0, 0)), wide),
      formatting(cf_kind::AboveAverage{true, false, 1}, fill(Color::rgb(3, 0, 0)), both),
      formatting(cf_kind::AboveAverage{false, true, std::nullopt}, fill(Color::rgb(4, 0, 0)), wide),
      formatting(cf_kind::DuplicateValues{}, fill(Color::rgb(5, 0, 0)), tall),
      formatting(cf_kind::UniqueValues{}, fill(Color::rgb(6, 0, 0)), both),
      rule_of(scale, tall),
      rule_of(bar, both),
      rule_of(icons, wide),
  };
  // The first request reaches beyond all the rules, the second cuts into them, and the third is
  // one column at the foot of the tall one.
  const RangeRef requests[] = {RangeRef(kSheet, 0, 0, 45, 13), RangeRef(kSheet, 3, 1, 8, 5),
                               RangeRef(kSheet, 30, 0, 39, 0)};
  // The repeats, the two cases of abc and both zeros give the duplicate and unique rules something
  // to count; the formulas make cells change without being edited themselves.
  const std::string_view texts[] = {"1", "2", "2", "7.5", "-3", "0", "=-0", "abc", "ABC", "TRUE", "=NA()", "",
                                    "=A1*2", "=B2+1", "=SUM(A1:A3)", "=N1"};
  std::mt19937 rng(5);
  Workbook wb;
  for (std::uint32_t r = 0; r < 40; ++r) {
    for (std::uint32_t c = 0; c < 12; ++c) put(wb, r, c, std::to_string((r * 7 + c * 3) % 11));
  }
  put(wb, 0, 13, "40");
  put(wb, 1, 13, "6");
  ASSERT_TRUE(wb.set_cf_rules(kSheet, rules));
  for (int step = 0; step < 300; ++step) {
    // Six of the twenty draws are the special edits below; the other fourteen type into a cell.
    const unsigned op = rng() % 20;
    if (op == 0) {
      ASSERT_TRUE(wb.insert_rows(kSheet, rng() % 40, 1 + rng() % 2));
    } else if (op == 1) {
      ASSERT_TRUE(wb.delete_rows(kSheet, rng() % 40, 1));
    } else if (op == 2) {
      // Inserted and deleted rows shift the rules' ranges. Setting the list again brings them back
      // to where the edits fall.
      ASSERT_TRUE(wb.set_cf_rules(kSheet, rules));
    } else if (op == 3) {
      put(wb, rng() % 2, 13, std::to_string(rng() % 101));  // a threshold's precedent
    } else if (op == 4) {
      put(wb, 40 + rng() % 20, rng() % 20, "5");  // outside the rules, the used range grows
    } else if (op == 5) {
      ASSERT_TRUE(wb.clear(CellCoord{kSheet, rng() % 60, rng() % 20}));
    } else {
      // The rows and columns drawn go a little past the edges of the rules, so cells just outside
      // are edited too.
      put(wb, rng() % 42, rng() % 13, texts[rng() % std::size(texts)]);
    }
    for (const RangeRef& request : requests) {
      // The order counts: the kept answer has to be taken before the next line drops what it was
      // built from. The fresh answer then comes from the cells alone.
      const auto kept = wb.effective_cf(request);
      forget_kept_rule_cells();
      const auto fresh = wb.effective_cf(request);
      ASSERT_EQ(kept, fresh) << "step " << step << " op " << op;
      // Asked again, from what the fresh request kept.
      ASSERT_EQ(wb.effective_cf(request), fresh) << "step " << step;
    }
  }
}

// One edit after another under every rule kind that gathers its cells, over
// enough cells that ranks are found by selection as well as near the ends:
// each screen painted from what was kept and brought along equals one from
// a fresh gathering.
TEST(CfRequest, EditsUnderLargeRulesGiveTheResultsOfAFreshGathering) {
  // The tall rule has 1800 cells and the wide one 900, with rows between them that belong to
  // neither.
  const std::vector<CellRect> tall = {{0, 0, 599, 2}}, wide = {{700, 0, 702, 299}};
  const cf_kind::ColorScale scale{{ColorPoint{CfValue{CfValue::Min{}}, Color::rgb(255, 0, 0)},
                                   ColorPoint{CfValue{CfValue::Percentile{"50"}}, Color::rgb(255, 255, 0)},
                                   ColorPoint{CfValue{CfValue::Max{}}, Color::rgb(0, 255, 0)}}};
  cf_kind::DataBar bar;
  bar.min = CfValue{CfValue::Percentile{"10"}};
  bar.max = CfValue{CfValue::Max{}};
  const cf_kind::IconSet icons{IconSetKind::Arrows3, {num("0"), CfValue{CfValue::Percentile{"33"}},
                                                      CfValue{CfValue::Percentile{"67"}}}, false, true, {}};
  // Each rule is run alone in its own workbook, so a failure names the kind that caused it.
  const std::vector<std::pair<std::string, CfRule>> rules = {
      {"colour scale", rule_of(scale, tall)},
      {"data bar", rule_of(bar, wide)},
      {"icon set", rule_of(icons, tall)},
      {"top 10", formatting(cf_kind::Top10{10, false, false}, fill(Color::rgb(1, 0, 0)), tall)},
      {"bottom 40%", formatting(cf_kind::Top10{40, true, true}, fill(Color::rgb(2, 0, 0)), wide)},
      {"above average", formatting(cf_kind::AboveAverage{}, fill(Color::rgb(3, 0, 0)), tall)},
      {"1 sigma below", formatting(cf_kind::AboveAverage{false, true, 1}, fill(Color::rgb(4, 0, 0)), wide)},
      {"duplicates", formatting(cf_kind::DuplicateValues{}, fill(Color::rgb(5, 0, 0)), tall)},
      {"unique", formatting(cf_kind::UniqueValues{}, fill(Color::rgb(6, 0, 0)), wide)},
  };
  using Edit = std::function<void(Workbook&)>;
  // The returned edit runs later, so it keeps copies of the row, the column and the text.
  auto input = [](std::uint32_t row, std::uint32_t col, std::string text) -> Edit {
    return [=](Workbook& wb) { put(wb, row, col, text); };
  };
  // The edits build on each other and must stay in this order: the lowest number is taken back
  // from the cell that just received it, and the number over text lands on the cell that was just
  // given text.
  const std::pair<std::string, Edit> edits[] = {
      {"a number inside", input(10, 0, "123.5")},
      {"the same number again", input(10, 0, "123.5")},
      {"the lowest", input(300, 1, "-1000")},
      {"the highest", input(301, 2, "1000")},
      {"the lowest taken back", input(300, 1, "7")},
      {"-0 over +0", input(5, 0, "=-0")},
      {"text over a number", input(20, 1, "abc")},
      {"the same text in capitals", input(21, 1, "ABC")},
      {"a number over text", input(20, 1, "42")},
      {"a number into an empty cell", input(599, 2, "3")},
      {"a cell cleared", [](Workbook& wb) { ASSERT_TRUE(wb.clear(CellCoord{kSheet, 40, 0})); }},
      {"an error", input(41, 0, "=NA()")},
      {"a formula's precedent", input(800, 5, "77")},
      {"outside, in a rule's column", input(650, 0, "5")},
      {"outside, in a rule's row", input(701, 310, "5")},
      {"in a wide rule", input(701, 4, "-2.25")},
      {"many cells",
       [](Workbook& wb) {
         for (std::uint32_t r = 100; r < 160; ++r) put(wb, r, 2, std::to_string(r % 7));
       }},
      {"rows inserted", [](Workbook& wb) { ASSERT_TRUE(wb.insert_rows(kSheet, 50, 2)); }},
      {"an edit after the insertion", input(60, 0, "9999")},
  };
  // Screens of 64 rows by 32 columns: the top of the tall rule, its end with the rows after it,
  // and the wide rule, which runs on past the right edge. Ranks still depend on the cells not
  // shown.
  const RangeRef screens[] = {RangeRef(kSheet, 0, 0, 63, 31), RangeRef(kSheet, 560, 0, 623, 31),
                              RangeRef(kSheet, 690, 0, 753, 31)};
  for (const auto& [name, rule] : rules) {
    Workbook wb;
    for (std::uint32_t r = 0; r < 600; ++r) {
      for (std::uint32_t c = 0; c < 3; ++c) {
        // Numbers from -250 to 250 in 1800 cells, so some must repeat. The cells skipped stay
        // empty, and gathering has to pass over them.
        if ((r * 3 + c) % 97 != 0) put(wb, r, c, std::to_string((r * 37 + c * 11) % 501 - 250));
      }
    }
    for (std::uint32_t c = 0; c < 300; ++c) {
      for (std::uint32_t r = 700; r < 703; ++r) put(wb, r, c, std::to_string((r * 13 + c * 29) % 83));
    }
    // F801 is filled two lines below. The edit of that cell to 77 changes this one from 6 to 154
    // and the one in the wide rule from -47 to 27, though neither is typed into.
    put(wb, 12, 1, "=F801*2");  // follows a cell outside the rules
    put(wb, 702, 7, "=F801-50");
    put(wb, 800, 5, "3");
    ASSERT_TRUE(wb.set_cf_rules(kSheet, {rule}));
    // Painting once before the first edit gives it something kept to be brought along; without
    // this the first comparison would be between two fresh gatherings.
    for (const RangeRef& screen : screens) (void)wb.effective_cf(screen);
    for (const auto& [edit_name, edit] : edits) {
      edit(wb);
      std::vector<std::vector<std::pair<CellCoord, CfResult>>> kept;
      // All three screens are painted before anything is forgotten, since forgetting after the
      // first would turn the other two into fresh ones.
      for (const RangeRef& screen : screens) kept.push_back(wb.effective_cf(screen));
      // The fresh screens keep what they gathered for the next edit.
      forget_kept_rule_cells();
      for (std::size_t i = 0; i < std::size(screens); ++i) {
        ASSERT_EQ(kept[i], wb.effective_cf(screens[i])) << name << ", " << edit_name << ", screen from row "
                                                        << screens[i].r0 + 1;
      }
    }
  }
}

TEST(CfJson, ResultsAndBars) {
  CfResult r;
  // Fields that are not set are left out, so a result with nothing in it is an empty object.
  EXPECT_EQ(*codec::json::write(r), "{}");
  DataBarDraw bar;
  bar.from = 0;
  bar.to = 0.5;
  bar.color = Color::rgb(0x63, 0x8E, 0xC6);
  bar.gradient = true;
  // A bar that is not negative and has no axis or border writes none of those keys, while the
  // start of 0.0 is written although it is zero.
  EXPECT_EQ(*codec::json::write(bar), R"({"from":0.0,"to":0.5,"color":{"kind":"rgb","value":"638EC6"},"gradient":true})");
  bar.negative = true;
  bar.axis = 0.25;
  bar.axis_color = Color::rgb(0, 0, 0);
  bar.border = Color::rgb(1, 2, 3);
  // The bar is copied into the result here, so its fields have to be set before this line.
  r.bar = bar;
  r.icon = 2;
  r.icon_set = IconSetKind::TrafficLights3;
  r.hide_value = true;
  r.display = "5%";
  r.dxf = DxfStyle{};
  r.dxf->bold = true;
  r.color = Color::rgb(255, 0, 0);
  // The whole text is compared, so the order of the keys is fixed too. It does not follow the
  // order of the assignments above: negative and axis stand before the colour, and the axis colour
  // comes last in the bar.
  EXPECT_EQ(*codec::json::write(r),
            R"({"dxf":{"bold":true},"bar":{"from":0.0,"to":0.5,"negative":true,"axis":0.25,)"
            R"("color":{"kind":"rgb","value":"638EC6"},"gradient":true,"border":{"kind":"rgb","value":"010203"},)"
            R"("axisColor":{"kind":"rgb","value":"000000"}},"color":{"kind":"rgb","value":"FF0000"},"icon":2,)"
            R"("iconSet":"3TrafficLights1","hideValue":true,"display":"5%"})");
}

}  // namespace
}  // namespace model_sheet
