// Drawings in files: anchors and their clamps, pictures with their crop,
// transparency and outline, the kinds of dropped objects, shared image
// bytes and the anchor bound, what the model refuses; the written drawing
// (object ids, relationships, media numbering); pictures through a whole
// save and load; chart sheet parts; pivot-chart source names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "book_builder.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/chartsheet.h"
#include "fmt_xlsx/drawing.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/picture/picture.h"
#include "model_sheet/pivot/table.h"

namespace fmt_xlsx {
namespace {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using model_sheet::chart::CellOffset;
using model_sheet::chart::ChartAnchor;
using model_sheet::picture::Picture;
using model_sheet::picture::Placement;

// The relationship targets below are relative ("../media/image1.png"), so they resolve against
// this part's folder: from /xl/drawings they reach /xl/media. Moving this part to a folder at
// another depth would turn the pictures that should load into unresolved ones.
constexpr std::string_view kDrawingPart = "/xl/drawings/drawing1.xml";
// The hex escapes end where they should because neither "P" nor the backslash of "\n" is a hex
// digit; text starting with a to f straight after "\x1a" would be swallowed by the escape. Nothing
// decodes this image: the tests compare its bytes, and the content type comes from the package.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\nfake";

// Dereferences the result of make without a check, so it is meant for well-formed literal part
// names, absolute and starting with a slash. Names that may fail to resolve are tested through
// relationship targets instead.
PartName pn(std::string_view s) { return *PartName::make(s); }

// The fragments used as a body carry the prefixes xdr, a and r without declaring them, so this
// root must. The order of the three declarations matters too: a kept object is expected to receive
// them in this order when it is cut out of the drawing.
std::string drawing_xml(std::string_view body) {
  return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
         std::string(body) + "</xdr:wsDr>";
}

// Takes the column and the row first and the two offsets last, while the element interleaves them
// as col, colOff, row, rowOff. So corner("from", "1", "2", "30", "40") means column 1 plus 30 and
// row 2 plus 40. The values are strings so that a test can pass "-5", "x" or a number too large
// for 32 bits.
std::string corner(std::string_view name, std::string_view col, std::string_view row, std::string_view col_off = "0",
                   std::string_view row_off = "0") {
  return fmt::format("<xdr:{0}><xdr:col>{1}</xdr:col><xdr:colOff>{3}</xdr:colOff><xdr:row>{2}</xdr:row>"
                     "<xdr:rowOff>{4}</xdr:rowOff></xdr:{0}>",
                     name, col, row, col_off, row_off);
}

// A picture element naming relationship `rid`, with extra blip fill and
// shape content.
std::string pic(std::string_view rid, std::string_view name = "Pic", std::string_view fill_extra = "",
                std::string_view blip_inner = "", std::string_view sp = "") {
  // The extras land where the file format has them: fill_extra after the blip (a crop), blip_inner
  // inside it (an alpha change), sp in the shape properties (an outline). The element's own id is
  // 3 for all pictures, so a test that expects ids 1, 2 and so on shows that the loaded id is
  // counted and not copied from here.
  return fmt::format(
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"3\" name=\"{1}\" descr=\"alt\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
      "<xdr:blipFill><a:blip r:embed=\"{0}\">{3}</a:blip>{2}<a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
      "<xdr:spPr>{4}</xdr:spPr></xdr:pic>",
      rid, name, fill_extra, blip_inner, sp);
}

// The corners are fixed at column 1, row 2 and column 4, row 9 without offsets, and the picture
// test compares against exactly these. An empty edit_as leaves the attribute out altogether, which
// is how the default placement is reached; it does not write editAs="".
std::string two_cell(std::string_view object, std::string_view edit_as = "") {
  return fmt::format("<xdr:twoCellAnchor{}>{}{}{}<xdr:clientData/></xdr:twoCellAnchor>",
                     edit_as.empty() ? "" : fmt::format(" editAs=\"{}\"", edit_as), corner("from", "1", "2"),
                     corner("to", "4", "9"), object);
}

// A package with one drawing part, its relationships and an image part.
struct Fixture {
  Package pkg;
  model_sheet::Workbook wb;
  // The load adds the names of the parts it has taken in. Tests check both sides: a part that was
  // used must be here, and one that was refused must stay out, so that it can still be reported as
  // unread.
  std::set<PartName> consumed;
  std::vector<drawing::SlicerFrame> frames;
  // Filled with a chart's id and the pivot table name its part gives. The load does not bind the
  // chart; bind_pivot_charts takes such a list afterwards.
  std::vector<drawing::PivotSource> sources;
  drawing::LoadState state;

  // Each relationship id stands for one outcome. rId1 is a usable image, rId2 an image of an
  // unsupported type, rId3 an image outside the package, rId4 a target with no part, rId5 an
  // external hyperlink whose escaped ampersand must be decoded, and rId6 a diagram whose part is
  // there only after add_linked_parts. rId9 is left undefined on purpose, because tests use it as
  // the missing id.
  explicit Fixture(std::string_view body, std::string_view image_type = "image/png") {
    pkg.insert_part(pn(kDrawingPart), "application/vnd.openxmlformats-officedocument.drawing+xml", drawing_xml(body));
    pkg.insert_part(pn("/xl/media/image1.png"), std::string(image_type), std::string(kPng));
    pkg.insert_part(pn("/xl/media/image2.tiff"), "image/tiff", "tiff");
    auto rels = fmt_ooxml::Relationships::parse(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"../media/image1.png\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"../media/image2.tiff\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"https://example.com/a.png\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"../media/none.png\"/>"
        "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
        "Target=\"https://example.com/a?b=1&amp;c=2\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData\" "
        "Target=\"../diagrams/data1.xml\"/>"
        "</Relationships>",
        "rels");
    // Tests that need more relationships copy this set, add to the copy and store it again, and
    // they have to do so before load, which resolves ids against what the package holds at that
    // moment.
    pkg.set_relationships(pn(kDrawingPart), std::move(*rels));
  }

  // A new workbook already has one sheet, and its list holds pairs of id and name, so this is the
  // id of that first sheet. The fixture's loads all go into it.
  SheetId sheet() const { return wb.sheets().front().first; }

