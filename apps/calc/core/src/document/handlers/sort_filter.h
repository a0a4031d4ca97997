// Pieces of the sort and filter handlers that tests and the benchmarks
// reach: the header guess of the one-click sort, the sort itself, and the
// row snapshot a filter operation falls back on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "calc_core/document/document.h"
#include "document/handlers.h"
#include "model_sheet/sortfilter/sort.h"

namespace calc_core::handlers {

// Sorts the checked range by the spec: the inverse [restoreCells of the
// cells that changed, the filter state before] and the patch of the changed
// and recalculated cells with every sheet.
Result sort(CalcDocument& doc, const RangeRef& range, const model_sheet::SortSpec& spec);

namespace detail {

// The same sort by comparing every cell of the range before and after it,
// as `sort` does whenever a formula exists (one may rewrite or spill over
// cells the sort did not move).
Result sort_by_comparing(CalcDocument& doc, const RangeRef& range, const model_sheet::SortSpec& spec);

// Whether the region's first row is a header for a sort by `col`: only
// texts and blanks with at least one text, and then either a second row
// holding something other than text or a different effective style in
// `col`. A region of one row has none.
bool looks_like_header(const Workbook& wb, const RangeRef& region, std::uint32_t col);

// Every row entry of a sheet, as a filter operation takes it before it runs.
using RowSnapshot = std::map<std::uint32_t, model_sheet::RowInfo>;

// The rows whose entry differs from the snapshot, each with its entry there
// (the default for a row that had none), ascending.
std::vector<std::pair<std::uint32_t, model_sheet::RowInfo>> rows_changed_since(const Workbook& wb, SheetId sheet,
                                                                               const RowSnapshot& before);

// The operation of a filter step: edits the sheet's filter state and
// reports the rows whose flags it changed.
using FilterOperation =
    std::function<std::expected<model_sheet::FilterChange, model_sheet::Error>(Workbook&, SheetId)>;

// Whether a filter step's patch carries the sheet list, or leaves it to the
// caller, whose later stage builds it once (the slicer views in it read the
// filtered rows of every slicer's table, and are costly on a long table).
enum class SheetList { Now, Later };

// One change to a sheet's filtering with its inverse ([restoreRows of the
// rows it changed, the sheet's filter state before]) and its patch (rows,
// recalculated cells, every sheet unless `sheets` is Later). A failure puts
// the filter state and every row entry back as they were.
Result filter_step(CalcDocument& doc, SheetId sheet, const FilterOperation& operation,
                   SheetList sheets = SheetList::Now);

}  // namespace detail
}  // namespace calc_core::handlers
