// Legends, data tables and up/down bars: the edge cases of their JSON forms
// read straight from text and from a buffered value, equality, diagnostic
// texts and a write-read property over random records.
#include "core_model/chart/legend.h"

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

// One runner per record type, so legends, data tables and up/down bars can share a table and a
// test.
constexpr Runner kLegend = read_as<Legend>;
constexpr Runner kTable = read_as<DataTable>;
constexpr Runner kBars = read_as<UpDownBars>;

// The names stand in the order the error message lists them, which here isn't alphabetical. As a
// macro it can be joined to the literals in the rows.
#define POSITIONS "expected one of `top`, `bottom`, `left`, `right`, `topRight`"

// The last field gives the buffered result where it differs. Defaults decide what is written:
// "overlay" appears only when true, but the three lines of a data table are on by default, so they
// appear only when false. A member the legend doesn't know, such as "layout", is skipped without
// an error. For "gapWidth" the edge lies between 65535, which is kept, and 65536, which is an
// error and doesn't wrap to 0. An empty "up" object is a present format and is written back as {},
// while null means absent.
const ModeCase kCases[] = {
    {kLegend, R"({"position":"bottom"})", R"({"position":"bottom"})", ""},
    {kLegend, R"({"position":"bottom","overlay":false})", R"({"position":"bottom"})", ""},
    {kLegend, R"({"overlay":true,"position":"topRight"})",
     R"({"position":"topRight","overlay":true})", ""},
    {kLegend, R"({"overlay":true})", "error: missing field `position`", ""},
    {kLegend, R"({"position":"Bottom"})", "error: unknown variant `Bottom`, " POSITIONS, ""},
    {kLegend, R"({"position":"topright"})", "error: unknown variant `topright`, " POSITIONS, ""},
    {kLegend, R"({"position":"tr"})", "error: unknown variant `tr`, " POSITIONS, ""},
    {kLegend, R"({"position":"top","overlay":1})",
     "error: invalid type: integer `1`, expected a boolean", ""},
    {kLegend, R"({"position":"top","overlay":null})",
     "error: invalid type: null, expected a boolean", ""},
    {kLegend, R"({"position":"top","position":"left"})", "error: duplicate field `position`", ""},
    {kLegend, R"({"position":"left","layout":{"x":0}})", R"({"position":"left"})", ""},
    {kLegend, R"(["right",true])", R"({"position":"right","overlay":true})", ""},
    {kLegend, "[]", "error: invalid length 0, expected struct Legend with 2 elements", ""},
    // Data tables: the three lines on and the keys off unless given.
    {kTable, "{}", "{}", ""},
    {kTable, R"({"horizontal":true,"vertical":true,"outline":true,"keys":false,"textFormat":null})",
     "{}", ""},
    {kTable, R"({"keys":true,"horizontal":false})", R"({"horizontal":false,"keys":true})", ""},
    {kTable, R"({"textFormat":{"bold":true},"outline":false,"vertical":false})",
     R"({"vertical":false,"outline":false,"textFormat":{"bold":true}})", ""},
    {kTable, R"({"horizontal":null})", "error: invalid type: null, expected a boolean", ""},
    {kTable, R"({"keys":"true"})", R"(error: invalid type: string "true", expected a boolean)", ""},
    {kTable, R"({"outline":false,"outline":false})", "error: duplicate field `outline`", ""},
    {kTable, "[false]", R"({"horizontal":false})", ""},
    {kTable, "[true,true,true,false,null,0]",
     "error: invalid length 6, expected 5 elements in sequence", ""},
    // Up/down bars: "gapWidth" unsigned 16-bit.
    {kBars, "{}", "{}", ""},
    {kBars, R"({"gapWidth":null,"up":null,"down":null})", "{}", ""},
    {kBars, R"({"down":{"shadow":true},"up":{},"gapWidth":150})",
     R"({"gapWidth":150,"up":{},"down":{"shadow":true}})", ""},
    {kBars, R"({"gapWidth":65535})", R"({"gapWidth":65535})", ""},
    {kBars, R"({"gapWidth":70000})", "error: invalid value: integer `70000`, expected u16", ""},
    {kBars, R"({"gapWidth":65536})", "error: invalid value: integer `65536`, expected u16", ""},
    {kBars, R"({"gapWidth":-1})", "error: invalid value: integer `-1`, expected u16", ""},
    {kBars, R"({"gapWidth":150.5})", "error: invalid type: floating point `150.5`, expected u16",
     ""},
    {kBars, R"({"up":"x"})", R"(error: invalid type: string "x", expected struct ShapeFormat)", ""},
    {kBars, R"({"up":{"fill":{"type":"solid"}}})", "error: missing field `color`", ""},
    {kBars, "[150,{}]", R"({"gapWidth":150,"up":{}})", ""},
};

TEST(LegendJson, EdgeCasesInBothModes) {
  expect_both_modes(kCases);
}

TEST(Legend, EqualityAndDefaults) {
  // The inner parentheses are needed: the preprocessor would otherwise split the braced
  // initializers at their commas and see too many macro arguments.
  EXPECT_NE((Legend{LegendPosition::Top, false}), (Legend{LegendPosition::Top, true}));
  DataTable with_format;
  // A text format that sets nothing still differs from having none, so the optional's presence is
  // part of equality.
  with_format.text_format = TextFormat{};
  EXPECT_NE(with_format, DataTable{});
  // An empty object is all lines and no keys.
  const DataTable all_lines;
  // Checks the member initializers directly. The JSON reader's defaults are compared with them on
  // the next line, so the two can't drift apart unnoticed.
  EXPECT_TRUE(all_lines.horizontal && all_lines.vertical && all_lines.outline && !all_lines.keys);
  EXPECT_EQ(*cj::read<DataTable>("{}"), all_lines);
  EXPECT_NE((UpDownBars{150, std::nullopt, std::nullopt}), UpDownBars{});
}

TEST(Legend, DiagnosticText) {
  // Enumerators are printed by their C++ names, TopRight and not the JSON "topRight".
  EXPECT_EQ(debug_text(Legend{LegendPosition::TopRight, true}),
            "Legend { position: TopRight, overlay: true }");
  EXPECT_EQ(debug_text(DataTable{}),
            "DataTable { horizontal: true, vertical: true, outline: true, keys: false, "
            "text_format: None }");
  // One present and one absent format in the same record show both forms: Some(...) around an
  // empty ShapeFormat, and None.
  EXPECT_EQ(debug_text(UpDownBars{150, ShapeFormat{}, std::nullopt}),
            "UpDownBars { gap_width: Some(150), up: Some(ShapeFormat { fill: None, line: None, "
            "shadow: false }), "
            "down: None }");
}

TEST(LegendJson, WriteReadProperty) {
  // The seed fixes the whole run, so a failure can be repeated by running the test again.
  testing::RandomRecords gen(21105);
  // The three families draw from one generator in turn. A change in how many numbers a legend uses
  // also changes the tables and bars that follow.
  for (int i = 0; i < 300; ++i) {
    testing::expect_round_trip(gen.legend());
    testing::expect_round_trip(gen.data_table());
    testing::expect_round_trip(gen.up_down_bars());
  }
}

}  // namespace
}  // namespace core_model::chart
