// Axes, crossings, tick labels and axis groups: the edge cases of their JSON
// forms read straight from text and from a buffered value, the builder and
// the repair that keep axes finite, equality, diagnostic texts and a
// write-read property over random axes.
#include "core_model/chart/axes.h"

#include <cmath>
#include <limits>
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

// Pins down how axes, crossings and axis groups behave in JSON, in comparison, in the non-finite
// repair and in diagnostic text. A table of inputs with exact expected results runs through a
// shared helper in two reading modes, and each runner names the type its rows are read as. The
// other tests build records in code, which lets them hold values that JSON numbers cannot express,
// such as NaN and infinity. A last test writes and reads random records to cover combinations the
// table does not list.
constexpr Runner kAxis = read_as<Axis>;
constexpr Runner kAxes = read_as<Axes>;
constexpr Runner kCrosses = read_as<Crosses>;
constexpr Runner kGroup = read_as<AxisGroup>;

// A macro rather than a constant, because adjacent string literals are joined at compile time and
// a variable could not take part in that.
#define CROSSINGS "expected one of `autoZero`, `min`, `max`, `at`"

// Each row gives the runner, the input, the expected rewritten JSON or error text, and a last
// column that is filled only where the two modes differ, as with a numeric crossing type. Outputs
// show the fixed member order, defaults left out and floats with a decimal point. Null clears
// optional members such as min, but is an error for reverse, tickLabels and crosses. Unknown names
// are skipped and names are case-sensitive, so "Min" has no effect. Arrays are read by position:
// in [null,1,2] the title is skipped, then min is 1 and max is 2.
const ModeCase kCases[] = {
    // The default axis is the empty object, both ways.
    {kAxis, "{}", "{}", ""},
    {kAxis,
     R"({"crosses":{"type":"autoZero"},"tickLabels":"nextTo","reverse":false,"delete":false})",
     "{}", ""},
    {kAxis, R"({"majorGridlines":true,"crosses":{"type":"max"},"max":100,"min":0})",
     R"({"min":0.0,"max":100.0,"crosses":{"type":"max"},"majorGridlines":true})", ""},
    {kAxis,
     R"({"line":{"none":true},"textFormat":{"rotation":-45},"delete":true,"tickLabels":"low","minorGridlines":true,)"
     R"("majorGridlines":true,"crosses":{"value":-2.5,"type":"at"},"reverse":true,"logBase":10,"numberFormat":"0%",)"
     R"("minorUnit":0.5,"majorUnit":5,"max":1e3,"min":-1,"title":{"overlay":true}})",
     R"({"title":{"overlay":true},"min":-1.0,"max":1000.0,"majorUnit":5.0,"minorUnit":0.5,"numberFormat":"0%",)"
     R"("logBase":10.0,"reverse":true,"crosses":{"type":"at","value":-2.5},"majorGridlines":true,)"
     R"("minorGridlines":true,"tickLabels":"low","delete":true,"textFormat":{"rotation":-45},"line":{"none":true}})",
     ""},
    {kAxis, R"({"tickLabels":"NextTo"})",
     "error: unknown variant `NextTo`, expected one of `nextTo`, `high`, `low`, `none`", ""},
    {kAxis, R"({"tickLabels":"none"})", R"({"tickLabels":"none"})", ""},
    {kAxis, R"({"tickLabels":null})", "error: invalid type: null, expected string or map", ""},
    {kAxis, R"({"axPos":"l","majorTickMark":{"a":[1]}})", "{}", ""},
    {kAxis, R"({"min":1,"min":2})", "error: duplicate field `min`", ""},
    {kAxis,
     R"({"min":null,"max":null,"majorUnit":null,"minorUnit":null,"logBase":null,"numberFormat":null})",
     "{}", ""},
    {kAxis, R"({"reverse":null})", "error: invalid type: null, expected a boolean", ""},
    {kAxis, R"({"majorGridlines":1})", "error: invalid type: integer `1`, expected a boolean", ""},
    {kAxis, R"({"min":"0"})", R"(error: invalid type: string "0", expected f64)", ""},
    {kAxis, R"({"numberFormat":""})", R"({"numberFormat":""})", ""},
    {kAxis, R"({"numberFormat":0})", "error: invalid type: integer `0`, expected a string", ""},
    {kAxis, R"({"crosses":null})",
     "error: invalid type: null, expected internally tagged enum Crosses", ""},
    {kAxis, R"({"crosses":"max"})",
     R"(error: invalid type: string "max", expected internally tagged enum Crosses)", ""},
    {kAxis, R"({"crosses":{"type":"at"}})", "error: missing field `value`", ""},
    {kAxis, R"({"Min":3,"MAX":4})", "{}", ""},
    {kAxis, "[]", "{}", ""},
    {kAxis, "[null,1,2]", R"({"min":1.0,"max":2.0})", ""},
    {kAxis,
     "[null,null,null,null,null,null,null,false,{\"type\":\"min\"},false,false,\"nextTo\",false,"
     "null,null,null,1]",
     "error: invalid length 17, expected 16 elements in sequence", ""},
    // A date axis: each time unit by name, {} for units from the data.
    {kAxis, R"({"date":{}})", R"({"date":{}})", ""},
    {kAxis, R"({"date":{"minor":"days","major":"years","base":"months"}})",
     R"({"date":{"base":"months","major":"years","minor":"days"}})", ""},
    {kAxis, R"({"date":{"major":"weeks"}})",
     "error: unknown variant `weeks`, expected one of `days`, `months`, `years`", ""},
    {kAxis, R"({"date":null})", "{}", ""},
    {kAxis, R"({"date":true})", "error: invalid type: boolean `true`, expected struct DateAxis", ""},
    {kAxis, "true", "error: invalid type: boolean `true`, expected struct Axis", ""},
    // The axes of a chart: "cat" and "val" required.
    {kAxes, R"({"cat":{},"val":{}})", R"({"cat":{},"val":{}})", ""},
    {kAxes, R"({"cat":{},"val":{},"secondVal":null})", R"({"cat":{},"val":{}})", ""},
    {kAxes, R"({"secondVal":{"crosses":{"type":"max"}},"val":{},"cat":{"delete":true}})",
     R"({"cat":{"delete":true},"val":{},"secondVal":{"crosses":{"type":"max"}}})", ""},
    {kAxes, R"({"cat":{}})", "error: missing field `val`", ""},
    {kAxes, R"({"val":{}})", "error: missing field `cat`", ""},
    {kAxes, R"({"cat":"x","val":{}})", R"(error: invalid type: string "x", expected struct Axis)",
     ""},
    {kAxes, R"({"cat":null,"val":{}})", "error: invalid type: null, expected struct Axis", ""},
    {kAxes, R"({"cat":{},"val":{},"val":{}})", "error: duplicate field `val`", ""},
    {kAxes, R"({"cat":{"min":0,"min":1},"val":{}})", "error: duplicate field `min`", ""},
    {kAxes, "[{},{}]", R"({"cat":{},"val":{}})", ""},
    {kAxes, "[{}]", "error: invalid length 1, expected struct Axes with 3 elements", ""},
    // Crossings: "type" anywhere, members a kind lacks dropped.
    {kCrosses, R"({"value":2.5,"type":"at"})", R"({"type":"at","value":2.5})", ""},
    {kCrosses, R"({"type":"at","value":3})", R"({"type":"at","value":3.0})", ""},
    {kCrosses, R"({"type":"at"})", "error: missing field `value`", ""},
    {kCrosses, R"({"type":"at","value":null})", "error: invalid type: null, expected f64", ""},
    {kCrosses, R"({"type":"at","value":1,"value":2})", "error: duplicate field `value`", ""},
    {kCrosses, R"({"type":"min","value":3})", R"({"type":"min"})", ""},
    {kCrosses, "{}", "error: missing field `type`", ""},
    {kCrosses, R"({"type":"Max"})", "error: unknown variant `Max`, " CROSSINGS, ""},
    {kCrosses, R"({"type":"crossesAt","value":1})",
     "error: unknown variant `crossesAt`, " CROSSINGS, ""},
    {kCrosses, R"({"type":true})",
     "error: invalid type: boolean `true`, expected variant identifier", ""},
    {kCrosses, R"(["at",5])", R"({"type":"at","value":5.0})", ""},
    {kCrosses, R"(["at"])",
     "error: invalid length 0, expected struct variant Crosses::At with 1 element", ""},
    {kCrosses, R"({"type":3,"value":1})",
     "error: invalid type: integer `3`, expected variant identifier",
     R"({"type":"at","value":1.0})"},
    {kCrosses, R"({"type":4})", "error: invalid type: integer `4`, expected variant identifier",
     "error: invalid value: integer `4`, expected variant index 0 <= i < 4"},
    {kGroup, R"("Secondary")",
     "error: unknown variant `Secondary`, expected `primary` or `secondary`", ""},
    {kGroup, R"({"secondary":null})", R"("secondary")", ""},
};

