// Chart objects on sheets: the JSON form, fresh ids and default names (the
// 64-bit mend at the top of the id range included), the checks and their
// order, update, anchor, removal and the chart-sheet flag; every refusal
// leaves the list as it was.
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/refs.h"

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::chart {
namespace {

namespace cm = core_model::chart;
using engine_formula::SheetId;

// Only the id and name are set; anchor and chart stay at their defaults, which pass the checks. Id
// 0 asks the workbook for a fresh id, and an empty name asks for the default "Chart N" built from
// the final id.
ChartObject object(std::uint32_t id, std::string name = "") {
  ChartObject o;
  o.id = id;
  o.name = std::move(name);
  return o;
}

// The text goes in unparsed. Parsing happens in the workbook's check, which is why a malformed
// reference can be carried as far as add_chart and refused there.
cm::Series series_over(std::string values) {
  cm::Series s;
  s.values = cm::DataRef::ref(std::move(values));
  return s;
}

// Ids come back in list order, so a comparison checks the position of the charts as well as their
// numbers.
std::vector<std::uint32_t> ids(const Workbook& wb, SheetId sheet) {
  std::vector<std::uint32_t> out;
  for (const ChartObject& o : wb.charts(sheet)) out.push_back(o.id);
  return out;
}

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;
constexpr Runner kObject = read_as<ChartObject>;

// These fragments are raw string literals without the outer braces, so the compiler joins them
// with the literals beside them. They must stay literals: a std::string or a variable could not be
// joined this way inside the constant table.
#define ANCHOR R"("anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1})"
#define CHART R"("chart":{"kind":{"type":"pie"}})"
// The form CHART takes when written back: the absent series become an empty list, and the axes
// appear with their defaults.
#define CHART_OUT R"("chart":{"kind":{"type":"pie"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}})"

// Input, then the expected output or error. The second case shows that an unknown key ("note") is
// dropped and a null pivot is not written. 4294967295 is the largest 32-bit id and reads; one more
// is refused.
const ModeCase kObjectCases[] = {
    {kObject, R"({"id":0,)" ANCHOR "," CHART "}", R"({"id":0,)" ANCHOR "," CHART_OUT "}", ""},
    {kObject, R"({"pivot":null,"note":[1],"id":4294967295,"name":"Sales",)" ANCHOR "," CHART "}",
     R"({"id":4294967295,"name":"Sales",)" ANCHOR "," CHART_OUT "}", ""},
    {kObject, R"({"id":1,)" ANCHOR "," CHART R"(,"pivot":3})", R"({"id":1,)" ANCHOR "," CHART_OUT R"(,"pivot":3})", ""},
    {kObject, R"({"id":1,)" ANCHOR "}", "error: missing field `chart`", ""},
    {kObject, R"({"id":1,"id":2,)" ANCHOR "," CHART "}", "error: duplicate field `id`", ""},
    {kObject, R"({"id":4294967296,)" ANCHOR "," CHART "}",
     "error: invalid value: integer `4294967296`, expected u32", ""},
    // Reading does not check: a style of 0 and column 20000 read.
    {kObject, R"({"id":1,"anchor":{"type":"oneCell","from":{"col":20000,"row":0},"width":1,"height":1},)"
              R"("chart":{"kind":{"type":"pie"},"style":0}})",
     R"({"id":1,"anchor":{"type":"oneCell","from":{"col":20000,"row":0,"colOffset":0,"rowOffset":0},"width":1,"height":1},)"
     R"("chart":{"kind":{"type":"pie"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}},"style":0}})",
     ""},
};

TEST(ChartObjectJson, EdgeCasesInBothModes) { expect_both_modes(kObjectCases); }

// A fresh id is one above the highest id now in the list, not a count that only grows. After {1,
// 5} comes 6, but once 6 and 5 are removed the highest is 1, so 2 is handed out. An id can
// therefore return after its chart is removed.
TEST(Charts, FreshIdsAndDefaultNames) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_EQ(*wb.add_chart(s, object(0)), 1u);
  ASSERT_EQ(*wb.add_chart(s, object(0)), 2u);
  EXPECT_EQ(wb.charts(s)[0].name, "Chart 1");
  EXPECT_EQ(wb.charts(s)[1].name, "Chart 2");
  ASSERT_EQ(*wb.add_chart(s, object(0, "Mine")), 3u);
  EXPECT_EQ(wb.chart(s, 3)->name, "Mine");

  ASSERT_TRUE(wb.set_charts(s, {object(1), object(5)}));
  EXPECT_EQ(*wb.add_chart(s, object(0)), 6u);
  ASSERT_TRUE(wb.remove_chart(s, 6));
  ASSERT_TRUE(wb.remove_chart(s, 5));
  EXPECT_EQ(*wb.add_chart(s, object(0)), 2u);

  // Given ids are taken into account before zeros are filled, wherever they stand: with 7 in the
  // middle the zeros become 8 and 9, and the first does not become 1. The list keeps its order.
  ASSERT_TRUE(wb.set_charts(s, {object(0), object(7), object(0)}));
  EXPECT_EQ(ids(wb, s), (std::vector<std::uint32_t>{8, 7, 9}));
  EXPECT_EQ(wb.charts(s)[2].name, "Chart 9");
}

// One above UINT32_MAX does not fit in 32 bits, so the search turns to the smallest id not in use:
// with 1 taken, the zeros become 2 and 3, and the next add gets 4.
TEST(Charts, FreshIdsAtTheTopOfTheRangeTakeTheSmallestFree) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_charts(s, {object(UINT32_MAX), object(1), object(0), object(0)}));
  EXPECT_EQ(ids(wb, s), (std::vector<std::uint32_t>{UINT32_MAX, 1, 2, 3}));
  EXPECT_EQ(*wb.add_chart(s, object(0)), 4u);
  // The change of method happens within one call: the first zero still gets UINT32_MAX, one above
  // the highest, and the second then falls back to 1.
  ASSERT_TRUE(wb.set_charts(s, {object(UINT32_MAX - 1), object(0), object(0)}));
  EXPECT_EQ(ids(wb, s), (std::vector<std::uint32_t>{UINT32_MAX - 1, UINT32_MAX, 1}));
}

