// The slicer commands (kinds 97 to 101): inserting slicers from sources,
// selecting a cache's items, editing one slicer's settings, deleting one,
// and connecting a pivot slicer to pivot tables. Readers check JSON types
// and the records' own forms; the slicer model checks the rest when the
// command is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/slicer/slicer.h"

namespace calc_core {

// One slicer and one new cache per source, the first at `anchor`, the
// others cascaded from it.
struct InsertSlicers {
  std::uint32_t sheet = 0;
  std::vector<model_sheet::slicer::SlicerSource> sources;
  model_sheet::chart::ChartAnchor anchor;
  friend bool operator==(const InsertSlicers&, const InsertSlicers&) = default;
  static constexpr auto json = codec::json::members(
      "InsertSlicers", codec::json::required("sheet", &InsertSlicers::sheet),
      codec::json::required("sources", &InsertSlicers::sources), codec::json::required("anchor", &InsertSlicers::anchor));
};

// "selected" absent or null: every item, the slicer filters nothing.
struct SetSlicerSelection {
  std::string cache;
  std::optional<std::vector<std::string>> selected;
  friend bool operator==(const SetSlicerSelection&, const SetSlicerSelection&) = default;
  static constexpr auto json = codec::json::members(
      "SetSlicerSelection", codec::json::required("cache", &SetSlicerSelection::cache),
      codec::json::optional_trailing("selected", &SetSlicerSelection::selected).skip_if_empty());
};

// The settings an update changes; absent or null leaves one as it is.
// `sort` belongs to the slicer's cache.
struct SlicerPatch {
  std::optional<std::string> name;
  std::optional<std::string> caption;
  std::optional<bool> show_caption;
  std::optional<std::uint32_t> columns;
  std::optional<std::int64_t> row_height;
  std::optional<std::string> style;
  std::optional<model_sheet::chart::ChartAnchor> anchor;
  std::optional<model_sheet::slicer::SlicerSort> sort;
  friend bool operator==(const SlicerPatch&, const SlicerPatch&) = default;
  static constexpr auto json = codec::json::members(
      "SlicerPatch", codec::json::optional_trailing("name", &SlicerPatch::name).skip_if_empty(),
      codec::json::optional_trailing("caption", &SlicerPatch::caption).skip_if_empty(),
      codec::json::optional_trailing("showCaption", &SlicerPatch::show_caption).skip_if_empty(),
      codec::json::optional_trailing("columns", &SlicerPatch::columns).skip_if_empty(),
      codec::json::optional_trailing("rowHeight", &SlicerPatch::row_height).skip_if_empty(),
      codec::json::optional_trailing("style", &SlicerPatch::style).skip_if_empty(),
      codec::json::optional_trailing("anchor", &SlicerPatch::anchor).skip_if_empty(),
      codec::json::optional_trailing("sort", &SlicerPatch::sort).skip_if_empty());
};

struct UpdateSlicer {
  std::uint32_t id = 0;
  SlicerPatch patch;
  friend bool operator==(const UpdateSlicer&, const UpdateSlicer&) = default;
  static constexpr auto json = codec::json::members("UpdateSlicer", codec::json::required("id", &UpdateSlicer::id),
                                                    codec::json::required("patch", &UpdateSlicer::patch));
};

struct DeleteSlicer {
  std::uint32_t id = 0;
  friend bool operator==(const DeleteSlicer&, const DeleteSlicer&) = default;
  static constexpr auto json =
      codec::json::members("DeleteSlicer", codec::json::required("id", &DeleteSlicer::id));
};

// The pivot tables a pivot slicer's cache drives from now on; order and
// repeats do not matter.
struct SetSlicerConnections {
  std::string cache;
  std::vector<std::uint32_t> pivots;
  friend bool operator==(const SetSlicerConnections&, const SetSlicerConnections&) = default;
  static constexpr auto json = codec::json::members(
      "SetSlicerConnections", codec::json::required("cache", &SetSlicerConnections::cache),
      codec::json::required("pivots", &SetSlicerConnections::pivots));
};

}  // namespace calc_core
