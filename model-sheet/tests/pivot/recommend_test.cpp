// Recommended pivot tables: field profiles, a table of sources and the
// proposals they give (captions in score order), the scores of the patterns,
// previews (rows, empty texts, refused layouts) and previews sharing one
// reading of the records giving what separate computations give.
#include "model_sheet/pivot/recommend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model_sheet/pivot/compute/context.h"

namespace model_sheet::pivot::recommend {
namespace {

Item T(std::string s) { return Item::text(std::move(s)); }
Item N(double x) { return Item::number(x); }

// A source of named columns, each made by a function of the record number.
struct Column {
  std::string name;
  std::function<Item(int)> value;
  std::optional<std::string> format = std::nullopt;
};

PivotCache source(int records, const std::vector<Column>& columns) {
  PivotCache c;
  c.id = 7;
  c.source = PivotSource::Name{"N"};
  for (const Column& col : columns) {
    CacheField f(col.name);
    f.number_format = col.format;
    c.fields.push_back(std::move(f));
  }
  std::vector<Record> recs;
  for (int i = 0; i < records; ++i) {
    Record r;
    // One item per column keeps column k at field index k, which the tests rely on when they name
    // fields by number.
    for (const Column& col : columns) r.push_back(col.value(i));
    recs.push_back(std::move(r));
  }
  c.records = std::move(recs);
  // The records have to be in place first, since the shared items are drawn from them.
  c.normalize();
  return c;
}

// The values repeat in a cycle, so the column has the stated number of distinct texts only if
// there are at least that many records.
Column texts(std::string name, int distinct) {
  return {std::move(name), [distinct](int i) { return T("v" + std::to_string(i % distinct)); }};
}
Column numbers(std::string name, int distinct) {
  return {std::move(name), [distinct](int i) { return N(100 + i % distinct); }};
}
// No two records share a value: 0.25, 1.75, 3.25 and so on. That keeps the column out of the
// categories at the record counts used here and leaves it as a value field.
Column sales(std::string name = "Sales") {
  return {std::move(name), [](int i) { return N(i * 1.5 + 0.25); }};
}

// Category score by number of distinct values: 1 at six, falling with the ratio to six either way.
// Two values give 1 / (1 + ln 3), about 0.48, and three or twelve about 0.59.
double s(int distinct) { return 1.0 / (1.0 + std::abs(std::log(distinct / 6.0))); }

std::vector<std::string> captions(const std::vector<Recommendation>& list) {
  std::vector<std::string> out;
  for (const Recommendation& r : list) out.push_back(r.caption);
  return out;
}

TEST(RecommendProfile, CountsKindsAndNames) {
  // Blanks add nothing to the count, texts differing only in case count once, and so do 0.0 and
  // -0.0. Mixed comes to 5 from the odd numbers 1, 3, 5, 7 and one text; its text keeps the
  // numeric flag, the second member, false.
  const PivotCache c = source(8, {
                                     texts("Region", 3),
                                     {"Mixed", [](int i) { return i % 2 ? N(i) : T("x"); }},
                                     {"Blank", [](int) { return Item(); }},
                                     {"Case", [](int i) { return T(i % 2 ? "East" : "EAST"); }},
                                     {"Unique", [](int i) { return T("u" + std::to_string(i)); }},
                                     {"Zero", [](int i) { return N(i % 2 ? 0.0 : -0.0); }},
                                 });
  EXPECT_EQ(profile(c, 0), (Profile{3, false, false, false}));
  EXPECT_EQ(profile(c, 1), (Profile{5, false, false, false}));
  EXPECT_EQ(profile(c, 2), (Profile{0, false, false, true}));
  EXPECT_EQ(profile(c, 3), (Profile{1, false, false, false}));
  EXPECT_EQ(profile(c, 4), (Profile{8, false, true, false}));
  EXPECT_EQ(profile(c, 5), (Profile{1, true, false, false}));
  // A field index past the list yields a default profile.
  EXPECT_EQ(profile(c, 99), Profile{});

  // Names: identifier-like whatever the values.
  struct Case {
    const char* name;
    bool id;
  } cases[] = {{"ID", true},        {"nr", true},       {"Customer_ID", true}, {"Order No.", true},
               {"#", true},         {"# items", true},  {"Part Nr", true},     {"Kid", false},
               {"Idea", false},     {"No", false},      {"Id ", false},        {"Region", false},
               {"Ünit ID", true},   {"", false}};
  for (const Case& k : cases) {
    // Six records alternating between 0 and 1 repeat their values, so the name alone decides. Kid
    // and Idea, which merely contain the letters, fail, and so does Id followed by a space.
    const PivotCache one = source(6, {{k.name, [](int i) { return N(i % 2); }}});
    EXPECT_EQ(profile(one, 0).identifier_like, k.id) << k.name;
  }
  // Texts that never repeat: from four values on.
  EXPECT_FALSE(profile(source(3, {{"Name", [](int i) { return T("n" + std::to_string(i)); }}}), 0).identifier_like);
  EXPECT_TRUE(profile(source(4, {{"Name", [](int i) { return T("n" + std::to_string(i)); }}}), 0).identifier_like);
}

TEST(RecommendProfile, CountsByItemPositionAsTheWalkDoes) {
  // Random columns of blanks, numbers (-0 among them), texts differing in
  // case, booleans and errors; normalised, then with values added to the
  // records that the shared items do not hold, then with short records.
  std::mt19937 rng(7);
  const auto pick = [&](int) -> Item {
    switch (rng() % 7) {
      case 0: return Item();
      case 1: return N(rng() % 2 ? -0.0 : 0.0);
      case 2: return N(static_cast<double>(rng() % 5));
      case 3: return T(rng() % 2 ? "abc" : "ABC");
      case 4: return T("t" + std::to_string(rng() % 3));
      case 5: return Item::boolean(rng() % 2);
      default: return Item::error("#N/A");
    }
  };
  for (int round = 0; round < 50; ++round) {
    const int n = static_cast<int>(rng() % 30);
    std::vector<Column> cols;
    for (int k = 0; k < 4; ++k) {
      std::vector<Item> values;
      const int kinds = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < n; ++i) values.push_back(kinds == 1 ? N(static_cast<double>(rng() % 4)) : pick(i));
      // The lambda takes its own copy of values, since the vector ends with this loop pass while
      // source calls the lambda later.
      cols.push_back({"F" + std::to_string(k), [values](int i) { return values[static_cast<std::size_t>(i)]; }});
    }
    PivotCache c = source(n, cols);
    CtxShare share(c);
    for (std::uint32_t f = 0; f < 4; ++f) {
      EXPECT_EQ(profile(c, f), profile_by_scan(c, f)) << round << " " << f;
      EXPECT_EQ(profile(c, f, &share), profile_by_scan(c, f)) << round << " " << f;
    }
    // Editing needs a first and a last record. With one record they are the same, and the new
    // value at index 1 survives the cut to two items.
    if (n == 0) continue;
    std::vector<Record>& recs = c.records.edit();
    recs[0][1] = T("new value");
    recs.back().resize(2);
    for (std::uint32_t f = 0; f < 4; ++f) EXPECT_EQ(profile(c, f), profile_by_scan(c, f)) << round << " " << f;
  }
}

TEST(RecommendPivots, SourcesGiveProposals) {
  struct Case {
    const char* desc;
    PivotCache cache;
    std::vector<std::string> captions;
  };
  std::vector<Case> cases;
  cases.push_back({"six regions over 60 records, sales",
                   source(60, {texts("Region", 6), sales()}),
                   {"Sum of Sales by Region"}});
  // Without a value field each category counts itself, and no pair of categories is proposed.
  // Region leads with six values.
  cases.push_back({"only texts: a count per category",
                   source(60, {texts("Region", 6), texts("Shop", 3)}),
                   {"Count of Region by Region", "Count of Shop by Shop"}});
  cases.push_back({"identifier columns are neither categories nor values",
                   source(60, {numbers("ID", 3), numbers("Customer_ID", 4), numbers("Order No.", 5),
                               numbers("#", 6), texts("Region", 6), sales()}),
                   {"Sum of Sales by Region"}});
  cases.push_back({"unique texts are identifiers",
                   source(60, {{"Name", [](int i) { return T("n" + std::to_string(i)); }}, texts("Region", 6),
                               sales()}),
                   {"Sum of Sales by Region"}});
  // A numeric column is a category with at most 12 distinct values and at least three records for
  // each: 36 / 12 is 3, 35 / 12 falls short, and 39 / 13 is 3 but has one value too many.
  cases.push_back({"12 numbers over 36 records: a category",
                   source(36, {numbers("Month", 12), sales()}),
                   {"Sum of Sales by Month"}});
  // Both columns are values here, and without a category nothing can be proposed.
  cases.push_back({"13 numbers over 39 records: a value", source(39, {numbers("Month", 13), sales()}), {}});
  cases.push_back({"12 numbers over 35 records: a value",
                   source(35, {numbers("Month", 12), texts("Region", 6)}),
                   {"Sum of Month by Region"}});
  // The date format lifts the limit of 12 numbers: Day has 30 values. It ranks second, as s(30) is
  // about 0.38 against 0.48 for s(2).
  cases.push_back({"dates: a category with many values, never a value",
                   source(60,
                          {{"Day", [](int i) { return N(45000 + i % 30); }, "yyyy-mm-dd"}, texts("Region", 2)}),
                   {"Count of Region by Region", "Count of Day by Day"}});
  cases.push_back({"one value or more than 50 are no categories",
                   source(120, {texts("One", 1), texts("Many", 51), sales()}),
                   {}});
  // Three records per value are asked of numbers only, so two texts over two records still form a
  // category; being fewer than four, they are not taken for identifiers either.
  cases.push_back({"two records: two texts qualify, two numbers do not",
                   source(2, {texts("Kind", 2), numbers("Size", 2)}),
                   {"Sum of Size by Kind"}});
  cases.push_back({"no records", source(0, {texts("Region", 6), sales()}), {}});
  cases.push_back({"no fields", source(5, {}), {}});
  // Scores explain the order: Region gives 1, 0.87 and 0.77 for A, B and C, then 0.6 for A with B.
  // Shop scales the same factors by 0.59, and the pair at 0.7 x 0.59 = 0.41 falls between C by
  // Shop at 0.45 and A with B by Shop at 0.35.
  cases.push_back({"three values, two categories",
                   source(60, {texts("Region", 6), texts("Shop", 3), sales("A"), sales("B"), sales("C")}),
                   {"Sum of A by Region", "Sum of B by Region", "Sum of C by Region",
                    "Sum of A and Sum of B by Region", "Sum of A by Shop", "Sum of B by Shop", "Sum of C by Shop",
                    "Sum of A by Region and Shop", "Sum of A and Sum of B by Shop"}});
  cases.push_back({"equal category scores keep field order; the column field has at most 6 values",
                   source(60, {texts("P", 3), texts("Q", 12), sales()}),
                   {"Sum of Sales by P", "Sum of Sales by Q"}});
  for (const Case& k : cases) EXPECT_EQ(captions(recommend_pivots(k.cache)), k.captions) << k.desc;
}

TEST(RecommendPivots, ScoresAndLayouts) {
  const PivotCache c = source(60, {texts("Region", 6), sales("A"), sales("B"), sales("C")});
  const std::vector<Recommendation> list = recommend_pivots(c);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_DOUBLE_EQ(list[0].score, 1.0);
  // The second and third value fields divide the category score by 1.15 and 1.3; two values
  // together multiply it by 0.6.
  EXPECT_DOUBLE_EQ(list[1].score, 1.0 / 1.15);
  EXPECT_DOUBLE_EQ(list[2].score, 1.0 / 1.3);
  EXPECT_DOUBLE_EQ(list[3].score, 0.6);
  EXPECT_EQ(list[3].caption, "Sum of A and Sum of B by Region");
  ASSERT_EQ(list[3].fields.rows.size(), 1u);
  EXPECT_EQ(list[3].fields.rows[0], AxisField{});  // field 0 with every default
  ASSERT_EQ(list[3].fields.values.size(), 2u);
  // Field 2 is B, as Region is 0 and A is 1. The name stays empty although the caption says Sum of
  // B.
  EXPECT_EQ(list[3].fields.values[1].field, 2u);
  EXPECT_EQ(list[3].fields.values[1].func, AggFunc::Sum);
  EXPECT_TRUE(list[3].fields.values[1].name.empty());
  EXPECT_TRUE(list[3].fields.cols.empty());
  EXPECT_TRUE(list[3].fields.filters.empty());

  // Categories of 2, 3 and 12 values with one value field: the pairs'
  // scores are 0.7 s(c) s(h) with h of at most six values after c.
  const PivotCache d = source(72, {texts("Two", 2), texts("Three", 3), texts("Twelve", 12), sales()});
  // "After c" means later in the ranking, not in the source: Two is field 0 but ranks last, so it
  // joins both others as the column field, while Twelve exceeds six values and cannot.
  const std::vector<Recommendation> e = recommend_pivots(d);
  std::vector<std::pair<std::string, double>> got;
  for (const Recommendation& r : e) got.emplace_back(r.caption, r.score);
  const std::vector<std::pair<std::string, double>> want = {
      {"Sum of Sales by Three", s(3)},
      {"Sum of Sales by Twelve", s(12)},
      {"Sum of Sales by Two", s(2)},
      {"Sum of Sales by Three and Two", 0.7 * s(3) * s(2)},
      {"Sum of Sales by Twelve and Two", 0.7 * s(12) * s(2)},
  };
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    EXPECT_DOUBLE_EQ(got[i].second, want[i].second) << i;
  }
  // Three and Twelve tie at 1 / (1 + ln 2): field order decides.
  EXPECT_EQ(s(3), s(12));
}

