// Data labels and markers of chart parts on XML snippets.
#include "chart/labels.h"

#include <gtest/gtest.h>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using chart_test::snippet;
using chart_test::written;

// The callers pass only the children of c:dLbls. Notes go into the caller's object and pile up
// over calls, so a test that checks them must do so before later calls add more.
cm::DataLabels labels_of(const std::string& inner, chart::ReaderNotes& notes) {
  return chart::read_labels(snippet("<c:dLbls>" + inner + "</c:dLbls>"), notes);
}

TEST(ChartLabels, DeletedLabelsKeepPointLabels) {
  chart::ReaderNotes notes;
  // Of the four point labels only two survive. "+4" is read as index 4, while a label without
  // c:idx and one whose index is 4294967296, one more than 32 bits hold, are dropped.
  auto l = labels_of(R"(<c:dLbl><c:idx val="1"/><c:showVal val="1"/></c:dLbl><c:dLbl><c:idx val="+4"/><c:delete/></c:dLbl>)"
                     R"(<c:dLbl><c:showVal/></c:dLbl><c:dLbl><c:idx val="4294967296"/></c:dLbl>)"
                     R"(<c:delete val="1"/><c:showVal val="1"/><c:dLblPos val="ctr"/>)",
                     notes);
  // A deleted group loses its own flags and position even though c:showVal and c:dLblPos are given
  // beside the delete.
  EXPECT_FALSE(l.show_value);
  EXPECT_FALSE(l.position);
  // ASSERT stops the test here, since the lines below index into the points.
  ASSERT_EQ(l.points.size(), 2u);
  EXPECT_EQ(l.points[0].idx, 1u);
  EXPECT_TRUE(l.points[0].show_value);
  EXPECT_EQ(l.points[1].idx, 4u);
  EXPECT_TRUE(l.points[1].deleted);
  // Dropping a point label for its index leaves no note, nor does skipping the settings of a
  // deleted group.
  EXPECT_TRUE(notes.texts().empty());
  // Without "val" the delete counts; "0" reads on.
  EXPECT_FALSE(labels_of(R"(<c:delete/><c:showVal val="1"/>)", notes).show_value);
  EXPECT_TRUE(labels_of(R"(<c:delete val="0"/><c:showVal val="1"/>)", notes).show_value);
}

TEST(ChartLabels, GroupSettingsAndNotes) {
  chart::ReaderNotes notes;
  // The flags cover each way of writing one: "1", "true", a missing val and even "x" read as true,
  // "0" and "off" as false. The showDataLabelsRange flag is found inside the extension list, not
  // among the direct children.
  auto l = labels_of(R"(<c:numFmt formatCode="0.0%" sourceLinked="0"/><c:spPr/><c:dLblPos val="outEnd"/>)"
                     R"(<c:showLegendKey val="0"/><c:showVal val="1"/><c:showCatName val="true"/><c:showSerName val="x"/>)"
                     R"(<c:showPercent val="off"/><c:showLeaderLines/><c:separator>;</c:separator>)"
                     R"(<c:extLst><c:ext><c15:showDataLabelsRange val="1"/></c:ext></c:extLst><c:bogus/>)"
                     R"(<c:dLbl><c:idx val="0"/><c:tx><c:rich/></c:tx><c:tx/></c:dLbl><c:dLbl><c:idx val="2"/><c:tx/></c:dLbl>)",
                     notes);
  EXPECT_EQ(l.number_format, "0.0%");
  EXPECT_EQ(l.position, cm::LabelPosition::OutsideEnd);
  EXPECT_TRUE(l.show_value && l.show_category && l.show_series && l.leader_lines && l.show_range);
  EXPECT_FALSE(l.show_percent || l.show_legend_key);
  // Three c:tx elements give one entry because the notes are a set. Only the unknown element and
  // the custom text are reported; c:spPr, c:separator and c:extLst leave nothing.
  EXPECT_EQ(notes.texts(), (std::set<std::string, std::less<>>{"bogus", "custom data label text"}));

  // A code counts unless the format is linked to the source cells. A missing sourceLinked, or an
  // unreadable one such as "x", means not linked, unlike the show flags above, where "x" is true.
  // An empty formatCode gives an empty string, which is distinct from having no format.
  struct Case {
    const char* num_fmt;
    std::optional<std::string> format;
  } formats[] = {
      {R"(<c:numFmt formatCode="0.0" sourceLinked="1"/>)", std::nullopt},
      {R"(<c:numFmt formatCode="0.0" sourceLinked="0"/>)", "0.0"},
      {R"(<c:numFmt formatCode="0.0"/>)", "0.0"},
      {R"(<c:numFmt sourceLinked="0"/>)", std::nullopt},
      {R"(<c:numFmt formatCode="" sourceLinked="x"/>)", ""},
  };
  for (const auto& f : formats) {
    EXPECT_EQ(chart::label_number_format(snippet(std::string("<l>") + f.num_fmt + "</l>")), f.format) << f.num_fmt;
  }
  // The file's word for the centre is "ctr", so "center" is unknown and leaves the position unset
  // instead of falling back to some default.
  EXPECT_FALSE(labels_of(R"(<c:dLblPos val="center"/>)", notes).position);
}

