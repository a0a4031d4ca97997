// The computation context: every summary function over the cells of some
// records, which records pass (selections, hidden items, field filters in
// axis order, per parent), the aggregates of item combinations (cached per
// key in any order, equal to a scan of every passing record), calculated
// fields and items with their depth limit, and hostile positions.
#include "model_sheet/pivot/compute/context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cache_fixture.h"

namespace model_sheet::pivot {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

Value num(double x) { return Value::number(x); }
Value err(ErrorKind k) { return Value::from_error(k); }

DataField data(std::uint32_t field, AggFunc func = AggFunc::Sum) {
  DataField d;
  d.field = field;
  d.func = func;
  return d;
}

AxisField axis(std::uint32_t field) {
  AxisField a;
  a.field = field;
  return a;
}

std::vector<std::uint32_t> all(const PivotCache& c) {
  std::vector<std::uint32_t> r(c.records->size());
  std::iota(r.begin(), r.end(), 0u);
  return r;
}

Item T(const char* s) { return Item::text(s); }
Item N(double x) { return Item::number(x); }

TEST(PivotContext, FieldValueOfEveryFunction) {
  const std::vector<Item> mixed = {N(1), T("x"), Item::boolean(true), Item::error("#N/A")};
  const std::vector<Item> texts = {T("a"), T("b")};
  const std::vector<Item> one = {N(3)};
  const std::vector<Item> spread = {N(2), N(4), N(4), N(4), N(5), N(5), N(7), N(9)};
  const std::vector<Item> distinct = {T("a"), T("A"), N(1), N(1.0), N(-0.0), N(0), Item::boolean(true), Item()};
  const std::vector<Item> blanks = {Item(), Item()};
  const std::vector<Item> errors = {N(1), Item::error("#REF!"), Item::error("#DIV/0!")};
  const std::vector<Item> odd_error = {N(1), Item::error("#weird")};
  const std::vector<Item> huge = {N(1e200), N(1e200)};
  struct Case {
    const char* desc;
    const std::vector<Item>* cells;
    AggFunc func;
    Value expect;
  } cases[] = {
      {"count of blanks", &blanks, AggFunc::Count, Value()},
      {"sum of blanks", &blanks, AggFunc::Sum, Value()},
      {"count", &mixed, AggFunc::Count, num(4)},
      {"countNums", &mixed, AggFunc::CountNums, num(1)},
      {"distinct of mixed", &mixed, AggFunc::DistinctCount, num(4)},
      {"sum meets the error", &mixed, AggFunc::Sum, err(ErrorKind::NA)},
      {"sum of texts", &texts, AggFunc::Sum, num(0)},
      {"average of texts", &texts, AggFunc::Average, err(ErrorKind::Div0)},
      {"max of texts", &texts, AggFunc::Max, num(0)},
      {"min of texts", &texts, AggFunc::Min, num(0)},
      {"product of texts", &texts, AggFunc::Product, num(0)},
      {"stdDevP of texts", &texts, AggFunc::StdDevP, err(ErrorKind::Div0)},
      {"varP of texts", &texts, AggFunc::VarP, err(ErrorKind::Div0)},
      {"stdDev of one", &one, AggFunc::StdDev, err(ErrorKind::Div0)},
      {"var of one", &one, AggFunc::Var, err(ErrorKind::Div0)},
      {"stdDevP of one", &one, AggFunc::StdDevP, num(0)},
      {"varP of one", &one, AggFunc::VarP, num(0)},
      {"stdDev", &spread, AggFunc::StdDev, num(std::sqrt(32.0 / 7.0))},
      {"stdDevP", &spread, AggFunc::StdDevP, num(2)},
      {"var", &spread, AggFunc::Var, num(32.0 / 7.0)},
      {"varP", &spread, AggFunc::VarP, num(4)},
      {"sum", &spread, AggFunc::Sum, num(40)},
      {"average", &spread, AggFunc::Average, num(5)},
      {"max", &spread, AggFunc::Max, num(9)},
      {"min", &spread, AggFunc::Min, num(2)},
      {"product", &spread, AggFunc::Product, num(2.0 * 4 * 4 * 4 * 5 * 5 * 7 * 9)},
      {"distinct count", &distinct, AggFunc::DistinctCount, num(4)},
      {"first error", &errors, AggFunc::Average, err(ErrorKind::Ref)},
      {"count over errors", &errors, AggFunc::Count, num(3)},
      {"unknown error text", &odd_error, AggFunc::Max, err(ErrorKind::NA)},
      {"product overflows", &huge, AggFunc::Product, err(ErrorKind::Num)},
      {"sum stays finite", &huge, AggFunc::Sum, num(2e200)},
      {"two-pass variance of huge numbers", &huge, AggFunc::Var, num(0)},
  };
  for (const Case& c : cases) {
    std::vector<Record> records;
    for (const Item& it : *c.cells) records.push_back({it});
    const PivotCache cache = make_cache({"x"}, records);
    const PivotTable table(1, "P", 1, 0, 0);
    const Ctx ctx(table, cache);
    EXPECT_EQ(ctx.field_value(all(cache), 0, c.func), c.expect) << c.desc;
  }
}

// Region, Product, Sales.
PivotCache sales_cache() {
  return make_cache({"Region", "Product", "Sales"}, {
                                                        {T("East"), T("Pen"), N(10)},
                                                        {T("East"), T("Ink"), N(1)},
                                                        {T("East"), T("Cap"), N(5)},
                                                        {T("West"), T("Pen"), N(2)},
                                                        {T("West"), T("Ink"), N(7)},
                                                        {T("West"), T("Cap"), N(3)},
                                                        {T("North"), T("Pen"), N(4)},
                                                    });
}
// Item positions in the shared items: East 0, West 1, North 2; Pen 0, Ink 1, Cap 2.

TEST(PivotContext, SelectionsAndHiddenItems) {
  const PivotCache cache = sales_cache();
  struct Case {
    const char* desc;
    PivotTable table;
    std::vector<std::uint32_t> passing;
  };
  std::vector<Case> cases;
  {
    PivotTable t(1, "P", 1, 0, 0);
    cases.push_back({"nothing filtered", t, {0, 1, 2, 3, 4, 5, 6}});
  }
  {
    PivotTable t(1, "P", 1, 0, 0);
    t.filters.push_back(PageField{PageSelection::Items{{1}}, 0});
    cases.push_back({"report filter West", t, {3, 4, 5}});
  }
  {
    PivotTable t(1, "P", 1, 0, 0);
    t.filters.push_back(PageField{PageSelection::Items{{}}, 0});
    cases.push_back({"empty selection", t, {}});
  }
  {
    PivotTable t(1, "P", 1, 0, 0);
    t.filters.push_back(PageField{PageSelection::Items{{0, 2, 4294967295u}}, 0});
    t.field_filters.push_back(PageField{PageSelection::Items{{0}}, 1});
    cases.push_back({"filter and field selection", t, {0, 6}});
  }
  {
    PivotTable t(1, "P", 1, 0, 0);
    AxisField a = axis(1);
    a.hidden_items = {1, 99};
    t.rows.push_back(a);
    cases.push_back({"hidden Ink", t, {0, 2, 3, 5, 6}});
  }
  {
    PivotTable t(1, "P", 1, 0, 0);
    t.field_filters.push_back(PageField{PageSelection::Items{{0}}, 77});
    cases.push_back({"selection on a field the cache lacks", t, {}});
  }
  for (Case& c : cases) {
    const Ctx ctx(c.table, cache);
    EXPECT_EQ(ctx.passing, c.passing) << c.desc;
  }

  // Hidden items leave every aggregate, the grand total included.
  PivotTable t(1, "P", 1, 0, 0);
  AxisField product = axis(1);
  product.hidden_items = {0};
  t.rows.push_back(product);
  t.values.push_back(data(2));
  const Ctx ctx(t, cache);
  EXPECT_EQ(ctx.agg_key_at({}, 0, AggFunc::Sum), num(1 + 5 + 7 + 3));
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 0}}, 0, AggFunc::Sum), num(6));
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{1, 0}}, 0, AggFunc::Sum), Value());
}

