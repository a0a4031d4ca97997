// JSON forms of the conditional-format records: one table per record of
// inputs read straight from text and from a buffered value with what each
// mode gives (the written form of what was read, or the exact message), and
// a write-read property over random kinds and rules.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/condfmt/cf_rule.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// Each runner fixes the type a row's input is read as, so one table can mix types: the value table
// also holds points, operators, periods, axes and directions. The input text alone doesn't say
// which type it is meant for.
constexpr Runner kValue = read_as<CfValue>;
constexpr Runner kPoint = read_as<ColorPoint>;
constexpr Runner kOp = read_as<CompareOp>;
constexpr Runner kPeriod = read_as<TimePeriod>;
constexpr Runner kAxis = read_as<DataBarAxis>;
constexpr Runner kDirection = read_as<DataBarDirection>;
constexpr Runner kKind = read_as<CfKind>;
constexpr Runner kRule = read_as<CfRule>;

// These are macros so that they can stand between raw string pieces, where neighbouring literals
// join into one: R"({"color":)" RED "}" gives {"color":{"kind":"rgb","value":"FF0000"}}. A const
// char* could not be joined this way.
#define RED R"({"kind":"rgb","value":"FF0000"})"
#define BLUE R"({"kind":"rgb","value":"0000FF"})"

// Rows give the runner, the input, then the results from text and from a buffered value. Together
// they fix these reading rules: members may come in any order but "type" is written first, members
// the kind has no use for are dropped (a null "value" on "min", the array in "other"), names are
// case-sensitive, and a repeated member is refused even when it is the tag. Value texts are kept
// as given, so "=A1*2" keeps its equals sign, and a number such as 50 is not turned into text.
const ModeCase kValueCases[] = {
    {kValue, R"({"type":"min"})", R"({"type":"min"})", ""},
    {kValue, R"({"type":"min","value":null})", R"({"type":"min"})", ""},
    {kValue, R"({"type":"autoMax","other":[1,2]})", R"({"type":"autoMax"})", ""},
    {kValue, R"({"value":"50","type":"percent"})", R"({"type":"percent","value":"50"})", ""},
    {kValue, R"({"type":"num","value":"=A1*2"})", R"({"type":"num","value":"=A1*2"})", ""},
    {kValue, R"({"type":"num"})", "error: missing field `value`", ""},
    {kValue, R"({"type":"num","value":50})", "error: invalid type: integer `50`, expected a string",
     "error: invalid type: integer `50`, expected a string"},
    {kValue, R"({"type":"Num","value":"1"})",
     "error: unknown variant `Num`, expected one of `min`, `max`, `autoMin`, `autoMax`, `num`, "
     "`percent`, `percentile`, `formula`",
     "error: unknown variant `Num`, expected one of `min`, `max`, `autoMin`, `autoMax`, `num`, "
     "`percent`, `percentile`, `formula`"},
    {kValue, R"({"value":"1"})", "error: missing field `type`", ""},
    {kValue, R"({"type":"min","type":"max"})", "error: duplicate field `type`",
     "error: duplicate field `type`"},
    {kPoint, R"({"color":)" RED R"(,"value":{"type":"max"}})",
     R"({"value":{"type":"max"},"color":)" RED "}", ""},
    {kPoint, R"({"value":{"type":"max"}})", "error: missing field `color`", ""},
    {kOp, R"("greaterThanOrEqual")", R"("greaterThanOrEqual")", ""},
    {kOp, R"("greaterthan")",
     "error: unknown variant `greaterthan`, expected one of `between`, `notBetween`, `equal`, "
     "`notEqual`, `greaterThan`, `lessThan`, `greaterThanOrEqual`, `lessThanOrEqual`",
     "error: unknown variant `greaterthan`, expected one of `between`, `notBetween`, `equal`, "
     "`notEqual`, `greaterThan`, `lessThan`, `greaterThanOrEqual`, `lessThanOrEqual`"},
    {kPeriod, R"("last7Days")", R"("last7Days")", ""},
    {kAxis, R"("none")", R"("none")", ""},
    {kDirection, R"("rightToLeft")", R"("rightToLeft")", ""},
};