TEST(ChartLabels, WritesPointLabelsAndGroupSettings) {
  cm::DataLabels l;
  l.show_value = true;
  l.leader_lines = true;
  l.position = cm::LabelPosition::OutsideEnd;
  l.number_format = "0%";
  cm::PointLabel kept;
  kept.idx = 3;
  kept.show_category = true;
  kept.show_range = true;
  cm::PointLabel gone;
  gone.idx = 5;
  gone.deleted = true;
  // Set on purpose beside deleted: the writer must leave it out, as a deleted label is written
  // with its index and the delete flag only.
  gone.show_value = true;
  l.points = {kept, gone};
  // The whole string is compared because the schema fixes the order of the children: point labels
  // first, then number format, position, flags and leader lines. The show flags are written even
  // when they are 0, but the range flag needs the c15 extension and appears only for the label
  // that sets it.
  EXPECT_EQ(written([&](auto& out) { chart::write_labels(out, l); }),
            "<c:dLbls><c:dLbl><c:idx val=\"3\"/><c:layout/><c:showLegendKey val=\"0\"/><c:showVal val=\"0\"/>"
            "<c:showCatName val=\"1\"/><c:showSerName val=\"0\"/><c:showPercent val=\"0\"/><c:showBubbleSize val=\"0\"/>"
            "<c:extLst><c:ext uri=\"{CE6537A1-D6FC-4f65-9D91-7224C49458BB}\" "
            "xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\"><c15:showDataLabelsRange val=\"1\"/>"
            "</c:ext></c:extLst></c:dLbl>"
            "<c:dLbl><c:idx val=\"5\"/><c:delete val=\"1\"/></c:dLbl>"
            "<c:numFmt formatCode=\"0%\" sourceLinked=\"0\"/><c:dLblPos val=\"outEnd\"/><c:showLegendKey val=\"0\"/>"
            "<c:showVal val=\"1\"/><c:showCatName val=\"0\"/><c:showSerName val=\"0\"/><c:showPercent val=\"0\"/>"
            "<c:showBubbleSize val=\"0\"/><c:showLeaderLines val=\"1\"/></c:dLbls>");
  // What is written reads back as the same labels.
  chart::ReaderNotes notes;
  const std::string xml = written([&](auto& out) { chart::write_labels(out, l); });
  auto back = chart::read_labels(snippet(xml), notes);
  // The show_value of the deleted point never reaches the file, so the expected copy resets that
  // point to its defaults before setting index and delete. All else must come back unchanged.
  cm::DataLabels expected = l;
  expected.points[1] = cm::PointLabel{};
  expected.points[1].idx = 5;
  expected.points[1].deleted = true;
  EXPECT_EQ(back, expected);
  EXPECT_TRUE(notes.texts().empty());
}

TEST(ChartMarker, ReadsAndWrites) {
  // Sizes are truncated and held to 2 to 72: 1 becomes 2, 100 becomes 72, 7.9 becomes 7. An
  // infinite size is no number and leaves the size unset, while -1e300 is one and becomes 2.
  // Symbol names are case-sensitive, so "X" falls back to Auto, as "picture" does.
  struct Case {
    const char* inner;
    cm::MarkerSymbol symbol;
    std::optional<std::uint8_t> size;
  } cases[] = {
      {R"(<c:symbol val="diamond"/><c:size val="1"/>)", cm::MarkerSymbol::Diamond, 2},
      {R"(<c:symbol val="picture"/><c:size val="100"/>)", cm::MarkerSymbol::Auto, 72},
      {R"(<c:symbol val="X"/><c:size val="7.9"/>)", cm::MarkerSymbol::Auto, 7},
      {R"(<c:symbol/><c:size val="inf"/>)", cm::MarkerSymbol::Auto, std::nullopt},
      {R"(<c:symbol val="none"/><c:size val="-1e300"/>)", cm::MarkerSymbol::None, 2},
  };
  for (const Case& c : cases) {
    auto m = chart::read_marker(snippet(std::string("<c:marker>") + c.inner + "</c:marker>"));
    EXPECT_EQ(m.symbol, c.symbol) << c.inner;
    EXPECT_EQ(m.size, c.size) << c.inner;
  }
  // The writer applies the same limits as the reader, so a model holding 200 or 0 still gives a
  // size the format allows.
  cm::Marker big{cm::MarkerSymbol::Square, 200, cm::Fill::none(), std::nullopt};
  EXPECT_EQ(written([&](auto& out) { chart::write_marker(out, big); }),
            R"(<c:marker><c:symbol val="square"/><c:size val="72"/><c:spPr><a:noFill/></c:spPr></c:marker>)");
  cm::Marker small{cm::MarkerSymbol::X, 0, std::nullopt, std::nullopt};
  EXPECT_EQ(written([&](auto& out) { chart::write_marker(out, small); }),
            R"(<c:marker><c:symbol val="x"/><c:size val="2"/></c:marker>)");
  auto filled = chart::read_marker(snippet(R"(<c:marker><c:spPr><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill><a:ln/></c:spPr></c:marker>)"));
  EXPECT_EQ(filled.fill, cm::Fill::solid(core_model::Color::rgb(0, 255, 0)));
  // An empty a:ln reads as a line format with default fields, not as an absent line.
  EXPECT_EQ(filled.line, cm::LineFormat{});
}

}  // namespace