  // The notes' keys with their parameters, in order.
  std::vector<std::string> load() {
    // A failed load is recorded as a test failure here and then gives an empty list, so a test
    // expecting no notes cannot pass by accident. A note becomes its key followed by " name=value"
    // for each argument, for instance "xlsx.drawing.missing part=/xl/drawings/drawing1.xml". A
    // test that expects an error must call drawing::load itself.
    auto notes = drawing::load(pkg, wb, sheet(), pn(kDrawingPart), consumed, frames, sources, state);
    EXPECT_TRUE(notes.has_value()) << (notes ? "" : notes.error().text());
    std::vector<std::string> out;
    if (!notes) return out;
    for (const warn::Note& n : *notes) {
      std::string line(n.key);
      for (const auto& [k, v] : n.args) line += " " + std::string(k) + "=" + v;
      out.push_back(line);
    }
    return out;
  }
  const std::vector<Picture>& pictures() const { return wb.pictures(sheet()); }
};

// Parses one anchor on its own, without the drawing's root. The anchors in the cases have no
// prefix while their corners have an undeclared xdr prefix, so the results also depend on the
// elements being recognised by their local names.
std::optional<ChartAnchor> anchor_of(const std::string& xml) {
  auto el = fmt_ooxml::xml::parse(xml, "anchor");
  EXPECT_TRUE(el.has_value());
  return el ? drawing::read_anchor(*el) : std::nullopt;
}

// An anchor missing a corner it needs is refused, while a number out of range or unreadable is
// repaired and the anchor kept. Nothing here compares the two corners with each other; a reversed
// anchor passes this stage and is refused later by the model.
TEST(DrawingRead, AnchorsAndTheirClamps) {
  struct Case {
    const char* desc;
    std::string xml;
    // Empty when read_anchor must refuse the element, as opposed to an anchor made of zeros, which
    // is a valid result.
    std::optional<ChartAnchor> want;
  };
  // A CellOffset lists column, row, column offset, row offset, which is a different order from the
  // elements in the XML. The first case shows it: offsets 30 and 40 on column 1, row 2 become {1,
  // 2, 30, 40}.
  const auto two = [](CellOffset f, CellOffset t) { return ChartAnchor{ChartAnchor::TwoCell{f, t}}; };
  // Indexes are zero-based, so the last column is 16383 and the last row 1048575; 20000 and
  // 2000000 are cut to those. Minus 5 becomes 0. 5000000000 does not fit 32 bits and also becomes
  // 0, not the last column. A negative offset or size becomes 0, yet an absolute position may be
  // negative, as x = -100 stays. A fraction is rounded: 1.5 gives 2.
  const std::vector<Case> cases = {
      {"plain two-cell", "<twoCellAnchor>" + corner("from", "1", "2", "30", "40") + corner("to", "3", "4") +
                             "</twoCellAnchor>",
       two({1, 2, 30, 40}, {3, 4, 0, 0})},
      {"negative column", "<twoCellAnchor>" + corner("from", "-5", "0") + corner("to", "2", "2") + "</twoCellAnchor>",
       two({0, 0, 0, 0}, {2, 2, 0, 0})},
      {"past the last column and row",
       "<twoCellAnchor>" + corner("from", "0", "0") + corner("to", "20000", "2000000") + "</twoCellAnchor>",
       two({0, 0, 0, 0}, {16383, 1048575, 0, 0})},
      {"beyond 32 bits", "<twoCellAnchor>" + corner("from", "5000000000", "0", "-7", "x") + corner("to", "1", "1") +
                             "</twoCellAnchor>",
       two({0, 0, 0, 0}, {1, 1, 0, 0})},
      {"two-cell without to", "<twoCellAnchor>" + corner("from", "1", "1") + "</twoCellAnchor>", std::nullopt},
      {"one-cell without from", "<oneCellAnchor><ext cx=\"5\" cy=\"6\"/></oneCellAnchor>", std::nullopt},
      {"one-cell", "<oneCellAnchor>" + corner("from", "2", "3") + "<ext cx=\"-3\" cy=\"600\"/></oneCellAnchor>",
       ChartAnchor{ChartAnchor::OneCell{{2, 3, 0, 0}, 0, 600}}},
      {"absolute", "<absoluteAnchor><pos x=\"-100\" y=\"7\"/><ext cx=\"10\" cy=\"1.5\"/></absoluteAnchor>",
       ChartAnchor{ChartAnchor::Absolute{-100, 7, 10, 2}}},
      {"absolute without pos and ext", "<absoluteAnchor/>", ChartAnchor{ChartAnchor::Absolute{0, 0, 0, 0}}},
      {"not an anchor", "<sp/>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(anchor_of(c.xml), c.want) << c.desc;
}

// Each case changes one property of an otherwise plain picture and lists the full expected state,
// so a value leaking from one property into another would show up. Repairs are silent: a clamped
// or discarded value must not produce a note.
TEST(DrawingRead, PicturesWithCropTransparencyAndOutline) {
  struct Case {
    const char* desc;
    // The first three go to pic() in the same order, the last to two_cell(). An empty string means
    // that the markup is absent.
    std::string fill_extra, blip_inner, sp, edit_as;
    // In the order left, top, right, bottom, in thousandths of a percent, so 20000 cuts a fifth
    // off the left side. Negative values are allowed and extend the picture beyond its edge.
    model_sheet::picture::Crop crop;
    // In whole percent and the reverse of the file's alpha, which is opacity in thousandths of a
    // percent: 35000 is 35 percent opaque and so 65 percent transparent.
    std::uint8_t transparency;
    // Empty when the picture must have no outline at all; otherwise the width in the file's units,
    // 12700 to the point.
    std::optional<std::int64_t> line_width;
    // A missing editAs and "twoCell" both mean MoveAndSize, "oneCell" means Move and "absolute"
    // means Fixed.
    Placement placement;
  };
  // The outline needs a colour to exist: with this fill a line without a width gets the default
  // 9525, while a line with a width but no fill counts as no outline.
  const std::string red = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
  // Left 60000 and right 50000 add up to 110000, more than the whole picture, so the entire crop
  // is discarded, including the harmless top of 3. A single value of -5000000 is cut to -1000000
  // instead. Alpha 500 is half a percent of opacity and gives 99, not 100, so a picture that is
  // barely visible does not turn fully transparent; 250000 counts as fully opaque. A noFill wins
  // over a colour beside it.
  const std::vector<Case> cases = {
      {"plain", "", "", "", "", {}, 0, std::nullopt, Placement::MoveAndSize},
      {"crop kept", "<a:srcRect l=\"20000\" t=\"-5000\"/>", "", "", "oneCell", {20000, -5000, 0, 0}, 0, std::nullopt,
       Placement::Move},
      {"crop too wide", "<a:srcRect l=\"60000\" r=\"50000\" t=\"3\"/>", "", "", "absolute", {}, 0, std::nullopt,
       Placement::Fixed},
      {"crop clamped", "<a:srcRect l=\"-5000000\" b=\"x\"/>", "", "", "twoCell", {-1000000, 0, 0, 0}, 0, std::nullopt,
       Placement::MoveAndSize},
      {"alpha 35000", "", "<a:alphaModFix amt=\"35000\"/>", "", "", {}, 65, std::nullopt, Placement::MoveAndSize},
      {"alpha 500", "", "<a:alphaModFix amt=\"500\"/>", "", "", {}, 99, std::nullopt, Placement::MoveAndSize},
      {"alpha 0", "", "<a:alphaModFix amt=\"0\"/>", "", "", {}, 100, std::nullopt, Placement::MoveAndSize},
      {"alpha above the whole", "", "<a:alphaModFix amt=\"250000\"/>", "", "", {}, 0, std::nullopt,
       Placement::MoveAndSize},
      {"line without width", "", "", "<a:ln>" + red + "</a:ln>", "", {}, 0, 9525, Placement::MoveAndSize},
      {"line width clamped", "", "", "<a:ln w=\"999999\">" + red + "</a:ln>", "", {}, 0, 254000,
       Placement::MoveAndSize},
      {"line with noFill", "", "", "<a:ln w=\"100\">" + red + "<a:noFill/></a:ln>", "", {}, 0, std::nullopt,
       Placement::MoveAndSize},
      {"line without colour", "", "", "<a:ln w=\"100\"/>", "", {}, 0, std::nullopt, Placement::MoveAndSize},
  };
  for (const Case& c : cases) {
    Fixture f(two_cell(pic("rId1", "Logo", c.fill_extra, c.blip_inner, c.sp), c.edit_as));
    EXPECT_EQ(f.load(), std::vector<std::string>{}) << c.desc;
    ASSERT_EQ(f.pictures().size(), 1u) << c.desc;
    const Picture& p = f.pictures()[0];
    EXPECT_EQ(p.id, 1u) << c.desc;
    EXPECT_EQ(p.name, "Logo") << c.desc;
    EXPECT_EQ(p.descr, "alt") << c.desc;
    EXPECT_EQ(p.crop, c.crop) << c.desc;
    EXPECT_EQ(p.transparency, c.transparency) << c.desc;
    EXPECT_EQ(p.edit_as, c.placement) << c.desc;
    // Maps the optional outline to an optional width, so that a missing outline and a wrong width
    // are both caught by one comparison. The colour is checked separately, and only where there is
    // an outline to look at.
    EXPECT_EQ(p.line ? std::optional<std::int64_t>(p.line->width) : std::nullopt, c.line_width) << c.desc;
    if (p.line) {
      EXPECT_EQ(p.line->color, core_model::Color::rgb(0xFF, 0, 0)) << c.desc;
    }
    EXPECT_EQ(p.media.content_type, "image/png") << c.desc;
    EXPECT_EQ(std::string(p.media.bytes().begin(), p.media.bytes().end()), kPng) << c.desc;
    EXPECT_EQ(p.anchor, (ChartAnchor{ChartAnchor::TwoCell{{1, 2, 0, 0}, {4, 9, 0, 0}}})) << c.desc;
  }
}

TEST(DrawingRead, UnresolvedPicturesAndDroppedKinds) {
  // Ids count the pictures actually read; each drop kind is noted once, in
  // the order of their descriptions, after the notes of the anchors. Shapes,
  // connectors, groups, frames without a chart and alternate content are
  // kept as read, unless they name a relationship the drawing lacks or one
  // that reaches no part.
  Fixture f(two_cell(pic("rId9")) + two_cell("<xdr:pic/>") + two_cell(pic("rId3")) + two_cell(pic("rId4")) +
            two_cell(pic("rId2")) + two_cell("<xdr:sp/>") + two_cell("<xdr:sp/><xdr:sp/>") + two_cell("<xdr:cxnSp/>") +
            two_cell("<xdr:grpSp>" + pic("rId4") + "</xdr:grpSp>") + two_cell("<xdr:contentPart/>") +
            two_cell("<xdr:graphicFrame><a:graphic><a:graphicData uri=\"x\"><tbl/></a:graphicData></a:graphic>"
                     "</xdr:graphicFrame>") +
            two_cell("<xdr:graphicFrame><a:graphic><a:graphicData uri=\"x\"><d:relIds xmlns:d=\"d\" r:dm=\"rId9\"/>"
                     "</a:graphicData></a:graphic></xdr:graphicFrame>") +
            two_cell("<xdr:sp><xdr:spPr><a:blipFill><a:blip xmlns:q=\"http://schemas.openxmlformats.org/officeDocument/"
                     "2006/relationships\" q:embed=\"rId9\"/></a:blipFill></xdr:spPr></xdr:sp>") +
            two_cell("<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice/></mc:AlternateContent>") +
            "<xdr:twoCellAnchor>" + corner("from", "1", "1") + pic("rId1") + "</xdr:twoCellAnchor>" +
            "<xdr:unknown/>" + two_cell(pic("rId1", "Kept")));
  // The notes about pictures without an image carry the drawing's part name and are repeated for
  // each picture, whereas the notes about dropped kinds carry no argument.
  const std::string part = "part=" + std::string(kDrawingPart);
  // The four noImage notes come from an unknown id, a picture with no blip, an external image and
  // a target with no part. The TIFF gives unsupportedImages, the group around a broken picture
  // gives groups, the diagram frame naming rId9 gives graphicFrames and the shape filled from rId9
  // gives shapes. That leaves the objects key for the content part, the anchor without its second
  // corner and the unknown element.
  EXPECT_EQ(f.load(), (std::vector<std::string>{
                          "xlsx.picture.noImage " + part, "xlsx.picture.noImage " + part,
                          "xlsx.picture.noImage " + part, "xlsx.picture.noImage " + part, "xlsx.drawing.objects",
                          "xlsx.drawing.graphicFrames", "xlsx.drawing.unsupportedImages", "xlsx.drawing.groups",
                          "xlsx.drawing.shapes"}));
  ASSERT_EQ(f.pictures().size(), 7u);
  // In order: the single shape, the two shapes sharing one anchor, the connector, the frame
  // holding a table, and the alternate content. An anchor with two objects therefore yields two
  // records. The dropped objects between them leave no gaps in the ids, since an id is given only
  // when an object is really read.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_TRUE(f.pictures()[k].is_kept_object()) << k;
    EXPECT_EQ(f.pictures()[k].id, k + 1);
  }
  EXPECT_EQ(f.pictures()[6].id, 7u);
  EXPECT_EQ(f.pictures()[6].name, "Kept");
  // Each kept element stands on its own: the namespaces of the root are
  // declared on it.
  const auto xml_of = [](const Picture& p) {
    return std::string(reinterpret_cast<const char*>(p.media.bytes().data()), p.media.bytes().size());
  };
  // The bytes of a kept object are its XML. An element that was empty in the drawing stays empty
  // and gains the root's declarations in the root's order, even those of prefixes it does not use.
  EXPECT_EQ(xml_of(f.pictures()[3]),
            "<xdr:cxnSp xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>");
  // This element declares a prefix of its own. The inherited declarations go in front and its own
  // one stays last, so neither is lost nor declared twice.
  EXPECT_TRUE(xml_of(f.pictures()[5]).starts_with("<mc:AlternateContent xmlns:xdr=")) << xml_of(f.pictures()[5]);
  EXPECT_TRUE(xml_of(f.pictures()[5]).ends_with(" xmlns:mc=\"m\"><mc:Choice/></mc:AlternateContent>"));
  // The image of an unsupported type stays unread for the load's report.
  EXPECT_TRUE(f.consumed.contains(pn("/xl/media/image1.png")));
  EXPECT_FALSE(f.consumed.contains(pn("/xl/media/image2.tiff")));
  EXPECT_TRUE(f.consumed.contains(pn(kDrawingPart)));
}

// A shape with a hyperlink (twice, and an empty link to a place in the
// book, which names nothing) and a picture fill; a group reaching a diagram
// part; a shape reaching a part with relationships of its own, which is
// dropped. What the kept objects name comes with them: the external target,
// the bytes of the parts; a save and a load give the same records.
std::string linked_shapes() {
  // Needs add_linked_parts before the load, because rId7 and the part behind rId6 exist only then.
  // With it, the drawing yields three records: the linked shape at index 0, the group at 1 and the
  // plain picture at 2. The last shape is dropped. The image behind rId1 is used both as the
  // shape's fill and by the plain picture, which is what the sharing checks rely on.
  return two_cell("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Link\"><a:hlinkClick r:id=\"rId5\"/></xdr:cNvPr>"
                  "</xdr:nvSpPr><xdr:spPr><a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill></xdr:spPr>"
                  "<xdr:txBody><a:p><a:r><a:rPr><a:hlinkClick r:id=\"rId5\"/><a:hlinkHover r:id=\"\"/></a:rPr>"
                  "<a:t>Go</a:t></a:r></a:p></xdr:txBody></xdr:sp>") +
         two_cell("<xdr:grpSp><xdr:graphicFrame><a:graphic><a:graphicData uri=\"x\"><d:relIds xmlns:d=\"d\" "
                  "r:dm=\"rId6\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:grpSp>") +
         two_cell(pic("rId1", "Plain")) +
         two_cell("<xdr:sp><xdr:spPr><a:blipFill><a:blip r:embed=\"rId7\"/></a:blipFill></xdr:spPr></xdr:sp>");
}

// Call it after building the fixture and before loading. The two diagram parts have the same
// content and differ in one point: data2 has relationships of its own. A kept object carries the
// bytes of the parts it names but not what those parts name in turn, so the shape reaching data2
// cannot be kept whole.
void add_linked_parts(Fixture& f) {
  f.pkg.insert_part(pn("/xl/diagrams/data1.xml"), "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml",
                    "<dgm:dataModel xmlns:dgm=\"d\"/>");
  f.pkg.insert_part(pn("/xl/diagrams/data2.xml"), "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml",
                    "<dgm:dataModel xmlns:dgm=\"d\"/>");
  auto own = fmt_ooxml::Relationships::parse(
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"../media/image1.png\"/></Relationships>",
      "rels");
  f.pkg.set_relationships(pn("/xl/diagrams/data2.xml"), std::move(*own));
  // Takes a copy, since set_relationships replaces the drawing's whole set: storing a set with
  // rId7 alone would lose rId1 to rId6.
  fmt_ooxml::Relationships rels = *f.pkg.relationships(pn(kDrawingPart));
  rels.add({"rId7", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData",
            "../diagrams/data2.xml", false});
  f.pkg.set_relationships(pn(kDrawingPart), std::move(rels));
}

// Checks what a kept object has to bring along to be usable without the drawing it came from: the
// target of an external link, the content type and bytes of a part, and XML whose ids match the
// list of links.
TEST(DrawingRead, KeptObjectsCarryTheRelationshipsTheyName) {
  Fixture f(linked_shapes());
  add_linked_parts(f);
  // The one note is for the shape that reaches the diagram with relationships of its own. The
  // empty hover link is not an error and causes neither a note nor a drop.
  EXPECT_EQ(f.load(), (std::vector<std::string>{"xlsx.drawing.shapes"}));
  ASSERT_EQ(f.pictures().size(), 3u);
  const Picture& link = f.pictures()[0];
  ASSERT_TRUE(link.is_kept_object());
  EXPECT_EQ(link.text, "Go");
  // The shape names rId5 twice and rId1 once, which makes two links and not three: a repeated id
  // is carried once. The empty id is not counted.
  ASSERT_EQ(link.links.size(), 2u);
  // The ids are the object's own, numbered by first use: the drawing's rId5 becomes rId1 and its
  // rId1 becomes rId2. The target is stored decoded, with a plain ampersand, and an external link
  // has no part.
  EXPECT_EQ(link.links[0], (core_model::chart::KeptRelationship{
                               "rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                               "https://example.com/a?b=1&c=2", true, std::nullopt}));
  EXPECT_EQ(link.links[1].id, "rId2");
  EXPECT_FALSE(link.links[1].external);
  ASSERT_TRUE(link.links[1].part);
  EXPECT_EQ(link.links[1].part->content_type, "image/png");
  // The fill and the picture share the image's bytes.
  EXPECT_EQ(link.links[1].part->data, f.pictures()[2].media.data);
  const Picture& group = f.pictures()[1];
  ASSERT_EQ(group.links.size(), 1u);
  EXPECT_EQ(group.links[0].id, "rId1");
  ASSERT_TRUE(group.links[0].part);
  EXPECT_EQ(group.links[0].part->content_type, "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml");
  // Each object names its own relationships from "rId1" on, in its text too.
  const auto b = link.media.bytes();
  const std::string xml(reinterpret_cast<const char*>(b.data()), b.size());
  EXPECT_NE(xml.find("<a:hlinkClick r:id=\"rId1\"/></xdr:cNvPr>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<a:blip r:embed=\"rId2\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<a:hlinkHover r:id=\"\"/>"), std::string::npos) << xml;
  EXPECT_TRUE(f.consumed.contains(pn("/xl/diagrams/data1.xml")));
  // The shape naming this part was dropped, so the part must not count as read, or the load could
  // no longer report it.
  EXPECT_FALSE(f.consumed.contains(pn("/xl/diagrams/data2.xml")));
}

// A picture's own links come with it under the element naming each: a web
// address external, a place in the workbook as its text; one whose
// relationship is missing or is no hyperlink is dropped and said so. A
// kept shape linking to a place in the workbook is kept with that link.
TEST(DrawingRead, PictureLinksAndLinksToPlaces) {
  // Puts the link elements inside the picture's cNvPr, where a picture carries its links. All the
  // pictures use the valid image rId1, so whatever goes wrong in this test concerns the links and
  // never the image.
  const auto linked = [](std::string_view name, std::string_view links) {
    return two_cell(fmt::format("<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"3\" name=\"{}\">{}</xdr:cNvPr><xdr:cNvPicPr/>"
                                "</xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill><xdr:spPr/>"
                                "</xdr:pic>",
                                name, links));
  };
  Fixture f(linked("Web", "<a:hlinkClick r:id=\"rId5\" tooltip=\"Tip\"/>") +
            linked("Both", "<a:hlinkClick r:id=\"rId8\"/><a:hlinkHover r:id=\"rId5\"/>") +
            linked("Missing", "<a:hlinkClick r:id=\"rId9\"/>") + linked("Image", "<a:hlinkClick r:id=\"rId1\"/>") +
            two_cell("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"4\" name=\"Place\"><a:hlinkClick r:id=\"rId8\"/>"
                     "</xdr:cNvPr></xdr:nvSpPr><xdr:txBody><a:p><a:r><a:t>Back</a:t></a:r></a:p></xdr:txBody></xdr:sp>"));
  // rId8 is an internal hyperlink whose target is a place in the book and not a part. It has to be
  // told apart from an internal relationship whose part is missing, which would cost the shape its
  // place in the sheet.
  fmt_ooxml::Relationships rels = *f.pkg.relationships(pn(kDrawingPart));
  rels.add({"rId8", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink", "#'Sheet 1'!A1",
            false});
  f.pkg.set_relationships(pn(kDrawingPart), std::move(rels));
  // Two pictures lose a link, one through an unknown id and one because rId1 is an image
  // relationship, but this kind of loss is noted once for the drawing. The pictures themselves
  // stay.
  EXPECT_EQ(f.load(), (std::vector<std::string>{"xlsx.drawing.pictureLinks"}));
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
  using Link = core_model::chart::KeptRelationship;
  // In a picture's links the id holds the name of the link element, as there is no kept XML that
  // refers to it. In a kept shape the id is the one its XML uses, here "rId1". Code that handles
  // both must ask is_kept_object first. The tooltip is not part of the expected record.
  const Link web{"hlinkClick", type, "https://example.com/a?b=1&c=2", true, std::nullopt};
  const Link place{"hlinkClick", type, "#'Sheet 1'!A1", false, std::nullopt};
  const Link hover{"hlinkHover", type, "https://example.com/a?b=1&c=2", true, std::nullopt};
  ASSERT_EQ(f.pictures().size(), 5u);
  EXPECT_EQ(f.pictures()[0].links, std::vector<Link>{web});
  EXPECT_EQ(f.pictures()[1].links, (std::vector<Link>{place, hover}));
  EXPECT_EQ(f.pictures()[2].links, std::vector<Link>{});
  EXPECT_EQ(f.pictures()[3].links, std::vector<Link>{});
  const Picture& shape = f.pictures()[4];
  ASSERT_TRUE(shape.is_kept_object());
  EXPECT_EQ(shape.links, (std::vector<Link>{{"rId1", type, "#'Sheet 1'!A1", false, std::nullopt}}));

  // Written back: each link a relationship of the drawing, a web address
  // external, a place not; the click before the hover.
  Package out;
  // Writes the workbook that was just loaded, without a full save, so that the drawing's XML and
  // its relationships can be compared directly.
  drawing::DrawingParts parts;
  auto target = parts.write(out, f.wb, f.sheet());
  ASSERT_TRUE(target.has_value()) << target.error().text();
  ASSERT_NE(out.part(pn("/xl/drawings/drawing1.xml")), nullptr);
  const std::string xml = out.part(pn("/xl/drawings/drawing1.xml"))->data;
  const auto* written = out.relationships(pn("/xl/drawings/drawing1.xml"));
  ASSERT_NE(written, nullptr);
  // Finds the next link element after the given text and follows its id to the relationship, so
  // the test does not depend on the ids the writer picks. The search does not stop at the end of
  // the picture: for one without a link it would find a later picture's, which is why the absence
  // of links is checked differently below. The + 6 skips the length of r:id=" to reach the value.
  const auto rel_of = [&](std::string_view element, std::string_view after) {
    const std::size_t at = xml.find(after);
    const std::size_t link = xml.find(fmt::format("<a:{} xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
                                                  "2006/relationships\" r:id=\"",
                                                  element),
                                      at);
    if (at == std::string::npos || link == std::string::npos) return std::string("<none>");
    const std::size_t id = xml.find("r:id=\"", link) + 6;
    const auto* rel = written->get(xml.substr(id, xml.find('"', id) - id));
    return rel ? rel->target + (rel->external ? " external" : " internal") : std::string("<no relationship>");
  };
  EXPECT_EQ(rel_of("hlinkClick", "name=\"Web\""), "https://example.com/a?b=1&c=2 external") << xml;
  EXPECT_EQ(rel_of("hlinkClick", "name=\"Both\""), "#'Sheet 1'!A1 internal") << xml;
  EXPECT_EQ(rel_of("hlinkHover", "name=\"Both\""), "https://example.com/a?b=1&c=2 external") << xml;
  EXPECT_LT(xml.find("hlinkClick", xml.find("name=\"Both\"")), xml.find("hlinkHover", xml.find("name=\"Both\"")));
  // The next click link after "Missing" must be the same as the next one after "Place". As the
  // picture "Image" is written between them, equal positions prove that neither of the two has a
  // link.
  EXPECT_EQ(xml.find("<a:hlinkClick", xml.find("name=\"Missing\"")), xml.find("<a:hlinkClick", xml.find("name=\"Place\"")))
      << "no link on the pictures whose link was dropped";
  const std::size_t place_at = xml.find("name=\"Place\"");
  ASSERT_NE(place_at, std::string::npos) << xml;
  // rel_of cannot be used here. It looks for a link that declares the r prefix itself, as the
  // writer does for pictures, while this link sits in a kept shape's XML, where the prefix is
  // declared further up.
  const std::size_t id = xml.find("r:id=\"", place_at) + 6;
  const auto* rel = written->get(xml.substr(id, xml.find('"', id) - id));
  ASSERT_NE(rel, nullptr) << xml;
  EXPECT_EQ(rel->target, "#'Sheet 1'!A1");
  EXPECT_FALSE(rel->external);
}

TEST(DrawingRead, MissingMalformedAndEmptyDrawings) {
  {
    Fixture f("");
    // An empty package stands for a sheet that names a drawing the file does not hold. That is a
    // note and not an error, so the rest of the file can still load.
    f.pkg = Package();
    EXPECT_EQ(f.load(), std::vector<std::string>{"xlsx.drawing.missing part=" + std::string(kDrawingPart)});
  }
  {
    // The anchor is never closed, so the part is not well-formed. Here the load has to fail, which
    // is why drawing::load is called directly: the fixture's load would record the failure as one
    // of the test's own.
    Fixture f("<xdr:twoCellAnchor>");
    auto notes = drawing::load(f.pkg, f.wb, f.sheet(), pn(kDrawingPart), f.consumed, f.frames, f.sources, f.state);
    ASSERT_FALSE(notes.has_value());
    EXPECT_NE(notes.error().text().find("xml error in /xl/drawings/drawing1.xml"), std::string::npos)
        << notes.error().text();
  }
  {
    // A drawing of unresolvable content still replaces the sheet's lists.
    Fixture f(two_cell(pic("rId9")));
    Picture old;
    old.anchor = ChartAnchor{ChartAnchor::Absolute{0, 0, 10, 10}};
    old.media = core_model::Media("image/png", {1, 2, 3});
    // Gives the sheet a picture before the load. The drawing's only picture names an unknown id,
    // so nothing is read, and the list must still end up empty and not keep the old picture.
    ASSERT_TRUE(f.wb.set_pictures(f.sheet(), {old}).has_value());
    f.load();
    EXPECT_TRUE(f.pictures().empty());
  }
}

TEST(DrawingRead, PicturesOfOnePartShareTheirBytes) {
  Fixture f(two_cell(pic("rId1")) + two_cell(pic("rId1")));
  f.load();
  ASSERT_EQ(f.pictures().size(), 2u);
  // Compares addresses and not contents: two equal copies of the image would fail. The sharing
  // keeps a file with many pictures of one image from taking up its size many times over.
  EXPECT_EQ(f.pictures()[0].media.data.get(), f.pictures()[1].media.data.get());
  EXPECT_EQ(f.pictures()[1].id, 2u);
}

TEST(DrawingRead, RefusedPictureAloneIsDropped) {
  // Corners out of order: the model refuses that anchor, the others stay.
  const std::string reversed = "<xdr:twoCellAnchor>" + corner("from", "5", "5") + corner("to", "1", "1") +
                               pic("rId1", "Reversed") + "<xdr:clientData/></xdr:twoCellAnchor>";
  // The refused picture stands between two good ones, so the test shows that the rest is neither
  // rejected along with it nor cut off after it.
  Fixture f(two_cell(pic("rId1", "A")) + reversed + two_cell(pic("rId1", "B")));
  const auto notes = f.load();
  ASSERT_EQ(notes.size(), 1u);
  // Checks the key and the presence of an error text but leaves out its wording, which belongs to
  // the model.
  EXPECT_TRUE(notes[0].starts_with("xlsx.picture.dropped error=")) << notes[0];
  ASSERT_EQ(f.pictures().size(), 2u);
  EXPECT_EQ(f.pictures()[0].name, "A");
  EXPECT_EQ(f.pictures()[1].name, "B");
}

TEST(DrawingRead, AnchorsPastTheBoundAreDropped) {
  std::string body;
  // The smallest anchor that still yields a picture: position and size are missing and read as
  // zeros, and the blip sits directly in the picture. This keeps the text short even when it is
  // repeated past the bound.
  const std::string one = "<xdr:absoluteAnchor><xdr:pic><a:blip r:embed=\"rId1\"/></xdr:pic></xdr:absoluteAnchor>";
  body.reserve(one.size() * (drawing::kMaxAnchors + 2));
  // Two anchors more than the bound, so that the test also sees that several dropped anchors lead
  // to a single note.
  for (std::size_t i = 0; i < drawing::kMaxAnchors + 2; ++i) body += one;
  Fixture f(body);
  EXPECT_EQ(f.load(), std::vector<std::string>{"xlsx.drawing.objects"});
  EXPECT_EQ(f.pictures().size(), drawing::kMaxAnchors);
  // The first and the last picture use the same buffer, so reaching the bound costs one copy of
  // the image and not one per anchor.
  EXPECT_EQ(f.pictures().back().media.data.get(), f.pictures().front().media.data.get());
}

// ---- chart frames ------------------------------------------------------------------------

constexpr std::string_view kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// A small bar chart over Sheet1!$A$1:$A$2, with a pivot source and its
// categories' reference when given.
std::string chart_part(std::string_view pivot_source = "", std::string_view categories = "") {
  // Both optional pieces stay empty strings when not asked for, so the element is missing
  // altogether and a chart without a pivot source has none, instead of an empty one. The name is
  // inserted as it is, so a caller must escape characters that XML reserves.
  std::string source;
  if (!pivot_source.empty())
    source = fmt::format("<c:pivotSource><c:name>{}</c:name><c:fmtId val=\"0\"/></c:pivotSource>", pivot_source);
  std::string cat;
  if (!categories.empty())
    cat = fmt::format("<c:cat><c:strRef><c:f>{}</c:f><c:strCache><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>a</c:v>"
                      "</c:pt><c:pt idx=\"1\"><c:v>b</c:v></c:pt></c:strCache></c:strRef></c:cat>",
                      categories);
  // The three plain placeholders are filled in order: the chart namespace, the pivot source in
  // front of the chart element, and the categories ahead of the values in the series. The pivot
  // source has to come first, since one found after the chart element is ignored.
  return fmt::format(
      "<c:chartSpace xmlns:c=\"{}\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">{}<c:chart>"
      "<c:plotArea><c:layout/><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:ser><c:idx "
      "val=\"0\"/><c:order val=\"0\"/>{}<c:val><c:numRef><c:f>Sheet1!$A$1:$A$2</c:f><c:numCache><c:ptCount "
      "val=\"2\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt></c:numCache></c:numRef>"
      "</c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:catAx><c:axId val=\"1\"/><c:scaling>"
      "<c:orientation val=\"minMax\"/></c:scaling><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx>"
      "<c:axId val=\"2\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:axPos val=\"l\"/><c:crossAx "
      "val=\"1\"/></c:valAx></c:plotArea></c:chart></c:chartSpace>",
      kChartNs, source, cat);
}

std::string frame(std::string_view rid, std::string_view name = "Chart") {
  // The chart namespace appears twice, as the uri that says what the frame holds and as the
  // namespace of the reference itself. The r prefix comes from the drawing's root, so the frame
  // works only inside drawing_xml.
  return fmt::format(
      "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"9\" name=\"{1}\"/>"
      "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"{2}\"><c:chart "
      "xmlns:c=\"{2}\" r:id=\"{0}\"/></a:graphicData></a:graphic></xdr:graphicFrame>",
      rid, name, kChartNs);
}

// The fixture with chart parts: chart1 (pivot source "[Book.xlsx]Data!Sales")
// with a style and a colour-style part, chart2 without relationships.
struct ChartFixture : Fixture {
  // Extends the relationships of the base fixture rather than replacing them, so that a drawing
  // can mix charts and pictures. rId12 points to chart9.xml, which is never inserted, and serves
  // as the missing chart.
  explicit ChartFixture(std::string_view body) : Fixture(body) {
    constexpr std::string_view kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
    pkg.insert_part(pn("/xl/charts/chart1.xml"), std::string(kChartType), chart_part("[Book.xlsx]Data!Sales"));
    pkg.insert_part(pn("/xl/charts/chart2.xml"), std::string(kChartType), chart_part());
    pkg.insert_part(pn("/xl/charts/style1.xml"), "application/vnd.ms-office.chartstyle+xml", "<cs:chartStyle/>");
    pkg.insert_part(pn("/xl/charts/colors1.xml"), "application/vnd.ms-office.chartcolorstyle+xml", "<cs:colorStyle/>");
    auto rels = *pkg.relationships(pn(kDrawingPart));
    rels.add({"rId10", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
              "../charts/chart1.xml", false});
    rels.add({"rId11", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
              "../charts/chart2.xml", false});
    rels.add({"rId12", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
              "../charts/chart9.xml", false});
    pkg.set_relationships(pn(kDrawingPart), std::move(rels));
    fmt_ooxml::Relationships chart_rels;
    chart_rels.add({"rId1", "http://schemas.microsoft.com/office/2011/relationships/chartStyle", "style1.xml", false});
    chart_rels.add(
        {"rId2", "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle", "colors1.xml", false});
    // These targets are relative to /xl/charts, next to the chart. Loading chart1 must take in its
    // style and colour parts too, which is checked through the consumed set; chart2 has no
    // relationships and must load without them.
    pkg.set_relationships(pn("/xl/charts/chart1.xml"), std::move(chart_rels));
  }
  const std::vector<model_sheet::chart::ChartObject>& charts() const { return wb.charts(sheet()); }
};

// Categories named through the workbook itself, as files write a name
// ("[0]!Dates"): the chart is read, the reference kept as written.
TEST(DrawingRead, ChartCategoriesThroughTheWorkbooksName) {
  ChartFixture f(two_cell(frame("rId11", "Named")));
  // Puts a chart with categories in place of the fixture's chart2, and so relies on a second
  // insert under the same name replacing the first. The chart it replaces has no categories, so
  // the search for the reference would fail if it were read.
  f.pkg.insert_part(pn("/xl/charts/chart2.xml"), "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
                    chart_part("", "[0]!Dates"));
  EXPECT_EQ(f.load(), std::vector<std::string>{});
  ASSERT_EQ(f.charts().size(), 1u);
  std::vector<std::string> formulas;
  core_model::chart::for_each_formula(f.charts()[0].chart, [&](const std::string& t) { formulas.push_back(t); });
  EXPECT_NE(std::ranges::find(formulas, "[0]!Dates"), formulas.end());
}

TEST(DrawingRead, ChartFramesTheirPartsAndPivotSources) {
  // Ids count the charts actually read; one part named twice is read once
  // and both frames keep its pivot source; a frame without a chart is kept
  // as read.
  ChartFixture f(two_cell(frame("rId12", "Lost")) + two_cell(frame("rId10", "First")) +
                 two_cell("<xdr:graphicFrame><a:graphic><a:graphicData uri=\"x\"/></a:graphic></xdr:graphicFrame>") +
                 two_cell(frame("rId11", "Second")) + two_cell(frame("rId10", "Again")) + two_cell(pic("rId1")));
  // One note for the frame whose part is missing. The frame without any chart causes no note,
  // since it is kept as an object.
  EXPECT_EQ(f.load(), (std::vector<std::string>{"xlsx.chart.missing rid=rId12 part=" + std::string(kDrawingPart)}));
  ASSERT_EQ(f.charts().size(), 3u);
  EXPECT_EQ(f.charts()[0].id, 1u);
  EXPECT_EQ(f.charts()[0].name, "First");
  EXPECT_EQ(f.charts()[1].name, "Second");
  EXPECT_EQ(f.charts()[2].id, 3u);
  // Two frames on the same part get equal charts but remain separate objects with ids and names of
  // their own. "Lost" took no id, so the three charts are numbered 1 to 3.
  EXPECT_EQ(f.charts()[2].chart, f.charts()[0].chart);
  EXPECT_FALSE(f.charts()[0].pivot.has_value());
  // The chart part says "[Book.xlsx]Data!Sales"; the workbook prefix is removed and the rest kept.
  // Both frames on chart1 are listed, with chart ids 1 and 3, and chart2 has no source. The
  // charts' pivot is still empty at this point, because the pivot table can be looked up only
  // later.
  EXPECT_EQ(f.sources, (std::vector<drawing::PivotSource>{{1, "Data!Sales"}, {3, "Data!Sales"}}));
  ASSERT_EQ(f.pictures().size(), 2u);
  EXPECT_TRUE(f.pictures()[0].is_kept_object());
  for (std::string_view part : {"/xl/charts/chart1.xml", "/xl/charts/chart2.xml", "/xl/charts/style1.xml",
                                "/xl/charts/colors1.xml"})
    EXPECT_TRUE(f.consumed.contains(pn(part))) << part;
}

// ---- writing -----------------------------------------------------------------------------

Picture picture(std::string name, std::vector<std::uint8_t> bytes, std::string type = "image/png") {
  // Leaves the id at its default, so that set_pictures numbers the pictures. The anchor is a
  // two-cell one with offsets 5 and 6 on its second corner, which the expected XML repeats digit
  // by digit; a change here has to be made there too.
  Picture p;
  p.name = std::move(name);
  p.anchor = ChartAnchor{ChartAnchor::TwoCell{{1, 1, 0, 0}, {3, 4, 5, 6}}};
  p.media = core_model::Media(std::move(type), std::move(bytes));
  return p;
}

// Returns a marker for a missing part instead of failing, so that a test can also use it to show
// that a part was not written.
std::string part_text(const Package& pkg, std::string_view name) {
  const auto* p = pkg.part(pn(name));
  return p ? p->data : std::string("<none>");
}

// Shortens a relationship to its id, the last piece of its type and its target, for instance "rId1
// image ../media/image1.png", in the order of the set. It does not tell whether a target is
// external; tests that care look at the relationship. A part without relationships gives an empty
// list.
std::vector<std::string> rels_text(const Package& pkg, std::string_view name) {
  std::vector<std::string> out;
  if (const auto* rels = pkg.relationships(pn(name))) {
    for (const auto& r : *rels) out.push_back(r.id + " " + r.rel_type.substr(r.rel_type.rfind('/') + 1) + " " + r.target);
  }
  return out;
}

TEST(DrawingWrite, PicturesTheirIdsAndMedia) {
  model_sheet::Workbook wb;
  const SheetId s1 = wb.sheets().front().first;
  const SheetId s2 = wb.add_sheet("Two")->sheet;
  Picture plain = picture("", {1, 2, 3});
  // The same bytes as the first picture but a different type. It must not share the first one's
  // media part, since a part has one content type and its extension follows from it.
  Picture see_through = picture("Glass", {1, 2, 3}, "image/jpeg");
  see_through.transparency = 30;
  see_through.crop.left = 5000;
  see_through.descr = "a \"glass\"";
  see_through.edit_as = Placement::Move;
  see_through.line = model_sheet::picture::PictureLine{core_model::Color::rgb(0, 0x80, 0xFF), 12700};
  Picture one_cell = picture("Fixed", {9});
  one_cell.anchor = ChartAnchor{ChartAnchor::OneCell{{2, 2, 0, 0}, 100, 200}};
  // The placement is set although a one-cell anchor has nowhere to write it, so that the output
  // can show that no editAs appears.
  one_cell.edit_as = Placement::Move;
  // The same image as the first, in bytes of its own.
  Picture again = picture("Again", {1, 2, 3});
  ASSERT_TRUE(wb.set_pictures(s1, {plain, see_through, one_cell, again}).has_value());
  ASSERT_TRUE(wb.set_pictures(s2, {picture("", {1, 2, 3})}).has_value());

  Package pkg;
  // One object serves all the sheets written to a package. It carries the running numbers for
  // drawings, charts and media and recognises an image it has already written; a new one for the
  // second sheet would start again at drawing1.xml and image1.
  drawing::DrawingParts parts;
  auto first = parts.write(pkg, wb, s1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, "../drawings/drawing1.xml");
  auto second = parts.write(pkg, wb, s2);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, "../drawings/drawing2.xml");
  // Five pictures on two sheets but three distinct images: the PNG {1, 2, 3}, the same bytes as
  // JPEG, and the PNG {9}. The fourth picture and the one on the second sheet reuse the first
  // image.
  EXPECT_EQ(parts.media, 3u);
  // Each distinct image (type and bytes) is written once, and linked once
  // from each drawing that shows it; the extension follows the type.
  EXPECT_EQ(rels_text(pkg, "/xl/drawings/drawing1.xml"),
            (std::vector<std::string>{"rId1 image ../media/image1.png", "rId2 image ../media/image2.jpeg",
                                      "rId3 image ../media/image3.png"}));
  // Relationship ids start again in each drawing while media numbers do not: the second drawing
  // has an rId1 of its own that points to the shared image1.png.
  EXPECT_EQ(rels_text(pkg, "/xl/drawings/drawing2.xml"), (std::vector<std::string>{"rId1 image ../media/image1.png"}));
  EXPECT_EQ(pkg.part(pn("/xl/media/image2.jpeg"))->content_type, "image/jpeg");
  EXPECT_EQ(part_text(pkg, "/xl/media/image1.png"), std::string("\x01\x02\x03"));
  EXPECT_EQ(part_text(pkg, "/xl/media/image4.png"), "<none>");

  const std::string d1 = part_text(pkg, "/xl/drawings/drawing1.xml");
  const auto has = [&](std::string_view what) { return d1.find(what) != std::string::npos; };
  EXPECT_TRUE(d1.starts_with(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<xdr:wsDr "
      "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor><xdr:from><xdr:col>1</"
      "xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</"
      "xdr:col><xdr:colOff>5</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>6</xdr:rowOff></xdr:to><xdr:pic>"))
      << d1;
  // Object ids from 2; the default name carries the picture's own id.
  EXPECT_TRUE(has("<xdr:cNvPr id=\"2\" name=\"Picture 1\"/>")) << d1;
  EXPECT_TRUE(has("<a:blip xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                  "r:embed=\"rId1\"/><a:stretch>"))
      << d1;
  EXPECT_TRUE(has("<xdr:twoCellAnchor editAs=\"oneCell\">")) << d1;
  EXPECT_TRUE(has("<xdr:cNvPr id=\"3\" name=\"Glass\" descr=\"a &quot;glass&quot;\"/>")) << d1;
  // Transparency 30 is written as opacity: 100 minus 30 is 70 percent, or 70000. The crop names
  // just the side that is not zero.
  EXPECT_TRUE(has("r:embed=\"rId2\"><a:alphaModFix amt=\"70000\"/></a:blip><a:srcRect l=\"5000\"/>")) << d1;
  EXPECT_TRUE(has("<a:avLst/></a:prstGeom><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"0080FF\"/></a:solidFill>"
                  "</a:ln></xdr:spPr>"))
      << d1;
  // A one-cell anchor has no editAs.
  EXPECT_TRUE(has("<xdr:oneCellAnchor><xdr:from>")) << d1;
  EXPECT_TRUE(has("<xdr:ext cx=\"100\" cy=\"200\"/><xdr:pic>")) << d1;
  EXPECT_TRUE(has("<xdr:cNvPr id=\"4\" name=\"Fixed\"/>")) << d1;
  EXPECT_TRUE(has("<xdr:cNvPr id=\"5\" name=\"Again\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
                  "</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"rId1\"/>"))
      << d1;
}

// Kept objects are written naming their relationships under the drawing's
// own ids: the image through the one link the picture showing it uses too,
// the hyperlink as an external target, the diagram as a part beside the
// drawing; the rest of each element as read.
TEST(DrawingWrite, KeptObjectsNameTheirRelationshipsAnew) {
  Fixture f(linked_shapes());
  add_linked_parts(f);
  (void)f.load();
  model_sheet::Workbook wb;
  const SheetId s = wb.sheets().front().first;
  // The plain picture first (at the bottom, which the drawing writes first),
  // so that the image has the first id.
  std::vector<Picture> pictures = f.pictures();
  // Brings the picture at index 2 to the front, giving the order picture, linked shape, group. The
  // stacking numbers set next have to follow the new order, because the drawing is written from
  // the bottom up.
  std::rotate(pictures.begin(), pictures.begin() + 2, pictures.end());
  for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i].z_index = static_cast<std::uint32_t>(i);
  // A target whose file name could not end a part name gives its part the
  // extension "bin".
  pictures[2].links[0].target = "../diagrams/data 1.x%ml";
  // A copy of the linked shape whose fill's part is gone: its element names
  // no relationship then, not the old id another one now has.
  Picture partless = pictures[1];
  // Clears the copied id, as two pictures on a sheet must not share one and a picture without an
  // id gets a new one.
  partless.id = 0;
  partless.name = "Partless";
  partless.links[1].part.reset();
  partless.z_index = static_cast<std::uint32_t>(pictures.size());  // on top: written last
  pictures.push_back(partless);
  ASSERT_TRUE(wb.set_pictures(s, pictures).has_value());
  Package pkg;
  drawing::DrawingParts parts;
  ASSERT_TRUE(parts.write(pkg, wb, s).has_value());
  // The picture takes rId1 for the image. The linked shape adds rId2 for its hyperlink and reuses
  // rId1 for its fill, the group adds rId3 for the diagram, and the copy adds rId4. So an image is
  // linked once per drawing, while a hyperlink gets an entry per object even when the target is
  // the same.
  EXPECT_EQ(rels_text(pkg, "/xl/drawings/drawing1.xml"),
            (std::vector<std::string>{"rId1 image ../media/image1.png", "rId2 hyperlink https://example.com/a?b=1&c=2",
                                      "rId3 diagramData drawing1_part1.bin",
                                      "rId4 hyperlink https://example.com/a?b=1&c=2"}));
  EXPECT_TRUE(pkg.relationships(pn("/xl/drawings/drawing1.xml"))->get("rId2")->external);
  // The diagram's target ended in ".x%ml", which cannot be used in a part name, so the part is
  // named after the drawing and gets the extension "bin". Its content type is carried over
  // unchanged, and that is what tells a reader what the part is.
  ASSERT_NE(pkg.part(pn("/xl/drawings/drawing1_part1.bin")), nullptr);
  EXPECT_EQ(pkg.part(pn("/xl/drawings/drawing1_part1.bin"))->content_type,
            "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml");
  const std::string d1 = part_text(pkg, "/xl/drawings/drawing1.xml");
  const auto has = [&](std::string_view what) { return d1.find(what) != std::string::npos; };
  EXPECT_TRUE(has("<xdr:cNvPr id=\"2\" name=\"Link\"><a:hlinkClick r:id=\"rId2\"/></xdr:cNvPr>")) << d1;
  EXPECT_TRUE(has("<a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill>")) << d1;
  EXPECT_TRUE(has("<a:rPr><a:hlinkClick r:id=\"rId2\"/><a:hlinkHover r:id=\"\"/></a:rPr>")) << d1;
  EXPECT_TRUE(has("r:dm=\"rId3\"")) << d1;
  // The copy has the highest stacking number and is written last, so the last anchor in the text
  // is its own.
  const std::string partless_xml = d1.substr(d1.rfind("<xdr:twoCellAnchor>"));
  // The fill was rId2 in the object's own numbering. Left as it was, it would now point to the
  // first shape's hyperlink; an empty id points to nothing.
  EXPECT_NE(partless_xml.find("<a:blip r:embed=\"\"/>"), std::string::npos) << partless_xml;
  EXPECT_NE(partless_xml.find("<a:hlinkClick r:id=\"rId4\"/>"), std::string::npos) << partless_xml;
  // The records keep the ids their text uses.
  EXPECT_EQ(wb.pictures(s)[1].links[0].id, "rId1");
}

// Pictures through a whole save and load: the same records come back, and
// saving those gives the same bytes.
TEST(DrawingWrite, PicturesSurviveSaveAndLoad) {
  model_sheet::Workbook wb;
  const SheetId s1 = wb.sheets().front().first;
  Picture a = picture("A", {1, 2, 3, 4});
  a.transparency = 40;
  a.crop = {100, 200, 300, 400};
  a.line = model_sheet::picture::PictureLine{core_model::Color::rgb(0x12, 0x34, 0x56), 9525};
  const std::string hyperlink = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
  // The ampersand and the angle brackets in the target have to be escaped when written and decoded
  // when read, or the link would not come back equal.
  a.links = {{"hlinkClick", hyperlink, "https://example.com/?q=1&r=<2>", true, std::nullopt}};
  Picture b = picture("B", {5, 6}, "image/gif");
  b.anchor = ChartAnchor{ChartAnchor::Absolute{-10, 20, 300, 400}};
  b.descr = "second";
  // One link to a place in the book and one to an external address on the same picture, so that a
  // mix-up of the two kinds or of click and hover shows up. The sheet "Empty" is added below,
  // before the save.
  b.links = {{"hlinkClick", hyperlink, "#Empty!B2", false, std::nullopt},
             {"hlinkHover", hyperlink, "mailto:a@example.com", true, std::nullopt}};
  // Only a two-cell anchor says how it follows the cells.
  Picture c = picture("C", {7}, "image/svg+xml");
  c.edit_as = Placement::Fixed;
  ASSERT_TRUE(wb.set_pictures(s1, {a, b, c}).has_value());
  ASSERT_TRUE(wb.add_sheet("Empty").has_value());

  auto bytes = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
  auto loaded = read::read_with_context(*bytes);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  // A warning would mean that the reader had to repair or drop something in a file the writer has
  // just made, so each one fails the test with its text.
  for (const auto& w : loaded->warnings) ADD_FAILURE() << w.text;
  const auto& back = loaded->workbook.pictures(loaded->workbook.sheets().front().first);
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Picture& want = wb.pictures(s1)[i];
    EXPECT_EQ(back[i].id, want.id) << i;
    EXPECT_EQ(back[i].name, want.name) << i;
    EXPECT_EQ(back[i].descr, want.descr) << i;
    EXPECT_EQ(back[i].anchor, want.anchor) << i;
    EXPECT_EQ(back[i].media, want.media) << i;
    EXPECT_EQ(back[i].edit_as, want.edit_as) << i;
    EXPECT_EQ(back[i].crop, want.crop) << i;
    EXPECT_EQ(back[i].line.has_value(), want.line.has_value()) << i;
    if (back[i].line && want.line) {
      EXPECT_EQ(back[i].line->width, want.line->width) << i;
      EXPECT_EQ(back[i].line->color, want.line->color) << i;
    }
    EXPECT_EQ(back[i].transparency, want.transparency) << i;
    EXPECT_EQ(back[i].links, want.links) << i;
  }
  auto again = write::write_with_context(loaded->workbook, loaded->context);
  ASSERT_TRUE(again.has_value());
  // Equal bytes are a stronger check than the fields above: they need a writer that gives the same
  // output for the same model, and a load that loses nothing the writer uses. The second save gets
  // the context that came with the load.
  EXPECT_EQ(*again, *bytes);
}

// The media parts of a saved file.
std::vector<std::string> media_parts(const std::string& file) {
  // Opens the saved file as a package and lists what it really holds, independently of the reader
  // for workbooks. A file that cannot be opened fails the test here and gives an empty list.
  auto pkg = Package::open(file);
  EXPECT_TRUE(pkg.has_value());
  std::vector<std::string> out;
  if (!pkg) return out;
  for (const auto& [name, part] : pkg->parts())
    if (name.str().starts_with("/xl/media/")) out.push_back(name.str());
  return out;
}

// A workbook of 2,000 pictures of one image, on two sheets: the file holds
// the image once, its next save is no larger than twice it, and every
// picture read back shares the one copy of the bytes, however the image
// came (one buffer for all, or a buffer of its own per picture).
TEST(DrawingWrite, PicturesOfOneImageShareOneMediaPart) {
  // Filled from a fixed seed, so that the runs are alike, and with the top byte of each step, so
  // that the bytes look random. An image that compressed well would let repeated copies hide in a
  // small file, and the size check below would mean little.
  std::vector<std::uint8_t> image(32 * 1024);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : image) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);  // no deflate shrinks it
  }
  // Without own buffers all pictures are copies of one, which share its bytes. With them each
  // picture gets a fresh copy of the vector, so the writer has to recognise the image by its
  // content and not by its address.
  for (const bool own_buffers : {false, true}) {
    model_sheet::Workbook wb;
    const SheetId s1 = wb.sheets().front().first;
    const SheetId s2 = wb.add_sheet("Two")->sheet;
    const Picture one = picture("", image);
    std::vector<Picture> first, second;
    for (std::uint32_t i = 0; i < 2000; ++i) {
      Picture p = own_buffers ? picture("", image) : one;
      // Spreads the 2000 pictures over 50 columns and 40 rows, so that no two have the same
      // anchor. Even numbers go to the first sheet and odd ones to the second, 1000 each.
      p.anchor = ChartAnchor{ChartAnchor::OneCell{{i % 50, i / 50, 0, 0}, 9525, 9525}};
      (i % 2 ? second : first).push_back(std::move(p));
    }
    ASSERT_TRUE(wb.set_pictures(s1, std::move(first)).has_value());
    ASSERT_TRUE(wb.set_pictures(s2, std::move(second)).has_value());

    auto input = write::write_with_context(wb, XlsxContext{});
    ASSERT_TRUE(input.has_value()) << input.error().text();
    EXPECT_EQ(media_parts(*input), (std::vector<std::string>{"/xl/media/image1.png"})) << own_buffers;
    auto loaded = read::read_with_context(*input);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
    auto output = write::write_with_context(loaded->workbook, loaded->context);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(media_parts(*output), (std::vector<std::string>{"/xl/media/image1.png"})) << own_buffers;
    // The limit is generous on purpose. One image is 32 KiB; writing it once per picture would
    // come to more than 60 MiB and miss the limit by far, while small differences in the rest of
    // the file do not matter.
    EXPECT_LE(output->size(), 2 * input->size()) << own_buffers;
    auto again = read::read_with_context(*output);
    ASSERT_TRUE(again.has_value());
    std::size_t pictures = 0;
    core_model::MediaBytes shared;
    for (const auto& [id, name] : again->workbook.sheets()) {
      for (const Picture& p : again->workbook.pictures(id)) {
        ++pictures;
        if (!shared) shared = p.media.data;
        // Compares addresses across both sheets, so the bytes must be shared through the whole
        // load and not just within one drawing. The assert ends the test at the first picture that
        // differs instead of reporting thousands.
        ASSERT_EQ(p.media.data.get(), shared.get()) << own_buffers;
      }
    }
    EXPECT_EQ(pictures, 2000u);
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, image);
  }
}

