// The chart record: the edge cases of its JSON form read straight from text
// and from a buffered value, the defaults of a chart given only its kind,
// the written-only resolved chart, copies and equality, and a write-read
// property over random charts.
#include "core_model/chart/chart.h"

#include <string>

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

// Pairs each row's input with the Chart reader; a good read is judged by the JSON the chart writes
// back, a bad one by its text after "error: ".
constexpr Runner kChart = read_as<Chart>;

// A bare member without braces, so that a row can splice it behind other members. It has to stay a
// string literal, because the rows join their pieces by literal concatenation.
#define KIND R"("kind":{"type":"pie"})"
// What a chart holding just a pie kind is written as. Series and axes appear even at their
// defaults, and the value axis shows its default gridlines.
#define MINIMAL R"({"kind":{"type":"pie"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}})"
// Places a member after the axes, in the writer's order. A title is written before the kind, so
// the row with a title spells out its whole output instead.
#define WITH(member) R"({"kind":{"type":"pie"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}},)" member "}"

// Members are written in a fixed order whatever the input order: roundedCorners before varyColors
// comes back the other way round. Numbers are bounded by their integer type and not by what a
// chart can use, so holeSize 255 reads while overlap -129 does not fit i8. A null for an optional
// member such as gapWidth or title counts as absent.
const ModeCase kChartCases[] = {
    // Only the kind: every default, written back as kind, series and axes.
    {kChart, "{" KIND "}", MINIMAL, ""},
    {kChart, R"({"series":[],"style":3})", "error: missing field `kind`", ""},
    {kChart, "{" KIND "," KIND "}", "error: duplicate field `kind`", ""},
    {kChart, R"({"style":2,"style":2,)" KIND "}", "error: duplicate field `style`", ""},
    {kChart, R"("text")", "error: invalid type: string \"text\", expected struct Chart", ""},
    {kChart, "7", "error: invalid type: integer `7`, expected struct Chart", ""},
    // Unknown keys, also keys differing only in case, are skipped with any value.
    {kChart, R"({"Kind":[1,{"a":2}],"STYLE":9,"note":{"x":[]},)" KIND "}", MINIMAL, ""},
    // Style: 2 is not written, 0 and 49 read, 256 and 2.5 fail.
    {kChart, R"({"style":2,)" KIND "}", MINIMAL, ""},
    {kChart, R"({"style":0,)" KIND "}", WITH(R"("style":0)"), ""},
    {kChart, R"({"style":49,)" KIND "}", WITH(R"("style":49)"), ""},
    {kChart, R"({"style":256,)" KIND "}",
     "error: invalid value: integer `256`, expected u8", ""},
    {kChart, R"({"style":2.5,)" KIND "}", "error: invalid type: floating point `2.5`, expected u8", ""},
    // The flags: written only when they differ from their defaults.
    {kChart, R"({"plotVisibleOnly":false,)" KIND "}", WITH(R"("plotVisibleOnly":false)"), ""},
    {kChart, R"({"plotVisibleOnly":true,"varyColors":false,"roundedCorners":false,)" KIND "}", MINIMAL, ""},
    {kChart, R"({"roundedCorners":true,"varyColors":true,)" KIND "}",
     WITH(R"("varyColors":true,"roundedCorners":true)"), ""},
    // Blanks: gap is the default; names are exact.
    {kChart, R"({"displayBlanksAs":"gap",)" KIND "}", MINIMAL, ""},
    {kChart, R"({"displayBlanksAs":"zero",)" KIND "}", WITH(R"("displayBlanksAs":"zero")"), ""},
    {kChart, R"({"displayBlanksAs":"span",)" KIND "}", WITH(R"("displayBlanksAs":"span")"), ""},
    {kChart, R"({"displayBlanksAs":"Zero",)" KIND "}",
     "error: unknown variant `Zero`, expected one of `gap`, `zero`, `span`", ""},
    // Widths of the plot options.
    {kChart, R"({"overlap":-100,)" KIND "}", WITH(R"("overlap":-100)"), ""},
    {kChart, R"({"overlap":100,)" KIND "}", WITH(R"("overlap":100)"), ""},
    {kChart, R"({"overlap":-129,)" KIND "}", "error: invalid value: integer `-129`, expected i8", ""},
    {kChart, R"({"gapWidth":65535,)" KIND "}", WITH(R"("gapWidth":65535)"), ""},
    {kChart, R"({"gapWidth":65536,)" KIND "}",
     "error: invalid value: integer `65536`, expected u16", ""},
    {kChart, R"({"gapWidth":null,"holeSize":null,"title":null,"legend":null,)" KIND "}", MINIMAL, ""},
    {kChart, R"({"holeSize":255,"firstSliceAngle":360,)" KIND "}",
     WITH(R"("holeSize":255,"firstSliceAngle":360)"), ""},
    // Chart-level data labels: written only when they show something.
    {kChart, R"({"dataLabels":{"position":"top","numberFormat":"0%","leaderLines":true,)"
             R"("range":{"type":"ref","formula":"A1"},"textFormat":{"bold":true}},)" KIND "}",
     MINIMAL, ""},
    {kChart, R"({"dataLabels":{"showRange":true},)" KIND "}", WITH(R"("dataLabels":{"showRange":true})"), ""},
    {kChart, R"({"dataLabels":{"points":[{"idx":0}]},)" KIND "}",
     WITH(R"("dataLabels":{"points":[{"idx":0}]})"), ""},
    // Given axes are kept as they are, gridlines included.
    {kChart, R"({"axes":{"cat":{},"val":{}},)" KIND "}",
     R"({"kind":{"type":"pie"},"series":[],"axes":{"cat":{},"val":{}}})", ""},
    {kChart, R"({"title":{"text":{"type":"literal","text":"T"}},"legend":{"position":"bottom"},)" KIND "}",
     R"({"title":{"text":{"type":"literal","text":"T"}},"kind":{"type":"pie"},"series":[],)"
     R"("axes":{"cat":{},"val":{"majorGridlines":true}},"legend":{"position":"bottom"}})",
     ""},
};

