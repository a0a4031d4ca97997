// The "hyperlinks" element of a worksheet: one "hyperlink" per link the save
// driver gave a relationship entry, a web or e-mail target through its
// relationship id, a place in the workbook as "location".
#include <algorithm>
#include <vector>

#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/write.h"

namespace fmt_xlsx::write {

void hyperlinks_xml(fmt_ooxml::xml::XmlOut& out,
                    std::span<const model_sheet::annotations::Hyperlink> links,
                    std::span<const std::optional<std::string>> ids) {
  const std::size_t n = std::min(links.size(), ids.size());
  if (n == 0) return;
  out.start("hyperlinks");
  for (std::size_t i = 0; i < n; ++i) {
    const auto& link = links[i];
    const std::string ref = a1::range_name(link.r0, link.c0, link.r1, link.c1);
    std::vector<fmt_ooxml::xml::Attr> attrs{{"ref", ref}};
    if (ids[i]) attrs.push_back({"r:id", *ids[i]});
    if (const auto* place =
            std::get_if<model_sheet::annotations::LinkTarget::Location>(&link.target))
      attrs.push_back({"location", place->location});
    if (link.display) attrs.push_back({"display", *link.display});
    if (link.tooltip) attrs.push_back({"tooltip", *link.tooltip});
    out.empty("hyperlink", attrs);
  }
  out.end("hyperlinks");
}

}  // namespace fmt_xlsx::write
