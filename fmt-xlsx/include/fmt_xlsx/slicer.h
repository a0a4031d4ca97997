// Slicers and slicer caches in XLSX files: the workbook's slicer cache parts,
// each worksheet's slicer parts, the worksheet and workbook extension entries
// that point at them, and the drawing frame that places a slicer on its
// sheet. A slicer and its frame are tied by name only.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/warn.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/slicer/slicer.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::slicer {

inline constexpr std::string_view kSlicerRel = "http://schemas.microsoft.com/office/2007/relationships/slicer";
inline constexpr std::string_view kSlicerCacheRel =
    "http://schemas.microsoft.com/office/2007/relationships/slicerCache";
inline constexpr std::string_view kSlicerType = "application/vnd.ms-excel.slicer+xml";
inline constexpr std::string_view kSlicerCacheType = "application/vnd.ms-excel.slicerCache+xml";
// The namespace of the slicer element inside a drawing frame's graphic data.
inline constexpr std::string_view kSlicerDrawingNs = "http://schemas.microsoft.com/office/drawing/2010/slicer";

// ---- drawing frames ------------------------------------------------------------------

// The slicer name of a drawing anchor's "AlternateContent": the first
// "Choice" child, its "graphicFrame" child, the first "graphicData" below
// that (whose "uri" must be the slicer-drawing namespace) and its "slicer"
// child's "name". Nothing when any step fails.
std::optional<std::string> drawing_slicer_name(const fmt_ooxml::xml::El& alternate_content);

// The "mc:AlternateContent" that places one slicer inside its drawing
// anchor: a graphic frame with object id `object_id` naming the slicer, and
// a plain shape for programs without slicers. `table` says whether the
// slicer's cache takes its items from a table (false for a pivot cache or a
// missing one). The "xdr:" and "a:" prefixes are the drawing root's.
void drawing_frame_xml(fmt_ooxml::xml::XmlOut& out, const model_sheet::slicer::Slicer& slicer, bool table,
                       std::uint32_t object_id);

// A slicer's frame in a drawing: the slicer's name, where it sits and its
// place in the drawing's stacking order.
struct SlicerFrame {
  std::string name;
  model_sheet::chart::ChartAnchor anchor;
  std::uint32_t z_index = 0;
  friend bool operator==(const SlicerFrame&, const SlicerFrame&) = default;
};

// The slicer frames of each worksheet, in the order the drawing reader met
// them.
using SlicerFrames = std::map<engine_formula::SheetId, std::vector<SlicerFrame>>;

// ---- reading --------------------------------------------------------------------------

// The slicer cache part a workbook relationship id names: an internal
// relationship of the slicer cache type whose target resolves.
std::optional<fmt_ooxml::PartName> resolve(const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& book,
                                           std::string_view rid);

// The names (lower-cased, A-Z only) of the slicer cache parts the ids reach
// and that parse: the defined names the workbook writer adds for them, which
// the load leaves out. Nothing is marked read.
std::set<std::string> cache_names(const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& book,
                                  std::span<const std::string> rids);

// Reads the slicer caches the ids name (installed in the order of the
// numbers ending their part names), the slicer parts of each worksheet
// (placed by the frame of the same name, ids from 1 in drawing order over
// the workbook), and installs both. What the model refuses is dropped piece
// by piece with a note: a cache on its own, then a slicer on its own. Never
// fails; every part read is added to `consumed`.
std::vector<warn::Note> load(const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& book,
                             model_sheet::Workbook& wb, std::span<const std::string> rids,
                             std::span<const tables::SheetRef> sheets, const SlicerFrames& frames,
                             std::set<fmt_ooxml::PartName>& consumed);

// ---- writing --------------------------------------------------------------------------

// The relationship ids of one worksheet's slicer parts: the part of its
// pivot slicers and the part of its table slicers.
struct SheetSlicerIds {
  std::optional<std::string> pivot;
  std::optional<std::string> table;
};

// The slicer writer state of one save: slicer parts are numbered over the
// whole workbook.
class SlicerParts {
 public:
  // One "slicerCache{k}.xml" per cache of the workbook, in its order, each
  // linked to the workbook part; the ids for the workbook's extension list
  // (pivot caches, table caches) and the names to define. `sheets` are all
  // sheets in tab order, chart sheets included: "tabId" counts them.
  [[nodiscard]] std::expected<write::BookSlicers, Error> write_caches(
      fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& book_rels, const model_sheet::Workbook& wb,
      std::span<const std::pair<engine_formula::SheetId, std::string>> sheets);

  // At most two parts for the sheet's slicers whose cache exists: its pivot
  // slicers first, then its table slicers, each linked to the worksheet.
  [[nodiscard]] std::expected<SheetSlicerIds, Error> write_sheet(fmt_ooxml::Package& pkg,
                                                                 fmt_ooxml::Relationships& sheet_rels,
                                                                 const model_sheet::Workbook& wb,
                                                                 engine_formula::SheetId sheet);

  std::uint32_t count = 0;
};

// One slicer cache part: the table column it filters, or the pivot field
// with its connected pivot tables and every item in ascending item order
// ("s" on the selected ones).
std::string cache_xml(const model_sheet::slicer::SlicerCache& cache, const model_sheet::Workbook& wb,
                      std::span<const std::pair<engine_formula::SheetId, std::string>> sheets);

// One slicer part holding these slicers; attributes at their defaults are
// left out (but "rowHeight").
std::string slicers_xml(std::span<const model_sheet::slicer::Slicer* const> slicers);

// The workbook's "extLst" naming the slicer cache parts (pivot caches
// first); nothing when there are none. "r:" is the workbook root's prefix.
void workbook_ext_xml(fmt_ooxml::xml::XmlOut& out, const write::BookSlicers& slicers);

// The worksheet's extension entries for its slicer parts (pivot first),
// inside the "extLst" the worksheet writer opens.
void sheet_ext_xml(fmt_ooxml::xml::XmlOut& out, const std::optional<std::string>& pivot,
                   const std::optional<std::string>& table);

}  // namespace fmt_xlsx::slicer