TEST(RecommendPivots, AtMostTen) {
  std::vector<Column> cols;
  for (int k = 0; k < 5; ++k) cols.push_back(texts("C" + std::to_string(k), 3 + k));
  for (int k = 0; k < 4; ++k) cols.push_back(sales("V" + std::to_string(k)));
  // Three value fields on each of five categories already make 15 single proposals, so the list
  // has to be cut.
  const PivotCache c = source(100, cols);
  const std::vector<Recommendation> list = recommend_pivots(c);
  ASSERT_EQ(list.size(), kMaxRecommendations);
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].score, list[i].score) << i;
  EXPECT_EQ(list[0].caption, "Sum of V0 by C3");  // six values
}

TEST(RecommendPreview, RowsAndTexts) {
  const PivotCache c = source(60, {texts("Region", 6), texts("Shop", 2), sales()});
  PivotFields f;
  f.rows = {AxisField{}};
  DataField d;
  d.field = 2;
  f.values = {d};
  const auto rows = recommendation_preview(c, f, 12);
  ASSERT_EQ(rows.size(), 8u);  // header, six regions, grand total
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Row Labels", "Sum of Sales"}));
  EXPECT_EQ(rows[1][0], "v0");
  EXPECT_EQ(rows[7][0], "Grand Total");
  // 1.5 x (0 + 1 + ... + 59) is 2655, and 60 x 0.25 adds 15.
  EXPECT_EQ(rows[7][1], "2670");
  EXPECT_EQ(recommendation_preview(c, f, 3).size(), 3u);
  EXPECT_TRUE(recommendation_preview(c, f, 0).empty());

  // With a column field: the caption row holds empty texts where the
  // output has no text.
  f.cols = {AxisField{}};
  // Shop's two values plus the label column and the grand total make four columns, and the caption
  // row is filled up to that width.
  f.cols[0].field = 1;
  const auto wide = recommendation_preview(c, f, 2);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], (std::vector<std::string>{"Sum of Sales", "Column Labels", "", ""}));
  EXPECT_EQ(wide[1], (std::vector<std::string>{"Row Labels", "v0", "v1", "Grand Total"}));

  // A layout the computation refuses: no preview, no error.
  PivotFields bad;
  bad.rows = {AxisField{}};
  bad.rows[0].field = 40;
  EXPECT_TRUE(recommendation_preview(c, bad, 12).empty());
}

