// The check of conditional-format rules (a table of kinds with the message
// each gives) and the formula texts of rules: parsing, checking, moving,
// shifting, renaming and truth.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/rules.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;

// The rule read from JSON, checked: "ok" and the rule as written after the
// check, or the error's text.
std::string check(std::string_view json) {
  // The three ways to fail keep apart: JSON that cannot be read gives "read error: ", a refused
  // rule gives the error's own text. A case that expects "invalid rule: …" is therefore not met by
  // a mistake in its JSON. check() works on the rule in place, so the text written afterwards
  // shows what it changed.
  auto rule = cj::read<CfRule>(json);
  if (!rule) return "read error: " + rule.error().message;
  auto s = rule->check();
  if (!s) return s.error().to_string();
  auto text = cj::write(*rule);
  return text ? "ok " + *text : "write error";
}

// Both arguments are pasted in as they are, so each must be valid JSON itself. The id, priority
// and stopIfTrue are left out; the reader fills them with 0, 0 and false, as the written rules
// below show.
std::string rule_of(std::string_view ranges, std::string_view kind) {
  return R"({"ranges":)" + std::string(ranges) + R"(,"kind":)" + std::string(kind) + "}";
}

// Rows and columns count from 0 and both corners belong to the range, so this is one cell.
constexpr std::string_view kA1 = R"([{"r0":0,"c0":0,"r1":0,"c1":0}])";

// The error is the start of the expected message, not all of it. For a formula that does not
// parse, the parser's own words follow the quoted text and are not fixed here.
struct KindCase {
  std::string_view kind;
  std::string_view error;  // empty: passes
};

