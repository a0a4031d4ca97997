// Pivot table definitions: defaults, validation messages and their order,
// item orders, captions and renumbering after cache changes.
#include "model_sheet/pivot/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace model_sheet::pivot {
namespace {

// Builds small pivot caches and tables by hand, changes a few public members and compares what
// PivotTable returns with exact expected values or with a slow reference worked out in the test.
// Two kinds of position run through the cases and must not be mixed up. Axis fields, filters, data
// fields and base fields name a cache field by its position, while ByValue sorts and Top and Value
// filters name an entry in the table's own values list. The renumbering tests depend on this
// split, because removing one cache field can shift both kinds at once.
Item num(double v) { return Item::number(v); }
Item txt(const std::string& s) { return Item::text(s); }

// The order of the names matters, since the tests refer to these fields by position. Positions 0
// to 3 exist, so 4 and above serve as missing fields.
PivotCache four_fields() {
  PivotCache c;
  for (const char* n : {"Region", "Sales", "Customer", "Date"}) c.fields.emplace_back(n);
  // The formula is what makes field 1 a calculated field, which validation accepts among the
  // values but refuses on an axis.
  c.fields[1].formula = "Units*2";
  return c;
}

AxisField axis(std::uint32_t f) {
  AxisField a;
  a.field = f;
  return a;
}

DataField value(std::uint32_t f, AggFunc func = AggFunc::Sum) {
  DataField d;
  d.field = f;
  d.func = func;
  return d;
}

TEST(PivotTableDef, NewHasDefaults) {
  const PivotTable t(4, "PivotTable1", 2, 5, 3);
  // The last two constructor arguments, 5 and 3, become both corners, so a new table covers a
  // single cell.
  EXPECT_EQ(t.location, (PivotRect{5, 3, 5, 3}));
  EXPECT_EQ(t.options.style, "PivotStyleLight16");
  EXPECT_TRUE(t.options.grand_total_rows);
  EXPECT_TRUE(t.options.grand_total_cols);
  EXPECT_EQ(t.options.values_in, ValuesAxis::Columns);
  EXPECT_EQ(t.options.values_position, std::nullopt);
  EXPECT_EQ(t.options.empty_as, "");
  EXPECT_EQ(t.options.error_as, std::nullopt);
  EXPECT_EQ(t.options.compact_rows_indent, 1);
  EXPECT_EQ(t.options, PivotOptions::defaults());
  EXPECT_TRUE(t.rows.empty() && t.values.empty() && t.field_filters.empty() && !t.raw);
  const PivotRect r{2, 2, 4, 5};
  // Both corners are inclusive: with 2,2 to 4,5 the point 4,5 is inside, while 5,3 and 3,6 are one
  // step outside.
  EXPECT_TRUE(r.contains(2, 2) && r.contains(4, 5) && r.contains(3, 4));
  EXPECT_FALSE(r.contains(1, 3) || r.contains(5, 3) || r.contains(3, 1) || r.contains(3, 6));
}

// Each case makes one edit to the same valid table. The cases with two faults fix which one is
// reported first: a missing field comes before a blank name, and a misplaced axis field before a
// sort on missing data.
TEST(PivotTableDef, ValidateMessagesInOrder) {
  const PivotCache cache = four_fields();
  struct Case {
    const char* desc;
    std::function<void(PivotTable&)> edit;
    const char* message;  // null: valid
  } cases[] = {
      {"valid", [](PivotTable&) {}, nullptr},
      {"calculated value", [](PivotTable& t) { t.values.push_back(value(1)); }, nullptr},
      {"no field on rows", [](PivotTable& t) { t.rows.push_back(axis(4)); }, "no field 4"},
      {"rows and filters", [](PivotTable& t) { t.filters.push_back({PageSelection::All{}, 2}); },
       "field 2 is used twice"},
      {"twice on rows", [](PivotTable& t) { t.rows.push_back(axis(2)); }, "field 2 is used twice"},
      {"calculated on cols", [](PivotTable& t) { t.cols.push_back(axis(1)); },
       "the calculated field 1 can only be a value"},
      {"sort by missing data", [](PivotTable& t) { t.rows[0].sort = SortOrder::ByValue{1, false}; },
       "no data field 1"},
      {"top filter on missing data", [](PivotTable& t) { t.rows[0].filter = PivotFilter::Top{3, false, 10, TopBy::Items}; },
       "no data field 3"},
      {"label filter needs no data", [](PivotTable& t) { t.rows[0].filter = PivotFilter::Label{LabelOp::Equal, "x", ""}; },
       nullptr},
      {"field filter", [](PivotTable& t) { t.field_filters.push_back({PageSelection::All{}, 9}); }, "no field 9"},
      {"value field", [](PivotTable& t) { t.values.push_back(value(7)); }, "no field 7"},
      {"base field", [](PivotTable& t) { t.values[0].show_as = show_as::RunningTotal{6}; }, "no base field 6"},
      {"blank name", [](PivotTable& t) { t.name = " \t\u00a0"; }, "empty name"},
      {"field before name", [](PivotTable& t) { t.name = "   "; t.rows.push_back(axis(8)); }, "no field 8"},
      {"axis before sort", [](PivotTable& t) { t.rows[0].sort = SortOrder::ByValue{5, false}; t.cols.push_back(axis(1)); },
       "the calculated field 1 can only be a value"},
  };
  for (const Case& c : cases) {
    // A fresh table for each case keeps edits from piling up. Field 2 is already on rows, so a
    // second use of it is a duplicate, and the single value means that only data field 0 exists,
    // so a sort by data field 1 must fail.
    PivotTable t(1, "P", 0, 0, 0);
    t.rows.push_back(axis(2));
    t.values.push_back(value(3));
    c.edit(t);
    const auto r = t.validate(cache);
    if (!c.message) {
      EXPECT_TRUE(r.has_value()) << c.desc << ": " << (r ? "" : r.error().to_string());
    } else {
      // The assertion leaves the test here because the lines below read the error, which exists
      // only on failure.
      ASSERT_FALSE(r.has_value()) << c.desc;
      EXPECT_EQ(r.error().to_string(), std::string("invalid pivot table: ") + c.message) << c.desc;
      EXPECT_EQ(r.error().kind(), Error::Kind::InvalidPivot);
    }
  }
}

TEST(PivotTableDef, ItemOrder) {
  PivotCache c;
  c.fields.emplace_back("F");
  // Positions are 0 "b", 1 blank, 2 "a", 3 the number 3 and 4 "C". Ascending puts the number
  // first, then text without regard to case, then the blank, which gives 3, 2, 0, 4, 1. A manual
  // list of 4, 1, 4, 9 drops the repeated 4 and the missing 9, then appends the rest in ascending
  // order: 4, 1, 3, 2, 0.
  c.fields[0].shared_items = std::vector<Item>{txt("b"), Item(), txt("a"), num(3), txt("C")};
  struct Case {
    const char* desc;
    std::optional<SortOrder> sort;  // none: the field is on no axis
    bool grouped;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"no axis", std::nullopt, false, {3, 2, 0, 4, 1}},
      {"ascending", SortOrder::Ascending{}, false, {3, 2, 0, 4, 1}},
      {"by value is ascending", SortOrder::ByValue{0, true}, false, {3, 2, 0, 4, 1}},
      {"descending keeps blank last", SortOrder::Descending{}, false, {4, 0, 2, 3, 1}},
      {"manual", SortOrder::Manual{{4, 1, 4, 9}}, false, {4, 1, 3, 2, 0}},
      {"grouped", SortOrder::Ascending{}, true, {0, 2, 3, 4, 1}},
      {"grouped descending", SortOrder::Descending{}, true, {4, 3, 2, 0, 1}},
      {"grouped manual", SortOrder::Manual{{3}}, true, {3, 0, 2, 4, 1}},
  };
  for (const Case& k : cases) {
    PivotCache cache = c;
    // Grouping makes stored position the ascending order instead of the item's value, with the
    // blank still last: 0, 2, 3, 4, 1.
    if (k.grouped) cache.fields[0].group = FieldGroup{GroupKind::Items{}, 0};
    PivotTable t(1, "P", 0, 0, 0);
    if (k.sort) {
      t.cols.push_back(axis(0));
      t.cols[0].sort = *k.sort;
    }
    EXPECT_EQ(t.item_order(cache, 0), k.want) << k.desc;
  }
  // The cache has only field 0, so asking for field 1 must give an empty order and not fail.
  EXPECT_TRUE(PivotTable(1, "P", 0, 0, 0).item_order(c, 1).empty());
}