TEST(ChartJson, EdgeCasesInBothModes) { expect_both_modes(kChartCases); }

TEST(Chart, OnlyAKindReadsAsTheDefaults) {
  // This kind has to match the one a default Chart holds. With the pie used in the table, the
  // comparison of the whole record below would fail.
  auto c = cj::read<Chart>(R"({"kind":{"type":"bar","direction":"column","grouping":"clustered"}})");
  // The lines below dereference the result, so a failed read must stop the test here.
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_EQ(*c, Chart{});
  // Equality with Chart{} would still hold if a default changed in the struct and the reader
  // alike, so the values themselves are pinned too.
  EXPECT_FALSE(c->title);
  EXPECT_TRUE(c->series.empty());
  EXPECT_TRUE(c->axes.val.major_gridlines);
  EXPECT_FALSE(c->axes.cat.major_gridlines);
  EXPECT_FALSE(c->axes.second_val);
  // The writer leaves out style when it is 2, so changing this default would change what existing
  // text without a style means.
  EXPECT_EQ(c->style, 2);
  EXPECT_TRUE(c->plot_visible_only);
  EXPECT_EQ(c->display_blanks_as, DisplayBlanks::Gap);
  EXPECT_EQ(c->data_labels, DataLabels{});
}

TEST(Chart, CopiesShareNothingAndEqualityCoversEveryMember) {
  testing::RandomRecords random(7);
  Chart a;
  a.series = {random.series(), random.series()};
  Chart copy = a;
  EXPECT_EQ(copy, a);
  // Emptying the copy must leave both series in the source, which shows that the copy owns its own
  // list.
  copy.series.clear();
  EXPECT_EQ(a.series.size(), 2u);
  Chart b = a;
  b.rounded_corners = true;
  EXPECT_NE(a, b);
  Chart nan = a;
  // The NaN sits deep in the value axis. Since NaN differs from itself, the exact copy below must
  // compare unequal, which a bytewise comparison would miss.
  nan.axes.val.min = std::numeric_limits<double>::quiet_NaN();
  const Chart nan_copy = nan;
  EXPECT_NE(nan_copy, nan);
}

