// The pivot-table commands: creating, changing, refreshing, moving and
// deleting pivot tables, their field commands, details and report filter
// pages, and the inverse-only restore of every pivot cache and table. A table
// is named by its id, a field by its position in the table's cache, an item
// by its position among the field's shared items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calc_core/document/sheet_id_json.h"
#include "codec/json/record.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/group.h"
#include "model_sheet/pivot/table.h"

namespace calc_core {

namespace pivot_target {
// The table's top-left corner at that cell.
struct Cell {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
  static constexpr auto json = codec::json::members("Cell", codec::json::required("sheet", &Cell::sheet),
                                                    codec::json::required("row", &Cell::row),
                                                    codec::json::required("col", &Cell::col));
};
// A sheet made for the table, in front of a reference sheet.
struct NewSheet {
  friend bool operator==(const NewSheet&, const NewSheet&) = default;
};
}  // namespace pivot_target

// Where createPivot and movePivot put a table ("kind" "cell" or "newSheet").
struct PivotTarget : std::variant<pivot_target::Cell, pivot_target::NewSheet> {
  using variant::variant;
  using Cell = pivot_target::Cell;
  using NewSheet = pivot_target::NewSheet;
  friend bool operator==(const PivotTarget&, const PivotTarget&) = default;
  static constexpr auto json = codec::json::tagged<PivotTarget>(
      "PivotTarget", "kind", codec::json::alt<Cell>("cell"), codec::json::alt<NewSheet>("newSheet"));
};

namespace pivot_source_spec {
// Corners inclusive, header row first; whether they lie in the grid and in
// order is judged when the command runs.
struct Range {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const Range&, const Range&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Range", required("sheet", &Range::sheet), required("r0", &Range::r0),
                   required("c0", &Range::c0), required("r1", &Range::r1), required("c1", &Range::c1));
  }();
};
// A table name, else a defined name.
struct Name {
  std::string name;
  friend bool operator==(const Name&, const Name&) = default;
  static constexpr auto json = codec::json::members("Name", codec::json::required("name", &Name::name));
};
}  // namespace pivot_source_spec

// The data a command names ("kind" "range" or "name").
struct PivotSourceSpec : std::variant<pivot_source_spec::Range, pivot_source_spec::Name> {
  using variant::variant;
  using Range = pivot_source_spec::Range;
  using Name = pivot_source_spec::Name;
  friend bool operator==(const PivotSourceSpec&, const PivotSourceSpec&) = default;
  static constexpr auto json = codec::json::tagged<PivotSourceSpec>(
      "PivotSourceSpec", "kind", codec::json::alt<Range>("range"), codec::json::alt<Name>("name"));
};

// The changes of updatePivot: each member given replaces the table's own;
// `layout` then goes on every row field.
struct PivotPatch {
  std::optional<std::string> name;
  std::optional<std::vector<model_sheet::pivot::AxisField>> rows;
  std::optional<std::vector<model_sheet::pivot::AxisField>> cols;
  std::optional<std::vector<model_sheet::pivot::DataField>> values;
  std::optional<std::vector<model_sheet::pivot::PageField>> filters;
  std::optional<model_sheet::pivot::PivotOptions> options;
  std::optional<model_sheet::pivot::PivotLayout> layout;
  friend bool operator==(const PivotPatch&, const PivotPatch&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using P = PivotPatch;
    return members("PivotPatch", optional_trailing("name", &P::name).skip_if_empty(),
                   optional_trailing("rows", &P::rows).skip_if_empty(),
                   optional_trailing("cols", &P::cols).skip_if_empty(),
                   optional_trailing("values", &P::values).skip_if_empty(),
                   optional_trailing("filters", &P::filters).skip_if_empty(),
                   optional_trailing("options", &P::options).skip_if_empty(),
                   optional_trailing("layout", &P::layout).skip_if_empty());
  }();
};

// One sheet's pivot tables in their list order: an entry of a pivot snapshot.
struct SheetPivots {
  engine_formula::SheetId sheet;
  std::vector<model_sheet::pivot::PivotTable> pivots;
  friend bool operator==(const SheetPivots&, const SheetPivots&) = default;
  static constexpr auto json =
      codec::json::members("SheetPivots", codec::json::required("sheet", &SheetPivots::sheet),
                           codec::json::required("pivots", &SheetPivots::pivots));
};

struct CreatePivot {
  PivotSourceSpec source;
  PivotTarget target;
  model_sheet::pivot::PivotFields fields;
  friend bool operator==(const CreatePivot&, const CreatePivot&) = default;
  static constexpr auto json =
      codec::json::members("CreatePivot", codec::json::required("source", &CreatePivot::source),
                           codec::json::required("target", &CreatePivot::target),
                           codec::json::required("fields", &CreatePivot::fields));
};

struct UpdatePivot {
  std::uint32_t id = 0;
  PivotPatch patch;
  friend bool operator==(const UpdatePivot&, const UpdatePivot&) = default;
  static constexpr auto json = codec::json::members(
      "UpdatePivot", codec::json::required("id", &UpdatePivot::id), codec::json::required("patch", &UpdatePivot::patch));
};

// Without an id every cache of the workbook is read again.
struct RefreshPivot {
  std::optional<std::uint32_t> id;
  friend bool operator==(const RefreshPivot&, const RefreshPivot&) = default;
  static constexpr auto json =
      codec::json::members("RefreshPivot", codec::json::optional_trailing("id", &RefreshPivot::id).skip_if_empty());
};