// A chart with just a name and a small one-cell anchor at the top left. An empty name makes the
// writer use its default, "Chart" with the chart's id.
model_sheet::chart::ChartObject chart_object(std::string name) {
  model_sheet::chart::ChartObject c;
  c.name = std::move(name);
  c.anchor = ChartAnchor{ChartAnchor::OneCell{{0, 0, 0, 0}, 100, 100}};
  return c;
}

TEST(DrawingWrite, ChartsThenPicturesWithOneMediaCount) {
  model_sheet::Workbook wb;
  const SheetId s = wb.sheets().front().first;
  auto filled = chart_object("");
  core_model::chart::ShapeFormat area;
  // The only one of the two charts that has an image of its own. It shows that the media number is
  // shared by charts and pictures, and that the charts are written first.
  area.fill = core_model::chart::AreaFill{core_model::chart::AreaFill::Picture{core_model::Media("image/gif", {7})}};
  filled.chart.chart_area = area;
  ASSERT_TRUE(wb.set_charts(s, {filled, chart_object("Plain")}).has_value());
  ASSERT_TRUE(wb.set_pictures(s, {picture("", {1}), picture("", {2}), picture("", {3})}).has_value());
  Package pkg;
  drawing::DrawingParts parts;
  ASSERT_TRUE(parts.write(pkg, wb, s).has_value());
  EXPECT_EQ(parts.charts, 2u);
  EXPECT_EQ(parts.media, 4u);
  EXPECT_EQ(rels_text(pkg, "/xl/drawings/drawing1.xml"),
            (std::vector<std::string>{"rId1 chart ../charts/chart1.xml", "rId2 chart ../charts/chart2.xml",
                                      "rId3 image ../media/image2.png", "rId4 image ../media/image3.png",
                                      "rId5 image ../media/image4.png"}));
  // The chart area's picture took the first media number.
  EXPECT_EQ(rels_text(pkg, "/xl/charts/chart1.xml"), (std::vector<std::string>{"rId1 image ../media/image1.gif"}));
  // The plain chart names nothing, so no relationships are stored for it, not even an empty set.
  EXPECT_EQ(pkg.relationships(pn("/xl/charts/chart2.xml")), nullptr);
  const std::string d = part_text(pkg, "/xl/drawings/drawing1.xml");
  // Object ids run on from the charts to the pictures: 2 and 3 for the charts, 4 to 6 for the
  // pictures. Default names count by kind instead, so object 4 is "Picture 1". The frame's own
  // position is written as zeros, since the anchor gives the place and size.
  for (std::string_view want :
       {"<xdr:cNvPr id=\"2\" name=\"Chart 1\"/>", "<xdr:cNvPr id=\"3\" name=\"Plain\"/>",
        "<xdr:cNvPr id=\"4\" name=\"Picture 1\"/>", "<xdr:cNvPr id=\"6\" name=\"Picture 3\"/>",
        "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"100\"/><xdr:graphicFrame macro=\"\">",
        "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId2\"/>"
        "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:oneCellAnchor>"})
    EXPECT_NE(d.find(want), std::string::npos) << want << "\n" << d;
}