// Several cases break more than one rule at once, so the message tells which check comes first.
// For add_chart the order is anchor, style, number of series, then the sheet, then the duplicate
// id.
TEST(Charts, ChecksTheirOrderAndMessages) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.add_chart(s, object(5)));
  const std::vector<ChartObject> before = wb.charts(s);

  ChartObject bad_anchor = object(5);
  // This object breaks four rules in its case: a negative size, style 0, id 5 already taken and,
  // through the case, an unknown sheet. Only the anchor may be reported.
  bad_anchor.anchor = ChartAnchor{ChartAnchor::OneCell{{0, 0}, -1, 0}};
  bad_anchor.chart.style = 0;
  ChartObject bad_style = object(5);
  bad_style.chart.style = 0;
  // 300 series are past the limit of 255, yet the message must name the style, which is checked
  // earlier.
  for (int i = 0; i < 300; ++i) bad_style.chart.series.push_back(series_over("A1"));
  ChartObject style49 = object(0);
  style49.chart.style = 49;
  ChartObject colon = object(0);
  // The range has no second corner, so it does not parse. The error must quote the text as given.
  colon.chart.series.push_back(series_over("Sheet1!$A$1:"));
  ChartObject many = object(0);
  for (int i = 0; i < 256; ++i) many.chart.series.push_back(series_over("A1"));

  struct Case {
    const char* desc;
    ChartObject o;
    SheetId sheet;
    const char* error;
  };
  const Case cases[] = {
      {"anchor before chart and sheet", bad_anchor, SheetId{9}, "invalid chart: invalid anchor"},
      {"style before the series count", bad_style, s, "invalid chart: style 0"},
      {"style 49", style49, s, "invalid chart: style 49"},
      {"a formula that does not parse, quoted", colon, s, R"(invalid chart: reference "Sheet1!$A$1:")"},
      {"256 series", many, s, "invalid chart: more than 255 series"},
      {"chart before sheet", style49, SheetId{9}, "invalid chart: style 49"},
      {"sheet before id", object(5), SheetId{9}, "unknown sheet SheetId(9)"},
      {"duplicate id", object(5), s, "invalid chart: duplicate chart id 5"},
  };
  // The list of sheet 0 is compared after add_chart and set_charts have both run, so a partial
  // change by either would show here.
  for (const Case& c : cases) {
    auto added = wb.add_chart(c.sheet, c.o);
    ASSERT_FALSE(added) << c.desc;
    EXPECT_EQ(added.error().to_string(), c.error) << c.desc;
    auto set = wb.set_charts(c.sheet, {c.o});
    EXPECT_EQ(wb.charts(s), before) << c.desc;
  }
  // set_charts looks at the sheet first, the reverse of add_chart: the same bad anchor on sheet 9
  // now reports the unknown sheet. Duplicates are also searched within the new list itself, where
  // neither 3 is in use on the sheet.
  EXPECT_EQ(wb.set_charts(SheetId{9}, {bad_anchor}).error().to_string(), "unknown sheet SheetId(9)");
  EXPECT_EQ(wb.set_charts(s, {object(3), object(3)}).error().to_string(), "invalid chart: duplicate chart id 3");
  EXPECT_EQ(wb.charts(s), before);

  // What passes: styles 1 and 48, 255 series, "#REF!", sheet-qualified areas
  // with and without "=", a name of the workbook itself as files write it
  // ("[0]!Dates").
  ChartObject ok = object(0);
  ok.chart.style = 48;
  // 254 series here and one more below make exactly 255, the largest number allowed. Blanks around
  // a formula do not make it invalid.
  for (int i = 0; i < 254; ++i) ok.chart.series.push_back(series_over(i % 2 ? "#REF!" : " =Sheet1!$A$1:$B$3 "));
  ok.chart.series.push_back(series_over("[0]!Dates"));
  EXPECT_TRUE(wb.add_chart(s, ok));
  ok.chart.style = 1;
  EXPECT_TRUE(check_chart(ok.chart));
  EXPECT_TRUE(wb.set_charts(s, {}));
  EXPECT_TRUE(wb.charts(s).empty());
}

