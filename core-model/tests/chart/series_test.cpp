// Series, markers and data points: the edge cases of their JSON forms read
// straight from text and from a buffered value, the marker-name table, the
// list copy of the chart commands, the written-only resolved series,
// diagnostic texts and a write-read property over random series.
#include "core_model/chart/series.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "random_records.h"

namespace core_model::chart {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// Each runner fixes the type that a row's text is read as, so one table can mix rows for several
// types and a single call can run them all.
constexpr Runner kSeries = read_as<Series>;
constexpr Runner kMarker = read_as<Marker>;
constexpr Runner kPoint = read_as<DataPoint>;
constexpr Runner kSymbol = read_as<MarkerSymbol>;
// The list runner reads a whole array of series, which shows that one bad element fails the array
// instead of being skipped.
constexpr Runner kSeriesList = read_as<std::vector<Series>>;

// This is the smallest "values" member a series accepts, with no outer braces and no comma, so
// that rows can place it first, last or twice. It has to stay a macro: the rows build their text
// by joining neighbouring string literals, which a named constant could not take part in.
#define VALUES R"("values":{"type":"literal","values":[1]})"
// The same member as it is written back. It differs from the input only in the number: values are
// floating point, so 1 is read and 1.0 is written.
#define VALUES_OUT R"("values":{"type":"literal","values":[1.0]})"
// The tail of the unknown-variant message, which lists each accepted symbol name in a fixed order.
// Adding, removing or reordering a symbol changes this text, and with it the rows for "Circle" and
// "picture".
#define SYMBOLS                                                                                    \
  "expected one of `none`, `auto`, `circle`, `dash`, `diamond`, `dot`, `plus`, `square`, `star`, " \
  "`triangle`, `x`"

// A row holds the runner, the input, the result from text and, where it differs, the result from a
// buffered value. Unknown keys are skipped and key names are case-sensitive, so "Values" does not
// count as "values". The array form goes by declared order: "axis" is fifth and the lists are
// ninth and thirteenth, which is why the row with 14 elements has "primary" and [] there instead
// of null. Its first 13 elements read well and only the extra 0 fails. A new member would shift
// these places and change the lengths 13 and 14 in the messages.
const ModeCase kSeriesCases[] = {
    // Only "values" given: everything else absent or default, written back as
    // the one key.
    {kSeries, "{" VALUES "}", "{" VALUES_OUT "}", ""},
    {kSeries,
     R"({"name":null,"categories":null,"kind":null,"fill":null,"line":null,"marker":null,)"
     R"("dataLabels":null,"trendline":null,"smooth":null,"dataPoints":[],"errorBars":[],)" VALUES
     "}",
     "{" VALUES_OUT "}", ""},
    {kSeries, "{}", "error: missing field `values`", ""},
    {kSeries, R"({"values":null})",
     "error: invalid type: null, expected internally tagged enum DataRef", ""},
    {kSeries, "{" VALUES "," VALUES "}", "error: duplicate field `values`", ""},
    {kSeries, R"({"Values":{},"colour":[1,{"a":2}],)" VALUES "}", "{" VALUES_OUT "}", ""},
    // The axis group: primary is left out, secondary kept, names exact.
    {kSeries, R"({"axis":"primary",)" VALUES "}", "{" VALUES_OUT "}", ""},
    {kSeries, R"({"axis":"secondary",)" VALUES "}", "{" VALUES_OUT R"(,"axis":"secondary"})", ""},
    {kSeries, R"({"axis":"Secondary",)" VALUES "}",
     "error: unknown variant `Secondary`, expected `primary` or `secondary`", ""},
    {kSeries, R"({"axis":null,)" VALUES "}", "error: invalid type: null, expected string or map",
     ""},
    // Smoothing: false is kept and differs from absent.
    {kSeries, R"({"smooth":false,)" VALUES "}", "{" VALUES_OUT R"(,"smooth":false})", ""},
    {kSeries, R"({"smooth":true,)" VALUES "}", "{" VALUES_OUT R"(,"smooth":true})", ""},
    {kSeries, R"({"smooth":1,)" VALUES "}", "error: invalid type: integer `1`, expected a boolean",
     ""},
    // Lists: empty left out, null refused, duplicates kept in order.
    {kSeries, R"({"dataPoints":null,)" VALUES "}", "error: invalid type: null, expected a sequence",
     ""},
    {kSeries, R"({"errorBars":null,)" VALUES "}", "error: invalid type: null, expected a sequence",
     ""},
    {kSeries, R"({"dataPoints":[{"idx":2},{"idx":2,"fill":{"type":"none"}}],)" VALUES "}",
     "{" VALUES_OUT R"(,"dataPoints":[{"idx":2},{"idx":2,"fill":{"type":"none"}}]})", ""},
    {kSeries, R"({"dataPoints":[{"idx":0},{"fill":null}],)" VALUES "}",
     "error: missing field `idx`", ""},
    // A failure deep inside fails the whole series.
    {kSeries,
     R"({"errorBars":[{"amount":{"type":"stdErr"}},{"amount":{"type":"fixed"}}],)" VALUES "}",
     "error: missing field `value`", ""},
    {kSeries, R"({"trendline":{"kind":{"type":"polynomial"}},)" VALUES "}",
     "error: missing field `order`", ""},
    {kSeries, R"({"marker":{"symbol":"circle","size":256},)" VALUES "}",
     "error: invalid value: integer `256`, expected u8", ""},
    // Every member, in any order, written back in declared order.
    {kSeries,
     R"({"errorBars":[{"amount":{"type":"stdErr"}}],"smooth":true,"trendline":{"kind":{"type":"linear"}},)"
     R"("dataLabels":{"showValue":true},"dataPoints":[{"idx":1}],"marker":{"symbol":"x"},"line":{"none":true},)"
     R"("fill":{"type":"none"},"axis":"secondary","kind":{"type":"pie","direction":"bar"},)"
     R"("categories":{"type":"ref","formula":"S!$A$2:$A$3"},)" VALUES
     R"(,"name":{"type":"literal","text":"N"}})",
     R"({"name":{"type":"literal","text":"N"},)" VALUES_OUT
     R"(,"categories":{"type":"ref","formula":"S!$A$2:$A$3"},)"
     R"("kind":{"type":"pie"},"axis":"secondary","fill":{"type":"none"},"line":{"none":true},"marker":{"symbol":"x"},)"
     R"("dataPoints":[{"idx":1}],"dataLabels":{"showValue":true},"trendline":{"kind":{"type":"linear"}},)"
     R"("smooth":true,"errorBars":[{"barType":"both","amount":{"type":"stdErr"}}]})",
     ""},
    // Array form: the name's place must be given, "values" is required.
    {kSeries, R"([null,{"type":"literal","values":[1]}])", "{" VALUES_OUT "}", ""},
    {kSeries, "[null]", "error: invalid length 1, expected struct Series with 13 elements", ""},
    {kSeries, "[]", "error: invalid length 0, expected struct Series with 13 elements", ""},
    {kSeries, R"([null,["literal",[]],null,null,"primary",null,null,null,[],null,null,null,[],0])",
     "error: invalid length 14, expected 13 elements in sequence", ""},
    {kSeries, R"("values")", R"(error: invalid type: string "values", expected struct Series)", ""},
    // A list fails as a whole.
    {kSeriesList, "[{" VALUES "},{" VALUES "}]", "[{" VALUES_OUT "},{" VALUES_OUT "}]", ""},
    {kSeriesList, "[{" VALUES "},{}]", "error: missing field `values`", ""},
    // From a buffered value a tag may be an index.
    {kSeries, R"({"values":{"type":1,"values":[]}})",
     "error: invalid type: integer `1`, expected variant identifier",
     R"({"values":{"type":"literal","values":[]}})"},
};

// Each row brings its own runner, so this one call covers single series and lists of series alike.
TEST(SeriesJson, EdgeCasesInBothModes) {
  expect_both_modes(kSeriesCases);
}

// "size" must be a whole number from 0 to 255. A whole number out of range, such as 300 or -1, is
// an invalid value, while 5.5 and even 5.0 are an invalid type, because a floating point number is
// never converted. A symbol may also be a map with its name as the key: null is accepted as the
// content in both modes, {} only from a buffered value. For data points, 4294967295 is the largest
// index and one more is refused. In the array form, trailing optional members may be left off, as
// ["none",2] shows, but not the leading required one.
const ModeCase kMarkerCases[] = {
    {kMarker, R"({"symbol":"circle"})", R"({"symbol":"circle"})", ""},
    {kMarker, R"({"size":5})", "error: missing field `symbol`", ""},
    {kMarker, R"({"symbol":"circle","size":300})",
     "error: invalid value: integer `300`, expected u8", ""},
    {kMarker, R"({"symbol":"circle","size":5.5})",
     "error: invalid type: floating point `5.5`, expected u8", ""},
    {kMarker, R"({"symbol":"circle","size":-1})", "error: invalid value: integer `-1`, expected u8",
     ""},
    {kMarker, R"({"symbol":"circle","size":5.0})",
     "error: invalid type: floating point `5.0`, expected u8", ""},
    {kMarker, R"({"symbol":"circle","size":0})", R"({"symbol":"circle","size":0})", ""},
    {kMarker, R"({"symbol":"circle","size":255})", R"({"symbol":"circle","size":255})", ""},
    {kMarker, R"({"symbol":"circle","size":null})", R"({"symbol":"circle"})", ""},
    {kMarker, R"({"symbol":"Circle"})", "error: unknown variant `Circle`, " SYMBOLS, ""},
    {kMarker, R"({"symbol":"picture"})", "error: unknown variant `picture`, " SYMBOLS, ""},
    {kMarker, R"({"symbol":null})", "error: invalid type: null, expected string or map", ""},
    {kMarker,
     R"({"line":{"width":9525},"fill":{"type":"solid","color":{"kind":"auto"}},"size":7,"symbol":"x"})",
     R"({"symbol":"x","size":7,"fill":{"type":"solid","color":{"kind":"auto"}},"line":{"width":9525}})",
     ""},
    {kMarker, R"(["none",2])", R"({"symbol":"none","size":2})", ""},
    {kMarker, "[]", "error: invalid length 0, expected struct Marker with 4 elements", ""},
    {kSymbol, R"({"triangle":null})", R"("triangle")", ""},
    {kSymbol, R"({"triangle":{}})", "error: invalid type: map, expected unit", R"("triangle")"},
    // Data points: "idx" required and unsigned 32-bit.
    {kPoint, R"({"idx":0})", R"({"idx":0})", ""},
    {kPoint, R"({"fill":{"type":"none"}})", "error: missing field `idx`", ""},
    {kPoint, R"({"idx":4294967295})", R"({"idx":4294967295})", ""},
    {kPoint, R"({"idx":4294967296})", "error: invalid value: integer `4294967296`, expected u32",
     ""},
    {kPoint, R"({"idx":1.5})", "error: invalid type: floating point `1.5`, expected u32", ""},
    {kPoint, R"({"idx":0,"idx":1})", "error: duplicate field `idx`", ""},
    {kPoint, R"({"marker":{"symbol":"dot"},"line":{},"idx":9})",
     R"({"idx":9,"line":{},"marker":{"symbol":"dot"}})", ""},
    {kPoint, R"([3,null,null,null,null])",
     "error: invalid length 5, expected 4 elements in sequence", ""},
};

// The table also holds the rows for bare symbols and data points, so a failure here need not
// concern a marker.
TEST(MarkerJson, EdgeCasesInBothModes) {
  expect_both_modes(kMarkerCases);
}

// Checks that name and from_name undo each other for each index of the name table, then that
// from_name takes nothing but an exact match.
TEST(MarkerSymbol, FromNameIsExact) {
  for (std::size_t i = 0; i < marker_symbol::kNames.size(); ++i) {
    // The index is cast straight to the enumerator, so the enumerators must count up from 0
    // without gaps, in step with the name table.
    const auto s = static_cast<MarkerSymbol>(i);
    EXPECT_EQ(marker_symbol::from_name(marker_symbol::name(s)), s);
    // The JSON form of a symbol is the same name in quotes, so renaming an entry also changes what
    // is written to and read from JSON.
    EXPECT_EQ(*cj::write(s), "\"" + std::string(marker_symbol::name(s)) + "\"");
  }
  // These fixed pairs tie names to enumerators. The loop alone would still pass if two names
  // changed places in both directions of the lookup.
  EXPECT_EQ(marker_symbol::from_name("triangle"), MarkerSymbol::Triangle);
  EXPECT_EQ(marker_symbol::from_name("x"), MarkerSymbol::X);
  EXPECT_EQ(marker_symbol::from_name("none"), MarkerSymbol::None);
  EXPECT_EQ(marker_symbol::from_name("auto"), MarkerSymbol::Auto);
  // Wrong case, surrounding blanks, a trailing newline and an unlisted name all give nullopt;
  // there is no trimming and no fallback symbol. The quotes in the failure message make blanks
  // visible.
  for (std::string_view bad : {"Triangle", "", " x", "x ", "X", "picture", "triangle\n"})
    EXPECT_EQ(marker_symbol::from_name(bad), std::nullopt) << '"' << bad << '"';
}

// Builds a series with a name and the single value 1, leaving everything else at its default. Two
// calls with the same name therefore give equal series, and the tests below can change one member
// at a time.
Series series_named(std::string name) {
  Series s;
  s.name = TextSource::literal(std::move(name));
  s.values = DataRef::literal({ChartValue::number(1)});
  return s;
}

// An optional flag read as false is present: tested with has_value(), since
// its truth would be its value.
TEST(Series, SmoothFalseIsPresent) {
  auto off = cj::read<Series>(R"({"smooth":false,)" VALUES "}");
  // The ASSERT forms end the test here on a failed read, since the lines after it dereference the
  // result.
  ASSERT_TRUE(off);
  ASSERT_TRUE(off->smooth.has_value());
  EXPECT_FALSE(*off->smooth);
  auto absent = cj::read<Series>("{" VALUES "}");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->smooth.has_value());
  // Equality has to tell "false" from "absent" as well, or a change from one to the other would go
  // unnoticed by code that compares series.
  EXPECT_NE(*off, *absent);
  // The axis group has no absent state: a missing "axis" reads as Primary, the value that is left
  // out again when writing.
  EXPECT_EQ(absent->axis, AxisGroup::Primary);
  // The lists have no absent state either; a missing key and an empty array both give an empty
  // list.
  EXPECT_TRUE(absent->data_points.empty() && absent->error_bars.empty());
  EXPECT_FALSE(absent->name || absent->categories || absent->kind || absent->fill || absent->line ||
               absent->marker || absent->data_labels || absent->trendline);
}