// A chart kept as text is written back with the parts its relationships
// name, under the same ids; an image among them takes a media number.
TEST(DrawingWrite, KeptChartPartsUnderTheirIds) {
  model_sheet::Workbook wb;
  const SheetId s = wb.sheets().front().first;
  auto kept = chart_object("Stock");
  const std::string text = "<c:chartSpace><c:chart><c:plotArea><c:stockChart/></c:plotArea></c:chart></c:chartSpace>";
  // Listed out of order, so that the test sees whether the ids and their order are left alone. The
  // chart's text is written back as it is and may refer to these ids, and a chart has its
  // relationships to itself, so there is no reason to number them again as a drawing does.
  std::vector<core_model::chart::KeptRelationship> parts = {
      {"rId3", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", "../media/image9.jpeg",
       false, core_model::Media("image/jpeg", {1, 2})},
      {"rId1", "http://schemas.microsoft.com/office/2011/relationships/chartStyle", "style7.xml", false,
       core_model::Media("application/vnd.ms-office.chartstyle+xml", {'<', 'a', '/', '>'})},
      {"rId2", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink", "https://example.com/",
       true, std::nullopt},
  };
  kept.chart.kind.value = core_model::chart::ChartKind::Unsupported{"stockChart", text, parts};
  ASSERT_TRUE(wb.set_charts(s, {kept}).has_value());
  ASSERT_TRUE(wb.set_pictures(s, {picture("", {5})}).has_value());
  Package pkg;
  drawing::DrawingParts dp;
  ASSERT_TRUE(dp.write(pkg, wb, s).has_value());
  EXPECT_EQ(part_text(pkg, "/xl/charts/chart1.xml"), text);
  // The ids stay but the targets change. image9.jpeg becomes image1.jpeg, the next free media
  // number, and style7.xml becomes chart1_part1.xml, named after the new chart part with its
  // extension kept. Keeping the old names could make parts from two charts collide.
  EXPECT_EQ(rels_text(pkg, "/xl/charts/chart1.xml"),
            (std::vector<std::string>{"rId3 image ../media/image1.jpeg", "rId1 chartStyle chart1_part1.xml",
                                      "rId2 hyperlink https://example.com/"}));
  EXPECT_EQ(part_text(pkg, "/xl/media/image1.jpeg"), std::string("\x01\x02"));
  EXPECT_EQ(pkg.part(pn("/xl/charts/chart1_part1.xml"))->content_type, "application/vnd.ms-office.chartstyle+xml");
  // The picture gets image2 because the kept chart has already used the first media number.
  EXPECT_EQ(rels_text(pkg, "/xl/drawings/drawing1.xml"),
            (std::vector<std::string>{"rId1 chart ../charts/chart1.xml", "rId2 image ../media/image2.png"}));
}