// The manual order by a bitmap against the literal rule (a search of the
// list built so far), over random orders.
TEST(PivotTableDef, ManualOrderMatchesLiteralRule) {
  // The fixed seed makes a failing round repeatable, and the round number is printed with the
  // failure.
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    PivotCache c;
    c.fields.emplace_back("F");
    std::vector<Item> items;
    // The count can be 0, so a field with no items is covered too.
    const std::uint32_t n = rng() % 30;
    const char* words[] = {"b", "B", "a", "ä", "Ä", "ab", "A"};
    for (std::uint32_t i = 0; i < n; ++i) {
      const Item pool[] = {Item(), num(rng() % 10), txt(words[rng() % 7]), Item::boolean(rng() % 2 == 0)};
      items.push_back(pool[rng() % 4]);
    }
    c.fields[0].shared_items = items;
    std::vector<std::uint32_t> order;
    // Drawing from n + 5 values gives some positions past the end, and keeps the modulus above
    // zero when n is 0. Up to 39 draws make repeats common.
    for (std::uint32_t i = rng() % 40; i > 0; --i) order.push_back(rng() % (n + 5));
    PivotTable t(1, "P", 0, 0, 0);
    t.rows.push_back(axis(0));
    t.rows[0].sort = SortOrder::Manual{order};
    PivotTable asc = t;
    asc.rows[0].sort = SortOrder::Ascending{};
    std::vector<std::uint32_t> want;
    for (std::uint32_t p : order) {
      // The first mention of a position wins, and later repeats and positions outside the list are
      // skipped.
      if (p < n && std::find(want.begin(), want.end(), p) == want.end()) want.push_back(p);
    }
    std::vector<std::uint32_t> all(n);
    for (std::uint32_t p = 0; p < n; ++p) all[p] = p;
    // The sort is stable, so items that compare equal stay in stored order, and item_order must
    // break ties the same way. Blanks get no special treatment here, so sort_cmp itself has to
    // place them last.
    std::stable_sort(all.begin(), all.end(), [&](auto a, auto b) { return items[a].sort_cmp(items[b]) < 0; });
    for (std::uint32_t p : all) {
      if (std::find(want.begin(), want.end(), p) == want.end()) want.push_back(p);
    }
    EXPECT_EQ(t.item_order(c, 0), want) << round;
    EXPECT_EQ(asc.item_order(c, 0), all) << round;
  }
}

