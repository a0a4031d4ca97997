// The read-only pivot queries of the document and their reply records: the
// field list of a pivot table, the items of one field with their check
// marks, the pivot table and role under a sheet cell, and the summaries of
// a sheet's pivot tables that the region snapshot carries.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "calc_core/command/pivots.h"
#include "calc_core/document/errors.h"
#include "calc_core/document/feature_views.h"
#include "calc_core/document/sheet_id_json.h"
#include "codec/json/record.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/table.h"

namespace calc_core {

class CalcDocument;

// Where a pivot table uses a field, looked up in this order.
enum class PivotArea : std::uint8_t { Rows, Columns, Filters };
constexpr auto json_description(codec::json::type_t<PivotArea>) {
  return codec::json::enumeration<PivotArea>("PivotArea", "rows", "columns", "filters");
}

struct PivotFieldInfo {
  std::uint32_t index = 0;
  std::string name;
  model_sheet::pivot::FieldKind kind = model_sheet::pivot::FieldKind::Text;
  std::uint32_t items = 0;
  std::optional<PivotArea> area;
  bool value = false;
  std::optional<std::string> formula;
  std::optional<model_sheet::pivot::FieldGroup> group;
  friend bool operator==(const PivotFieldInfo&, const PivotFieldInfo&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using F = PivotFieldInfo;
    return members("PivotFieldInfo", required("index", &F::index), required("name", &F::name),
                   required("kind", &F::kind), required("items", &F::items),
                   optional_trailing("area", &F::area).skip_if_empty(),
                   defaulted("value", &F::value).skip_if_default(),
                   optional_trailing("formula", &F::formula).skip_if_empty(),
                   optional_trailing("group", &F::group).skip_if_empty());
  }();
};

struct PivotCalcItemInfo {
  std::uint32_t field = 0;
  std::uint32_t item = 0;
  std::string name;
  std::string formula;
  friend bool operator==(const PivotCalcItemInfo&, const PivotCalcItemInfo&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = PivotCalcItemInfo;
    return members("PivotCalcItemInfo", required("field", &C::field), required("item", &C::item),
                   required("name", &C::name), required("formula", &C::formula));
  }();
};

// The field pane's view of one pivot table.
struct PivotInfo {
  engine_formula::SheetId sheet;
  model_sheet::pivot::PivotTable table;
  model_sheet::pivot::PivotSource source;
  std::vector<PivotFieldInfo> fields;
  std::vector<std::string> captions;
  bool stale = false;
  bool read_only = false;
  std::vector<PivotCalcItemInfo> calculated_items;
  friend bool operator==(const PivotInfo&, const PivotInfo&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using P = PivotInfo;
    return members("PivotInfo", required("sheet", &P::sheet), required("table", &P::table),
                   required("source", &P::source), required("fields", &P::fields), required("captions", &P::captions),
                   defaulted("stale", &P::stale).skip_if_default(),
                   defaulted("readOnly", &P::read_only).skip_if_default(),
                   defaulted("calculatedItems", &P::calculated_items).skip_if_empty());
  }();
};

// One item of a field, in the field's display order.
struct PivotItemInfo {
  std::uint32_t index = 0;
  std::string label;
  model_sheet::pivot::Item value;
  bool checked = true;
  bool collapsed = false;
  bool has_data = false;
  bool calculated = false;
  friend bool operator==(const PivotItemInfo&, const PivotItemInfo&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using I = PivotItemInfo;
    return members("PivotItemInfo", required("index", &I::index), required("label", &I::label),
                   required("value", &I::value), required("checked", &I::checked),
                   defaulted("collapsed", &I::collapsed).skip_if_default(), required("hasData", &I::has_data),
                   defaulted("calculated", &I::calculated).skip_if_default());
  }();
};

// The pivot table whose stored location holds a cell, with the cell's role
// when it is a cell of the computed output.
struct PivotAtInfo {
  std::uint32_t id = 0;
  std::string name;
  std::optional<PivotCellView> cell;
  friend bool operator==(const PivotAtInfo&, const PivotAtInfo&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using A = PivotAtInfo;
    return members("PivotAtInfo", required("id", &A::id), required("name", &A::name),
                   optional_trailing("cell", &A::cell).skip_if_empty());
  }();
};

// One proposed pivot table for a source: its caption, the layout to create
// it with, and the first rows of that layout computed over the source as
// display texts (header first, at most 12 rows; empty when the layout
// cannot be computed).
struct PivotRecommendation {
  std::string title;
  model_sheet::pivot::PivotFields fields;
  std::vector<std::vector<std::string>> preview;
  friend bool operator==(const PivotRecommendation&, const PivotRecommendation&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = PivotRecommendation;
    return members("PivotRecommendation", required("title", &R::title), required("fields", &R::fields),
                   required("preview", &R::preview));
  }();
};

// "unknown pivot table {id}"; "invalid pivot table: no cache".
[[nodiscard]] std::expected<PivotInfo, CalcError> pivot_info(const CalcDocument& doc, std::uint32_t id);
// The same errors, and "invalid pivot table: no such field" for a field
// index past the cache's fields.
[[nodiscard]] std::expected<std::vector<PivotItemInfo>, CalcError> pivot_items(const CalcDocument& doc,
                                                                               std::uint32_t id, std::uint32_t field);
// None when no pivot table's stored location holds the cell; UnknownSheet.
[[nodiscard]] std::expected<std::optional<PivotAtInfo>, CalcError> pivot_at(const CalcDocument& doc, engine_formula::SheetId sheet,
                                                                            std::uint32_t row, std::uint32_t col);
// The proposed pivot tables for a source, best first (at most ten), each
// with a 12-row preview, computed over a throw-away cache of the source's
// records. The source's errors: a range's unknown sheet, shape
// ("invalid_range") and size ("range_too_large"), then the reading's
// "invalid_pivot" texts. Changes nothing.
[[nodiscard]] std::expected<std::vector<PivotRecommendation>, CalcError> recommend_pivots(const CalcDocument& doc,
                                                                                         const PivotSourceSpec& source);
// The sheet's pivot tables in stored order (none for an unknown sheet).
[[nodiscard]] std::vector<PivotSummary> pivot_summaries(const CalcDocument& doc, engine_formula::SheetId sheet);

}  // namespace calc_core
