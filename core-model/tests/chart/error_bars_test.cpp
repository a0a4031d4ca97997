// Error bars and their amounts: the edge cases of their JSON forms read
// straight from text and from a buffered value, the builders and the repair
// that keep amounts finite, equality, diagnostic texts and a write-read
// property over random error bars.
#include "core_model/chart/error_bars.h"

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

// Reads the whole record; rows about the amount's own rules use the next reader, which leaves the
// surrounding members out of the expected text.
constexpr Runner kBars = read_as<ErrorBars>;
constexpr Runner kAmount = read_as<ErrorAmount>;
// A list is needed to show that a null element is an error and not a skipped or default entry.
constexpr Runner kBarsList = read_as<std::vector<ErrorBars>>;

// The one kind of amount that needs no further member, which keeps rows about the other members
// short. It has no braces, so it can be spliced into an object.
#define STD_ERR R"("amount":{"type":"stdErr"})"
// The shared tail of the unknown-variant messages. The names stand in index order, counted from 0,
// so tag index 3 is stdErr and 5 is just past the end.
#define AMOUNTS "expected one of `fixed`, `percentage`, `stdDev`, `stdErr`, `custom`"

// The default direction y is left out when writing, but barType is written even when it is the
// default both. A null is refused for noEndCap, barType and a fixed value, yet for a side of a
// custom amount it means absent. Both custom sides are optional, so ["custom"] reads while
// ["fixed"] lacks its value. Lengths reported for an amount's array form leave out the tag:
// ["custom",null,null,null] counts as 3.
const ModeCase kCases[] = {
    // Only an amount: direction y, both sides, caps, no line.
    {kBars, "{" STD_ERR "}", R"({"barType":"both",)" STD_ERR "}", ""},
    {kBars, R"({"direction":"x",)" STD_ERR "}", R"({"direction":"x","barType":"both",)" STD_ERR "}",
     ""},
    {kBars, R"({"direction":"y","barType":"minus",)" STD_ERR "}",
     R"({"barType":"minus",)" STD_ERR "}", ""},
    {kBars, R"({"noEndCap":false,)" STD_ERR "}", R"({"barType":"both",)" STD_ERR "}", ""},
    {kBars, R"({"line":{"none":true},"noEndCap":true,)" STD_ERR "}",
     R"({"barType":"both",)" STD_ERR R"(,"noEndCap":true,"line":{"none":true}})", ""},
    {kBars, R"({"barType":"plus"})", "error: missing field `amount`", ""},
    {kBars, R"({"direction":"z",)" STD_ERR "}", "error: unknown variant `z`, expected `x` or `y`",
     ""},
    {kBars, R"({"direction":"X",)" STD_ERR "}", "error: unknown variant `X`, expected `x` or `y`",
     ""},
    {kBars, R"({"barType":"Both",)" STD_ERR "}",
     "error: unknown variant `Both`, expected one of `both`, `plus`, `minus`", ""},
    {kBars, R"({"noEndCap":null,)" STD_ERR "}", "error: invalid type: null, expected a boolean",
     ""},
    {kBars, R"({"barType":null,)" STD_ERR "}", "error: invalid type: null, expected string or map",
     ""},
    {kBars, "{" STD_ERR "," STD_ERR "}", "error: duplicate field `amount`", ""},
    {kBars, R"({"colour":"red",)" STD_ERR "}", R"({"barType":"both",)" STD_ERR "}", ""},
    {kBars, R"({"amount":5})",
     "error: invalid type: integer `5`, expected internally tagged enum ErrorAmount", ""},
    {kBars, "null", "error: invalid type: null, expected struct ErrorBars", ""},
    // Array form: direction, bar type and amount needed, the rest defaulted.
    {kBars, R"(["x","plus",{"type":"stdErr"}])",
     R"({"direction":"x","barType":"plus",)" STD_ERR "}", ""},
    {kBars, R"(["x","plus"])", "error: invalid length 2, expected struct ErrorBars with 5 elements",
     ""},
    // The length named is the place of the first member missing.
    {kBars, R"(["x"])", "error: invalid length 2, expected struct ErrorBars with 5 elements", ""},
    {kBars, R"(["y","both",{"type":"stdErr"},false,null,1])",
     "error: invalid length 6, expected 5 elements in sequence", ""},
    {kBarsList, "[{" STD_ERR "},null]", "error: invalid type: null, expected struct ErrorBars", ""},
    // Amounts: "type" anywhere, members a kind lacks dropped.
    {kAmount, R"({"value":2,"type":"fixed"})", R"({"type":"fixed","value":2.0})", ""},
    {kAmount, R"({"type":"percentage","value":5})", R"({"type":"percentage","value":5.0})", ""},
    {kAmount, R"({"type":"stdDev","value":-1.5e-3})", R"({"type":"stdDev","value":-0.0015})", ""},
    {kAmount, R"({"type":"stdErr","value":3})", R"({"type":"stdErr"})", ""},
    {kAmount, R"({"type":"fixed"})", "error: missing field `value`", ""},
    {kAmount, R"({"type":"fixed","value":null})", "error: invalid type: null, expected f64", ""},
    {kAmount, R"({"type":"fixed","value":"2"})", R"(error: invalid type: string "2", expected f64)",
     ""},
    {kAmount, R"({"type":"fixed","value":1,"value":2})", "error: duplicate field `value`", ""},
    {kAmount, R"({"value":1})", "error: missing field `type`", ""},
    {kAmount, R"({"type":"StdDev","value":1})", "error: unknown variant `StdDev`, " AMOUNTS, ""},
    {kAmount, R"({"type":"fixedVal","value":1})", "error: unknown variant `fixedVal`, " AMOUNTS,
     ""},
    {kAmount, R"({"type":"fixed","type":"stdErr"})", "error: duplicate field `type`", ""},
    {kAmount, R"({"type":"custom"})", R"({"type":"custom"})", ""},
    {kAmount, R"({"type":"custom","plus":null,"minus":{"type":"literal","values":[1,null]}})",
     R"({"type":"custom","minus":{"type":"literal","values":[1.0,null]}})", ""},
    {kAmount,
     R"({"minus":{"type":"ref","formula":"S!$C$2:$C$4"},"plus":{"type":"ref","formula":"S!$B$2:$B$4","cache":[]},"type":"custom"})",
     R"({"type":"custom","plus":{"type":"ref","formula":"S!$B$2:$B$4","cache":[]},"minus":{"type":"ref","formula":"S!$C$2:$C$4"}})",
     ""},
    {kAmount, R"({"type":"custom","plus":{"type":"ref"}})", "error: missing field `formula`", ""},
    {kAmount, R"({"type":"custom","plus":1})",
     "error: invalid type: integer `1`, expected internally tagged enum DataRef", ""},
    {kAmount, R"(["fixed",2])", R"({"type":"fixed","value":2.0})", ""},
    {kAmount, R"(["fixed"])",
     "error: invalid length 0, expected struct variant ErrorAmount::Fixed with 1 element", ""},
    {kAmount, R"(["stdDev"])",
     "error: invalid length 0, expected struct variant ErrorAmount::StdDev with 1 element", ""},
    {kAmount, R"(["custom",null,null,null])",
     "error: invalid length 3, expected 2 elements in sequence", ""},
    {kAmount, R"(["custom"])", R"({"type":"custom"})", ""},
    {kAmount, "\"stdErr\"",
     R"(error: invalid type: string "stdErr", expected internally tagged enum ErrorAmount)", ""},
    // From a buffered value the tag may be the kind's index.
    {kAmount, R"({"type":3})", "error: invalid type: integer `3`, expected variant identifier",
     R"({"type":"stdErr"})"},
    {kAmount, R"({"type":5})", "error: invalid type: integer `5`, expected variant identifier",
     "error: invalid value: integer `5`, expected variant index 0 <= i < 5"},
};