// update_chart replaces only the chart model and returns the one it replaced; the name and the
// pivot belong to the object around it and must survive.
TEST(Charts, UpdateAnchorRemoveAndTheFlag) {
  Workbook wb;
  const SheetId s{0};
  ChartObject o = object(0, "Keep");
  o.pivot = 4;
  ASSERT_TRUE(wb.add_chart(s, o));
  ASSERT_TRUE(wb.add_chart(s, object(0)));
  ASSERT_TRUE(wb.add_chart(s, object(0)));

  cm::Chart model;
  model.kind = cm::ChartKind{cm::ChartKind::Pie{}};
  // An unknown sheet is reported as an unknown chart here, unlike in add_chart. The model is
  // checked before the lookup: with style 0 and the missing id 9, the style is what gets reported.
  EXPECT_EQ(wb.update_chart(s, 9, model).error().to_string(), "unknown chart 9");
  EXPECT_EQ(wb.update_chart(SheetId{40}, 1, model).error().to_string(), "unknown chart 1");
  model.style = 0;
  EXPECT_EQ(wb.update_chart(s, 9, model).error().to_string(), "invalid chart: style 0");
  model.style = 2;
  auto old = wb.update_chart(s, 1, model);
  ASSERT_TRUE(old);
  EXPECT_EQ(*old, cm::Chart{});
  EXPECT_EQ(wb.chart(s, 1)->chart, model);
  EXPECT_EQ(wb.chart(s, 1)->name, "Keep");
  EXPECT_EQ(wb.chart(s, 1)->pivot, 4u);

  const ChartAnchor moved{ChartAnchor::Absolute{1, 2, 3, 4}};
  // The new anchor goes through the same check as in add_chart. The refused call must leave the
  // default anchor in place, which the next call returns as the old one.
  EXPECT_EQ(wb.set_chart_anchor(s, 2, ChartAnchor{ChartAnchor::Absolute{0, 0, -1, 0}}).error().to_string(),
            "invalid chart: invalid anchor");
  EXPECT_EQ(*wb.set_chart_anchor(s, 2, moved), ChartAnchor{});
  EXPECT_EQ(wb.chart(s, 2)->anchor, moved);

  // Removal hands back the whole object, with the anchor set just before. The charts around it
  // keep their ids, so 1 and 3 remain with a gap.
  auto removed = wb.remove_chart(s, 2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->anchor, moved);
  EXPECT_EQ(ids(wb, s), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(wb.remove_chart(s, 2).error().to_string(), "unknown chart 2");

  // Queries on an unknown sheet answer with an empty list or false, while setting the flag there
  // is an error.
  EXPECT_TRUE(wb.charts(SheetId{77}).empty());
  EXPECT_FALSE(wb.is_chart_sheet(SheetId{77}));
  EXPECT_EQ(wb.set_chart_sheet(SheetId{77}, true).error().code(), "unknown_sheet");
  ASSERT_TRUE(wb.set_chart_sheet(s, true));
  EXPECT_TRUE(wb.is_chart_sheet(s));
}

// The references a proposal writes, with the quoting of its sheet names,
// and their reprint after a rename (the parser's quoting) both read back as
// references to that sheet.
TEST(Charts, ProposedReferencesParseForEverySheetName) {
  // The names look like something else in a formula: logicals, cell addresses, pieces of R1C1
  // notation, numbers. Others hold a blank, an apostrophe or letters outside ASCII. A name left
  // unquoted where quotes are needed would parse as another expression or not at all.
  for (const char* name : {"R", "TRUE", "true", "FALSE", "Data_2", "a.b", "ABCD1", "My Sheet", "2024", "A1", "R1C1",
                           "rc", "Bob's", "Données", "_x"}) {
    Workbook wb;
    auto added = wb.add_sheet(name);
    ASSERT_TRUE(added) << name;
    // A single number cell is enough for from_range to propose a chart with one series, whose
    // values formula carries the sheet name under test.
    const auto c = cm::Chart::from_range(name, 0, 0, {{cm::CellClass::Number}});
    ASSERT_TRUE(c);
    const std::string& formula = c->series[0].values.as_ref()->formula;
    ASSERT_TRUE(parse_ref(formula)) << formula;
    EXPECT_TRUE(wb.resolve_ref(formula, SheetId{0}, false)) << formula;
    // This takes the second route, where the parser prints the name. Comparing the parsed sheet
    // name, not the text, lets the quotes differ while the name itself must come back unchanged.
    const auto again = renamed("Sheet1!A1", "Sheet1", name);
    ASSERT_TRUE(again);
    const auto e = parse_ref(*again);
    ASSERT_TRUE(e) << *again;
    const auto* ref = e->as<engine_formula::Expr::Reference>();
    ASSERT_TRUE(ref && ref->sheet) << *again;
    EXPECT_EQ(*ref->sheet, name) << *again;
  }
}

// The snapshot installs charts through set_charts: fresh ids and names for
// records that carry id 0, the chart-sheet flag, and a chart that fails its
// check fails the whole load.
TEST(Charts, SnapshotLoadChecksTheCharts) {
  // Reading the JSON must succeed even for the bad style, since reading does not check values. The
  // refusal can then come only from from_snapshot.
  const auto load = [](std::string_view chart) {
    const std::string text = std::string(R"({"sheets":[{"name":"S","charts":[{"id":0,)" ANCHOR R"(,"chart":)") +
                             std::string(chart) + R"(}],"chartSheet":true}],"styles":[{}]})";
    auto snap = codec::json::read<snapshot::WorkbookSnapshot>(text);
    EXPECT_TRUE(snap) << snap.error().text();
    return Workbook::from_snapshot(*snap);
  };
  auto wb = load(R"({"kind":{"type":"pie"}})");
  ASSERT_TRUE(wb) << wb.error().to_string();
  ASSERT_EQ(wb->charts(SheetId{0}).size(), 1u);
  EXPECT_EQ(wb->charts(SheetId{0})[0].id, 1u);
  EXPECT_EQ(wb->charts(SheetId{0})[0].name, "Chart 1");
  EXPECT_TRUE(wb->is_chart_sheet(SheetId{0}));
  auto bad = load(R"({"kind":{"type":"pie"},"style":0})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "invalid chart: style 0");
}

}  // namespace
}  // namespace model_sheet::chart
