// Cell handlers: typed input into one cell (with the number format typed
// entry gives and the AutoFilter's growth by the row below it), clearing the
// contents of a rectangle, and the restore of cell inputs with their own
// styles that undoes cell edits.
#include "calc_core/command/cells.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/handlers/table_ops.h"
#include "document/inverse.h"
#include "document/road.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::handlers {
namespace detail {

std::vector<RestoredCell> cell_entries(const Workbook& workbook, const RangeRef& range) {
  std::vector<RestoredCell> out;
  model_sheet::CellWalk walk = workbook.cells_in(range);
  while (const auto item = walk.next())
    out.emplace_back(item->coord.row, item->coord.col, model_sheet::snapshot::content_to_input(*item->content),
                     item->style);
  return out;
}

std::vector<RestoredCell> clear_fully_entries(const Workbook& workbook, const RangeRef& range) {
  std::vector<RestoredCell> out;
  model_sheet::CellWalk walk = workbook.cells_in(range);
  while (const auto item = walk.next()) out.emplace_back(item->coord.row, item->coord.col, std::string(), 0);
  return out;
}

}  // namespace detail

Result set_input(CalcDocument& doc, const SetInput& cmd) {
  // A table's calculated columns and growth come first; what they leave
  // takes the ordinary road below.
  if (auto handled = table_ops::table_set_input(doc, SheetId{cmd.sheet}, cmd.row, cmd.col, cmd.input))
    return std::move(*handled);
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  const CellCoord cell{*sheet, cmd.row, cmd.col};
  std::string previous = model_sheet::snapshot::content_to_input(wb.content(cell));
  detail::TypedEntry typed = detail::typed_entry(wb, cell, cmd.input);
  // The constant (or the emptiness) the cell already holds, typed again, is
  // no edit; a formula typed again is run again, as a person re-entering it
  // in manual calculation means.
  if (typed.input == previous && !typed.number_format && !wb.content(cell).is_formula())
    return table_ops::empty_result();
  Applied out;
  if (previous.empty())
    out.inverse = CalcCommand{ClearRange{cmd.sheet, cmd.row, cmd.col, cmd.row, cmd.col}};
  else
    out.inverse = CalcCommand{SetInput{cmd.sheet, cmd.row, cmd.col, std::move(previous)}};
  // A write refused changes nothing; one that runs out of memory may have
  // written the cell all the same, and a later step may fail: those put
  // the cell back. Each inverse is built beside the kept one and then put
  // in its place.
  auto recalc = road::contained([&]() -> std::expected<Recalc, CalcError> {
    auto written = wb.set_input(cell, typed.input);
    if (!written) return std::unexpected(CalcError(std::move(written.error())));
    return std::move(*written);
  });
  if (!recalc) {
    if (recalc.error().kind() == CalcError::Kind::OutOfMemory) road::undo_quietly(doc, *out.inverse);
    return std::unexpected(std::move(recalc.error()));
  }
  return road::undone_on_failure(doc, out.inverse, [&]() -> Result {
    const CellCoord shown[] = {cell};
    out.patch = doc.content_patch(shown, *recalc);

    if (typed.number_format) {
      ApplyStyle format{cmd.sheet, cmd.row, cmd.col, cmd.row, cmd.col, {}};
      format.patch.number_format = std::move(typed.number_format);
      auto styled = apply_cmd(doc, CalcCommand{std::move(format)});
      if (!styled) return std::unexpected(std::move(styled.error()));
      if (styled->inverse) {
        std::vector<CalcCommand> both;
        both.push_back(std::move(*styled->inverse));
        both.push_back(*out.inverse);
        out.inverse = inverse::compound(std::move(both));
      }
      out.patch.merge(std::move(styled->patch));
    }

    CalcCommand filter_before = detail::filter_state_inverse(wb, *sheet);
    auto grew = wb.grow_auto_filter(cell.sheet, cell.row, cell.col);
    if (!grew) return std::unexpected(CalcError(std::move(grew.error())));
    if (*grew) {
      std::optional<CalcCommand> with_filter = out.inverse;
      std::vector<CalcCommand> filter;
      filter.push_back(std::move(filter_before));
      inverse::after(with_filter, std::move(filter), false);
      out.inverse = std::move(with_filter);
      out.patch.sheets = doc.sheet_infos();
    }
    return std::move(out);
  });
}

Result clear_range(CalcDocument& doc, const ClearRange& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  Workbook& wb = doc.workbook;
  // Constants and formulas only: cells with a style alone keep it and are
  // not listed, and a spilled array's cells go with their anchor.
  std::vector<RestoredCell> listed;
  std::vector<CellCoord> cells;
  {
    model_sheet::CellWalk walk = wb.cells_in(*range);
    while (const auto item = walk.next()) {
      if (!item->content->is_value() && !item->content->is_formula()) continue;
      listed.emplace_back(item->coord.row, item->coord.col, model_sheet::snapshot::content_to_input(*item->content),
                          item->style);
      cells.push_back(item->coord);
    }
  }
  if (cells.empty()) return table_ops::empty_result();
  // The inverse first: a clear that fails part way, or runs out of memory,
  // puts back the cells it cleared.
  Applied out;
  out.inverse = inverse::restore_cells(range->sheet, std::move(listed));
  return road::undone_on_failure(doc, out.inverse, [&]() -> Result {
    road::HandlerBatch batch(wb);
    std::optional<CalcError> failure;
    try {
      for (const CellCoord& cell : cells) {
        if (auto done = wb.clear(cell); !done) {
          failure = CalcError(std::move(done.error()));
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      failure = CalcError::out_of_memory();
    }
    const Recalc recalc = batch.end();
    if (failure) return std::unexpected(std::move(*failure));
    out.patch = doc.content_patch(cells, recalc);
    return std::move(out);
  });
}

Result restore_cells(CalcDocument& doc, const RestoreCells& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (cmd.cells.empty()) return Applied{inverse::restore_cells(*sheet, {}), CalcPatch{}};
  std::vector<Write> writes;
  writes.reserve(cmd.cells.size());
  const Workbook& wb = doc.workbook;
  for (const auto& [row, col, input, style] : cmd.cells) {
    const CellCoord cell{*sheet, row, col};
    // A cell that already holds the input and style is left alone, so its
    // undo holds no write of it either: the formula restores around a cell
    // shift would otherwise pile up by one at every undo and redo.
    if (!input.empty() && wb.cell_style_id(cell) == style) {
      const auto& content = wb.content(cell);
      if ((content.is_value() || content.is_formula()) && model_sheet::snapshot::content_to_input(content) == input)
        continue;
    }
    writes.push_back(Write{cell, WriteContent{WriteContent::Input{input}}, style});
  }
  // Nothing to write: an empty compound, which the flattening of inverses
  // drops.
  if (writes.empty()) return Applied{inverse::compound({}), CalcPatch{}};
  return doc.write_cells(std::move(writes));
}

}  // namespace calc_core::handlers