TEST(PivotContext, FieldFiltersInAxisOrderAndPerParent) {
  const PivotCache cache = sales_cache();
  auto top = [](std::uint32_t count, bool bottom = false) {
    return PivotFilter::Top{0, bottom, static_cast<double>(count), TopBy::Items};
  };
  {
    // Top 1 product under each region, not one in all.
    PivotTable t(1, "P", 1, 0, 0);
    t.rows = {axis(0), axis(1)};
    t.rows[1].filter = top(1);
    t.values.push_back(data(2));
    const Ctx ctx(t, cache);
    EXPECT_EQ(ctx.passing, (std::vector<std::uint32_t>{0, 4, 6}));
  }
  {
    // The label filter on the outer field runs first: the bottom 2 of the
    // inner field are ranked among West's records alone.
    PivotTable t(1, "P", 1, 0, 0);
    t.rows = {axis(0), axis(1)};
    t.rows[0].filter = PivotFilter::Label{LabelOp::BeginsWith, "W", ""};
    t.rows[1].filter = top(2, true);
    t.values.push_back(data(2));
    const Ctx ctx(t, cache);
    EXPECT_EQ(ctx.passing, (std::vector<std::uint32_t>{3, 5}));
  }
  {
    // Without a row filter the top 1 product overall is Pen (16)...
    PivotTable t(1, "P", 1, 0, 0);
    t.rows = {axis(1)};
    t.rows[0].filter = top(1);
    t.values.push_back(data(2));
    EXPECT_EQ(Ctx(t, cache).passing, (std::vector<std::uint32_t>{0, 3, 6}));
    // ...but a column filter sees what the row filter kept: with the
    // regions cut to West first, Ink (7) wins.
    t.cols = {axis(0)};
    t.cols[0].filter = PivotFilter::Label{LabelOp::Equal, "West", ""};
    std::swap(t.rows, t.cols);
    EXPECT_EQ(Ctx(t, cache).passing, (std::vector<std::uint32_t>{4}));
  }
  {
    // A value filter keeps Cap under East (5) and drops it under West (3).
    PivotTable t(1, "P", 1, 0, 0);
    t.rows = {axis(0), axis(1)};
    t.rows[1].filter = PivotFilter::Value{ValueOp::GreaterOrEqual, 0, 4, 0};
    t.values.push_back(data(2));
    EXPECT_EQ(Ctx(t, cache).passing, (std::vector<std::uint32_t>{0, 2, 4, 6}));
  }
  {
    // A value filter naming no value field keeps nothing.
    PivotTable t(1, "P", 1, 0, 0);
    t.rows = {axis(0)};
    t.rows[0].filter = PivotFilter::Value{ValueOp::Greater, 3, 0, 0};
    EXPECT_TRUE(Ctx(t, cache).passing.empty());
  }
}