// Every row brings its own runner, so a new case needs only a new row and no test of its own.
TEST(CfValueJson, ReadsAndWritesBack) {
  expect_both_modes(kValueCases);
}

// Required members are reported missing in declaration order: "op" before "formulas", "color"
// before "min". "rank" must fit 32 bits, so 4294967296, one past the largest, is refused. Null
// counts as absent for "stdDev" and "border", but "gradient" has a default and still refuses null.
// Writing leaves out a "minLength" of 10 and an empty "greater", yet keeps "showValue" even when
// true. Counts are not checked: "formulas" may be empty and "greater" longer than "thresholds".
// The buffered tag 1 counts from zero, so it names "expression" and the missing member is
// "formula".
const ModeCase kKindCases[] = {
    // Kinds without members ignore whatever else their object holds.
    {kKind, R"({"type":"containsBlanks"})", R"({"type":"containsBlanks"})", ""},
    {kKind, R"({"text":"a","rank":5,"type":"uniqueValues"})", R"({"type":"uniqueValues"})", ""},
    // The tag may come last; members are written in declaration order.
    {kKind, R"({"formulas":["1","2"],"op":"between","type":"cellIs"})",
     R"({"type":"cellIs","op":"between","formulas":["1","2"]})", ""},
    {kKind, R"({"type":"cellIs","op":"equal","formulas":[]})",
     R"({"type":"cellIs","op":"equal","formulas":[]})", ""},
    {kKind, R"({"type":"cellIs"})", "error: missing field `op`", ""},
    {kKind, R"({"type":"cellIs","op":"equal"})", "error: missing field `formulas`", ""},
    {kKind, R"({"type":"expression","formula":"A1>5","F1":"x"})",
     R"({"type":"expression","formula":"A1>5"})", ""},
    {kKind, R"({"type":"containsText","text":"a","text":"b"})", "error: duplicate field `text`",
     "error: duplicate field `text`"},
    {kKind, R"({"type":"top10","rank":0,"percent":false,"bottom":true})",
     R"({"type":"top10","rank":0,"percent":false,"bottom":true})", ""},
    {kKind, R"({"type":"top10","rank":-1,"percent":false,"bottom":true})",
     "error: invalid value: integer `-1`, expected u32",
     "error: invalid value: integer `-1`, expected u32"},
    {kKind, R"({"type":"top10","rank":1.5,"percent":false,"bottom":true})",
     "error: invalid type: floating point `1.5`, expected u32",
     "error: invalid type: floating point `1.5`, expected u32"},
    {kKind, R"({"type":"top10","rank":4294967296,"percent":false,"bottom":true})",
     "error: invalid value: integer `4294967296`, expected u32",
     "error: invalid value: integer `4294967296`, expected u32"},
    {kKind, R"({"type":"top10","rank":null,"percent":false,"bottom":true})",
     "error: invalid type: null, expected u32", "error: invalid type: null, expected u32"},
    {kKind, R"({"type":"top10","rank":3,"percent":"yes","bottom":true})",
     R"(error: invalid type: string "yes", expected a boolean)",
     R"(error: invalid type: string "yes", expected a boolean)"},
    {kKind, R"({"type":"aboveAverage","above":true,"equal":false,"stdDev":null})",
     R"({"type":"aboveAverage","above":true,"equal":false})", ""},
    {kKind, R"({"stdDev":2,"type":"aboveAverage","above":true,"equal":false})",
     R"({"type":"aboveAverage","above":true,"equal":false,"stdDev":2})", ""},
    {kKind, R"({"type":"timePeriod","period":"lastMonth"})",
     R"({"type":"timePeriod","period":"lastMonth"})", ""},
    // Data bars: defaults left out, non-defaults written.
    {kKind, R"({"type":"dataBar"})", "error: missing field `color`", ""},
    {kKind, R"({"type":"dataBar","color":)" RED "}", "error: missing field `min`", ""},
    {kKind,
     R"({"type":"dataBar","color":)" RED
     R"(,"min":{"type":"min"},"max":{"type":"max"},"showValue":true,"gradient":true,"minLength":10,"axis":"automatic","border":null})",
     R"({"type":"dataBar","color":)" RED
     R"(,"min":{"type":"min"},"max":{"type":"max"},"showValue":true})",
     ""},
    {kKind,
     R"({"type":"dataBar","maxLength":100,"color":)" RED
     R"(,"min":{"type":"num","value":"0"},"max":{"type":"max"},"showValue":false,"gradient":false,"minLength":0,"border":)" BLUE
     R"(,"negativeBorder":)" RED R"(,"direction":"leftToRight"})",
     R"({"type":"dataBar","color":)" RED
     R"(,"min":{"type":"num","value":"0"},"max":{"type":"max"},"showValue":false,"gradient":false,"border":)" BLUE
     R"(,"negativeBorder":)" RED R"(,"direction":"leftToRight","minLength":0,"maxLength":100})",
     ""},
    {kKind,
     R"({"type":"dataBar","color":)" RED
     R"(,"min":{"type":"min"},"max":{"type":"max"},"showValue":true,"gradient":null})",
     "error: invalid type: null, expected a boolean",
     "error: invalid type: null, expected a boolean"},
    {kKind,
     R"({"type":"colorScale","points":[{"value":{"type":"min"},"color":)" RED
     R"(},{"value":{"type":"percentile","value":"50"},"color":)" BLUE "}]}",
     R"({"type":"colorScale","points":[{"value":{"type":"min"},"color":)" RED
     R"(},{"value":{"type":"percentile","value":"50"},"color":)" BLUE "}]}",
     ""},
    {kKind,
     R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"percent","value":"0"}],"reverse":false,"showValue":true,"greater":[]})",
     R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"percent","value":"0"}],"reverse":false,"showValue":true})",
     ""},
    {kKind,
     R"({"type":"iconSet","set":"3Arrows","thresholds":[],"reverse":true,"showValue":true,"greater":[true]})",
     R"({"type":"iconSet","set":"3Arrows","thresholds":[],"reverse":true,"showValue":true,"greater":[true]})",
     ""},
    // Tag faults.
    {kKind, R"("cellIs")",
     R"(error: invalid type: string "cellIs", expected internally tagged enum CfKind)", ""},
    {kKind, R"({"op":"equal"})", "error: missing field `type`", ""},
    {kKind, R"({"type":1})", "error: invalid type: integer `1`, expected variant identifier",
     // A buffered value (a command) may name the kind by its index.
     "error: missing field `formula`"},
    {kKind, R"({"type":"CellIs"})",
     "error: unknown variant `CellIs`, expected one of `cellIs`, `expression`, `containsText`, "
     "`notContainsText`, `beginsWith`, `endsWith`, `containsBlanks`, `notContainsBlanks`, "
     "`containsErrors`, `notContainsErrors`, `top10`, `aboveAverage`, `timePeriod`, "
     "`duplicateValues`, `uniqueValues`, `dataBar`, `colorScale`, `iconSet`",
     "error: unknown variant `CellIs`, expected one of `cellIs`, `expression`, `containsText`, "
     "`notContainsText`, `beginsWith`, `endsWith`, `containsBlanks`, `notContainsBlanks`, "
     "`containsErrors`, `notContainsErrors`, `top10`, `aboveAverage`, `timePeriod`, "
     "`duplicateValues`, `uniqueValues`, `dataBar`, `colorScale`, `iconSet`"},
    {kKind, R"({"type":"top10","type":"top10"})", "error: duplicate field `type`",
     "error: duplicate field `type`"},
};

