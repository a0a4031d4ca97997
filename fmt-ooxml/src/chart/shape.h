// Shape properties of chart elements: colours (with their modifiers as one
// tint), the simple fill and line of series, points, markers and axes, and
// the full shape format of the chart and plot areas with their picture
// fills, read from the element tree and written with XmlOut.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_model/chart/fill.h"
#include "core_model/chart/line.h"
#include "core_model/color.h"
#include "core_model/media.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// The first colour of `holder`'s children ("a:solidFill", "a:gs", "fgClr"
// and the like hold one); colour elements that give nothing are passed over.
// RGB sources have their tint baked in; a scheme colour keeps it.
std::optional<core_model::Color> read_color(const xml::El& holder);
// The tint of a colour element's modifiers, in [-1, 1], five decimals.
double color_of(const xml::El& color_element);
// One colour element.
void write_color(xml::XmlOut& out, const core_model::Color& c);

// The simple fill among `parent`'s children: unset, none or solid.
std::optional<cm::Fill> read_fill(const xml::El& parent);

struct SimpleShape {
  std::optional<cm::Fill> fill;
  std::optional<cm::LineFormat> line;
  friend bool operator==(const SimpleShape&, const SimpleShape&) = default;
};

// The fill and line of a "c:spPr" element.
SimpleShape read_sp(const xml::El& sp_pr);
// The line of an "a:ln" element.
cm::LineFormat read_line(const xml::El& ln);
// "c:spPr" when the fill or the line is set.
void write_sp(xml::XmlOut& out, const std::optional<cm::Fill>& fill, const std::optional<cm::LineFormat>& line);
// One "a:ln".
void write_line(xml::XmlOut& out, const cm::LineFormat& line);

// The full shape format of a chart or plot area's "c:spPr"; a picture fill
// appends (slot, relationship id) to `pending` and holds empty media.
cm::ShapeFormat read_shape(const xml::El& sp_pr, PictureSlot slot, std::vector<PendingPicture>& pending);
// "c:spPr" unless the format is empty; `relationship_id` names the stored
// image of a picture fill (without it, or without bytes, no fill).
void write_shape(xml::XmlOut& out, const cm::ShapeFormat& shape, std::optional<std::string_view> relationship_id);

}  // namespace fmt_ooxml::chart
