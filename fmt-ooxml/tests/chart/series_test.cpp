// Series of chart parts on XML snippets.
#include "chart/series.h"

#include <gtest/gtest.h>

#include <map>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using chart_test::snippet;
using chart_test::written;
using Kind = cm::ChartKind;
using Notes = std::set<std::string, std::less<>>;

// A c:ser element doesn't say which chart group it belongs to, so both the reader and the writer
// are handed the kind.
const Kind kBar = Kind::clustered_columns();
// The false means a group without markers, which the writer has to spell out in each series.
const Kind kLine{Kind::Line{cm::Grouping::Standard, false}};
const Kind kScatter{Kind::Scatter{cm::ScatterStyle::LineMarker}};
const Kind kPie{Kind::Pie{}};

// Takes the children of c:ser only. The notes belong to the caller and collect over several calls.
cm::Series series_of(const std::string& inner, const Kind& kind, chart::ReaderNotes& notes) {
  return chart::read_series(snippet("<c:ser>" + inner + "</c:ser>"), kind, notes);
}

std::string write_one(const cm::Series& s, const Kind& kind, const chart::ChartData* data = nullptr,
                      const std::optional<cm::DataRef>& shared = std::nullopt) {
  // Writes a group of a single series, so the only index is 0. Without chart data, the references
  // keep the values cached in the model; shared stands in for categories the series itself lacks.
  const std::size_t idx[] = {0};
  return written([&](auto& out) { chart::write_series(out, std::span(&s, 1), shared, chart::SeriesGroup{kind, idx}, data); });
}

TEST(ChartSeries, DataNamesFollowTheGroup) {
  // One series carries both pairs of data elements with different values, so the result shows
  // which pair was read: 1 and "c" for the bar group, 6 and 5 for the scatter group. The pair that
  // isn't used leaves no note.
  const std::string inner = R"(<c:idx val="0"/><c:order val="0"/><c:invertIfNegative val="0"/>)"
                            R"(<c:cat><c:strLit><c:pt idx="0"><c:v>c</c:v></c:pt></c:strLit></c:cat>)"
                            R"(<c:val><c:numLit><c:pt idx="0"><c:v>1</c:v></c:pt></c:numLit></c:val>)"
                            R"(<c:xVal><c:numLit><c:pt idx="0"><c:v>5</c:v></c:pt></c:numLit></c:xVal>)"
                            R"(<c:yVal><c:numLit><c:pt idx="0"><c:v>6</c:v></c:pt></c:numLit></c:yVal>)";
  chart::ReaderNotes notes;
  auto bar = series_of(inner, kBar, notes);
  EXPECT_EQ(bar.values, cm::DataRef::literal({cm::ChartValue::number(1)}));
  EXPECT_EQ(bar.categories, cm::DataRef::literal({cm::ChartValue::text("c")}));
  auto sc = series_of(inner, kScatter, notes);
  EXPECT_EQ(sc.values, cm::DataRef::literal({cm::ChartValue::number(6)}));
  EXPECT_EQ(sc.categories, cm::DataRef::literal({cm::ChartValue::number(5)}));
  EXPECT_TRUE(notes.texts().empty());

  // No values: an empty literal, written as an empty numLit.
  auto empty = series_of("", kBar, notes);
  // A series always has values: when the element is missing they are an empty literal, not an
  // absent one, and the writer still gives c:val with a point count of 0.
  EXPECT_EQ(empty.values, cm::DataRef::literal({}));
  EXPECT_EQ(write_one(empty, kBar),
            "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:invertIfNegative val=\"0\"/><c:val><c:numLit>"
            "<c:formatCode>General</c:formatCode><c:ptCount val=\"0\"/></c:numLit></c:val></c:ser>");
}

