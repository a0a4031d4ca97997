// Chart kinds and their options: the edge cases of their JSON forms read
// straight from text and from a buffered value, equality, diagnostic texts
// and a write-read property over random kinds.
#include "core_model/chart/kind.h"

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

// Reads chart kinds from JSON and compares the canonical rewrite or the error message, then checks
// the same variant type in memory. One reader constant feeds the whole table, and both ways of
// reading go through the same rows. The remaining tests build kinds directly to pin down what
// equality looks at and how the diagnostic text is laid out. Random kinds then cover combinations
// of options that the table does not spell out.
constexpr Runner kKind = read_as<ChartKind>;

// Shared by the rows with an unknown tag. The names stand in index order from 0, which is why the
// buffered tag 6 in the table means combo. Inserting a kind in the middle would shift the indexes
// after it.
#define KINDS \
  "expected one of `bar`, `line`, `area`, `pie`, `doughnut`, `scatter`, `combo`, `unsupported`"

// Members that a kind does not use are skipped without looking at their type, so combo accepts a
// grouping of 7. Members it does use are required: markers has no default, and null is refused.
// Unsupported charts keep their XML and their relationships; an empty parts list is dropped when
// written, and an external relationship keeps its flag, which moves behind the target. In the
// array form the tag is not counted, so ["line","standard"] has length 1 of 2, and ["pie"] is
// complete.
const ModeCase kCases[] = {
    {kKind, R"({"type":"bar","direction":"bar","grouping":"stacked"})",
     R"({"type":"bar","direction":"bar","grouping":"stacked"})", ""},
    {kKind, R"({"grouping":"clustered","direction":"column","type":"bar"})",
     R"({"type":"bar","direction":"column","grouping":"clustered"})", ""},
    {kKind, R"({"type":"bar","direction":"bar"})", "error: missing field `grouping`", ""},
    {kKind, R"({"type":"bar","grouping":"stacked"})", "error: missing field `direction`", ""},
    {kKind, R"({"type":"bar","direction":"col","grouping":"stacked"})",
     "error: unknown variant `col`, expected `column` or `bar`", ""},
    {kKind, R"({"type":"bar","direction":"bar","direction":"column","grouping":"stacked"})",
     "error: duplicate field `direction`", ""},
    {kKind, R"({"type":"line","grouping":"standard"})", "error: missing field `markers`", ""},
    {kKind, R"({"grouping":"standard","markers":false,"type":"line"})",
     R"({"type":"line","grouping":"standard","markers":false})", ""},
    {kKind, R"({"type":"line","grouping":"standard","markers":null})",
     "error: invalid type: null, expected a boolean", ""},
    {kKind, R"({"type":"line","grouping":"Standard","markers":true})",
     "error: unknown variant `Standard`, expected one of `standard`, `clustered`, `stacked`, "
     "`percentStacked`",
     ""},
    {kKind, R"({"type":"area","grouping":"percentStacked"})",
     R"({"type":"area","grouping":"percentStacked"})", ""},
    {kKind, R"({"type":"area"})", "error: missing field `grouping`", ""},
    {kKind, R"({"type":"pie","direction":"bar"})", R"({"type":"pie"})", ""},
    {kKind, R"({"type":"doughnut","holeSize":50})", R"({"type":"doughnut"})", ""},
    {kKind, R"({"type":"combo","grouping":7})", R"({"type":"combo"})", ""},
    {kKind, R"({"type":"scatter","style":"smoothMarker"})",
     R"({"type":"scatter","style":"smoothMarker"})", ""},
    {kKind, R"({"type":"scatter"})", "error: missing field `style`", ""},
    {kKind, R"({"type":"scatter","style":"Smooth"})",
     "error: unknown variant `Smooth`, expected one of `marker`, `lineMarker`, `line`, "
     "`smoothMarker`, `smooth`",
     ""},
    {kKind, R"({"xml":"<c:chartSpace/>","kind":"surfaceChart","type":"unsupported"})",
     R"({"type":"unsupported","kind":"surfaceChart","xml":"<c:chartSpace/>"})", ""},
    {kKind, R"({"type":"unsupported","kind":"surfaceChart"})", "error: missing field `xml`", ""},
    // Kept relationships: an internal one with its part, an external one.
    {kKind,
     R"({"type":"unsupported","kind":"radarChart","xml":"<x/>","parts":[{"id":"rId2","type":"t","target":"../media/a.png",)"
     R"("part":{"contentType":"image/png","data":"AQI="}},{"external":true,"id":"rId3","type":"h","target":"https://e/"}]})",
     R"({"type":"unsupported","kind":"radarChart","xml":"<x/>","parts":[{"id":"rId2","type":"t","target":"../media/a.png",)"
     R"("part":{"contentType":"image/png","data":"AQI="}},{"id":"rId3","type":"h","target":"https://e/","external":true}]})",
     ""},
    {kKind, R"({"type":"unsupported","kind":"radarChart","xml":"<x/>","parts":[]})",
     R"({"type":"unsupported","kind":"radarChart","xml":"<x/>"})", ""},
    {kKind, R"({"type":"unsupported","kind":"radarChart","xml":"<x/>","parts":[{"id":"rId2","type":"t"}]})",
     "error: missing field `target`", ""},
    {kKind, R"({"type":"unsupported","kind":null,"xml":""})",
     "error: invalid type: null, expected a string", ""},
    {kKind, R"({"type":"Bar","direction":"bar","grouping":"stacked"})",
     "error: unknown variant `Bar`, " KINDS, ""},
    {kKind, R"({"type":"column"})", "error: unknown variant `column`, " KINDS, ""},
    {kKind, R"({"direction":"bar"})", "error: missing field `type`", ""},
    {kKind, R"({"type":"pie","type":"doughnut"})", "error: duplicate field `type`", ""},
    {kKind, R"("bar")",
     R"(error: invalid type: string "bar", expected internally tagged enum ChartKind)", ""},
    {kKind, R"(["bar","column","clustered"])",
     R"({"type":"bar","direction":"column","grouping":"clustered"})", ""},
    {kKind, R"(["line","standard"])",
     "error: invalid length 1, expected struct variant ChartKind::Line with 2 elements", ""},
    {kKind, R"(["pie"])", R"({"type":"pie"})", ""},
    {kKind, "[]", "error: missing field `type`", ""},
    // From a buffered value the tag may be the kind's index.
    {kKind, R"({"type":6})", "error: invalid type: integer `6`, expected variant identifier",
     R"({"type":"combo"})"},
    {kKind, R"({"type":8})", "error: invalid type: integer `8`, expected variant identifier",
     "error: invalid value: integer `8`, expected variant index 0 <= i < 8"},
};

