// Data labels, point labels and label positions: the edge cases of their JSON
// forms read straight from text and from a buffered value, the chart part
// name table, equality, the non-finite repair and a write-read property over
// random data labels.
#include "core_model/chart/labels.h"

#include <cmath>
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

// Each runner binds a table row to the record type its text is read as, which lets one table cover
// all three types.
constexpr Runner kLabels = read_as<DataLabels>;
constexpr Runner kPoint = read_as<PointLabel>;
constexpr Runner kPosition = read_as<LabelPosition>;

// A macro rather than a constant, because the rows below join it to other string literals at
// compile time. The names are in alphabetical order and must match the reader's message exactly.
#define POSITIONS                                                                                            \
  "expected one of `bestFit`, `bottom`, `center`, `insideBase`, `insideEnd`, `left`, `outsideEnd`, `right`, " \
  "`top`"

// A row holds the runner, the input, the expected rewrite or error when reading text, and the
// result from a buffered value where that differs. For example, {"right":{}} is an error from text
// but reads as "right" when buffered. Rewrites use a fixed member order whatever the input order,
// and leave out defaults: "showValue":false comes back as {}. A null clears an optional member
// such as "position" but is an error for a boolean or for "points". In array form, missing
// trailing members take their defaults, while one element too many is an error.
const ModeCase kCases[] = {
    // Data labels: every member defaulted, written only when set.
    {kLabels, "{}", "{}", ""},
    {kLabels, R"({"showValue":true})", R"({"showValue":true})", ""},
    {kLabels, R"({"showValue":false})", "{}", ""},
    {kLabels, R"({"points":[{"idx":2},{"idx":0}],"position":"outsideEnd"})",
     R"({"position":"outsideEnd","points":[{"idx":2},{"idx":0}]})", ""},
    {kLabels,
     R"({"points":[],"textFormat":{"size":9},"leaderLines":true,"showRange":true,"range":{"type":"ref","formula":"S!$C$1:$C$3","cache":["a","b"]},"numberFormat":"0.0","showLegendKey":true,"showSeries":true,"showCategory":true,"showPercent":true})",
     R"({"showPercent":true,"showCategory":true,"showSeries":true,"showLegendKey":true,"numberFormat":"0.0",)"
     R"("range":{"type":"ref","formula":"S!$C$1:$C$3","cache":["a","b"]},"showRange":true,"leaderLines":true,)"
     R"("textFormat":{"size":9.0}})",
     ""},
    {kLabels, R"({"points":null})", "error: invalid type: null, expected a sequence", ""},
    {kLabels, R"({"showValue":null})", "error: invalid type: null, expected a boolean", ""},
    {kLabels, R"({"range":null,"position":null,"numberFormat":null,"textFormat":null})", "{}", ""},
    {kLabels, R"({"range":{"type":"literal"}})", "error: missing field `values`", ""},
    {kLabels, R"({"range":{"type":0,"formula":"S!A1"}})",
     "error: invalid type: integer `0`, expected variant identifier",
     R"({"range":{"type":"ref","formula":"S!A1"}})"},
    {kLabels, R"({"numberFormat":0})", "error: invalid type: integer `0`, expected a string", ""},
    {kLabels, R"({"points":[{"idx":0},{"showValue":true}]})", "error: missing field `idx`", ""},
    {kLabels, R"({"showValue":true,"showValue":true})", "error: duplicate field `showValue`", ""},
    {kLabels, R"({"position":"Top"})", "error: unknown variant `Top`, " POSITIONS, ""},
    {kLabels, R"({"position":"t"})", "error: unknown variant `t`, " POSITIONS, ""},
    {kLabels, "[true,false,false,false,false,\"top\"]", R"({"showValue":true,"position":"top"})", ""},
    {kLabels, "[false,false,false,false,false,null,null,null,false,false,null,[],0]",
     "error: invalid length 13, expected 12 elements in sequence", ""},
    {kLabels, "1", "error: invalid type: integer `1`, expected struct DataLabels", ""},
    // Point labels: "idx" required, first, within 32 bits unsigned.
    {kPoint, R"({"idx":0})", R"({"idx":0})", ""},
    {kPoint, "{}", "error: missing field `idx`", ""},
    {kPoint, R"({"idx":-1})", "error: invalid value: integer `-1`, expected u32", ""},
    {kPoint, R"({"idx":1.5})", "error: invalid type: floating point `1.5`, expected u32", ""},
    {kPoint, R"({"idx":1e2})", "error: invalid type: floating point `100.0`, expected u32", ""},
    {kPoint, R"({"idx":4294967295})", R"({"idx":4294967295})", ""},
    {kPoint, R"({"idx":4294967296})", "error: invalid value: integer `4294967296`, expected u32", ""},
    {kPoint, R"({"idx":null})", "error: invalid type: null, expected u32", ""},
    {kPoint, R"({"showValue":true,"delete":true,"idx":3})", R"({"idx":3,"delete":true,"showValue":true})", ""},
    {kPoint,
     R"({"layout":{"x":0.5,"y":0.5},"textFormat":{},"numberFormat":"0%","position":"left","showRange":true,"showSeries":true,"showCategory":true,"showPercent":true,"idx":1})",
     R"({"idx":1,"showPercent":true,"showCategory":true,"showSeries":true,"showRange":true,"position":"left",)"
     R"("numberFormat":"0%","textFormat":{},"layout":{"x":0.5,"y":0.5}})",
     ""},
    {kPoint, R"({"idx":0,"layout":{"x":0.5}})", "error: missing field `y`", ""},
    {kPoint, R"({"idx":0,"delete":null})", "error: invalid type: null, expected a boolean", ""},
    {kPoint, R"({"idx":0,"idx":1})", "error: duplicate field `idx`", ""},
    {kPoint, "[]", "error: invalid length 0, expected struct PointLabel with 11 elements", ""},
    {kPoint, "[7,true]", R"({"idx":7,"delete":true})", ""},
    {kPoint, "[0,false,false,false,false,false,false,null,null,null,null,null]",
     "error: invalid length 12, expected 11 elements in sequence", ""},
    {kPoint, R"("0")", R"(error: invalid type: string "0", expected struct PointLabel)", ""},
    // Positions: exact names; the one-member object form, {} only buffered.
    {kPosition, R"("insideBase")", R"("insideBase")", ""},
    {kPosition, R"("Center")", "error: unknown variant `Center`, " POSITIONS, ""},
    {kPosition, R"({"right":null})", R"("right")", ""},
    {kPosition, R"({"right":{}})", "error: invalid type: map, expected unit", R"("right")"},
    {kPosition, R"({"right":null,"left":null})", "error: invalid value: map, expected map with a single key", ""},
};