// Data!A1:C5 and a pivot table on it on the sheet `sheet`, renamed `name`.
std::uint32_t add_pivot(model_sheet::Workbook& wb, SheetId data, SheetId sheet, std::string name, std::uint32_t row) {
  // A header and three records in rows 0 to 3 and columns 0 to 2; the range given to create_pivot
  // below has to match. The inputs are text, as if typed. Calling this again for the same data
  // sheet writes the same cells again, which lets one test build several tables on one source.
  const char* rows[][3] = {{"Region", "City", "Sales"}, {"East", "A", "10"}, {"East", "B", "20"}, {"West", "C", "30"}};
  for (std::uint32_t r = 0; r < 4; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_TRUE(wb.set_input(engine_formula::CellCoord{data, r, c}, rows[r][c]));
  // Fields are counted by column of the source: 0 is Region on the rows and 2 is Sales as the
  // value. City is not used.
  model_sheet::pivot::PivotFields fields;
  fields.rows.emplace_back().field = 0;
  fields.values.emplace_back().field = 2;
  const std::string sheet_name(wb.engine.sheet_name(data).value_or(""));
  auto made = wb.create_pivot(model_sheet::pivot::PivotSource::range(sheet_name, 0, 0, 3, 2), sheet, row, 10, fields);
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().to_string());
  // Zero stands for a table that could not be made; callers check for it before they use the id.
  if (!made) return 0;
  for (const model_sheet::PivotTable& p : wb.pivots(sheet)) {
    if (p.id != made->first) continue;
    // create_pivot takes no name, so the table is renamed afterwards by changing a copy and
    // handing that to update_pivot. The id stays the same, and it is what charts refer to.
    model_sheet::PivotTable renamed = p;
    renamed.name = std::move(name);
    auto r = wb.update_pivot(p.id, renamed);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  }
  return made->first;
}

