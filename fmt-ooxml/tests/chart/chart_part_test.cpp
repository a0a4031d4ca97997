// Whole chart parts: the chart space, legend and data table, the plot
// groups with their reconciliation and planning, the write order, and
// charts kept as text with the parts their relationships name.
#include "fmt_ooxml/chart.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <string>

#include "chart/plot.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using Kind = cm::ChartKind;

// Expected error texts and notes further down quote this name, so a change here has to be carried
// into those strings.
constexpr std::string_view kPart = "/xl/charts/chart1.xml";
// The text ends with the closing bracket of the root tag, and RootNamingALostTargetDropsTheChart
// cuts exactly that one character off to add an attribute. ElementOrder expects the writer to
// produce the same declaration with its CR LF and the same three namespaces in this order.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
const std::string kTail = "</c:chartSpace>";

// Puts the inner text directly under the root, so a test can place elements before or after
// c:chart.
std::string space(const std::string& inner) { return kHead + inner + kTail; }
std::string in_chart(const std::string& inner) { return space("<c:chart>" + inner + "</c:chart>"); }
// The second argument lands behind the plot area but still inside c:chart, which is where a legend
// belongs.
std::string in_plot(const std::string& inner, const std::string& after = "") {
  return in_chart("<c:plotArea>" + inner + "</c:plotArea>" + after);
}

// For parts that must parse and yield a chart; tests that expect an error or a dropped chart call
// read_chart_part themselves. The checks are EXPECT rather than ASSERT because a gtest ASSERT
// returns without a value and cannot be used in a function that returns one.
chart::ChartRead read(const std::string& bytes) {
  auto r = chart::read_chart_part(bytes, kPart);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  // The check above only records the failure and lets the code run on, so this return keeps the
  // lines below from reaching into a result that holds an error.
  if (!r) return {};
  EXPECT_TRUE(r->chart.has_value());
  return std::move(*r);
}

// The notes are replaced, not appended to, so one vector can serve several reads in a row. If no
// chart came back the caller gets a default one, and its own comparisons then run without touching
// an empty optional.
cm::Chart chart_of(const std::string& bytes, std::vector<std::string>* notes = nullptr) {
  chart::ChartRead r = read(bytes);
  if (notes) *notes = r.notes;
  return r.chart.value_or(cm::Chart{});
}

// Writes without picture pairs and, unless a test passes data, without a workbook to resolve
// formulas against.
std::string write(const cm::Chart& c, const chart::ChartData* data = nullptr) {
  return chart::write_chart_full(c, data, {});
}

// The name goes in unescaped, which lets the UTF-8 test smuggle raw bytes through it. The extra
// text sits between the name and the categories whatever element it holds, and an empty category
// formula leaves c:cat out altogether. The values formula is the same for each series, so tests
// tell series apart by name.
std::string ser(std::string_view name, const std::string& extra = "", std::string_view cat = "") {
  std::string s = "<c:ser><c:tx><c:v>" + std::string(name) + "</c:v></c:tx>" + extra;
  if (!cat.empty()) s += "<c:cat><c:strRef><c:f>" + std::string(cat) + "</c:f></c:strRef></c:cat>";
  return s + "<c:val><c:numRef><c:f>Sheet1!$B$1:$B$3</c:f></c:numRef></c:val></c:ser>";
}

// Gives an empty string both for a series without a name and for one whose name is a cell
// reference; only literal names show up in a comparison.
std::string name_of(const cm::Series& s) {
  if (!s.name) return "";
  const auto* lit = std::get_if<cm::TextSource::Literal>(&s.name->value);
  return lit ? lit->text : "";
}

std::vector<std::string> names(const cm::Chart& c) {
  std::vector<std::string> out;
  for (const auto& s : c.series) out.push_back(name_of(s));
  return out;
}