TEST(PivotTableDef, CaptionsAndNames) {
  PivotCache c;
  c.fields.emplace_back("Sales");
  c.fields.emplace_back("Customer");
  EXPECT_EQ(value(0).caption(c), "Sum of Sales");
  EXPECT_EQ(value(0, AggFunc::CountNums).caption(c), "Count of Sales");
  EXPECT_EQ(value(1, AggFunc::DistinctCount).caption(c), "Distinct Count of Customer");
  EXPECT_EQ(value(1, AggFunc::StdDevP).caption(c), "StdDevp of Customer");
  // Field 5 is not in this cache of two, so the caption ends with an empty field name instead of
  // failing.
  EXPECT_EQ(value(5, AggFunc::Max).caption(c), "Max of ");
  DataField named = value(0);
  named.name = "Total";
  EXPECT_EQ(named.caption(c), "Total");

  EXPECT_EQ(agg_func_from_xml_name("stdDevp"), AggFunc::StdDevP);
  // The lookup is case-sensitive: "stdDevp" is known but "stdDevP" is not. DistinctCount has a
  // caption but no name in this lookup.
  EXPECT_EQ(agg_func_from_xml_name("stdDevP"), std::nullopt);
  EXPECT_EQ(agg_func_from_xml_name("countNums"), AggFunc::CountNums);
  EXPECT_EQ(agg_func_from_xml_name("varp"), AggFunc::VarP);
  EXPECT_EQ(agg_func_from_xml_name("distinctCount"), std::nullopt);
  EXPECT_EQ(agg_func_from_xml_name(""), std::nullopt);
}

