// Data validations: the JSON forms of the rule, its kinds and list sources
// (read from text and from a buffered value: the written form of what was
// read, or the exact message), the written result of an input check, the
// check, and a write-read property.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/condfmt/validation.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// Feeds tables of JSON texts to the typed readers and compares what is written back, then does the
// same with checked rules and with random ones. Each Runner ties a table row to the type it is
// read as, which lets one table cover kinds, list sources, rules and alert styles. The check
// helper joins reading, checking and writing into one string, so a row can expect either a
// normalised rule or an error. The random rules never pass through the check, so forms it would
// refuse must survive the round trip too.
constexpr Runner kKind = read_as<ValidationKind>;
constexpr Runner kSource = read_as<ListSource>;
constexpr Runner kRule = read_as<DataValidation>;
constexpr Runner kStyle = read_as<ErrorStyle>;

// The four flags have no default when read: a rule that leaves out showError is refused. Macros
// rather than constants, so that they join neighbouring string literals at compile time.
#define FLAGS R"("allowBlank":true,"showDropdown":false,"showInput":true,"showError":true)"
// A complete "ranges" field for the single cell A1, without a trailing comma, so each use adds its
// own.
#define A1 R"("ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}])"

// Unknown fields are skipped, null in an optional field means absent, and output keeps one field
// order whatever the input's. Names are matched by case, so "F1" leaves `f1` missing. A missing
// errorStyle becomes "stop" and is then written out. Reading does not count formulas: "between"
// with f1 alone is accepted here and refused only by the check.
const ModeCase kCases[] = {
    {kKind, R"({"type":"any","f1":"x","op":7})", R"({"type":"any"})", ""},
    {kKind, R"({"f1":"1","op":"between","type":"whole","f2":"9"})",
     R"({"type":"whole","op":"between","f1":"1","f2":"9"})", ""},
    {kKind, R"({"type":"decimal","op":"equal","f1":"1","f2":null})",
     R"({"type":"decimal","op":"equal","f1":"1"})", ""},
    {kKind, R"({"type":"textLength","op":"between","f1":"1"})",
     R"({"type":"textLength","op":"between","f1":"1"})", ""},
    {kKind, R"({"type":"date"})", "error: missing field `op`", ""},
    {kKind, R"({"type":"time","op":"lessThan","F1":"1"})", "error: missing field `f1`", ""},
    {kKind, R"({"type":"whole","op":"equal","f1":5})",
     "error: invalid type: integer `5`, expected a string", ""},
    {kKind, R"({"type":"whole","op":"equal","f1":"1","f1":"2"})", "error: duplicate field `f1`",
     ""},
    {kKind, R"({"type":"custom","formula":"=A1>0"})", R"({"type":"custom","formula":"=A1>0"})", ""},
    {kKind, R"({"type":"Whole","op":"equal","f1":"1"})",
     "error: unknown variant `Whole`, expected one of `any`, `list`, `whole`, `decimal`, "
     "`date`, `time`, `textLength`, `custom`",
     ""},
    {kKind, R"([])", "error: missing field `type`", ""},
    {kKind, R"(3)",
     "error: invalid type: integer `3`, expected internally tagged enum ValidationKind", ""},
    {kKind, R"({"type":"list","source":{"values":["a, b",""," c "],"type":"literal"}})",
     R"({"type":"list","source":{"type":"literal","values":["a, b",""," c "]}})", ""},
    {kKind, R"({"type":"list","source":{"type":"literal","values":[]}})",
     R"({"type":"list","source":{"type":"literal","values":[]}})", ""},
    {kKind, R"({"type":"list"})", "error: missing field `source`", ""},
    {kSource, R"({"type":"formula","formula":"$A$1:$A$9"})",
     R"({"type":"formula","formula":"$A$1:$A$9"})", ""},
    {kSource, R"({"type":"values"})",
     "error: unknown variant `values`, expected `formula` or `literal`", ""},
    {kSource, R"({"type":"literal","values":"a"})",
     R"(error: invalid type: string "a", expected a sequence)", ""},
    {kSource, R"({"type":"literal","values":[1]})",
     "error: invalid type: integer `1`, expected a string", ""},
    {kSource, R"("literal")",
     R"(error: invalid type: string "literal", expected internally tagged enum ListSource)", ""},
    {kStyle, R"("warning")", R"("warning")", ""},
    {kStyle, R"("error")",
     "error: unknown variant `error`, expected one of `stop`, `warning`, `information`", ""},
    // The rule.
    {kRule, "{" A1 R"(,"kind":{"type":"any"},)" FLAGS "}",
     "{" A1 R"(,"kind":{"type":"any"},)" FLAGS R"(,"errorStyle":"stop"})", ""},
    {kRule,
     R"({"errorStyle":"information","inputTitle":null,"inputMessage":"","errorTitle":"T","errorMessage":"M","x":1,)" A1
     R"(,"kind":{"type":"any"},)" FLAGS "}",
     "{" A1 R"(,"kind":{"type":"any"},)" FLAGS
     R"(,"inputMessage":"","errorTitle":"T","errorMessage":"M","errorStyle":"information"})",
     ""},
    {kRule, R"({"allowBlank":true})", "error: missing field `ranges`", ""},
    {kRule,
     "{" A1 R"(,"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true})",
     "error: missing field `showError`", ""},
    {kRule, R"({"ranges":{},"kind":{"type":"any"},)" FLAGS "}",
     "error: invalid type: map, expected a sequence", ""},
    {kRule, R"("rule")", R"(error: invalid type: string "rule", expected struct DataValidation)",
     ""},
};