TEST(DrawingWrite, PivotChartMarkup) {
  model_sheet::Workbook wb;
  const SheetId data = wb.sheets().front().first;
  // The space forces quotes around the sheet name in the pivot source, so the markup also shows
  // the quoting.
  ASSERT_TRUE(wb.rename_sheet(data, "My Data").has_value());
  const std::uint32_t id = add_pivot(wb, data, data, "PivotTable1", 10);
  ASSERT_NE(id, 0u);
  struct Case {
    const char* desc;
    std::string kept;
    std::string want;
  };
  const std::string source =
      "<c:pivotSource><c:name>&apos;My Data&apos;!PivotTable1</c:name><c:fmtId val=\"0\"/></c:pivotSource>";
  const std::string formats = "<c:pivotFmts><c:pivotFmt><c:idx val=\"0\"/></c:pivotFmt></c:pivotFmts>";
  // Two insertions that do not depend on each other: the source goes in front of the chart
  // element, even one with attributes, and the formats go in front of the plot area. The second
  // case has no plot area and gets only the source, the fourth has no chart element and gets only
  // the formats. A text that already has a pivot source is left entirely as it is.
  const std::vector<Case> cases = {
      {"both places", "<c:chartSpace><c:chart><c:plotArea/></c:chart></c:chartSpace>",
       "<c:chartSpace>" + source + "<c:chart>" + formats + "<c:plotArea/></c:chart></c:chartSpace>"},
      {"chart with attributes", "<c:chartSpace><c:chart a=\"1\"></c:chart></c:chartSpace>",
       "<c:chartSpace>" + source + "<c:chart a=\"1\"></c:chart></c:chartSpace>"},
      {"already a pivot chart", "<c:chartSpace><c:pivotSource/><c:chart><c:plotArea/></c:chart></c:chartSpace>",
       "<c:chartSpace><c:pivotSource/><c:chart><c:plotArea/></c:chart></c:chartSpace>"},
      {"no chart element", "<c:chartSpace><c:plotArea/></c:chartSpace>",
       "<c:chartSpace>" + formats + "<c:plotArea/></c:chartSpace>"},
  };
  for (const Case& c : cases) {
    auto object = chart_object("P");
    object.chart.kind.value = core_model::chart::ChartKind::Unsupported{"stockChart", c.kept, {}};
    object.pivot = id;
    ASSERT_TRUE(wb.set_charts(data, {object}).has_value()) << c.desc;
    Package pkg;
    drawing::DrawingParts parts;
    ASSERT_TRUE(parts.write(pkg, wb, data).has_value()) << c.desc;
    // "'" may be written either way; compare the apostrophe-free forms.
    std::string got = part_text(pkg, "/xl/charts/chart1.xml");
    // Ends because the replacement holds no apostrophe itself. Only what was written is converted;
    // the expected texts already use the escaped form.
    for (std::size_t at; (at = got.find('\'')) != std::string::npos;) got.replace(at, 1, "&apos;");
    EXPECT_EQ(got, c.want) << c.desc;
  }
  // A pivot table that is gone: a plain chart.
  auto object = chart_object("P");
  object.chart.kind.value = core_model::chart::ChartKind::Unsupported{"stockChart", "<c:chart><c:plotArea/></c:chart>", {}};
  // No table has this id. The chart's text must come out unchanged, since a source naming a table
  // that does not exist would be of no use to a reader.
  object.pivot = 999;
  ASSERT_TRUE(wb.set_charts(data, {object}).has_value());
  Package pkg;
  drawing::DrawingParts parts;
  ASSERT_TRUE(parts.write(pkg, wb, data).has_value());
  EXPECT_EQ(part_text(pkg, "/xl/charts/chart1.xml"), "<c:chart><c:plotArea/></c:chart>");
}