TEST(RecommendPreview, SharedReadingGivesTheSamePreviews) {
  std::mt19937 rng(104);
  for (int round = 0; round < 20; ++round) {
    const int n = 1 + static_cast<int>(rng() % 200);
    // Each seed is drawn once as the lambda is made, so a column gives the same value for a record
    // however often it is asked.
    std::vector<Column> cols = {
        {"A", [seed = rng()](int i) { return (i * 7 + seed) % 11 == 0 ? Item() : T("a" + std::to_string((i + seed) % 5)); }},
        {"B", [seed = rng()](int i) { return N(static_cast<double>((i * 3 + seed) % 4)); }},
        {"C", [seed = rng()](int i) { return (i + seed) % 13 == 0 ? Item::error("#N/A") : N(i * 0.5); }},
        {"D", [seed = rng()](int i) { return N(static_cast<double>((seed + i * i) % 97)); }},
    };
    const PivotCache c = source(n, cols);
    // The limit of 12 must match the one passed to recommendation_preview, or the row counts could
    // differ.
    const std::vector<Proposal> shared = proposals(c, 12);
    const std::vector<Recommendation> recs = recommend_pivots(c);
    ASSERT_EQ(shared.size(), recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(shared[i].caption, recs[i].caption);
      EXPECT_EQ(shared[i].fields, recs[i].fields);
      EXPECT_EQ(shared[i].preview, recommendation_preview(c, recs[i].fields, 12)) << round << " " << i;
    }
    // Outputs computed with one share and alone agree cell for cell, also
    // for a table that filters records (its own lists, not the share's).
    CtxShare share(c);
    for (const Recommendation& r : recs) {
      PivotTable t(0, "P", c.id, 0, 0);
      t.set_fields(r.fields);
      EXPECT_EQ(t.compute(c, &share), t.compute(c));
      // Proposals put their category on rows, so rows[0] exists; hiding its item 0 turns on record
      // filtering for the second comparison.
      t.rows[0].hidden_items = {0};
      EXPECT_EQ(t.compute(c, &share), t.compute(c));
    }
  }
}

}  // namespace
}  // namespace model_sheet::pivot::recommend
