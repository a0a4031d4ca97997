// The defined-name tools: the dialog's definition in the model's form, the
// records' JSON forms, the Name Manager's previews and the names made from
// label texts (every text gives a valid name or none).
#include "calc_core/names/names.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "engine_formula/ast/expr.h"
#include "engine_formula/value/utf8.h"

namespace calc_core::names {
namespace {

namespace ef = engine_formula;
using codec::json::testing::read_as;
using ef::Value;

// Holds the defined-name tools to tables of inputs and wanted results, then to random and shared
// data. The record tests pass JSON text through read_as and compare a single string, which is
// either the record written back or "error: " with the reader's message, so one table covers
// accepted and refused input. Names made from labels are checked first against fixed pairs and
// then, over seeded random texts, with is_valid_name. The last test holds that same function to a
// fixture file, so the random test's judge is itself checked. Each test builds its own data, so
// their order does not matter.
TEST(NameDef, ToModelTrimsAndDropsOneEquals) {
  struct Case {
    const char* desc;
    NameDef def;
    model_sheet::DefinedName want;
  };
  using model_sheet::NameScope;
  // Trimming comes first and one leading = is dropped after it, with no second trim. So " ==A1 "
  // becomes "==A1" and then "=A1", while "= A1" keeps the space that stood behind its =. The
  // no-break space after "Total" shows that trimming covers more than ASCII blanks.
  const Case cases[] = {
      {"one = dropped", {" Total\u00A0", std::nullopt, "=Sheet1!$A$1", std::nullopt, false, std::nullopt},
       {"Total", NameScope::workbook(), "Sheet1!$A$1", std::nullopt, false, std::nullopt}},
      {"space after = stays", {"x", std::nullopt, "= A1", std::nullopt, false, std::nullopt},
       {"x", NameScope::workbook(), " A1", std::nullopt, false, std::nullopt}},
      {"second = stays", {"x", std::nullopt, " ==A1 ", std::nullopt, false, std::nullopt},
       {"x", NameScope::workbook(), "=A1", std::nullopt, false, std::nullopt}},
      {"no = trimmed only", {"x", std::nullopt, "\tA1:B2\n", std::nullopt, false, std::nullopt},
       {"x", NameScope::workbook(), "A1:B2", std::nullopt, false, std::nullopt}},
      {"empty comment is none", {"x", 3, "1", std::string(), false, std::nullopt},
       {"x", NameScope::sheet_scope(ef::SheetId{3}), "1", std::nullopt, false, std::nullopt}},
      {"comment not trimmed", {"x", std::nullopt, "1", std::string(" "), true, model_sheet::BuiltinName::PrintArea},
       {"x", NameScope::workbook(), "1", std::string(" "), true, model_sheet::BuiltinName::PrintArea}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.def.to_model(), c.want) << c.desc;
  }
  // from_model copies every member as it stands, so it does not undo to_model. This name keeps its
  // blanks, its = and its empty comment, where to_model would give "a", "x" and no comment.
  const model_sheet::DefinedName raw{" a ", NameScope::sheet_scope(ef::SheetId{2}), "=x", std::string(), true,
                                     std::nullopt};
  EXPECT_EQ(NameDef::from_model(raw), (NameDef{" a ", 2, "=x", std::string(), true, std::nullopt}));
}

TEST(NameDef, JsonForms) {
  struct Case {
    const char* input;
    const char* want;
  };
  // An optional member that is absent or null is left out when written, and so is a false hidden.
  // Reading null for hidden is still refused, since it is a plain boolean and not an optional.
  // Unknown keys are skipped, and an array is read by position in the order name, sheet, refersTo,
  // comment, hidden, builtin.
  const Case cases[] = {
      {R"({"name":"a","refersTo":"=1"})", R"({"name":"a","refersTo":"=1"})"},
      {R"({"name":"a","sheet":null,"refersTo":"1","comment":null,"builtin":null,"extra":[1]})",
       R"({"name":"a","refersTo":"1"})"},
      {R"({"name":"a","sheet":4,"refersTo":"1","comment":"c","hidden":true,"builtin":"printTitles"})",
       R"({"name":"a","sheet":4,"refersTo":"1","comment":"c","hidden":true,"builtin":"printTitles"})"},
      {R"(["a",null,"1",null,false,null])", R"({"name":"a","refersTo":"1"})"},
      {R"({})", "error: missing field `name`"},
      {R"({"name":"a"})", "error: missing field `refersTo`"},
      {R"({"name":"a","name":"b","refersTo":"1"})", "error: duplicate field `name`"},
      {R"({"name":"a","refersTo":"1","hidden":1})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"name":"a","refersTo":"1","hidden":null})", "error: invalid type: null, expected a boolean"},
      {R"({"name":"a","refersTo":"1","sheet":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"name":"a","refersTo":"1","builtin":"PrintArea"})",
       "error: unknown variant `PrintArea`, expected one of `printArea`, `printTitles`, `criteria`, `extract`, "
       "`consolidateArea`, `sheetTitle`"},
      {R"({"name":"a","refersTo":"1","builtin":{"printArea":null}})", "error: invalid type: map, expected a string"},
      {R"("a")", R"(error: invalid type: string "a", expected struct NameDef)"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_as<NameDef>(c.input, true), c.want) << c.input;
}

TEST(NameEdges, EveryMemberOptionalObjectOnly) {
  struct Case {
    const char* input;
    const char* want;
  };
  // Unlike NameDef, a missing edge reads as false and all four are written even when false, and
  // the array form is refused.
  const Case cases[] = {
      {"{}", R"({"top":false,"left":false,"bottom":false,"right":false})"},
      {R"({"top":true,"other":3})", R"({"top":true,"left":false,"bottom":false,"right":false})"},
      {R"({"top":true,"top":false})", "error: duplicate field `top`"},
      {R"({"left":"yes"})", R"(error: invalid type: string "yes", expected a boolean)"},
      {"[true]", "error: invalid type: sequence, expected struct NameEdges"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_as<NameEdges>(c.input, true), c.want) << c.input;
}

TEST(NameRow, InfoKeysThenValue) {
  // The info's keys stand at the same level as value, not in an object of their own. Members
  // without a value and a false hidden leave no key.
  NameRow plain{NameInfo{"Total", std::nullopt, "Data!$A$1", std::nullopt, false, std::nullopt, std::nullopt}, "3"};
  EXPECT_EQ(*codec::json::write(plain), R"({"name":"Total","refersTo":"Data!$A$1","value":"3"})");
  // With everything set this pins the key order, with range after builtin and value last. The
  // empty value is still written, since it is a plain string.
  NameRow full{NameInfo{"P", ef::SheetId{2}, "Data!$A$1:$B$2", "c", true, model_sheet::BuiltinName::PrintArea,
                        SheetRect{2, 0, 0, 1, 1}},
               ""};
  EXPECT_EQ(*codec::json::write(full),
            R"({"name":"P","sheet":2,"refersTo":"Data!$A$1:$B$2","comment":"c","hidden":true,"builtin":"printArea",)"
            R"("range":{"sheet":2,"r0":0,"c0":0,"r1":1,"c1":1},"value":""})");
}

// Fills the array row by row with 1, 2, 3 and so on, so a preview shows directly which elements
// were kept: numbers(2, 2) reads {1,2;3,4}.
Value numbers(std::size_t rows, std::size_t cols) {
  std::vector<Value> data;
  for (std::size_t i = 0; i < rows * cols; ++i) data.push_back(Value::number(static_cast<double>(i + 1)));
  return Value::from_array(*ef::Array::make(rows, cols, std::move(data)));
}

TEST(PreviewValue, ScalarsAndArraysStopAtTwelve) {
  struct Case {
    const char* desc;
    Value value;
    std::string want;
  };
  // The empty value comes first to show that it leaves nothing before the comma, giving "{,5}" and
  // not a 0.
  std::vector<Value> gap{Value(), Value::number(5)};
  // The limit counts elements across rows, not rows or columns: 4x4 stops after its third row, and
  // the ellipsis follows the 12 with no separator between. Exactly twelve elements get no
  // ellipsis. A quote inside a text is not doubled, so a preview is for display and need not parse
  // as a formula.
  const Case cases[] = {
      {"number", Value::number(3), "3"},
      {"fraction", Value::number(0.5), "0.5"},
      {"boolean", Value::from_bool(true), "TRUE"},
      {"error", Value::from_error(ef::ErrorKind::Ref), "#REF!"},
      {"empty", Value(), ""},
      {"text keeps its quotes", Value::from_text("a\"b"), "\"a\"b\""},
      {"2x2", numbers(2, 2), "{1,2;3,4}"},
      {"1x12", numbers(1, 12), "{1,2,3,4,5,6,7,8,9,10,11,12}"},
      {"1x13", numbers(1, 13), "{1,2,3,4,5,6,7,8,9,10,11,12\u2026}"},
      {"13x1", numbers(13, 1), "{1;2;3;4;5;6;7;8;9;10;11;12\u2026}"},
      {"4x4", numbers(4, 4), "{1,2,3,4;5,6,7,8;9,10,11,12\u2026}"},
      {"empty element", Value::from_array(*ef::Array::make(1, 2, gap)), "{,5}"},
      {"text element", Value::from_array(*ef::Array::make(1, 1, {Value::from_text("x")})), "{\"x\"}"},
      {"no elements", Value::from_array(ef::Array{}), "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_value(c.value), c.want) << c.desc;
}

TEST(NameFromText, LabelTable) {
  struct Case {
    std::string label;
    std::optional<std::string> want;
  };
  const std::string letters300(300, 'x');
  // 254 letters and a three-byte letter: the 255-byte cut falls inside it.
  const std::string wide = std::string(254, 'a') + "\u4E2D";
  // Blanks at the ends go, and each character a name cannot hold becomes one underscore, so the
  // space and the bracket in "Q1 (est.)" give two. A digit or dot in front gets an underscore
  // before it; a text that would read as a cell reference or a boolean gets one behind. Characters
  // are replaced before the cut to 255 bytes: 254 letters and a euro sign give 254 + 1 bytes and
  // fit, while a three-byte letter in that place would need 257 and is dropped whole.
  const Case cases[] = {
      {" Sales 2024 ", "Sales_2024"},
      {"2024", "_2024"},
      {"   ", std::nullopt},
      {"\u3000\u00A0", std::nullopt},
      {"", std::nullopt},
      {"A1", "A1_"},
      {"true", "true_"},
      {"R1C1", "R1C1_"},
      {"C12", "C12_"},
      {"R", "R_"},
      {"Q1 (est.)", "Q1__est._"},
      {"%", "_"},
      {"Größe", "Größe"},
      {"\u0661\u0662", "_\u0661\u0662"},  // Arabic-Indic digits are numbers: prefixed
      {"Ⅻ", "Ⅻ"},                          // a letter number that is Alphabetic opens a name
      {"a-b", "a_b"},
      {".x", "_.x"},
      {"\\x", "\\x"},
      {"a\xFF" "b", "a_b"},
      {letters300, std::string(255, 'x')},
      {wide, std::string(254, 'a')},
      {std::string(254, 'a') + "\u20AC", std::string(254, 'a') + "_"},  // a currency sign is replaced
      {std::string(255, 'a') + "\u00E9", std::string(255, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(name_from_text(c.label), c.want) << c.label;
}

// Whatever the text, the result is a valid name of valid UTF-8 within 255
// bytes, or none.
TEST(NameFromText, AnyTextGivesAValidNameOrNone) {
  // The mix aims at the hard cases: R, C and digits can join into references, "\xFF" is never
  // valid UTF-8, and "\xE2\x82" is a three-byte character without its last byte.
  const std::vector<std::string> pieces = {"a", "Z", "1", "9", " ", "\t", ".", "?", "\\", "_", "%", "(", "R", "C",
                                           "ß", "€", "\u3000", "\u0661", "Ⅻ", "\xFF", "\xE2\x82", "TRUE", "$", "!"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated. Taking
  // remainders of rng() directly keeps that true across standard libraries, whose distributions
  // may differ.
  std::mt19937 rng(81);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // Most texts have 1 to 8 pieces of at most 4 bytes, 32 bytes at the longest. Every fiftieth
    // round allows up to 200 pieces, which can pass the 255-byte limit.
    const int n = static_cast<int>(rng() % (round % 50 == 0 ? 200 : 8)) + 1;
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    const std::optional<std::string> name = name_from_text(text);
    // No name is an allowed answer, for instance when only blanks were drawn.
    if (!name) continue;
    EXPECT_TRUE(ef::ast::is_valid_name(*name)) << text << " -> " << *name;
    EXPECT_LE(name->size(), 255u) << text;
    EXPECT_TRUE(ef::value::utf8::is_valid(*name)) << text;
  }
}

// The name rules the page's dialogs apply, read from the page's own test
// fixture: both sides must take and refuse the same names.
struct NameRuleCase {
  std::string name;
  bool valid = false;
  // Both keys are required, so a fixture entry without "valid" fails the read instead of passing
  // as a refused name.
  static constexpr auto json = codec::json::members("NameRuleCase", codec::json::required("name", &NameRuleCase::name),
                                                    codec::json::required("valid", &NameRuleCase::valid));
};
struct NameRules {
  // Read because the fixture must carry it; the test does not look at its text.
  std::string note;
  std::vector<NameRuleCase> cases;
  static constexpr auto json = codec::json::members("NameRules", codec::json::required("note", &NameRules::note),
                                                    codec::json::required("cases", &NameRules::cases));
};

TEST(NameRules, AgreeWithThePage) {
  // The path is a macro that the build has to define.
  std::ifstream in(NAME_RULES_FIXTURE);
  ASSERT_TRUE(in) << NAME_RULES_FIXTURE;
  std::stringstream text;
  text << in.rdbuf();
  auto rules = codec::json::read<NameRules>(text.str());
  ASSERT_TRUE(rules) << rules.error().message;
  // With no cases the loop below would pass without checking a name.
  ASSERT_FALSE(rules->cases.empty());
  for (const NameRuleCase& c : rules->cases) EXPECT_EQ(ef::ast::is_valid_name(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace calc_core::names
