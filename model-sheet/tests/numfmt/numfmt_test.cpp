// Number-format services: built-in ids both ways, the display of every kind
// of value, editor texts with their round trip, text widths and fitting.
#include "model_sheet/numfmt/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace model_sheet {
namespace {

using engine_formula::Array;
using engine_formula::ErrorKind;
using engine_formula::Value;
using std::nullopt;

TEST(NumfmtBuiltin, IdOfCode) {
  struct Case {
    std::string_view code;
    std::optional<std::uint16_t> id;
  } cases[] = {
      {"General", 0},
      {"general", 0},
      {"GENERAL", 0},
      {" General", nullopt},
      {"0.00", 2},
      {"0.00 ", nullopt},
      {"m/d/yyyy", nullopt},
      {"mmss.0", 47},
      {"@", 49},
      {"[h]:mm:ss", 46},
      {"MM-DD-YY", nullopt},
      {R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))", 44},
      {R"("$"#,##0_);[Red]\("$"#,##0\))", 6},
      {"", nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(numfmt::builtin_id(c.code), c.id) << c.code;
}

TEST(NumfmtBuiltin, CodeOfId) {
  struct Case {
    std::uint16_t id;
    std::optional<std::string_view> code;
  } cases[] = {
      {0, "General"},         {14, "mm-dd-yy"}, {22, "m/d/yy h:mm"}, {23, "General"},
      {24, "General"},        {26, "General"},  {27, "m/d/yyyy"},    {31, "m/d/yyyy"},
      {32, "h:mm:ss"},        {33, "h:mm:ss"},  {34, "m/d/yyyy"},    {36, "m/d/yyyy"},
      {37, "#,##0 ;(#,##0)"}, {49, "@"},        {50, "m/d/yyyy"},    {55, "m/d/yyyy"},
      {58, "m/d/yyyy"},       {59, nullopt},    {65535, nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(numfmt::builtin_code(c.id), c.code) << c.id;
}

TEST(NumfmtBuiltin, EveryBuiltinCodeMapsBackToItsId) {
  int found = 0;
  for (std::uint16_t id = 0; id <= 58; ++id) {
    if ((id >= 23 && id <= 36) || id >= 50) continue;
    auto code = numfmt::builtin_code(id);
    ASSERT_TRUE(code) << id;
    EXPECT_EQ(numfmt::builtin_id(*code), id) << *code;
    ++found;
  }
  EXPECT_EQ(found, 36);
}

TEST(NumfmtDisplay, ValuesOfEveryKind) {
  auto array = Array::from_rows({{Value::from_text("top"), Value::number(2)}});
  ASSERT_TRUE(array);
  struct Case {
    Value value;
    std::optional<std::string_view> code;
    std::string_view text;
  } cases[] = {
      {Value::from_bool(true), "0.00", "TRUE"},
      {Value::from_bool(false), nullopt, "FALSE"},
      {Value::from_error(ErrorKind::Div0), "0.00", "#DIV/0!"},
      {Value::from_error(ErrorKind::NA), nullopt, "#N/A"},
      {Value(), "0.00", ""},
      {Value::from_text("abc"), "0.00", "abc"},
      {Value::from_text("abc"), nullopt, "abc"},
      {Value::from_text("abc"), R"(0;0;0;"<"@">")", "<abc>"},
      {Value::number(1.5), nullopt, "1.5"},
      {Value::number(1.5), "0.00", "1.50"},
      {Value::number(0.25), "0%", "25%"},
      {Value::number(45000), "m/d/yyyy", "3/15/2023"},
      {Value::from_array(*array), "0.00", "top"},
  };
  for (const Case& c : cases) {
    const CellText t = numfmt::format_cell(c.value, c.code);
    EXPECT_EQ(t.text, c.text) << c.value.debug();
    EXPECT_FALSE(t.overflow) << c.value.debug();
    EXPECT_EQ(numfmt::display_value(c.value, c.code), c.text);
  }
}

TEST(NumfmtDisplay, FlagsColourAndFill) {
  const CellText general = numfmt::format_cell(Value::number(1.25), nullopt);
  EXPECT_TRUE(general.general);
  EXPECT_FALSE(numfmt::format_cell(Value::number(1.25), "0.00").general);

  const CellText red = numfmt::format_cell(Value::number(-3), "0;[Red]0");
  EXPECT_EQ(red.text, "3");
  EXPECT_EQ(red.color, 0xFF0000u);

  const CellText filled = numfmt::format_cell(Value::number(7), "0*-");
  ASSERT_TRUE(filled.fill);
  EXPECT_EQ(filled.fill->ch, "-");
  EXPECT_EQ(filled.fill->position, 1u);

  // A date code cannot show a negative number or one past the last date.
  for (double x : {-1.0, 3'000'000.0}) {
    const CellText over = numfmt::format_cell(Value::number(x), "m/d/yyyy");
    EXPECT_EQ(over, (CellText{"#####", nullopt, nullopt, false, true})) << x;
  }
  // A text under a code without a text section keeps neither colour nor flags.
  EXPECT_EQ(numfmt::format_cell(Value::from_text("x"), "[Red]0"),
            (CellText{"x", nullopt, nullopt, false, false}));
}

TEST(NumfmtDisplay, DateCodes) {
  EXPECT_TRUE(numfmt::is_date_format("m/d/yyyy"));
  EXPECT_TRUE(numfmt::is_date_format("h:mm"));
  EXPECT_FALSE(numfmt::is_date_format("General"));
  EXPECT_FALSE(numfmt::is_date_format("0.00"));
}

TEST(NumfmtEditInput, DatesTimesPercents) {
  const double third = 1.0 / 3.0;
  struct Case {
    std::optional<std::string_view> code;
    double value;
    std::optional<std::string_view> text;
  } cases[] = {
      {"0.00%", 0.125, "12.5%"},
      {"0%", 0.5, "50%"},
      {"0%", third, nullopt},     // 33.3333333333333% reads back as another number
      {R"("%"0)", 0.5, nullopt},  // a quoted "%" is no percent
      {R"(0\%)", 0.5, nullopt},   // nor an escaped one
      {"[h]:mm:ss", 0.5, nullopt},
      {"General", 0.5, nullopt},
      {nullopt, 0.5, nullopt},
      {"0.00", 0.5, nullopt},
      {"m/d/yyyy", 45000, "3/15/2023"},
      {"d-mmm-yy", 45000.5, "3/15/2023 12:00:00 PM"},
      {"h:mm", 0.25, "6:00:00 AM"},
      {"[Red]h:mm", 0.75, "6:00:00 PM"},  // a colour bracket is no elapsed time
      {"mm", 0.25, "6:00:00 AM"},
      {"mmm", 0.25, nullopt},  // a month name makes it a date, and day 0 does not read back
      {"h:mm", 1.25, "1/1/1900 6:00:00 AM"},
      {"m/d/yyyy", -1, nullopt},
      {"m/d/yyyy", 3'000'000, nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numfmt::edit_input(c.code, c.value), c.text)
        << c.code.value_or("(none)") << " " << c.value;
  }
}

TEST(NumfmtWidth, TextUnits) {
  struct Case {
    std::string_view text;
    double units;
  } cases[] = {
      {"", 0},
      {"1,234", 4.5},
      {"WWW", 4.5},
      {"Il", 1.0},
      {"Ab", 2.2},
      {"(f)", 1.8},
      {"\xC3\x89t\xC3\xA9", 2.8},  // "Été": capital, t, small
      {"\xFF", 1.0},               // an ill-formed byte counts as one character
      // Each class of ASCII character, and ASCII around other characters.
      {"!',.:;Iijl|", 5.5},
      {" ()-/frt", 4.8},
      {"%@MWmw", 9.0},
      {"AZ", 2.4},
      {"09az~\x01\x7F", 7.0},
      {"a\xC3\x89" "b\xE2\x82\xAC.", 4.7},  // "aÉb€.": 1 + 1.2 + 1 + 1 + 0.5
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(numfmt::text_units(c.text), c.units) << c.text;
}

TEST(NumfmtWidth, FitNumber) {
  const double x = 1234.56789;
  const CellText general = numfmt::format_cell(Value::number(x), nullopt);
  ASSERT_EQ(general.text, "1234.56789");
  const CellText fixed = numfmt::format_cell(Value::number(x), "0.00000");
  const CellText over{"#####", nullopt, nullopt, false, true};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const CellText* cell;
    double width;
    double size;
    FittedText out;
  } cases[] = {
      {&general, 10, 11, {"1234.56789", false}},  // 9.5 units fit
      {&general, 9.5, 11, {"1234.56789", false}},
      {&general, 6, 11, {"1234.6", false}},  // shortened within 6 units
      {&general, 10, 22, {"1235", false}},   // twice the size: half the room
      {&general, 6, 22, {"1234.56789", true}},
      {&general, 1, 11, {"1234.56789", true}},  // nothing fits
      {&general, nan, 11, {"1234.56789", true}},
      {&general, 1, 0, {"1234.56789", false}},  // size 0: scale 0.1, 0.95 units fit
      {&general, 1, nan, {"1234.56789", false}},
      {&fixed, 6, 11, {"1234.56789", true}},  // not General: never shortened
      {&over, 100, 11, {"#####", true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numfmt::fit_number(x, *c.cell, c.width, c.size), c.out)
        << c.cell->text << " width " << c.width << " size " << c.size;
  }
}

// The overflow mark alone, told at a glance for short texts, is fit_number's
// on the table above and on random texts of every width class (one or two
// bytes a character), widths around their exact measure and odd sizes.
TEST(NumfmtWidth, NumberOverflowsAgreesWithFitNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const char* pieces[] = {"1", "0", ".", "-", "E", "+", "%", "W", "i", " ", "\xC3\x89", "\xE2\x82\xAC", "a"};
  std::mt19937 rng(63);
  const double sizes[] = {11, 22, 8.5, 0, nan, 100, 1e-3};
  for (int round = 0; round < 20'000; ++round) {
    const double x = std::ldexp(static_cast<double>(rng() % 100'000) - 50'000, static_cast<int>(rng() % 40) - 20);
    CellText cell = rng() % 3 == 0 ? numfmt::format_cell(Value::number(x), nullopt) : CellText{};
    if (cell.text.empty()) {
      for (std::uint32_t n = rng() % 24; n > 0; --n) cell.text += pieces[rng() % std::size(pieces)];
      cell.general = rng() % 2 == 0;
      cell.overflow = rng() % 16 == 0;
    }
    const double size = sizes[rng() % std::size(sizes)];
    // Widths at, just around and well off the text's own measure.
    const double scale = size / 11 >= 0.1 ? size / 11 : 0.1;
    const double units = numfmt::text_units(cell.text) * scale;
    const double widths[] = {units - 0.01, units - 0.0100001, units, units * 1.5, units * 0.5,
                             static_cast<double>(rng() % 40), nan};
    for (const double width : widths) {
      EXPECT_EQ(numfmt::number_overflows(x, cell, width, size), numfmt::fit_number(x, cell, width, size).overflows)
          << cell.text << " width " << width << " size " << size;
    }
  }
}

}  // namespace
}  // namespace model_sheet