TEST(ValidationJson, ReadsAndWritesBack) {
  expect_both_modes(kCases);
}

TEST(ValidationJson, ResultIsWrittenOnly) {
  EXPECT_EQ(*cj::write(ValidationResult{}), R"({"ok":true})");
  // The rule index 0 is still written, while the absent title is left out: presence decides, not
  // whether the value is zero.
  ValidationResult refused{false, 0, ErrorStyle::Warning, std::nullopt, "no"};
  EXPECT_EQ(*cj::write(refused), R"({"ok":false,"rule":0,"errorStyle":"warning","message":"no"})");
  // Reading the type compiles but fails, even on the very text written for an accepted input.
  EXPECT_FALSE(cj::read<ValidationResult>(R"({"ok":true})"));
}

// The start of the returned string tells how far the rule got: "read error: " from the reader, the
// bare error from the check, or "ok " followed by the kind and ranges. Callers pass ranges as a
// whole field, name included.
std::string check(std::string_view kind, std::string_view ranges = A1) {
  auto rule = cj::read<DataValidation>("{" + std::string(ranges) + R"(,"kind":)" +
                                       std::string(kind) + "," FLAGS "}");
  if (!rule) return "read error: " + rule.error().message;
  // check changes the rule in place, so what is written afterwards shows trimmed formulas and
  // ordered corners rather than the input.
  if (auto s = rule->check(); !s) return s.error().to_string();
  return "ok " + cj::write(rule->kind).value_or("?") + " " + cj::write(rule->ranges).value_or("?");
}

