// Titles, text formats, rich text and manual layouts of chart parts on XML
// snippets.
#include "chart/text.h"

#include <gtest/gtest.h>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using chart_test::snippet;
using chart_test::written;

// Sets the size alone and leaves every other member unset, so that a comparison also catches
// members set by mistake. The unit is the point: 14 here matches sz="1400".
cm::TextFormat fmt_size(double s) {
  cm::TextFormat f;
  f.size = s;
  return f;
}

// Paragraph ends and a:br both become "\n", and field text is taken like run text. The difference
// is lost on writing, where each "\n" starts a new paragraph: "a\nb" gives two a:p elements.
TEST(ChartText, RichTitleParagraphsRoundTrip) {
  chart::ReaderNotes notes;
  const auto title = chart::read_title(snippet(R"(<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p>)"
                                               R"(<a:p><a:r><a:t>2024</a:t></a:r><a:br/><a:fld><a:t> Q1</a:t></a:fld></a:p></c:rich></c:tx>)"
                                               R"(<c:overlay/><c:spPr/><c:autoUpdate/></c:title>)"),
                                       notes);
  EXPECT_EQ(title.text, cm::TextSource::literal("Sales\n2024\n Q1"));
  // An overlay element without a val attribute counts as true.
  EXPECT_TRUE(title.overlay);
  EXPECT_FALSE(title.text_format);
  // The notes name autoUpdate alone; overlay and the empty spPr leave no note.
  EXPECT_EQ(notes.texts(), (std::set<std::string, std::less<>>{"autoUpdate"}));
  EXPECT_EQ(written([&](auto& out) { chart::write_title(out, cm::ChartTitle{cm::TextSource::literal("a\nb"), false, {}, {}}, false, nullptr); }),
            "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/>"
            "<a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:rPr/><a:t>a</a:t></a:r></a:p>"
            "<a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:rPr/><a:t>b</a:t></a:r></a:p>"
            "</c:rich></c:tx><c:overlay val=\"0\"/></c:title>");
  // A formatted literal carries the format on its runs, with lang.
  cm::TextFormat bold;
  bold.bold = true;
  // An empty literal still gets one paragraph with one empty run. The format goes both to defRPr
  // and to the run's rPr. The vertical flag turns the text through bodyPr: -90 * 60000 = -5400000.
  EXPECT_EQ(written([&](auto& out) { chart::write_title(out, cm::ChartTitle{cm::TextSource::literal(""), true, bold, {}}, true, nullptr); }),
            "<c:title><c:tx><c:rich><a:bodyPr rot=\"-5400000\" vert=\"horz\"/><a:lstStyle/>"
            "<a:p><a:pPr><a:defRPr b=\"1\"/></a:pPr><a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t></a:t></a:r></a:p>"
            "</c:rich></c:tx><c:overlay val=\"1\"/></c:title>");
}

// The rich text here has a run without properties, so it yields no format and the reader falls
// back to txPr.
TEST(ChartText, TitleFormatFromRichElseTxPr) {
  chart::ReaderNotes notes;
  const auto t = chart::read_title(
      snippet(R"(<c:title><c:tx><c:rich><a:p><a:r><a:t>x</a:t></a:r></a:p></c:rich></c:tx><c:txPr><a:p><a:pPr><a:defRPr b="1"/></a:pPr></a:p></c:txPr></c:title>)"),
      notes);
  ASSERT_TRUE(t.text_format);
  // The member is an optional flag, so this requires it to be both set and true.
  EXPECT_EQ(t.text_format->bold, true);
  EXPECT_EQ(chart::read_title(snippet("<c:title/>"), notes), cm::ChartTitle{});
}

class OneCell : public chart::ChartData {
 public:
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    if (formula != "S!A1:A2") return std::nullopt;
    return chart::RefData{{{cm::ChartValue::text("first"), "first"}, {cm::ChartValue::text("b"), "b"}}, std::nullopt};
  }
};

