// Writing one sheet's drawing: an anchor per chart, picture (a kept object
// as the file had it) and slicer, the
// chart parts behind the chart frames (with the pivot-chart markup of a
// chart bound to a pivot table) and the media parts of pictures and of chart
// picture fills, numbered over the whole save.
#include "fmt_xlsx/drawing.h"

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "drawing/kept.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/chart_color.h"
#include "fmt_ooxml/relationships.h"
#include "model_sheet/chart/stacking.h"
#include "fmt_xlsx/slicer.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/names/names.h"
#include "model_sheet/picture/picture.h"
#include "model_sheet/pivot/table.h"

namespace fmt_xlsx::drawing {

namespace {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::Relationships;
using fmt_ooxml::relationships::TargetMode;
using fmt_ooxml::xml::XmlOut;

// rel_type puts the last word after this prefix, hence the closing slash. kRelNs below is the same
// text without it, used as the namespace of the "r:" attributes.
constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr std::string_view kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr std::string_view kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string rel_type(std::string_view last) { return std::string(kRel) + std::string(last); }

// A hyperlink with no part behind it (a place in the workbook, or a target
// outside the package): its relationship carries its target alone.
bool is_target_link(const core_model::chart::KeptRelationship& link) {
  // External or not is left open here, so each caller that accepts both must choose the target
  // mode itself.
  return link.type == rel_type("hyperlink") && !link.target.empty();
}

// Hands back the checked name, because a caller needs it to attach relationships once the part is
// in the package.
std::expected<PartName, Error> add_part(Package& pkg, std::string_view name, std::string_view type, std::string bytes) {
  auto pn = PartName::make(name);
  if (!pn) return std::unexpected(Error(Error::Package{std::move(pn.error())}));
  pkg.insert_part(*pn, std::string(type), std::move(bytes));
  return std::move(*pn);
}

std::string bytes_of(const core_model::Media& m) {
  const auto b = m.bytes();
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// The extension of a kept part's target: its file name's when it is a few
// ASCII letters and digits (a record may come from outside), else "bin".
std::string_view extension_of(std::string_view target) {
  const std::size_t slash = target.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? target : target.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  // Covers a name with no dot and one ending in a dot, which would give an empty extension.
  if (dot == std::string_view::npos || dot + 1 == file.size()) return "bin";
  const std::string_view ext = file.substr(dot + 1);
  // "image1.jpeg" gives "jpeg", while "x.a-b" gives "bin" for its hyphen. The view returned may
  // point into `target`, so it must be used while that text lives.
  const bool plain = ext.size() <= 8 && std::ranges::all_of(ext, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  return plain ? ext : "bin";
}

// The current cells of a chart's references on the sheet being saved,
// hidden rows and columns included.
class WorkbookData final : public fmt_ooxml::chart::ChartData {
 public:
  WorkbookData(const model_sheet::Workbook& wb, SheetId sheet) : wb_(wb), sheet_(sheet) {}
  std::optional<fmt_ooxml::chart::RefData> resolve(std::string_view formula) const override {
    auto r = wb_.resolve_ref(formula, sheet_, false);
    // A reference the workbook cannot resolve gives no data rather than an error.
    if (!r) return std::nullopt;
    return fmt_ooxml::chart::RefData{std::move(r->values), std::move(r->format_code), r->columns};
  }

 private:
  const model_sheet::Workbook& wb_;
  SheetId sheet_;
};

// The pivot-chart markup a chart bound to a pivot table carries: its source
// name before the chart, one pivot format before the plot area.
std::string with_pivot_markup(std::string text, std::string_view source) {
  // A chart whose text already carries a pivot source is returned untouched, so the markup cannot
  // appear twice.
  if (text.find("<c:pivotSource") != std::string::npos) return text;
  std::string block = "<c:pivotSource><c:name>";
  // The source holds sheet and table names, which may contain characters that mean something in
  // XML, so it goes in as character data and not by plain appending.
  fmt_ooxml::xml::append_char_data(block, source);
  block += "</c:name><c:fmtId val=\"0\"/></c:pivotSource>";
  // The closing bracket matters: a search for "<c:chart" alone would also match the root element
  // "<c:chartSpace". The second search finds the tag when it has attributes.
  std::size_t at = text.find("<c:chart>");
  if (at == std::string::npos) at = text.find("<c:chart ");
  if (at != std::string::npos) text.insert(at, block);
  // Searched after the first insertion, since that moved everything behind it.
  if (const std::size_t plot = text.find("<c:plotArea"); plot != std::string::npos)
    text.insert(plot, "<c:pivotFmts><c:pivotFmt><c:idx val=\"0\"/></c:pivotFmt></c:pivotFmts>");
  return text;
}

// The `editAs` text of a placement; none for the default.
std::optional<std::string_view> edit_as_text(model_sheet::chart::Placement p) {
  using model_sheet::chart::Placement;
  switch (p) {
    case Placement::MoveAndSize: return std::nullopt;
    case Placement::Move: return "oneCell";
    case Placement::Fixed: return "absolute";
  }
  return std::nullopt;
}

// Writes one drawing part and is then spent: `run` moves the text and the relationships out at its
// end. It holds references to the package, the workbook and the DrawingParts, which must outlive
// it. The counters in `parts_` go on from sheet to sheet, while the relationships, image links and
// object ids start afresh with each Writer.
class Writer {
 public:
  Writer(DrawingParts& parts, Package& pkg, const model_sheet::Workbook& wb, SheetId sheet,
         std::span<const std::size_t> in_cells)
      : parts_(parts), pkg_(pkg), wb_(wb), sheet_(sheet), data_(wb, sheet), in_cells_(in_cells) {}

  std::expected<std::string, Error> run() {
    const std::uint32_t number = ++parts_.drawings;
    // Set before any object is written, because add_links builds part names from it.
    number_ = number;
    out_.start("xdr:wsDr", {{"xmlns:xdr", "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
                            {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}});
    std::uint32_t object_id = 2;
    const auto& charts = wb_.charts(sheet_);
    const auto& pictures = wb_.pictures(sheet_);
    const auto& slicers = wb_.slicers(sheet_);
    // The order of the anchors in the part is the order in which objects are stacked, later ones
    // on top, so the three kinds are written mixed and not list by list. The index `k` counts
    // within the list of its own kind.
    for (const auto& [kind, k] : model_sheet::chart::stacking_order(wb_.sheet_data(sheet_))) {
      switch (kind) {
        case DrawingKind::Chart:
          if (auto r = write_chart(charts[k], object_id++); !r) return std::unexpected(std::move(r.error()));
          break;
        case DrawingKind::Picture:
          // `in_cells_` holds indexes into the sheet's pictures and must be sorted ascending for
          // this search. A picture listed there gets no anchor and uses up no object id.
          if (std::ranges::binary_search(in_cells_, k)) break;
          if (auto r = write_picture(pictures[k], object_id++); !r) return std::unexpected(std::move(r.error()));
          break;
        case DrawingKind::Slicer: write_slicer(slicers[k], object_id++); break;
      }
    }
    out_.end("xdr:wsDr");
    auto name = add_part(pkg_, fmt::format("/xl/drawings/drawing{}.xml", number), kDrawingType, std::move(out_).finish());
    if (!name) return std::unexpected(std::move(name.error()));
    // Has to follow the loop, since writing the objects is what fills the relationships; a drawing
    // with none gets no relationships part.
    if (!rels_.empty()) pkg_.set_relationships(*name, std::move(rels_));
    // The path is relative to a folder beside "drawings", such as the one a worksheet lies in.
    return fmt::format("../drawings/drawing{}.xml", number);
  }

 private:
  // The relationship id of this drawing's link to the image's media part:
  // one link per image, however many of the drawing's pictures show it.
  std::expected<std::string, Error> image_rel(const core_model::Media& m) {
    auto file = parts_.media_part(pkg_, m);
    if (!file) return std::unexpected(std::move(file.error()));
    // The file name is the key, and media_part gives equal images the same file. Pictures showing
    // A, A and B thus end with two relationships, the first shared by both A pictures.
    auto [at, added] = image_rels_.try_emplace(*file);
    if (added) at->second = rels_.add_with_mode(rel_type("image"), "../media/" + *file, TargetMode::Internal).id;
    return at->second;
  }

  // The parts a chart kept as text names, written back under the ids its
  // text uses.
  std::expected<void, Error> add_kept_parts(const core_model::chart::Chart& chart, std::uint32_t number,
                                            Relationships& chart_rels) {
    // Counts only the parts that are no images. Chart 2 with two of them, an "xml" and a "bin",
    // writes "chart2_part1.xml" and "chart2_part2.bin".
    std::uint32_t k = 0;
    for (const core_model::chart::KeptRelationship& r : fmt_ooxml::chart::kept_relationships(chart)) {
      if (r.external) {
        chart_rels.add({r.id, r.type, r.target, true});
        continue;
      }
      if (!r.part) continue;
      std::string target;
      if (r.type == rel_type("image")) {
        // Draws on the same counter as media_part, so the name cannot clash with an image written
        // there. No equal image is looked for, so each record gets a file of its own.
        target = fmt::format("../media/image{}.{}", ++parts_.media, extension_of(r.target));
      } else {
        target = fmt::format("chart{}_part{}.{}", number, ++k, extension_of(r.target));
      }
      // Serves only as the base for resolving the target; any name in "/xl/charts" would do.
      // "../media/image4.png" becomes "/xl/media/image4.png", the full name the package needs.
      auto name = PartName::make("/xl/charts/chart.xml");
      if (!name) return std::unexpected(Error(Error::Package{std::move(name.error())}));
      auto resolved = name->resolve(target);
      if (!resolved) return std::unexpected(Error(Error::Package{std::move(resolved.error())}));
      pkg_.insert_part(*resolved, r.part->content_type, bytes_of(*r.part));
      chart_rels.add({r.id, r.type, std::move(target), false});
    }
    return {};
  }

  std::expected<void, Error> write_chart(const model_sheet::chart::ChartObject& object, std::uint32_t object_id) {
    // One number ties together the chart part, the kept parts named after it and the link from the
    // drawing.
    const std::uint32_t number = ++parts_.charts;
    Relationships chart_rels;
    std::vector<fmt_ooxml::chart::PicturePair> fills;
    const core_model::chart::Chart& chart = object.chart;
    // The order is relied on below: slot 1 is the plot area, and `slot == 1` is the flag each fill
    // carries to write_chart_full.
    const std::optional<core_model::chart::ShapeFormat>* areas[] = {&chart.chart_area, &chart.plot_area};
    for (std::size_t slot = 0; slot < 2; ++slot) {
      const auto& area = *areas[slot];
      if (!area || !area->fill) continue;
      const auto* pic = std::get_if<core_model::chart::AreaFill::Picture>(&area->fill->value);
      // A picture fill with no bytes gets neither a media part nor a relationship.
      if (!pic || pic->media.bytes().empty()) continue;
      auto file = parts_.media_part(pkg_, pic->media);
      if (!file) return std::unexpected(std::move(file.error()));
      const auto& rel = chart_rels.add_with_mode(rel_type("image"), "../media/" + *file, TargetMode::Internal);
      fills.emplace_back(slot == 1, rel.id);
    }
    // Both this call and the fills above add to `chart_rels`, which goes to the package only once
    // the chart part exists.
    if (auto r = add_kept_parts(chart, number, chart_rels); !r) return std::unexpected(std::move(r.error()));
    std::string text = fmt_ooxml::chart::write_chart_full(chart, &data_, fills);
    if (object.pivot) {
      // If the pivot table or the name of its sheet is not found, the chart is still written, as
      // an ordinary one.
      if (const auto found = wb_.pivot(*object.pivot)) {
        if (const auto sheet_name = wb_.engine.sheet_name(found->first))
          text = with_pivot_markup(std::move(text), model_sheet::names::sheet_prefix(*sheet_name) + found->second->name);
      }
    }
    auto name = add_part(pkg_, fmt::format("/xl/charts/chart{}.xml", number), kChartType, std::move(text));
    if (!name) return std::unexpected(std::move(name.error()));
    if (!chart_rels.empty()) pkg_.set_relationships(*name, std::move(chart_rels));
    // This link belongs to the drawing, unlike `chart_rels`, which belong to the chart part. Its
    // id is what the frame below names.
    const auto& rel =
        rels_.add_with_mode(rel_type("chart"), fmt::format("../charts/chart{}.xml", number), TargetMode::Internal);

    const std::string_view anchor = anchor_start(out_, object.anchor, edit_as_text(object.edit_as));
    out_.start("xdr:graphicFrame", {{"macro", ""}});
    out_.start("xdr:nvGraphicFramePr");
    const std::string id_text = std::to_string(object_id);
    // An unnamed chart is shown by the model's id, not by the `object_id` counted for this
    // drawing.
    const std::string shown = object.name.empty() ? fmt::format("Chart {}", object.id) : object.name;
    out_.empty("xdr:cNvPr", {{"id", id_text}, {"name", shown}});
    out_.empty("xdr:cNvGraphicFramePr");
    out_.end("xdr:nvGraphicFramePr");
    out_.start("xdr:xfrm");
    // Place and size come from the anchor opened above; the zeros only fill elements that the
    // format requires.
    out_.empty("a:off", {{"x", "0"}, {"y", "0"}});
    out_.empty("a:ext", {{"cx", "0"}, {"cy", "0"}});
    out_.end("xdr:xfrm");
    out_.start("a:graphic");
    out_.start("a:graphicData", {{"uri", kChartNs}});
    out_.empty("c:chart", {{"xmlns:c", kChartNs}, {"xmlns:r", kRelNs}, {"r:id", rel.id}});
    out_.end("a:graphicData");
    out_.end("a:graphic");
    out_.end("xdr:graphicFrame");
    // The format wants this element after the object in each anchor, just before the anchor
    // closes.
    out_.empty("xdr:clientData");
    out_.end(anchor);
    return {};
  }

  // The relationships a kept object names, added to this drawing's: an
  // image through the drawing's one link per image, another part as a part
  // of its own beside the drawing. The new id of each old one.
  std::expected<std::map<std::string, std::string, std::less<>>, Error> add_links(
      const model_sheet::picture::Picture& p) {
    std::map<std::string, std::string, std::less<>> ids;
    for (const core_model::chart::KeptRelationship& link : p.links) {
      if (link.external) {
        ids[link.id] = rels_.add_with_mode(link.type, link.target, TargetMode::External).id;
        continue;
      }
      // A place in the workbook has no part, yet its relationship is internal. It must be tested
      // before the next branch, which would blank its id.
      if (!link.part && is_target_link(link)) {
        ids[link.id] = rels_.add_with_mode(link.type, link.target, TargetMode::Internal).id;
        continue;
      }
      if (!link.part || link.part->content_type.empty()) {
        // Nothing to write: the element names no relationship rather than
        // keep an old id another relationship of this drawing may have.
        ids[link.id] = std::string();
        continue;
      }
      // Images go through the drawing's shared links, so two old ids of equal images can end as
      // one new id.
      if (link.type == rel_type("image")) {
        auto id = image_rel(*link.part);
        if (!id) return std::unexpected(std::move(id.error()));
        ids[link.id] = std::move(*id);
        continue;
      }
      // The count runs over all kept objects of the drawing, so their parts cannot clash: the
      // second part in drawing 1 is "drawing1_part2" with its extension.
      const std::string file = fmt::format("drawing{}_part{}.{}", number_, ++kept_parts_, extension_of(link.target));
      auto name = add_part(pkg_, "/xl/drawings/" + file, link.part->content_type, bytes_of(*link.part));
      if (!name) return std::unexpected(std::move(name.error()));
      // The bare file name is enough as target, since the part lies in the same folder as the
      // drawing.
      ids[link.id] = rels_.add_with_mode(link.type, file, TargetMode::Internal).id;
    }
    return ids;
  }

  // A kept object: its anchor as the model holds it now, its element as
  // the file had it, naming its relationships by their ids in this drawing.
  std::expected<void, Error> write_kept_object(const model_sheet::picture::Picture& p) {
    // Comes before the element is written, because the text needs the new ids.
    auto ids = add_links(p);
    if (!ids) return std::unexpected(std::move(ids.error()));
    const std::string_view anchor = anchor_start(out_, p.anchor, edit_as_text(p.edit_as));
    // For a kept object the media bytes are the XML text of the element, not an image.
    const auto b = p.media.bytes();
    const std::string_view xml(reinterpret_cast<const char*>(b.data()), b.size());
    if (ids->empty()) {
      out_.raw(xml);
    } else {
      out_.raw(with_relationship_ids(xml, *ids));
    }
    out_.empty("xdr:clientData");
    out_.end(anchor);
    return {};
  }

  std::expected<void, Error> write_picture(const model_sheet::picture::Picture& p, std::uint32_t object_id) {
    // Has to come before image_rel, which would otherwise store the object's XML as an image file.
    if (p.is_kept_object()) return write_kept_object(p);
    auto rel_id = image_rel(p.media);
    if (!rel_id) return std::unexpected(std::move(rel_id.error()));
    const std::string_view anchor = anchor_start(out_, p.anchor, edit_as_text(p.edit_as));
    out_.start("xdr:pic");
    out_.start("xdr:nvPicPr");
    const std::string id_text = std::to_string(object_id);
    const std::string shown = p.name.empty() ? fmt::format("Picture {}", p.id) : p.name;
    std::vector<fmt_ooxml::xml::Attr> names{{"id", id_text}, {"name", shown}};
    if (!p.descr.empty()) names.push_back({"descr", p.descr});
    // The picture's own links, the click before the hover as the schema
    // orders them.
    std::vector<std::pair<std::string_view, std::string>> links;
    // In a picture written from the model, the id of a link holds the element name, so the list is
    // searched for "hlinkClick" itself. The relationship id proper is made here.
    for (std::string_view element : {"hlinkClick", "hlinkHover"}) {
      const auto link = std::ranges::find(p.links, element, &core_model::chart::KeptRelationship::id);
      // A link with an empty target, or of another type than hyperlink, is left out.
      if (link == p.links.end() || !is_target_link(*link)) continue;
      const TargetMode mode = link->external ? TargetMode::External : TargetMode::Internal;
      links.emplace_back(element, rels_.add_with_mode(link->type, link->target, mode).id);
    }
    if (links.empty()) {
      out_.empty("xdr:cNvPr", names);
    } else {
      out_.start("xdr:cNvPr", names);
      // The "r" prefix is declared on the element itself because the root declares only "xdr" and
      // "a".
      for (const auto& [element, rid] : links)
        out_.empty(fmt::format("a:{}", element), {{"xmlns:r", kRelNs}, {"r:id", rid}});
      out_.end("xdr:cNvPr");
    }
    out_.start("xdr:cNvPicPr");
    out_.empty("a:picLocks", {{"noChangeAspect", "1"}});
    out_.end("xdr:cNvPicPr");
    out_.end("xdr:nvPicPr");
    out_.start("xdr:blipFill");
    if (p.transparency == 0) {
      out_.empty("a:blip", {{"xmlns:r", kRelNs}, {"r:embed", *rel_id}});
    } else {
      out_.start("a:blip", {{"xmlns:r", kRelNs}, {"r:embed", *rel_id}});
      // The format counts opacity in thousandths of a percent: a transparency of 25 gives (100 -
      // 25) * 1000 = 75000. Above 100 the amount is held at 0, so that it cannot go negative.
      const int amt = p.transparency > 100 ? 0 : (100 - p.transparency) * 1000;
      out_.empty("a:alphaModFix", {{"amt", std::to_string(amt)}});
      out_.end("a:blip");
    }
    if (!p.crop.is_none()) {
      std::vector<std::pair<std::string, std::string>> sides;
      const std::pair<std::string_view, std::int32_t> all[] = {
          {"l", p.crop.left}, {"t", p.crop.top}, {"r", p.crop.right}, {"b", p.crop.bottom}};
      for (const auto& [n, v] : all) {
        // A side left out counts as zero in the format, so only cropped sides are written: left
        // 10000 and bottom 5000 give "l" and "b" alone.
        if (v != 0) sides.emplace_back(std::string(n), std::to_string(v));
      }
      std::vector<fmt_ooxml::xml::Attr> attrs;
      for (const auto& [n, v] : sides) attrs.push_back({n, v});
      out_.empty("a:srcRect", attrs);
    }
    // Must follow the source rectangle, as the schema orders them; what the crop leaves is
    // stretched over the whole frame.
    out_.start("a:stretch");
    out_.empty("a:fillRect");
    out_.end("a:stretch");
    out_.end("xdr:blipFill");
    out_.start("xdr:spPr");
    out_.start("a:prstGeom", {{"prst", "rect"}});
    out_.empty("a:avLst");
    out_.end("a:prstGeom");
    // A picture without a line gets no line element at all, rather than one of zero width.
    if (p.line) {
      out_.start("a:ln", {{"w", std::to_string(p.line->width)}});
      out_.start("a:solidFill");
      fmt_ooxml::chart::write_color(out_, p.line->color);
      out_.end("a:solidFill");
      out_.end("a:ln");
    }
    out_.end("xdr:spPr");
    out_.end("xdr:pic");
    out_.empty("xdr:clientData");
    out_.end(anchor);
    return {};
  }

  void write_slicer(const model_sheet::slicer::Slicer& s, std::uint32_t object_id) {
    const auto* cache = wb_.slicer_cache(s.cache);
    // A slicer whose cache is not found is written as one that does not filter a table.
    const bool table = cache && cache->source.as_table();
    // Slicers carry no placement of their own here: "oneCell" is passed each time and takes effect
    // only with a two-cell anchor.
    const std::string_view anchor = anchor_start(out_, s.anchor, std::string_view("oneCell"));
    slicer::drawing_frame_xml(out_, s, table, object_id);
    out_.empty("xdr:clientData");
    out_.end(anchor);
  }

  DrawingParts& parts_;
  Package& pkg_;
  const model_sheet::Workbook& wb_;
  SheetId sheet_;
  WorkbookData data_;
  std::span<const std::size_t> in_cells_;
  XmlOut out_;
  Relationships rels_;
  std::map<std::string, std::string> image_rels_;  // media file, relationship id
  std::uint32_t number_ = 0;                       // of this drawing part
  std::uint32_t kept_parts_ = 0;                   // parts of kept objects written beside it
};

}  // namespace

// `name` tells which corner this is, "xdr:from" or "xdr:to". The four values keep the order the
// schema sets and are written as the model holds them, with nothing added.
void offset_xml(XmlOut& out, std::string_view name, const CellOffset& corner) {
  out.start(name);
  out.text_el("xdr:col", {}, std::to_string(corner.col));
  out.text_el("xdr:colOff", {}, std::to_string(corner.col_offset));
  out.text_el("xdr:row", {}, std::to_string(corner.row));
  out.text_el("xdr:rowOff", {}, std::to_string(corner.row_offset));
  out.end(name);
}

// Leaves the anchor element open and returns its name; the caller writes the object and the client
// data, then passes the name to `end`. The names are literals, so the view stays good.
std::string_view anchor_start(XmlOut& out, const ChartAnchor& anchor, std::optional<std::string_view> edit_as) {
  const auto ext = [&](std::int64_t w, std::int64_t h) {
    out.empty("xdr:ext", {{"cx", std::to_string(w)}, {"cy", std::to_string(h)}});
  };
  if (const auto* two = std::get_if<ChartAnchor::TwoCell>(&anchor.value)) {
    // Only the two-cell anchor has this attribute; for the other two `edit_as` is ignored.
    if (edit_as) {
      out.start("xdr:twoCellAnchor", {{"editAs", *edit_as}});
    } else {
      out.start("xdr:twoCellAnchor");
    }
    offset_xml(out, "xdr:from", two->from);
    offset_xml(out, "xdr:to", two->to);
    return "xdr:twoCellAnchor";
  }
  if (const auto* one = std::get_if<ChartAnchor::OneCell>(&anchor.value)) {
    out.start("xdr:oneCellAnchor");
    offset_xml(out, "xdr:from", one->from);
    ext(one->width, one->height);
    return "xdr:oneCellAnchor";
  }
  // The one alternative left after the two tests. A further kind of anchor would need a branch
  // before this line, as std::get throws on a mismatch.
  const auto& abs = std::get<ChartAnchor::Absolute>(anchor.value);
  out.start("xdr:absoluteAnchor");
  out.empty("xdr:pos", {{"x", std::to_string(abs.x)}, {"y", std::to_string(abs.y)}});
  ext(abs.width, abs.height);
  return "xdr:absoluteAnchor";
}

// Finds an image written earlier in two steps: by the address of its buffer, which is cheap, then
// by its bytes, which also catches equal images loaded into separate buffers.
std::expected<std::string, Error> DrawingParts::media_part(Package& pkg, const core_model::Media& m) {
  const void* buffer = m.data.get();
  // Media without a buffer skips the address lookup and is matched by content type and bytes
  // alone.
  if (buffer) {
    if (auto it = by_buffer_.find(std::pair{buffer, m.content_type}); it != by_buffer_.end()) return it->second.second;
  }
  const auto b = m.bytes();
  const std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
  const std::size_t hash = std::hash<std::string_view>{}(bytes);
  std::string file;
  for (auto [it, end] = by_hash_.equal_range(hash); it != end; ++it) {
    const Written& w = it->second;
    // A hash can be shared by different images, so the bytes are compared in full. The content
    // type counts too, because the file's extension and declared type come from it: equal bytes
    // under two types make two files. An entry stored without a buffer compares as empty.
    if (w.content_type == m.content_type && std::ranges::equal(w.bytes ? std::span(*w.bytes) : std::span<const std::uint8_t>(), b)) {
      file = w.file;
      break;
    }
  }
  if (file.empty()) {
    file = fmt::format("image{}.{}", ++media, model_sheet::picture::picture_extension(m.content_type));
    if (auto r = add_part(pkg, "/xl/media/" + file, m.content_type, std::string(bytes)); !r)
      return std::unexpected(std::move(r.error()));
    // Recorded only after the part is in the package, so a failed write leaves no entry. Holding
    // the buffer keeps the bytes there for later comparisons.
    by_hash_.emplace(hash, Written{m.content_type, m.data, file});
  }
  // The entry holds the buffer, so that its address names no other image
  // for the rest of the save.
  if (buffer) by_buffer_.emplace(std::pair{buffer, m.content_type}, std::pair{m.data, file});
  return file;
}

// Call it on one DrawingParts for all sheets of a save: that object carries the part numbers and
// the images already written, so names do not repeat and sheets can share media files. `in_cells`
// must be sorted.
std::expected<std::string, Error> DrawingParts::write(Package& pkg, const model_sheet::Workbook& wb, SheetId sheet,
                                                     std::span<const std::size_t> in_cells) {
  return Writer(*this, pkg, wb, sheet, in_cells).run();
}

}  // namespace fmt_xlsx::drawing
