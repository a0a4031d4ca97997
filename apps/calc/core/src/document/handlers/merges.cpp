// Merge handlers (mergeCells, unmergeCells, restoreMerges) and the sheet
// states they and setInput record: the merged areas and the AutoFilter.
#include "calc_core/command/paste.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/cell_family.h"
#include "document/inverse.h"
#include "document/road.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::handlers {
namespace detail {

// Copies the sheet's merged areas into the Rect form that a restoreMerges command carries. The
// handlers below call it before they change anything, because afterwards the workbook holds only
// the new list and undo would have nothing to go back to.
std::vector<Rect> merge_rects(const Workbook& workbook, SheetId sheet) {
  std::vector<Rect> out;
  for (const model_sheet::MergeRect& m : workbook.merges(sheet)) out.push_back(Rect{m.r0, m.c0, m.r1, m.c1});
  return out;
}

// Reads the list as it stands at the call, so it belongs after the change. The patch carries the
// sheet's whole list of merged areas rather than a difference.
CalcPatch merges_patch(const Workbook& workbook, SheetId sheet) {
  const auto merges = workbook.merges(sheet);
  CalcPatch patch;
  patch.merges.push_back(SheetMerges{sheet, {merges.begin(), merges.end()}});
  return patch;
}

// Both states are read at the call, so the command must be built before the filter or the sort
// state changes; built later, it would restore the new state.
CalcCommand filter_state_inverse(const Workbook& workbook, SheetId sheet) {
  return CalcCommand{RestoreFilterState{sheet.id, workbook.auto_filter(sheet), workbook.sort_state(sheet)}};
}

}  // namespace detail

namespace {

CalcCommand restore_merges_of(SheetId sheet, std::vector<Rect> merges) {
  return CalcCommand{RestoreMerges{sheet.id, std::move(merges)}};
}

}  // namespace

Result merge_cells(CalcDocument& doc, const MergeCells& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  Workbook& wb = doc.workbook;
  std::vector<Rect> before = detail::merge_rects(wb, range->sheet);
  // Every kind of content but the top-left cell's goes: all are listed.
  std::vector<RestoredCell> listed;
  std::vector<CellCoord> cells;
  {
    model_sheet::CellWalk walk = wb.cells_in(*range);
    while (const auto item = walk.next()) {
      // A cell that has only a style is passed over, as it has no content to bring back. Merging
      // A1:B2 with values in A1 and B2 therefore lists B2 alone.
      if (item->content->is_empty() || (item->coord.row == cmd.r0 && item->coord.col == cmd.c0)) continue;
      listed.emplace_back(item->coord.row, item->coord.col, model_sheet::snapshot::content_to_input(*item->content),
                          item->style);
      // The coordinates are kept apart from `listed`, which is moved into the inverse before the
      // patch needs to know which cells were emptied.
      cells.push_back(item->coord);
    }
  }
  // The inverse before the merge: should the patch run out of memory, it
  // takes the merge back.
  Applied out;
  out.inverse = restore_merges_of(range->sheet, std::move(before));
  if (!listed.empty()) {
    std::vector<CalcCommand> cells_back;
    cells_back.push_back(inverse::restore_cells(range->sheet, std::move(listed)));
    inverse::after(out.inverse, std::move(cells_back), false);
  }
  auto recalc = wb.merge_cells(*range);
  if (!recalc) return std::unexpected(CalcError(std::move(recalc.error())));
  return road::undone_on_failure(doc, out.inverse, [&]() -> Result {
    out.patch = doc.content_patch(cells, *recalc);
    out.patch.merge(detail::merges_patch(wb, range->sheet));
    return std::move(out);
  });
}

Result unmerge_cells(CalcDocument& doc, const UnmergeCells& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  Workbook& wb = doc.workbook;
  std::vector<Rect> before = detail::merge_rects(wb, range->sheet);
  // The inverse of an unmerge holds merged areas only, with no cell contents, unlike the one
  // merge_cells builds.
  if (auto done = wb.unmerge_cells(*range); !done) return std::unexpected(CalcError(std::move(done.error())));
  return Applied{restore_merges_of(range->sheet, std::move(before)), detail::merges_patch(wb, range->sheet)};
}

Result restore_merges(CalcDocument& doc, const RestoreMerges& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  Workbook& wb = doc.workbook;
  // The inverse is again a restoreMerges, holding the list this one replaces, so undo and redo
  // swap two full lists. The command's list stands for all areas of the sheet, not for additions
  // to it.
  std::vector<Rect> before = detail::merge_rects(wb, *sheet);
  std::vector<model_sheet::MergeRect> areas;
  areas.reserve(cmd.merges.size());
  for (const Rect& r : cmd.merges) areas.push_back(model_sheet::MergeRect{r.r0, r.c0, r.r1, r.c1});
  if (auto done = wb.set_merges(*sheet, std::move(areas)); !done)
    return std::unexpected(CalcError(std::move(done.error())));
  return Applied{restore_merges_of(*sheet, std::move(before)), detail::merges_patch(wb, *sheet)};
}

}  // namespace calc_core::handlers