// Copies three series into targets of different lengths and expects full equality each time,
// whatever the target held before.
TEST(Series, ListCopyMakesTheTargetEqualToTheSource) {
  const std::vector<Series> source = {series_named("a"), series_named("b"), series_named("c")};
  // Against a source of three, these lengths cover an empty target, one that must grow, one of
  // equal length and one that must shrink.
  for (std::size_t start : {0u, 1u, 3u, 5u}) {
    std::vector<Series> target;
    for (std::size_t i = 0; i < start; ++i) {
      target.push_back(series_named("old" + std::to_string(i)));
      // The source leaves "smooth" absent, so setting it here catches a copy that reuses old
      // elements but carries over only the members that are present. The "old" names do the same
      // for the name.
      target.back().smooth = true;
    }
    // The target comes first and the source second. With five old entries, for example, the first
    // three must be overwritten and the last two dropped.
    copy_series(target, source);
    EXPECT_EQ(target.size(), 3u) << start;
    EXPECT_EQ(target, source) << start;
  }
  std::vector<Series> same = source;
  // Source and target are the same object here. A copy that cleared the target before reading the
  // source would lose the whole list.
  copy_series(same, same);
  EXPECT_EQ(same, source);
  std::vector<Series> emptied = source;
  // An empty source must empty the target and not be taken as nothing to do.
  copy_series(emptied, {});
  EXPECT_TRUE(emptied.empty());
}

