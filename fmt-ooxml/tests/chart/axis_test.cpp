// Axes of chart parts on XML snippets.
#include "chart/axis.h"

#include <gtest/gtest.h>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using chart_test::snippet;
using chart_test::written;

cm::Axis axis_of(const std::string& inner, chart::ReaderNotes& notes) {
  return chart::read_axis(snippet("<c:valAx>" + inner + "</c:valAx>"), notes);
}

const chart::AxisSpec kVal{"c:valAx", "500000002", "500000001", "l", std::nullopt, true};
const chart::AxisSpec kCat{"c:catAx", "500000001", "500000002", "b", std::nullopt, false};

TEST(ChartAxis, ReadsScalingFormatsAndCrossings) {
  chart::ReaderNotes notes;
  auto a = axis_of(R"(<c:axId val="1"/><c:scaling><c:logBase val="1"/><c:orientation val="maxMin"/><c:max val="NaN"/><c:min val=" -2.5 "/></c:scaling>)"
                   R"(<c:delete/><c:axPos val="l"/><c:majorGridlines><c:spPr/></c:majorGridlines><c:numFmt formatCode="0.0%" sourceLinked="1"/>)"
                   R"(<c:tickLblPos val="low"/><c:crossAx val="2"/><c:crossesAt val="abc"/><c:crosses val="max"/><c:majorUnit val="0"/>)"
                   R"(<c:dispUnits/><c:tickLblSkip val="2"/><c:baseTimeUnit val="days"/>)",
                   notes);
  EXPECT_EQ(a.log_base, 1);
  EXPECT_TRUE(a.reverse);
  EXPECT_FALSE(a.max);
  EXPECT_EQ(a.min, -2.5);
  EXPECT_TRUE(a.deleted);
  EXPECT_TRUE(a.major_gridlines);
  EXPECT_FALSE(a.minor_gridlines);
  EXPECT_FALSE(a.number_format);
  EXPECT_EQ(a.tick_labels, cm::TickLabels::Low);
  EXPECT_EQ(a.crosses, cm::Crosses::max());
  EXPECT_EQ(a.major_unit, 0);
  EXPECT_EQ(notes.texts(), (std::set<std::string, std::less<>>{"dispUnits"}));

  struct Case {
    const char* inner;
    cm::Crosses crosses;
    bool deleted;
  } cases[] = {
      {R"(<c:crossesAt val="5"/><c:crosses val="min"/><c:delete val="0"/>)", cm::Crosses::at(5), false},
      {R"(<c:crosses val="min"/><c:delete val="off"/>)", cm::Crosses::min(), false},
      {R"(<c:crosses/><c:delete val="maybe"/>)", cm::Crosses::auto_zero(), true},
      {"", cm::Crosses::auto_zero(), false},
  };
  for (const Case& c : cases) {
    auto x = axis_of(c.inner, notes);
    EXPECT_EQ(x.crosses, c.crosses) << c.inner;
    EXPECT_EQ(x.deleted, c.deleted) << c.inner;
  }
  EXPECT_EQ(axis_of(R"(<c:numFmt formatCode="" sourceLinked="0"/>)", notes).number_format, "");
}

TEST(ChartAxis, VerticalTitleRotationDropped) {
  const std::string title = R"(<c:title><c:tx><c:rich><a:bodyPr rot="-5400000"/><a:p><a:r><a:t>Units</a:t></a:r></a:p></c:rich></c:tx></c:title>)";
  chart::ReaderNotes notes;
  auto left = axis_of(R"(<c:axPos val="l"/>)" + title, notes);
  ASSERT_TRUE(left.title);
  EXPECT_FALSE(left.title->text_format);
  auto bottom = axis_of(R"(<c:axPos val="b"/>)" + title, notes);
  ASSERT_TRUE(bottom.title && bottom.title->text_format);
  EXPECT_EQ(bottom.title->text_format->rotation, -90);
  // Written back on a vertical axis, the title is turned again.
  EXPECT_NE(written([&](auto& out) { chart::write_axis(out, left, kVal, nullptr); }).find("<a:bodyPr rot=\"-5400000\" vert=\"horz\"/>"),
            std::string::npos);
}

