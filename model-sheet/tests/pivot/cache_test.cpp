// Pivot caches: normalising, records read through each kind of grouping,
// removing fields, and the shared storage of records and items.
#include "model_sheet/pivot/cache.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <string>
#include <vector>

#include "cache_fixture.h"

namespace model_sheet::pivot {
namespace {

Item num(double v) { return Item::number(v); }
Item txt(const std::string& s) { return Item::text(s); }

TEST(PivotCache, NormalizeAddsFirstSeenItemsAndPads) {
  PivotCache c = raw_cache({"Region", "Sales"}, {{txt("North"), num(1)},
                                                  {txt("north"), num(-0.0)},
                                                  {txt("NORTH"), num(0.0)},
                                                  {txt("South")},
                                                  {txt("East"), num(2), txt("extra")}});
  c.normalize();
  EXPECT_EQ(*c.fields[0].shared_items, (std::vector<Item>{txt("North"), txt("South"), txt("East")}));
  // 1, -0 (one item with +0), the blank of the short record, 2.
  ASSERT_EQ(c.fields[1].shared_items->size(), 4u);
  EXPECT_TRUE((*c.fields[1].shared_items)[2].is_blank());
  for (const Record& r : *c.records) EXPECT_EQ(r.size(), 2u);
  EXPECT_EQ(c.record_items(0), (std::vector<std::uint32_t>{0, 0, 0, 1, 2}));
  EXPECT_EQ(c.record_items(1), (std::vector<std::uint32_t>{0, 1, 1, 2, 3}));
  EXPECT_TRUE(c.fields[1].contains_blank);
  EXPECT_FALSE(c.fields[0].contains_blank);
}

TEST(PivotCache, NormalizeKinds) {
  struct Case {
    const char* desc;
    std::vector<Item> column;
    std::optional<std::string> format;
    FieldKind kind;
    bool blank;
  } cases[] = {
      {"dates", {num(45000), num(45001)}, "yyyy-mm-dd", FieldKind::Date, false},
      {"numbers", {num(45000), num(45001)}, std::nullopt, FieldKind::Number, false},
      {"numbers under a plain code", {num(1)}, "0.00", FieldKind::Number, false},
      {"one text", {num(45000), txt("x")}, "yyyy-mm-dd", FieldKind::Mixed, false},
      {"booleans", {Item::boolean(true), Item::boolean(false)}, std::nullopt, FieldKind::Mixed, false},
      {"errors and numbers", {Item::error("#N/A"), num(1)}, std::nullopt, FieldKind::Mixed, false},
      {"blanks only", {Item(), Item()}, std::nullopt, FieldKind::Text, true},
      {"texts and blanks", {txt("a"), Item()}, std::nullopt, FieldKind::Text, true},
      {"numbers and blanks", {num(1), Item()}, std::nullopt, FieldKind::Number, true},
  };
  for (const Case& c : cases) {
    std::vector<Record> rows;
    for (const Item& i : c.column) rows.push_back({i});
    PivotCache cache = raw_cache({"F"}, rows);
    cache.fields[0].number_format = c.format;
    cache.normalize();
    EXPECT_EQ(cache.fields[0].kind, c.kind) << c.desc;
    EXPECT_EQ(cache.fields[0].contains_blank, c.blank) << c.desc;
  }
  // Without records kind and blanks stay as they were.
  PivotCache empty = raw_cache({"F"}, {});
  empty.fields[0].kind = FieldKind::Date;
  empty.fields[0].contains_blank = true;
  empty.normalize();
  EXPECT_EQ(empty.fields[0].kind, FieldKind::Date);
  EXPECT_TRUE(empty.fields[0].contains_blank);
}

TEST(PivotCache, NormalizeTwiceEqualsOnceAndSharesUntouchedStorage) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<Record> rows;
    const int n = static_cast<int>(rng() % 40);
    for (int r = 0; r < n; ++r) {
      Record rec;
      const int len = static_cast<int>(rng() % 4);
      for (int f = 0; f < len; ++f) {
        const Item pool[] = {Item(), num(static_cast<double>(rng() % 5)),
                             txt(std::string(1, "aAbB"[rng() % 4])), Item::boolean(rng() % 2 == 0),
                             Item::error("#N/A")};
        rec.push_back(pool[rng() % 5]);
      }
      rows.push_back(std::move(rec));
    }
    PivotCache c = raw_cache({"A", "B", "C"}, rows);
    c.normalize();
    const PivotCache once = c;
    c.normalize();
    EXPECT_EQ(c, once) << round;
    // The second pass found nothing to change, so nothing was copied.
    EXPECT_TRUE(c.records.shares(once.records));
    for (std::size_t f = 0; f < c.fields.size(); ++f) EXPECT_TRUE(c.fields[f].shared_items.shares(once.fields[f].shared_items));
  }
}