TEST(ChartSeries, SmoothPointsAndNotes) {
  chart::ReaderNotes notes;
  // Four points go in and two come out. Index -1 and a missing index drop the point without a
  // note, while the two points with index 2 are both kept, in file order and unmerged.
  auto s = series_of(R"(<c:smooth val="0"/><c:dPt><c:idx val="2"/><c:bubble3D/><c:explosion val="0"/><c:spPr><a:noFill/></c:spPr></c:dPt>)"
                     R"(<c:dPt><c:idx val="-1"/></c:dPt><c:dPt/><c:dPt><c:idx val="2"/><c:explosion val="25"/><c:pictureOptions/></c:dPt>)"
                     R"(<c:explosion val="0"/><c:bubble3D val="1"/><c:shape val="box"/>)",
                     kLine, notes);
  EXPECT_FALSE(s.smooth);
  ASSERT_EQ(s.data_points.size(), 2u);
  EXPECT_EQ(s.data_points[0].fill, cm::Fill::none());
  EXPECT_EQ(s.data_points[1].idx, 2u);
  // Unsupported settings are noted by element name, once each, whether they sit on a point or on
  // the series. c:shape leaves no note.
  EXPECT_EQ(notes.texts(), (Notes{"bubble3D", "explosion", "pictureOptions"}));
  // An explicit 0 is kept for a scatter series, and the element without val means true even in a
  // bar group.
  EXPECT_EQ(series_of(R"(<c:smooth val="0"/>)", kScatter, notes).smooth, false);
  EXPECT_EQ(series_of(R"(<c:smooth/>)", kBar, notes).smooth, true);
}

TEST(ChartSeries, TrendlinesAndErrorBars) {
  chart::ReaderNotes notes;
  // A series holds one trendline, the first with a known type: "cubic" is skipped, the polynomial
  // is kept and the linear one after it is dropped. Of the four error bars the "bogus" one goes
  // for its type, and the last is dropped although "stdErr" is known, leaving the percentage and
  // custom ones.
  auto s = series_of(R"(<c:trendline><c:trendlineType val="cubic"/></c:trendline>)"
                     R"(<c:trendline><c:name> fit </c:name><c:trendlineType val="poly"/><c:order val="9.7"/><c:dispEq/><c:forecast val="1"/></c:trendline>)"
                     R"(<c:trendline><c:trendlineType val="linear"/></c:trendline>)"
                     R"(<c:errBars><c:errDir val="x"/><c:errBarType val="plus"/><c:errValType val="percentage"/><c:val val="5"/><c:noEndCap/></c:errBars>)"
                     R"(<c:errBars><c:errValType val="bogus"/></c:errBars>)"
                     R"(<c:errBars><c:errValType val="cust"/><c:plus><c:numLit><c:pt idx="0"><c:v>1</c:v></c:pt></c:numLit></c:plus><c:spPr><a:ln w="9525"/></c:spPr></c:errBars>)"
                     R"(<c:errBars><c:errValType val="stdErr"/></c:errBars>)",
                     kScatter, notes);
  ASSERT_TRUE(s.trendline);
  // The order 9.7 is truncated to 9 and then held to the highest allowed, 6.
  EXPECT_EQ(s.trendline->kind.value, (decltype(s.trendline->kind.value){cm::TrendlineKind::Polynomial{6}}));
  // Blanks in a trendline name are part of it and are not trimmed.
  EXPECT_EQ(s.trendline->name, " fit ");
  EXPECT_TRUE(s.trendline->display_equation);
  ASSERT_EQ(s.error_bars.size(), 2u);
  EXPECT_EQ(s.error_bars[0].direction, cm::ErrorBarDirection::X);
  EXPECT_EQ(s.error_bars[0].bar_type, cm::ErrorBarType::Plus);
  EXPECT_EQ(s.error_bars[0].amount, cm::ErrorAmount::percentage(5));
  EXPECT_TRUE(s.error_bars[0].no_end_cap);
  // These bars have no c:errDir, which reads as y even in a scatter group.
  EXPECT_EQ(s.error_bars[1].direction, cm::ErrorBarDirection::Y);
  // Only the width is given in the file, 9525 EMU or 0.75 points, so the other fields keep their
  // unset state.
  EXPECT_EQ(s.error_bars[1].line, (cm::LineFormat{false, std::nullopt, 9525, std::nullopt}));
  // The dropped trendlines and error bars are noted by name, so a loss in the model doesn't pass
  // silently.
  EXPECT_EQ(notes.texts(), (Notes{"errBars", "forecast", "trendline"}));

  // The lower end of the order: 1 and -1e308 rise to 2, NaN takes the lower bound 2 as well, and
  // 3.9 is cut to 3, not rounded to 4.
  struct Case {
    const char* xml;
    cm::TrendlineKind::Polynomial poly;
  } orders[] = {{"1", {2}}, {"3.9", {3}}, {"nan", {2}}, {"-1e308", {2}}};
  for (const auto& c : orders) {
    chart::ReaderNotes n;
    auto t = series_of(std::string(R"(<c:trendline><c:trendlineType val="poly"/><c:order val=")") + c.xml + "\"/></c:trendline>",
                       kBar, n);
    EXPECT_EQ(std::get<cm::TrendlineKind::Polynomial>(t.trendline->kind.value), c.poly) << c.xml;
  }
  auto avg = series_of(R"(<c:trendline><c:trendlineType val="movingAvg"/><c:period val="1000"/></c:trendline>)", kBar, notes);
  // A period is held to 255 at the top.
  EXPECT_EQ(std::get<cm::TrendlineKind::MovingAverage>(avg.trendline->kind.value).period, 255u);
  auto fixed = series_of(R"(<c:errBars><c:errValType val="fixedVal"/><c:val val="x"/></c:errBars>)", kBar, notes);
  // The kind survives an unreadable amount, which then counts as 1.
  EXPECT_EQ(fixed.error_bars.at(0).amount, cm::ErrorAmount::fixed(1));
}

