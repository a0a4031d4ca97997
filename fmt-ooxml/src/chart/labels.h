// Data labels ("c:dLbls" with per-point "c:dLbl") and markers ("c:marker")
// of chart parts.
#pragma once

#include <optional>
#include <string>

#include "chart/reading.h"
#include "core_model/chart/labels.h"
#include "core_model/chart/series.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// The 2012 chart extension namespace and the extension of a label's range
// switch.
inline constexpr std::string_view kC15Namespace = "http://schemas.microsoft.com/office/drawing/2012/chart";
inline constexpr std::string_view kShowRangeUri = "{CE6537A1-D6FC-4f65-9D91-7224C49458BB}";

// The labels of "c:dLbls"; "range" is left unset (the series reader sets it).
cm::DataLabels read_labels(const xml::El& d_lbls, ReaderNotes& notes);
// The number format of a label element's "c:numFmt"; none when linked to
// the source.
std::optional<std::string> label_number_format(const xml::El& label);
// One "c:dLbls".
void write_labels(xml::XmlOut& out, const cm::DataLabels& labels);

// The marker of "c:marker"; sizes kept within 2 to 72.
cm::Marker read_marker(const xml::El& marker);
// One "c:marker".
void write_marker(xml::XmlOut& out, const cm::Marker& marker);

}  // namespace fmt_ooxml::chart