TEST(PivotContext, OrdersOfAxisAndBaseFields) {
  const PivotCache cache = sales_cache();
  PivotTable t(1, "P", 1, 0, 0);
  t.rows = {axis(0)};
  t.rows[0].sort = SortOrder::Descending{};
  DataField d = data(2);
  d.show_as = show_as::RunningTotal{1};
  t.values.push_back(d);
  DataField far = data(2);
  far.show_as = show_as::Rank{99};
  t.values.push_back(far);
  const Ctx ctx(t, cache);
  ASSERT_EQ(ctx.orders.size(), 2u);
  // East 0, West 1, North 2: descending West, North, East.
  EXPECT_EQ(ctx.orders.at(0).order, (std::vector<std::uint32_t>{1, 2, 0}));
  EXPECT_EQ(ctx.orders.at(0).inverse, (std::vector<std::uint32_t>{2, 0, 1}));
  // Pen 0, Ink 1, Cap 2: ascending Cap, Ink, Pen.
  EXPECT_EQ(ctx.orders.at(1).order, (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST(PivotContext, AggregatesAreCachedPerKeyInAnyOrder) {
  const PivotCache cache = sales_cache();
  PivotTable t(1, "P", 1, 0, 0);
  t.values.push_back(data(2));
  const Ctx ctx(t, cache);
  const std::vector<FieldItem> a = {{1, 0}, {0, 1}};
  const std::vector<FieldItem> b = {{0, 1}, {1, 0}};
  EXPECT_EQ(ctx.agg_key_at(a, 0, AggFunc::Sum), num(2));
  EXPECT_EQ(ctx.agg_key_at(b, 0, AggFunc::Sum), num(2));
  EXPECT_EQ(ctx.cached_aggregates(), 1u);
  EXPECT_EQ(ctx.agg_key_at(b, 0, AggFunc::Count), num(1));
  EXPECT_EQ(ctx.cached_aggregates(), 2u);
  // Keys that no record holds, or that name no field, give Empty.
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 9}}, 0, AggFunc::Sum), Value());
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 0}, {0, 1}}, 0, AggFunc::Sum), Value());
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{42, 0}}, 0, AggFunc::Sum), Value());
  EXPECT_EQ(ctx.agg_key_at({}, 5, AggFunc::Sum), Value());
}

