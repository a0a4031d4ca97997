// Drawings in XLSX files: the drawing part of a worksheet or chart sheet
// read into the sheet's charts and pictures (with the slicer frames and
// pivot-chart sources later steps of the load need), pivot charts bound to
// their pivot tables once those exist, and one sheet's drawing written back
// with its chart and media parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_model/media.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::drawing {

using engine_formula::SheetId;
using model_sheet::chart::CellOffset;
using model_sheet::chart::ChartAnchor;
using model_sheet::chart::DrawingKind;

// The anchors one drawing part may hold; later ones are dropped as
// "drawing objects", so a few megabytes of anchors cannot become millions
// of chart copies.
inline constexpr std::size_t kMaxAnchors = 100'000;

using slicer::SlicerFrame;

// A chart of a drawing whose chart part names a pivot table: the chart's id
// and the source name as the part gives it (a workbook prefix removed).
struct PivotSource {
  std::uint32_t chart = 0;
  std::string name;
  friend bool operator==(const PivotSource&, const PivotSource&) = default;
};

// What the drawings of one load share: each image part read once (every
// picture of it shares the bytes) and each chart part read once (later
// frames take a copy), under one budget of chart cache entries.
class LoadState {
 public:
  LoadState();
  ~LoadState();
  LoadState(const LoadState&) = delete;
  LoadState& operator=(const LoadState&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The first child element `child` of `e` read as an integer
// (xml::parse_i64); 0 without one or when its text is no integer.
std::int64_t int_(const fmt_ooxml::xml::El& e, std::string_view child);

// The anchor of one child of a drawing's root: none for an element that is
// no anchor, or an anchor without a corner it needs. Corners are held on
// the grid (a column above 2^32 - 1 reads as 0, negatives as 0, at most
// 16,383 and 1,048,575), offsets and sizes at least 0.
std::optional<ChartAnchor> read_anchor(const fmt_ooxml::xml::El& anchor);

// Reads drawing part `part` of sheet `sheet` into that sheet's charts and
// pictures (both lists replaced), appending its slicer frames and its pivot
// sources to the caller's lists and every part it reads to `consumed`. The
// notes come without the "sheet" parameter, which the caller adds. Fails
// when the drawing or one of its chart parts is not well-formed XML.
[[nodiscard]] std::expected<std::vector<warn::Note>, Error> load(
    const fmt_ooxml::Package& pkg, model_sheet::Workbook& wb, engine_formula::SheetId sheet,
    const fmt_ooxml::PartName& part, std::set<fmt_ooxml::PartName>& consumed, std::vector<SlicerFrame>& slicer_frames,
    std::vector<PivotSource>& pivot_sources, LoadState& state);

// The pivot-source name of a chart part's text: the root's `pivotSource`
// `name`, trimmed, with a leading "[workbook]" part removed; none without
// one or when nothing is left.
std::optional<std::string> pivot_source_of(std::string_view chart_part);

// Points each chart of `sources` at the pivot table its name gives ("Sheet
// 1!Name", "'It''s'!Name" split at the last "!", or a bare name over every
// sheet; names compared ignoring ASCII case), then rebuilds every pivot
// chart from its table. A source that finds no table or chart gives
// "xlsx.pivotChart.unbound"; the notes come without "sheet".
std::vector<warn::Note> bind_pivot_charts(model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                                          const std::vector<PivotSource>& sources);

// The numbering of one save: drawing, chart and media parts, each counted
// over the whole workbook from 1 (pictures and chart picture fills share
// the media count). Each distinct image (its type and bytes) is written
// once, however many pictures and fills show it on however many sheets.
struct DrawingParts {
  std::uint32_t drawings = 0;
  std::uint32_t charts = 0;
  std::uint32_t media = 0;

  // The file name under /xl/media of the image's part, the part added on
  // the image's first use.
  [[nodiscard]] std::expected<std::string, Error> media_part(fmt_ooxml::Package& pkg, const core_model::Media& m);

  // Writes the drawing of `sheet` (its charts, pictures and slicers in
  // chart::stacking_order) with the chart and media parts behind them into `pkg`;
  // object ids count up from 2 in that order; gives
  // the target of the drawing relationship the sheet part adds,
  // "../drawings/drawing{n}.xml".
  // Pictures whose indexes are in `in_cells` (ascending) are left out: the
  // cells they are the values of hold them.
  [[nodiscard]] std::expected<std::string, Error> write(fmt_ooxml::Package& pkg, const model_sheet::Workbook& wb,
                                                        engine_formula::SheetId sheet,
                                                        std::span<const std::size_t> in_cells = {});

 private:
  struct Written {
    std::string content_type;
    core_model::MediaBytes bytes;
    std::string file;
  };
  // By a hash of the bytes, each entry compared in full before it serves;
  // and by the shared buffer, so that pictures sharing their bytes (all of
  // one image in a file read) are hashed once.
  std::unordered_multimap<std::size_t, Written> by_hash_;
  std::map<std::pair<const void*, std::string>, std::pair<core_model::MediaBytes, std::string>> by_buffer_;
};

// Opens an anchor element (with `edit_as` on a two-cell anchor when given)
// and writes its position children; gives the element's name, which the
// caller closes after the object and `xdr:clientData`.
std::string_view anchor_start(fmt_ooxml::xml::XmlOut& out, const ChartAnchor& anchor,
                              std::optional<std::string_view> edit_as);
// One anchor corner: `name` holding col, colOff, row and rowOff.
void offset_xml(fmt_ooxml::xml::XmlOut& out, std::string_view name, const CellOffset& corner);

}  // namespace fmt_xlsx::drawing
