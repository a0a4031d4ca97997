// Content to input text: each kind of content, the apostrophe rules for
// texts, and that entering the text gives the same content back.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "engine_formula/engine/input.h"
#include "engine_formula/numfmt/entry.h"
#include "model_sheet/snapshot/snapshot.h"

namespace model_sheet::snapshot {
namespace {

using engine_formula::CellContent;
using engine_formula::ErrorKind;
using engine_formula::Value;

// Typing the text back gives the content it came from (numbers bit for bit).
void expect_types_back(const CellContent& content, const std::string& input) {
  auto typed = engine_formula::engine::parse_input(input);
  ASSERT_TRUE(typed) << input;
  if (const auto* f = content.if_formula()) {
    ASSERT_TRUE(typed->if_formula()) << input;
    EXPECT_EQ(typed->if_formula()->text, f->text);
    return;
  }
  const Value* want = content.if_value();
  if (!want || want->is_empty() || want->is_array()) {
    EXPECT_TRUE(typed->is_empty()) << input;
    return;
  }
  ASSERT_TRUE(typed->if_value()) << input;
  EXPECT_EQ(*typed->if_value(), *want) << input;
  // Typing "-0" gives 0: the reader drops the sign of zero.
  if (const double* n = want->if_number(); n && *n != 0)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*typed->if_value()->if_number()),
              std::bit_cast<std::uint64_t>(*n))
        << input;
}

TEST(ContentToInput, Texts) {
  struct Case {
    const char* text;
    const char* input;
  } cases[] = {
      {"", "'"},
      {"abc", "abc"},
      {"'quoted", "''quoted"},
      {"=1+2", "'=1+2"},
      {"TRUE", "'TRUE"},
      {"false", "'false"},
      {"FaLsE", "'FaLsE"},
      {"TRUEX", "TRUEX"},
      {"#N/A", "'#N/A"},
      {"#div/0!", "'#div/0!"},
      {"12", "'12"},
      {"-1.5e3", "'-1.5e3"},
      {"$1,000", "'$1,000"},
      {"50%", "'50%"},
      {"1/2/2020", "'1/2/2020"},
      {"12:30", "'12:30"},
      {"1 1/2", "'1 1/2"},
      // White space at an end: typed back as text as it is, unless rules
      // before the number rules apply.
      {" 12", " 12"},
      {"12 ", "12 "},
      {"\xc2\xa0" "12", "\xc2\xa0" "12"},
      {" TRUE", " TRUE"},
      {"='x' ", "'='x' "},
      // Look-alikes of the characters the rules test.
      {"\xef\xbc\x9d" "1", "\xef\xbc\x9d" "1"},
      {"\xe2\x80\x99" "x", "\xe2\x80\x99" "x"},
      {"-", "-"},
  };
  for (const Case& c : cases) {
    const CellContent content = CellContent::constant(Value::from_text(c.text));
    const std::string input = content_to_input(content);
    EXPECT_EQ(input, c.input) << c.text;
    expect_types_back(content, input);
  }
}

TEST(ContentToInput, ShortcutsAgreeWithTheReaders) {
  // Text without a digit skips the number, date and time readers: none of
  // them takes such text, month names and symbols alone included.
  for (const char* text : {"Jan", "january", "Jan-Feb", "Sep Oct", "$", "%", "-", "+", ".", "e",
                           "(.)", "$-", "am", "pm", "a:b", ":", "/", "inf", "nan", "Infinity",
                           "\xE2\x82\xAC", "\xC2\xA3.", "label", "x,y"}) {
    EXPECT_FALSE(engine_formula::entry::recognize_in_year(text, 2024)) << text;
    EXPECT_FALSE(engine_formula::value::parse_number_text(text)) << text;
    EXPECT_EQ(content_to_input(CellContent::constant(Value::from_text(text))), text);
  }
  // Whole numbers print as the general form prints them.
  for (const double v : {0.0, -0.0, 5.0, -7.0, 1e15, 9007199254740991.0, -9007199254740991.0,
                         9007199254740992.0, 1e22, 0.25, -3.5}) {
    EXPECT_EQ(content_to_input(CellContent::constant(Value::number(v))), errors::dimension_text(v))
        << v;
  }
}

TEST(ContentToInput, OtherKinds) {
  struct Case {
    const char* desc;
    CellContent content;
    const char* input;
  };
  Case cases[] = {
      {"no content", CellContent::empty(), ""},
      {"empty value", CellContent::constant(Value()), ""},
      {"three", CellContent::constant(Value::number(3)), "3"},
      {"a tenth", CellContent::constant(Value::number(0.1)), "0.1"},
      {"negative", CellContent::constant(Value::number(-2.5)), "-2.5"},
      {"negative zero", CellContent::constant(Value::number(-0.0)), "-0"},
      {"1e21", CellContent::constant(Value::number(1e21)), "1000000000000000000000"},
      {"small", CellContent::constant(Value::number(1.5e-7)), "0.00000015"},
      {"max", CellContent::constant(Value::number(std::numeric_limits<double>::max())), nullptr},
      {"true", CellContent::constant(Value::from_bool(true)), "TRUE"},
      {"false", CellContent::constant(Value::from_bool(false)), "FALSE"},
      {"error", CellContent::constant(Value::from_error(ErrorKind::Div0)), "#DIV/0!"},
      {"spill error", CellContent::constant(Value::from_error(ErrorKind::Spill)), "#SPILL!"},
      {"array",
       CellContent::constant(
           Value::from_array(*engine_formula::Array::make(1, 2, {Value::number(1), Value::number(2)}))),
       ""},
      {"spilled", CellContent::spilled({}), ""},
  };
  for (Case& c : cases) {
    const std::string input = content_to_input(c.content);
    if (c.input) EXPECT_EQ(input, c.input) << c.desc;
    if (c.content.if_value() && c.content.if_value()->is_number())
      EXPECT_EQ(input.find_first_of("eE"), std::string::npos) << c.desc;
    if (!c.content.is_spilled()) expect_types_back(c.content, input);
  }

  for (const char* formula : {"=SUM(A1:A3)", "= 1 + 2", "=Data!B2&\"x\""}) {
    auto content = engine_formula::engine::parse_input(formula);
    ASSERT_TRUE(content) << formula;
    EXPECT_EQ(content_to_input(*content), formula);
  }
}

}  // namespace
}  // namespace model_sheet::snapshot
