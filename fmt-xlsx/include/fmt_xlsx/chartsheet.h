// Chart sheet parts: the drawing a chart sheet part points at, read like a
// worksheet's drawing, and the chart sheet part written for a save.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/sheet_reader.h"

namespace fmt_xlsx::chartsheet {

// The drawing part of chart sheet part `part`: the target of its `drawing`
// element's relationship when that is an internal drawing relationship
// whose target resolves. None for a missing part, no usable reference or a
// target outside the package (the caller warns that the sheet has no
// chart). Fails only when the part is not well-formed XML.
[[nodiscard]] std::expected<std::optional<fmt_ooxml::PartName>, Error> drawing_of(const fmt_ooxml::Package& pkg,
                                                                                 const fmt_ooxml::PartName& part);

// The elements of a chart sheet part the program keeps as read (header and
// footer texts with the pictures they place, a background picture), with
// the part's root tag, whose namespace declarations they may rely on. None
// when the part is not well formed (drawing_of reports that).
struct KeptElements {
  std::string root_tag;
  std::vector<RawSubtree> elements;
};
KeptElements kept_elements(std::string_view part);

// The chart sheet part: its view (selected when `selected`), fixed margins,
// landscape page and, with `drawing_rid`, the drawing element naming it;
// `kept` (local name, text) go where the format places them.
std::string chartsheet_xml(bool selected, std::optional<std::string_view> drawing_rid,
                           std::span<const std::pair<std::string, std::string>> kept = {});

}  // namespace fmt_xlsx::chartsheet