TEST(AxesJson, EdgeCasesInBothModes) {
  // Error texts are compared as well, so rewording a message in the JSON reader breaks rows here.
  expect_both_modes(kCases);
}

TEST(Axis, EqualityIsByValue) {
  Axis a;
  // NaN differs from itself, so even a plain copy of this axis compares unequal to its source.
  a.min = std::nan("");
  const Axis b = a;
  EXPECT_NE(a, b);  // NaN equals nothing
  EXPECT_NE(Axis{}, a);
  Axis zero;
  // Zero and minus zero are equal as doubles, so the two crossings must be equal too; a bytewise
  // comparison would fail here.
  zero.crosses = Crosses{Crosses::At{0.0}};
  Axis minus_zero;
  minus_zero.crosses = Crosses{Crosses::At{-0.0}};
  EXPECT_EQ(zero, minus_zero);
  EXPECT_NE(zero, Axis{});  // at 0 is not the automatic crossing
  Axis empty_format;
  // A format that is set but empty is not the same as none, which matches the table row that keeps
  // an empty numberFormat in the output.
  empty_format.number_format = "";
  EXPECT_NE(empty_format, Axis{});
}

// No axis holds a non-finite number: the builder and the repair make a
// crossing automatic and leave bounds, units and base out.
TEST(Axis, NonFiniteNumbersAreRepaired) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The builder maps NaN and either infinity to the automatic crossing, while a finite value such
  // as -0.5 is kept unchanged.
  EXPECT_EQ(Crosses::at(nan), Crosses::auto_zero());
  EXPECT_EQ(Crosses::at(-inf), Crosses::auto_zero());
  EXPECT_EQ(Crosses::at(-0.5), Crosses{Crosses::At{-0.5}});
  Axis a;
  a.min = -inf;
  a.max = 10.0;
  a.major_unit = nan;
  a.minor_unit = inf;
  a.log_base = nan;
  // Built from Crosses::At directly, since Crosses::at would already have replaced the infinity
  // and left the repair nothing to do.
  a.crosses = Crosses{Crosses::At{inf}};
  a.text_format = TextFormat{};
  // A bad number one level down shows that the repair also descends into the text format.
  a.text_format->size = nan;
  // The damaged axis stands in the first and third places with a default one between them, so the
  // test covers the required cat axis, the optional secondVal axis and an axis that needs no
  // change.
  Axes axes{a, Axis{}, a};
  repair_non_finite(axes);
  // Only the finite max and the text format survive. The format stays set although its size was
  // dropped, so the repair clears the number and not the part that holds it.
  Axis want;
  want.max = 10.0;
  want.text_format = TextFormat{};
  EXPECT_EQ(axes, (Axes{want, Axis{}, want}));
  // The written form confirms this: the cleared members are absent rather than null, and the
  // emptied text format still appears as {}.
  EXPECT_EQ(
      *cj::write(axes),
      R"({"cat":{"max":10.0,"textFormat":{}},"val":{},"secondVal":{"max":10.0,"textFormat":{}}})");
}