TEST(ErrorBarsJson, EdgeCasesInBothModes) {
  expect_both_modes(kCases);
}

// No error amount holds a non-finite value: the builders and the repair take
// it as missing (1, as chart files read a missing value).
TEST(ErrorAmount, NonFiniteValuesBecomeOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The expected amount is filled in directly and so does not pass through the builder under test.
  EXPECT_EQ(ErrorAmount::fixed(nan), ErrorAmount{ErrorAmount::Fixed{1.0}});
  // An infinity of either sign becomes plain 1; the sign is not carried over.
  EXPECT_EQ(ErrorAmount::percentage(-inf), ErrorAmount{ErrorAmount::Percentage{1.0}});
  EXPECT_EQ(ErrorAmount::std_dev(inf), ErrorAmount{ErrorAmount::StdDev{1.0}});
  // Only non-finite values are replaced. A finite negative amount passes through unchanged and is
  // not clamped.
  EXPECT_EQ(ErrorAmount::fixed(-2.0), ErrorAmount{ErrorAmount::Fixed{-2.0}});
  ErrorBars bars;
  // Assigned past the builder, which would already have replaced the NaN and left the repair
  // nothing to do.
  bars.amount = ErrorAmount{ErrorAmount::StdDev{nan}};
  // Called on the bars and not on the amount, so the repair has to pass down into the amount.
  repair_non_finite(bars);
  EXPECT_EQ(bars.amount, ErrorAmount{ErrorAmount::StdDev{1.0}});
  // The value is a required number and the reader refuses null for it, so writing a NaN as null
  // would give text that cannot be read back.
  EXPECT_EQ(*cj::write(bars), R"({"barType":"both","amount":{"type":"stdDev","value":1.0}})");
  ErrorAmount custom{
      ErrorAmount::Custom{DataRef::literal({ChartValue{ChartValue::Number{inf}}}), std::nullopt}};
  // Inside custom data the infinity becomes a blank entry, not 1, because the values follow the
  // rules of a data reference. The absent side stays absent.
  repair_non_finite(custom);
  EXPECT_EQ(
      custom,
      (ErrorAmount{ErrorAmount::Custom{DataRef::literal({ChartValue::blank()}), std::nullopt}}));
}

