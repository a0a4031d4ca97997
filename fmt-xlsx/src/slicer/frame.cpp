// The drawing frame of a slicer: read for its name, written to place it.
#include <string>

#include "fmt_xlsx/slicer.h"

namespace fmt_xlsx::slicer {

using fmt_ooxml::xml::El;
using fmt_ooxml::xml::XmlOut;

namespace {
constexpr std::string_view kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kA14Ns = "http://schemas.microsoft.com/office/drawing/2010/main";
constexpr std::string_view kSle15Ns = "http://schemas.microsoft.com/office/drawing/2012/slicer";
constexpr std::string_view kTableText =
    "This shape represents a table slicer. Table slicers are supported in Excel or later.";
constexpr std::string_view kPivotText =
    "This shape represents a slicer. Slicers are supported in Excel 2010 or later.";
}  // namespace

// Reads back the nesting that drawing_frame_xml writes, matching element names without their
// prefixes. Only the Choice branch is consulted, and the first missing step ends the search with
// nullopt. An empty name attribute still counts as a name and comes back as an empty string.
std::optional<std::string> drawing_slicer_name(const El& alternate_content) {
  const El* choice = alternate_content.child("Choice");
  if (!choice) return std::nullopt;
  const El* frame = choice->child("graphicFrame");
  if (!frame) return std::nullopt;
  const El* data = frame->find("graphicData");
  // A missing uri compares unequal too, so both a frame without one and a frame holding some other
  // kind of graphic are turned away here.
  if (!data || data->attr("uri") != kSlicerDrawingNs) return std::nullopt;
  const El* slicer = data->child("slicer");
  if (!slicer) return std::nullopt;
  const auto name = slicer->attr("name");
  if (!name) return std::nullopt;
  return std::string(*name);
}

// Writes one AlternateContent element with two branches. The xdr and a prefixes are used but not
// declared here, so an enclosing element must declare them. The table flag changes only the Choice
// requirement and the fallback text.
void drawing_frame_xml(XmlOut& out, const model_sheet::slicer::Slicer& slicer, bool table, std::uint32_t object_id) {
  const std::string id = std::to_string(object_id);
  out.start("mc:AlternateContent", {{"xmlns:mc", kMcNs}});
  // Requires names a prefix, not a namespace, so the prefix must be declared in scope; a reader
  // that does not understand that namespace takes the Fallback instead.
  if (table) {
    out.start("mc:Choice", {{"xmlns:sle15", kSle15Ns}, {"Requires", "sle15"}});
  } else {
    out.start("mc:Choice", {{"xmlns:a14", kA14Ns}, {"Requires", "a14"}});
  }
  out.start("xdr:graphicFrame", {{"macro", ""}});
  out.start("xdr:nvGraphicFramePr");
  out.empty("xdr:cNvPr", {{"id", id}, {"name", slicer.name}});
  out.empty("xdr:cNvGraphicFramePr");
  out.end("xdr:nvGraphicFramePr");
  out.start("xdr:xfrm");
  out.empty("a:off", {{"x", "0"}, {"y", "0"}});
  out.empty("a:ext", {{"cx", "0"}, {"cy", "0"}});
  out.end("xdr:xfrm");
  out.start("a:graphic");
  out.start("a:graphicData", {{"uri", kSlicerDrawingNs}});
  // This is the name drawing_slicer_name returns, not the one on cNvPr above.
  out.empty("sle:slicer", {{"xmlns:sle", kSlicerDrawingNs}, {"name", slicer.name}});
  out.end("a:graphicData");
  out.end("a:graphic");
  out.end("xdr:graphicFrame");
  out.end("mc:Choice");

  out.start("mc:Fallback");
  out.start("xdr:sp", {{"macro", ""}, {"textlink", ""}});
  out.start("xdr:nvSpPr");
  // The placeholder shape has a fixed id and no name; object_id goes to the Choice frame alone.
  out.empty("xdr:cNvPr", {{"id", "0"}, {"name", ""}});
  out.start("xdr:cNvSpPr");
  out.empty("a:spLocks", {{"noTextEdit", "1"}});
  out.end("xdr:cNvSpPr");
  out.end("xdr:nvSpPr");
  out.start("xdr:spPr");
  out.start("a:xfrm");
  out.empty("a:off", {{"x", "0"}, {"y", "0"}});
  // Sizes are in EMU, 914400 to the inch: 1828800 is 2 inches wide and 2524125 about 2.76 inches
  // high.
  out.empty("a:ext", {{"cx", "1828800"}, {"cy", "2524125"}});
  out.end("a:xfrm");
  out.start("a:prstGeom", {{"prst", "rect"}});
  out.empty("a:avLst");
  out.end("a:prstGeom");
  out.start("a:solidFill");
  out.empty("a:prstClr", {{"val", "white"}});
  out.end("a:solidFill");
  out.start("a:ln", {{"w", "1"}});
  out.start("a:solidFill");
  out.empty("a:prstClr", {{"val", "green"}});
  out.end("a:solidFill");
  out.end("a:ln");
  out.end("xdr:spPr");
  out.start("xdr:txBody");
  out.empty("a:bodyPr", {{"vertOverflow", "clip"}, {"horzOverflow", "clip"}});
  out.empty("a:lstStyle");
  out.start("a:p");
  out.start("a:r");
  // Font size is in hundredths of a point, so 1100 is 11 pt.
  out.empty("a:rPr", {{"lang", "en-US"}, {"sz", "1100"}});
  out.text_el("a:t", {}, table ? kTableText : kPivotText);
  out.end("a:r");
  out.end("a:p");
  out.end("xdr:txBody");
  out.end("xdr:sp");
  out.end("mc:Fallback");
  out.end("mc:AlternateContent");
}

}  // namespace fmt_xlsx::slicer
