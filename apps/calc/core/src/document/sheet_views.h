// The views of many cells of one sheet. What every cell of the sheet shares
// (the engine's sheet record, the sheet's data and format, whether it has
// spills or merges, the columns' widths) is looked up once, and each cell's
// content and value come from one lookup of its stored entry. A view made
// here equals CalcDocument::cell_view of the same cell, which is built by
// this class too. A view may also be written straight into a JSON reply,
// with the same bytes as the view's description writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc_core/document/document.h"
#include "codec/json/writer.h"
#include "model_sheet/numfmt/numfmt.h"

namespace calc_core {

class SheetViews {
 public:
  // The workbook must not change while the object is used.
  SheetViews(const Workbook& workbook, SheetId sheet);

  CellView view(std::uint32_t row, std::uint32_t col);

  // Starts fetching the memory a later view of the cell reads first (its
  // entry's place in the sheet's index), so that a walk over many cells
  // waits for it less.
  void prefetch(std::uint32_t row, std::uint32_t col) const noexcept {
    if (cells_) cells_->prefetch_entry(row, col);
  }

  // The cell's stored entry (null when it has none), once its index slot
  // has come; a walk finds it a few cells ahead, fetches what the view will
  // read behind it (a text constant's box) and hands its content to
  // view_into, so that the view neither looks it up again nor waits for the
  // box.
  const engine_formula::Sheet::Entry* entry_ahead(std::uint32_t row, std::uint32_t col) const noexcept {
    const engine_formula::Sheet::Entry* entry = cells_ ? cells_->find_entry(row, col) : nullptr;
    if (entry) {
      if (const engine_formula::Value* v = entry->content.if_value()) {
        if (const std::string* text = v->if_text()) engine_formula::engine::fetch_ahead(text);
      }
    }
    return entry;
  }

  // The same view written into `view`, a default-made one (as a list's new
  // element is), so that a list of views is filled in place. `stored` is
  // what the caller found stored at the cell, if anything: a stored constant
  // is its own value, so the cell's entry is not looked up again.
  void view_into(CellView& view, std::uint32_t row, std::uint32_t col, const engine_formula::CellContent* stored);

  // Writes the view as its description writes it. The common cells (a
  // constant that is empty, a number General shows as its editor text, a
  // text under General) are written from what is stored, with no view made;
  // the rest through view_into on one view kept for the purpose.
  void write(codec::json::Writer& w, std::uint32_t row, std::uint32_t col, const engine_formula::CellContent* stored);

 private:
  // Whether a number's text does not fit its column (a merged cell is never
  // marked).
  bool narrow(double number, const model_sheet::CellText& formatted, const model_sheet::CellStyle& style,
              const CellCoord& c);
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
  CellView scratch_;  // the view write makes for a cell off the short roads
};

// From how many cells of one sheet a patch held as text has its views
// written on several threads, the one-thread road staying for smaller
// ones; gives back the size before. Tests lower it, so that a small patch
// is written in slices.
std::size_t set_sliced_views_from(std::size_t cells) noexcept;

}  // namespace calc_core
