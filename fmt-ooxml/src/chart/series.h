// One series of a plot group ("c:ser") read into Series and written back,
// with its data points, trendline, error bars and the 2012 label-range
// extension.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "chart/data.h"
#include "chart/reading.h"
#include "core_model/chart/kind.h"
#include "core_model/chart/series.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

inline constexpr std::string_view kLabelRangeUri = "{02D57815-91ED-43cb-92C2-25804820EDAC}";

// A series of a group of kind `group`; "kind" unset, "axis" primary. At
// most one trendline (the first usable) and two error-bar sets are kept.
cm::Series read_series(const xml::El& ser, const cm::ChartKind& group, ReaderNotes& notes);

// One plot group as the series writer sees it: its kind and the positions
// of its series in the chart's list, in writing order (each valid).
struct SeriesGroup {
  const cm::ChartKind& kind;
  std::span<const std::size_t> indices;
};

// One "c:ser" per index of `group`; series without categories take
// `shared_categories`. `data` may be null (nothing resolves).
void write_series(xml::XmlOut& out, std::span<const cm::Series> series,
                  const std::optional<cm::DataRef>& shared_categories, const SeriesGroup& group, const ChartData* data);

}  // namespace fmt_ooxml::chart