// The batched, hashed passes of normalize and record_items against the
// plain rules (a key set per field, a key map where the later item wins),
// over random records longer than one batch.
TEST(PivotCache, NormalizeAndRecordItemsMatchPlainRules) {
  std::mt19937 rng(9);
  const char* words[] = {"a", "A", "b", "Straße", "STRASSE", "straße", "é", "É"};
  for (int round = 0; round < 40; ++round) {
    std::vector<Record> rows;
    for (int r = static_cast<int>(rng() % 120); r > 0; --r) {
      Record rec;
      for (int f = static_cast<int>(rng() % 4); f > 0; --f) {
        const Item pool[] = {Item(), num(static_cast<double>(rng() % 3) - 1), num(-0.0),
                             txt(words[rng() % 8]), Item::boolean(rng() % 2 == 0), Item::error("#N/A")};
        rec.push_back(pool[rng() % 6]);
      }
      rows.push_back(std::move(rec));
    }
    PivotCache c = raw_cache({"A", "B", "C"}, rows);
    c.fields[1].shared_items = std::vector<Item>{txt("B"), num(0)};  // items from an earlier pass

    std::vector<std::vector<Item>> want(3);
    for (std::uint32_t f = 0; f < 3; ++f) {
      want[f] = *c.fields[f].shared_items;
      std::unordered_set<ItemKey> keys;
      for (const Item& i : want[f]) keys.insert(ItemKey::of(i));
      for (const Record& rec : rows) {
        const Item it = rec.size() > f ? rec[f] : Item();
        if (keys.insert(ItemKey::of(it)).second) want[f].push_back(it);
      }
    }
    c.normalize();
    for (std::uint32_t f = 0; f < 3; ++f) {
      EXPECT_EQ(*c.fields[f].shared_items, want[f]) << round << " field " << f;
      // Duplicate keys among the shared items: the later position wins.
      std::vector<Item> items = want[f];
      items.push_back(items.empty() ? Item() : items.front());
      c.fields[f].shared_items = items;
      ItemKeyMap<std::uint32_t> pos;
      for (std::uint32_t i = 0; i < items.size(); ++i) pos.insert_or_assign(ItemKey::of(items[i]), i);
      std::vector<std::uint32_t> expect;
      for (const Record& rec : *c.records) {
        const auto it = pos.find(ItemKey::of(rec[f]));
        expect.push_back(it == pos.end() ? kNoItem : it->second);
      }
      EXPECT_EQ(c.record_items(f), expect) << round << " field " << f;
    }
  }
}

// record_items of a date grouping remembers the item of each serial it
// meets; every record still gets range_index's item: serials repeated and
// unrepeated (more than the table holds), times of day, -0, bounds around
// the range, blanks and texts, for every grouping unit.
TEST(PivotCache, DateGroupItemsMatchRangeIndex) {
  std::mt19937 rng(95);
  for (const DateGroupBy by : {DateGroupBy::Seconds, DateGroupBy::Minutes, DateGroupBy::Hours, DateGroupBy::Days,
                               DateGroupBy::Months, DateGroupBy::Quarters, DateGroupBy::Years}) {
    for (const std::uint32_t interval : {1u, 7u}) {
      std::vector<Record> rows;
      for (int r = 0; r < 20000; ++r) {
        const std::uint32_t k = rng() % 20;
        Item v = k == 0 ? Item() : k == 1 ? txt("x") : k == 2 ? num(-0.0)
               : k < 10 ? num(44000 + static_cast<double>(rng() % 900))
                        : num(43000 + static_cast<double>(rng() % 3'000'000) / 1000.0);
        rows.push_back({v, Item()});
      }
      PivotCache c = raw_cache({"D", "G"}, rows);
      c.fields[1].group = FieldGroup{GroupKind::Date{by, 43500, 45500, interval, false, false}, 0};
      c.regroup();
      const std::vector<Item>& items = *c.fields[1].shared_items;
      std::vector<std::uint32_t> want;
      for (const Record& rec : *c.records) want.push_back(group::range_index(c.fields[1].group->kind, rec[0], items));
      EXPECT_EQ(c.record_items(1), want) << static_cast<int>(by) << " " << interval;
    }
  }
}

