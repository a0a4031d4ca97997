// fmt_ooxml::chart colours for other DrawingML parts: the colour of a fill
// element and one colour element written, as the chart parts read and write
// them (a picture's outline in a drawing part uses the same forms).
#pragma once

#include <optional>

#include "core_model/color.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

// The first colour among `holder`'s children (an "a:solidFill" holds one);
// colour elements that give nothing are passed over. RGB sources have their
// tint baked in; a scheme colour keeps it.
std::optional<core_model::Color> read_color(const xml::El& holder);
// One colour element ("a:srgbClr" or "a:schemeClr" with its modifiers).
void write_color(xml::XmlOut& out, const core_model::Color& c);

}  // namespace fmt_ooxml::chart