// ---- pivot charts bound after the load ---------------------------------------------------

TEST(PivotCharts, BindingBySourceName) {
  model_sheet::Workbook wb;
  const SheetId s1 = wb.sheets().front().first;
  // The sheet is in capitals and its table in small letters, while the source says
  // "Sheet1!PivotTable1", so the first case passes only if both halves are compared without regard
  // to case.
  ASSERT_TRUE(wb.rename_sheet(s1, "SHEET1").has_value());
  const SheetId bob = wb.add_sheet("Bob's Data")->sheet;
  const SheetId q = wb.add_sheet("Q1!Q2")->sheet;
  const SheetId charts_sheet = wb.add_sheet("Charts")->sheet;
  const std::uint32_t p1 = add_pivot(wb, s1, s1, "pivottable1", 10);
  const std::uint32_t sales_bob = add_pivot(wb, s1, bob, "Sales", 0);
  const std::uint32_t totals = add_pivot(wb, s1, q, "Totals", 0);
  ASSERT_TRUE(p1 && sales_bob && totals);
  struct Case {
    const char* desc;
    std::string source;
    std::optional<std::uint32_t> want;  // none: unbound
  };
  // Doubled quotes inside a quoted sheet name stand for one. Splitting at the last "!" is needed
  // because a sheet name may contain one: 'Q1!Q2'!Totals is the table Totals on the sheet Q1!Q2.
  // "Nowhere!Sales" stays unbound although a table Sales exists on another sheet: all sheets are
  // searched only when the source names none.
  const std::vector<Case> cases = {
      {"ASCII case ignored", "Sheet1!PivotTable1", p1},
      {"quoted with a doubled quote", "'Bob''s Data'!Sales", sales_bob},
      {"no sheet: any sheet", "totals", totals},
      {"split at the last !", "'Q1!Q2'!Totals", totals},
      {"unknown sheet", "Nowhere!Sales", std::nullopt},
      {"unknown table", "SHEET1!Missing", std::nullopt},
  };
  for (const Case& c : cases) {
    // Replaces the charts on every pass, so no binding is left from the case before and the ids
    // are 1 and 2 again, as the sources below expect. Two charts share a source to show that one
    // table can serve both.
    ASSERT_TRUE(wb.set_charts(charts_sheet, {chart_object("A"), chart_object("B")}).has_value());
    const auto notes = drawing::bind_pivot_charts(wb, charts_sheet, {{1, c.source}, {2, c.source}});
    const auto& got = wb.charts(charts_sheet);
    ASSERT_EQ(got.size(), 2u) << c.desc;
    EXPECT_EQ(got[0].pivot, c.want) << c.desc;
    EXPECT_EQ(got[1].pivot, c.want) << c.desc;
    if (c.want) {
      EXPECT_TRUE(notes.empty()) << c.desc;
      // Rebuilt from the table: its row items are the series' categories.
      EXPECT_TRUE(got[0].chart.categories.has_value()) << c.desc;
    } else {
      // One note per chart, with the source as it was given, so that the user can see which table
      // is missing. The charts themselves stay, without a pivot.
      ASSERT_EQ(notes.size(), 2u) << c.desc;
      EXPECT_EQ(notes[0].key, "xlsx.pivotChart.unbound") << c.desc;
      ASSERT_EQ(notes[0].args.size(), 1u);
      EXPECT_EQ(notes[0].args[0].second, c.source) << c.desc;
    }
  }
  // A source for a chart id the sheet does not hold.
  ASSERT_TRUE(wb.set_charts(charts_sheet, {chart_object("A")}).has_value());
  // The table Sales does exist, so the note can only come from the chart id 7, which is not on the
  // sheet.
  EXPECT_EQ(drawing::bind_pivot_charts(wb, charts_sheet, {{7, "Sales"}}).size(), 1u);
  EXPECT_TRUE(drawing::bind_pivot_charts(wb, charts_sheet, {}).empty());
}

