// Grouping pivot fields on the workbook: field names made unique, new axis
// entries, ungrouping a cache; date levels as added fields placed on the
// axis of the table asked on, number ranges, named groups of items and their
// dissolving; every pivot table on the cache following, and the refusals
// leaving the workbook as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pivot_edit_fixture.h"

namespace model_sheet {
namespace {

using namespace edit_fixture;
using pivot::DateGroupBy;
using pivot::GroupKind;
using pivot::GroupSpec;

// Passes the levels on in the order given, repeats included. The workbook sorts them out: the
// finest level stays on the date field itself and each coarser one becomes an added field.
GroupSpec dates(std::vector<DateGroupBy> by, std::optional<std::uint32_t> days = std::nullopt) {
  GroupSpec::Date d;
  d.by = std::move(by);
  d.days = days;
  return d;
}
// A bound left out is taken from the data and flagged as automatic. For Sales, numbers(10, 0)
// gives start 0 with its flag false, and end 40, the largest value, with its flag true.
GroupSpec numbers(double interval, std::optional<double> start = std::nullopt,
                  std::optional<double> end = std::nullopt) {
  GroupSpec::Number n;
  n.interval = interval;
  n.start = start;
  n.end = end;
  return n;
}
// The list holds positions among the field's shared items, not record rows or places on the sheet;
// for Region, 1 is West and 2 is North.
GroupSpec items(std::vector<std::uint32_t> list) { return GroupSpec::Items{std::move(list)}; }

TEST(PivotGroupNames, UniqueFieldNameIgnoresAsciiCase) {
  struct Case {
    std::vector<const char*> fields;
    const char* wanted;
    const char* name;
  };
  // The number is appended to the whole wanted name, starting at 2 and rising until it is free. A
  // digit already at the end is not counted up, so a taken Region2 becomes Region22 and not
  // Region3.
  const Case cases[] = {
      {{"Date"}, "Years", "Years"},
      {{"Date", "Years"}, "Years", "Years2"},
      {{"Date", "YEARS", "years2"}, "Years", "Years3"},
      {{"Region", "region2"}, "Region2", "Region22"},
      // Only ASCII letters fold: Ä and ä are different names here.
      {{"Ärger"}, "ärger", "ärger"},
  };
  for (const Case& c : cases) {
    PivotCache cache;
    for (const char* f : c.fields) cache.fields.emplace_back(f);
    EXPECT_EQ(pivot::group::unique_field_name(cache, c.wanted), c.name) << c.wanted;
  }
}

// The field being inserted before carries both a layout and a hidden item, so the test can tell
// what is copied from what is not. A hidden item is an index into the old field's items and would
// mean nothing on a new field.
TEST(PivotGroupAxis, InsertBeforeTakesTheLayoutOfTheField) {
  PivotTable t(1, "P", 1, 0, 0);
  t.rows = {axis(0), axis(2)};
  t.rows[1].layout = pivot::PivotLayout::Tabular;
  t.rows[1].hidden_items = {1};
  t.cols = {axis(3)};
  const std::uint32_t added[] = {7, 8};
  PivotTable on_rows = t;
  pivot::group::insert_before(on_rows, 2, added);
  EXPECT_EQ(axis_fields(on_rows.rows), (std::vector<std::uint32_t>{0, 7, 8, 2}));
  // Positions 1 and 2 are the new entries 7 and 8; apart from the layout they must hold default
  // settings.
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(on_rows.rows[i].layout, pivot::PivotLayout::Tabular);
    EXPECT_TRUE(on_rows.rows[i].hidden_items.empty());
    EXPECT_EQ(on_rows.rows[i].sort, pivot::SortOrder{});
    EXPECT_EQ(on_rows.rows[i].subtotals, pivot::Subtotals{});
    EXPECT_FALSE(on_rows.rows[i].filter);
  }
  PivotTable on_cols = t;
  pivot::group::insert_before(on_cols, 3, added);
  EXPECT_EQ(axis_fields(on_cols.cols), (std::vector<std::uint32_t>{7, 8, 3}));
  PivotTable nowhere = t;
  // Two calls that must do nothing: field 5 is on no axis of this table, and an empty list adds
  // nothing even though field 0 is on the rows.
  pivot::group::insert_before(nowhere, 5, added);
  pivot::group::insert_before(nowhere, 0, {});
  EXPECT_EQ(nowhere, t);
}

TEST(PivotGroupCache, UngroupRemovesEveryLevelOfTheBase) {
  Book b;
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Years, DateGroupBy::Quarters,
                                                            DateGroupBy::Months}))),
            "ok");
  // This is a copy, so ungrouping it directly tests the cache alone and leaves the workbook and
  // its tables as they are.
  PivotCache c = b.cache();
  ASSERT_EQ(field_names(c),
            (std::vector<std::string>{"Region", "City", "Date", "Sales", "Units", "Years", "Quarters"}));
  // Asked on the level field Quarters: the whole grouping of Date goes.
  auto r = c.ungroup(6);
  ASSERT_TRUE(r) << r.error().to_string();
  // The second result is the base's index after the removal, the first maps each old field index
  // to its new one, with nullopt for a removed field. Here 5 and 6 vanish and nothing before them
  // moves.
  EXPECT_EQ(r->second, Date);
  EXPECT_EQ(r->first, (pivot::PositionMap{0, 1, 2, 3, 4, std::nullopt, std::nullopt}));
  EXPECT_EQ(c, sales_cache(1));

  // Index 0 exists but has no grouping, and 9 lies past the five fields; both get the same
  // refusal.
  PivotCache plain = sales_cache();
  for (std::uint32_t f : {0u, 9u}) {
    auto no = plain.ungroup(f);
    ASSERT_FALSE(no);
    EXPECT_EQ(no.error().to_string(), "invalid pivot table: the field is not grouped");
  }
  // An item grouping of itself has no base to give back.
  plain.fields[0].group = pivot::FieldGroup{GroupKind::Items{{0, 0, 0, 0}}, 0};
  const PivotCache before = plain;
  EXPECT_FALSE(plain.ungroup(0));
  EXPECT_EQ(plain, before);
}

