// Trendlines and their kinds: the edge cases of their JSON forms read
// straight from text and from a buffered value, equality, diagnostic texts
// and a write-read property over random trendlines.
#include "core_model/chart/trendline.h"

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

// Kinds get a runner of their own, so their rows can test a bare kind without a trendline around
// it.
constexpr Runner kTrend = read_as<Trendline>;
constexpr Runner kKind = read_as<TrendlineKind>;

// The tail of the unknown-variant message. The names stand in the order of the kind's index,
// counted from 0: polynomial is fifth and has index 4, as the buffered row near the end of the
// table shows. Inserting a kind in the middle would shift the indices after it.
#define KINDS \
  "expected one of `linear`, `exponential`, `logarithmic`, `power`, `polynomial`, `movingAverage`"

// Name and line are optional and may be null; the two flags are plain booleans, so null is refused
// and false is left out on writing. A kind must be an object or array with a tag, not a bare
// string. In object form a member the kind lacks is dropped, but in array form an extra element is
// an error, as ["power",1] shows. Only the integer range is checked: an order of 0 and a period of
// 1 pass. 2e1 is refused although it equals 20, because an exponent makes it a floating point
// number.
const ModeCase kCases[] = {
    // Only a kind: no name, no line, both flags off; written back alike.
    {kTrend, R"({"kind":{"type":"linear"}})", R"({"kind":{"type":"linear"}})", ""},
    {kTrend, R"({"kind":{"type":"linear"},"displayEquation":true,"displayRSquared":false})",
     R"({"kind":{"type":"linear"},"displayEquation":true})", ""},
    {kTrend,
     R"({"line":{"dash":"sysDot"},"displayRSquared":true,"name":"Trend","kind":{"type":"power"}})",
     R"({"kind":{"type":"power"},"name":"Trend","displayRSquared":true,"line":{"dash":"sysDot"}})",
     ""},
    {kTrend, R"({"kind":{"type":"linear"},"name":null,"line":null})",
     R"({"kind":{"type":"linear"}})", ""},
    {kTrend, R"({"name":"T"})", "error: missing field `kind`", ""},
    {kTrend, R"({"kind":{"type":"linear"},"kind":{"type":"power"}})",
     "error: duplicate field `kind`", ""},
    {kTrend, R"({"kind":{"type":"linear"},"displayEquation":"yes"})",
     R"(error: invalid type: string "yes", expected a boolean)", ""},
    {kTrend, R"({"kind":{"type":"linear"},"displayRSquared":null})",
     "error: invalid type: null, expected a boolean", ""},
    {kTrend, R"({"kind":"linear"})",
     R"(error: invalid type: string "linear", expected internally tagged enum TrendlineKind)", ""},
    {kTrend, R"([{"type":"exponential"},"E",true])",
     R"({"kind":{"type":"exponential"},"name":"E","displayEquation":true})", ""},
    {kTrend, "[]", "error: invalid length 0, expected struct Trendline with 5 elements", ""},
    // Kinds: "type" anywhere, members a kind lacks dropped.
    {kKind, R"({"order":3,"type":"polynomial"})", R"({"type":"polynomial","order":3})", ""},
    {kKind, R"({"type":"linear","order":3})", R"({"type":"linear"})", ""},
    {kKind, R"({"type":"movingAverage","order":3,"period":5})",
     R"({"type":"movingAverage","period":5})", ""},
    {kKind, R"({"type":"polynomial"})", "error: missing field `order`", ""},
    {kKind, R"({"type":"movingAverage","order":3})", "error: missing field `period`", ""},
    {kKind, R"({"type":"polynomial","order":0})", R"({"type":"polynomial","order":0})", ""},
    {kKind, R"({"type":"polynomial","order":255})", R"({"type":"polynomial","order":255})", ""},
    {kKind, R"({"type":"polynomial","order":300})",
     "error: invalid value: integer `300`, expected u8", ""},
    {kKind, R"({"type":"polynomial","order":-1})",
     "error: invalid value: integer `-1`, expected u8", ""},
    {kKind, R"({"type":"polynomial","order":2.5})",
     "error: invalid type: floating point `2.5`, expected u8", ""},
    {kKind, R"({"type":"polynomial","order":null})", "error: invalid type: null, expected u8", ""},
    {kKind, R"({"type":"polynomial","order":2,"order":3})", "error: duplicate field `order`", ""},
    {kKind, R"({"type":"movingAverage","period":1})", R"({"type":"movingAverage","period":1})", ""},
    {kKind, R"({"type":"movingAverage","period":4294967295})",
     R"({"type":"movingAverage","period":4294967295})", ""},
    {kKind, R"({"type":"movingAverage","period":4294967296})",
     "error: invalid value: integer `4294967296`, expected u32", ""},
    {kKind, R"({"type":"movingAverage","period":2e1})",
     "error: invalid type: floating point `20.0`, expected u32", ""},
    {kKind, "{}", "error: missing field `type`", ""},
    {kKind, R"({"type":"linear","type":"power"})", "error: duplicate field `type`", ""},
    {kKind, R"({"type":"Linear"})", "error: unknown variant `Linear`, " KINDS, ""},
    {kKind, R"({"type":"poly","order":2})", "error: unknown variant `poly`, " KINDS, ""},
    {kKind, R"({"type":null})", "error: invalid type: null, expected variant identifier", ""},
    {kKind, R"(["polynomial",3])", R"({"type":"polynomial","order":3})", ""},
    {kKind, R"(["polynomial"])",
     "error: invalid length 0, expected struct variant TrendlineKind::Polynomial with 1 element",
     ""},
    {kKind, R"(["power",1])", "error: invalid length 1, expected 0 elements in sequence", ""},
    {kKind, "7", "error: invalid type: integer `7`, expected internally tagged enum TrendlineKind",
     ""},
    // From a buffered value the tag may be the kind's index.
    {kKind, R"({"type":4,"order":3})",
     "error: invalid type: integer `4`, expected variant identifier",
     R"({"type":"polynomial","order":3})"},
    {kKind, R"({"type":6})", "error: invalid type: integer `6`, expected variant identifier",
     "error: invalid value: integer `6`, expected variant index 0 <= i < 6"},
};