TEST(ValidationCheck, Table) {
  // Corners 9,5 to 2,1 come out as 2,1 to 9,5. Row 1048575 and column 16383 are the last valid
  // indexes, and one more in either is refused. "between" needs two formulas and "equal" exactly
  // one, so a spare f2 is as wrong as a missing one. Literal entries such as "((" are texts and
  // are not parsed as formulas.
  const struct {
    std::string_view kind, ranges, expected;
  } cases[] = {
      {R"({"type":"any"})", R"("ranges":[])", "invalid rule: a rule needs at least one range"},
      {R"({"type":"any"})", R"("ranges":[{"r0":9,"c0":5,"r1":2,"c1":1}])",
       R"(ok {"type":"any"} [{"r0":2,"c0":1,"r1":9,"c1":5}])"},
      {R"({"type":"any"})", R"("ranges":[{"r0":0,"c0":0,"r1":1048575,"c1":16383}])",
       R"(ok {"type":"any"} [{"r0":0,"c0":0,"r1":1048575,"c1":16383}])"},
      {R"({"type":"any"})", R"("ranges":[{"r0":0,"c0":0,"r1":1048576,"c1":0}])", "invalid range"},
      {R"({"type":"custom","formula":"(("})", R"("ranges":[{"r0":0,"c0":16384,"r1":0,"c1":0}])",
       "invalid range"},
      {R"({"type":"whole","op":"between","f1":"1"})", A1, "invalid rule: wrong number of formulas"},
      {R"({"type":"whole","op":"equal","f1":"1","f2":"2"})", A1,
       "invalid rule: wrong number of formulas"},
      {R"({"type":"whole","op":"equal","f1":" =1 "})", A1,
       R"(ok {"type":"whole","op":"equal","f1":"1"} )"
       R"([{"r0":0,"c0":0,"r1":0,"c1":0}])"},
      {R"({"type":"list","source":{"type":"literal","values":["((","=x"]}})", A1,
       R"(ok {"type":"list","source":{"type":"literal","values":["((","=x"]}} )"
       R"([{"r0":0,"c0":0,"r1":0,"c1":0}])"},
      {R"({"type":"list","source":{"type":"formula","formula":"=$A$1:$A$3 "}})", A1,
       R"(ok {"type":"list","source":{"type":"formula","formula":"$A$1:$A$3"}} )"
       R"([{"r0":0,"c0":0,"r1":0,"c1":0}])"},
  };
  // The order of the checks shows in the rows: a bad range is reported even when the formula "(("
  // would not parse either.
  for (const auto& c : cases) EXPECT_EQ(check(c.kind, c.ranges), c.expected) << c.kind;
  // A formula that does not parse comes before the count of formulas.
  EXPECT_TRUE(check(R"({"type":"date","op":"between","f1":"1+"})")
                  .starts_with("invalid rule: formula \"1+\": "));
}

TEST(ValidationKind, FormulasAndEquality) {
  DataValidation v;
  // The bounds are listed with f1 first, then f2 if present.
  v.kind = ValidationKind::Time{CompareOp::Between, "A1", "B1"};
  EXPECT_EQ(v.formulas(), (std::vector<std::string>{"A1", "B1"}));
  v.kind = ValidationKind::Custom{"C1"};
  EXPECT_EQ(v.formulas(), std::vector<std::string>{"C1"});
  // The entries of a literal list are not formulas, so none are reported, while a formula source
  // reports its one text.
  v.kind = ValidationKind::List{ListSource::Literal{{"a"}}};
  EXPECT_TRUE(v.formulas().empty());
  v.kind = ValidationKind::List{ListSource::Formula{"D1:D4"}};
  EXPECT_EQ(v.formulas(), std::vector<std::string>{"D1:D4"});
  // An absent second formula and an empty one are different rules, which the JSON also keeps apart
  // by leaving the field out or writing "".
  EXPECT_NE(ValidationKind(ValidationKind::Whole{CompareOp::Equal, "a", std::nullopt}),
            ValidationKind(ValidationKind::Whole{CompareOp::Equal, "a", ""}));
  // The same operator and texts under another kind must not compare equal.
  EXPECT_NE(ValidationKind(ValidationKind::Whole{CompareOp::Equal, "a", std::nullopt}),
            ValidationKind(ValidationKind::Decimal{CompareOp::Equal, "a", std::nullopt}));
  // Formula texts are compared letter by letter, so equal references in another case count as a
  // change.
  EXPECT_NE(ValidationKind(ValidationKind::Custom{"a1"}),
            ValidationKind(ValidationKind::Custom{"A1"}));
  DataValidation a, b;
  a.input_title = "";
  EXPECT_NE(a, b);
}

TEST(ValidationJson, WriteReadProperty) {
  // A fixed seed gives the same 300 rules on every run, so a failure can be repeated.
  std::mt19937 g(111);
  // Gives the three states an optional text can have: absent, empty, and one with a quote and a
  // line break, which the writer has to escape.
  auto text = [&]() -> std::optional<std::string> {
    switch (g() % 3) {
      case 0:
        return std::nullopt;
      case 1:
        return std::string();
      default:
        return "t\"\n" + std::to_string(g() % 10);
    }
  };
  for (int i = 0; i < 300; ++i) {
    DataValidation v;
    // Gives zero to two ranges. The first row goes up to 4 while the last is 2, so some corners
    // are reversed, and reading must leave them so: ordering them is the work of check.
    for (std::size_t n = g() % 3; n > 0; --n)
      v.ranges.push_back(
          {static_cast<std::uint32_t>(g() % 5), 1, 2, static_cast<std::uint32_t>(g() % 5)});
    // The cast needs operators numbered from 0 to 7 without gaps; the draw for the alert style
    // likewise needs 0 to 2.
    const auto op = static_cast<CompareOp>(g() % 8);
    // Draws 0 to 6 have a case each and 7 falls to the default, a list with a formula source.
    switch (g() % 8) {
      case 0:
        v.kind = ValidationKind::Any{};
        break;
      case 1:
        v.kind = ValidationKind::List{ListSource::Literal{{"a", "", " b,c"}}};
        break;
      case 2:
        v.kind = ValidationKind::Whole{op, "1", text()};
        break;
      case 3:
        v.kind = ValidationKind::Decimal{op, "", text()};
        // An empty f1 has to come back as empty text and not be taken for a missing field.
        break;
      case 4:
        v.kind = ValidationKind::Date{op, "DATE(2020,1,1)", text()};
        break;
      case 5:
        v.kind = ValidationKind::Time{op, "0.5", text()};
        break;
      case 6:
        v.kind = ValidationKind::TextLength{op, "3", text()};
        break;
      default:
        v.kind = ValidationKind::List{ListSource::Formula{"$A:$A"}};
        break;
    }
    v.allow_blank = g() % 2;
    v.show_dropdown = g() % 2;
    v.show_input = g() % 2;
    v.show_error = g() % 2;
    v.input_title = text();
    v.input_message = text();
    v.error_title = text();
    v.error_message = text();
    v.error_style = static_cast<ErrorStyle>(g() % 3);
    auto written = cj::write(v);
    ASSERT_TRUE(written);
    auto back = cj::read<DataValidation>(*written);
    ASSERT_TRUE(back) << *written << ": " << back.error().message;
    EXPECT_EQ(*back, v) << *written;
    // The same text goes a second way, through a parsed tree, and must give an equal rule there as
    // well.
    auto tree = cj::parse(*written);
    ASSERT_TRUE(tree);
    auto buffered = cj::read_value<DataValidation>(*tree);
    ASSERT_TRUE(buffered) << *written;
    EXPECT_EQ(*buffered, v) << *written;
  }
}

}  // namespace
}  // namespace model_sheet