// Ungrouping a number or date grouping as the rule reads: the first other
// number or date grouping on the base removed with its column, again and
// again, then the base's own grouping cleared.
std::pair<pivot::PositionMap, std::uint32_t> literal_ungroup(PivotCache& c, std::uint32_t index) {
  // The field at index must have a grouping, as the optional is read unchecked. From here on b
  // follows the base while fields are removed around it.
  std::uint32_t b = c.fields[index].group->base;
  pivot::PositionMap map(c.fields.size());
  for (std::uint32_t i = 0; i < map.size(); ++i) map[i] = i;
  // Reads b by reference, so it keeps matching after b is shifted. The base's own grouping is left
  // for the end, and item groupings on the same base stay.
  const auto other = [&](std::uint32_t i) {
    const auto& g = c.fields[i].group;
    return i != b && g && !std::holds_alternative<GroupKind::Items>(g->kind) && g->base == b;
  };
  // Each pass searches from the first field again, since a removal shifts the fields behind it and
  // old positions no longer hold.
  for (;;) {
    std::uint32_t i = 0;
    while (i < c.fields.size() && !other(i)) ++i;
    if (i == c.fields.size()) break;
    const auto step = c.remove_field(i);
    // Chains this removal onto the earlier ones, so the map still starts from the original
    // indexes. With base 2 and groupings on 0 and 3 of four fields, removing 0 gives {none, 0, 1,
    // 2}; removing what is now 2 gives {none, 0, 1, none}.
    for (auto& e : map)
      if (e) e = step[*e];
    // Only a removal before the base moves it. i never equals b here, because other() excludes the
    // base.
    if (b > i) --b;
  }
  // The base may have no grouping, or one that rests on a different field; neither is touched.
  // Otherwise its items stand for groups, so they are emptied for normalize() to collect again
  // from the records.
  if (c.fields[b].group && c.fields[b].group->base == b) {
    c.fields[b].group.reset();
    c.fields[b].shared_items = std::vector<Item>{};
  }
  c.normalize();
  return {map, b};
}