// The posting lists give exactly the records (and so the values) of a scan
// of every passing record per key.
TEST(PivotContext, AggregatesMatchAScanOfThePassingRecords) {
  std::mt19937 rng(97);
  for (int round = 0; round < 30; ++round) {
    std::vector<Record> records(rng() % 200);
    for (Record& r : records) {
      r = {N(rng() % 4), N(rng() % 5), N(rng() % 3), rng() % 7 == 0 ? Item() : N(rng() % 100)};
      if (rng() % 11 == 0) r.resize(rng() % 3);
    }
    const PivotCache cache = make_cache({"a", "b", "c", "v"}, records);
    PivotTable t(1, "P", 1, 0, 0);
    t.values.push_back(data(3));
    AxisField a = axis(0);
    if (rng() % 2) a.hidden_items = {static_cast<std::uint32_t>(rng() % 4)};
    t.rows.push_back(a);
    const Ctx ctx(t, cache);
    for (int q = 0; q < 40; ++q) {
      std::vector<FieldItem> key;
      for (std::uint32_t f = 0; f < 3; ++f)
        if (rng() % 2) key.emplace_back(f, static_cast<std::uint32_t>(rng() % 6));
      std::vector<std::uint32_t> scan;
      for (std::uint32_t r : ctx.passing) {
        bool all = true;
        for (const auto& [f, item] : key) all = all && ctx.field_items(f)[r] == item;
        if (all) scan.push_back(r);
      }
      for (AggFunc func : {AggFunc::Sum, AggFunc::Count, AggFunc::Var}) {
        EXPECT_EQ(ctx.agg_key_at(key, 0, func), ctx.field_value(scan, 3, func)) << round << "/" << q;
      }
    }
  }
}

