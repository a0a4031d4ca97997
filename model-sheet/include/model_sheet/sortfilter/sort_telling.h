// A sort that tells its caller, cell by cell, what it changes, so that the
// caller need not compare the range before and after: for a workbook
// without formulas, where nothing but the moved cells can change.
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

// Whether sort_range_telling may be used: no formula anywhere in the
// workbook, so nothing but the moved cells can change (no spill comes or
// goes, no formula is rewritten or recalculated).
bool sort_tells_changes(const Workbook& wb);

// Workbook::sort_range of a workbook that sort_tells_changes, telling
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