// Runs the cache's ungroup and the plain step-by-step version on equal copies and compares the
// field map, the base index and the whole resulting cache.
TEST(PivotGroupCache, UngroupMatchesTheRuleOnRandomCaches) {
  // The fixed seed and the plain remainder in pick give the same caches on each run; the standard
  // distributions may differ between libraries. pick(n) yields 0 to n - 1, so n must not be 0.
  std::mt19937 rng(7);
  const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    PivotCache c;
    const std::uint32_t nf = 2 + pick(7);
    for (std::uint32_t f = 0; f < nf; ++f) {
      c.fields.emplace_back("F" + std::to_string(f));
      // The base is drawn from all the fields, so a grouping may rest on itself, on an ungrouped
      // field or on one grouped over yet another field. About half the fields get a number or date
      // grouping.
      switch (pick(4)) {
        case 0: break;
        case 1: c.fields[f].group = pivot::FieldGroup{GroupKind::Number{0, 10, 2, true, true}, pick(nf)}; break;
        case 2:
          c.fields[f].group = pivot::FieldGroup{GroupKind::Date{DateGroupBy::Months, 1, 900, 1, true, true}, pick(nf)};
          break;
        default: c.fields[f].group = pivot::FieldGroup{GroupKind::Items{{0, 0}}, pick(nf)}; break;
      }
    }
    std::vector<pivot::Record> records(pick(5));
    // A record gets 0 to nf + 1 values, so some are shorter than the field list and some one
    // longer; removing a column has to cope with both. About a third of the values are blank.
    for (auto& r : records)
      for (std::uint32_t k = pick(nf + 2); k > 0; --k) r.push_back(pick(3) ? Item::number(pick(4)) : Item());
    c.records = std::move(records);
    for (std::uint32_t k = pick(3); k > 0; --k) c.calculated_items.push_back({pick(nf), pick(3), "1"});
    const std::uint32_t index = pick(nf);
    const auto& g = c.fields[index].group;
    // The rule covers number and date groupings only, so rounds that picked another field are
    // skipped.
    if (!g || std::holds_alternative<GroupKind::Items>(g->kind)) continue;
    PivotCache fast = c, literal = c;
    auto got = fast.ungroup(index);
    ASSERT_TRUE(got) << round;
    const auto want = literal_ungroup(literal, index);
    EXPECT_EQ(got->first, want.first) << round;
    EXPECT_EQ(got->second, want.second) << round;
    EXPECT_EQ(fast, literal) << round;
    ++compared;
  }
  // Guards against a test that passes because nearly every round was skipped. About half of the
  // 400 rounds should reach the comparison.
  EXPECT_GT(compared, 100);
}

// Years is asked for twice and before Months, yet one Years field is added and Months, the finer
// level, stays on Date.
TEST(PivotGroupDates, LevelsBecomeFieldsBeforeTheDateOnTheTableAskedOn) {
  Book b;
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Years, DateGroupBy::Months,
                                                            DateGroupBy::Years}))),
            "ok");
  const PivotCache& c = b.cache();
  EXPECT_EQ(field_names(c), (std::vector<std::string>{"Region", "City", "Date", "Sales", "Units", "Years"}));
  const auto& g = *c.fields[Date].group;
  EXPECT_EQ(g.base, Date);
  // 45292 and 46000 are the smallest and largest dates in the records; the two true flags mark
  // both bounds as taken from the data.
  EXPECT_EQ(g.kind, GroupKind(GroupKind::Date{DateGroupBy::Months, 45292, 46000, 1, true, true}));
  EXPECT_EQ(c.fields[Date].kind, pivot::FieldKind::Date);
  // Twelve months plus one item for dates before the start and one for dates after the end. The
  // leading item puts Jan at index 1, and likewise 2024 at index 1 of Years.
  EXPECT_EQ(labels(c, Date).size(), 14u);
  EXPECT_EQ(labels(c, Date)[1], "Jan");
  EXPECT_EQ(labels(c, 5), (std::vector<std::string>{"<1/1/2024", "2024", "2025", ">12/9/2025"}));
  EXPECT_EQ(c.fields[5].group->base, Date);
  // Each record's year comes from its own date.
  EXPECT_EQ(c.record_items(5), (std::vector<std::uint32_t>{1, 1, 1, 2, 2, 2, 2, 2}));
  // The added level is stored as a column too, so each record grows from five values to six.
  EXPECT_EQ(c.records->front().size(), 6u);
  // The table asked on reads Years, then the dates by month; its hidden
  // date item meant an old item and is gone.
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{5, Date}));
  EXPECT_TRUE(b.table(2).rows[1].hidden_items.empty());
  EXPECT_EQ(axis_fields(b.table(1).rows), (std::vector<std::uint32_t>{Region}));
  // The rendered table shows the years and months.
  EXPECT_EQ(b.wb.value(CellCoord{b.s2, 3, 0}), engine_formula::Value::from_text("2024"));
  EXPECT_EQ(b.wb.value(CellCoord{b.s2, 4, 0}), engine_formula::Value::from_text("Jan"));
  // The other cache is left alone.
  EXPECT_EQ(b.cache(2), sales_cache(2));
}

