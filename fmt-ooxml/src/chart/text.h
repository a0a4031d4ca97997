// Chart text in chart parts: titles ("c:title"), text formats ("c:txPr" and
// run properties), rich text flattened to plain text, series names and
// manual layouts ("c:layout").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chart/data.h"
#include "chart/reading.h"
#include "core_model/chart/layout.h"
#include "core_model/chart/text.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// The title of a chart or an axis from "c:title".
cm::ChartTitle read_title(const xml::El& title, ReaderNotes& notes);
// "c:title"; `vertical` turns an axis title without rotation by -90
// degrees; reference texts take their cache fresh from `data` (may be null).
void write_title(xml::XmlOut& out, const cm::ChartTitle& title, bool vertical, const ChartData* data);

// The paragraphs of a "rich" element joined by line feeds ("br" a line feed
// too).
std::string rich_text(const xml::El& rich);
// A series name or title text from "c:tx"; none when it holds none.
std::optional<cm::TextSource> read_series_text(const xml::El& tx);

// The text format of "c:txPr" (or of a "rich" element); none when it sets
// nothing.
std::optional<cm::TextFormat> read_text_format(const xml::El& tx_pr);
// Sets what a run-properties element ("a:defRPr", "a:rPr") gives.
void read_rpr(const xml::El& rpr, cm::TextFormat& format);
// One run-properties element named `name`, `leading` attributes first.
void write_rpr(xml::XmlOut& out, std::string_view name, const cm::TextFormat& format,
               std::span<const xml::Attr> leading = {});
// "c:txPr" of `format`.
void write_text_format(xml::XmlOut& out, const cm::TextFormat& format, bool vertical);
// "a:bodyPr" with the rotation, or the vertical default of -90 degrees.
void body_pr(xml::XmlOut& out, std::optional<std::int32_t> rotation, bool vertical);

// The edge-mode manual layout of "c:layout"; none for any other mode.
std::optional<cm::ManualLayout> read_layout(const xml::El& layout);
// "c:layout", empty without a layout; `inner` targets the inner plot area.
void write_layout(xml::XmlOut& out, const std::optional<cm::ManualLayout>& layout, bool inner);

}  // namespace fmt_ooxml::chart
