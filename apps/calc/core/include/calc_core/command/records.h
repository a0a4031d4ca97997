// Small records of the command module that commands of later areas carry:
// StyleRename (one renamed custom table style) and RangeFormat (a rectangle
// with the cell style laid over it).
#pragma once

#include <cstdint>
#include <string>

#include "codec/json/record.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/table_styles/table_styles.h"

namespace calc_core {

// The model's record, which the table-style rules read.
using StyleRename = model_sheet::StyleRename;

struct RangeFormat {
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  model_sheet::CellStyle patch;
  friend bool operator==(const RangeFormat&, const RangeFormat&) = default;
  static constexpr auto json = codec::json::members(
      "RangeFormat", codec::json::required("r0", &RangeFormat::r0),
      codec::json::required("c0", &RangeFormat::c0), codec::json::required("r1", &RangeFormat::r1),
      codec::json::required("c1", &RangeFormat::c1),
      codec::json::required("patch", &RangeFormat::patch));
};

}  // namespace calc_core