// Running totals and ranks deal the records of the other keys out by base
// item in one pass; a reference built key by key through agg_key_at in a
// context of its own gives the same values (numbers, blanks, errors,
// hidden items, keys no record holds, two data fields of one cache field).
TEST(PivotContext, SeriesOfRunningTotalsAndRanksMatchKeyByKey) {
  std::mt19937 rng(98);
  for (int round = 0; round < 40; ++round) {
    std::vector<Record> records(rng() % 150);
    for (Record& r : records) {
      const std::uint32_t v = rng() % 13;
      r = {N(rng() % 3), N(rng() % 6), N(rng() % 2),
           v == 0 ? Item() : v == 1 ? Item::error("#REF!") : v == 2 ? T("t") : N(rng() % 50 - 20.5)};
      if (rng() % 17 == 0) r.resize(rng() % 3);
    }
    const PivotCache cache = make_cache({"a", "b", "c", "v"}, records);
    PivotTable t(1, "P", 1, 0, 0);
    t.values.push_back(data(3));
    t.values.push_back(data(3));
    for (std::uint32_t f = 0; f < 3; ++f) {
      AxisField a = axis(f);
      if (rng() % 3 == 0) a.hidden_items = {static_cast<std::uint32_t>(rng() % 6)};
      if (f == 2) t.cols.push_back(a);
      else t.rows.push_back(a);
    }
    const Ctx ctx(t, cache);
    const Ctx ref(t, cache);
    for (int q = 0; q < 30; ++q) {
      const std::uint32_t base = rng() % 3;
      std::vector<FieldItem> keys;
      for (std::uint32_t f = 0; f < 3; ++f)
        if (f == base || rng() % 2) keys.emplace_back(f, static_cast<std::uint32_t>(rng() % 7));
      const AggFunc func = rng() % 3 == 0 ? AggFunc::Count : AggFunc::Sum;
      const std::uint32_t d = rng() % 2;
      // Key by key: the base field's visible items' aggregates in order.
      std::vector<Value> values;
      for (std::uint32_t item : ref.visible_items(base)) {
        std::vector<FieldItem> k = keys;
        for (FieldItem& p : k)
          if (p.first == base) p.second = item;
        values.push_back(ref.agg_key_at(k, d, func));
      }
      const Value v = ref.agg_key_at(keys, d, func);
      // The running total at the key's item (the last one for an item not
      // shown), the first error carried on.
      const auto& vis = ref.visible_items(base);
      const auto pair = std::ranges::find_if(keys, [&](const FieldItem& p) { return p.first == base; });
      const auto at = std::ranges::find(vis, pair->second);
      const std::size_t upto = at == vis.end() ? vis.size() : static_cast<std::size_t>(at - vis.begin()) + 1;
      Value running = num(0);
      double sum = 0;
      for (std::size_t i = 0; i < upto; ++i) {
        if (running.is_error()) break;
        if (const double* n = values[i].if_number()) sum += *n;
        running = values[i].is_error() ? values[i] : num(sum);
      }
      const std::string at_q = std::to_string(round) + "/" + std::to_string(q);
      if (v.is_empty()) {
        EXPECT_EQ(ctx.running(v, keys, d, func, base), Value()) << at_q;
      } else {
        EXPECT_EQ(ctx.running(v, keys, d, func, base), running) << at_q;
      }
      if (const double* x = v.if_number()) {
        double above = 0, below = 0;
        for (const Value& a : values)
          if (const double* n = a.if_number()) {
            above += *n > *x;
            below += *n < *x;
          }
        EXPECT_EQ(ctx.rank(v, keys, d, func, base, false), num(1 + above)) << at_q;
        EXPECT_EQ(ctx.rank(v, keys, d, func, base, true), num(1 + below)) << at_q;
      } else {
        EXPECT_EQ(ctx.rank(v, keys, d, func, base, false), v) << at_q;
      }
    }
  }
}