// The rows for trendlines and for bare kinds run together, each through its own runner.
TEST(TrendlineJson, EdgeCasesInBothModes) {
  expect_both_modes(kCases);
}

// b starts again from a before each change, so each inequality rests on a single difference.
TEST(Trendline, EqualityComparesKindParameterNameFlagsAndLine) {
  Trendline a;
  a.kind = TrendlineKind{TrendlineKind::Polynomial{3}};
  Trendline b = a;
  EXPECT_EQ(a, b);
  // The kind stays the same and only its order changes from 3 to 4, so equality must look inside
  // the kind and not just at which one it is.
  b.kind = TrendlineKind{TrendlineKind::Polynomial{4}};
  EXPECT_NE(a, b);
  b = a;
  // An empty name is present and differs from having no name.
  b.name = "";
  EXPECT_NE(a, b);
  b = a;
  b.display_r_squared = true;
  EXPECT_NE(a, b);
  b = a;
  // A line format with nothing set still counts as present, so it differs from an absent line.
  b.line = LineFormat{};
  EXPECT_NE(a, b);
  // Neither of these kinds has a parameter, so they can differ only in which kind is held.
  EXPECT_NE(TrendlineKind{TrendlineKind::Linear{}}, TrendlineKind{TrendlineKind::Power{}});
}

TEST(Trendline, DiagnosticText) {
  Trendline t;
  // The kind holds one of several small structs, and the parameter belongs to the struct: a period
  // exists only for a moving average and an order only for a polynomial.
  t.kind = TrendlineKind{TrendlineKind::MovingAverage{4}};
  t.name = "Avg";
  // Both flags and the absent line are printed, though the JSON for this trendline would leave all
  // three out.
  EXPECT_EQ(debug_text(t),
            "Trendline { kind: TrendlineKind::MovingAverage { period: 4 }, name: Some(\"Avg\"), "
            "display_equation: "
            "false, display_r_squared: false, line: None }");
  // A kind with a parameter prints it in braces, while one without prints only its name, with no
  // empty braces.
  EXPECT_EQ(debug_text(TrendlineKind{TrendlineKind::Polynomial{2}}),
            "TrendlineKind::Polynomial { order: 2 }");
  EXPECT_EQ(debug_text(TrendlineKind{TrendlineKind::Logarithmic{}}), "TrendlineKind::Logarithmic");
}

// Each random trendline must come back equal after writing and reading, which also covers
// combinations of kind, name, flags and line that the table does not list.
TEST(TrendlineJson, WriteReadProperty) {
  testing::RandomRecords gen(21102);
  for (int i = 0; i < 500; ++i) testing::expect_round_trip(gen.trendline());
}

}  // namespace
}  // namespace core_model::chart
