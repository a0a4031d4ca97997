// The read-only sparkline queries of the document: a sheet's groups with the
// current numbers of their sparklines, and the groups that show in one
// block of cells.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "calc_core/document/errors.h"
#include "calc_core/document/feature_views.h"

namespace calc_core {

class CalcDocument;

// One view per group of the sheet, in stored order; an unknown sheet fails.
[[nodiscard]] std::expected<std::vector<SparklineGroupView>, CalcError> sheet_sparklines(
    const CalcDocument& doc, engine_formula::SheetId sheet);

// The groups with a sparkline in rows r0..r1 and columns c0..c1, each with
// only those sparklines (in group order) and their numbers: a block of the
// grid resolves what it shows, not every sparkline of the sheet.
std::vector<SparklineGroupView> region_sparklines(const CalcDocument& doc, engine_formula::SheetId sheet,
                                                  std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                                                  std::uint32_t c1);

}  // namespace calc_core