TEST(ChartAxis, WritesTheFixedOrder) {
  cm::Axis a;
  a.log_base = 1;
  a.max = 10;
  a.min = 0.5;
  a.major_unit = 0;
  a.minor_unit = 0.25;
  a.major_gridlines = true;
  a.crosses = cm::Crosses::at(1e20);
  a.line = cm::LineFormat{true, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(written([&](auto& out) { chart::write_axis(out, a, kVal, nullptr); }),
            "<c:valAx><c:axId val=\"500000002\"/><c:scaling><c:logBase val=\"2\"/><c:orientation val=\"minMax\"/>"
            "<c:max val=\"10\"/><c:min val=\"0.5\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/>"
            "<c:majorGridlines/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
            "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:spPr><a:ln><a:noFill/></a:ln></c:spPr>"
            "<c:crossAx val=\"500000001\"/><c:crossesAt val=\"100000000000000000000\"/><c:crossBetween val=\"midCat\"/>"
            "<c:minorUnit val=\"0.25\"/></c:valAx>");
  cm::Axis cat;
  cat.number_format = "0.0";
  cat.reverse = true;
  cat.log_base = 5000;
  cat.major_unit = 2;
  cat.tick_labels = cm::TickLabels::None;
  cat.deleted = true;
  EXPECT_EQ(written([&](auto& out) { chart::write_axis(out, cat, kCat, nullptr); }),
            "<c:catAx><c:axId val=\"500000001\"/><c:scaling><c:logBase val=\"1000\"/><c:orientation val=\"maxMin\"/>"
            "</c:scaling><c:delete val=\"1\"/><c:axPos val=\"b\"/><c:numFmt formatCode=\"0.0\" sourceLinked=\"0\"/>"
            "<c:majorTickMark val=\"out\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"none\"/>"
            "<c:crossAx val=\"500000002\"/><c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/>"
            "<c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>");
  chart::AxisSpec between = kCat;
  between.cross_between = "between";
  EXPECT_NE(written([&](auto& out) { chart::write_axis(out, cat, between, nullptr); })
                .find("<c:crossBetween val=\"between\"/><c:majorUnit val=\"2\"/></c:catAx>"),
            std::string::npos);
}

TEST(ChartAxis, WriteThenReadKeepsTheAxis) {
  cm::Axis a;
  a.title = cm::ChartTitle{cm::TextSource::literal("Volume"), false, cm::TextFormat{{}, 12, true, {}, {}, {}}, {}};
  a.min = -3;
  a.max = 3;
  a.major_unit = 1;
  a.number_format = "#,##0";
  a.crosses = cm::Crosses::min();
  a.minor_gridlines = true;
  a.tick_labels = cm::TickLabels::High;
  a.text_format = cm::TextFormat{"Arial", {}, {}, {}, {}, 45};
  a.line = cm::LineFormat{false, core_model::Color::rgb(9, 9, 9), 3175, std::nullopt};
  const std::string xml = written([&](auto& out) { chart::write_axis(out, a, kVal, nullptr); });
  chart::ReaderNotes notes;
  EXPECT_EQ(chart::read_axis(snippet(xml), notes), a) << xml;
  EXPECT_TRUE(notes.texts().empty());
}

// A date axis keeps the time units of its categories and of its major and
// minor units, and is written in its own child order: no label alignment,
// each unit beside its time unit.
TEST(ChartAxis, DateAxisKeepsItsTimeUnits) {
  using U = cm::TimeUnit;
  struct Case {
    const char* desc;
    std::string xml;
    std::optional<cm::DateAxis> date;
    std::optional<double> major, minor;
  } cases[] = {
      {"all units", "<c:dateAx><c:axId val=\"1\"/><c:baseTimeUnit val=\"days\"/><c:majorUnit val=\"1\"/>"
                    "<c:majorTimeUnit val=\"years\"/><c:minorUnit val=\"14\"/><c:minorTimeUnit val=\"months\"/></c:dateAx>",
       cm::DateAxis{U::Days, U::Years, U::Months}, 1.0, 14.0},
      {"units from the data", "<c:dateAx><c:axId val=\"1\"/><c:auto val=\"1\"/></c:dateAx>", cm::DateAxis{}, {}, {}},
      {"unknown unit name", "<c:dateAx><c:majorTimeUnit val=\"weeks\"/><c:minorTimeUnit val=\"Days\"/></c:dateAx>",
       cm::DateAxis{}, {}, {}},
      {"category axis", "<c:catAx><c:majorTimeUnit val=\"days\"/><c:majorUnit val=\"2\"/></c:catAx>", std::nullopt, 2.0, {}},
  };
  chart::AxisSpec date_spec = kCat;
  date_spec.name = "c:dateAx";
  for (const Case& c : cases) {
    chart::ReaderNotes notes;
    const cm::Axis a = chart::read_axis(snippet(c.xml), notes);
    EXPECT_EQ(a.date, c.date) << c.desc;
    EXPECT_EQ(a.major_unit, c.major) << c.desc;
    EXPECT_EQ(a.minor_unit, c.minor) << c.desc;
    EXPECT_TRUE(notes.texts().empty()) << c.desc;
    if (!a.date) continue;
    const std::string xml = written([&](auto& out) { chart::write_axis(out, a, date_spec, nullptr); });
    chart::ReaderNotes again;
    EXPECT_EQ(chart::read_axis(snippet(xml), again), a) << c.desc << ": " << xml;
  }
  cm::Axis a;
  a.date = cm::DateAxis{U::Months, U::Years, std::nullopt};
  a.major_unit = 1;
  a.minor_unit = 0.5;
  EXPECT_EQ(written([&](auto& out) { chart::write_axis(out, a, date_spec, nullptr); }),
            "<c:dateAx><c:axId val=\"500000001\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
            "<c:delete val=\"0\"/><c:axPos val=\"b\"/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>"
            "<c:majorTickMark val=\"out\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>"
            "<c:crossAx val=\"500000002\"/><c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblOffset val=\"100\"/>"
            "<c:baseTimeUnit val=\"months\"/><c:majorUnit val=\"1\"/><c:majorTimeUnit val=\"years\"/>"
            "<c:minorUnit val=\"0.5\"/></c:dateAx>");
  // Units of zero or below are kept but never written, as on a value axis.
  a.major_unit = 0;
  a.minor_unit = -1;
  const std::string none = written([&](auto& out) { chart::write_axis(out, a, date_spec, nullptr); });
  EXPECT_EQ(none.find("c:majorUnit"), std::string::npos) << none;
  EXPECT_EQ(none.find("c:minorUnit"), std::string::npos) << none;
}

}  // namespace