// Body values of prepared lines, where a row line deals its records out
// among the column groups once, equal those found intersection by
// intersection in a context without prepared lines: random caches over
// layouts of one or two fields per axis, subtotals, hidden items and
// values on either axis.
TEST(PivotContext, DealtBodyValuesMatchIntersections) {
  std::mt19937 rng(99);
  for (int round = 0; round < 60; ++round) {
    std::vector<Record> records(rng() % 300);
    for (Record& r : records) {
      const std::uint32_t v = rng() % 15;
      r = {N(rng() % 3), N(rng() % 4), N(rng() % 5), N(rng() % 2),
           v == 0 ? Item() : v == 1 ? Item::error("#N/A") : N(rng() % 40 - 10.25)};
      if (rng() % 19 == 0) r.resize(rng() % 4);
    }
    const PivotCache cache = make_cache({"a", "b", "c", "d", "v"}, records);
    PivotTable t(1, "P", 1, 0, 0);
    std::vector<std::uint32_t> fields = {0, 1, 2, 3};
    std::shuffle(fields.begin(), fields.end(), rng);
    const std::size_t nrows = 1 + rng() % 2, ncols = 1 + rng() % 2;
    for (std::size_t i = 0; i < nrows + ncols; ++i) {
      AxisField a = axis(fields[i]);
      if (rng() % 4 == 0) a.hidden_items = {static_cast<std::uint32_t>(rng() % 4)};
      if (rng() % 3 == 0) a.subtotals = Subtotals::Custom{{AggFunc::Max, AggFunc::Count}};
      (i < nrows ? t.rows : t.cols).push_back(a);
    }
    t.values = {data(4), data(4, rng() % 2 ? AggFunc::Var : AggFunc::Average)};
    t.options.values_in = rng() % 2 ? ValuesAxis::Rows : ValuesAxis::Columns;
    ASSERT_TRUE(t.validate(cache));
    const Ctx dealt(t, cache);
    const Ctx apart(t, cache);
    const std::vector<Line> rows = dealt.lines(plan(t, true, true), true);
    const std::vector<Line> cols = dealt.lines(plan(t, false, true), true);
    dealt.prepare_body(rows, cols);
    for (const Line& row : rows)
      for (const Line& col : cols) {
        const auto a = dealt.value(row, col);
        const auto b = apart.value(row, col);
        ASSERT_EQ(a.has_value(), b.has_value()) << round;
        if (a) {
          EXPECT_EQ(a->value, b->value) << round << " " << a->value.debug() << " " << b->value.debug();
        }
      }
  }
}

// Sales, Cost, and calculated fields after them.
PivotCache calc_cache(std::vector<std::pair<std::string, std::string>> calculated) {
  PivotCache c = make_cache({"Region", "Sales", "Cost"}, {
                                                             {T("East"), N(10), N(4)},
                                                             {T("East"), N(30), N(6)},
                                                             {T("West"), N(20), N(15)},
                                                         });
  for (auto& [name, formula] : calculated) {
    CacheField f(name);
    f.formula = formula;
    c.fields.push_back(std::move(f));
  }
  for (Record& r : c.records.edit()) r.resize(c.fields.size());
  return c;
}

TEST(PivotContext, CalculatedFields) {
  const PivotCache cache =
      calc_cache({{"Margin", "(Sales-Cost)/Sales"}, {"Twice", "Margin*2"}, {"Self", "Self+1"}, {"Bad", "'nope'"},
                  {"Lost", "Ghost+1"}, {"Guarded", "IFERROR(Guarded,0)+1"}});
  PivotTable t(1, "P", 1, 0, 0);
  t.rows = {axis(0)};
  t.values = {data(3, AggFunc::Average), data(4, AggFunc::Count), data(5), data(6), data(7), data(8)};
  const Ctx ctx(t, cache);
  ASSERT_EQ(ctx.calc_fields.size(), 6u);
  EXPECT_FALSE(ctx.calc_fields.at(6));
  // The sums of the operands, whatever the function; subtotals and grand
  // total alike.
  EXPECT_EQ(ctx.agg_key_at({}, 0, AggFunc::Average), num((60.0 - 25.0) / 60.0));
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 0}}, 0, AggFunc::Average), num(0.75));
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 1}}, 1, AggFunc::Count), num(0.25 * 2));
  EXPECT_EQ(ctx.agg_key_at({}, 2, AggFunc::Sum), err(ErrorKind::Ref));
  EXPECT_EQ(ctx.agg_key_at({}, 3, AggFunc::Sum), err(ErrorKind::Name));
  EXPECT_EQ(ctx.agg_key_at({}, 4, AggFunc::Sum), err(ErrorKind::Name));
  // The depth shows through: the innermost evaluation meets the limit.
  EXPECT_EQ(ctx.agg_key_at({}, 5, AggFunc::Sum), num(16));
  // No records: empty, not the formula over zeros.
  EXPECT_EQ(ctx.field_value({}, 3, AggFunc::Sum), Value());
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 7}}, 0, AggFunc::Sum), Value());
}