// The levels are given finest first, but the added fields and the row axis run from coarsest to
// finest, with the date field last.
TEST(PivotGroupDates, FourLevelsAndDayRanges) {
  Book b;
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Days, DateGroupBy::Months,
                                                            DateGroupBy::Quarters, DateGroupBy::Years}, 7))),
            "ok");
  EXPECT_EQ(field_names(b.cache()),
            (std::vector<std::string>{"Region", "City", "Date", "Sales", "Units", "Years", "Quarters", "Months"}));
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{5, 6, 7, Date}));
  const auto& d = std::get<GroupKind::Date>(b.cache().fields[Date].group->kind);
  EXPECT_EQ(d.by, DateGroupBy::Days);
  // The 7 applies to the days alone; the coarser levels keep an interval of 1.
  EXPECT_EQ(d.interval, 7u);
  EXPECT_EQ(std::get<GroupKind::Date>(b.cache().fields[7].group->kind).interval, 1u);
  EXPECT_EQ(labels(b.cache(), 6)[1], "Qtr1");

  // Grouping the level field Years again regroups the base: the old
  // levels go first; days matter only when days are the finest level.
  GroupSpec::Date months = std::get<GroupSpec::Date>(dates({DateGroupBy::Months}, 7));
  // Giving both bounds turns both automatic flags off, as the last two values in the expected kind
  // show.
  months.start = 45000.5;
  months.end = 44000;  // a start after the end is taken as given
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, 5, months)), "ok");
  EXPECT_EQ(field_names(b.cache()), (std::vector<std::string>{"Region", "City", "Date", "Sales", "Units"}));
  EXPECT_EQ(b.cache().fields[Date].group->kind,
            GroupKind(GroupKind::Date{DateGroupBy::Months, 45000.5, 44000, 1, false, false}));
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{Date}));

  // Days alone with 0 days a range: one day each.
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Days}, 0))), "ok");
  EXPECT_EQ(std::get<GroupKind::Date>(b.cache().fields[Date].group->kind).interval, 1u);
}

// Both calculated fields stand in the way, the second despite its lower case, so Years and Years2
// are passed over.
TEST(PivotGroupDates, TakenLevelNamesGetNumbers) {
  Book b;
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, std::nullopt, "Years", "Sales*2")), "ok");
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, std::nullopt, "years2", "Sales*3")), "ok");
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Months, DateGroupBy::Years}))), "ok");
  EXPECT_EQ(b.cache().fields.back().name, "Years3");
}

TEST(PivotGroupNumbers, RangesInPlaceAndRegroupingADateField) {
  Book b;
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Sales, numbers(10, 0))), "ok");
  const auto& c = b.cache();
  EXPECT_EQ(c.fields[Sales].group->kind, GroupKind(GroupKind::Number{0, 40, 10, false, true}));
  // The largest value, 40, is also the end, and it opens a range of its own, 40-49, instead of
  // joining 30-39.
  EXPECT_EQ(labels(c, Sales), (std::vector<std::string>{"<0", "0-9", "10-19", "20-29", "30-39", "40-49", ">40"}));
  EXPECT_EQ(c.fields[Sales].kind, pivot::FieldKind::Number);
  EXPECT_EQ(field_names(c).size(), 5u);

  // A date-grouped field loses its level fields first.
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Months, DateGroupBy::Years}))), "ok");
  ASSERT_EQ(field_names(b.cache()).size(), 6u);
  // Date was grouped by months with a Years field at index 5. Grouping it by numbers has to take
  // that field out of the cache and off table 2's rows, or it would be left without the grouping
  // it belongs to.
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, numbers(365))), "ok");
  EXPECT_EQ(field_names(b.cache()).size(), 5u);
  EXPECT_TRUE(std::holds_alternative<GroupKind::Number>(b.cache().fields[Date].group->kind));
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{Date}));
}