TEST(PivotTableDef, RemapAfterRemovingAField) {
  PivotTable t(1, "P", 0, 0, 0);
  t.rows.push_back(axis(3));
  t.rows[0].sort = SortOrder::ByValue{1, true};
  t.values = {value(1), value(2, AggFunc::Count)};
  // The index is the old field position and the entry the new one, or nullopt for a removed field.
  // Field 1 goes, so 2 becomes 1 and 3 becomes 2. The value on field 1 goes with it, which moves
  // data field 1 to 0 and the ByValue sort along with it.
  const PositionMap fields = {0, std::nullopt, 1, 2};
  PivotTable a = t;
  a.remap_fields(fields, {});
  EXPECT_EQ(a.rows[0].field, 2u);
  EXPECT_EQ(a.rows[0].sort, SortOrder(SortOrder::ByValue{0, true}));
  ASSERT_EQ(a.values.size(), 1u);
  EXPECT_EQ(a.values[0], value(1, AggFunc::Count));
  // Sorted by the value field that went, the field sorts ascending.
  PivotTable b = t;
  b.rows[0].sort = SortOrder::ByValue{0, false};
  b.remap_fields(fields, {});
  EXPECT_EQ(b.rows[0].sort, SortOrder(SortOrder::Ascending{}));
}

TEST(PivotTableDef, RemapItemsSelectionsAndShowAs) {
  PivotTable t(1, "P", 0, 0, 0);
  t.rows.push_back(axis(0));
  // Item 1 of field 0 is removed, 0 becomes 1 and 2 becomes 0, so this list turns into 0, 1 with
  // its order kept.
  t.rows[0].sort = SortOrder::Manual{{2, 0, 1}};
  t.rows[0].hidden_items = {0, 2};
  t.rows[0].collapsed_items = {1};
  t.rows[0].filter = PivotFilter::Value{ValueOp::Greater, 1, 5, 0};
  t.cols.push_back(axis(1));
  t.cols[0].filter = PivotFilter::Top{0, false, 3, TopBy::Items};
  // Both selected items are removed, and the selection must then fall back to All. The next filter
  // starts out empty and has to stay empty, so the two cases must be told apart.
  t.filters.push_back({PageSelection::Items{{5, 7}}, 2});
  t.filters.push_back({PageSelection::Items{{}}, 3});
  t.field_filters.push_back({PageSelection::Items{{1, 5}}, 1});
  t.values = {value(4), value(1)};
  t.values[0].show_as = show_as::DifferenceFrom{0, BaseItem::Item{3}};
  // Base item 1 is removed while base field 0 stays, so the mode survives and its base item
  // becomes Previous.
  t.values[1].show_as = show_as::PercentOf{0, BaseItem::Item{1}};
  // Copied before the renumbering, so the second half starts from the original positions.
  PivotTable keep_base = t;

  // Field 4 goes (and with it data field 0); items 3 of field 0 and 5, 7 of field 2 go.
  const PositionMap fields = {0, 1, 2, 3, std::nullopt};
  const std::vector<PositionMap> items = {
      {1, std::nullopt, 0, std::nullopt},  // field 0
      {0, 1, 2, 3, 4, 6},                  // field 1
      {0, 1, 2, 3, 4, std::nullopt, 6, std::nullopt},
  };
  t.remap_fields(fields, items);
  EXPECT_EQ(t.rows[0].sort, SortOrder(SortOrder::Manual{{0, 1}}));
  EXPECT_EQ(t.rows[0].hidden_items, (ItemSet{0, 1}));
  EXPECT_EQ(t.rows[0].collapsed_items, ItemSet{});
  EXPECT_EQ(t.rows[0].filter, PivotFilter(PivotFilter::Value{ValueOp::Greater, 0, 5, 0}));
  EXPECT_EQ(t.cols[0].filter, std::nullopt);  // its data field went
  EXPECT_EQ(t.filters[0].selected, PageSelection(PageSelection::All{}));
  EXPECT_EQ(t.filters[1].selected, PageSelection(PageSelection::Items{{}}));  // empty stays empty
  EXPECT_EQ(t.field_filters[0].selected, PageSelection(PageSelection::Items{{1, 6}}));
  ASSERT_EQ(t.values.size(), 1u);
  EXPECT_EQ(t.values[0].show_as, ShowAs(show_as::PercentOf{0, BaseItem::Previous{}}));

  // A base field that goes makes the mode normal; a kept base item is renumbered.
  keep_base.values[0].field = 1;
  keep_base.values[0].show_as = show_as::RunningTotal{4};
  keep_base.values[1].show_as = show_as::DifferenceFrom{0, BaseItem::Item{2}};
  keep_base.remap_fields(fields, items);
  EXPECT_EQ(keep_base.values[0].show_as, ShowAs(show_as::Normal{}));
  EXPECT_EQ(keep_base.values[1].show_as, ShowAs(show_as::DifferenceFrom{0, BaseItem::Item{0}}));
  // Fields past the map are gone; so are items of a field without an item map.
  PivotTable gone = keep_base;
  // Only field 0 is inside the map, so the column and both values on field 1 disappear. Without
  // item maps the manual list loses its entries, yet the sort stays Manual and does not turn into
  // Ascending.
  gone.remap_fields(PositionMap{0}, {});
  EXPECT_EQ(gone.cols.size(), 0u);
  EXPECT_EQ(gone.rows[0].sort, SortOrder(SortOrder::Manual{}));
  EXPECT_TRUE(gone.values.empty());
}

