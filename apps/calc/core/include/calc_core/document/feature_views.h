// View records of document features (the pivot role of a cell and the
// summaries of a sheet's pivot tables; slicers with their items; sparkline
// groups with their values), and the evaluated conditional formats. The
// calculation state comes from calc_core/tools/calc_options.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc_core/tools/calc_options.h"
#include "codec/json/record.h"
#include "model_sheet/condfmt/cf_result.h"
#include "model_sheet/pivot/compute/cell_role.h"
#include "model_sheet/pivot/table.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core {

// What a cell of a pivot table's output stands for: its role and level, its
// collapsed state when it has one, and the cache field and item it belongs to.
struct PivotCellView {
  std::uint32_t id = 0;
  model_sheet::pivot::CellRole kind = model_sheet::pivot::CellRole::Blank;
  std::uint8_t level = 0;
  std::optional<bool> collapsed;
  std::optional<std::uint32_t> field;
  std::optional<std::uint32_t> item;
  friend bool operator==(const PivotCellView&, const PivotCellView&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using V = PivotCellView;
    return members("PivotCellView", required("id", &V::id), required("kind", &V::kind), required("level", &V::level),
                   optional_trailing("collapsed", &V::collapsed).skip_if_empty(),
                   optional_trailing("field", &V::field).skip_if_empty(),
                   optional_trailing("item", &V::item).skip_if_empty());
  }();
};
// A pivot table a pivot slicer can drive: its id, name and sheet.
struct SlicerPivot {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t sheet = 0;
  friend bool operator==(const SlicerPivot&, const SlicerPivot&) = default;
  static constexpr auto json =
      codec::json::members("SlicerPivot", codec::json::required("id", &SlicerPivot::id),
                           codec::json::required("name", &SlicerPivot::name),
                           codec::json::required("sheet", &SlicerPivot::sheet));
};
// One slicer as the page draws it: the record, its cache's source and
// order, its buttons, and (pivot slicers) every pivot table of the source's
// pivot cache that is not read-only, connected or not; written only.
struct SlicerView {
  model_sheet::slicer::Slicer slicer;
  model_sheet::slicer::SlicerSource source;
  model_sheet::slicer::SlicerSort sort = model_sheet::slicer::SlicerSort::Ascending;
  std::vector<model_sheet::slicer::SlicerItem> items;
  std::vector<SlicerPivot> pivot_tables;
  friend bool operator==(const SlicerView&, const SlicerView&) = default;
  static constexpr auto json = codec::json::members(
      "SlicerView", codec::json::required("slicer", &SlicerView::slicer),
      codec::json::required("source", &SlicerView::source), codec::json::required("sort", &SlicerView::sort),
      codec::json::required("items", &SlicerView::items),
      codec::json::defaulted("pivotTables", &SlicerView::pivot_tables).skip_if_empty());
};
// The evaluated conditional format of one cell is the model's own record.
using CfResult = model_sheet::CfResult;
// One pivot table of a sheet as the grid draws it: where it is stored, the
// rectangle its output covers (the stored location when it has none) and
// the options that style it.
struct PivotSummary {
  std::uint32_t id = 0;
  std::string name;
  model_sheet::pivot::PivotRect location;
  model_sheet::pivot::PivotRect table;
  std::string style;
  bool banded = false;
  bool banded_cols = false;
  bool row_headers = false;
  bool col_headers = false;
  bool stale = false;
  bool read_only = false;
  friend bool operator==(const PivotSummary&, const PivotSummary&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = PivotSummary;
    return members("PivotSummary", required("id", &S::id), required("name", &S::name),
                   required("location", &S::location), required("table", &S::table), required("style", &S::style),
                   required("banded", &S::banded), defaulted("bandedCols", &S::banded_cols).skip_if_default(),
                   required("rowHeaders", &S::row_headers), required("colHeaders", &S::col_headers),
                   defaulted("stale", &S::stale).skip_if_default(),
                   defaulted("readOnly", &S::read_only).skip_if_default());
  }();
};
// One sparkline group with the current numbers of its sparklines, one
// entry of `data` per sparkline of `group`, in the same order.
struct SparklineGroupView {
  model_sheet::SparklineGroup group;
  std::vector<model_sheet::sparkline::SparklineData> data;
  friend bool operator==(const SparklineGroupView&, const SparklineGroupView&) = default;
  static constexpr auto json =
      codec::json::members("SparklineGroupView", codec::json::required("group", &SparklineGroupView::group),
                           codec::json::required("data", &SparklineGroupView::data));
};

// The outcome of removing duplicates.
struct DuplicatesResult {
  std::uint32_t removed = 0;
  std::uint32_t remaining = 0;
  friend bool operator==(const DuplicatesResult&, const DuplicatesResult&) = default;
  static constexpr auto json = codec::json::members("DuplicatesResult",
                                                    codec::json::required("removed", &DuplicatesResult::removed),
                                                    codec::json::required("remaining", &DuplicatesResult::remaining));
};

}  // namespace calc_core