// The cached text of a reference title has three sources in order: the first cell of the resolved
// range, else the text stored in the model, else no strCache at all. Hence "first" beats "old",
// "old" serves for the unknown sheet, and the last case writes c:f alone.
TEST(ChartText, ReferenceTitleCachesFirstCell) {
  OneCell cells;
  // `src` can be moved inside the inner lambda because written() calls that lambda exactly once.
  const auto xml = [&](cm::TextSource src) {
    return written([&](auto& out) { chart::write_title(out, cm::ChartTitle{std::move(src), false, {}, {}}, false, &cells); });
  };
  EXPECT_EQ(xml(cm::TextSource::ref("S!A1:A2", "old")),
            "<c:title><c:tx><c:strRef><c:f>S!A1:A2</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
            "<c:v>first</c:v></c:pt></c:strCache></c:strRef></c:tx><c:overlay val=\"0\"/></c:title>");
  EXPECT_EQ(xml(cm::TextSource::ref("Gone!A1", "old")),
            "<c:title><c:tx><c:strRef><c:f>Gone!A1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
            "<c:v>old</c:v></c:pt></c:strCache></c:strRef></c:tx><c:overlay val=\"0\"/></c:title>");
  EXPECT_EQ(xml(cm::TextSource::ref("Gone!A1")),
            "<c:title><c:tx><c:strRef><c:f>Gone!A1</c:f></c:strRef></c:tx><c:overlay val=\"0\"/></c:title>");
  // A vertical reference title gets the turned txPr.
  EXPECT_EQ(written([&](auto& out) { chart::write_title(out, cm::ChartTitle{cm::TextSource::ref("Gone!A1"), false, {}, {}}, true, nullptr); }),
            "<c:title><c:tx><c:strRef><c:f>Gone!A1</c:f></c:strRef></c:tx><c:overlay val=\"0\"/><c:txPr>"
            "<a:bodyPr rot=\"-5400000\" vert=\"horz\"/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr>"
            "<a:endParaRPr lang=\"en-US\"/></a:p></c:txPr></c:title>");
}