std::size_t count(const std::string& hay, std::string_view needle) {
  std::size_t n = 0;
  // The search resumes one character after the last match, not behind it, so overlapping matches
  // would be counted as well.
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

const std::string kNoMarker = "<c:marker><c:symbol val=\"none\"/></c:marker>";
const std::string kNoLine = "<c:spPr><a:ln><a:noFill/></a:ln></c:spPr>";
// The ids a group uses for its category and value axis, in that order. Most tests that use them
// define no axis elements to go with them.
const std::string kAxes = "<c:axId val=\"1\"/><c:axId val=\"2\"/>";

// ---------------------------------------------------------------- kept text

struct Links {
  // Kept relationships are expected in the order they were added here.
  fmt_ooxml::Relationships rels;
  // The key is the target text exactly as the relationship spells it, with no path resolved. A
  // relationship whose target has no entry here plays the part of a missing file.
  std::map<std::string, chart::LinkedPart> parts;  // by target
  // The result points at rels and its callback captures this object, so a Links has to stay alive
  // and in place for as long as the returned value is used. The tests keep it as a local declared
  // before the read.
  chart::ChartLinks links() const {
    chart::ChartLinks l;
    l.relationships = &rels;
    l.target = [this](const fmt_ooxml::Relationship& r) -> std::optional<chart::LinkedPart> {
      auto it = parts.find(r.target);
      // No value means the target cannot be had; the reader then drops the reference with a note,
      // as happens to rId5 below.
      if (it == parts.end()) return std::nullopt;
      return it->second;
    };
    return l;
  }
};

constexpr std::string_view kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view kUserShapesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartUserShapes";
constexpr std::string_view kLinkType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// One unsupported group turns the whole chart into kept text, even though a supported bar group
// comes first. The bar series do not reach the model, and only the first unsupported group,
// radarChart, is named in the notes; stockChart after it adds none.
TEST(ChartPartKept, UnsupportedGroupKeepsTheBytesAndNothingElse) {
  const std::string bytes = in_plot("<c:barChart>" + ser("a") + kAxes + "</c:barChart><c:radarChart>" + ser("b") +
                                    kAxes + "</c:radarChart><c:stockChart/>") ;
  chart::ChartRead r = read(bytes);
  ASSERT_TRUE(r.chart);
  EXPECT_EQ(r.notes, std::vector<std::string>{"radarChart chart is not supported; kept unchanged (read-only)"});
  EXPECT_TRUE(r.pictures.empty());
  // Comparing against a chart with nothing but its kind set shows that no series, axes or titles
  // were filled in from the bar group.
  cm::Chart expected;
  expected.kind = Kind{Kind::Unsupported{"radarChart", bytes, {}}};
  EXPECT_EQ(*r.chart, expected);
  // The kept text already holds the XML declaration and the root, so the writer has to hand it out
  // as it is, without a head of its own.
  EXPECT_EQ(write(*r.chart), bytes);
  EXPECT_TRUE(chart::kept_relationships(*r.chart).empty());
}

// Neither id leads to a part here: rId9 has no relationship at all and rId1 has no entry in the
// parts. Still there is no note about a lost link, because both elements are gone from the copy
// before that matters, and the two removals share one note.
TEST(ChartPartKept, UserShapesAndExternalDataLeaveTheStreamedCopy) {
  // Comments, processing instructions, CDATA, references and white space are
  // copied as they stand; only the two dropped elements go.
  const std::string body = "<!-- a comment --><?pi data?><c:chart><c:plotArea><c:bubbleChart>"
                           "<c:ser><c:tx><c:v>x &amp; y<![CDATA[<z>]]></c:v></c:tx></c:ser>\n  "
                           "</c:bubbleChart></c:plotArea></c:chart>";
  const std::string bytes = space(body + "<c:externalData r:id=\"rId9\"><c:autoUpdate val=\"0\"/></c:externalData>"
                                         "<c:userShapes r:id=\"rId1\"/>");
  Links links;
  links.rels.add({"rId1", std::string(kUserShapesType), "../drawings/drawing2.xml", false});
  chart::CacheBudget budget;
  auto r = chart::read_chart_part(bytes, kPart, links.links(), budget);
  ASSERT_TRUE(r && r->chart);
  EXPECT_EQ(r->notes, (std::vector<std::string>{"bubbleChart chart is not supported; kept unchanged (read-only)",
                                                "chart user shapes / external data dropped"}));
  const auto& kept = std::get<Kind::Unsupported>(r->chart->kind.value);
  // The expected text is the same body in the same root, so a single changed blank, entity or
  // CDATA mark would fail here.
  EXPECT_EQ(kept.xml, space(body));
  EXPECT_TRUE(kept.parts.empty());
}

// Each id takes its own path: rId2 has its part, rId4 is external and needs none, rId5 has no
// part, rId6 has a part with relationships of its own, and rId7 is not a relationship reference at
// all.
TEST(ChartPartKept, RelationshipsTheTextNamesAreKeptWithTheirParts) {
  const std::string blip = "<c:spPr><a:blipFill><a:blip r:embed=\"rId2\"/></a:blipFill></c:spPr>";
  // The prefix is q, not r, and it is bound to the strict form of the relationships namespace. The
  // link must still be found, so the reader has to go by namespace and not by the spelling of the
  // attribute.
  const std::string link = "<a:hlinkClick xmlns:q=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" "
                           "q:id=\"rId4\"/>";
  // Only the inner a:blip names the lost target. It goes alone, and its parent stays behind as an
  // empty pair of tags.
  const std::string missing = "<c:pictureOptions><a:blip r:link=\"rId5\"/></c:pictureOptions>";
  const std::string nested = "<a:blip r:embed=\"rId6\"/>";
  // This id attribute belongs to another namespace. No relationship is called rId7, so a reader
  // that matched on the local name alone would report a lost link and cut the legend out.
  const std::string other_ns = "<c:legend c14:id=\"rId7\" xmlns:c14=\"urn:other\"/>";
  const std::string bytes = in_plot("<c:surfaceChart>" + ser("a") + "</c:surfaceChart>" + blip + link + missing + nested,
                                    other_ns);
  Links links;
  links.rels.add({"rId1", std::string(kUserShapesType), "../drawings/drawing2.xml", false});
  links.rels.add({"rId6", std::string(kImageType), "../media/image6.png", false});
  links.rels.add({"rId2", std::string(kImageType), "../media/image1.png", false});
  links.rels.add({"rId3", "http://example.com/style", "style1.xml", false});
  links.rels.add({"rId4", std::string(kLinkType), "https://example.com/", true});
  links.rels.add({"rId5", std::string(kImageType), "../media/gone.png", false});
  const core_model::Media png("image/png", {1, 2, 3});
  links.parts["../media/image1.png"] = chart::LinkedPart{png, false};
  links.parts["style1.xml"] = chart::LinkedPart{core_model::Media("application/xml", {'<'}), false};
  // A kept relationship records an id, a type, a target, the external flag and one block of media.
  // It has no place for links that lead on from the part, so this image is given up although its
  // bytes are at hand.
  links.parts["../media/image6.png"] = chart::LinkedPart{png, true};  // has relationships of its own
  chart::CacheBudget budget;
  auto r = chart::read_chart_part(bytes, kPart, links.links(), budget);
  ASSERT_TRUE(r && r->chart);
  EXPECT_EQ(r->notes, (std::vector<std::string>{"surfaceChart chart is not supported; kept unchanged (read-only)",
                                                "chart part link \"rId5\" dropped: its target cannot be kept",
                                                "chart part link \"rId6\" dropped: its target cannot be kept"}));
  const auto& kept = std::get<Kind::Unsupported>(r->chart->kind.value);
  // The elements naming lost targets go; everything else stays as it was.
  EXPECT_EQ(kept.xml, in_plot("<c:surfaceChart>" + ser("a") + "</c:surfaceChart>" + blip + link +
                                  "<c:pictureOptions></c:pictureOptions>",
                              other_ns));
  // Kept in the relationship part's order, ids unchanged; rId3 is named by
  // nothing and rId1 only by dropped user shapes.
  ASSERT_EQ(kept.parts.size(), 2u);
  EXPECT_EQ(kept.parts[0], (cm::KeptRelationship{"rId2", std::string(kImageType), "../media/image1.png", false, png}));
  // An external target is kept by its address alone; the last member stays empty because there is
  // no part to carry.
  EXPECT_EQ(kept.parts[1],
            (cm::KeptRelationship{"rId4", std::string(kLinkType), "https://example.com/", true, std::nullopt}));
  EXPECT_EQ(chart::kept_relationships(*r->chart).size(), 2u);
  // The written text is the reduced copy, not the bytes that were read, since two elements were
  // cut from it.
  EXPECT_EQ(write(*r->chart), kept.xml);
}

// Kept text has to be valid UTF-8, so the chart is lost while the read itself still succeeds. The
// samples are a byte that never occurs in UTF-8, a two-byte lead followed by a plain bracket, and
// the three-byte form of the surrogate U+D800.
TEST(ChartPartKept, TextThatIsNotUtf8DropsTheChart) {
  for (const std::string bad : {std::string("\xff"), std::string("\xc3("), std::string("\xed\xa0\x80")}) {
    const std::string bytes = in_plot("<c:radarChart>" + ser("a" + bad) + "</c:radarChart>");
    chart::ChartRead r = chart::read_chart_part(bytes, kPart).value();
    EXPECT_FALSE(r.chart.has_value());
    EXPECT_EQ(r.notes, (std::vector<std::string>{"radarChart chart is not supported; kept unchanged (read-only)",
                                                 "chart part /xl/charts/chart1.xml is not UTF-8 text; the chart is "
                                                 "dropped"}));
  }
}

// An element that names a lost target is normally cut out of the copy. The root cannot be cut
// without losing the document, so the chart goes instead. No links are passed in, which is why
// rId1 cannot be resolved.
TEST(ChartPartKept, RootNamingALostTargetDropsTheChart) {
  const std::string bytes = kHead.substr(0, kHead.size() - 1) + " r:id=\"rId1\"><c:chart><c:plotArea><c:radarChart/>"
                            "</c:plotArea></c:chart>" + kTail;
  chart::ChartRead r = chart::read_chart_part(bytes, kPart).value();
  EXPECT_FALSE(r.chart.has_value());
  EXPECT_EQ(r.notes, (std::vector<std::string>{"radarChart chart is not supported; kept unchanged (read-only)",
                                               "chart part /xl/charts/chart1.xml names a relationship that cannot "
                                               "be kept on its root; the chart is dropped"}));
}

// These inputs make the read return an error, unlike the tests above, where the part is readable
// and merely gives no chart. Input that ends too early counts as malformed, while a wrong end tag
// is reported as an XML error.
TEST(ChartPartKept, FailuresOfThePart) {
  auto unclosed = chart::read_chart_part("<c:chartSpace><c:chart>", kPart);
  ASSERT_FALSE(unclosed.has_value());
  EXPECT_EQ(unclosed.error().text(), "malformed /xl/charts/chart1.xml: no root element");
  auto broken = chart::read_chart_part("<c:chartSpace><c:chart></c:x></c:chartSpace>", kPart);
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(std::holds_alternative<fmt_ooxml::error::Xml>(broken.error()));
  // The length is given because the text contains zero bytes; built from the literal alone the
  // string would stop after three bytes. What remains is a little-endian byte order mark and two
  // UTF-16 characters.
  auto utf16 = chart::read_chart_part(std::string("\xff\xfe<\0c\0", 6), kPart);
  ASSERT_FALSE(utf16.has_value());
  auto no_chart = chart::read_chart_part(space("<c:style val=\"3\"/>"), kPart);
  ASSERT_FALSE(no_chart.has_value());
  EXPECT_EQ(no_chart.error().text(), "malformed /xl/charts/chart1.xml: chartSpace without chart");
}

// ------------------------------------------------------------- chart space

TEST(ChartPartSpace, EmptyPlotAreaGivesTheDefaults) {
  std::vector<std::string> notes;
  const cm::Chart c = chart_of(in_plot(""), &notes);
  EXPECT_EQ(notes, std::vector<std::string>{"chart without a plot area or chart group"});
  EXPECT_EQ(c, cm::Chart{});
  // A chart with no plot area element at all has to give the same note as one whose plot area is
  // empty.
  std::vector<std::string> none;
  chart_of(in_chart(""), &none);
  EXPECT_EQ(none, notes);
}

// Style numbers out of range or unreadable fall back to 2 on reading; 0 and 49 are the first
// values outside. The c14 form counts from 100, so 105 reads as 5, while 40 there is taken as it
// stands. The writer behaves differently and clamps, as ElementOrder shows with 0 written as 1 and
// 200 as 48.
TEST(ChartPartSpace, StyleNumbers) {
  const struct {
    std::string xml;
    int style;
  } cases[] = {
      {"<c:style val=\"0\"/>", 2},
      {"<c:style val=\"49\"/>", 2},
      {"<c:style val=\"abc\"/>", 2},
      {"<c:style val=\"+7\"/>", 7},
      {"<c:style val=\"300\"/>", 2},
      {"<mc:AlternateContent><mc:Choice><c14:style val=\"102\"/></mc:Choice><mc:Fallback><c:style val=\"2\"/>"
       "</mc:Fallback></mc:AlternateContent>",
       2},
      {"<mc:AlternateContent><mc:Choice><c14:style val=\"105\"/></mc:Choice><mc:Fallback><c:style val=\"x\"/>"
       "</mc:Fallback></mc:AlternateContent>",
       5},
      {"<mc:AlternateContent><mc:Choice><c14:style val=\"40\"/></mc:Choice></mc:AlternateContent>", 40},
      // A direct style wins over the alternate form, whatever the order.
      {"<mc:AlternateContent><mc:Fallback><c:style val=\"9\"/></mc:Fallback></mc:AlternateContent>"
       "<c:style val=\"4\"/>",
       4},
  };
  for (const auto& k : cases) {
    // c:chart is empty in these parts, so the style must be read even when no plot area follows.
    EXPECT_EQ(chart_of(space(k.xml + "<c:chart/>")).style, k.style) << k.xml;
  }
}

// A flag without a val attribute does not mean the same thing everywhere. For c:roundedCorners it
// reads as false, but for c:overlay in a legend, and for c:autoTitleDeleted in the next test, it
// reads as true.
TEST(ChartPartSpace, FlagsLegendAndDisplaySettings) {
  EXPECT_FALSE(chart_of(space("<c:roundedCorners/><c:chart/>")).rounded_corners);
  EXPECT_TRUE(chart_of(space("<c:roundedCorners val=\"1\"/><c:chart/>")).rounded_corners);
  EXPECT_FALSE(chart_of(space("<c:roundedCorners val=\"yes\"/><c:chart/>")).rounded_corners);

  // An unknown position falls back to the right side, which is also where a bare c:legend ends up.
  // The overlay flag is read on its own and survives a bad position.
  const struct {
    std::string legend;
    cm::LegendPosition position;
    bool overlay;
  } legends[] = {
      {"<c:legend><c:legendPos val=\"tr\"/></c:legend>", cm::LegendPosition::TopRight, false},
      {"<c:legend><c:legendPos val=\"x\"/><c:overlay/></c:legend>", cm::LegendPosition::Right, true},
      {"<c:legend/>", cm::LegendPosition::Right, false},
      {"<c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend>", cm::LegendPosition::Bottom, false},
  };
  for (const auto& k : legends) {
    const cm::Chart c = chart_of(in_chart(k.legend));
    // The legend is optional in the model, so stop here before the lines below reach into it.
    ASSERT_TRUE(c.legend) << k.legend;
    EXPECT_EQ(c.legend->position, k.position) << k.legend;
    EXPECT_EQ(c.legend->overlay, k.overlay) << k.legend;
  }

  const cm::Chart c = chart_of(in_chart("<c:plotVisOnly val=\"0\"/><c:dispBlanksAs val=\"span\"/>"));
  EXPECT_FALSE(c.plot_visible_only);
  EXPECT_EQ(c.display_blanks_as, cm::DisplayBlanks::Span);
  // An unreadable value keeps the default, which is true for this setting.
  EXPECT_TRUE(chart_of(in_chart("<c:plotVisOnly val=\"?\"/>")).plot_visible_only);
  EXPECT_EQ(chart_of(in_chart("<c:dispBlanksAs val=\"zero\"/>")).display_blanks_as, cm::DisplayBlanks::Zero);
  EXPECT_EQ(chart_of(in_chart("<c:dispBlanksAs/>")).display_blanks_as, cm::DisplayBlanks::Gap);
}

// A chart with one named series shows that name as its title even when no title element is
// present, and the model holds this as an empty ChartTitle. Two series, or a c:autoTitleDeleted
// that is 1 or has no val, give no title; a value of 0 changes nothing.
TEST(ChartPartSpace, AutomaticTitle) {
  const std::string one = "<c:barChart>" + ser("a") + kAxes + "</c:barChart>";
  const std::string two = "<c:barChart>" + ser("a") + ser("b") + kAxes + "</c:barChart>";
  EXPECT_EQ(chart_of(in_plot(one)).title, cm::ChartTitle{});
  EXPECT_EQ(chart_of(in_chart("<c:autoTitleDeleted val=\"1\"/><c:plotArea>" + one + "</c:plotArea>")).title,
            std::nullopt);
  EXPECT_EQ(chart_of(in_chart("<c:autoTitleDeleted/><c:plotArea>" + one + "</c:plotArea>")).title, std::nullopt);
  EXPECT_EQ(chart_of(in_chart("<c:autoTitleDeleted val=\"0\"/><c:plotArea>" + one + "</c:plotArea>")).title,
            cm::ChartTitle{});
  EXPECT_EQ(chart_of(in_plot(two)).title, std::nullopt);
  // Written back, the automatic title of one series is neither a title
  // element nor a deleted one, and reads back the same; a title with a text
  // or of two series is written.
  const cm::Chart automatic = chart_of(in_plot(one));
  const std::string written = write(automatic);
  EXPECT_EQ(written.find("<c:title"), std::string::npos) << written;
  EXPECT_EQ(written.find("autoTitleDeleted"), std::string::npos) << written;
  EXPECT_EQ(chart_of(written).title, cm::ChartTitle{});
  // With the overlay flag set the title no longer equals the automatic one. Left out of the text,
  // the flag would be lost on the next read, so the element has to appear.
  cm::Chart overlaid = automatic;
  overlaid.title->overlay = true;
  EXPECT_NE(write(overlaid).find("<c:title>"), std::string::npos);

  // One series without a name: no title, with or without "c:autoTitleDeleted"
  // "0"; the empty title of such a chart made here is written and reads back.
  const std::string unnamed =
      "<c:pieChart><c:ser><c:val><c:numRef><c:f>Sheet1!$B$1:$B$3</c:f></c:numRef></c:val></c:ser></c:pieChart>";
  EXPECT_EQ(chart_of(in_plot(unnamed)).title, std::nullopt);
  EXPECT_EQ(chart_of(in_chart("<c:autoTitleDeleted val=\"0\"/><c:plotArea>" + unnamed + "</c:plotArea>")).title,
            std::nullopt);
  // For a series without a name, an absent title element reads as no title. An empty title can
  // therefore survive the round trip only if it is written out, and after the reset below the same
  // chart has to come back with none.
  cm::Chart made = chart_of(in_plot(unnamed));
  made.title = cm::ChartTitle{};
  EXPECT_EQ(chart_of(write(made)).title, cm::ChartTitle{});
  made.title.reset();
  EXPECT_EQ(chart_of(write(made)).title, std::nullopt);
}

// Dropped elements are gathered into one sorted note with each name once: c:unknown occurs twice
// and comes first in the text, yet is listed once and after legendEntry. The other elements left
// out, such as c:lang, c:floor and c:printSettings, go without a note.
TEST(ChartPartSpace, NotesOfWhatIsNotKept) {
  std::vector<std::string> notes;
  chart_of(space("<c:lang val=\"en\"/><c:unknown/><c:chart><c:legend><c:legendEntry/><c:spPr/></c:legend>"
                 "<c:floor/><c:view3D/></c:chart><c:unknown/><c:printSettings/>"),
           &notes);
  EXPECT_EQ(notes, (std::vector<std::string>{"chart without a plot area or chart group",
                                             "chart elements dropped: legendEntry, unknown"}));
  // Here each of the two c:userShapes elements gives its own note. The empty c:pieChart counts as
  // a chart group, so the note about a missing one does not appear.
  chart_of(space("<c:userShapes r:id=\"rId1\"/><c:chart><c:plotArea>" + std::string("<c:pieChart/>") +
                 "</c:plotArea></c:chart><c:userShapes/>"),
           &notes);
  EXPECT_EQ(notes, (std::vector<std::string>{"chart user shapes / external data dropped",
                                             "chart user shapes / external data dropped"}));
}

TEST(ChartPartSpace, DataTable) {
  const cm::Chart c = chart_of(in_plot("<c:barChart/><c:dTable><c:showHorzBorder/><c:showOutline val=\"1\"/>"
                                       "<c:showKeys val=\"no\"/></c:dTable>"));
  // The horizontal border has no val and reads as true, the vertical one is absent and reads as
  // false, and the unreadable value of c:showKeys also reads as true. The writer spells out the
  // four flags with explicit values, including the false one.
  EXPECT_EQ(c.data_table, (cm::DataTable{true, false, true, true, std::nullopt}));
  EXPECT_EQ(count(write(c), "<c:dTable><c:showHorzBorder val=\"1\"/><c:showVertBorder val=\"0\"/>"
                            "<c:showOutline val=\"1\"/><c:showKeys val=\"1\"/></c:dTable>"),
            1u);
}

// The whole element order of a written part, on a chart that sets every
// chart-space member.
TEST(ChartPartWrite, ElementOrder) {
  // The members are set to values other than their defaults where a default would leave the
  // element out, so that each one shows up in the text. Style 0 is written as 1, and the single
  // series on the default kind brings in the bar group with its two axes.
  cm::Chart c;
  c.style = 0;
  c.rounded_corners = true;
  c.title = cm::ChartTitle{};
  c.title->overlay = true;
  c.series.push_back(cm::Series{});
  c.series.back().values = cm::DataRef::literal({cm::ChartValue::number(1)});
  c.legend = cm::Legend{cm::LegendPosition::Top, true};
  c.legend_layout = cm::ManualLayout{};
  c.plot_visible_only = false;
  c.display_blanks_as = cm::DisplayBlanks::Zero;
  c.data_table = cm::DataTable{};
  c.plot_area = cm::ShapeFormat{cm::AreaFill::none(), std::nullopt, false};
  c.chart_area = cm::ShapeFormat{cm::AreaFill::none(), std::nullopt, false};
  c.text_format = cm::TextFormat{};
  c.text_format->bold = true;
  const std::string out = write(c);
  const std::vector<std::string_view> order = {
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">",
      "<c:date1904 val=\"0\"/>", "<c:roundedCorners val=\"1\"/>", "<c:style val=\"1\"/>", "<c:chart>",
      "<c:title>", "<c:autoTitleDeleted val=\"0\"/>", "<c:plotArea>", "<c:layout/>", "<c:barChart>",
      "</c:barChart>", "<c:catAx>", "<c:valAx>", "<c:dTable>", "<c:spPr>", "</c:plotArea>", "<c:legend>",
      "<c:legendPos val=\"t\"/>", "<c:layout>", "<c:overlay val=\"1\"/>", "</c:legend>",
      "<c:plotVisOnly val=\"0\"/>", "<c:dispBlanksAs val=\"zero\"/>", "</c:chart>", "<c:spPr>", "<c:txPr>",
      "</c:chartSpace>"};
  // Each piece is searched from the end of the one before, which is what checks the order. It also
  // separates repeated pieces: c:spPr is listed twice, first for the plot area and then for the
  // chart area. Other text may stand between two pieces.
  std::size_t at = 0;
  for (std::string_view piece : order) {
    const std::size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in " << out;
    at = found + piece.size();
  }
  // The last piece is the closing root tag, so the cursor at the end means that nothing is written
  // after it.
  EXPECT_EQ(at, out.size());
  EXPECT_TRUE(out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<c:chartSpace "));

  // A chart left at its defaults has no title, legend or data table, so the title is marked as
  // deleted and the other two elements are missing. Style 200 is written as 48.
  cm::Chart plain;
  plain.style = 200;
  const std::string p = write(plain);
  EXPECT_NE(p.find("<c:style val=\"48\"/><c:chart><c:autoTitleDeleted val=\"1\"/><c:plotArea>"), std::string::npos);
  EXPECT_EQ(p.find("<c:legend"), std::string::npos);
  EXPECT_EQ(p.find("<c:dTable"), std::string::npos);
}

// A picture fill holds the media, while its relationship id is handed in separately. In a pair,
// true stands for the plot area and false for the chart area.
TEST(ChartPartWrite, PictureFillsTakeTheirPairs) {
  cm::Chart c;
  const core_model::Media png("image/png", {1});
  c.chart_area = cm::ShapeFormat{cm::AreaFill{cm::AreaFill::Picture{png, false}}, std::nullopt, false};
  c.plot_area = cm::ShapeFormat{cm::AreaFill{cm::AreaFill::Picture{png, false}}, std::nullopt, false};
  // The first pair that matches a slot is used. The third one also matches the plot area but comes
  // too late, so its id must not appear in the text.
  const std::vector<chart::PicturePair> pairs = {{true, "rIdPlot"}, {false, "rIdArea"}, {true, "rIdLater"}};
  const std::string out = chart::write_chart_full(c, nullptr, pairs);
  const std::size_t plot = out.find("r:embed=\"rIdPlot\"");
  const std::size_t area = out.find("r:embed=\"rIdArea\"");
  ASSERT_NE(plot, std::string::npos);
  ASSERT_NE(area, std::string::npos);
  // The plot area's fill lies inside that element and the chart area's fill behind c:chart. Read
  // back, the two come in the opposite order, so the list of pictures does not follow their
  // position in the text.
  EXPECT_LT(plot, out.find("</c:plotArea>"));
  EXPECT_GT(area, out.find("</c:chart>"));
  EXPECT_EQ(out.find("rIdLater"), std::string::npos);
  chart::ChartRead back = read(out);
  // In reading order: the chart space's own shape comes first.
  EXPECT_EQ(back.pictures, (std::vector<chart::PendingPicture>{{chart::PictureSlot::ChartArea, "rIdArea"},
                                                               {chart::PictureSlot::PlotArea, "rIdPlot"}}));
}

// ------------------------------------------------------------- plot groups

TEST(ChartPartGroups, GroupSettingsAndClamps) {
  // Numbers past a limit are moved to it: gap width 900 becomes 500, overlap -150 becomes -100 and
  // hole size 5 becomes 10. Slice angles are not wrapped: 360 and 400.7 both read as 0, not 40,
  // and 90.9 loses its fraction. A grouping that does not suit the kind is replaced, so standard
  // bars become clustered and clustered areas become standard.
  const struct {
    std::string group;
    Kind kind;
    // Looks at the members that the kind does not cover, such as widths, angles and varied
    // colours.
    std::function<bool(const cm::Chart&)> check;
  } cases[] = {
      {"<c:barChart><c:grouping val=\"standard\"/>" + ser("a") + "</c:barChart>", Kind::clustered_columns(),
       [](const cm::Chart& c) { return !c.gap_width && !c.overlap; }},
      {"<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/><c:gapWidth val=\"900\"/>"
       "<c:overlap val=\"-150\"/>" + ser("a") + "</c:barChart>",
       Kind{Kind::Bar{cm::BarDirection::Bar, cm::Grouping::PercentStacked}},
       [](const cm::Chart& c) { return c.gap_width == 500 && c.overlap == -100; }},
      {"<c:doughnutChart><c:holeSize val=\"50\"/><c:firstSliceAng val=\"360\"/>" + ser("a") + "</c:doughnutChart>",
       Kind{Kind::Doughnut{}}, [](const cm::Chart& c) { return !c.hole_size && c.first_slice_angle == 0; }},
      {"<c:doughnutChart><c:holeSize val=\"5\"/><c:firstSliceAng val=\"400.7\"/>" + ser("a") + "</c:doughnutChart>",
       Kind{Kind::Doughnut{}}, [](const cm::Chart& c) { return c.hole_size == 10 && c.first_slice_angle == 0; }},
      {"<c:pieChart><c:varyColors/><c:firstSliceAng val=\"90.9\"/>" + ser("a") + "</c:pieChart>", Kind{Kind::Pie{}},
       [](const cm::Chart& c) { return c.vary_colors && c.first_slice_angle == 90; }},
      {"<c:areaChart><c:grouping val=\"clustered\"/>" + ser("a") + "</c:areaChart>",
       Kind{Kind::Area{cm::Grouping::Standard}}, [](const cm::Chart& c) { return !c.vary_colors; }},
      {"<c:lineChart><c:grouping val=\"stacked\"/><c:marker val=\"?\"/>" + ser("a") + "</c:lineChart>",
       Kind{Kind::Line{cm::Grouping::Stacked, true}}, [](const cm::Chart&) { return true; }},
      {"<c:scatterChart><c:scatterStyle/>" + ser("a") + "</c:scatterChart>",
       Kind{Kind::Scatter{cm::ScatterStyle::LineMarker}}, [](const cm::Chart&) { return true; }},
  };
  for (const auto& k : cases) {
    const cm::Chart c = chart_of(in_plot(k.group));
    EXPECT_EQ(c.kind, k.kind) << k.group;
    EXPECT_TRUE(k.check(c)) << k.group;
  }

  // These lines pick rows of the table by number, so a row put in front or moved breaks them. A
  // hole size of 50 is held as unset in the model, and the writer still puts 50 into the text.
  cm::Chart doughnut = chart_of(in_plot(cases[2].group));
  EXPECT_NE(write(doughnut).find("<c:holeSize val=\"50\"/>"), std::string::npos);
  cm::Chart bars = chart_of(in_plot(cases[1].group));
  const std::string w = write(bars);
  EXPECT_NE(w.find("<c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/>"), std::string::npos);
  EXPECT_NE(w.find("<c:gapWidth val=\"500\"/><c:overlap val=\"-100\"/>"), std::string::npos);
  const std::string standard = write(chart_of(in_plot(cases[0].group)));
  EXPECT_NE(standard.find("<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>"), std::string::npos);
  // Stacked bars with no overlap set are written with 100. With less, the pieces of a stack would
  // stand beside each other instead of on top.
  cm::Chart stacked;
  stacked.kind = Kind{Kind::Bar{cm::BarDirection::Column, cm::Grouping::Stacked}};
  EXPECT_NE(write(stacked).find("<c:overlap val=\"100\"/>"), std::string::npos);
}

// The sort is stable. The orders +1 and 1 are equal and keep their place in the text, then comes
// 2, and series with a missing or negative order go last, again in the order of the text.
TEST(ChartPartGroups, SeriesSortByOrder) {
  const cm::Chart c = chart_of(in_plot("<c:barChart>" + ser("two", "<c:order val=\"2\"/>") + ser("none") +
                                       ser("one", "<c:order val=\"+1\"/>") + ser("bad", "<c:order val=\"-1\"/>") +
                                       ser("one'", "<c:order val=\"1\"/>") + "</c:barChart>"));
  EXPECT_EQ(names(c), (std::vector<std::string>{"one", "one'", "two", "none", "bad"}));
}

// One row of the reconciliation table: the group to read, the kind it must settle on and what must
// be left on its series.
struct Reconcile {
  std::string name;
  std::string group;
  Kind kind;
  // Per series after the read: marker set, line set, smooth.
  std::vector<std::tuple<bool, bool, std::optional<bool>>> series;
};

// A setting shared by the whole group belongs to the kind, and one that differs between series
// stays on the series. If no line series has markers, the kind says so and the series are left
// clean. If only one has none, the kind keeps markers and that series keeps its own setting. An
// explicit circle in a group without markers stays, because the kind does not imply it.
TEST(ChartPartGroups, LineAndScatterReconciliation) {
  // Builds a scatter group with one series for each entry; the entry is the extra XML of that
  // series, and an empty one gives a plain series.
  const auto scatter = [](std::string_view style, const std::vector<std::string>& series) {
    std::string g = "<c:scatterChart><c:scatterStyle val=\"" + std::string(style) + "\"/>";
    for (std::size_t i = 0; i < series.size(); ++i) g += ser("s" + std::to_string(i), series[i]);
    return g + "</c:scatterChart>";
  };
  // Takes the group's own marker element as text, so a case can leave it out entirely, which still
  // counts as markers on.
  const auto line = [](std::string_view marker, const std::vector<std::string>& series) {
    std::string g = "<c:lineChart>" + std::string(marker);
    for (std::size_t i = 0; i < series.size(); ++i) g += ser("s" + std::to_string(i), series[i]);
    return g + "</c:lineChart>";
  };
  using St = cm::ScatterStyle;
  const std::string kSmooth = "<c:smooth val=\"1\"/>";
  const std::string kFlat = "<c:smooth val=\"0\"/>";
  const std::string kCircle = "<c:marker><c:symbol val=\"circle\"/></c:marker>";
  // For scatter groups the style attribute is only a starting point. A lineMarker group becomes
  // Line when no series has markers or smoothing, and Marker when the lines are invisible. A
  // smoothMarker group with one flat series becomes LineMarker. Where the kind already says it,
  // the setting is taken off the series; a lone smooth series in a lineMarker group keeps its
  // true.
  const Reconcile cases[] = {
      {"line markers, all series without", line("<c:marker val=\"1\"/>", {kNoMarker, kNoMarker}),
       Kind{Kind::Line{cm::Grouping::Standard, false}}, {{false, false, {}}, {false, false, {}}}},
      {"line markers, one series with", line("", {kNoMarker, ""}), Kind{Kind::Line{cm::Grouping::Standard, true}},
       {{true, false, {}}, {false, false, {}}}},
      {"line without markers", line("<c:marker val=\"0\"/>", {kNoMarker, kCircle}),
       Kind{Kind::Line{cm::Grouping::Standard, false}}, {{false, false, {}}, {true, false, {}}}},
      {"line group without series", line("", {}), Kind{Kind::Line{cm::Grouping::Standard, true}}, {}},
      {"lineMarker, no markers, no smoothing", scatter("lineMarker", {kNoMarker, kNoMarker + kFlat}),
       Kind{Kind::Scatter{St::Line}}, {{false, false, {}}, {false, false, {}}}},
      {"lineMarker, invisible lines", scatter("lineMarker", {kNoLine + kSmooth, kNoLine + kFlat}),
       Kind{Kind::Scatter{St::Marker}}, {{false, false, {}}, {false, false, {}}}},
      {"marker style keeps visible lines", scatter("marker", {"<c:spPr><a:ln w=\"100\"/></c:spPr>"}),
       Kind{Kind::Scatter{St::Marker}}, {{false, true, {}}}},
      {"smoothMarker, plain series", scatter("smoothMarker", {"", kSmooth}), Kind{Kind::Scatter{St::SmoothMarker}},
       {{false, false, {}}, {false, false, {}}}},
      {"smoothMarker, one flat series", scatter("smoothMarker", {"", kFlat}), Kind{Kind::Scatter{St::LineMarker}},
       {{false, false, {}}, {false, false, {}}}},
      {"lineMarker, one smooth series", scatter("lineMarker", {kSmooth, ""}), Kind{Kind::Scatter{St::LineMarker}},
       {{false, false, true}, {false, false, {}}}},
      {"smooth style, markers set", scatter("smooth", {kCircle}), Kind{Kind::Scatter{St::Smooth}},
       {{true, false, {}}}},
      {"smooth style, no-marker removed", scatter("smooth", {kNoMarker + kFlat, kNoMarker + kFlat}),
       Kind{Kind::Scatter{St::Line}}, {{false, false, {}}, {false, false, {}}}},
      {"line style, one no-marker", scatter("line", {kNoMarker, ""}), Kind{Kind::Scatter{St::Line}},
       {{false, false, {}}, {false, false, {}}}},
      {"lineMarker, one no-marker kept", scatter("lineMarker", {kNoMarker, ""}), Kind{Kind::Scatter{St::LineMarker}},
       {{true, false, {}}, {false, false, {}}}},
      {"bar drops smoothing", "<c:barChart>" + ser("a", kSmooth) + "</c:barChart>", Kind::clustered_columns(),
       {{false, false, {}}}},
  };
  for (const Reconcile& k : cases) {
    const cm::Chart c = chart_of(in_plot(k.group));
    EXPECT_EQ(c.kind, k.kind) << k.name;
    // Stops on a wrong number of series, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(c.series.size(), k.series.size()) << k.name;
    for (std::size_t i = 0; i < k.series.size(); ++i) {
      const auto& [marker, line_set, smooth] = k.series[i];
      EXPECT_EQ(c.series[i].marker.has_value(), marker) << k.name << " series " << i;
      EXPECT_EQ(c.series[i].line.has_value(), line_set) << k.name << " series " << i;
      EXPECT_EQ(c.series[i].smooth, smooth) << k.name << " series " << i;
    }
  }
}

// A date category axis comes back as one with its units and time units; a
// value axis is never a date axis, and a scatter chart's x axis is written
// as the value axis it must be.
TEST(ChartPartGroups, DateCategoryAxis) {
  // The two units are plain numbers and the time units say what they count, here one year and one
  // month. No base unit is given, so the first member of the expected DateAxis is empty.
  const std::string date_ax =
      "<c:dateAx><c:axId val=\"1\"/><c:crossAx val=\"2\"/><c:auto val=\"1\"/><c:lblOffset val=\"100\"/>"
      "<c:majorUnit val=\"1\"/><c:majorTimeUnit val=\"years\"/><c:minorUnit val=\"1\"/>"
      "<c:minorTimeUnit val=\"months\"/></c:dateAx>";
  // A date axis under id 2, the group's second id and so in the role of the value axis. Its time
  // unit has to be ignored there.
  const std::string date_as_val = "<c:dateAx><c:axId val=\"2\"/><c:majorTimeUnit val=\"days\"/></c:dateAx>";
  const cm::Chart line = chart_of(in_plot("<c:lineChart>" + ser("a") + "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>" +
                                          date_ax + date_as_val));
  ASSERT_TRUE(line.axes.cat.date);
  EXPECT_EQ(*line.axes.cat.date, (cm::DateAxis{std::nullopt, cm::TimeUnit::Years, cm::TimeUnit::Months}));
  EXPECT_EQ(line.axes.cat.major_unit, 1.0);
  EXPECT_EQ(line.axes.cat.minor_unit, 1.0);
  EXPECT_FALSE(line.axes.val.date);
  const std::string w = write(line);
  // The ids read from the text are not kept. The writer numbers the axes itself, and id 1 comes
  // out as 500000001.
  EXPECT_NE(w.find("<c:dateAx><c:axId val=\"500000001\"/>"), std::string::npos) << w;
  EXPECT_NE(w.find("<c:lblOffset val=\"100\"/><c:majorUnit val=\"1\"/><c:majorTimeUnit val=\"years\"/>"
                   "<c:minorUnit val=\"1\"/><c:minorTimeUnit val=\"months\"/></c:dateAx>"),
            std::string::npos)
      << w;
  EXPECT_EQ(chart_of(w), line);
  // Writing what was read from the writer's own text must give the same bytes, so repeated saves
  // do not drift.
  EXPECT_EQ(write(chart_of(w)), w);

  // Only the kind changes; the date settings stay on the category axis of the model. The writer
  // has to pass over them, since both axes of a scatter chart are value axes.
  cm::Chart scatter = line;
  scatter.kind = Kind{Kind::Scatter{cm::ScatterStyle::Marker}};
  const std::string s = write(scatter);
  EXPECT_EQ(s.find("dateAx"), std::string::npos) << s;
  EXPECT_EQ(count(s, "<c:valAx>"), 2u);
}

// Each axis pair takes its kinds from its own first group: a scatter's x
// axis is a value axis, a category group's a category (or date) axis, and
// the value axis puts categories between its ticks for bars and lines.
TEST(ChartPartGroups, EachPairTakesItsAxisKindsFromItsFirstGroup) {
  const auto on = [](std::optional<Kind> kind, cm::AxisGroup axis) {
    cm::Series s;
    s.values = cm::DataRef::ref("S!$B$1:$B$2");
    s.kind = std::move(kind);
    s.axis = axis;
    return s;
  };
  const Kind scatter{Kind::Scatter{cm::ScatterStyle::Marker}};
  const Kind area{Kind::Area{cm::Grouping::Standard}};
  // The four axes in the order written: element and crossBetween (or "-").
  const auto axes_of = [](const std::string& w) {
    std::vector<std::string> out;
    // The pattern matches only an opening axis tag directly followed by its id, so closing tags
    // and the axis ids inside groups are not taken for axes.
    for (std::size_t p = w.find("Ax><c:axId"); p != std::string::npos; p = w.find("Ax><c:axId", p + 1)) {
      const std::size_t open = w.rfind('<', p);
      // p stands on the capital A of the tag name. For c:catAx at the very start of the text the
      // bracket is at 0 and p at 6, which gives seven characters from position 1, the full name
      // with its prefix.
      const std::string name = w.substr(open + 1, p + 2 - open - 1);
      const std::size_t end = w.find("</" + name + ">", p);
      const std::size_t between = w.find("<c:crossBetween val=\"", p);
      std::string cross = "-";
      // The search for c:crossBetween may run on into a later axis, so a hit counts only if it
      // lies before the end of this one. With no hit the position is npos, which is larger than
      // the end, and the dash stays.
      if (between < end) {
        const std::size_t v = between + std::string_view("<c:crossBetween val=\"").size();
        cross = w.substr(v, w.find('"', v) - v);
      }
      out.push_back(name + "/" + cross);
    }
    return out;
  };
  // A row lists the series in order, whether the chart has a date axis, and the four axes
  // expected: the primary category and value axis, then the secondary two. Columns and lines give
  // between, area and scatter give midCat.
  struct Case {
    const char* desc;
    std::vector<cm::Series> series;
    bool date = false;
    std::vector<std::string> axes;
  } cases[] = {
      {"columns, scatter on the secondary pair",
       {on(Kind::clustered_columns(), cm::AxisGroup::Primary), on(scatter, cm::AxisGroup::Secondary)},
       false,
       {"c:catAx/-", "c:valAx/between", "c:valAx/midCat", "c:valAx/midCat"}},
      {"scatter, columns on the secondary pair",
       {on(scatter, cm::AxisGroup::Primary), on(Kind::clustered_columns(), cm::AxisGroup::Secondary)},
       false,
       {"c:valAx/midCat", "c:valAx/midCat", "c:catAx/-", "c:valAx/between"}},
      {"dates: lines, area on the secondary pair",
       {on(Kind{Kind::Line{cm::Grouping::Standard, true}}, cm::AxisGroup::Primary), on(area, cm::AxisGroup::Secondary)},
       true,
       {"c:dateAx/-", "c:valAx/between", "c:dateAx/-", "c:valAx/midCat"}},
      {"dates: scatter, lines on the secondary pair",
       {on(scatter, cm::AxisGroup::Primary), on(Kind{Kind::Line{cm::Grouping::Standard, true}}, cm::AxisGroup::Secondary)},
       true,
       {"c:valAx/midCat", "c:valAx/midCat", "c:dateAx/-", "c:valAx/between"}},
  };
  for (const Case& k : cases) {
    cm::Chart c;
    c.kind = Kind{Kind::Combo{}};
    c.series = k.series;
    // Only the primary category axis carries the date settings. The rows with dates show that the
    // secondary pair follows it if its own group has categories, even when the primary pair
    // belongs to a scatter.
    if (k.date) c.axes.cat.date = cm::DateAxis{};
    const std::string w = write(c);
    EXPECT_EQ(axes_of(w), k.axes) << k.desc << "\n" << w;
  }
}

// The first group decides which pair is primary, not the order of the axis elements. Ids 3 and 4
// are defined first here, but the bar group comes first and uses 1 and 2, so the lines move to the
// secondary pair.
TEST(ChartPartGroups, ComboOnSecondaryAxes) {
  const std::string xml = in_plot(
      "<c:barChart>" + ser("b1") + ser("b2") + "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>" +
      "<c:lineChart>" + ser("l1") + "<c:axId val=\"3\"/><c:axId val=\"4\"/></c:lineChart>" +
      "<c:catAx><c:axId val=\"3\"/><c:delete val=\"1\"/></c:catAx>"
      "<c:valAx><c:axId val=\"4\"/><c:axPos val=\"r\"/><c:numFmt formatCode=\"0%\" sourceLinked=\"0\"/></c:valAx>"
      "<c:dateAx><c:axId val=\"1\"/><c:delete val=\"1\"/></c:dateAx>"
      "<c:valAx><c:axId val=\"2\"/><c:numFmt formatCode=\"0.0\" sourceLinked=\"0\"/></c:valAx>");
  const cm::Chart c = chart_of(xml);
  EXPECT_EQ(c.kind, Kind{Kind::Combo{}});
  ASSERT_EQ(c.series.size(), 3u);
  EXPECT_EQ(c.series[0].axis, cm::AxisGroup::Primary);
  EXPECT_EQ(c.series[0].kind, Kind::clustered_columns());
  EXPECT_EQ(c.series[2].axis, cm::AxisGroup::Secondary);
  EXPECT_EQ(c.series[2].kind, (Kind{Kind::Line{cm::Grouping::Standard, true}}));
  EXPECT_TRUE(c.axes.cat.deleted);
  // The two number formats differ so that swapped value axes would be noticed: 0.0 belongs to id 2
  // and 0% to id 4.
  EXPECT_EQ(c.axes.val.number_format, "0.0");
  ASSERT_TRUE(c.axes.second_val);
  EXPECT_EQ(c.axes.second_val->number_format, "0%");

  const std::string w = write(c);
  // The pairs get fixed new ids, 1 and 2 at the end for the primary pair and 3 and 4 for the
  // secondary, whatever the ids in the source were.
  EXPECT_NE(w.find("<c:axId val=\"500000003\"/><c:axId val=\"500000004\"/></c:lineChart>"), std::string::npos);
  EXPECT_NE(w.find("<c:axId val=\"500000001\"/><c:axId val=\"500000002\"/></c:barChart>"), std::string::npos);
  // The category axis was a date axis: both pairs are written with one.
  EXPECT_EQ(count(w, "<c:dateAx>"), 2u);
  EXPECT_EQ(count(w, "<c:catAx>") + count(w, "<c:valAx>") + count(w, "<c:dateAx>"), 4u);
  const cm::Chart back = chart_of(w);
  EXPECT_EQ(back, c);

  // A later group on the primary value axis stays primary.
  const cm::Chart same = chart_of(in_plot("<c:barChart>" + ser("a") + kAxes + "</c:barChart><c:lineChart>" +
                                          ser("b") + "<c:axId val=\"9\"/><c:axId val=\"2\"/></c:lineChart>"));
  EXPECT_EQ(same.series[1].axis, cm::AxisGroup::Primary);
  EXPECT_FALSE(same.axes.second_val);
}

// Categories move from the series up to the chart only if each series has them and they are equal
// in formula and cached values. The series' own copies are then cleared, so the model holds them
// once.
TEST(ChartPartGroups, SharedCategories) {
  const std::string cache = "<c:strCache><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>x</c:v></c:pt>"
                            "<c:pt idx=\"1\"><c:v>y</c:v></c:pt></c:strCache>";
  const auto with = [](const std::string& f, const std::string& c) {
    return "<c:cat><c:strRef><c:f>" + f + "</c:f>" + c + "</c:strRef></c:cat>";
  };
  const std::string same = in_plot("<c:barChart>" + ser("a", with("S!$A$1:$A$2", cache)) +
                                   ser("b", with("S!$A$1:$A$2", cache)) + "</c:barChart>");
  const cm::Chart c = chart_of(same);
  ASSERT_TRUE(c.categories);
  EXPECT_EQ(c.categories->as_ref()->formula, "S!$A$1:$A$2");
  EXPECT_FALSE(c.series[0].categories);
  EXPECT_FALSE(c.series[1].categories);
  // Written back, every series carries them again.
  EXPECT_EQ(count(write(c), "<c:f>S!$A$1:$A$2</c:f>"), 2u);

  std::string other = cache;
  // The brackets around the letter tie the match to the whole cached value. The result has the
  // same formula but a different second point, which is enough to keep the categories on the
  // series.
  other.replace(other.find(">y<"), 3, ">z<");
  const cm::Chart differ = chart_of(in_plot("<c:barChart>" + ser("a", with("S!$A$1:$A$2", cache)) +
                                            ser("b", with("S!$A$1:$A$2", other)) + "</c:barChart>"));
  EXPECT_FALSE(differ.categories);
  EXPECT_TRUE(differ.series[0].categories && differ.series[1].categories);
  // If the one list were shared here, series b would gain categories it never had, because the
  // writer gives the chart's categories to each series.
  const cm::Chart one_missing = chart_of(in_plot("<c:barChart>" + ser("a", with("S!$A$1:$A$2", "")) + ser("b") +
                                                 "</c:barChart>"));
  EXPECT_FALSE(one_missing.categories);
}

// High-low lines are kept from the line group, but the same element in a bar group is dropped and
// noted. The note covers the children of groups and of the plot area alike, sorted by name. The
// gap width of 700 is brought down to 500.
TEST(ChartPartGroups, GroupChildrenNotesAndLines) {
  std::vector<std::string> notes;
  const cm::Chart c = chart_of(
      in_plot("<c:lineChart>" + ser("a") +
              "<c:dropLines>" + kNoLine + "</c:dropLines><c:hiLowLines><c:spPr><a:ln w=\"9525\"/></c:spPr>"
              "</c:hiLowLines><c:upDownBars><c:gapWidth val=\"700\"/><c:upBars><c:spPr><a:noFill/></c:spPr>"
              "</c:upBars><c:downBars/></c:upDownBars><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
              "<c:barChart><c:serLines/><c:hiLowLines/>" + ser("b") + "</c:barChart><c:weird/>"),
      &notes);
  ASSERT_TRUE(c.high_low_lines);
  EXPECT_EQ(c.high_low_lines->width, 9525);
  ASSERT_TRUE(c.up_down_bars);
  EXPECT_EQ(c.up_down_bars->gap_width, 500);
  EXPECT_TRUE(c.up_down_bars->up);
  // The down bars are present but carry no format, so this member is empty. The writer still puts
  // out an empty c:downBars next to the formatted up bars.
  EXPECT_FALSE(c.up_down_bars->down);
  EXPECT_EQ(notes, std::vector<std::string>{"chart elements dropped: hiLowLines, serLines, weird"});
  const std::string w = write(c);
  EXPECT_NE(w.find("<c:hiLowLines><c:spPr><a:ln w=\"9525\"/></c:spPr></c:hiLowLines><c:upDownBars>"
                   "<c:gapWidth val=\"500\"/><c:upBars><c:spPr><a:noFill/></c:spPr></c:upBars><c:downBars/>"
                   "</c:upDownBars><c:marker val=\"1\"/>"),
            std::string::npos)
      << w;
  EXPECT_EQ(count(w, "<c:hiLowLines>"), 1u);
}

// The first group's labels become the chart's. Labels of a later group have no place of their own
// in the model, so they go to those of its series that lack labels, unless they equal the chart's.
// Series c has its own percent labels and is not overwritten by the group's; series d receives the
// percent labels of the area group.
TEST(ChartPartGroups, DataLabelsOfLaterGroups) {
  const std::string shown = "<c:dLbls><c:showVal val=\"1\"/></c:dLbls>";
  const std::string other = "<c:dLbls><c:showPercent val=\"1\"/></c:dLbls>";
  const cm::Chart c = chart_of(in_plot("<c:barChart>" + ser("a") + shown + kAxes + "</c:barChart><c:lineChart>" +
                                       ser("b") + ser("c", other) + shown + "</c:lineChart><c:areaChart>" + ser("d") +
                                       other + "</c:areaChart>"));
  EXPECT_TRUE(c.data_labels.show_value);
  EXPECT_FALSE(c.series[0].data_labels);
  EXPECT_FALSE(c.series[1].data_labels) << "the same labels as the chart's are not copied";
  ASSERT_TRUE(c.series[2].data_labels);
  EXPECT_TRUE(c.series[2].data_labels->show_percent);
  ASSERT_TRUE(c.series[3].data_labels);
  EXPECT_TRUE(c.series[3].data_labels->show_percent);
}

// The expected groups hold a kind, an axis pair and the indices of their series in the chart, not
// the series themselves.
struct Plan {
  std::string name;
  cm::Chart chart;
  std::vector<chart::Group> groups;
};

// A series with no data, enough for planning and for checks on axes. No kind means that the series
// follows the chart, which in a combo chart comes down to clustered columns.
cm::Series on(std::optional<Kind> kind, cm::AxisGroup axis = cm::AxisGroup::Primary) {
  cm::Series s;
  s.kind = std::move(kind);
  s.axis = axis;
  return s;
}

// Sets only the kind and the series; the other members keep their defaults.
cm::Chart with(Kind kind, std::vector<cm::Series> series) {
  cm::Chart c;
  c.kind = std::move(kind);
  c.series = std::move(series);
  return c;
}

// In a chart of one kind the series' own kinds are ignored, and only the axis pair can split them.
// In a combo, series join a group if both the kind with its settings and the axis pair are equal,
// even when they are not neighbours, and groups stand in order of first appearance. So stacked,
// clustered, stacked gives two groups, with indices 0 and 2 in the first. Without series there is
// still one empty group.
TEST(ChartPartGroups, PlanGroups) {
  using AG = cm::AxisGroup;
  const Kind bar = Kind::clustered_columns();
  const Kind stacked{Kind::Bar{cm::BarDirection::Column, cm::Grouping::Stacked}};
  const Kind line{Kind::Line{cm::Grouping::Standard, true}};
  const Kind line_plain{Kind::Line{cm::Grouping::Standard, false}};
  const Kind combo{Kind::Combo{}};
  const Kind pie{Kind::Pie{}};
  // A series of this kind, or of the combo kind, cannot form a group in a plan, and neither can a
  // chart of it without series. Clustered columns take its place.
  const Kind unsupported{Kind::Unsupported{"radarChart", "<x/>", {}}};
  const Plan cases[] = {
      {"one kind, series kinds ignored", with(line, {on(bar), on(std::nullopt)}), {{line, AG::Primary, {0, 1}}}},
      {"one kind, secondary series", with(line, {on(std::nullopt), on(std::nullopt, AG::Secondary), on(std::nullopt)}),
       {{line, AG::Primary, {0, 2}}, {line, AG::Secondary, {1}}}},
      {"combo by first appearance",
       with(combo, {on(bar), on(line), on(std::nullopt), on(line, AG::Secondary), on(bar), on(line_plain)}),
       {{bar, AG::Primary, {0, 2, 4}}, {line, AG::Primary, {1}}, {line, AG::Secondary, {3}},
        {line_plain, AG::Primary, {5}}}},
      {"combo payloads differ", with(combo, {on(stacked), on(bar), on(stacked)}),
       {{stacked, AG::Primary, {0, 2}}, {bar, AG::Primary, {1}}}},
      {"pies stay primary", with(pie, {on(std::nullopt, AG::Secondary), on(std::nullopt)}), {{pie, AG::Primary, {0, 1}}}},
      {"combo series of combo or unsupported kind", with(combo, {on(combo), on(unsupported)}),
       {{bar, AG::Primary, {0, 1}}}},
      {"no series", with(line, {}), {{line, AG::Primary, {}}}},
      {"no series, combo", with(combo, {}), {{bar, AG::Primary, {}}}},
      {"no series, unsupported", with(unsupported, {}), {{bar, AG::Primary, {}}}},
  };
  for (const Plan& k : cases) EXPECT_EQ(chart::plan_groups(k.chart), k.groups) << k.name;
}

// Pie charts have no axes, so neither axis elements nor axis ids may be written for them.
TEST(ChartPartWrite, AxesFollowTheGroups) {
  cm::Chart pie = with(Kind{Kind::Pie{}}, {on(std::nullopt)});
  const std::string p = write(pie);
  EXPECT_EQ(p.find("Ax>"), std::string::npos);
  EXPECT_EQ(p.find("<c:axId"), std::string::npos);

  cm::Chart horizontal = with(Kind{Kind::Bar{cm::BarDirection::Bar, cm::Grouping::Clustered}}, {on(std::nullopt)});
  const std::string h = write(horizontal);
  EXPECT_NE(h.find("<c:catAx><c:axId val=\"500000001\"/>"), std::string::npos);
  // The first left position after the category axis starts must also lie before the value axis
  // starts, which ties it to the right element. Horizontal bars have their categories on the left
  // and their values at the bottom.
  const std::size_t cat = h.find("<c:catAx>");
  const std::size_t val = h.find("<c:valAx>");
  EXPECT_NE(h.find("<c:axPos val=\"l\"/>", cat), std::string::npos);
  EXPECT_LT(h.find("<c:axPos val=\"l\"/>", cat), val);
  EXPECT_NE(h.find("<c:axPos val=\"b\"/>", val), std::string::npos);
  EXPECT_NE(h.find("<c:crossBetween val=\"between\"/>", val), std::string::npos);

  cm::Chart scatter = with(Kind{Kind::Scatter{cm::ScatterStyle::Smooth}}, {on(std::nullopt)});
  const std::string s = write(scatter);
  // The Smooth kind goes out under the value smoothMarker rather than under a name of its own.
  EXPECT_NE(s.find("<c:scatterStyle val=\"smoothMarker\"/>"), std::string::npos);
  EXPECT_EQ(count(s, "<c:valAx>"), 2u);
  EXPECT_NE(s.find("<c:crossBetween val=\"midCat\"/>"), std::string::npos);

  // With no series the group is still written with its grouping and both axis ids, and the axes
  // follow from it as usual.
  cm::Chart empty = with(Kind{Kind::Area{cm::Grouping::Stacked}}, {});
  const std::string e = write(empty);
  EXPECT_NE(e.find("<c:areaChart><c:grouping val=\"stacked\"/><c:varyColors val=\"0\"/><c:axId val=\"500000001\"/>"
                   "<c:axId val=\"500000002\"/></c:areaChart>"),
            std::string::npos)
      << e;

  cm::Chart combo = with(Kind{Kind::Combo{}}, {on(std::nullopt), on(Kind{Kind::Pie{}}, cm::AxisGroup::Secondary)});
  const std::string c = write(combo);
  EXPECT_NE(c.find("<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>"), std::string::npos);
  // An axis name is followed by a closing bracket in its opening tag and again in its end tag, so
  // two axes give four matches. The halving turns these back into elements.
  EXPECT_EQ(count(c, "Ax>") / 2, 2u) << "a pie on the secondary axes adds none";

  // A pie first: no axes, whatever follows.
  cm::Chart pie_first = with(Kind{Kind::Combo{}}, {on(Kind{Kind::Pie{}}), on(Kind::clustered_columns())});
  EXPECT_EQ(write(pie_first).find("<c:catAx>"), std::string::npos);
}

// Counts what the writer asks of the workbook.
class CountingData final : public chart::ChartData {
 public:
  // Answers each formula with one point, the number 1 together with its text, so the writer can
  // fill a numeric or a text cache from it.
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    // A formula not seen before starts at zero in the map, so the first call counts as 1.
    ++calls[std::string(formula)];
    chart::RefData d;
    d.values.emplace_back(cm::ChartValue::number(1), "1");
    return d;
  }
  // Mutable because resolve is const in the interface but still has to record its calls.
  mutable std::map<std::string, int> calls;
};

TEST(ChartPartWrite, EachFormulaResolvedOnce) {
  // Four series use the same values formula and share the chart's categories. That makes eight
  // references in the text but only two different formulas.
  cm::Chart c;
  c.categories = cm::DataRef::ref("Sheet1!$A$1:$A$3");
  for (int i = 0; i < 4; ++i) {
    cm::Series s;
    s.values = cm::DataRef::ref("Sheet1!$B$1:$B$3");
    c.series.push_back(s);
  }
  CountingData data;
  const std::string w = write(c, &data);
  EXPECT_EQ(data.calls, (std::map<std::string, int>{{"Sheet1!$A$1:$A$3", 1}, {"Sheet1!$B$1:$B$3", 1}}));
  // Four series with one cache for the categories and one for the values each make eight, all
  // filled from the two lookups.
  EXPECT_EQ(count(w, "<c:numCache>"), 8u);
  // The bytes of the categories written again are the same as the first
  // ones: read back, all series share them.
  const cm::Chart back = chart_of(w);
  ASSERT_TRUE(back.categories);
  const cm::ChartValues one{cm::ChartValue::number(1)};
  // The cached point is part of the comparison, so the values resolved for the writer must come
  // back along with the formula.
  EXPECT_EQ(*back.categories, cm::DataRef::ref("Sheet1!$A$1:$A$3", one));
  ASSERT_EQ(back.series.size(), 4u);
  for (const cm::Series& s : back.series) EXPECT_EQ(s.values, cm::DataRef::ref("Sheet1!$B$1:$B$3", one));
  // A formula used as text in one place and as numbers in another is
  // written in each form.
  cm::Chart mixed = c;
  mixed.series[0].name = cm::TextSource{cm::TextSource::Ref{"Sheet1!$A$1:$A$3", std::nullopt}};
  CountingData again;
  const std::string m = write(mixed, &again);
  // The same formula now serves as a name and as categories. It is still resolved once, and the
  // text cache of the name is made from the same answer.
  EXPECT_EQ(again.calls["Sheet1!$A$1:$A$3"], 1);
  EXPECT_EQ(count(m, "<c:strRef><c:f>Sheet1!$A$1:$A$3</c:f><c:strCache>"), 1u);
}

// Each cache declares 600 points, and the budget of 1000 is passed to both reads. The first takes
// 600 and leaves 400, so the second no longer fits and is noted as truncated. Only one point is
// really present in each, so the charge must follow the declared count.
TEST(ChartPartRead, BudgetIsSharedAcrossParts) {
  const std::string part = in_plot("<c:barChart><c:ser><c:val><c:numRef><c:f>S!A1</c:f><c:numCache>"
                                   "<c:ptCount val=\"600\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache>"
                                   "</c:numRef></c:val></c:ser></c:barChart>");
  chart::CacheBudget budget(1000);
  auto first = chart::read_chart_part(part, kPart, {}, budget);
  auto second = chart::read_chart_part(part, kPart, {}, budget);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->notes.empty());
  EXPECT_EQ(second->notes, std::vector<std::string>{"chart caches truncated"});
}

}  // namespace
