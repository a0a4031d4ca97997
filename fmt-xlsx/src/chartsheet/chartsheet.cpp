// Chart sheet parts: finding the drawing of one, and writing one.
#include "fmt_xlsx/chartsheet.h"

#include <utility>

#include "codec/xml.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_ooxml/xml.h"

namespace fmt_xlsx::chartsheet {

namespace {

constexpr std::string_view kDrawingRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

}  // namespace

std::expected<std::optional<fmt_ooxml::PartName>, Error> drawing_of(const fmt_ooxml::Package& pkg,
                                                                   const fmt_ooxml::PartName& part) {
  const auto* bytes = pkg.part(part);
  if (!bytes) return std::nullopt;
  auto root = fmt_ooxml::xml::parse(bytes->data, part.str());
  if (!root) {
    auto& e = root.error();
    if (auto* x = std::get_if<fmt_ooxml::error::Xml>(&e)) return std::unexpected(Error(Error::Xml{x->part, x->message}));
    if (auto* m = std::get_if<fmt_ooxml::error::Malformed>(&e))
      return std::unexpected(Error(Error::Malformed{m->part, m->detail}));
    return std::unexpected(Error(Error::Package{std::move(e)}));
  }
  const fmt_ooxml::xml::El* drawing = root->child("drawing");
  const auto rid = drawing ? drawing->attr("id") : std::nullopt;
  if (!rid) return std::nullopt;
  const fmt_ooxml::Relationships* rels = pkg.relationships(part);
  const fmt_ooxml::Relationship* rel = rels ? rels->get(*rid) : nullptr;
  if (!rel || rel->external || rel->rel_type != kDrawingRel) return std::nullopt;
  // A target outside the package is a chart sheet without its chart, as
  // every other unusable reference is, not the end of the load.
  auto target = part.resolve(rel->target);
  if (!target) return std::nullopt;
  return std::optional<fmt_ooxml::PartName>(std::move(*target));
}

KeptElements kept_elements(std::string_view part) {
  namespace cx = codec::xml;
  KeptElements out;
  cx::Tokenizer tok(part);
  for (;;) {
    auto ev = tok.next();
    if (!ev) return {};
    if (ev->kind == cx::EventKind::Eof) return out;
    const bool start = ev->kind == cx::EventKind::Start;
    if (!start && ev->kind != cx::EventKind::Empty) continue;
    const std::size_t depth = tok.depth() - (start ? 1 : 0);
    if (depth == 0) {
      out.root_tag = std::string(ev->raw);
      continue;
    }
    const std::string_view local = cx::local_name(ev->name);
    std::string_view element = ev->raw;
    if (start) {
      auto sub = tok.skip_element();
      if (!sub) return {};
      element = sub->outer;
    }
    if (depth != 1) continue;
    if (local == "headerFooter" || local == "legacyDrawingHF" || local == "drawingHF" || local == "picture")
      out.elements.push_back(RawSubtree{std::string(local), std::make_shared<const std::string>(element)});
  }
}

std::string chartsheet_xml(bool selected, std::optional<std::string_view> drawing_rid,
                           std::span<const std::pair<std::string, std::string>> kept) {
  const auto write_kept = [&](fmt_ooxml::xml::XmlOut& out, std::string_view name) {
    for (const auto& [element, text] : kept)
      if (element == name) out.raw(text);
  };
  fmt_ooxml::xml::XmlOut out;
  out.start("chartsheet", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                           {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
  out.empty("sheetPr");
  out.start("sheetViews");
  if (selected) {
    out.empty("sheetView", {{"tabSelected", "1"}, {"zoomToFit", "1"}, {"workbookViewId", "0"}});
  } else {
    out.empty("sheetView", {{"zoomToFit", "1"}, {"workbookViewId", "0"}});
  }
  out.end("sheetViews");
  out.empty("pageMargins", {{"left", "0.7"},
                            {"right", "0.7"},
                            {"top", "0.75"},
                            {"bottom", "0.75"},
                            {"header", "0.3"},
                            {"footer", "0.3"}});
  out.empty("pageSetup", {{"orientation", "landscape"}});
  write_kept(out, "headerFooter");
  if (drawing_rid) out.empty("drawing", {{"r:id", *drawing_rid}});
  for (const std::string_view name : {"legacyDrawingHF", "drawingHF", "picture"}) write_kept(out, name);
  out.end("chartsheet");
  return std::move(out).finish();
}

}  // namespace fmt_xlsx::chartsheet