// A strRef wins over a c:v even when the c:v comes first, and one without a formula gives nothing
// instead of falling back. Cached points are joined with a space in file order, not by idx: idx 1
// "b" before idx 0 "a" gives "b a", and the point without idx is left out. The formula is trimmed,
// but a literal value keeps its spaces.
TEST(ChartText, SeriesText) {
  struct Case {
    const char* desc;
    const char* tx;
    std::optional<cm::TextSource> read;
  } cases[] = {
      {"reference with cache joined", R"(<c:tx><c:v>lit</c:v><c:strRef><c:f> S!A1:B1 </c:f><c:strCache><c:pt idx="1"><c:v>b</c:v></c:pt><c:pt idx="0"><c:v>a</c:v></c:pt><c:pt><c:v>z</c:v></c:pt></c:strCache></c:strRef></c:tx>)",
       cm::TextSource::ref("S!A1:B1", "b a")},
      {"reference without f", R"(<c:tx><c:strRef/><c:v>x</c:v></c:tx>)", std::nullopt},
      {"value untrimmed", R"(<c:tx><c:v> x </c:v></c:tx>)", cm::TextSource::literal(" x ")},
      {"rich", R"(<c:tx><c:rich><a:p><a:r><a:t>r</a:t></a:r></a:p></c:rich></c:tx>)", cm::TextSource::literal("r")},
      {"nothing", R"(<c:tx/>)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::read_series_text(snippet(c.tx)), c.read) << c.desc;
}

// Sizes are in hundredths of a point and rotations in 60000ths of a degree. If no member ends up
// set, the whole format is unset, as with sz 0 and rot 0. The reader drops a rotation beyond 90
// degrees (7200000 / 60000 = 120), whereas the writer clamps it. Run properties override defaults
// member by member: b changes from true to false, and i keeps its default.
TEST(ChartText, TextFormats) {
  struct Case {
    const char* desc;
    const char* tx_pr;
    std::optional<cm::TextFormat> read;
  } cases[] = {
      {"sz 1400", R"(<c:txPr><a:p><a:pPr><a:defRPr sz="1400"/></a:pPr></a:p></c:txPr>)", fmt_size(14)},
      {"sz 0 and rot 0 set nothing", R"(<c:txPr><a:bodyPr rot="0"/><a:p><a:pPr><a:defRPr sz="0"/></a:pPr></a:p></c:txPr>)", std::nullopt},
      {"rot 7200000 unset", R"(<c:txPr><a:bodyPr rot="7200000"/></c:txPr>)", std::nullopt},
      {"rot -5400000", R"(<c:txPr><a:bodyPr rot="-5400000"/></c:txPr>)", cm::TextFormat{{}, {}, {}, {}, {}, -90}},
      {"theme font refused, run overrides defaults",
       R"(<c:txPr><a:p><a:pPr><a:defRPr b="1" i="0"><a:latin typeface="+mn-lt"/></a:defRPr></a:pPr><a:r><a:rPr b="0"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:latin typeface="Calibri"/></a:rPr></a:r></a:p></c:txPr>)",
       cm::TextFormat{"Calibri", {}, false, false, core_model::Color::rgb(255, 0, 0), {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::read_text_format(snippet(c.tx_pr)), c.read) << c.desc;

  // The written size is rounded and held within 100 to 400000: 0.4 * 100 = 40 is raised to 100,
  // 5000 * 100 = 500000 is cut to 400000, and 10.505 becomes 1051.
  const auto rpr = [](const cm::TextFormat& f) { return written([&](auto& out) { chart::write_rpr(out, "a:defRPr", f); }); };
  EXPECT_EQ(rpr(fmt_size(0.4)), R"(<a:defRPr sz="100"/>)");
  EXPECT_EQ(rpr(fmt_size(5000)), R"(<a:defRPr sz="400000"/>)");
  EXPECT_EQ(rpr(fmt_size(10.505)), R"(<a:defRPr sz="1051"/>)");
  // A false flag is written as i="0", while an unset size writes no attribute, so "off" and "not
  // stated" stay distinct.
  EXPECT_EQ(rpr(cm::TextFormat{"Arial", {}, true, false, core_model::Color::auto_(), {}}),
            R"(<a:defRPr b="1" i="0"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="Arial"/></a:defRPr>)");
  // Takes the rotation in degrees and the vertical flag. 120 is clamped to 90, thus 5400000; the
  // flag supplies -90 when no rotation is given; with neither, bodyPr stays bare.
  const auto body = [](std::optional<std::int32_t> r, bool v) { return written([&](auto& out) { chart::body_pr(out, r, v); }); };
  EXPECT_EQ(body(120, false), R"(<a:bodyPr rot="5400000" vert="horz"/>)");
  EXPECT_EQ(body(std::nullopt, true), R"(<a:bodyPr rot="-5400000" vert="horz"/>)");
  EXPECT_EQ(body(std::nullopt, false), R"(<a:bodyPr/>)");
}

// In the model, the last two members are the right and bottom edges, not sizes, so factor sizes
// are added to x and y. The origin is clamped to [0, 1] first: y = -1 becomes 0, and 0 + 0.4 =
// 0.4, where adding first would give -0.6. On the other axis, x = 1.2 becomes 1 and 1 + 0.3 is cut
// to 1.
TEST(ChartText, ManualLayouts) {
  // Both position modes must be "edge", or the whole layout is dropped; cases that test something
  // else therefore start with this pair. A bad size mode costs just that size.
  const char* modes = R"(<c:xMode val="edge"/><c:yMode val="edge"/>)";
  struct Case {
    const char* desc;
    std::string inner;
    std::optional<cm::ManualLayout> read;
  } cases[] = {
      {"edge with sizes", std::string(modes) + R"(<c:wMode val="edge"/><c:hMode val="edge"/><c:x val="0.25"/><c:y val=" 0.5 "/><c:w val="1.5"/><c:h val="0.2"/>)",
       cm::ManualLayout{0.25, 0.5, 1.0, 0.2}},
      {"x factor dropped", R"(<c:xMode val="factor"/><c:yMode val="edge"/><c:x val="0.1"/><c:y val="0.1"/>)", std::nullopt},
      {"missing yMode dropped", R"(<c:xMode val="edge"/><c:x val="0.1"/><c:y val="0.1"/>)", std::nullopt},
      {"factor sizes are taken to edges", std::string(modes) + R"(<c:wMode val="factor"/><c:hMode/><c:x val="1.2"/><c:y val="-1"/><c:w val="0.3"/><c:h val="0.4"/>)",
       cm::ManualLayout{1, 0, 1.0, 0.4}},
      // no wMode/hMode means factor: a plot 0.5 wide from x = 0.25 ends at 0.75
      {"absent size modes are factor", std::string(modes) + R"(<c:x val="0.25"/><c:y val="0.125"/><c:w val="0.5"/><c:h val="0.625"/>)",
       cm::ManualLayout{0.25, 0.125, 0.75, 0.75}},
      {"unknown size mode drops the size", std::string(modes) + R"(<c:wMode val="span"/><c:x val="0.1"/><c:y val="0.1"/><c:w val="0.3"/>)",
       cm::ManualLayout{0.1, 0.1, std::nullopt, std::nullopt}},
      {"x NaN dropped", std::string(modes) + R"(<c:x val="NaN"/><c:y val="0"/>)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chart::read_layout(snippet("<c:layout><c:manualLayout>" + c.inner + "</c:manualLayout></c:layout>")), c.read)
        << c.desc;
  }
  EXPECT_FALSE(chart::read_layout(snippet("<c:layout/>")));
  // No layout still writes the empty element, and the `true` that asks for the inner target has no
  // effect on it.
  EXPECT_EQ(written([](auto& out) { chart::write_layout(out, std::nullopt, true); }), "<c:layout/>");
  // y = 1.5 is cut to 1. An unset height leaves out its hMode as well as its value.
  EXPECT_EQ(written([](auto& out) { chart::write_layout(out, cm::ManualLayout{0.1234567, 1.5, 0.5, std::nullopt}, true); }),
            "<c:layout><c:manualLayout><c:layoutTarget val=\"inner\"/><c:xMode val=\"edge\"/><c:yMode val=\"edge\"/>"
            "<c:wMode val=\"edge\"/><c:x val=\"0.1234567\"/><c:y val=\"1\"/><c:w val=\"0.5\"/></c:manualLayout></c:layout>");
}

// A layout of full double precision, as other programs write them, reads
// back from our text as the same numbers; clamping is the only change.
TEST(ChartText, LayoutValuesReadBackExactly) {
  // Chosen to strain number formatting: 0.1 + 0.2 needs 17 significant digits, 5e-324 is the
  // smallest positive double, and 0.9999999999999999 must not round up to 1.
  const double values[] = {0.5713732137649461, 1e-7, 0.1 + 0.2, 0.9999999999999999, 5e-324, 0.0, 1.0, 0.12345678901234};
  for (double v : values) {
    // All three numbers stay within [0, 1] for the values above, so clamping can't hide a lost
    // digit.
    const cm::ManualLayout layout{v, 1 - v, v / 3, std::nullopt};
    const std::string xml = written([&](auto& out) { chart::write_layout(out, layout, false); });
    EXPECT_EQ(chart::read_layout(snippet(xml)), layout) << xml;
  }
  const std::string clamped = written([](auto& out) { chart::write_layout(out, cm::ManualLayout{-0.25, 7.5, 2.0, -1.0}, false); });
  EXPECT_EQ(chart::read_layout(snippet(clamped)), (cm::ManualLayout{0, 1, 1.0, 0.0})) << clamped;
}

}  // namespace
