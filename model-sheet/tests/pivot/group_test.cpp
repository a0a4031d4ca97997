// Number and date groupings: calendar fields, level counts, group item
// labels, the item a value falls in, column bounds, and hostile bounds.
#include "model_sheet/pivot/group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model_sheet/pivot/cache.h"

namespace model_sheet::pivot {
namespace {

using Number = GroupKind::Number;
using Date = GroupKind::Date;

// The tests build small one-column caches, turn a grouping into its list of items and check which
// item a value falls in. The list starts with an item for values below the start, then holds the
// ranges or calendar levels, then an item for values above the end, and last a blank item if the
// column has blanks. `level_count` gives the size of the middle part, `items_for` makes the list
// and `range_index` must agree with both. Auto bounds tie the grouping to the records, which
// `regroup` reads before it rebuilds the shared items.
Item num(double v) { return Item::number(v); }

std::vector<std::string> labels(const std::vector<Item>& items) {
  std::vector<std::string> out;
  // No format code is passed, so the texts compared are the ones the grouping itself produced.
  for (const Item& i : items) out.push_back(i.label(std::nullopt));
  return out;
}

// Each value becomes a record of one cell under the single field, which is why the tests pass
// field index 0.
PivotCache column(std::vector<Item> values) {
  PivotCache c;
  c.fields.emplace_back("F");
  std::vector<Record> rows;
  for (Item& v : values) rows.push_back({std::move(v)});
  c.records = std::move(rows);
  return c;
}

TEST(PivotGroup, CivilMatchesTheCalendar) {
  // Expected fields from Python's datetime (1899-12-30 plus the serial from
  // 1 March 1900 on, 1899-12-31 plus the serial before).
  struct Case {
    // Serial 60 is the 29 February 1900 that the calendar lacks, so the day count shifts by one
    // around it: 59 is 28 February and 61 is 1 March.
    double serial;
    group::Civil want;
  } cases[] = {
      {0, {1899, 12, 31, 0, 0, 0}},      {1, {1900, 1, 1, 0, 0, 0}},       {2, {1900, 1, 2, 0, 0, 0}},
      {31, {1900, 1, 31, 0, 0, 0}},      {32, {1900, 2, 1, 0, 0, 0}},      {59, {1900, 2, 28, 0, 0, 0}},
      {61, {1900, 3, 1, 0, 0, 0}},       {62, {1900, 3, 2, 0, 0, 0}},      {365, {1900, 12, 30, 0, 0, 0}},
      {366, {1900, 12, 31, 0, 0, 0}},    {367, {1901, 1, 1, 0, 0, 0}},     {1000, {1902, 9, 26, 0, 0, 0}},
      {36526, {2000, 1, 1, 0, 0, 0}},    {36891.5, {2000, 12, 31, 12, 0, 0}},
      {39448.999, {2008, 1, 1, 23, 58, 34}}, {44927.25, {2023, 1, 1, 6, 0, 0}},
      {45292, {2024, 1, 1, 0, 0, 0}},    {45351, {2024, 2, 29, 0, 0, 0}},  {45352, {2024, 3, 1, 0, 0, 0}},
      {45658.75, {2025, 1, 1, 18, 0, 0}}, {2958465, {9999, 12, 31, 0, 0, 0}},
      {100000.123456, {2173, 10, 14, 2, 57, 47}}, {50000.0000058, {2036, 11, 21, 0, 0, 1}},
      {73051, {2100, 1, 1, 0, 0, 0}},    {109574, {2199, 12, 31, 0, 0, 0}},
      {146097.5, {2299, 12, 30, 12, 0, 0}}, {25568.99999, {1969, 12, 31, 23, 59, 59}},
      // 29 February 1900 has no time of day; 23:59:59.6 rounds into the next day.
      {60, {1900, 2, 29, 0, 0, 0}},      {60.7, {1900, 2, 29, 0, 0, 0}},
      {45291.999995, {2024, 1, 1, 0, 0, 0}},
  };
  // Times are rounded to the nearest second: the .999 of 39448.999 is 86313.6 seconds, which
  // becomes 86314, or 23:58:34.
  for (const Case& c : cases) EXPECT_EQ(group::civil(c.serial), c.want) << c.serial;
}

// Serials out of range are held at the first or last day, with no time of day, and NaN goes to the
// first.
TEST(PivotGroup, CivilHoldsHostileSerials) {
  const double inf = std::numeric_limits<double>::infinity();
  const group::Civil first{1899, 12, 31, 0, 0, 0};
  const group::Civil last{9999, 12, 31, 0, 0, 0};
  EXPECT_EQ(group::civil(std::nan("")), first);
  EXPECT_EQ(group::civil(-1e300), first);
  EXPECT_EQ(group::civil(-inf), first);
  EXPECT_EQ(group::civil(1e300), last);
  EXPECT_EQ(group::civil(inf), last);
  // This value is just above the largest signed 64-bit integer, so it has to be limited before any
  // conversion to such an integer.
  EXPECT_EQ(group::civil(9.3e18), last);
}

// A range is added for the end value itself: from 0 to 100 by 10 there are 100 / 10 + 1 = 11
// ranges, and 100 falls in the eleventh. Whole-number ranges are labelled up to one below the next
// start, as in `0-9`; with fractions the label shows the next start, as in `0-0.25`.
TEST(PivotGroup, NumberItemsAndIndexes) {
  struct Case {
    const char* desc;
    Number kind;
    std::vector<std::string> labels;
    // Index 0 is the item below the start and the last index the one above the end. With 0 to 49
    // by 10, 49 gives 5 but 49.5 gives 6, although the fifth range would run on to 50.
    std::vector<std::pair<double, std::uint32_t>> at;
  } cases[] = {
      {"whole steps", {0, 49, 10}, {"<0", "0-9", "10-19", "20-29", "30-39", "40-49", ">49"},
       {{3, 1}, {49, 5}, {49.5, 6}, {-1, 0}, {0, 1}, {10, 2}}},
      {"fraction steps", {0, 1, 0.25}, {"<0", "0-0.25", "0.25-0.5", "0.5-0.75", "0.75-1", "1-1.25", ">1"},
       {{1, 5}, {0.3, 2}, {1.01, 6}}},
      {"end on a range start", {0, 100, 10}, {}, {{100, 11}, {99.9, 10}}},
      {"start above end", {5, 1, 1}, {"<5", "5-5", ">1"}, {{3, 0}}},
      {"zero interval", {0, 10, 0}, {"<0", "0--1", ">10"}, {{5, 1}, {11, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<Item> items = group::items_for(c.kind, column({num(1)}), 0);
    // A row without labels checks only the indexes.
    if (!c.labels.empty()) {
      EXPECT_EQ(labels(items), c.labels) << c.desc;
    }
    // The start is tested before the end: with start 5 and end 1, the value 3 lies outside both
    // and gets index 0.
    for (const auto& [v, want] : c.at) EXPECT_EQ(group::range_index(c.kind, num(v), items), want) << c.desc << " " << v;
  }
}

// Months, quarters and single days are calendar positions shared by all years, so March 2023 and
// March 2024 both give 3. Days have 366 places, with 29 February at 60, so 1 March is 61 in every
// year. A day interval of 7 makes running date ranges instead: 45292 to 45350 needs 58 / 7,
// rounded down, plus 1 = 9.
TEST(PivotGroup, DateItemsAndIndexes) {
  struct Case {
    const char* desc;
    Date kind;
    std::size_t count;  // items without "<" and ">"
    std::vector<std::pair<std::uint32_t, std::string>> labels;
    // The bounds are applied before the calendar level: 44999 is in 2023 like the start 45000, but
    // gets index 0. For hours, a time that rounds up to midnight lands in `12 AM`, and so does
    // 60.75, which has no time of day.
    std::vector<std::pair<double, std::uint32_t>> at;
  } cases[] = {
      {"months", {DateGroupBy::Months, 44000, 46000}, 12, {{0, "<6/18/2020"}, {3, "Mar"}, {13, ">12/9/2025"}},
       {{45000, 3}, {45353, 3}}},  // 15 March 2023, 2 March 2024
      {"quarters", {DateGroupBy::Quarters, 44000, 46000}, 4, {{1, "Qtr1"}, {4, "Qtr4"}}, {{45000, 1}, {45292 + 300, 4}}},
      {"days", {DateGroupBy::Days, 44000, 46000}, 366, {{1, "1-Jan"}, {60, "29-Feb"}, {61, "1-Mar"}, {366, "31-Dec"}},
       {{45351, 60}, {45352, 61}, {44986, 61}}},
      {"weeks", {DateGroupBy::Days, 45292, 45350, 7}, 9,
       {{1, "1/1/2024 - 1/7/2024"}, {2, "1/8/2024 - 1/14/2024"}}, {{45292, 1}, {45299, 2}, {45298.9, 1}}},
      {"hours", {DateGroupBy::Hours, 0, 50000}, 24, {{1, "12 AM"}, {2, "1 AM"}, {13, "12 PM"}, {24, "11 PM"}},
       {{45000, 1}, {45000.5208, 13}, {45000 + (86399.6 / 86400), 1}, {60.75, 1}}},
      {"minutes", {DateGroupBy::Minutes, 0, 50000}, 60, {{1, ":00"}, {60, ":59"}}, {{45000 + 61.0 / 1440, 2}}},
      {"seconds", {DateGroupBy::Seconds, 0, 50000}, 60, {{1, ":00"}}, {{45000 + 59.0 / 86400, 60}}},
      {"years", {DateGroupBy::Years, 45000, 45400}, 2, {{1, "2023"}, {2, "2024"}},
       {{44999, 0}, {45401, 3}, {45400, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<Item> items = group::items_for(c.kind, column({num(45000)}), 0);
    EXPECT_EQ(group::level_count(c.kind), c.count) << c.desc;
    // The loop below indexes into the items, so a wrong size has to stop the test here.
    ASSERT_EQ(items.size(), c.count + 2) << c.desc;
    for (const auto& [i, want] : c.labels) EXPECT_EQ(items[i].label(std::nullopt), want) << c.desc << " " << i;
    for (const auto& [v, want] : c.at) EXPECT_EQ(group::range_index(c.kind, num(v), items), want) << c.desc << " " << v;
  }
}

TEST(PivotGroup, BlankItemAndNonNumbers) {
  const Number kind{0, 9, 10};
  const std::vector<Item> items = group::items_for(kind, column({num(1), Item(), num(2)}), 0);
  // One range, the two outer items and one blank item, however many blanks the column holds.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[3].is_blank());
  EXPECT_EQ(group::range_index(kind, Item(), items), 3u);
  // Only numbers and blanks find an item; a boolean is not counted as 1 or 0.
  EXPECT_EQ(group::range_index(kind, Item::text("x"), items), kNoItem);
  EXPECT_EQ(group::range_index(kind, Item::boolean(true), items), kNoItem);
  EXPECT_EQ(group::range_index(kind, Item::error("#N/A"), items), kNoItem);
  EXPECT_EQ(group::range_index(GroupKind::Items{{0}}, num(1), items), kNoItem);
  // A short record counts as a blank; an items grouping makes only that item.
  PivotCache shortrec = column({num(1)});
  // The added record has no cells at all, so field 0 lies past its end.
  shortrec.records.edit().push_back({});
  EXPECT_EQ(group::items_for(GroupKind::Items{}, shortrec, 0), std::vector<Item>{Item()});
  // Without a blank item there, a blank value has none; nor has an index past the items.
  const std::vector<Item> few = {Item::text("<0")};
  EXPECT_EQ(group::range_index(kind, Item(), few), kNoItem);
  // The value 5 belongs at index 1, but this list has a single item, so the index must not be
  // handed out.
  EXPECT_EQ(group::range_index(kind, num(5), few), kNoItem);
}

// Bounds may come from a file, so the number of items must stay limited whatever they are. Spans
// that are too large stop at `kMaxRanges`, while NaN, infinite or reversed bounds and negative
// intervals fall back to one range.
TEST(PivotGroup, HostileBoundsStayBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    const char* desc;
    GroupKind kind;
    // The years row gives 8101 because dates are held between 1899 and 9999: 9999 - 1899 + 1.
    std::uint32_t count;
  } cases[] = {
      {"huge span", Number{-1e300, 1e300, 1}, group::kMaxRanges},
      {"overflowing span", Number{-1.7e308, 1.7e308, 1e-300}, group::kMaxRanges},
      {"tiny interval", Number{0, 1, 1e-300}, group::kMaxRanges},
      {"NaN start", Number{nan, 10, 1}, 1},
      {"NaN interval", Number{0, 10, nan}, 1},
      {"infinite end", Number{0, inf, 1}, 1},
      {"negative interval", Number{0, 10, -1}, 1},
      {"just under the u32 limit", Number{0, 4294967294.0, 1}, group::kMaxRanges},
      {"day ranges huge", Date{DateGroupBy::Days, -1e300, 1e300, 2}, group::kMaxRanges},
      {"day ranges NaN", Date{DateGroupBy::Days, nan, 100, 7}, 1},
      {"day ranges reversed", Date{DateGroupBy::Days, 100, 1, 7}, 1},
      {"day ranges u32 max interval", Date{DateGroupBy::Days, 0, 1e9, 4294967295u}, 1},
      {"years huge", Date{DateGroupBy::Years, -1e300, 1e300}, 8101},
      {"years NaN", Date{DateGroupBy::Years, nan, 1e5}, 1},
      {"years reversed", Date{DateGroupBy::Years, 45000, 1}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(group::level_count(c.kind), c.count) << c.desc;
    const std::vector<Item> items = group::items_for(c.kind, column({num(1)}), 0);
    // The column holds no blank, so just the two outer items are added to the level count.
    EXPECT_EQ(items.size(), std::size_t{group::level_count(c.kind)} + 2) << c.desc;
    for (double v : {-1e300, -1.0, 0.0, 0.5, 1e9, 1e300}) {
      const std::uint32_t i = group::range_index(c.kind, num(v), items);
      // Every number must get an index that exists in the list, even under bounds that make no
      // sense.
      EXPECT_TRUE(i < items.size()) << c.desc << " " << v;
    }
  }
}

TEST(PivotGroup, NumberBounds) {
  // The blank is skipped, leaving -2 and 7 as smallest and largest.
  auto ok = group::number_bounds(column({num(3), Item(), num(-2), num(7)}), 0);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (std::pair<double, double>{-2, 7}));
  struct Case {
    // One text or boolean is enough to refuse the column, even next to numbers; blanks alone, or
    // no records, give the other message.
    std::vector<Item> values;
    const char* message;
  } cases[] = {
      {{num(1), Item::text("x")}, "invalid pivot table: cannot group that selection: the field holds text"},
      {{Item::boolean(true)}, "invalid pivot table: cannot group that selection: the field holds text"},
      {{Item(), Item()}, "invalid pivot table: cannot group that selection: no numbers"},
      {{}, "invalid pivot table: cannot group that selection: no numbers"},
  };
  for (const Case& c : cases) {
    const auto r = group::number_bounds(column(c.values), 0);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error().to_string(), c.message);
  }
  // Columns past a record's end are passed over.
  const auto past = group::number_bounds(column({num(1)}), 3);
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().to_string(), "invalid pivot table: cannot group that selection: no numbers");
}

TEST(PivotGroup, RegroupFollowsAutoBounds) {
  PivotCache c = column({num(12), num(3.5), num(27)});
  // The two flags ask for automatic start and end, so 0 and 100 are replaced by the column's 3.5
  // and 27. The interval stays 10, and 23.5 / 10, rounded down, plus 1 gives three ranges.
  c.fields[0].group = FieldGroup{Number{0, 100, 10, true, true}, 0};
  c.regroup();
  EXPECT_EQ(std::get<Number>(c.fields[0].group->kind), (Number{3.5, 27, 10, true, true}));
  EXPECT_EQ(labels(*c.fields[0].shared_items),
            (std::vector<std::string>{"<3.5", "3.5-13.5", "13.5-23.5", "23.5-33.5", ">27"}));
  // A date grouping starts on midnight of the first day.
  PivotCache d = column({num(45000.75), num(45010.2)});
  // Only the start is automatic here; 45000.75 is cut down to 45000, so ranges begin at midnight.
  d.fields[0].group = FieldGroup{Date{DateGroupBy::Days, 0, 0, 3, true, false}, 0};
  d.regroup();
  EXPECT_EQ(std::get<Date>(d.fields[0].group->kind).start, 45000);
  // A column that now holds text keeps its bounds; its items are still rebuilt.
  PivotCache t = column({num(1), Item::text("x")});
  t.fields[0].group = FieldGroup{Number{0, 19, 10, true, true}, 0};
  t.regroup();
  EXPECT_EQ(std::get<Number>(t.fields[0].group->kind), (Number{0, 19, 10, true, true}));
  // Bounds 0 to 19 by 10 give two ranges and the two outer items; the text gets no item of its
  // own.
  EXPECT_EQ(t.fields[0].shared_items->size(), 4u);
}

TEST(PivotGroup, XmlNames) {
  EXPECT_EQ(date_group_by_from_xml_name("quarters"), DateGroupBy::Quarters);
  EXPECT_EQ(date_group_by_from_xml_name("seconds"), DateGroupBy::Seconds);
  // `range` names no calendar unit, so it gives no value, and neither does `Years`, as letter case
  // counts.
  EXPECT_EQ(date_group_by_from_xml_name("range"), std::nullopt);
  EXPECT_EQ(date_group_by_from_xml_name("Years"), std::nullopt);
}

}  // namespace
}  // namespace model_sheet::pivot
