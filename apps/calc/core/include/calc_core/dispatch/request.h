// Request: one question or edit the front end sends through the document
// protocol, one of 50 kinds in a fixed order, each holding its members as
// typed fields. Members whose types belong to areas not built yet are held as
// opaque JSON values until those areas give them types. read_request reads
// one whole request text: syntax and kind first (failures carry their
// position), then the kind's members (failures carry none).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "calc_core/command/command.h"
#include "calc_core/command/paste.h"
#include "calc_core/command/rect.h"
#include "calc_core/document/queries.h"
#include "calc_core/document/sheet_id_json.h"
#include "calc_core/tools/audit.h"
#include "calc_core/tools/go_to.h"
#include "codec/json/error.h"
#include "codec/json/record.h"
#include "codec/json/value.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/textio/options.h"

namespace calc_core::dispatch {

using engine_formula::SheetId;
using Json = codec::json::Value;

// The 52 kinds in their fixed order: the wire name and the type name. The
// enum, the name table and the variant are made from this one list.
#define CALC_REQUEST_KINDS(X) \
  X(apply, Apply)\
  X(undo, Undo)\
  X(redo, Redo)\
  X(snapshot, Snapshot)\
  X(info, Info)\
  X(newDocument, NewDocument)\
  X(loadSnapshotJson, LoadSnapshotJson)\
  X(saveSnapshotJson, SaveSnapshotJson)\
  X(openXlsx, OpenXlsx)\
  X(saveXlsx, SaveXlsx)\
  X(markSaved, MarkSaved)\
  X(recoverySnapshot, RecoverySnapshot)\
  X(restoreRecovery, RestoreRecovery)\
  X(documentState, DocumentState)\
  X(findCells, FindCells)\
  X(formatPreview, FormatPreview)\
  X(usedRange, UsedRange)\
  X(filterValues, FilterValues)\
  X(validateInput, ValidateInput)\
  X(listValues, ListValues)\
  X(invalidCells, InvalidCells)\
  X(lineColors, LineColors)\
  X(sheetRules, SheetRules)\
  X(sheetCharts, SheetCharts)\
  X(sheetSparklines, SheetSparklines)\
  X(chartData, ChartData)\
  X(previewChartData, PreviewChartData)\
  X(recommendedChart, RecommendedChart)\
  X(names, Names)\
  X(nameAt, NameAt)\
  X(precedents, Precedents)\
  X(dependents, Dependents)\
  X(errorChecks, ErrorChecks)\
  X(evaluateFormula, EvaluateFormula)\
  X(watchCells, WatchCells)\
  X(cellAnnotations, CellAnnotations)\
  X(allComments, AllComments)\
  X(pivotInfo, PivotInfo)\
  X(pivotAt, PivotAt)\
  X(pivotItems, PivotItems)\
  X(recommendPivots, RecommendPivots)\
  X(tableFilterValues, TableFilterValues)\
  X(goalSeek, GoalSeek)\
  X(decodeText, DecodeText)\
  X(splitPreview, SplitPreview)\
  X(openText, OpenText)\
  X(saveCsv, SaveCsv)\
  X(sheetPictures, SheetPictures)\
  X(pictureMedia, PictureMedia)\
  X(goToSpecial, GoToSpecial)\
  X(fillPreview, FillPreview)\
  X(widestTexts, WidestTexts)

enum class RequestKind : std::uint8_t {
#define CALC_REQUEST_ENUM(wire, type) type,
  CALC_REQUEST_KINDS(CALC_REQUEST_ENUM)
#undef CALC_REQUEST_ENUM
};

inline constexpr std::size_t kRequestKindCount = 52;

// The wire names ("apply", "undo", ...) in kind order.
inline constexpr std::array<std::string_view, kRequestKindCount> kRequestNames = {
#define CALC_REQUEST_NAME(wire, type) #wire,
    CALC_REQUEST_KINDS(CALC_REQUEST_NAME)
#undef CALC_REQUEST_NAME
};

[[nodiscard]] constexpr std::string_view request_name(RequestKind kind) noexcept {
  return kRequestNames[static_cast<std::size_t>(kind)];
}

namespace request {

using codec::json::defaulted;
using codec::json::members;
using codec::json::optional;
using codec::json::required;

// Kinds without members.
struct Undo {};
struct Redo {};
struct Info {};
struct NewDocument {};
struct SaveSnapshotJson {};
struct RecoverySnapshot {};
struct DocumentState {};

// ---- edits and document state -------------------------------------------------
// `follows`: the revision of the edit this one finishes (the page's column
// widening after a pivot command); while that edit is still the newest, one
// undo reverts both.
struct Apply {
  CalcCommand command;
  std::optional<std::uint64_t> follows;
  static constexpr auto json =
      members("Apply", required("command", &Apply::command), optional("follows", &Apply::follows));
};
// A sheet and a rectangle, inclusive and 0-based.
struct Snapshot {
  SheetId sheet;
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  static constexpr auto json =
      members("Snapshot", required("sheet", &Snapshot::sheet), required("r0", &Snapshot::r0),
              required("c0", &Snapshot::c0), required("r1", &Snapshot::r1), required("c1", &Snapshot::c1));
};
struct MarkSaved {
  std::optional<std::string> name;
  static constexpr auto json = members("MarkSaved", optional("name", &MarkSaved::name));
};

// ---- files, snapshots and recovery ------------------------------------------------
// A large text member (a snapshot, a file's base64) taken out of the parsed
// request rather than copied: the text is unescaped once into the request's
// tree, which read_request owns and drops right after reading.
struct TakenText {
  static codec::json::Status read(const codec::json::Reader&, const Json& v, std::string& out) {
    if (!v.is_string()) return std::unexpected(codec::json::errors::invalid_type(v, "a string"));
    out = std::move(const_cast<Json&>(v).as_string());
    return {};
  }
  static void write(codec::json::Writer& w, const std::string& s) { w.string(s); }
  static std::string expecting() { return "a string"; }
};

struct LoadSnapshotJson {
  std::string json_text;
  static constexpr auto json =
      members("LoadSnapshotJson", required("json", &LoadSnapshotJson::json_text).with<TakenText>());
};
// The file's bytes stay base64 text until the handler decodes them, so a
// bad encoding is the handler's "invalid base64" and not a reader fault.
struct OpenXlsx {
  std::string bytes_base64;
  std::string name;
  static constexpr auto json =
      members("OpenXlsx", required("bytesBase64", &OpenXlsx::bytes_base64).with<TakenText>(),
              required("name", &OpenXlsx::name));
};
struct SaveXlsx {
  std::optional<std::uint32_t> active_sheet;
  std::optional<SheetScroll> scroll;
  static constexpr auto json =
      members("SaveXlsx", optional("activeSheet", &SaveXlsx::active_sheet), optional("scroll", &SaveXlsx::scroll));
};
struct RestoreRecovery {
  std::string json_text;
  std::optional<std::string> name;
  static constexpr auto json =
      members("RestoreRecovery", required("json", &RestoreRecovery::json_text).with<TakenText>(),
              optional("name", &RestoreRecovery::name));
};
// The base64 stays text until the handler decodes it (its fault is the
// handler's "invalid base64"); absent or null `encoding` asks for detection.
struct DecodeText {
  std::string bytes_base64;
  std::optional<model_sheet::textio::TextEncoding> encoding;
  static constexpr auto json =
      members("DecodeText", required("bytesBase64", &DecodeText::bytes_base64).with<TakenText>(),
              optional("encoding", &DecodeText::encoding));
};
struct SplitPreview {
  std::string text;
  model_sheet::textio::TextImportOptions options;
  std::uint32_t max = 0;
  static constexpr auto json =
      members("SplitPreview", required("text", &SplitPreview::text).with<TakenText>(),
              required("options", &SplitPreview::options), required("max", &SplitPreview::max));
};
struct OpenText {
  std::string text;
  std::string name;
  model_sheet::textio::TextImportOptions options;
  static constexpr auto json =
      members("OpenText", required("text", &OpenText::text).with<TakenText>(), required("name", &OpenText::name),
              required("options", &OpenText::options));
};
struct SaveCsv {
  SheetId sheet;
  model_sheet::textio::CsvOptions options;
  static constexpr auto json =
      members("SaveCsv", required("sheet", &SaveCsv::sheet), required("options", &SaveCsv::options));
};

// ---- cell and range queries ---------------------------------------------------------
struct FindCells {
  std::optional<SheetId> sheet;
  std::string query;
  bool match_case = false;
  bool whole_cell = false;
  static constexpr auto json =
      members("FindCells", optional("sheet", &FindCells::sheet), required("query", &FindCells::query),
              required("matchCase", &FindCells::match_case), required("wholeCell", &FindCells::whole_cell));
};
struct FormatPreview {
  double value = 0;
  std::string code;
  static constexpr auto json =
      members("FormatPreview", required("value", &FormatPreview::value), required("code", &FormatPreview::code));
};
struct UsedRange {
  SheetId sheet;
  static constexpr auto json = members("UsedRange", required("sheet", &UsedRange::sheet));
};
struct FilterValues {
  SheetId sheet;
  std::uint32_t col = 0;
  static constexpr auto json =
      members("FilterValues", required("sheet", &FilterValues::sheet), required("col", &FilterValues::col));
};
// The columns AutoFit fits, ascending.
struct WidestTexts {
  SheetId sheet;
  std::vector<std::uint32_t> cols;
  static constexpr auto json =
      members("WidestTexts", required("sheet", &WidestTexts::sheet), required("cols", &WidestTexts::cols));
};
struct ValidateInput {
  SheetId sheet;
  std::uint32_t row = 0, col = 0;
  std::string input;
  static constexpr auto json =
      members("ValidateInput", required("sheet", &ValidateInput::sheet), required("row", &ValidateInput::row),
              required("col", &ValidateInput::col), required("input", &ValidateInput::input));
};
struct ListValues {
  SheetId sheet;
  std::uint32_t row = 0, col = 0;
  static constexpr auto json = members("ListValues", required("sheet", &ListValues::sheet),
                                       required("row", &ListValues::row), required("col", &ListValues::col));
};
struct InvalidCells {
  SheetId sheet;
  static constexpr auto json = members("InvalidCells", required("sheet", &InvalidCells::sheet));
};
struct LineColors {
  SheetId sheet;
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  std::uint32_t line = 0;
  bool columns = false;
  static constexpr auto json =
      members("LineColors", required("sheet", &LineColors::sheet), required("r0", &LineColors::r0),
              required("c0", &LineColors::c0), required("r1", &LineColors::r1), required("c1", &LineColors::c1),
              required("line", &LineColors::line), defaulted("columns", &LineColors::columns));
};
struct SheetRules {
  SheetId sheet;
  static constexpr auto json = members("SheetRules", required("sheet", &SheetRules::sheet));
};
struct TableFilterValues {
  std::uint32_t id = 0;
  std::uint32_t col = 0;
  static constexpr auto json = members("TableFilterValues", required("id", &TableFilterValues::id),
                                       required("col", &TableFilterValues::col));
};
// `kind`: the Go To Special kind; `types`: which value types it selects
// (none: all four).
struct GoToSpecial {
  SheetId sheet;
  Rect range;
  std::uint32_t row = 0, col = 0;
  go_to::GoToKind kind = go_to::GoToKind::Notes;
  std::optional<go_to::GoToTypes> types;
  std::optional<bool> all_levels;
  static constexpr auto json =
      members("GoToSpecial", required("sheet", &GoToSpecial::sheet), required("range", &GoToSpecial::range),
              required("row", &GoToSpecial::row), required("col", &GoToSpecial::col),
              required("kind", &GoToSpecial::kind), codec::json::optional_trailing("types", &GoToSpecial::types),
              codec::json::optional_trailing("allLevels", &GoToSpecial::all_levels));
};
struct FillPreview {
  SheetId sheet;
  Rect src;
  Rect dst;
  FillMode mode = FillMode::Auto;
  static constexpr auto json =
      members("FillPreview", required("sheet", &FillPreview::sheet), required("src", &FillPreview::src),
              required("dst", &FillPreview::dst), required("mode", &FillPreview::mode));
};

// ---- object queries -----------------------------------------------------------------
struct SheetCharts {
  SheetId sheet;
  static constexpr auto json = members("SheetCharts", required("sheet", &SheetCharts::sheet));
};
struct SheetSparklines {
  SheetId sheet;
  static constexpr auto json = members("SheetSparklines", required("sheet", &SheetSparklines::sheet));
};
struct ChartData {
  SheetId sheet;
  std::uint32_t id = 0;
  static constexpr auto json =
      members("ChartData", required("sheet", &ChartData::sheet), required("id", &ChartData::id));
};
// `chart`: a chart that need not be placed anywhere.
struct PreviewChartData {
  SheetId sheet;
  Json chart;
  static constexpr auto json = members("PreviewChartData", required("sheet", &PreviewChartData::sheet),
                                       required("chart", &PreviewChartData::chart));
};
struct RecommendedChart {
  SheetId sheet;
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  static constexpr auto json = members("RecommendedChart", required("sheet", &RecommendedChart::sheet),
                                       required("r0", &RecommendedChart::r0), required("c0", &RecommendedChart::c0),
                                       required("r1", &RecommendedChart::r1), required("c1", &RecommendedChart::c1));
};
struct SheetPictures {
  SheetId sheet;
  static constexpr auto json = members("SheetPictures", required("sheet", &SheetPictures::sheet));
};
// The image of the sheet's picture `id`.
struct PictureMedia {
  SheetId sheet;
  std::uint32_t id = 0;
  static constexpr auto json =
      members("PictureMedia", required("sheet", &PictureMedia::sheet), required("id", &PictureMedia::id));
};
struct CellAnnotations {
  SheetId sheet;
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  static constexpr auto json = members("CellAnnotations", required("sheet", &CellAnnotations::sheet),
                                       required("r0", &CellAnnotations::r0), required("c0", &CellAnnotations::c0),
                                       required("r1", &CellAnnotations::r1), required("c1", &CellAnnotations::c1));
};
// No sheet: every sheet of the workbook.
struct AllComments {
  std::optional<SheetId> sheet;
  static constexpr auto json = members("AllComments", optional("sheet", &AllComments::sheet));
};
struct PivotInfo {
  std::uint32_t id = 0;
  static constexpr auto json = members("PivotInfo", required("id", &PivotInfo::id));
};
struct PivotAt {
  SheetId sheet;
  std::uint32_t row = 0, col = 0;
  static constexpr auto json = members("PivotAt", required("sheet", &PivotAt::sheet), required("row", &PivotAt::row),
                                       required("col", &PivotAt::col));
};
struct PivotItems {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  static constexpr auto json =
      members("PivotItems", required("id", &PivotItems::id), required("field", &PivotItems::field));
};
// `source`: a range or a named table or name.
struct RecommendPivots {
  Json source;
  static constexpr auto json = members("RecommendPivots", required("source", &RecommendPivots::source));
};

// ---- formula tools ----------------------------------------------------------------------
struct Names {
  SheetId sheet;
  static constexpr auto json = members("Names", required("sheet", &Names::sheet));
};
struct NameAt {
  SheetId sheet;
  Rect rect;
  static constexpr auto json = members("NameAt", required("sheet", &NameAt::sheet), required("rect", &NameAt::rect));
};
struct Precedents {
  SheetId sheet;
  std::uint32_t row = 0, col = 0;
  static constexpr auto json = members("Precedents", required("sheet", &Precedents::sheet),
                                       required("row", &Precedents::row), required("col", &Precedents::col));
};
struct Dependents {
  SheetId sheet;
  std::uint32_t row = 0, col = 0;
  static constexpr auto json = members("Dependents", required("sheet", &Dependents::sheet),
                                       required("row", &Dependents::row), required("col", &Dependents::col));
};
// `rules`: the error-checking rule names; none: the default set.
struct ErrorChecks {
  SheetId sheet;
  std::optional<std::vector<audit::ErrorRule>> rules;
  static constexpr auto json =
      members("ErrorChecks", required("sheet", &ErrorChecks::sheet), optional("rules", &ErrorChecks::rules));
};
struct EvaluateFormula {
  SheetId sheet;
  std::uint32_t row = 0, col = 0;
  static constexpr auto json = members("EvaluateFormula", required("sheet", &EvaluateFormula::sheet),
                                       required("row", &EvaluateFormula::row), required("col", &EvaluateFormula::col));
};
// `cells`: the watched cells.
struct WatchCells {
  std::vector<audit::WatchCell> cells;
  static constexpr auto json = members("WatchCells", required("cells", &WatchCells::cells));
};
struct GoalSeek {
  SheetId sheet;
  std::uint32_t set_row = 0, set_col = 0;
  double to_value = 0;
  std::uint32_t changing_row = 0, changing_col = 0;
  static constexpr auto json =
      members("GoalSeek", required("sheet", &GoalSeek::sheet), required("setRow", &GoalSeek::set_row),
              required("setCol", &GoalSeek::set_col), required("toValue", &GoalSeek::to_value),
              required("changingRow", &GoalSeek::changing_row), required("changingCol", &GoalSeek::changing_col));
};

}  // namespace request

namespace detail {
// std::variant of the types before the closing `void` of a list written with
// a comma after each entry.
template <class Done, class... Rest>
struct variant_before_void;
template <class... D>
struct variant_before_void<std::variant<D...>, void> {
  using type = std::variant<D...>;
};
template <class... D, class Head, class... Rest>
struct variant_before_void<std::variant<D...>, Head, Rest...>
    : variant_before_void<std::variant<D..., Head>, Rest...> {};
}  // namespace detail

// Every kind's members, in kind order.
#define CALC_REQUEST_ALT(wire, type) request::type,
using RequestVariant =
    detail::variant_before_void<std::variant<>, CALC_REQUEST_KINDS(CALC_REQUEST_ALT) void>::type;
#undef CALC_REQUEST_ALT
static_assert(std::variant_size_v<RequestVariant> == kRequestKindCount);

// Copied, moved and destroyed in request.cpp alone: every unit that holds
// a request would otherwise instantiate these for every kind.
struct Request : RequestVariant {
  using RequestVariant::RequestVariant;
  Request(const Request&);
  Request(Request&&) noexcept;
  Request& operator=(const Request&);
  Request& operator=(Request&&) noexcept;
  ~Request();

  [[nodiscard]] RequestKind kind() const noexcept { return static_cast<RequestKind>(index()); }
  [[nodiscard]] std::string_view name() const noexcept { return request_name(kind()); }
};

// Reads one whole request text. Failures of the text's syntax and of its
// kind carry their position ("unknown variant `Undo`, expected one of ...
// at line 1 column 14"); failures in the kind's members carry none. A
// command's cells stay spans of the text and are read one by one.
[[nodiscard]] std::expected<Request, codec::json::JsonError> read_request(std::string_view text);

}  // namespace calc_core::dispatch