TEST(ChartSeries, LabelRangeExtension) {
  chart::ReaderNotes notes;
  // The extension alone is enough to create data labels; there is no c:dLbls here. The cache
  // counts two points but lists only index 1, so index 0 has to be filled in as blank to keep the
  // positions.
  auto s = series_of(R"(<c:extLst><c:ext><c15:datalabelsRange><c15:f> S!$B$1:$B$2 </c15:f><c15:dlblRangeCache><c:ptCount val="2"/><c:pt idx="1"><c:v>7</c:v></c:pt></c15:dlblRangeCache></c15:datalabelsRange></c:ext></c:extLst>)",
                     kBar, notes);
  ASSERT_TRUE(s.data_labels);
  EXPECT_FALSE(s.data_labels->show_value);
  // The blanks around the formula are trimmed, and the cached "7" stays text, since label ranges
  // hold what is displayed.
  EXPECT_EQ(s.data_labels->range,
            cm::DataRef::ref("S!$B$1:$B$2", std::vector<cm::ChartValue>{cm::ChartValue::blank(), cm::ChartValue::text("7")}));
  // The range is split over two places: c:dLbls with its flags, all 0, before the values, and the
  // formula with its cache in the extension at the end of the series. The blank gets no c:pt, and
  // the count of 2 keeps its place.
  EXPECT_EQ(write_one(s, kBar),
            "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:invertIfNegative val=\"0\"/><c:dLbls>"
            "<c:showLegendKey val=\"0\"/><c:showVal val=\"0\"/><c:showCatName val=\"0\"/><c:showSerName val=\"0\"/>"
            "<c:showPercent val=\"0\"/><c:showBubbleSize val=\"0\"/></c:dLbls><c:val><c:numLit>"
            "<c:formatCode>General</c:formatCode><c:ptCount val=\"0\"/></c:numLit></c:val>"
            "<c:extLst><c:ext uri=\"{02D57815-91ED-43cb-92C2-25804820EDAC}\" "
            "xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\"><c15:datalabelsRange>"
            "<c15:f>S!$B$1:$B$2</c15:f><c15:dlblRangeCache><c:ptCount val=\"2\"/><c:pt idx=\"1\"><c:v>7</c:v></c:pt>"
            "</c15:dlblRangeCache></c15:datalabelsRange></c:ext></c:extLst></c:ser>");
}