// The outcome depends on the build: with NDEBUG the writer falls back to 1.0, otherwise it stops
// the program. Either way no null is written.
TEST(ErrorAmountDeathTest, NonFiniteValueIsNeverWrittenNull) {
  // Needs direct construction, since ErrorAmount::percentage would replace the NaN before the
  // writer saw it.
  const ErrorAmount bad{ErrorAmount::Percentage{std::nan("")}};
#ifdef NDEBUG
  EXPECT_EQ(*cj::write(bad), R"({"type":"percentage","value":1.0})");
#else
  // The write runs in a child process, which must die with "non-finite" in its error output. The
  // cast to void discards a result that is never used.
  EXPECT_DEATH((void)cj::write(bad), "non-finite");
#endif
}

TEST(ErrorBars, EqualityAndDiagnosticText) {
  ErrorBars a;
  a.amount = ErrorAmount{ErrorAmount::Fixed{2.0}};
  ErrorBars b = a;
  EXPECT_EQ(a, b);
  // The number stays 2.0 and only the kind changes, so equality has to compare the kind as well as
  // the value.
  b.amount = ErrorAmount{ErrorAmount::Percentage{2.0}};
  EXPECT_NE(a, b);
  // Resets b so that the direction is the single difference in the next check.
  b = a;
  b.direction = ErrorBarDirection::X;
  EXPECT_NE(a, b);
  // The values are given in member order: direction, bar type, amount, end cap flag and line.
  // Reordering the struct's members would break this line.
  const ErrorBars nan_bars{ErrorBarDirection::Y, ErrorBarType::Both,
                           ErrorAmount{ErrorAmount::Fixed{std::nan("")}}, false, std::nullopt};
  // The NaN inside the amount carries through to the whole record, which is then unequal to
  // itself.
  EXPECT_NE(nan_bars, nan_bars);
  // Unlike the JSON, this text also shows members at their defaults, such as direction Y and the
  // absent line.
  EXPECT_EQ(debug_text(a),
            "ErrorBars { direction: Y, bar_type: Both, amount: ErrorAmount::Fixed { value: 2.0 }, "
            "no_end_cap: false, "
            "line: None }");
  // A default custom amount has neither side, the same state that {"type":"custom"} reads as.
  EXPECT_EQ(debug_text(ErrorAmount{ErrorAmount::Custom{}}),
            "ErrorAmount::Custom { plus: None, minus: None }");
}

TEST(ErrorBarsJson, WriteReadProperty) {
  testing::RandomRecords gen(21103);
  // One generator serves all 500 records, so the loop moves on through its sequence instead of
  // repeating the first record.
  for (int i = 0; i < 500; ++i) testing::expect_round_trip(gen.error_bars());
}

}  // namespace
}  // namespace core_model::chart