struct DeletePivot {
  std::uint32_t id = 0;
  friend bool operator==(const DeletePivot&, const DeletePivot&) = default;
  static constexpr auto json = codec::json::members("DeletePivot", codec::json::required("id", &DeletePivot::id));
};

struct MovePivot {
  std::uint32_t id = 0;
  PivotTarget target;
  friend bool operator==(const MovePivot&, const MovePivot&) = default;
  static constexpr auto json = codec::json::members(
      "MovePivot", codec::json::required("id", &MovePivot::id), codec::json::required("target", &MovePivot::target));
};

// Without an item, every item of the field. In the array form "item" must
// stand (null for none), as "collapsed" follows it.
struct ExpandCollapse {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  std::optional<std::uint32_t> item;
  bool collapsed = false;
  friend bool operator==(const ExpandCollapse&, const ExpandCollapse&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using E = ExpandCollapse;
    return members("ExpandCollapse", required("id", &E::id), required("field", &E::field),
                   optional_trailing("item", &E::item).skip_if_empty(), required("collapsed", &E::collapsed));
  }();
};

// Without `selected`, all items pass.
struct SetPageFilter {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  std::optional<std::vector<std::uint32_t>> selected;
  friend bool operator==(const SetPageFilter&, const SetPageFilter&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetPageFilter;
    return members("SetPageFilter", required("id", &S::id), required("field", &S::field),
                   optional_trailing("selected", &S::selected).skip_if_empty());
  }();
};

struct ChangePivotSource {
  std::uint32_t id = 0;
  PivotSourceSpec source;
  friend bool operator==(const ChangePivotSource&, const ChangePivotSource&) = default;
  static constexpr auto json =
      codec::json::members("ChangePivotSource", codec::json::required("id", &ChangePivotSource::id),
                           codec::json::required("source", &ChangePivotSource::source));
};

// A value, subtotal or grand-total cell of the table's output.
struct ShowPivotDetails {
  std::uint32_t id = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend bool operator==(const ShowPivotDetails&, const ShowPivotDetails&) = default;
  static constexpr auto json = codec::json::members(
      "ShowPivotDetails", codec::json::required("id", &ShowPivotDetails::id),
      codec::json::required("row", &ShowPivotDetails::row), codec::json::required("col", &ShowPivotDetails::col));
};

struct GroupPivotField {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  model_sheet::pivot::GroupSpec group;
  friend bool operator==(const GroupPivotField&, const GroupPivotField&) = default;
  static constexpr auto json = codec::json::members(
      "GroupPivotField", codec::json::required("id", &GroupPivotField::id),
      codec::json::required("field", &GroupPivotField::field), codec::json::required("group", &GroupPivotField::group));
};

// Without `items`, the whole grouping goes.
struct UngroupPivotField {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  std::optional<std::vector<std::uint32_t>> items;
  friend bool operator==(const UngroupPivotField&, const UngroupPivotField&) = default;
  static constexpr auto json = codec::json::members(
      "UngroupPivotField", codec::json::required("id", &UngroupPivotField::id),
      codec::json::required("field", &UngroupPivotField::field),
      codec::json::optional_trailing("items", &UngroupPivotField::items).skip_if_empty());
};

// No field: a new calculated field; a field without formula: its removal.
struct SetCalculatedField {
  std::uint32_t id = 0;
  std::optional<std::uint32_t> field;
  std::string name;
  std::optional<std::string> formula;
  friend bool operator==(const SetCalculatedField&, const SetCalculatedField&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetCalculatedField;
    return members("SetCalculatedField", required("id", &S::id), optional_trailing("field", &S::field).skip_if_empty(),
                   required("name", &S::name), optional_trailing("formula", &S::formula).skip_if_empty());
  }();
};

// As SetCalculatedField, on the calculated items of one field.
struct SetCalculatedItem {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  std::optional<std::uint32_t> item;
  std::string name;
  std::optional<std::string> formula;
  friend bool operator==(const SetCalculatedItem&, const SetCalculatedItem&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetCalculatedItem;
    return members("SetCalculatedItem", required("id", &S::id), required("field", &S::field),
                   optional_trailing("item", &S::item).skip_if_empty(), required("name", &S::name),
                   optional_trailing("formula", &S::formula).skip_if_empty());
  }();
};

struct ShowReportFilterPages {
  std::uint32_t id = 0;
  std::uint32_t field = 0;
  friend bool operator==(const ShowReportFilterPages&, const ShowReportFilterPages&) = default;
  static constexpr auto json =
      codec::json::members("ShowReportFilterPages", codec::json::required("id", &ShowReportFilterPages::id),
                           codec::json::required("field", &ShowReportFilterPages::field));
};

// Inverse-only: every pivot cache and the pivot tables of every sheet, put
// in place whole (sheets not listed lose theirs). The caches share their
// items and records with the workbook's, so an undo entry costs the field
// lists only.
struct RestorePivots {
  std::vector<model_sheet::pivot::PivotCache> caches;
  std::vector<SheetPivots> sheets;
  friend bool operator==(const RestorePivots&, const RestorePivots&) = default;
  static constexpr auto json =
      codec::json::members("RestorePivots", codec::json::required("caches", &RestorePivots::caches),
                           codec::json::required("sheets", &RestorePivots::sheets));
};

}  // namespace calc_core