// Stands in for a workbook that knows a single range.
class Names : public chart::ChartData {
 public:
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    // Any other formula gives nothing, so a test that needs resolved data must use exactly this
    // text.
    if (formula != "S!A1:C1") return std::nullopt;
    using V = cm::ChartValue;
    // Each cell is a value with its display text. The blank in the middle lets the tests see how a
    // name built from several cells treats a gap.
    return chart::RefData{{{V::text("a"), "a"}, {V::blank(), ""}, {V::text("b"), "b"}}, std::nullopt};
  }
};

TEST(ChartSeries, WritesPerGroupSwitches) {
  cm::Series s;
  s.values = cm::DataRef::literal({cm::ChartValue::number(2)});
  // The cached "old" must not appear in the output: the resolved cells win and are joined to "a
  // b", with the blank one skipped and no double space left behind.
  s.name = cm::TextSource::ref("S!A1:C1", "old");
  // One error bar for each direction, so the output tells which of them a group lets through.
  cm::ErrorBars x{cm::ErrorBarDirection::X, cm::ErrorBarType::Both, cm::ErrorAmount::fixed(0.5), false, std::nullopt};
  cm::ErrorBars y{cm::ErrorBarDirection::Y, cm::ErrorBarType::Minus, cm::ErrorAmount::std_err(), true, std::nullopt};
  s.error_bars = {x, y};
  // A moving average needs at least two points, so the period 1 is written as 2. The two flags are
  // equation and then R squared, while the file has them the other way round.
  s.trendline = cm::Trendline{cm::TrendlineKind{cm::TrendlineKind::MovingAverage{1}}, std::nullopt, false, true, std::nullopt};
  Names names;
  // Shared by the expectations below, as the values are written alike in all these groups; scatter
  // only changes the element around them.
  const std::string value_xml = "<c:val><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>2</c:v></c:pt></c:numLit></c:val>";
  const std::string name_xml =
      "<c:tx><c:strRef><c:f>S!A1:C1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>a b</c:v></c:pt></c:strCache></c:strRef></c:tx>";
  // A bar group writes only the y bars, without direction.
  EXPECT_EQ(write_one(s, kBar, &names),
            "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>" + name_xml + "<c:invertIfNegative val=\"0\"/>"
            "<c:trendline><c:trendlineType val=\"movingAvg\"/><c:period val=\"2\"/><c:dispRSqr val=\"1\"/><c:dispEq val=\"0\"/></c:trendline>"
            "<c:errBars><c:errBarType val=\"minus\"/><c:errValType val=\"stdErr\"/><c:noEndCap val=\"1\"/></c:errBars>" +
                value_xml + "</c:ser>");
  // A line group without markers writes symbol none and smooth 0; a pie no
  // trendline or error bars; the scatter marker style no connecting line.
  s.trendline.reset();
  // Only the x bar is left, and the line group below writes no c:errBars at all, just as the bar
  // group dropped it.
  s.error_bars = {x};
  s.name.reset();
  EXPECT_EQ(write_one(s, kLine),
            "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:marker><c:symbol val=\"none\"/></c:marker>" + value_xml +
                "<c:smooth val=\"0\"/></c:ser>");
  // The point index 4 lies past the single value of the series and is written all the same; the
  // writer doesn't match the two.
  s.data_points = {cm::DataPoint{4, cm::Fill::none(), std::nullopt, std::nullopt}};
  EXPECT_EQ(write_one(s, kPie),
            "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:dPt><c:idx val=\"4\"/><c:bubble3D val=\"0\"/>"
            "<c:spPr><a:noFill/></c:spPr></c:dPt>" + value_xml + "</c:ser>");
  s.data_points.clear();
  // The series has no categories, so the shared reference becomes its c:xVal. It has neither
  // cached values nor chart data to resolve it, hence a formula without a cache. Here the x bar is
  // written, together with its direction.
  EXPECT_EQ(write_one(s, Kind{Kind::Scatter{cm::ScatterStyle::Marker}}, nullptr, cm::DataRef::ref("S!X1")),
            "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:spPr><a:ln><a:noFill/></a:ln></c:spPr>"
            "<c:errBars><c:errDir val=\"x\"/><c:errBarType val=\"both\"/><c:errValType val=\"fixedVal\"/>"
            "<c:noEndCap val=\"0\"/><c:val val=\"0.5\"/></c:errBars><c:xVal><c:strRef><c:f>S!X1</c:f></c:strRef></c:xVal>"
            "<c:yVal><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>2</c:v></c:pt></c:numLit></c:yVal>"
            "<c:smooth val=\"0\"/></c:ser>");
  // The series sets no smoothing itself, so the 1 comes from the scatter style alone.
  EXPECT_NE(write_one(s, Kind{Kind::Scatter{cm::ScatterStyle::Smooth}}).find("<c:smooth val=\"1\"/>"), std::string::npos);
}