TEST(CfKindJson, ReadsAndWritesBack) {
  expect_both_modes(kKindCases);
}

// Only "ranges" and "kind" are required: "id" and "priority" default to 0 and "stopIfTrue" to
// false, and these three are written even at their defaults, while an absent or null "dxf" is left
// out. Reversed corners (r0 9, r1 2) are kept as read. A fault inside "kind" comes out with its
// own message. In the array row, 1 is the id and [] the ranges; "priority" and "stopIfTrue" fall
// back to their defaults, and "kind", the fifth member, fails with four before it, hence length 4.
const ModeCase kRuleCases[] = {
    {kRule, R"({"ranges":[{"r0":0,"c0":0,"r1":9,"c1":0}],"kind":{"type":"duplicateValues"}})",
     R"({"id":0,"ranges":[{"r0":0,"c0":0,"r1":9,"c1":0}],"priority":0,"stopIfTrue":false,"kind":{"type":"duplicateValues"}})",
     ""},
    {kRule,
     R"({"dxf":null,"extra":{"a":1},"kind":{"type":"containsErrors"},"stopIfTrue":true,"priority":3,"ranges":[],"id":7})",
     R"({"id":7,"ranges":[],"priority":3,"stopIfTrue":true,"kind":{"type":"containsErrors"}})", ""},
    {kRule,
     R"({"ranges":[{"r0":9,"c0":5,"r1":2,"c1":1}],"kind":{"type":"uniqueValues"},"dxf":{"bold":true}})",
     R"({"id":0,"ranges":[{"r0":9,"c0":5,"r1":2,"c1":1}],"priority":0,"stopIfTrue":false,"kind":{"type":"uniqueValues"},"dxf":{"bold":true}})",
     ""},
    {kRule, R"({"kind":{"type":"uniqueValues"}})", "error: missing field `ranges`", ""},
    {kRule, R"({"ranges":[]})", "error: missing field `kind`", ""},
    {kRule, R"({"ranges":[],"ranges":[],"kind":{"type":"uniqueValues"}})",
     "error: duplicate field `ranges`", "error: duplicate field `ranges`"},
    {kRule, R"({"id":-1,"ranges":[],"kind":{"type":"uniqueValues"}})",
     "error: invalid value: integer `-1`, expected u32",
     "error: invalid value: integer `-1`, expected u32"},
    {kRule, R"({"stopIfTrue":1,"ranges":[],"kind":{"type":"uniqueValues"}})",
     "error: invalid type: integer `1`, expected a boolean",
     "error: invalid type: integer `1`, expected a boolean"},
    {kRule, R"({"ranges":[],"kind":{"type":"cellIs","op":"equal"}})",
     "error: missing field `formulas`", "error: missing field `formulas`"},
    // The array form stops before "kind": the length named is where it is
    // missing.
    {kRule, R"([1,[]])", "error: invalid length 4, expected struct CfRule with 6 elements", ""},
};

