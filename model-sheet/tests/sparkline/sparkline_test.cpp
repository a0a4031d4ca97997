// Sparkline records: the 36 built-in styles against the fixture the page's
// tests read too, the JSON forms with their defaults and refusals, equality,
// and the group check with its reasons in their order.
#include "model_sheet/sparkline/sparkline.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "codec/json/testing.h"

namespace model_sheet::sparkline {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;
using core_model::ThemeColorSlot;

// A runner reads a JSON text as one record type and gives back the text written from it, or
// "error: " with the reader's message; the expected column of kJsonCases holds either.
constexpr Runner kGroup = read_as<SparklineGroup>;
constexpr Runner kColors = read_as<SparklineColors>;
constexpr Runner kAxis = read_as<SparklineAxis>;
constexpr Runner kKind = read_as<SparklineKind>;
constexpr Runner kEmpty = read_as<SparklineEmpty>;
constexpr Runner kSparkline = read_as<Sparkline>;

// The written colours of style 1.
#define T(slot, tint) R"({"kind":"theme","value":{"slot":")" slot R"(","tint":)" tint "}}"
#define BLACK R"({"kind":"rgb","value":"000000"})"
// Numbers stand as the writer prints them, with a fraction even when whole: an input tint of 0
// comes back as 0.0. That lets the macro serve as expected output as well as input.
#define STYLE1                                                                                          \
  R"({"series":)" T("accent1", "-0.5") R"(,"negative":)" T("accent2", "0.0") R"(,"axis":)" BLACK        \
  R"(,"markers":)" T("accent1", "-0.5") R"(,"first":)" T("accent1", "0.4") R"(,"last":)" T("accent1", "0.4") \
  R"(,"high":)" T("accent1", "0.0") R"(,"low":)" T("accent1", "0.0") "}"
// A bare member without braces, so a case can splice it in at any place in an object.
#define ONE R"("sparklines":[{"row":1,"col":2,"data":"A1:A5"}])"

// Gives an empty text when the variable is unset, which the caller turns into a skip.
std::string fixture_text() {
  const char* root = std::getenv("MOLVANE_SOURCE_DIR");
  if (!root) return {};
  std::ifstream in(std::string(root) + "/testdata/sparkline_styles.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One entry of the fixture array. Both members are required, so an entry lacking one fails the
// read instead of being compared with default colours.
struct FixtureStyle {
  std::uint32_t style = 0;
  SparklineColors colors;
  static constexpr auto json = cj::members("FixtureStyle", cj::required("style", &FixtureStyle::style),
                                           cj::required("colors", &FixtureStyle::colors));
};

TEST(SparklineStyles, EveryStyleMatchesTheSharedFixture) {
  const std::string text = fixture_text();
  if (text.empty()) GTEST_SKIP() << "MOLVANE_SOURCE_DIR not set";
  auto styles = cj::read<std::vector<FixtureStyle>>(text);
  ASSERT_TRUE(styles) << styles.error().message;
  ASSERT_EQ(styles->size(), 36u);
  // Entry i must hold style i + 1, so with the size check above the fixture covers 1 to 36 once
  // each; a gap or a repeated number fails even if its colours match.
  for (std::size_t i = 0; i < styles->size(); ++i) {
    const FixtureStyle& s = (*styles)[i];
    EXPECT_EQ(s.style, i + 1);
    EXPECT_EQ(sparkline_style(static_cast<std::uint8_t>(s.style)), s.colors) << "style " << s.style;
  }
}

TEST(SparklineStyles, NumbersOutsideTheRangeAndTheirShape) {
  // Numbers clamp to the nearest end instead of failing: 0 gives style 1, 37 and 255 give style
  // 36.
  EXPECT_EQ(sparkline_style(0), sparkline_style(1));
  EXPECT_EQ(sparkline_style(37), sparkline_style(36));
  EXPECT_EQ(sparkline_style(255), sparkline_style(36));
  EXPECT_EQ(default_colors(), sparkline_style(1));
  // These styles take accent 1 for negative points, where style 1 has accent 2.
  for (int n : {6, 12, 18}) EXPECT_EQ(sparkline_style(n).negative, Color::theme(ThemeColorSlot::Accent1, 0)) << n;
  // Style 25 takes only its series from the theme; the other seven colours are RGB black. Equality
  // tells that apart from the dark 1 slot, so exchanging one for the other fails this loop.
  const SparklineColors s25 = sparkline_style(25);
  EXPECT_EQ(s25.series, Color::theme(ThemeColorSlot::Accent1, 0));
  for (const Color& c : {s25.negative, s25.axis, s25.markers, s25.first, s25.last, s25.high, s25.low})
    EXPECT_EQ(c, Color::rgb(0, 0, 0));
  const SparklineColors s31 = sparkline_style(31);
  EXPECT_EQ(s31.series, Color::theme(ThemeColorSlot::Dark1, 0.35));
  EXPECT_EQ(s31.low, Color::theme(ThemeColorSlot::Accent1, 0));
}

// A row starts with a runner, the input and the expected text. A group requires only `sparklines`:
// a missing kind becomes line and missing colours become style 1. Writing leaves out members equal
// to their default, such as a line weight of 0.75 or a null date range, but keeps kind and
// colours. Unknown keys are skipped, while a repeated known key is refused. Missing members are
// reported in declaration order: colours with only negative and axis complain of `series`. An axis
// value counts only for custom, so group with value 5 comes back as plain group.
const ModeCase kJsonCases[] = {
    // Defaults left out: kind, sparklines and colours only.
    {kGroup, "{" ONE "}", R"({"kind":"line",)" ONE R"(,"colors":)" STYLE1 "}", ""},
    {kGroup, R"({"dateRange":null,"lineWeight":0.75,"emptyCells":"gap","minAxis":{"type":"individual"},)" ONE "}",
     R"({"kind":"line",)" ONE R"(,"colors":)" STYLE1 "}", ""},
    // Every member set, in declaration order whatever the input order; an
    // unknown key skipped.
    {kGroup,
     R"({"displayHidden":true,"emptyCells":"span","lineWeight":1,"dateRange":"Sheet2!A1:E1",)"
     R"("maxAxis":{"type":"custom","value":3},"minAxis":{"value":5,"type":"group"},"rightToLeft":true,)"
     R"("showAxis":true,"markers":true,"negative":true,"last":true,"first":true,"low":true,"high":true,)"
     R"("other":[1],"colors":)" STYLE1 "," ONE R"(,"kind":"winLoss"})",
     R"({"kind":"winLoss",)" ONE R"(,"colors":)" STYLE1
     R"(,"high":true,"low":true,"first":true,"last":true,"negative":true,"markers":true,"showAxis":true,)"
     R"("rightToLeft":true,"minAxis":{"type":"group"},"maxAxis":{"type":"custom","value":3.0},)"
     R"("dateRange":"Sheet2!A1:E1","lineWeight":1.0,"emptyCells":"span","displayHidden":true})",
     ""},
    {kGroup, R"({"kind":"line"})", "error: missing field `sparklines`", ""},
    {kGroup, R"({"kind":"line","kind":"column",)" ONE "}", "error: duplicate field `kind`", ""},
    {kGroup, R"("line")", "error: invalid type: string \"line\", expected struct SparklineGroup", ""},
    {kGroup, R"({"sparklines":[{"row":1,"col":2}]})", "error: missing field `data`", ""},
    {kSparkline, R"({"data":"A1","x":1,"col":0,"row":7})", R"({"row":7,"col":0,"data":"A1"})", ""},
    {kSparkline, R"({"col":0,"data":"A1"})", "error: missing field `row`", ""},
    {kSparkline, R"({"row":0,"row":1,"col":0,"data":"A1"})", "error: duplicate field `row`", ""},
    {kSparkline, "3", "error: invalid type: integer `3`, expected struct Sparkline", ""},
    // Colours: all eight required, any order, or an array of eight.
    {kColors,
     R"({"low":)" T("accent1", "0") R"(,"high":)" T("accent1", "0") R"(,"last":)" T("accent1", "0.4")
     R"(,"first":)" T("accent1", "0.4") R"(,"markers":)" T("accent1", "-0.5") R"(,"axis":)" BLACK
     R"(,"negative":)" T("accent2", "0") R"(,"series":)" T("accent1", "-0.5") R"(,"x":1})",
     STYLE1, ""},
    {kColors,
     "[" T("accent1", "-0.5") "," T("accent2", "0") "," BLACK "," T("accent1", "-0.5") "," T("accent1", "0.4")
     "," T("accent1", "0.4") "," T("accent1", "0") "," T("accent1", "0") "]",
     STYLE1, ""},
    {kColors, "[" BLACK "," BLACK "]", "error: invalid length 2, expected struct SparklineColors with 8 elements", ""},
    {kColors,
     R"({"series":)" BLACK R"(,"negative":)" BLACK R"(,"axis":)" BLACK R"(,"markers":)" BLACK R"(,"first":)" BLACK
     R"(,"last":)" BLACK R"(,"high":)" BLACK "}",
     "error: missing field `low`", ""},
    {kColors, R"({"negative":)" BLACK R"(,"axis":)" BLACK "}", "error: missing field `series`", ""},
    {kColors, R"({"axis":)" BLACK R"(,"axis":)" BLACK "}", "error: duplicate field `axis`", ""},
    {kColors, "true", "error: invalid type: boolean `true`, expected struct SparklineColors", ""},
    // Axis ends.
    {kAxis, R"({"type":"custom","value":3})", R"({"type":"custom","value":3.0})", ""},
    {kAxis, R"({"value":-2.5,"type":"custom"})", R"({"type":"custom","value":-2.5})", ""},
    {kAxis, R"({"type":"custom"})", "error: missing field `value`", ""},
    {kAxis, R"({"type":"group","value":5})", R"({"type":"group"})", ""},
    {kAxis, R"({"type":"individual","x":1})", R"({"type":"individual"})", ""},
    {kAxis, R"({"value":1})", "error: missing field `type`", ""},
    {kAxis, R"({"type":"group","type":"group"})", "error: duplicate field `type`", ""},
    {kAxis, R"({"type":"custom","value":1,"value":2})", "error: duplicate field `value`", ""},
    {kAxis, R"({"type":"fixed"})", "error: unknown variant `fixed`, expected one of `individual`, `group`, `custom`",
     ""},
    // Names matched exactly.
    {kKind, R"("winLoss")", R"("winLoss")", ""},
    {kKind, R"("WinLoss")", "error: unknown variant `WinLoss`, expected one of `line`, `column`, `winLoss`", ""},
    {kEmpty, R"("span")", R"("span")", ""},
    {kEmpty, R"("Span")", "error: unknown variant `Span`, expected one of `gap`, `zero`, `span`", ""},
};

TEST(SparklineJson, EdgeCasesInBothModes) { expect_both_modes(kJsonCases); }

// make sets the kind and the list and leaves the rest at its defaults, so three members are
// written. Reading back equal shows that the reader fills left-out members with the same defaults
// as make.
TEST(SparklineJson, NewGroupWritesThreeMembersAndReadsBackEqual) {
  const SparklineGroup g = SparklineGroup::make(SparklineKind::Line, {{0, 0, "Sheet1!A1:A3"}});
  auto text = cj::write(g);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"kind":"line","sparklines":[{"row":0,"col":0,"data":"Sheet1!A1:A3"}],"colors":)" STYLE1 "}");
  auto back = cj::read<SparklineGroup>(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, g);
}

TEST(SparklineJson, DataWritesNullsAndDatesOnlyWhenPresent) {
  // An absent value inside a list is written as null, which keeps later points at their positions;
  // an absent dates list loses its key altogether.
  SparklineData d{{1.5, std::nullopt}, std::nullopt};
  EXPECT_EQ(*cj::write(d), R"({"values":[1.5,null]})");
  d.dates = std::vector<std::optional<double>>{std::nullopt, 45000.0};
  EXPECT_EQ(*cj::write(d), R"({"values":[1.5,null],"dates":[null,45000.0]})");
}

TEST(SparklineEquality, ByValue) {
  SparklineGroup a = SparklineGroup::make(SparklineKind::Line, {{0, 0, "A1:A2"}, {1, 0, "A3:A4"}});
  SparklineGroup b = a;
  // 0.0 and -0.0 differ in their bits but compare equal as doubles, so a comparison of raw bytes
  // would fail here.
  a.min_axis = SparklineAxis::custom(0.0);
  b.min_axis = SparklineAxis::custom(-0.0);
  EXPECT_EQ(a, b) << "0 equals -0";
  b.colors.axis = Color::theme(ThemeColorSlot::Dark1, 0);
  EXPECT_NE(a, b) << "RGB black is not dark1";
  b = a;
  std::swap(b.sparklines[0], b.sparklines[1]);
  EXPECT_NE(a, b) << "sparkline order counts";
  SparklineGroup c = a;
  c.kind = SparklineKind::Column;
  EXPECT_NE((std::vector{a, c}), (std::vector{c, a})) << "group order counts";
  // The next line undoes the swap, leaving the weight as the sole difference. NaN never equals
  // NaN, so a group with such a weight is unequal even to its own copy.
  a.line_weight = b.line_weight = std::numeric_limits<double>::quiet_NaN();
  b.sparklines = a.sparklines;
  EXPECT_NE(a, b) << "NaN equals nothing";
}

TEST(SparklineGroup, FormulasInOrderWithTheDateRangeLast) {
  SparklineGroup g = SparklineGroup::make(SparklineKind::Line, {{0, 0, "A1:A2"}, {1, 0, "B1:B2"}});
  g.date_range = "C1:C2";
  std::vector<std::string> seen;
  // The loop gets the group's own strings, not copies: each is recorded first and then lengthened,
  // and the checks after it find the added x in the group.
  for (std::string& f : g.formulas_mut()) {
    seen.push_back(f);
    f += "x";
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A1:A2", "B1:B2", "C1:C2"}));
  EXPECT_EQ(g.sparklines[1].data, "B1:B2x");
  EXPECT_EQ(*g.date_range, "C1:C2x");
}

// Every setting is moved off its default, so one that with_sparklines failed to carry over would
// break the equality. A setting added to the group is covered only once it is set here too.
TEST(SparklineGroup, WithSparklinesKeepsEverySetting) {
  SparklineGroup g = SparklineGroup::make(SparklineKind::WinLoss, {{0, 0, "A1:A2"}, {1, 0, "B1:B2"}});
  g.colors = sparkline_style(20);
  g.high = g.low = g.first = g.last = g.negative = g.markers = g.show_axis = g.right_to_left = true;
  g.min_axis = SparklineAxis::group();
  g.max_axis = SparklineAxis::custom(4);
  g.date_range = "C1:C2";
  g.line_weight = 2;
  g.empty_cells = SparklineEmpty::Span;
  g.display_hidden = true;
  EXPECT_EQ(g.with_sparklines(g.sparklines), g);
  // An empty list is accepted here; refusing a group without sparklines is left to check_group.
  EXPECT_EQ(g.with_sparklines({}).sparklines.size(), 0u);
}

// reason holds just the part after "invalid rule: sparkline: ", which the loop puts in front.
struct CheckCase {
  const char* desc;
  SparklineGroup group;
  const char* reason;  // empty: valid
};

// The defaults are valid, so a case spells out only what it is about.
SparklineGroup with(std::vector<Sparkline> list, std::optional<std::string> dates = std::nullopt,
                    double weight = kDefaultLineWeight) {
  SparklineGroup g = SparklineGroup::make(SparklineKind::Column, std::move(list));
  g.date_range = std::move(dates);
  g.line_weight = weight;
  return g;
}

TEST(SparklineCheck, ReasonsInTheirOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  // Built apart from the table because with() takes no axis.
  SparklineGroup custom = with({{0, 0, "A1"}});
  custom.min_axis = SparklineAxis::custom(1e300);
  // The checks run in a fixed order: empty list, then the sparklines one by one with location
  // before data, then the date range, then the weight. Row 1048576, one past the last zero-based
  // row, is thus reported before its data "((", yet "SUM(" in a second sparkline comes before the
  // bad location of the third. A weight may be 0 to 1584, both ends included.
  const CheckCase cases[] = {
      {"no sparklines, whatever else", with({}, "((", -1), "a group without sparklines"},
      {"the last cell of the grid", with({{1048575, 16383, "A1:B2"}}), ""},
      {"one row past the grid, before its data", with({{1048576, 0, "(("}}), "location outside the sheet"},
      {"one column past", with({{0, 16384, "A1"}}), "location outside the sheet"},
      {"the first bad one wins", with({{0, 0, "A1"}, {1, 0, "SUM("}, {1048576, 0, "A1"}}), R"(data "SUM(")"},
      {"quotes in the data", with({{0, 0, R"("a)"}}), R"(data "\"a")"},
      {"any expression passes", with({{0, 0, " =1+2 "}}), ""},
      {"date range before the weight", with({{0, 0, "A1"}}, "A1:", -1), R"(date range "A1:")"},
      {"weight 0", with({{0, 0, "A1"}}, std::nullopt, 0), ""},
      {"weight 1584", with({{0, 0, "A1"}}, std::nullopt, 1584), ""},
      {"weight -0.01", with({{0, 0, "A1"}}, std::nullopt, -0.01), "line weight"},
      {"weight 1584.5", with({{0, 0, "A1"}}, std::nullopt, 1584.5), "line weight"},
      {"weight NaN", with({{0, 0, "A1"}}, std::nullopt, std::nan("")), "line weight"},
      {"weight infinity", with({{0, 0, "A1"}}, std::nullopt, inf), "line weight"},
      {"weight -infinity", with({{0, 0, "A1"}}, std::nullopt, -inf), "line weight"},
      {"a custom axis of any size", custom, ""},
  };
  for (const CheckCase& c : cases) {
    auto r = check_group(c.group);
    if (std::string_view(c.reason).empty()) {
      EXPECT_TRUE(r) << c.desc << ": " << (r ? "" : r.error().to_string());
      continue;
    }
    // This must stop the test, not just record a failure: calling error() on a result that holds a
    // value is undefined.
    ASSERT_FALSE(r) << c.desc;
    EXPECT_EQ(r.error().to_string(), std::string("invalid rule: sparkline: ") + c.reason) << c.desc;
    EXPECT_EQ(r.error().code(), "invalid_rule") << c.desc;
  }
}

}  // namespace
}  // namespace model_sheet::sparkline