TEST(ChartSeries, WriteThenReadKeepsTheSeries) {
  cm::Series s;
  // The blank between two numbers must return as a blank at position 1, so that -0.25 does not
  // move up.
  s.values = cm::DataRef::ref("S!B1:B3", std::vector<cm::ChartValue>{cm::ChartValue::number(1), cm::ChartValue::blank(), cm::ChartValue::number(-0.25)});
  s.categories = cm::DataRef::literal({cm::ChartValue::text("a"), cm::ChartValue::text("b"), cm::ChartValue::text("c")});
  s.name = cm::TextSource::literal("Sales");
  // The theme slot and its 0.4 must both return as such, not as a finished RGB colour.
  s.fill = cm::Fill::solid(core_model::Color::theme(core_model::ThemeColorSlot::Accent2, 0.4));
  s.line = cm::LineFormat{false, core_model::Color::rgb(1, 2, 3), 12700, cm::LineDash::Dash};
  s.marker = cm::Marker{cm::MarkerSymbol::Triangle, 9, std::nullopt, std::nullopt};
  // The marker is present but holds only defaults. It must not turn into an absent marker on the
  // way, which would compare unequal.
  s.data_points = {cm::DataPoint{1, std::nullopt, std::nullopt, cm::Marker{}}};
  // A line format with default fields is likewise something other than no line.
  s.trendline = cm::Trendline{cm::TrendlineKind{cm::TrendlineKind::Polynomial{3}}, "t", true, false,
                              cm::LineFormat{}};
  s.smooth = true;
  // Custom amounts with only one side given: the missing one has to stay missing and not come back
  // as an empty literal.
  s.error_bars = {cm::ErrorBars{cm::ErrorBarDirection::Y, cm::ErrorBarType::Both,
                                cm::ErrorAmount{cm::ErrorAmount::Custom{cm::DataRef::ref("S!C1:C3"), std::nullopt}}, false,
                                std::nullopt}};
  // Here the group has markers, so the triangle of the series is written. Reading must use the
  // same kind as writing, or the data elements and defaults would not match.
  const Kind line{Kind::Line{cm::Grouping::Standard, true}};
  const std::string xml = write_one(s, line);
  chart::ReaderNotes notes;
  // The whole series is compared at once, and the empty notes show that the reader knows each
  // element the writer produced. The XML is printed on failure, as that is where the lost setting
  // can be found.
  EXPECT_EQ(chart::read_series(snippet(xml), line, notes), s) << xml;
  EXPECT_TRUE(notes.texts().empty());
}

}  // namespace
