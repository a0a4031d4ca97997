// Helpers shared by the workbook's pivot units (private).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet::pivots {

// Live sheets in tab order.
std::vector<SheetId> live_sheets(const Workbook& wb);
// "invalid pivot table: {text}".
Error invalid(std::string text);
// One more than the largest id (1 for none); the smallest free id from 1
// when the largest is 4,294,967,295.
std::uint32_t fresh_id(std::vector<std::uint32_t> used);

}  // namespace model_sheet::pivots