TEST(CfRuleJson, ReadsAndWritesBack) {
  expect_both_modes(kRuleCases);
}

// Lookup by name is exact, including case, and an unknown name gives an empty optional, not a
// nearest match. Icon set names in files differ from the enumerators: TrafficLightsRimmed3 is
// "3TrafficLights2", and "3TrafficLights" is no name at all.
TEST(CfEnumerations, FileNames) {
  EXPECT_EQ(compare_op::from_name("greaterThanOrEqual"), CompareOp::GreaterThanOrEqual);
  EXPECT_EQ(compare_op::from_name("greaterthan"), std::nullopt);
  EXPECT_EQ(time_period::from_name("last7Days"), TimePeriod::Last7Days);
  EXPECT_EQ(time_period::from_name("Last7Days"), std::nullopt);
  EXPECT_EQ(time_period::name(TimePeriod::NextMonth), "nextMonth");
  EXPECT_EQ(icon_set::name(IconSetKind::TrafficLightsRimmed3), "3TrafficLights2");
  EXPECT_EQ(icon_set::name(IconSetKind::SymbolsUncircled3), "3Symbols2");
  EXPECT_EQ(icon_set::from_name("3TrafficLights"), std::nullopt);
  // Each name must lead to a value that writes the same name again, which fails if two entries of
  // kNames led to one value.
  for (std::size_t i = 0; i < compare_op::kNames.size(); ++i)
    EXPECT_EQ(compare_op::name(*compare_op::from_name(compare_op::kNames[i])),
              compare_op::kNames[i]);
}