// Most rows stand in pairs on either side of a limit. A rank of 101 is refused as a percentage,
// while 500 passes as a plain count. A data bar fails when a length passes 100 or when the
// shortest is above the longest (60 and 50). An icon set needs as many thresholds as icons, and
// its "greater" flags, when given, must match that number too.
const KindCase kKindCases[] = {
    {R"({"type":"cellIs","op":"between","formulas":["1"]})",
     "invalid rule: wrong number of formulas"},
    {R"({"type":"cellIs","op":"notBetween","formulas":["1","2"]})", ""},
    {R"({"type":"cellIs","op":"equal","formulas":["1","2"]})",
     "invalid rule: wrong number of formulas"},
    {R"({"type":"cellIs","op":"lessThan","formulas":[]})",
     "invalid rule: wrong number of formulas"},
    {R"({"type":"cellIs","op":"greaterThan","formulas":["5"]})", ""},
    {R"({"type":"top10","rank":0,"percent":false,"bottom":false})", "invalid rule: invalid rank"},
    {R"({"type":"top10","rank":100,"percent":true,"bottom":false})", ""},
    {R"({"type":"top10","rank":101,"percent":true,"bottom":false})", "invalid rule: invalid rank"},
    {R"({"type":"top10","rank":500,"percent":false,"bottom":false})", ""},
    {R"({"type":"aboveAverage","above":true,"equal":false,"stdDev":0})",
     "invalid rule: 1 to 3 standard deviations"},
    {R"({"type":"aboveAverage","above":true,"equal":false,"stdDev":4})",
     "invalid rule: 1 to 3 standard deviations"},
    {R"({"type":"aboveAverage","above":true,"equal":false,"stdDev":3})", ""},
    {R"({"type":"aboveAverage","above":true,"equal":false})", ""},
    {R"({"type":"dataBar","color":{"kind":"auto"},"min":{"type":"min"},"max":{"type":"max"},"showValue":true,"minLength":0,"maxLength":100})",
     ""},
    {R"({"type":"dataBar","color":{"kind":"auto"},"min":{"type":"min"},"max":{"type":"max"},"showValue":true,"maxLength":101})",
     "invalid rule: data bar lengths"},
    {R"({"type":"dataBar","color":{"kind":"auto"},"min":{"type":"min"},"max":{"type":"max"},"showValue":true,"minLength":60,"maxLength":50})",
     "invalid rule: data bar lengths"},
    {R"({"type":"colorScale","points":[{"value":{"type":"min"},"color":{"kind":"auto"}}]})",
     "invalid rule: a colour scale has 2 or 3 points"},
    {R"({"type":"colorScale","points":[{"value":{"type":"min"},"color":{"kind":"auto"}},{"value":{"type":"max"},"color":{"kind":"auto"}}]})",
     ""},
    {R"({"type":"colorScale","points":[{"value":{"type":"min"},"color":{"kind":"auto"}},{"value":{"type":"min"},"color":{"kind":"auto"}},{"value":{"type":"min"},"color":{"kind":"auto"}},{"value":{"type":"max"},"color":{"kind":"auto"}}]})",
     "invalid rule: a colour scale has 2 or 3 points"},
    {R"({"type":"iconSet","set":"4Rating","thresholds":[{"type":"min"},{"type":"min"},{"type":"min"}],"reverse":false,"showValue":true})",
     "invalid rule: one threshold per icon"},
    {R"({"type":"iconSet","set":"3Symbols2","thresholds":[{"type":"min"},{"type":"min"},{"type":"min"}],"reverse":false,"showValue":true})",
     ""},
    {R"({"type":"iconSet","set":"5Quarters","thresholds":[{"type":"min"},{"type":"min"},{"type":"min"},{"type":"min"},{"type":"min"}],"reverse":false,"showValue":true})",
     ""},
    {R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"min"},{"type":"min"},{"type":"min"}],"reverse":false,"showValue":true,"greater":[true,false]})",
     "invalid rule: one threshold per icon"},
    {R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"min"},{"type":"min"},{"type":"min"}],"reverse":false,"showValue":true,"greater":[true,false,true]})",
     ""},
    // Formula texts: a text that does not parse, or nests past the parser's
    // limit, is refused; the text of a text rule is never parsed.
    {R"({"type":"expression","formula":"SUM(("})", "invalid rule: formula \"SUM((\": "},
    {R"({"type":"containsText","text":"=SUM(("})", ""},
    {R"({"type":"iconSet","set":"3Arrows","thresholds":[{"type":"min"},{"type":"num","value":"1+"},{"type":"min"}],"reverse":false,"showValue":true})",
     "invalid rule: formula \"1+\": "},
};

TEST(CfRuleCheck, KindLimitsAndFormulas) {
  for (const KindCase& c : kKindCases) {
    // Each kind is tried on the same valid range, so a refusal comes from the kind and not from
    // the range.
    const std::string got = check(rule_of(kA1, c.kind));
    // The empty text needs its own branch: every string starts with an empty one, so without it a
    // refused rule would pass as expected.
    if (c.error.empty())
      EXPECT_TRUE(got.starts_with("ok ")) << c.kind << " gave " << got;
    else
      EXPECT_TRUE(got.starts_with(c.error)) << c.kind << " gave " << got;
  }
}

TEST(CfRuleCheck, Ranges) {
  constexpr std::string_view kBlank = R"({"type":"containsBlanks"})";
  EXPECT_EQ(check(rule_of("[]", kBlank)), "invalid rule: a rule needs at least one range");
  // Corners put in order in place.
  EXPECT_EQ(
      check(rule_of(R"([{"r0":9,"c0":5,"r1":2,"c1":1}])", kBlank)),
      R"(ok {"id":0,"ranges":[{"r0":2,"c0":1,"r1":9,"c1":5}],"priority":0,"stopIfTrue":false,"kind":{"type":"containsBlanks"}})");
  // Row index 1048575 and column index 16383 are the last ones allowed; the next two checks go one
  // past each.
  EXPECT_TRUE(
      check(rule_of(R"([{"r0":0,"c0":0,"r1":1048575,"c1":16383}])", kBlank)).starts_with("ok "));
  EXPECT_EQ(check(rule_of(R"([{"r0":0,"c0":0,"r1":1048576,"c1":0}])", kBlank)), "invalid range");
  // The first corner is the one off the grid here, and the second is A1. Either corner out of
  // bounds refuses the range, whichever order they come in.
  EXPECT_EQ(check(rule_of(R"([{"r0":0,"c0":16384,"r1":0,"c1":0}])", kBlank)), "invalid range");
  // The grid comes before the formulas.
  EXPECT_EQ(check(rule_of(R"([{"r0":0,"c0":0,"r1":1048576,"c1":0}])",
                          R"({"type":"expression","formula":"(("})")),
            "invalid range");
  // Rectangles visited before the failure keep their order.
  auto rule = cj::read<CfRule>(
      rule_of(R"([{"r0":3,"c0":0,"r1":1,"c1":0},{"r0":0,"c0":0,"r1":2000000,"c1":0}])", kBlank));
  // The first rectangle is upside down (rows 3 to 1), the second runs off the grid. The check
  // fails as a whole, yet the first is already turned to rows 1 to 3. A caller must not expect a
  // refused rule to be unchanged.
  ASSERT_TRUE(rule);
  EXPECT_FALSE(rule->check());
  EXPECT_EQ(rule->ranges[0], (engine_formula::CellRect{1, 0, 3, 0}));
  // Codes.
  EXPECT_EQ(Error::with_detail(Error::Kind::InvalidRule, "x").code(), "invalid_rule");
}

TEST(CfRuleCheck, StoresFormulasNormalised) {
  // Outer spaces and one leading "=" are dropped before the text is stored: "  =A1>5 " becomes
  // A1>5 and "=1" becomes 1.
  EXPECT_EQ(
      check(rule_of(kA1, R"({"type":"cellIs","op":"between","formulas":["  =A1>5 ","=1"]})")),
      R"(ok {"id":0,"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"priority":0,"stopIfTrue":false,"kind":{"type":"cellIs","op":"between","formulas":["A1>5","1"]}})");
  CfRule one, two;
  one.id = 1;
  two.id = 2;
  // The id takes part in equality, so two rules that agree in all else still differ.
  EXPECT_NE(one, two);
}

TEST(RuleFormulas, ParseAndCheck) {
  auto a = rules::parse_formula("  =A1>5 ");
  auto b = rules::parse_formula("A1>5");
  ASSERT_TRUE(a && b);
  // The parsed formulas are compared, not the texts, so spaces and the leading "=" leave no trace
  // in the result.
  EXPECT_EQ(*a, *b);
  // Only one "=" is dropped; the message quotes the text as passed in.
  auto twice = rules::parse_formula(" ==A1\t");
  ASSERT_FALSE(twice);
  // The quoted text still has its leading space, both "=" signs and the tab, so it was taken
  // before any trimming.
  EXPECT_TRUE(twice.error().to_string().starts_with("invalid rule: formula \" ==A1\\t\": "))
      << twice.error().to_string();
  // Quotes, backslashes, control and invisible characters are escaped;
  // other characters and bytes that are not UTF-8 are shown as they are.
  const struct {
    // The second text is given with its length of 4 because it holds a NUL, at which a plain C
    // string would end.
    std::string_view text, quoted;
  } quoting[] = {
      {"\"a\\\"b((", R"("\"a\\\"b((")"},
      {std::string_view("(\0\r\x01", 4), R"("(\0\r\u{1}")"},
      {"é\u200B\u0085((", R"("é\u{200b}\u{85}((")"},
      {"\xFF((", "\"\xFF((\""},
  };
  for (const auto& q : quoting) {
    auto e = rules::parse_formula(q.text);
    ASSERT_FALSE(e) << q.text;
    EXPECT_TRUE(
        e.error().to_string().starts_with("invalid rule: formula " + std::string(q.quoted) + ": "))
        << e.error().to_string();
  }
  // Nesting past the parser's limit is refused, not a crash.
  std::string deep(300, '(');
  // The parentheses balance, so "1" inside 300 pairs is refused for its depth alone and not for
  // its grammar.
  deep += "1" + std::string(300, ')');
  EXPECT_FALSE(rules::parse_formula(deep));

  // The second of three formulas is the bad one, so the result shows how far the work went. The
  // first is stored as A1>5, the second is already trimmed to "SUM((" when its parse fails, and
  // the third keeps its spaces because the walk stopped before it.
  cf_kind::CellIs k{CompareOp::Between, {" =A1>5  ", " SUM(( ", " B1 "}};
  CfKind kind = k;
  auto s = rules::check_formulas(kind);
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().to_string().starts_with("invalid rule: formula \"SUM((\": "))
      << s.error().to_string();
  EXPECT_EQ(std::get<cf_kind::CellIs>(kind).formulas,
            (std::vector<std::string>{"A1>5", "SUM((", " B1 "}));
}

TEST(RuleFormulas, Visit) {
  cf_kind::DataBar bar;
  bar.min = {CfValue::Min{}};
  bar.max = {CfValue::Num{"7"}};
  CfKind kind = bar;
  std::vector<std::string> seen;
  // A bound of the Min kind carries no text and is passed over; only the "7" of the upper bound is
  // visited.
  kind.visit_formulas([&](std::string& t) {
    seen.push_back(t);
    return true;
  });
  EXPECT_EQ(seen, std::vector<std::string>{"7"});
  cf_kind::IconSet icons;
  icons.thresholds = {{CfValue::Percent{"0"}}, {CfValue::Percent{"33"}}, {CfValue::Percent{"67"}}};
  kind = icons;
  seen.clear();
  // The texts come in threshold order.
  kind.visit_formulas([&](std::string& t) {
    seen.push_back(t);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "33", "67"}));
  // "A1" looks like a reference but is text to be matched, so the visit does not offer it. Work
  // that goes through the visited texts leaves it alone.
  kind = cf_kind::BeginsWith{"A1"};
  seen.clear();
  kind.visit_formulas([&](std::string& t) {
    seen.push_back(t);
    return true;
  });
  EXPECT_TRUE(seen.empty());
}

// The moves are signed, so a formula can go up or left, as A1 moved by -1 row does.
struct MoveCase {
  std::string_view text;
  std::int64_t dr, dc;
  std::string_view expected;
};

// A move of 0, 0 leaves the text exactly as typed. Another move writes the formula anew, which
// drops spaces and the "=" even where the references are absolute: "=$A$1 >  5" becomes $A$1>5. In
// B$2+$C3 moved by 2 rows and 1 column, only the parts without "$" change: B to C and 3 to 5. A
// reference pushed off the grid becomes #REF!, and a text that does not parse stays.
TEST(RuleFormulas, Reanchor) {
  const MoveCase cases[] = {
      {"A1>5", 1, 0, "A2>5"},         {"$A$1>5", 1, 0, "$A$1>5"},
      {"=$A$1 >  5", 1, 0, "$A$1>5"}, {" = A1 >  5", 0, 0, " = A1 >  5"},
      {"A1", -1, 0, "#REF!"},         {"SUM((", 3, 3, "SUM(("},
      {"B$2+$C3", 2, 1, "C$2+$C5"},
  };
  for (const MoveCase& c : cases) {
    std::string t(c.text);
    rules::reanchor(t, c.dr, c.dc);
    EXPECT_EQ(t, c.expected) << c.text;
  }
}

TEST(RuleFormulas, ShiftKeepsTextThatFollowsItsCells) {
  // A rule on B2:B10 with " B2>5 ": deleting row 2 makes it B2:B9, whose
  // anchor taken back before the edit is B3 (one row down); the text moved
  // to B3>5 comes back to B2>5 and is kept as typed.
  const engine_formula::CellShift del(
      engine_formula::StructuralOp{engine_formula::StructuralOp::Kind::DeleteRows, 1, 1});
  std::string t = " B2>5 ";
  // The 1, 0 is the anchor's move in rows and columns, made before the edit is applied. As the
  // outcome equals the starting formula, the text is not rewritten and keeps its outer spaces.
  rules::shift_text(t, 1, 0, "Sheet1", "Sheet1", del);
  EXPECT_EQ(t, " B2>5 ");
  // A reference below the deleted row moves up with its cells.
  t = "=$A$9>0";
  // With no anchor move only the deletion acts. The reference changes from row 9 to row 8, so the
  // text is written anew and loses its "=".
  rules::shift_text(t, 0, 0, "Sheet1", "Sheet1", del);
  EXPECT_EQ(t, "$A$8>0");
  // Another sheet's edit leaves unqualified references alone.
  t = "=$A$9>0";
  // The two sheet names differ, so nothing changes and the "=" is kept.
  rules::shift_text(t, 0, 0, "Sheet1", "Other", del);
  EXPECT_EQ(t, "=$A$9>0");
  t = "((";
  // A text that does not parse is left as it is.
  rules::shift_text(t, 1, 0, "Sheet1", "Sheet1", del);
  EXPECT_EQ(t, "((");
}

TEST(RuleFormulas, Rename) {
  // Sheet names match without regard to case. When a formula names the sheet, the whole formula is
  // written anew, so 'Other' also loses its needless quotes. A formula that does not name it stays
  // as typed, with its "=" and spaces. In a span of sheets, either end can be the one renamed.
  const struct {
    std::string_view text, expected;
  } cases[] = {
      {"data!B2>1", "Input!B2>1"},
      {"=DATA!B2+'Other'!A1", "Input!B2+Other!A1"},
      {"SUM(Data:Other!A1)", "SUM(Input:Other!A1)"},
      {"B2>1", "B2>1"},
      {"=Other!B2 > 1", "=Other!B2 > 1"},
      {"data!((", "data!(("},
  };
  for (const auto& c : cases) {
    std::string t(c.text);
    rules::rename_formula(t, "Data", "Input");
    EXPECT_EQ(t, c.expected) << c.text;
  }
  // Names compare by their full lower-case mapping, each character alone.
  std::string t = "'ΟΔΟΣ'!A1";
  // Taken alone, a capital sigma lowers to σ, not to the form ς used at the end of a word. The
  // name given here ends in σ and so matches.
  rules::rename_formula(t, "οδοσ", "Roads");
  EXPECT_EQ(t, "Roads!A1");
  CfKind kind = cf_kind::CellIs{CompareOp::Between, {"Data!A1", "=1"}};
  // The second formula does not name the sheet and keeps its "=": a rename does not normalise the
  // texts it has no need to change.
  rules::rename_formulas(kind, "data", "Input");
  EXPECT_EQ(std::get<cf_kind::CellIs>(kind).formulas, (std::vector<std::string>{"Input!A1", "=1"}));
}

TEST(RuleFormulas, Truthy) {
  using engine_formula::Value;
  // An array of one row and two columns that starts with 1 and also holds a 0.
  auto one = engine_formula::Array::make(1, 2, {Value::number(1), Value::number(0)});
  ASSERT_TRUE(one);
  // A number is true when it is not 0, so -0.5 is true. The text "TRUE" is not read as a boolean,
  // and an error or an empty value is false, so a rule whose formula fails does not match.
  const struct {
    Value value;
    bool expected;
  } cases[] = {
      {Value::number(0), false},
      {Value::number(-0.5), true},
      {Value::from_bool(true), true},
      {Value::from_bool(false), false},
      {Value::from_text("TRUE"), false},
      {Value::from_error(engine_formula::ErrorKind::Div0), false},
      {Value(), false},
      {Value::from_array(*one), true},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::truthy(c.value), c.expected) << c.value.debug();
}

}  // namespace
}  // namespace model_sheet
