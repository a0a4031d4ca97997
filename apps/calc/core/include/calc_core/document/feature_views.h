// View records of document features that are not built yet (pivot roles of
// cells, slicers, pivot summaries, sparkline groups with values), and the
// evaluated conditional formats. Each stand-in is empty, written as {},
// until its feature replaces it here; the patch and view records around them stay as they are. The calculation
// state comes from calc_core/tools/calc_options.h.
#pragma once

#include <cstdint>

#include "calc_core/tools/calc_options.h"
#include "codec/json/record.h"
#include "model_sheet/condfmt/cf_result.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core {

struct PivotCellView {
  friend bool operator==(const PivotCellView&, const PivotCellView&) = default;
  static constexpr auto json = codec::json::no_members<PivotCellView>("PivotCellView");
};
struct SlicerView {
  friend bool operator==(const SlicerView&, const SlicerView&) = default;
  static constexpr auto json = codec::json::no_members<SlicerView>("SlicerView");
};
// The evaluated conditional format of one cell is the model's own record.
using CfResult = model_sheet::CfResult;
struct PivotSummary {
  friend bool operator==(const PivotSummary&, const PivotSummary&) = default;
  static constexpr auto json = codec::json::no_members<PivotSummary>("PivotSummary");
};
struct SparklineGroupView {
  friend bool operator==(const SparklineGroupView&, const SparklineGroupView&) = default;
  static constexpr auto json = codec::json::no_members<SparklineGroupView>("SparklineGroupView");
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