// Equality compares the kind and its text, not the number the text stands for: "50" and "50.0"
// differ, and so do a percent and a percentile with the same text. text_mut gives a pointer into
// the value itself, or null for a kind that carries no text, so it has to be tested before writing
// through it.
TEST(CfValue, EqualityAndTexts) {
  EXPECT_NE(CfValue{CfValue::Percent{"50"}}, CfValue{CfValue::Percent{"50.0"}});
  EXPECT_NE(CfValue{CfValue::Percent{"50"}}, CfValue{CfValue::Percentile{"50"}});
  CfValue min{CfValue::Min{}};
  EXPECT_EQ(min.text_mut(), nullptr);
  CfValue num{CfValue::Num{"1"}};
  ASSERT_NE(num.text_mut(), nullptr);
  *num.text_mut() = "2";
  EXPECT_EQ(num, CfValue{CfValue::Num{"2"}});
}

// Random kinds and rules, written and read back in both modes, are the same
// record and written the same way again.
CfValue random_value(std::mt19937& g) {
  switch (g() % 8) {
    case 0:
      return {CfValue::Min{}};
    case 1:
      return {CfValue::Max{}};
    case 2:
      return {CfValue::AutoMin{}};
    case 3:
      return {CfValue::AutoMax{}};
    case 4:
      return {CfValue::Num{std::to_string(g() % 100)}};
    case 5:
      // The quote inside the text has to be escaped on writing and restored on reading; it also
      // shows that value texts are not checked to be numbers.
      return {CfValue::Percent{"5\"0"}};
    case 6:
      return {CfValue::Percentile{"A1"}};
    default:
      return {CfValue::Formula{"=SUM(A:A)/2"}};
  }
}
std::optional<core_model::Color> random_color(std::mt19937& g) {
  switch (g() % 4) {
    case 0:
      return std::nullopt;
    case 1:
      return core_model::Color::auto_();
    case 2:
      return core_model::Color::rgb(g() % 256, 0, 7);
    default:
      // -0.25 is exact in binary, so it can come back from its decimal text unchanged and still
      // compare equal.
      return core_model::Color::theme(core_model::ThemeColorSlot::Accent2, -0.25);
  }
}
CfKind random_kind(std::mt19937& g) {
  CfKind k;
  // 18 is the number of kinds, and the cases below follow the order in which CfKind declares them.
  // A new kind needs a higher number here and its own case, or it is never drawn.
  const std::size_t index = g() % 18;
  switch (index) {
    case 0:
      // The cast is not checked, so the remainder must stay within the eight operators that have
      // names. The spaces around =B$2 must survive, since formula texts are not trimmed.
      k = cf_kind::CellIs{static_cast<CompareOp>(g() % 8), {"A1", " =B$2 "}};
      break;
    case 1:
      k = cf_kind::Expression{"MOD(ROW(),2)=0"};
      break;
    case 2:
      k = cf_kind::ContainsText{"é\n"};
      break;
    case 3:
      k = cf_kind::NotContainsText{""};
      break;
    case 4:
      k = cf_kind::BeginsWith{"x"};
      break;
    case 5:
      k = cf_kind::EndsWith{"y"};
      break;
    case 6:
      k = cf_kind::ContainsBlanks{};
      break;
    case 7:
      k = cf_kind::NotContainsBlanks{};
      break;
    case 8:
      k = cf_kind::ContainsErrors{};
      break;
    case 9:
      k = cf_kind::NotContainsErrors{};
      break;
    case 10:
      // The generator's result type may be wider than 32 bits, and braces refuse a narrowing
      // conversion, so the cast is needed. Braces also fix the order of the three draws from left
      // to right.
      k = cf_kind::Top10{static_cast<std::uint32_t>(g()), g() % 2 == 0, g() % 2 == 0};
      break;
    case 11: {
      cf_kind::AboveAverage a{g() % 2 == 0, g() % 2 == 0, std::nullopt};
      // std_dev is set in half of the draws and may then be 0, which must come back as a present 0
      // and not as absent.
      if (g() % 2) a.std_dev = g() % 5;
      k = a;
      break;
    }
    case 12:
      k = cf_kind::TimePeriod{static_cast<TimePeriod>(g() % 10)};
      break;
    case 13:
      k = cf_kind::DuplicateValues{};
      break;
    case 14:
      k = cf_kind::UniqueValues{};
      break;
    case 15: {
      cf_kind::DataBar d;
      // color is not optional, so an empty draw is replaced by the automatic color before it is
      // unwrapped.
      d.color = *random_color(g).or_else([] { return std::optional(core_model::Color::auto_()); });
      d.min = random_value(g);
      d.max = random_value(g);
      d.show_value = g() % 2;
      d.gradient = g() % 2;
      d.border = random_color(g);
      d.negative_color = random_color(g);
      d.negative_border = random_color(g);
      d.axis_color = random_color(g);
      d.axis = static_cast<DataBarAxis>(g() % 3);
      d.direction = static_cast<DataBarDirection>(g() % 3);
      // The range 0 to 11 takes in 10, the length the writer leaves out, so both the omitted and
      // the written form can occur.
      d.min_length = g() % 12;
      d.max_length = 85 + g() % 10;
      k = d;
      break;
    }
    case 16: {
      cf_kind::ColorScale s;
      for (std::size_t i = g() % 4; i > 0; --i)
        s.points.push_back({random_value(g), core_model::Color::rgb(1, 2, 3)});
      k = s;
      break;
    }
    default: {
      cf_kind::IconSet s;
      s.set = static_cast<IconSetKind>(g() % 17);
      for (std::size_t i = g() % 6; i > 0; --i) {
        s.thresholds.push_back(random_value(g));
        // Only some thresholds get a flag, so greater may be shorter than thresholds or empty; the
        // record carries both lengths as they are.
        if (g() % 2) s.greater.push_back(g() % 2 == 0);
      }
      s.reverse = g() % 2;
      s.show_value = g() % 2;
      k = s;
      break;
    }
  }
  // index chose the case and k.index() comes from the variant, so a mismatch means the cases no
  // longer follow the declared order.
  EXPECT_EQ(k.index(), index);
  return k;
}

