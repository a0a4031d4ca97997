// A sort that tells its caller, cell by cell, what it changes, so that the
// caller need not compare the range before and after: for a sheet without
// spills, where no input text changes but the moved cells' (the formulas
// that compute again are the sort's recalculation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "engine_formula/engine/cell_content.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/style/style_table.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::sortfilter {

// Told by a sort, cell by cell, what it changes, so that the caller need
// not compare the range before and after (sort_range_telling).
class SortChanges {
 public:
  virtual ~SortChanges() = default;
  // Before the first cell: at most this many cells follow, and whether
  // each content told as a cell's before stays where it is (in the cell it
  // moved to) until the workbook is next written; else it is only there
  // while it is told.
  virtual void expect(std::size_t cells, bool lasting) {
    (void)cells;
    (void)lasting;
  }
  // A cell whose input text or own style the sort changes: its content and
  // own style before, and whether it holds content or a style after.
  virtual void changed(std::uint32_t row, std::uint32_t col, const engine_formula::CellContent& before,
                       StyleId style, bool filled) = 0;
};

// Whether sort_range_telling may be used on the sheet: a live sheet with
// no spill (laid or blocked), so no cell of a spill comes or goes with
// the moves, and no input text changes but the moved cells' (a moved
// formula's references move with it; formulas elsewhere keep their texts
// and are computed again through the graph).
bool sort_tells_changes(const Workbook& wb, SheetId sheet);

// Workbook::sort_range of a sheet that sort_tells_changes, telling
// `changes` of every cell whose input text or own style the sort changes,
// as it writes the cell: in the order the moved lines are written (line by
// line, across each). A cell it does not tell of keeps its input text and
// own style.
std::expected<Recalc, Error> sort_range_telling(Workbook& wb, const RangeRef& range, const SortSpec& spec,
                                                SortChanges& changes);

}  // namespace model_sheet::sortfilter

namespace model_sheet {
using sortfilter::SortChanges;
}  // namespace model_sheet