TEST(PivotGroupItems, NamedGroupsInTheItemGroupField) {
  Book b;
  // Region's items in record order: East, West, North, South; shown
  // ascending: East, North, South, West.
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, items({1, 2}))), "ok");
  // Gives the group index of each base item. It looks the cache up anew and returns a copy, so no
  // reference outlives an edit.
  const auto group_map = [&](std::uint32_t f) {
    return std::get<GroupKind::Items>(b.cache().fields[f].group->kind).map;
  };
  EXPECT_EQ(field_names(b.cache()).back(), "Region2");
  EXPECT_EQ(b.cache().fields[5].group->base, Region);
  // Items left out of the selection stand as groups of their own. The new group takes the place of
  // its first member, so East is 0, West and North share 1, and South moves from 3 to 2.
  EXPECT_EQ(labels(b.cache(), 5), (std::vector<std::string>{"East", "Group1", "South"}));
  EXPECT_EQ(group_map(5), (std::vector<std::uint32_t>{0, 1, 1, 2}));
  EXPECT_EQ(axis_fields(b.table(1).rows), (std::vector<std::uint32_t>{5, Region}));
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{Date}));
  EXPECT_TRUE(shows(b.wb, S0, "Group1"));

  // Part of Group1 into a new group keeps Group1 with the rest.
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, items({1}))), "ok");
  // West leaves for Group2, which stands where West's old group was, and Group1 stays behind it
  // with North alone. The group field made by the first call is reused, so no sixth field's twin
  // appears on the axis.
  EXPECT_EQ(labels(b.cache(), 5), (std::vector<std::string>{"East", "Group2", "Group1", "South"}));
  EXPECT_EQ(group_map(5), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  // All of Group2 and East: Group2 goes, the new group stands where East did.
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, items({1, 0}))), "ok");
  EXPECT_EQ(labels(b.cache(), 5), (std::vector<std::string>{"Group3", "Group1", "South"}));
  EXPECT_EQ(group_map(5), (std::vector<std::uint32_t>{0, 0, 1, 2}));
  EXPECT_EQ(axis_fields(b.table(1).rows), (std::vector<std::uint32_t>{5, Region}));

  // Dissolving Group3 puts its members back where it stood, in base order.
  ASSERT_EQ(outcome(b.wb.ungroup_pivot_field(1, 5, std::vector<std::uint32_t>{0, 9})), "ok");
  EXPECT_EQ(labels(b.cache(), 5), (std::vector<std::string>{"East", "West", "Group1", "South"}));
  EXPECT_EQ(group_map(5), (std::vector<std::uint32_t>{0, 1, 2, 3}));

  // Ungrouping the whole field removes the group field from the cache and
  // from the table.
  ASSERT_EQ(outcome(b.wb.ungroup_pivot_field(1, 5, std::nullopt)), "ok");
  EXPECT_EQ(field_names(b.cache()).size(), 5u);
  EXPECT_EQ(axis_fields(b.table(1).rows), (std::vector<std::uint32_t>{Region}));
  EXPECT_EQ(b.cache(), sales_cache(1));
}

TEST(PivotGroupItems, GroupNamesAvoidItemLabelsInAnyCase) {
  Book b;
  PivotCache c = sales_cache(1);
  c.records.edit()[5][Region] = T("gROUP1");  // South becomes gROUP1
  // The old list still names South, so it is emptied first and normalize() collects the items from
  // the changed records.
  c.fields[Region].shared_items = std::vector<Item>{};
  c.normalize();
  b.wb.set_pivot_caches({c, sales_cache(2)});
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, items({0}))), "ok");
  // Group1 would differ from the item gROUP1 only in case, so the numbering goes on to Group2.
  EXPECT_EQ(labels(b.cache(), 5), (std::vector<std::string>{"Group2", "gROUP1", "North", "West"}));
}