TEST(CfRuleJson, WriteReadProperty) {
  // A fixed seed makes every run draw the same 500 rules, so a failure repeats. An extra draw
  // anywhere shifts all the later ones.
  std::mt19937 g(68);
  for (int i = 0; i < 500; ++i) {
    CfRule rule;
    rule.id = g();
    rule.priority = g() % 50;
    rule.stop_if_true = g() % 2;
    for (std::size_t n = g() % 3; n > 0; --n) {
      // Each corner is drawn on its own, so a rectangle may have r0 8 and r1 2. That is fine here,
      // because reading keeps corners as given.
      auto at = [&] { return static_cast<std::uint32_t>(g() % 9); };
      rule.ranges.push_back({at(), at(), at(), at()});
    }
    rule.kind = random_kind(g);
    if (g() % 2) {
      rule.dxf.emplace();
      rule.dxf->bold = true;
    }
    auto text = cj::write(rule);
    ASSERT_TRUE(text) << text.error().message;
    auto back = cj::read<CfRule>(*text);
    ASSERT_TRUE(back) << *text << ": " << back.error().message;
    EXPECT_EQ(*back, rule) << *text;
    // The same text takes the buffered way: parsed into a tree first, then read from the tree.
    // Comparing with rule, not with back, keeps the two checks independent.
    auto tree = cj::parse(*text);
    ASSERT_TRUE(tree);
    auto buffered = cj::read_value<CfRule>(*tree);
    ASSERT_TRUE(buffered) << *text;
    EXPECT_EQ(*buffered, rule) << *text;
    auto again = cj::write(*back);
    ASSERT_TRUE(again);
    // Equal text after a second write shows that members left out as defaults were read back as
    // those defaults and are left out again.
    EXPECT_EQ(*again, *text);
  }
}

}  // namespace
}  // namespace model_sheet
