// Response: one reply kind under {"ok":…}, written as an object that opens
// with its "type" tag and then has the kind's members in a fixed order.
// Only the kinds that handlers give so far are here; each area adds its own.
// The members marked apart() are written in their family's unit beside
// dispatch.cpp (reply_*.cpp), so that no unit writes every reply at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app_common/undo/host.h"
#include "calc_core/dispatch/reader_warning.h"
#include "calc_core/document/document.h"
#include "calc_core/document/feature_views.h"
#include "calc_core/document/pivot_queries.h"
#include "calc_core/document/sheet_id_json.h"
#include "calc_core/document/text_files.h"
#include "calc_core/tools/datatools.h"
#include "codec/json/record.h"
#include "codec/json/tagged.h"
#include "core_model/chart/chart.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"
#include "model_sheet/picture/media_table.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/workbook/object_kinds.h"

namespace calc_core::dispatch {

using Envelope = app_common::Envelope<CalcPatch>;

namespace reply {

using codec::json::members;
using codec::json::required;

// "apply", "undo" and "redo".
struct Patch {
  Envelope envelope;
  static constexpr auto json = members("Patch", required("envelope", &Patch::envelope).apart());
};
struct Snapshot {
  RegionSnapshot snapshot;
  static constexpr auto json = members("Snapshot", required("snapshot", &Snapshot::snapshot).apart());
};
struct Info {
  WorkbookInfo info;
  static constexpr auto json = members("Info", required("info", &Info::info).apart());
};
// "documentState" and "markSaved"; `name` null when the document has none.
struct DocumentState {
  bool dirty = false;
  app_common::Revision revision = 0;
  std::optional<std::string> name;
  static constexpr auto json =
      members("DocumentState", required("dirty", &DocumentState::dirty),
              required("revision", &DocumentState::revision), required("name", &DocumentState::name));
};
// "saveSnapshotJson": the snapshot's JSON text, carried as one JSON string.
struct SnapshotJson {
  std::string text;
  static constexpr auto json = members("SnapshotJson", required("json", &SnapshotJson::text));
};
// "recoverySnapshot": the snapshot text with the host's revision, its dirty
// flag and the document's name (null when it has none).
struct RecoverySnapshot {
  std::string text;
  app_common::Revision revision = 0;
  bool dirty = false;
  std::optional<std::string> name;
  static constexpr auto json =
      members("RecoverySnapshot", required("json", &RecoverySnapshot::text),
              required("revision", &RecoverySnapshot::revision), required("dirty", &RecoverySnapshot::dirty),
              required("name", &RecoverySnapshot::name));
};
// "openXlsx" and "openText": the new document's info, the load warnings and
// the envelope of the replacement (kept apart, it is the largest payload).
struct Opened {
  WorkbookInfo info;
  std::vector<ReaderWarning> warnings;
  std::unique_ptr<Envelope> envelope;
  static constexpr auto json = members("Opened", required("info", &Opened::info).apart(),
                                       required("warnings", &Opened::warnings),
                                       required("envelope", &Opened::envelope).apart());
};
// "saveXlsx" and "saveCsv": the file's bytes in base64 and a file name;
// for XLSX, what the file holds otherwise than the program (sheets saved
// under other names), left out when nothing.
struct Saved {
  std::string bytes_base64;
  std::string suggested_name;
  std::vector<ReaderWarning> warnings;
  static constexpr auto json = members("Saved", required("bytesBase64", &Saved::bytes_base64),
                                       required("suggestedName", &Saved::suggested_name),
                                       codec::json::defaulted("warnings", &Saved::warnings).skip_if_empty());
};
struct Found {
  std::vector<FoundCell> cells;
  static constexpr auto json = members("Found", required("cells", &Found::cells).apart());
};
// `color`: "#RRGGBB", left out when the format chose none.
struct Formatted {
  std::string text;
  std::optional<std::string> color;
  static constexpr auto json = members("Formatted", required("text", &Formatted::text),
                                       codec::json::optional("color", &Formatted::color).skip_if_empty());
};
// [row, col] of the last used cell; null for an empty sheet.
struct UsedRange {
  std::optional<std::array<std::uint32_t, 2>> last;
  static constexpr auto json = members("UsedRange", required("last", &UsedRange::last));
};
// "filterValues" and "tableFilterValues".
struct FilterValues {
  std::vector<model_sheet::FilterValue> values;
  static constexpr auto json = members("FilterValues", required("values", &FilterValues::values).apart());
};
// "widestTexts": per column, the texts likeliest to be its widest.
struct WidestTexts {
  std::vector<ColumnTexts> columns;
  static constexpr auto json = members("WidestTexts", required("columns", &WidestTexts::columns));
};
// The colours and icons along one line of a range.
struct LineColors {
  model_sheet::LineColors colors;
  static constexpr auto json = members("LineColors", required("colors", &LineColors::colors).apart());
};
struct Charts {
  std::vector<model_sheet::ChartObject> charts;
  static constexpr auto json = members("Charts", required("charts", &Charts::charts).apart());
};
// "chartData" and "previewChartData": the resolved series, and "extras"
// only when a series has error amounts or label texts.
struct ChartData {
  core_model::chart::ResolvedChart data;
  std::vector<model_sheet::chart::SeriesExtras> extras;
  static constexpr auto json =
      members("ChartData", required("data", &ChartData::data).apart(),
              codec::json::defaulted("extras", &ChartData::extras).apart().skip_if_empty());
};
// "recommendedChart": the proposed chart, null when there is none.
struct RecommendedChart {
  std::optional<core_model::chart::Chart> chart;
  static constexpr auto json =
      members("RecommendedChart", codec::json::optional("chart", &RecommendedChart::chart).apart());
};
struct Sparklines {
  std::vector<SparklineGroupView> groups;
  static constexpr auto json = members("Sparklines", required("groups", &Sparklines::groups).apart());
};
// "pictures": the sheet's pictures, each naming its image by the id of an
// entry of `media`, where each distinct image is listed once (with its
// bytes unless they are too large for the reply: those the page fetches
// apart, "pictureMedia"). Equal images have equal ids in every reply.
struct Pictures {
  std::vector<model_sheet::picture::NamedPicture> pictures;
  std::vector<model_sheet::picture::MediaEntry> media;
  static constexpr auto json = members("Pictures", required("pictures", &Pictures::pictures).apart(),
                                       required("media", &Pictures::media).apart());
};
// "pictureMedia": one picture's image, whole.
struct PictureMedia {
  core_model::Media media;
  static constexpr auto json = members("PictureMedia", required("media", &PictureMedia::media).apart());
};
// The comment threads of one sheet.
using SheetThreads = calc_core::SheetThreads;
// "cellAnnotations": the notes, threads and links of a range.
struct Annotations {
  CellAnnotations annotations;
  static constexpr auto json = members("Annotations", required("annotations", &Annotations::annotations));
};
struct Comments {
  std::vector<SheetThreads> sheets;
  static constexpr auto json = members("Comments", required("sheets", &Comments::sheets).apart());
};
// The pivot table under a cell, or null.
struct PivotAt {
  std::optional<calc_core::PivotAtInfo> pivot;
  static constexpr auto json = members("PivotAt", required("pivot", &PivotAt::pivot));
};
// "pivotInfo": the field list of one pivot table.
struct PivotInfo {
  calc_core::PivotInfo info;
  static constexpr auto json = members("PivotInfo", required("info", &PivotInfo::info).apart());
};
// "pivotItems": the items of one field in its display order.
struct PivotItems {
  std::vector<calc_core::PivotItemInfo> items;
  static constexpr auto json = members("PivotItems", required("items", &PivotItems::items).apart());
};

// "recommendPivots": the proposed layouts, best first.
struct PivotRecommendations {
  std::vector<calc_core::PivotRecommendation> items;
  static constexpr auto json =
      members("PivotRecommendations", required("items", &PivotRecommendations::items).apart());
};

// The Name Manager's rows, in the workbook's name order.
struct Names {
  std::vector<calc_core::names::NameRow> names;
  static constexpr auto json = members("Names", required("names", &Names::names));
};
// The name that covers exactly the asked rectangle; null when none does.
struct NameAt {
  std::optional<std::string> name;
  static constexpr auto json = members("NameAt", required("name", &NameAt::name));
};

// The ranges of "precedents" and the cells of "dependents".
struct Trace {
  std::vector<SheetRect> refs;
  static constexpr auto json = members("Trace", required("refs", &Trace::refs));
};
// The cells the error checks flag.
struct ErrorChecks {
  std::vector<audit::ErrorIssue> issues;
  static constexpr auto json = members("ErrorChecks", required("issues", &ErrorChecks::issues));
};

// The watch window's rows, one per asked cell.
struct Watch {
  std::vector<audit::WatchItem> items;
  static constexpr auto json = members("Watch", required("items", &Watch::items));
};

// The steps of Evaluate Formula.
struct EvaluationReply {
  audit::Evaluation evaluation;
  static constexpr auto json = members("EvaluationReply", required("evaluation", &EvaluationReply::evaluation));
};

// The rectangles Go To Special selects.
struct Areas {
  std::vector<Rect> areas;
  static constexpr auto json = members("Areas", required("areas", &Areas::areas));
};

// "goalSeek": the outcome of the search.
struct GoalSeek {
  GoalSeekResult result;
  static constexpr auto json = members("GoalSeek", required("result", &GoalSeek::result));
};

// The text the farthest filled cell would show; null when it shows none.
struct FillPreview {
  std::optional<std::string> text;
  static constexpr auto json = members("FillPreview", required("text", &FillPreview::text));
};

// "validateInput": the verdict on the typed text.
struct Validation {
  model_sheet::ValidationResult result;
  static constexpr auto json = members("Validation", required("result", &Validation::result));
};
// "listValues": the drop-down texts of the cell, in list order.
struct ListValues {
  std::vector<std::string> values;
  static constexpr auto json = members("ListValues", required("values", &ListValues::values));
};
// "invalidCells": one-cell rectangles, by row then column.
struct InvalidCells {
  std::vector<Rect> cells;
  static constexpr auto json = members("InvalidCells", required("cells", &InvalidCells::cells));
};
// "sheetRules": the sheet's conditional formats and validations as stored.
struct SheetRules {
  std::vector<model_sheet::CfRule> rules;
  std::vector<model_sheet::DataValidation> validations;
  static constexpr auto json = members("SheetRules", required("rules", &SheetRules::rules).apart(),
                                       required("validations", &SheetRules::validations).apart());
};

// "decodeText": the text with its encoding, separator and decimal mark.
struct Decoded {
  DecodedText decoded;
  static constexpr auto json = members("Decoded", required("decoded", &Decoded::decoded));
};
// "splitPreview": the first records, each a list of field texts; per
// column the day-month order its dates will be read in (null: none, or the
// column's own format decides), and the columns whose dates contradict each
// other and will stay text.
struct Preview {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::optional<model_sheet::textio::DateOrder>> date_orders;
  std::vector<std::uint32_t> date_conflicts;
  static constexpr auto json = members("Preview", required("rows", &Preview::rows),
                                       required("dateOrders", &Preview::date_orders),
                                       required("dateConflicts", &Preview::date_conflicts));
};

}  // namespace reply

using ResponseVariant =
    std::variant<reply::Patch, reply::Snapshot, reply::Info, reply::DocumentState, reply::Found, reply::Formatted,
                 reply::UsedRange, reply::FilterValues, reply::Charts, reply::ChartData, reply::RecommendedChart, reply::Sparklines, reply::Pictures, reply::PictureMedia,
                 reply::Comments, reply::Annotations, reply::PivotAt, reply::PivotInfo, reply::PivotItems, reply::PivotRecommendations, reply::FillPreview, reply::SnapshotJson, reply::RecoverySnapshot,
                 reply::Opened, reply::Saved, reply::LineColors, reply::Decoded, reply::Preview, reply::Names,
                 reply::NameAt, reply::Trace, reply::ErrorChecks, reply::Watch, reply::Areas,
                 reply::EvaluationReply, reply::GoalSeek, reply::Validation, reply::ListValues,
                 reply::InvalidCells, reply::SheetRules, reply::WidestTexts>;

// Moved and destroyed in response.cpp alone: every unit that makes a reply
// would otherwise instantiate these for every kind. (A reply is never
// copied: "opened" owns its envelope.)
struct Response : ResponseVariant {
  using ResponseVariant::ResponseVariant;
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  static constexpr auto json = codec::json::tagged<Response>(
      "Response", "type", codec::json::alt<reply::Patch>("patch"), codec::json::alt<reply::Snapshot>("snapshot"),
      codec::json::alt<reply::Info>("info"), codec::json::alt<reply::DocumentState>("documentState"),
      codec::json::alt<reply::Found>("found"), codec::json::alt<reply::Formatted>("formatted"),
      codec::json::alt<reply::UsedRange>("usedRange"), codec::json::alt<reply::FilterValues>("filterValues"),
      codec::json::alt<reply::Charts>("charts"), codec::json::alt<reply::ChartData>("chartData"),
      codec::json::alt<reply::RecommendedChart>("recommendedChart"), codec::json::alt<reply::Sparklines>("sparklines"),
      codec::json::alt<reply::Pictures>("pictures"), codec::json::alt<reply::PictureMedia>("pictureMedia"),
      codec::json::alt<reply::Comments>("comments"),
      codec::json::alt<reply::Annotations>("annotations"),
      codec::json::alt<reply::PivotAt>("pivotAt"), codec::json::alt<reply::PivotInfo>("pivotInfo"),
      codec::json::alt<reply::PivotItems>("pivotItems"),
      codec::json::alt<reply::PivotRecommendations>("pivotRecommendations"),
      codec::json::alt<reply::FillPreview>("fillPreview"),
      codec::json::alt<reply::SnapshotJson>("snapshotJson"), codec::json::alt<reply::RecoverySnapshot>("recoverySnapshot"),
      codec::json::alt<reply::Opened>("opened"), codec::json::alt<reply::Saved>("saved"),
      codec::json::alt<reply::LineColors>("lineColors"), codec::json::alt<reply::Decoded>("decoded"),
      codec::json::alt<reply::Preview>("preview"), codec::json::alt<reply::Names>("names"),
      codec::json::alt<reply::NameAt>("nameAt"), codec::json::alt<reply::Trace>("trace"),
      codec::json::alt<reply::ErrorChecks>("errorChecks"), codec::json::alt<reply::Watch>("watch"),
      codec::json::alt<reply::Areas>("areas"), codec::json::alt<reply::EvaluationReply>("evaluation"),
      codec::json::alt<reply::GoalSeek>("goalSeek"), codec::json::alt<reply::Validation>("validation"),
      codec::json::alt<reply::ListValues>("listValues"), codec::json::alt<reply::InvalidCells>("invalidCells"),
      codec::json::alt<reply::SheetRules>("sheetRules"), codec::json::alt<reply::WidestTexts>("widestTexts"));
};

}  // namespace calc_core::dispatch
