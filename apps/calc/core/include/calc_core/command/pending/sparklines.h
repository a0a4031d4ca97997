// The sparkline command: a sheet's whole new list of sparkline groups, which
// every sparkline edit of the page sends (and its undo sends back).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/sparkline/sparkline.h"

namespace calc_core {

// An empty list removes every sparkline of the sheet.
struct SetSparklineGroups {
  std::uint32_t sheet = 0;
  std::vector<model_sheet::sparkline::SparklineGroup> groups;
  friend bool operator==(const SetSparklineGroups&, const SetSparklineGroups&) = default;
  static constexpr auto json = codec::json::members("SetSparklineGroups",
                                                    codec::json::required("sheet", &SetSparklineGroups::sheet),
                                                    codec::json::required("groups", &SetSparklineGroups::groups));
};

}  // namespace calc_core