TEST(ChartKindJson, EdgeCasesInBothModes) {
  // Rows with a filled last column expect a different result from the buffered read. Here these
  // are the numeric tags, which the text reader refuses whether or not the index is in range.
  expect_both_modes(kCases);
}

TEST(ChartKind, Equality) {
  // The two kinds differ only by one letter inside the XML, so equality has to compare the kept
  // text and not just the kind's name.
  const ChartKind a{ChartKind::Unsupported{"surfaceChart", "<c:chartSpace>a</c:chartSpace>", {}}};
  const ChartKind b{ChartKind::Unsupported{"surfaceChart", "<c:chartSpace>b</c:chartSpace>", {}}};
  EXPECT_NE(a, b);
  EXPECT_EQ(a, ChartKind(a));
  // Neither variant has members, so only the chosen alternative can tell them apart.
  EXPECT_NE(ChartKind{ChartKind::Pie{}}, ChartKind{ChartKind::Doughnut{}});
  // Both are clustered bars, and the direction alone makes them unequal.
  EXPECT_NE(ChartKind::clustered_columns(),
            (ChartKind{ChartKind::Bar{BarDirection::Bar, Grouping::Clustered}}));
  // Pins what the factory chooses. The inequality above would also pass if it returned some other
  // wrong kind.
  EXPECT_EQ(*cj::write(ChartKind::clustered_columns()),
            R"({"type":"bar","direction":"column","grouping":"clustered"})");
}

TEST(ChartKind, DiagnosticText) {
  // Enumerators print under their C++ names here, Stacked rather than the JSON spelling stacked,
  // and a false markers is still shown.
  EXPECT_EQ(debug_text(ChartKind{ChartKind::Line{Grouping::Stacked, false}}),
            "ChartKind::Line { grouping: Stacked, markers: false }");
  EXPECT_EQ(debug_text(ChartKind{ChartKind::Combo{}}), "ChartKind::Combo");
  // With no relationships the parts entry is missing altogether, whereas the JSON-like absent
  // members of other records print as None.
  EXPECT_EQ(debug_text(ChartKind{ChartKind::Unsupported{"stockChart", "<x/>", {}}}),
            "ChartKind::Unsupported { kind: \"stockChart\", xml: \"<x/>\" }");
  // Relationships are summarised by their number, so one entry prints as parts: 1 and its id, type
  // and target do not appear. Two kinds with the same diagnostic text can therefore still be
  // unequal.
  EXPECT_EQ(debug_text(ChartKind{ChartKind::Unsupported{"stockChart", "<x/>", {KeptRelationship{"rId1", "t", "a", false, std::nullopt}}}}),
            "ChartKind::Unsupported { kind: \"stockChart\", xml: \"<x/>\", parts: 1 }");
}

TEST(ChartKindJson, WriteReadProperty) {
  testing::RandomRecords gen(21106);
  // The same generator object serves all 500 rounds, so adding a draw to it changes the kinds that
  // later rounds see.
  for (int i = 0; i < 500; ++i) testing::expect_round_trip(gen.chart_kind());
}

}  // namespace
}  // namespace core_model::chart