// Sixteen calculated fields that each name all the others would take 15^16
// evaluations per cell without the memo; with it they finish at once, with
// the depth limit's "#REF!".
TEST(PivotContext, MutuallyReferringCalculatedFieldsFinish) {
  std::vector<std::pair<std::string, std::string>> calculated;
  for (int i = 0; i < 16; ++i) {
    std::string formula = "Sales";
    for (int j = 0; j < 16; ++j)
      if (j != i) formula += "+F" + std::to_string(j);
    calculated.emplace_back("F" + std::to_string(i), formula);
  }
  calculated.emplace_back("Safe", "IFERROR(F0,-1)");
  const PivotCache cache = calc_cache(calculated);
  PivotTable t(1, "P", 1, 0, 0);
  t.values = {data(3), data(3 + 16)};
  const Ctx ctx(t, cache);
  EXPECT_EQ(ctx.agg_key_at({}, 0, AggFunc::Sum), err(ErrorKind::Ref));
  EXPECT_EQ(ctx.agg_key_at(std::vector<FieldItem>{{0, 1}}, 0, AggFunc::Sum), err(ErrorKind::Ref));
  EXPECT_EQ(ctx.agg_key_at({}, 1, AggFunc::Sum), num(-1));
}

TEST(PivotContext, CalculatedItems) {
  PivotCache cache = make_cache({"Region", "Year", "Sales"}, {
                                                                 {T("North"), N(2020), N(1)},
                                                                 {T("North"), N(2021), N(2)},
                                                                 {T("South"), N(2020), N(10)},
                                                                 {T("South"), N(2021), N(20)},
                                                                 {T("East"), N(2021), N(100)},
                                                             });
  // Items: North 0, South 1, East 2, then the calculated ones.
  auto add_item = [&](const char* name, const char* formula) {
    std::vector<Item>& items = cache.fields[0].shared_items.edit();
    items.push_back(T(name));
    cache.calculated_items.push_back({0, static_cast<std::uint32_t>(items.size() - 1), formula});
  };
  add_item("Both", "North+South");
  add_item("Self", "Self*2");
  add_item("Broken", "North+");
  add_item("Odd", "North/'East'");
  // A calculated item past its field's items, and one of a field the cache
  // lacks: neither reads outside a list.
  cache.calculated_items.push_back({0, 40, "North*3"});
  cache.calculated_items.push_back({9, 0, "North"});

  PivotTable t(1, "P", 1, 0, 0);
  t.rows = {axis(0)};
  t.cols = {axis(1)};
  t.values = {data(2), data(2, AggFunc::Count)};
  const Ctx ctx(t, cache);
  EXPECT_EQ(ctx.calc_items.size(), 5u);
  using K = std::vector<FieldItem>;
  // Per column, the aggregate of North plus that of South.
  EXPECT_EQ(ctx.agg_key_at(K{{0, 3}, {1, 0}}, 0, AggFunc::Sum), num(11));
  EXPECT_EQ(ctx.agg_key_at(K{{1, 1}, {0, 3}}, 0, AggFunc::Sum), num(22));
  EXPECT_EQ(ctx.agg_key_at(K{{0, 3}}, 0, AggFunc::Sum), num(33));
  EXPECT_EQ(ctx.agg_key_at(K{{0, 3}}, 1, AggFunc::Count), num(4));
  EXPECT_EQ(ctx.agg_key_at(K{{0, 4}}, 0, AggFunc::Sum), err(ErrorKind::Ref));
  EXPECT_EQ(ctx.agg_key_at(K{{0, 5}}, 0, AggFunc::Sum), err(ErrorKind::Name));
  // East has no 2020 records: its empty aggregate enters as 0.
  EXPECT_EQ(ctx.agg_key_at(K{{0, 6}, {1, 0}}, 0, AggFunc::Sum), err(ErrorKind::Div0));
  EXPECT_EQ(ctx.agg_key_at(K{{0, 40}}, 0, AggFunc::Sum), num(9));
}

