// The pivot arms over the workbook's refresh, change of source and details:
// refreshPivot, changePivotSource and showPivotDetails.
#include <algorithm>

#include "calc_core/command/restore.h"
#include "calc_core/command/tables.h"
#include "document/handlers/pivot_arms.h"
#include "document/inverse.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/tables/table.h"

namespace calc_core::handlers::pivots::arms {
namespace {

// Turns the workbook's answer into an arm's result. The undo list and the patch stay empty, since
// pivot_applied builds both from the journal when no other step was taken.
InnerResult recalc_only(std::expected<Recalc, model_sheet::Error> done) {
  if (!done) return std::unexpected(CalcError(std::move(done.error())));
  return Inner{std::move(*done), {}, std::nullopt};
}

// Changed cells of several recalculations, ascending without repeats.
void join(Recalc& into, Recalc more) {
  // Both lists must already be ascending, because merge only interleaves them. A cell found in
  // both ends up side by side, which is all that unique can remove: {A1, B2} and {B2, C3} give
  // {A1, B2, C3}.
  std::vector<CellCoord> both;
  both.reserve(into.changed.size() + more.changed.size());
  std::ranges::merge(into.changed, more.changed, std::back_inserter(both));
  both.erase(std::unique(both.begin(), both.end()), both.end());
  into.changed = std::move(both);
}

}  // namespace

InnerResult refresh(CalcDocument& doc, const RefreshPivot& cmd) {
  // An id refreshes through that one pivot table; without an id the command goes over the
  // workbook's caches.
  if (cmd.id) return recalc_only(doc.workbook.refresh_pivot(*cmd.id));
  // Caches that keep file XML cannot be read again and are passed over;
  // the first failure ends the command, and the handler takes back the
  // refreshes before it.
  std::vector<std::uint32_t> ids;
  for (const model_sheet::PivotCache& c : doc.workbook.pivot_caches)
    if (!c.raw) ids.push_back(c.id);
  Inner out;
  // The ids were gathered first, so pivot_caches is not being walked while refresh_cache works on
  // the workbook. With no ids the result is an empty success.
  for (std::uint32_t id : ids) {
    auto done = doc.workbook.refresh_cache(id);
    if (!done) return std::unexpected(CalcError(std::move(done.error())));
    join(out.recalc, std::move(*done));
  }
  return out;
}

InnerResult change_source(CalcDocument& doc, const ChangePivotSource& cmd) {
  // Resolving the source only reads, so a refusal here comes before anything has changed.
  auto source = source_of(doc, cmd.source);
  if (!source) return std::unexpected(std::move(source.error()));
  return recalc_only(doc.workbook.change_pivot_source(cmd.id, *source));
}

InnerResult details(CalcDocument& doc, const ShowPivotDetails& cmd) {
  auto found = doc.workbook.pivot_details(cmd.id, cmd.row, cmd.col);
  if (!found) return std::unexpected(CalcError(std::move(found.error())));
  // The sheet of the pivot table is the one the new sheet goes in front of.
  const auto where = doc.workbook.pivot(cmd.id);
  auto added = new_pivot_sheet(doc, where ? std::optional(where->first) : std::nullopt);
  if (!added) return std::unexpected(std::move(added.error()));

  std::vector<RestoredCell> cells;
  const model_sheet::pivot::PivotDetails& d = *found;
  for (std::uint32_t i = 0; i < d.headers.size(); ++i)
    cells.emplace_back(0u, i, model_sheet::tables::header_input(d.headers[i]), 0u);
  // Headers fill row 0, so record k lands on row k + 1. Values whose input text is empty are left
  // out, and their cells stay blank on the new sheet.
  for (std::uint32_t k = 0; k < d.rows.size(); ++k) {
    for (std::uint32_t j = 0; j < d.rows[k].size(); ++j) {
      std::string input =
          model_sheet::snapshot::content_to_input(engine_formula::CellContent::constant(d.rows[k][j]));
      if (!input.empty()) cells.emplace_back(k + 1, j, std::move(input), 0u);
    }
  }
  CalcPatch patch = std::move(added->patch);
  std::vector<CalcCommand> undo;
  undo.push_back(std::move(added->undo));
  // A failed step leaves no sheet behind: removing it takes back the steps.
  auto written = apply_cmd(doc, inverse::restore_cells(added->sheet, std::move(cells)));
  if (!written) {
    undo_all(doc, undo);
    return std::unexpected(std::move(written.error()));
  }
  patch.merge(std::move(written->patch));
  // The corners are zero-based and row 0 is the header, so 3 records under 4 headers give r1 = 3
  // and c1 = 3. With no records r1 is still 1, which leaves one blank body row, and the max before
  // the subtraction keeps an empty header list from wrapping below zero.
  const auto rows = static_cast<std::uint32_t>(std::max<std::size_t>(d.rows.size(), 1));
  const auto cols = static_cast<std::uint32_t>(std::max<std::size_t>(d.headers.size(), 1) - 1);
  auto table = apply_cmd(doc, CalcCommand{CreateTable{added->sheet.id, 0, 0, rows, cols, true, std::nullopt}});
  if (!table) {
    undo_all(doc, undo);
    return std::unexpected(std::move(table.error()));
  }
  patch.merge(std::move(table->patch));
  // Read after the last step, so the patch carries the sheet list as the command leaves it.
  patch.sheets = doc.sheet_infos();
  // The Recalc is empty because the written cells and the table are already described by the
  // merged patch. Undoing needs only the removal of the sheet, which takes its contents along.
  return Inner{Recalc{}, std::move(undo), std::move(patch)};
}

}  // namespace calc_core::handlers::pivots::arms