TEST(ResolvedChart, WrittenWithSeriesAlwaysAndTitleWhenPresent) {
  ResolvedChart r;
  // An empty series list is still written as [], while the absent title leaves no member.
  EXPECT_EQ(*cj::write(r), R"({"series":[]})");
  r.title = "Sales";
  ResolvedSeries s;
  s.name = "East";
  s.categories = {"1"};
  // An entry without a value keeps its place and is written as null, so values stay lined up with
  // categories.
  s.values = {std::nullopt};
  r.series.push_back(s);
  EXPECT_EQ(*cj::write(r), R"({"series":[{"name":"East","categories":["1"],"values":[null]}],"title":"Sales"})");
}

// Builds a chart that must be equal after writing and reading. Members skipped by a coin keep
// their defaults, so both the written and the left-out form of a member get exercised.
Chart random_chart(testing::RandomRecords& r) {
  Chart c;
  if (r.coin()) c.title = r.title();
  c.kind = r.chart_kind();
  for (std::size_t n = r.below(4); n > 0; --n) c.series.push_back(r.series());
  if (r.coin()) c.categories = r.data_ref();
  if (r.coin()) c.axes = r.axes();
  if (r.coin()) c.legend = r.legend();
  c.style = static_cast<std::uint8_t>(r.below(256));
  c.vary_colors = r.coin();
  c.plot_visible_only = r.coin();
  // The cast relies on the three variants gap, zero and span being numbered from 0 without holes.
  c.display_blanks_as = static_cast<DisplayBlanks>(r.below(3));
  // Labels that show nothing are not written at chart level, so keeping them here would read back
  // as the default labels and break the round trip.
  if (DataLabels d = r.data_labels(); shows_something(d)) c.data_labels = d;
  if (r.coin()) c.gap_width = static_cast<std::uint16_t>(r.below(65536));
  // The subtraction is done in int so that it can go negative: a draw of 0 gives -128 and a draw
  // of 255 gives 127, the two ends of i8.
  if (r.coin()) c.overlap = static_cast<std::int8_t>(static_cast<int>(r.below(256)) - 128);
  if (r.coin()) c.hole_size = static_cast<std::uint8_t>(r.below(256));
  // The bound lies above 360 on purpose of the record's own rule: an angle is kept as given and
  // not wrapped or clamped.
  if (r.coin()) c.first_slice_angle = static_cast<std::uint16_t>(r.below(400));
  if (r.coin()) c.chart_area = r.shape();
  if (r.coin()) c.plot_area = r.shape();
  c.plot_layout = r.maybe_layout();
  c.text_format = r.maybe_text_format();
  c.legend_text_format = r.maybe_text_format();
  c.legend_layout = r.maybe_layout();
  c.rounded_corners = r.coin();
  if (r.coin()) c.data_table = r.data_table();
  if (r.coin()) c.up_down_bars = r.up_down_bars();
  if (r.coin()) c.high_low_lines = r.line();
  return c;
}

TEST(Chart, RandomChartsSurviveWriteAndRead) {
  testing::RandomRecords r(2024);
  // One generator runs through the whole loop; creating it inside would start every chart from the
  // same seed.
  for (int i = 0; i < 200; ++i) testing::expect_round_trip(random_chart(r));
}

TEST(Chart, RepairLeavesNoNonFiniteNumber) {
  testing::RandomRecords r(11, /*poison=*/true);
  for (int i = 0; i < 100; ++i) {
    Chart c = random_chart(r);
    // The repair has to come before the round trip, since a chart with a NaN left in it would not
    // even equal itself.
    repair_non_finite(c);
    testing::expect_round_trip(c);
  }
}

TEST(Chart, DebugTextNamesTheMembers) {
  const std::string text = debug_text(Chart{});
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("Chart { title: None, kind: ", 0), 0u) << text;
  EXPECT_NE(text.find("style: 2"), std::string::npos);
  // The closing brace in the searched text pins high_low_lines as the last member printed.
  EXPECT_NE(text.find("high_low_lines: None }"), std::string::npos);
}

}  // namespace
}  // namespace core_model::chart