TEST(DataLabelsJson, EdgeCasesInBothModes) { expect_both_modes(kCases); }

// The chart part uses short names where JSON uses long ones, and neither reader accepts the
// other's: "t" is Top here but an unknown variant in the JSON table, and "top" is rejected here.
TEST(LabelPosition, ChartPartNamesBothWays) {
  // Holds the same nine positions as the JSON error text. A new position needs a row here, since
  // nothing in the loop notices one that is missing.
  const std::pair<std::string_view, LabelPosition> kTable[] = {
      {"bestFit", LabelPosition::BestFit}, {"b", LabelPosition::Bottom},          {"ctr", LabelPosition::Center},
      {"inBase", LabelPosition::InsideBase}, {"inEnd", LabelPosition::InsideEnd}, {"l", LabelPosition::Left},
      {"outEnd", LabelPosition::OutsideEnd}, {"r", LabelPosition::Right},          {"t", LabelPosition::Top},
  };
  for (const auto& [name, position] : kTable) {
    EXPECT_EQ(label_position::from_ooxml_name(name), position) << name;
    EXPECT_EQ(label_position::ooxml_name(position), name);
  }
  // Near misses show that the match is exact: the JSON names, a wrong case and a trailing blank
  // give no position instead of a closest guess.
  for (std::string_view bad : {"center", "B", "", "top", "Ctr", "ctr "})
    EXPECT_EQ(label_position::from_ooxml_name(bad), std::nullopt) << bad;
}

