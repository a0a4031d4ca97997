// The walks over a chart's references: one chart that fills every reference
// slot (and every slot that must not be listed) gives its formulas in the
// fixed order, and a write through each visited text changes that member
// alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_model/chart/chart.h"

namespace core_model::chart {
namespace {

// Checks that walking a chart visits its cell references completely, in one stable order, and with
// write access to the real members. The main fixture fills the slots with texts that name their
// own position, so a wrong order or a stray entry shows up in the failure message itself. The
// read-only list from formulas() serves as the yardstick: the writing walk and the two-callback
// walk are both compared with it, position by position. A new reference slot in the chart
// therefore needs a place in the fixture and in the expected list.
ChartTitle ref_title(std::string f) {
  ChartTitle t;
  t.text = TextSource::ref(std::move(f), "cached");
  return t;
}

// Either side may be absent, which lets the fixture check that a missing plus is skipped without
// hiding the minus that follows it.
ErrorBars custom(std::optional<DataRef> plus, std::optional<DataRef> minus) {
  ErrorBars e;
  e.amount = ErrorAmount{ErrorAmount::Custom{std::move(plus), std::move(minus)}};
  return e;
}

// Every slot holds a reference named after it; the slots that are never
// listed hold references too ("never…").
Chart full_chart() {
  Chart c;
  c.title = ref_title("title");
  c.axes.cat.title = ref_title("cat title");
  c.axes.val.title = ref_title("val title");
  // The second value axis is optional and has to be created before its title can be set through
  // the arrow.
  c.axes.second_val = Axis{};
  c.axes.second_val->title = ref_title("second title");
  // This reference carries a cached value, so the undo check in EachWriteChangesItsMemberAlone
  // would notice a walk that dropped or altered caches.
  c.categories = DataRef::ref("categories", std::vector<ChartValue>{ChartValue::number(1)});
  c.data_labels.range = DataRef::ref("never: chart labels");
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    Series s;
    s.name = TextSource::ref("s" + n + " name");
    s.values = DataRef::ref("s" + n + " values");
    s.categories = DataRef::ref("s" + n + " categories");
    s.error_bars.push_back(custom(DataRef::ref("s" + n + " plus"), DataRef::ref("s" + n + " minus")));
    // A fixed amount between two custom ones holds no reference. The walk must pass over it and
    // still reach the third entry.
    ErrorBars fixed;
    fixed.amount = ErrorAmount::fixed(2);
    s.error_bars.push_back(fixed);
    s.error_bars.push_back(custom(std::nullopt, DataRef::ref("s" + n + " minus only")));
    s.data_labels = DataLabels{};
    s.data_labels->range = DataRef::ref("s" + n + " labels");
    s.trendline = Trendline{};
    c.series.push_back(std::move(s));
  }
  return c;
}

TEST(ChartFormulas, EverySlotInOrder) {
  // Five chart-level entries come first, then seven for each of the two series, 19 in all. Within
  // a series the error bars stand between the categories and the labels.
  const std::vector<std::string_view> expected = {
      "title",      "cat title",     "val title",      "second title",  "categories",
      "s1 name",    "s1 values",     "s1 categories",  "s1 plus",       "s1 minus",
      "s1 minus only", "s1 labels",  "s2 name",        "s2 values",     "s2 categories",
      "s2 plus",    "s2 minus",      "s2 minus only",  "s2 labels"};
  // The list holds views, and the chart here is a temporary. It lives until the end of the full
  // expression, which includes the comparison, so the views must not be kept beyond this
  // statement.
  EXPECT_EQ(full_chart().formulas(), expected);
}

TEST(ChartFormulas, LiteralsAndAbsentMembersAreNotListed) {
  Chart c;
  c.title = ChartTitle{};
  c.title->text = TextSource::literal("T");
  Series s;
  s.name = TextSource::ref("name");
  s.values = DataRef::literal({ChartValue::number(1)});
  s.categories = DataRef::ref("cats");
  ErrorBars err;
  err.amount = ErrorAmount::std_err();
  s.error_bars.push_back(err);
  c.series.push_back(s);
  // The literal title, the literal values and the standard-error bars leave no placeholder behind,
  // so the two references end up next to each other.
  EXPECT_EQ(c.formulas(), (std::vector<std::string_view>{"name", "cats"}));
  EXPECT_TRUE(Chart{}.formulas().empty());
}

TEST(ChartFormulas, EachWriteChangesItsMemberAlone) {
  const Chart original = full_chart();
  const std::size_t n = original.formulas().size();
  for (std::size_t target = 0; target < n; ++target) {
    Chart c = original;
    std::size_t at = 0;
    // The counter must advance on every visit, not only on a match. With target 4, for example,
    // the first four calls move it from 0 to 4 and the fifth one writes to the categories.
    for_each_formula(c, [&](std::string& f) {
      if (at++ == target) f = "changed";
    });
    // Taken after the write, because assigning to a string can move its storage and leave earlier
    // views dangling.
    const std::vector<std::string_view> after = c.formulas();
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(after[i], i == target ? std::string_view("changed") : original.formulas()[i]) << target;
    // Undo the one write: the chart, caches included, is the original again.
    at = 0;
    const std::string was(original.formulas()[target]);
    for_each_formula(c, [&](std::string& f) {
      if (at++ == target) f = was;
    });
    // Comparing whole charts also catches a write that landed in a member the formula list does
    // not show.
    EXPECT_EQ(c, original) << target;
  }
}

TEST(ChartFormulas, VisitRefsSeesDataAndTextInTheSameOrder) {
  Chart c = full_chart();
  std::vector<std::string> seen;
  // std::get throws when the variant holds a literal, so these callbacks depend on full_chart
  // using references in every slot that is visited.
  visit_refs(
      c, [&](DataRef& d) { seen.push_back("d:" + std::get<DataRef::Ref>(d.value).formula); },
      [&](TextSource& t) { seen.push_back("t:" + std::get<TextSource::Ref>(t.value).formula); });
  // A fatal check, since the lines below index into the list and would read past its end if it
  // were short.
  ASSERT_EQ(seen.size(), c.formulas().size());
  EXPECT_EQ(seen[0], "t:title");
  EXPECT_EQ(seen[4], "d:categories");
  EXPECT_EQ(seen[5], "t:s1 name");
  EXPECT_EQ(seen[6], "d:s1 values");
  // Dropping the two-character prefix leaves the bare formula, so data and text references are
  // checked as one interleaved sequence and not as two separate lists.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].substr(2), c.formulas()[i]);
}

}  // namespace
}  // namespace core_model::chart