// The suite name ends in DeathTest, which GoogleTest uses to run such suites ahead of the others.
TEST(CrossesDeathTest, NonFiniteValueIsNeverWrittenNull) {
  // Direct construction skips the builder's check and the repair is not called, so the NaN reaches
  // the writer.
  const Crosses bad{Crosses::At{std::nan("")}};
#ifdef NDEBUG
  // With NDEBUG defined, the writer puts 0.0 in place of the NaN, so the output can still be read
  // back as a number.
  EXPECT_EQ(*cj::write(bad), R"({"type":"at","value":0.0})");
#else
  // Without NDEBUG the write must end the process, with "non-finite" in its error output. The
  // statement runs in a child process, so the test itself goes on.
  EXPECT_DEATH((void)cj::write(bad), "non-finite");
#endif
}

TEST(Axis, DiagnosticText) {
  Axis a;
  // The member is called deleted in code, but both the diagnostic text and the JSON name it
  // delete.
  a.deleted = true;
  a.crosses = Crosses{Crosses::At{2.5}};
  // This enumerator prints as None, the same word as an unset optional; in the expected text
  // below, tick_labels is set and title is not.
  a.tick_labels = TickLabels::None;
  EXPECT_EQ(
      debug_text(a),
      "Axis { title: None, min: None, max: None, major_unit: None, minor_unit: None, "
      "number_format: None, "
      "log_base: None, reverse: false, crosses: Crosses::At { value: 2.5 }, major_gridlines: "
      "false, "
      "minor_gridlines: false, tick_labels: None, delete: true, text_format: None, line: None, date: None }");
  a.deleted = false;
  a.crosses = Crosses::auto_zero();
  a.tick_labels = TickLabels::NextTo;
  // The base is left unset between set units, so one text shows both forms: None for an unset
  // optional and Some(...) around a set one.
  a.date = DateAxis{std::nullopt, TimeUnit::Months, TimeUnit::Days};
  // Only the tail is compared, because the first check already covers the members before it; the
  // streamed text shows the whole record if this fails.
  EXPECT_TRUE(debug_text(a).ends_with(
      "line: None, date: Some(DateAxis { base: None, major: Some(Months), minor: Some(Days) }) }"))
      << debug_text(a);
  EXPECT_EQ(debug_text(Crosses::max()), "Crosses::Max");
  EXPECT_EQ(debug_text(AxisGroup::Secondary), "Secondary");
}

TEST(AxesJson, WriteReadProperty) {
  // The fixed seed starts the generator the same way on each run, which makes a failure
  // repeatable.
  testing::RandomRecords gen(21104);
  // Each round draws a set of axes and then a crossing from one generator, 600 round trips in all.
  // Adding or reordering draws changes the records that later rounds see.
  for (int i = 0; i < 300; ++i) {
    testing::expect_round_trip(gen.axes());
    testing::expect_round_trip(gen.crosses());
  }
}

}  // namespace
}  // namespace core_model::chart
