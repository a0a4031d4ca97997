// The cells a sheet's snapshot is built from: its own contents (constants and
// formulas) and its own styles, found from the stored inputs alone, so that a
// huge spill costs its anchor and nothing per spilled cell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet::snapshot {

// Calls fn for every cell of the sheet with an own content or an own style,
// row by row, left to right. A spilled cell comes only when it has an own
// style, and then with no content (engine::EMPTY). An unknown sheet has none.
void for_each_input_cell(const Workbook& wb, SheetId sheet,
                         const std::function<void(const CellItem&)>& fn);

// Whether typing `s` gives the text `s` itself, when its characters decide
// it; none when only the number, date and time readers can tell.
std::optional<bool> typed_as_text(std::string_view s);

// content_to_input with the year that typed dates without one fall in given
// (0: read the clock): reading the clock per cell would cost more than the
// rest of a large snapshot.
std::string content_to_input_in_year(const engine_formula::CellContent& content,
                                     std::int32_t year);

}  // namespace model_sheet::snapshot