// The columns one computation reads (items per record, numbers) are kept
// for the next over the same storage: an edit of the records in place, new
// records and a new item list each give new columns, so every computation
// reads its cache as it is now, and the kept column's storage stays put.
TEST(PivotContext, KeptColumnsFollowTheirStorage) {
  PivotCache c = make_cache({"Region", "Sales"}, {{T("East"), N(1)}, {T("West"), N(2)}, {T("East"), N(3)}});
  PivotTable t(1, "P", 1, 0, 0);
  t.rows.push_back(axis(0));
  t.values.push_back(data(1));
  const auto read = [&](const PivotCache& cache) {
    Ctx ctx(t, cache);
    std::string out;
    for (std::uint32_t i : ctx.field_items(0)) out += std::to_string(i) + " ";
    const Value sum = ctx.field_value(all(cache), 1, AggFunc::Sum);
    return out + (sum.if_number() ? std::to_string(static_cast<int>(*sum.if_number())) : "?");
  };
  EXPECT_EQ(read(c), "0 1 0 6");
  EXPECT_EQ(read(c), "0 1 0 6");
  const Record* before = c.records->data();
  c.records.edit()[1][1] = N(20);  // the only holder but for the kept columns
  EXPECT_EQ(read(c), "0 1 0 24");
  EXPECT_NE(c.records->data(), before);
  std::vector<Record> more = *c.records;
  more.push_back({T("West"), N(100)});
  c.records = std::move(more);
  EXPECT_EQ(read(c), "0 1 0 1 124");
  c.fields[0].shared_items = std::vector<Item>{T("West"), T("East")};
  EXPECT_EQ(read(c), "1 0 1 0 124");
  // A copy of the cache shares the storage and its columns.
  const PivotCache copy = c;
  EXPECT_EQ(read(copy), "1 0 1 0 124");

  // Once no cache holds the records, the next computation lets them go.
  std::weak_ptr<const std::vector<Record>> records;
  {
    PivotCache gone = make_cache({"Region", "Sales"}, {{T("North"), N(5)}});
    records = gone.records.storage();
    EXPECT_EQ(read(gone), "0 5");
  }
  EXPECT_FALSE(records.expired());
  EXPECT_EQ(read(c), "1 0 1 0 124");
  EXPECT_TRUE(records.expired());
}

TEST(PivotContext, HostilePositionsReadAsBlank) {
  const PivotCache cache = sales_cache();
  PivotTable t(1, "P", 1, 0, 0);
  t.values.push_back(data(2));
  const Ctx ctx(t, cache);
  EXPECT_TRUE(ctx.item(4000000000u, 0).is_blank());
  EXPECT_TRUE(ctx.item(0, 99).is_blank());
  const std::vector<std::uint32_t> records = {0, 123456, 4294967295u};
  EXPECT_EQ(ctx.field_value(records, 2, AggFunc::Count), num(1));
  EXPECT_EQ(ctx.field_value(records, 99, AggFunc::Count), Value());
}

}  // namespace
}  // namespace model_sheet::pivot