// Region then City on rows (each region on a row of its own above its
// cities) and a pivot chart of them: saved, its categories are cities in
// levels under their regions, held by a reference that names no cells (no
// range holds a region beside each of its cities), so a reader takes the
// levels as written; read back and bound to the table again they still are.
TEST(PivotCharts, CategoriesInLevelsRoundTrip) {
  model_sheet::Workbook wb;
  const SheetId data = wb.sheets().front().first;
  const char* rows[][3] = {{"Region", "City", "Sales"}, {"East", "A", "10"}, {"East", "B", "20"}, {"West", "C", "30"}};
  for (std::uint32_t r = 0; r < 4; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{data, r, c}, rows[r][c]));
  model_sheet::pivot::PivotFields fields;
  // Two fields on the rows make the two levels: Region outside, City inside. The table is placed
  // in column 5, clear of its source in columns 0 to 2.
  fields.rows.emplace_back().field = 0;
  fields.rows.emplace_back().field = 1;
  fields.values.emplace_back().field = 2;
  auto made = wb.create_pivot(model_sheet::pivot::PivotSource::range("Sheet1", 0, 0, 3, 2), data, 0, 5, fields);
  ASSERT_TRUE(made.has_value()) << made.error().to_string();
  auto object = chart_object("P");
  object.pivot = made->first;
  ASSERT_TRUE(wb.set_charts(data, {object}).has_value());
  // The object has no series of its own, just the id of its table. This fills the chart from the
  // table, so that there are categories to save.
  wb.sync_pivot_charts();

  using core_model::chart::ChartValue;
  using core_model::chart::ChartValues;
  const ChartValues labels{ChartValue::text("A"), ChartValue::text("B"), ChartValue::text("C")};
  // An outer label stands at the first of its items and the rest are blank: East covers A and B,
  // West covers C. In the file the blank is simply left out, so the second level has points 0 and
  // 2 but no point 1, under a count of 3.
  const std::vector<ChartValues> outer{ChartValues{ChartValue::text("East"), ChartValue::blank(), ChartValue::text("West")}};
  auto saved = write::write_with_context(wb, XlsxContext{});
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  auto pkg = Package::open(*saved);
  ASSERT_TRUE(pkg.has_value());
  const std::string part = part_text(*pkg, "/xl/charts/chart1.xml");
  EXPECT_NE(part.find("<c:pivotSource>"), std::string::npos) << part;
  // The levels are written from the inside out, cities first and then regions. The labels exist
  // only in this cache, as the reference names no cells, so a reader that tried to refresh them
  // from cells would lose them.
  EXPECT_NE(part.find("<c:multiLvlStrRef><c:f>#REF!</c:f><c:multiLvlStrCache><c:ptCount val=\"3\"/>"
                      "<c:lvl><c:pt idx=\"0\"><c:v>A</c:v></c:pt><c:pt idx=\"1\"><c:v>B</c:v></c:pt>"
                      "<c:pt idx=\"2\"><c:v>C</c:v></c:pt></c:lvl><c:lvl><c:pt idx=\"0\"><c:v>East</c:v></c:pt>"
                      "<c:pt idx=\"2\"><c:v>West</c:v></c:pt></c:lvl></c:multiLvlStrCache></c:multiLvlStrRef>"),
            std::string::npos)
      << part;

  auto loaded = read::read_with_context(*saved);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  const auto& charts = loaded->workbook.charts(loaded->workbook.sheets().front().first);
  ASSERT_EQ(charts.size(), 1u);
  // The binding is found again from the name in the chart part, so it shows that the source
  // written above can be read and matched to the loaded table.
  ASSERT_TRUE(charts[0].pivot.has_value());
  ASSERT_TRUE(charts[0].chart.categories.has_value());
  const core_model::chart::DataRef::Ref* ref = charts[0].chart.categories->as_ref();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->cache, labels);
  EXPECT_EQ(ref->outer_levels, outer);
}

// ---- chart sheets ------------------------------------------------------------------------

TEST(ChartSheet, DrawingOfAChartSheetPart) {
  struct Case {
    const char* desc;
    std::string body;
    // The short name of the relationship type; the helper that builds the book is given it as it
    // is.
    std::string rel_type;
    std::string target;
    // Empty when the chart sheet has no usable drawing, which is a normal result and not an error.
    std::optional<std::string> want;
  };
  // The target is resolved from /xl/chartsheets, so "../drawings/drawing3.xml" gives
  // /xl/drawings/drawing3.xml. The part itself is never added, so its existence is not checked at
  // this stage. Three steps up lead above the root of the package, which gives no drawing. The id
  // alone is not enough: the relationship must also be of the drawing type.
  const std::vector<Case> cases = {
      {"drawing", "<drawing r:id=\"rId1\"/>", "drawing", "../drawings/drawing3.xml", "/xl/drawings/drawing3.xml"},
      {"another type", "<drawing r:id=\"rId1\"/>", "vmlDrawing", "../drawings/vml1.vml", std::nullopt},
      {"unknown id", "<drawing r:id=\"rId7\"/>", "drawing", "../drawings/drawing3.xml", std::nullopt},
      {"no drawing element", "<sheetViews/>", "drawing", "../drawings/drawing3.xml", std::nullopt},
      {"target outside the package", "<drawing r:id=\"rId1\"/>", "drawing", "../../../x.xml", std::nullopt},
  };
  for (const Case& c : cases) {
    book_test::Book b("");
    b.part("/xl/chartsheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml",
           "<chartsheet xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + c.body +
               "</chartsheet>");
    b.rels("/xl/chartsheets/sheet1.xml", {{"rId1", c.rel_type, c.target}});
    auto got = chartsheet::drawing_of(b.pkg, pn("/xl/chartsheets/sheet1.xml"));
    // The outer check is for an error and the inner value for a drawing. All the cases must
    // succeed, including those that find nothing.
    ASSERT_TRUE(got.has_value()) << c.desc;
    EXPECT_EQ(*got ? std::optional<std::string>((*got)->str()) : std::nullopt, c.want) << c.desc;
  }
  book_test::Book b("");
  // With no chart sheet part at all there is simply no drawing. The next lines add a part that is
  // not well-formed XML, and that is the one situation here that must be an error.
  EXPECT_EQ(*chartsheet::drawing_of(b.pkg, pn("/xl/chartsheets/sheet1.xml")), std::nullopt);
  b.part("/xl/chartsheets/sheet1.xml", "x", "<chartsheet>");
  EXPECT_FALSE(chartsheet::drawing_of(b.pkg, pn("/xl/chartsheets/sheet1.xml")).has_value());
}

// A chart sheet whose drawing lies outside the package is a chart sheet
// without a chart: one warning, and the rest of the file loads.
TEST(ChartSheet, UnresolvableDrawingWarnsAndLoadsOn) {
  book_test::Book b(R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Chart" sheetId="2" r:id="rId2"/></sheets>)");
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "chartsheet", "chartsheets/sheet1.xml"}});
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData><row r="1"><c r="A1"><v>3</v></c></row></sheetData>)");
  b.part("/xl/chartsheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml",
         R"(<chartsheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><drawing r:id="rId1"/></chartsheet>)");
  // Climbs further than the part is deep, so the target cannot name anything in the package.
  b.rels("/xl/chartsheets/sheet1.xml", {{"rId1", "drawing", "../../../../drawing1.xml"}});
  auto loaded = read::read_with_context(b.bytes());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  std::vector<std::string> texts;
  for (const auto& w : loaded->warnings) texts.push_back(w.text);
  EXPECT_EQ(texts, std::vector<std::string>{"chart sheet \"Chart\" has no chart"});
  // The sheet has to stay a chart sheet in the model. Turned into a worksheet or left out, it
  // would change the book's sheets on the next save.
  EXPECT_TRUE(loaded->workbook.is_chart_sheet(loaded->workbook.sheets()[1].first));
}

TEST(ChartSheet, PartText) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<chartsheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetPr/><sheetViews>";
  const std::string tail =
      "</sheetViews><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/><pageSetup orientation=\"landscape\"/>";
  // The first argument decides whether the sheet view is marked as selected, the second is the id
  // of the drawing. When a value is absent the attribute or element is left out and not written as
  // zero or empty. The drawing comes after the page setup, since the file format fixes the order
  // of these elements.
  EXPECT_EQ(chartsheet::chartsheet_xml(true, "rId1"),
            head + "<sheetView tabSelected=\"1\" zoomToFit=\"1\" workbookViewId=\"0\"/>" + tail +
                "<drawing r:id=\"rId1\"/></chartsheet>");
  EXPECT_EQ(chartsheet::chartsheet_xml(false, std::nullopt),
            head + "<sheetView zoomToFit=\"1\" workbookViewId=\"0\"/>" + tail + "</chartsheet>");
}

// ---- pivot sources ----------------------------------------------------------------------

TEST(PivotSource, NameOfAChartPart) {
  // Puts the given text in front of the chart element, where a pivot source belongs. The case with
  // the source after the chart has to write out its own XML for this reason.
  const auto part = [](std::string_view inner) {
    return "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">" + std::string(inner) +
           "<c:chart/></c:chartSpace>";
  };
  struct Case {
    const char* desc;
    std::string text;
    std::optional<std::string> want;
  };
  // Spaces around the name and a leading "[Book1.xlsx]" are removed, and if nothing is left there
  // is no source. A bracket that never closes costs only the bracket itself. The ampersand is
  // decoded, but the quotes around the sheet name and the doubled quote inside stay, because
  // bind_pivot_charts interprets them. The search ends at the chart element, and text that is not
  // well-formed gives no source instead of an error.
  const std::vector<Case> cases = {
      {"plain", part("<c:pivotSource><c:name>Sheet1!PivotTable1</c:name><c:fmtId val=\"0\"/></c:pivotSource>"),
       "Sheet1!PivotTable1"},
      {"workbook prefix", part("<c:pivotSource><c:name> [Book1.xlsx]Sheet 1!PivotTable1 </c:name></c:pivotSource>"),
       "Sheet 1!PivotTable1"},
      {"only a workbook", part("<c:pivotSource><c:name>[Book1.xlsx]</c:name></c:pivotSource>"), std::nullopt},
      {"no closing bracket", part("<c:pivotSource><c:name>[Odd!T</c:name></c:pivotSource>"), "Odd!T"},
      {"escaped", part("<c:pivotSource><c:name>'Bob''s &amp; Co'!Sales</c:name></c:pivotSource>"),
       "'Bob''s & Co'!Sales"},
      {"no source", part(""), std::nullopt},
      {"after the chart", "<c:chartSpace><c:chart/><c:pivotSource><c:name>S!T</c:name></c:pivotSource></c:chartSpace>",
       std::nullopt},
      {"not XML", "<c:chartSpace><c:pivotSource><c:name>S!T</c:nam>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(drawing::pivot_source_of(c.text), c.want) << c.desc;
}

}  // namespace
}  // namespace fmt_xlsx