TEST(PivotGroupUngroup, DateGroupingGivesTheBaseItsValuesBack) {
  Book b;
  ASSERT_EQ(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Months, DateGroupBy::Quarters}))), "ok");
  // Date groups cannot be dissolved one by one: the list {1} is ignored and the whole grouping
  // goes, Quarters field included.
  ASSERT_EQ(outcome(b.wb.ungroup_pivot_field(2, Date, std::vector<std::uint32_t>{1})), "ok");
  EXPECT_EQ(b.cache(), sales_cache(1));
  EXPECT_EQ(axis_fields(b.table(2).rows), (std::vector<std::uint32_t>{Date}));
  // This is the date the fixture hid on table 2. It shows now because grouping dropped the hidden
  // item and ungrouping does not bring it back.
  EXPECT_EQ(b.wb.value(CellCoord{b.s2, 3, 0}), engine_formula::Value::number(45292));
}

TEST(PivotGroupRefusals, ChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* desc;
    std::function<std::expected<Recalc, Error>(Workbook&)> op;
    const char* error;
  };
  const auto group = [](std::uint32_t id, std::uint32_t f, GroupSpec s) {
    return [=](Workbook& wb) { return wb.group_pivot_field(id, f, s); };
  };
  // Fields 5, 6 and 7 are added to the cache further down, before the first op runs. Where a call
  // has two faults the text shows which check comes first: interval 0 on the text field Region
  // reports the interval. An end of 4 without a start fails because the start becomes 5, the
  // smallest Sales value.
  const Case cases[] = {
      {"unknown table", group(99, Sales, numbers(1)), "unknown pivot table 99"},
      {"field past the cache", group(1, 9, numbers(1)), "invalid pivot table: no field 9"},
      {"calculated field", group(1, 5, numbers(1)), "invalid pivot table: a calculated field cannot be grouped"},
      {"interval 0 before the values are read", group(1, Region, numbers(0)),
       "invalid pivot table: the interval must be positive"},
      {"negative interval", group(1, Sales, numbers(-2)), "invalid pivot table: the interval must be positive"},
      {"interval NaN", group(1, Sales, numbers(nan)), "invalid pivot table: the interval must be positive"},
      {"interval infinite", group(1, Sales, numbers(inf)), "invalid pivot table: the interval must be positive"},
      {"text among the values", group(1, Region, numbers(1)),
       "invalid pivot table: cannot group that selection: the field holds text"},
      {"no numbers", group(1, 7, numbers(1)), "invalid pivot table: cannot group that selection: no numbers"},
      {"end without start below the smallest", group(1, Sales, numbers(1, std::nullopt, 4)),
       "invalid pivot table: the end must not be before the start"},
      {"start after end", group(1, Sales, numbers(1, 50, 10)),
       "invalid pivot table: the end must not be before the start"},
      {"start not finite", group(1, Sales, numbers(1, nan)),
       "invalid pivot table: a grouping bound or interval must be a finite number"},
      {"date end not finite", [&](Workbook& wb) {
         // Date bounds may be in the wrong order, as an earlier test shows, but they must be
         // finite.
         GroupSpec::Date d;
         d.by = {DateGroupBy::Months};
         d.end = inf;
         return wb.group_pivot_field(2, Date, d);
       },
       "invalid pivot table: a grouping bound or interval must be a finite number"},
      {"no level", group(2, Date, dates({})), "invalid pivot table: no grouping level"},
      {"dates on text", group(2, Region, dates({DateGroupBy::Years})),
       "invalid pivot table: cannot group that selection: the field holds text"},
      {"dates on an item-group field", group(1, 6, dates({DateGroupBy::Years})),
       "invalid pivot table: ungroup the field before grouping it by dates"},
      {"items of a field on no axis", group(1, City, items({0})),
       "invalid pivot table: only items of a row or column field can be grouped"},
      {"no items", group(1, Region, items({})), "invalid pivot table: cannot group that selection"},
      {"item past the field", group(1, Region, items({0, 4})), "invalid pivot table: cannot group that selection"},
      {"ungroup a plain field", [](Workbook& wb) { return wb.ungroup_pivot_field(1, Region, std::nullopt); },
       "invalid pivot table: the field is not grouped"},
      {"ungroup past the cache", [](Workbook& wb) { return wb.ungroup_pivot_field(1, 40, std::nullopt); },
       "invalid pivot table: the field is not grouped"},
      {"ungroup, unknown table", [](Workbook& wb) { return wb.ungroup_pivot_field(7, 6, std::nullopt); },
       "unknown pivot table 7"},
  };
  Book b;
  ASSERT_EQ(outcome(b.wb.set_calculated_field(1, std::nullopt, "Double", "Sales*2")), "ok");  // field 5
  ASSERT_EQ(outcome(b.wb.group_pivot_field(1, Region, items({0, 1}))), "ok");             // Region2, field 6
  // Field 7 holds blanks only.
  b.wb.pivot_caches[0].fields.emplace_back("Empty");
  // Each record is widened to eight values to match the new field list; the added value is blank,
  // which gives the case without numbers its field.
  for (pivot::Record& r : b.wb.pivot_caches[0].records.edit()) r.resize(8);
  b.wb.pivot_caches[0].normalize();
  // The cases share one workbook, which works only because each refusal leaves it unchanged.
  for (const Case& c : cases) {
    const std::string before = b.snapshot();
    EXPECT_EQ(outcome(c.op(b.wb)), c.error) << c.desc;
    EXPECT_EQ(b.snapshot(), before) << c.desc;
  }
  // A read-only cache or table refuses before anything else is looked at.
  for (bool on_table : {false, true}) {
    Book r;
    const pivot::RawPivotXml raw{"kept", "<x/>", std::nullopt};
    if (on_table) (*r.wb.sheet_data_mut(S0))->pivots[0].raw = raw;
    else r.wb.pivot_caches[0].raw = raw;
    const std::string before = r.snapshot();
    // Field 40 does not exist and interval 0 is refused too, so getting the read-only text proves
    // that this check runs before both.
    EXPECT_EQ(outcome(r.wb.group_pivot_field(1, 40, numbers(0))), "invalid pivot table: this pivot table is read-only");
    EXPECT_EQ(outcome(r.wb.ungroup_pivot_field(1, 40, std::nullopt)),
              "invalid pivot table: this pivot table is read-only");
    EXPECT_EQ(r.snapshot(), before);
  }
}