TEST(PivotCache, CopiesShareRecordsUntilWritten) {
  PivotCache a = raw_cache({"A"}, {{num(1)}, {num(2)}});
  PivotCache b = a;
  EXPECT_TRUE(a.records.shares(b.records));
  EXPECT_EQ(a, b);
  b.records.edit()[0][0] = num(5);
  EXPECT_FALSE(a.records.shares(b.records));
  EXPECT_EQ((*a.records)[0][0], num(1));
  EXPECT_NE(a, b);
}

// Field 0 Region (source), field 1 Region2 groups it: East and West into
// "Coast", North on its own.
PivotCache grouped_regions() {
  PivotCache c = raw_cache({"Region", "Region2"}, {{txt("East")}, {txt("West")}, {txt("North")}, {txt("east")}});
  c.fields[1].group = FieldGroup{GroupKind::Items{{0, 0, 1}}, 0};
  c.fields[1].shared_items = std::vector<Item>{txt("Coast"), txt("North")};
  c.normalize();
  return c;
}

TEST(PivotCache, RecordItemsThroughEachGrouping) {
  PivotCache c = grouped_regions();
  EXPECT_EQ(c.record_items(0), (std::vector<std::uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(c.record_items(1), (std::vector<std::uint32_t>{0, 0, 1, 0}));
  // A new base value after the grouping was made stands for itself.
  c.records.edit().push_back({txt("Zeta"), Item()});
  c.records.edit().push_back({txt("north"), Item()});
  c.normalize();
  EXPECT_EQ(*c.fields[1].shared_items, (std::vector<Item>{txt("Coast"), txt("North"), txt("Zeta")}));
  EXPECT_EQ(std::get<GroupKind::Items>(c.fields[1].group->kind).map, (std::vector<std::uint32_t>{0, 0, 1, 2}));
  EXPECT_EQ(c.record_items(1), (std::vector<std::uint32_t>{0, 0, 1, 0, 2, 1}));

  // A number grouping in place: the records keep the values, the items are the ranges.
  PivotCache n = raw_cache({"Age"}, {{num(3)}, {num(49)}, {num(49.5)}, {num(-1)}, {Item()}, {txt("x")}});
  n.fields[0].group = FieldGroup{GroupKind::Number{0, 49, 10, false, false}, 0};
  n.regroup();
  n.normalize();
  EXPECT_EQ(n.record_items(0), (std::vector<std::uint32_t>{1, 5, 6, 0, 7, kNoItem}));

  // A date level field reading its base column (the records hold blanks in its own).
  PivotCache d = raw_cache({"Date", "Years"}, {{num(45000), Item()}, {num(45400), Item()}});
  d.fields[1].group = FieldGroup{GroupKind::Date{DateGroupBy::Years, 45000, 45400, 0, true, true}, 0};
  d.normalize();
  d.regroup();
  EXPECT_EQ(*d.fields[1].shared_items,
            (std::vector<Item>{txt("<3/15/2023"), txt("2023"), txt("2024"), txt(">4/18/2024")}));
  EXPECT_EQ(d.record_items(1), (std::vector<std::uint32_t>{1, 2}));
}

// Taking in new base items through a hash map gives what the plain search
// of the grouped field's items gives, over random fields.
TEST(PivotCache, ItemGroupingIntakeMatchesLiteralSearch) {
  std::mt19937 rng(5);
  const char* words[] = {"a", "A", "b", "B", "c", "d", "D", "e"};
  for (int round = 0; round < 100; ++round) {
    std::vector<Record> rows;
    for (int r = static_cast<int>(rng() % 30); r > 0; --r) {
      rows.push_back({rng() % 6 == 0 ? Item() : txt(words[rng() % 8]), Item()});
    }
    PivotCache c = raw_cache({"Base", "Base2"}, rows);
    std::vector<Item> groups;
    for (int g = static_cast<int>(rng() % 4); g > 0; --g) groups.push_back(txt(words[rng() % 8]));
    c.fields[1].shared_items = groups;
    std::vector<std::uint32_t> map;
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) map.push_back(rng() % 4);
    c.fields[1].group = FieldGroup{GroupKind::Items{map}, 0};

    // The literal rule: normalise the base field, then search the grouped
    // field's items for each base item past the map.
    PivotCache want = c;
    want.fields[1].group.reset();
    want.normalize();
    std::vector<Item> want_items = groups;
    std::vector<std::uint32_t> want_map = map;
    const std::vector<Item>& base = *want.fields[0].shared_items;
    for (std::size_t k = map.size(); k < base.size(); ++k) {
      std::size_t found = want_items.size();
      for (std::size_t j = 0; j < want_items.size(); ++j) {
        if (ItemKey::of(want_items[j]) == ItemKey::of(base[k])) {
          found = j;
          break;
        }
      }
      if (found == want_items.size()) want_items.push_back(base[k]);
      want_map.push_back(static_cast<std::uint32_t>(found));
    }

    c.normalize();
    EXPECT_EQ(*c.fields[1].shared_items, want_items) << round;
    EXPECT_EQ(std::get<GroupKind::Items>(c.fields[1].group->kind).map, want_map) << round;
  }
}

TEST(PivotCache, RecordItemsNoItemCases) {
  PivotCache c = grouped_regions();
  const std::vector<std::uint32_t> none(4, kNoItem);
  EXPECT_EQ(c.record_items(2), none);  // no such field
  EXPECT_EQ(c.record_items(kNoItem), none);

  PivotCache calc = c;
  calc.fields[1].formula = "Region*2";
  EXPECT_EQ(calc.record_items(1), none);

  PivotCache self = c;
  self.fields[1].group->base = 1;
  EXPECT_EQ(self.record_items(1), none);

  // Groups that lead round in a cycle give no item instead of running away.
  PivotCache cycle = raw_cache({"A", "B", "C"}, {{txt("x"), Item(), Item()}});
  cycle.fields[0].group = FieldGroup{GroupKind::Items{{0}}, 1};
  cycle.fields[1].group = FieldGroup{GroupKind::Items{{0}}, 0};
  cycle.fields[2].group = FieldGroup{GroupKind::Items{{0}}, 1};
  cycle.normalize();
  for (std::uint32_t f = 0; f < 3; ++f) EXPECT_EQ(cycle.record_items(f), std::vector<std::uint32_t>{kNoItem}) << f;

  // Map entries past the map's end, and base fields past the field list.
  PivotCache short_map = c;
  std::get<GroupKind::Items>(short_map.fields[1].group->kind).map = {0};
  EXPECT_EQ(short_map.record_items(1), (std::vector<std::uint32_t>{0, kNoItem, kNoItem, 0}));
  // A map entry past the grouped field's items names no item.
  PivotCache wild_map = c;
  std::get<GroupKind::Items>(wild_map.fields[1].group->kind).map = {0, 7, 1};
  EXPECT_EQ(wild_map.record_items(1), (std::vector<std::uint32_t>{0, kNoItem, 1, 0}));
  PivotCache far = c;
  far.fields[1].group->base = 99;
  EXPECT_EQ(far.record_items(1), none);
  far.normalize();  // no such base: nothing to take in
  EXPECT_EQ(far.fields[1].shared_items->size(), 2u);
}

TEST(PivotCache, RemoveFieldRenumbers) {
  PivotCache c = raw_cache({"A", "B", "C", "D"}, {{num(1), num(2), num(3), num(4)}, {num(5)}});
  c.fields[3].group = FieldGroup{GroupKind::Items{{}}, 2};
  c.calculated_items = {{1, 0, "=1"}, {3, 2, "=2"}, {1, 1, "=3"}, {0, 0, "=4"}};
  const auto map = c.remove_field(1);
  EXPECT_EQ(map, (std::vector<std::optional<std::uint32_t>>{0, std::nullopt, 1, 2}));
  ASSERT_EQ(c.fields.size(), 3u);
  EXPECT_EQ(c.fields[1].name, "C");
  EXPECT_EQ(c.fields[2].group->base, 1u);
  EXPECT_EQ((*c.records)[0], (Record{num(1), num(3), num(4)}));
  EXPECT_EQ((*c.records)[1], (Record{num(5)}));
  EXPECT_EQ(c.calculated_items, (std::vector<CalculatedItem>{{2, 2, "=2"}, {0, 0, "=4"}}));
}

TEST(PivotCache, SmallAccessors) {
  PivotCache c = raw_cache({"A"}, {{num(1234.5)}});
  c.fields[0].number_format = "#,##0.00";
  c.normalize();
  EXPECT_EQ(c.fields[0].item_label(0), "1,234.50");
  EXPECT_EQ(c.fields[0].item_label(7), "");
  c.calculated_items = {{0, 3, "a"}, {0, 3, "b"}};
  ASSERT_NE(c.calculated_item(0, 3), nullptr);
  EXPECT_EQ(c.calculated_item(0, 3)->formula, "a");
  EXPECT_EQ(c.calculated_item(1, 3), nullptr);
  EXPECT_EQ(PivotSource::range("S", 9, 4, 2, 1), PivotSource(PivotSource::Range{"S", 2, 1, 9, 4}));
}

}  // namespace
}  // namespace model_sheet::pivot
