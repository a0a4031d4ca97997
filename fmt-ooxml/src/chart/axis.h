// One axis element of a chart part ("c:catAx", "c:valAx", "c:dateAx") read
// into chart::Axis, and one axis written back in the fixed child order the
// format asks for.
#pragma once

#include <optional>
#include <string_view>

#include "chart/data.h"
#include "chart/reading.h"
#include "core_model/chart/axes.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// What the plot-area writer decides for one axis: its element name, its id
// and the id of the axis it crosses, its position ("l", "b", "t", "r"), the
// optional "c:crossBetween" value, and whether it runs vertically.
struct AxisSpec {
  std::string_view name;
  std::string_view id;
  std::string_view crossing_id;
  std::string_view position;
  std::optional<std::string_view> cross_between;
  bool vertical = false;
};

// The axis of one axis element; a vertical axis drops a title rotation of
// exactly -90 degrees (the writer's default for it). A "c:dateAx" gives a
// date axis with its time units.
cm::Axis read_axis(const xml::El& axis, ReaderNotes& notes);
// One axis element; `data` resolves a title that refers to a cell (may be
// null). A "c:dateAx" is written with the axis's time units and units.
void write_axis(xml::XmlOut& out, const cm::Axis& axis, const AxisSpec& spec, const ChartData* data);

}  // namespace fmt_ooxml::chart