TEST(PivotGroupInstall, AFailedValidationOrRenderPutsEverythingBack) {
  {
    // The second table on the cache no longer fits it: the first one,
    // already renumbered and adjusted, is put back too.
    Book b;
    (*b.wb.sheet_data_mut(b.s2))->pivots[0].name = " ";
    const std::string before = b.snapshot();
    // The edit is asked on table 1, but the error comes from table 2: each table on the cache has
    // to be valid before the change is kept.
    EXPECT_EQ(outcome(b.wb.group_pivot_field(1, Region, items({0}))), "invalid pivot table: empty name");
    EXPECT_EQ(b.snapshot(), before);
    EXPECT_EQ(axis_fields(b.table(1).rows), (std::vector<std::uint32_t>{Region}));
  }
  {
    // The grown table would overwrite a typed value below it.
    Book b;
    // Row 13 counts from 0. Two years and eight year-month pairs fill rows 3 to 12 after grouping,
    // so the row that follows them meets the typed value; the seven dates shown before stay clear
    // of it.
    ASSERT_TRUE(b.wb.set_input(CellCoord{b.s2, 13, 0}, "typed"));
    const std::string before = b.snapshot();
    // Held by value, so that it still has the old output to compare with once the failed edit is
    // over.
    const PivotOutput out = *b.wb.pivot_output(2);
    EXPECT_NE(outcome(b.wb.group_pivot_field(2, Date, dates({DateGroupBy::Months, DateGroupBy::Years}))), "ok");
    EXPECT_EQ(b.snapshot(), before);
    EXPECT_EQ(*b.wb.pivot_output(2), out);
  }
}

}  // namespace
}  // namespace model_sheet