// Before each change b is set back to a, so every inequality comes from one member only. Without
// the reset, an earlier difference would hide a member that the comparison leaves out.
TEST(Series, EqualityComparesEveryMember) {
  const Series a = series_named("a");
  Series b = a;
  EXPECT_EQ(a, b);
  b.smooth = false;
  EXPECT_NE(a, b);  // absent and false differ
  b = a;
  b.axis = AxisGroup::Secondary;
  EXPECT_NE(a, b);
  b = a;
  // Even an entry with nothing but defaults counts: a list of one default ErrorBars is not equal
  // to an empty list.
  b.error_bars.push_back(ErrorBars{});
  EXPECT_NE(a, b);
  b = a;
  // Numbers are compared by value and not by bits, and IEEE arithmetic has -0.0 equal to 0.0. Two
  // series can thus be equal although the sign of a zero differs between them.
  b.values = DataRef::literal({ChartValue::number(-0.0)});
  Series c = a;
  c.values = DataRef::literal({ChartValue::number(0.0)});
  EXPECT_EQ(b, c);
}

TEST(ResolvedSeries, WrittenWithNullForEmptyAndNonFiniteEntries) {
  ResolvedSeries r;
  r.name = "Sales";
  r.categories = {"Q1", "Q2", "Q3"};
  // One entry per category: a number, a gap and a NaN. Both the gap and the NaN are written as
  // null and not dropped, so that 2.5 stays with "Q1" and the later entries keep their places.
  // JSON has no way to write NaN or infinity as a number.
  r.values = {2.5, std::nullopt, std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(*cj::write(r),
            R"({"name":"Sales","categories":["Q1","Q2","Q3"],"values":[2.5,null,null]})");
  // The x values are optional as a whole and also entry by entry. An absent list leaves out the
  // key, as in the text above, while a missing or infinite entry inside a present list becomes
  // null.
  r.x_values = std::vector<std::optional<double>>{1.0, std::numeric_limits<double>::infinity(),
                                                  std::nullopt};
  r.format_code = "0.0";
  // An empty format code is still present and is written as "", unlike an absent one, whose key is
  // left out.
  r.category_format_code = "";
  EXPECT_EQ(*cj::write(r),
            R"({"name":"Sales","categories":["Q1","Q2","Q3"],"xValues":[1.0,null,null],)"
            R"("values":[2.5,null,null],"formatCode":"0.0","categoryFormatCode":""})");
  // Name, categories and values are written even when empty, so a reader of the JSON can count on
  // these three keys.
  EXPECT_EQ(*cj::write(ResolvedSeries{}), R"({"name":"","categories":[],"values":[]})");
}

// Groups of categories in levels: a text starts a group, a blank goes on
// with the one before, a group further out cuts every group inside it, and
// the levels are cut to the categories drawn.
TEST(CategoryGroups, FromEachLevelsTexts) {
  using G = CategoryGroup;
  using Levels = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    // Levels run from the innermost to the outermost, and each holds its texts by category
    // position.
    Levels levels;
    // The number of categories drawn, which may be smaller or larger than the number of texts in a
    // level.
    std::size_t count;
    // One list of groups per level, each group given as label, first category and number of
    // categories. The groups of a level cover the drawn categories without gaps or overlaps.
    std::vector<std::vector<G>> groups;
  };
  // In the third row the outer level starts "Year 2" at category 3. The inner "x" would run over
  // all five categories, but is cut there into "x" over 0 to 2 and a group with an empty label
  // over 3 and 4. With two categories drawn, "A" keeps both and "B", which starts at 2,
  // disappears. A level with too few texts is treated as if blanks followed, so a lone "A" covers
  // all three categories. No categories gives no levels at all, not a level without groups.
  const std::vector<Case> cases = {
      {"one level of two groups", {{"Type 1", "", "", "Type 2", ""}}, 5, {{{"Type 1", 0, 3}, {"Type 2", 3, 2}}}},
      {"a first blank heads a group of its own", {{"", "", "B"}}, 3, {{{"", 0, 2}, {"B", 2, 1}}}},
      {"an outer group cuts an inner one",
       {{"x", "", "", "", ""}, {"Year 1", "", "", "Year 2", ""}},
       5,
       {{{"x", 0, 3}, {"", 3, 2}}, {{"Year 1", 0, 3}, {"Year 2", 3, 2}}}},
      {"cut to the categories drawn", {{"A", "", "B", ""}}, 2, {{{"A", 0, 2}}}},
      {"texts short of the categories", {{"A"}}, 3, {{{"A", 0, 3}}}},
      {"no categories", {{"A"}}, 0, {}},
      {"no levels", {}, 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(category_groups(c.levels, c.count), c.groups) << c.what;

  ResolvedSeries r;
  r.categories = {"a", "b"};
  // One level with one group over both categories. The key follows the values and is left out when
  // there are no levels, as the default record above shows.
  r.category_levels = {{{"T", 0, 2}}};
  EXPECT_EQ(*cj::write(r), R"({"name":"","categories":["a","b"],"values":[],)"
                           R"("categoryLevels":[[{"label":"T","first":0,"count":2}]]})");
}

// The diagnostic text shows every member in declared order, including absent ones and defaults
// that the JSON leaves out, and uses the member names of the code, such as data_points. A new
// member must be added to this text.
TEST(Series, DiagnosticText) {
  Series s;
  s.values = DataRef::literal({});
  s.smooth = false;
  // The members are given by position: symbol, size, fill, line. Reordering them in Marker would
  // break this line or change its meaning.
  s.marker = Marker{MarkerSymbol::X, 7, std::nullopt, std::nullopt};
  EXPECT_EQ(debug_text(s),
            "Series { name: None, values: DataRef::Literal { values: [] }, categories: None, kind: "
            "None, axis: "
            "Primary, fill: None, line: None, marker: Some(Marker { symbol: X, size: Some(7), "
            "fill: None, line: "
            "None }), data_points: [], data_labels: None, trendline: None, smooth: Some(false), "
            "error_bars: [] }");
  // A fill of kind none is present and prints as Some(Fill::None), while an absent fill prints as
  // None. The first says there is no fill, the second says nothing about it.
  EXPECT_EQ(debug_text(DataPoint{3, Fill::none(), std::nullopt, std::nullopt}),
            "DataPoint { idx: 3, fill: Some(Fill::None), line: None, marker: None }");
}

// Markers and data points are also drawn on their own, so a fault in one of them shows up in a
// small record and not only deep inside a series. All three kinds come from one generator.
TEST(SeriesJson, WriteReadProperty) {
  testing::RandomRecords gen(21101);
  for (int i = 0; i < 400; ++i) {
    testing::expect_round_trip(gen.series());
    testing::expect_round_trip(gen.marker());
    testing::expect_round_trip(gen.data_point());
  }
}

}  // namespace
}  // namespace core_model::chart