TEST(DataLabels, EqualityFollowsPointOrder) {
  DataLabels a;
  // p0 keeps the default index 0, so the two entries differ only by index.
  PointLabel p0;
  PointLabel p1;
  p1.idx = 1;
  a.points = {p0, p1};
  DataLabels b = a;
  EXPECT_EQ(a, b);
  // The same two entries in the other order make the records unequal. Points are compared as a
  // sequence, because with repeated indexes the order decides which entry governs.
  std::swap(b.points[0], b.points[1]);
  EXPECT_NE(a, b);
  // Two entries for one index are both kept and written back in order.
  PointLabel first;
  // The two entries for index 4 contradict each other: one shows a value, the other deletes the
  // label. Reading or writing must not merge, sort or drop either, or the look of that point could
  // change.
  first.idx = 4;
  first.show_value = true;
  PointLabel second;
  second.idx = 4;
  second.deleted = true;
  DataLabels twice;
  twice.points = {first, second};
  EXPECT_EQ(*cj::write(twice), R"({"points":[{"idx":4,"showValue":true},{"idx":4,"delete":true}]})");
  EXPECT_EQ(cj::read<DataLabels>(*cj::write(twice)), twice);
}

// Puts a NaN in four places with different repairs: a chart value, an optional text size, and a
// required and an optional member of the layout.
TEST(DataLabels, NonFiniteRepair) {
  const double nan = std::nan("");
  DataLabels d;
  d.range = DataRef::literal({ChartValue{ChartValue::Number{nan}}});
  d.text_format = TextFormat{};
  d.text_format->size = nan;
  PointLabel p;
  p.layout = ManualLayout{nan, 0.5, nan, std::nullopt};
  d.points = {p};
  // NaN is unequal to itself, so a record holding one doesn't even equal itself. This checks that
  // the NaNs really are there before the repair.
  EXPECT_NE(d, d);
  // The repair works in place and depends on what the member can hold. The chart value turns blank
  // and is written as null, the optional floats are removed, and the required x becomes 0.0. The
  // finite y of 0.5 is kept.
  repair_non_finite(d);
  EXPECT_EQ(d, d);
  EXPECT_EQ(*cj::write(d), R"({"range":{"type":"literal","values":[null]},"textFormat":{},)"
                           R"("points":[{"idx":0,"layout":{"x":0.0,"y":0.5}}]})");
}

TEST(DataLabels, DiagnosticText) {
  DataLabels d;
  d.position = LabelPosition::InsideEnd;
  d.points.push_back(PointLabel{});
  // Unlike the JSON form, the diagnostic text lists members that hold their defaults, with None
  // for an absent optional and Some(...) for a present one. The C++ member deleted is printed as
  // "delete", as it is named in JSON.
  EXPECT_EQ(debug_text(d),
            "DataLabels { show_value: false, show_percent: false, show_category: false, show_series: false, "
            "show_legend_key: false, position: Some(InsideEnd), number_format: None, range: None, show_range: false, "
            "leader_lines: false, text_format: None, points: [PointLabel { idx: 0, delete: false, show_value: false, "
            "show_percent: false, show_category: false, show_series: false, show_range: false, position: None, "
            "number_format: None, text_format: None, layout: None }] }");
}

// Random finite records: written, read back in both modes, equal, and
// rewritten byte for byte.
TEST(DataLabelsJson, WriteReadProperty) {
  // Poison stays off, so the floats are finite. A NaN would fail the equality check in
  // expect_round_trip even if reading and writing were correct.
  testing::RandomRecords gen(3087);
  // Many records are needed because the optional members are drawn independently, and one record
  // covers just one combination of them.
  for (int i = 0; i < 500; ++i) testing::expect_round_trip(gen.data_labels());
}

}  // namespace
}  // namespace core_model::chart
