// The views of many cells of one sheet. What every cell of the sheet shares
// (the engine's sheet record, the sheet's data and format, whether it has
// spills or merges, the columns' widths) is looked up once, and each cell's
// content and value come from one lookup of its stored entry. A view made
// here equals CalcDocument::cell_view of the same cell, which is built by
// this class too.
#pragma once

#include <cstdint>
#include <vector>

#include "calc_core/document/document.h"

namespace calc_core {

class SheetViews {
 public:
  // The workbook must not change while the object is used.
  SheetViews(const Workbook& workbook, SheetId sheet);

  CellView view(std::uint32_t row, std::uint32_t col);

  // The same view written into `view`, a default-made one (as a list's new
  // element is), so that a list of views is filled in place. `stored` is
  // what the caller found stored at the cell, if anything: a stored constant
  // is its own value, so the cell's entry is not looked up again.
  void view_into(CellView& view, std::uint32_t row, std::uint32_t col, const engine_formula::CellContent* stored);

 private:
  // The width of a column in the sheet format's unit, looked up once per
  // column.
  double col_width(std::uint32_t col);

  const Workbook& wb_;
  SheetId sheet_;
  const engine_formula::Sheet* cells_;  // null for a sheet the engine does not know
  const model_sheet::SheetData& data_;
  double default_width_;
  bool spills_;  // the sheet has a spill record
  bool merges_;  // the sheet has a merged range
  std::vector<double> widths_;  // by column; negative: not looked up yet
};

}  // namespace calc_core