TEST(PivotTableDef, IdentityMapsLeaveATableUnchanged) {
  std::mt19937 gen(11);
  // The cast is needed because the generator's result type may be wider than 32 bits, and
  // narrowing inside the braced lists below would not compile.
  auto rng = [&gen] { return static_cast<std::uint32_t>(gen()); };
  for (int round = 0; round < 30; ++round) {
    PivotTable t(1, "P", 0, 0, 0);
    const std::uint32_t nf = 6, ni = 8;
    for (std::uint32_t f = 0; f < nf; ++f) {
      AxisField a = axis(f);
      switch (rng() % 4) {
        // Both draws may give the same position, so renumbering must keep repeated entries as they
        // are.
        case 0: a.sort = SortOrder::Manual{{rng() % ni, rng() % ni}}; break;
        // The data field is 0 or 1, matching the two values set below. A position beyond them
        // would have no data field to map to.
        case 1: a.sort = SortOrder::ByValue{rng() % 2, true}; break;
        case 2: a.sort = SortOrder::Descending{}; break;
        default: break;
      }
      a.hidden_items = {rng() % ni, rng() % ni};
      a.collapsed_items = {rng() % ni};
      if (rng() % 2) a.filter = PivotFilter::Top{rng() % 2, true, 2, TopBy::Percent};
      if (f < 2) t.rows.push_back(a);
      else if (f < 4) t.cols.push_back(a);
      else t.filters.push_back({PageSelection::Items{{rng() % ni}}, f});
    }
    t.values = {value(0), value(5)};
    t.values[1].show_as = show_as::PercentDifferenceFrom{2, BaseItem::Item{rng() % ni}};
    PositionMap fields;
    std::vector<PositionMap> items(nf);
    for (std::uint32_t f = 0; f < nf; ++f) {
      fields.push_back(f);
      // Each field gets a full item map, because items of a field without one count as removed and
      // the tables would no longer be equal.
      for (std::uint32_t i = 0; i < ni; ++i) items[f].push_back(i);
    }
    PivotTable u = t;
    u.remap_fields(fields, items);
    EXPECT_EQ(u, t) << round;
  }
}

}  // namespace
}  // namespace model_sheet::pivot
