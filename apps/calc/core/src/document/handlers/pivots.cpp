// Pivot-table commands, with their restore, and the check that keeps edits
// off pivot output. Every command but the restore runs inside the pivot
// journal: the cells its renderings overwrote, and the pivot snapshot taken
// before it, make its undo, and put everything back when it fails.
#include <algorithm>
#include <map>
#include <set>

#include "calc_core/command/restore.h"
#include "calc_core/command/tables.h"
#include "document/handlers/pivot_family.h"
#include "document/handlers/pivot_arms.h"
#include "document/inverse.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/tables/table.h"

namespace calc_core::handlers {

// The workbook answers from the stored outputs' rectangles and sorted cells,
// and from the locations of pivot tables that have none.
std::expected<void, CalcError> check_pivot_edit(const CalcDocument& doc, const RangeRef& range) {
  if (auto ok = doc.workbook.check_pivot_edit(range); !ok) return std::unexpected(CalcError(std::move(ok.error())));
  return {};
}

namespace pivots {
namespace {

using before::PivotState;
using model_sheet::pivot::PivotJournal;

// The command layer and the model each have their own SheetPivots type; this copies the one into
// the other.
std::vector<model_sheet::pivot::SheetPivots> model_sheets(const std::vector<SheetPivots>& sheets) {
  std::vector<model_sheet::pivot::SheetPivots> out;
  out.reserve(sheets.size());
  for (const SheetPivots& s : sheets) out.push_back(model_sheet::pivot::SheetPivots{s.sheet, s.pivots});
  return out;
}

void restore_state(CalcDocument& doc, const PivotState& state) {
  const std::vector<model_sheet::pivot::SheetPivots> sheets = model_sheets(state.sheets);
  doc.workbook.restore_pivot_state(state.caches, sheets);
}

// The journal by sheet, ascending, each sheet's entries in journal order as
// the inputs and own styles that recreate them.
std::map<std::uint32_t, std::vector<RestoredCell>> restore_lists(const PivotJournal& journal) {
  // The ordered map gives the ascending sheet order that the undo is promised to have.
  std::map<std::uint32_t, std::vector<RestoredCell>> out;
  for (const auto& e : journal.entries)
    out[e.cell.sheet.id].emplace_back(e.cell.row, e.cell.col, model_sheet::snapshot::content_to_input(e.content),
                                      e.style);
  return out;
}

// The ids come from states before and after a change, so some may belong to sheets that are gone;
// these are dropped. The set makes the result ascending and free of repeats.
std::vector<SheetId> existing(const CalcDocument& doc, const std::set<std::uint32_t>& ids) {
  std::vector<SheetId> out;
  for (std::uint32_t id : ids)
    if (doc.workbook.engine.sheet_name(SheetId{id})) out.push_back(SheetId{id});
  return out;
}

// The cells of every stored pivot output: their pivot roles change with
// the definitions even where their contents stay.
void output_cells(const CalcDocument& doc, std::vector<CellCoord>& out) {
  for (SheetId id : doc.workbook.engine.sheet_order())
    for (const auto& [_, output] : doc.workbook.sheet_data(id).pivot_outputs)
      for (const auto& cell : output.cells) out.push_back(CellCoord{id, cell.row, cell.col});
}

Result restore_pivots(CalcDocument& doc, const RestorePivots& cmd) {
  // This snapshot becomes the inverse, so undoing a restore is another restore, and redo works the
  // same way.
  PivotState before = before::pivot_state(doc);
  const bool same = before.caches == cmd.caches && before.sheets == cmd.sheets;
  std::vector<CellCoord> marked;
  // Taken on both sides of the restore: the first call catches cells that stop being pivot output,
  // the second those that become it. When the state is unchanged no cell needs marking.
  if (!same) output_cells(doc, marked);
  restore_state(doc, PivotState{cmd.caches, cmd.sheets});
  if (!same) output_cells(doc, marked);
  // A cell in both the old and the new output was collected twice; sorting brings the two together
  // for unique.
  std::ranges::sort(marked);
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  // Sheets from before and after are both listed, so one that lost its last pivot table is still
  // reported.
  std::set<std::uint32_t> sheets;
  for (const SheetPivots& s : before.sheets) sheets.insert(s.sheet.id);
  for (const SheetPivots& s : before::pivot_state(doc).sheets) sheets.insert(s.sheet.id);
  const Recalc recalc = doc.workbook.recalc_all();
  Applied out;
  out.patch = doc.content_patch(marked, recalc);
  out.patch.pivot_sheets = existing(doc, sheets);
  out.patch.stale_pivots = doc.workbook.stale_pivots();
  mark_pivot_charts(doc, out.patch);
  // The snapshot is moved away only here, after the comparison and the sheet list have read it.
  out.inverse = inverse::restore_pivots(std::move(before.caches), std::move(before.sheets));
  return out;
}

}  // namespace

void take_back(CalcDocument& doc, const PivotState& before) {
  // Taking the journal closes it first, so the cells written back below are not recorded as
  // further pivot output.
  const PivotJournal journal = doc.workbook.take_pivot_journal();
  // The answers are dropped, as there is no further fallback: an entry may lie on an added sheet
  // that the arm has already removed.
  for (auto& [sheet, cells] : restore_lists(journal))
    (void)apply_cmd(doc, inverse::restore_cells(SheetId{sheet}, std::move(cells)));
  // The comparison skips the restore when the command failed before it changed a pivot table or
  // cache.
  if (before::pivot_state(doc) != before) restore_state(doc, before);
}

Applied pivot_applied(CalcDocument& doc, PivotState before, const Recalc& recalc, std::vector<CalcCommand> extra) {
  // Closed before the undo is put together; the entries hold what the cells had before the
  // renderings overwrote them.
  const PivotJournal journal = doc.workbook.take_pivot_journal();
  std::map<std::uint32_t, std::vector<RestoredCell>> lists = restore_lists(journal);
  // Three sources are joined: sheets that held pivot tables before, sheets that hold them now, and
  // sheets where the journal recorded cells.
  std::set<std::uint32_t> sheets;
  for (const SheetPivots& s : before.sheets) sheets.insert(s.sheet.id);
  for (const SheetPivots& s : before::pivot_state(doc).sheets) sheets.insert(s.sheet.id);
  for (const auto& [sheet, _] : lists) sheets.insert(sheet);

  std::vector<CellCoord> cells;
  cells.reserve(journal.entries.size());
  for (const auto& e : journal.entries) cells.push_back(e.cell);
  Applied out;
  // The journal says which cells were rendered over and recalc which ones changed through
  // formulas; the patch needs both.
  out.patch = doc.content_patch(cells, recalc);
  out.patch.pivot_sheets = existing(doc, sheets);

  std::vector<CalcCommand> undo;
  undo.reserve(lists.size() + 1 + extra.size());
  // Sheets added by the command are removed last, because these restoreCells may name cells on
  // them and would find no sheet if it went first.
  for (auto& [sheet, entries] : lists) undo.push_back(inverse::restore_cells(SheetId{sheet}, std::move(entries)));
  // before is emptied here, so the sheet list above has to be complete by now.
  undo.push_back(inverse::restore_pivots(std::move(before.caches), std::move(before.sheets)));
  for (CalcCommand& c : extra) undo.push_back(std::move(c));
  out.inverse = inverse::compound(std::move(undo));
  return out;
}

InnerResult pivot_cmd_inner(CalcDocument& doc, const CalcCommand& command) {
  // Only picks the arm; opening the journal and taking back a failure are left to pivot_cmd.
  // RestorePivots has no case, as pivot_cmd handles it earlier, and would end in the not-available
  // error like a command of another family.
  switch (command.kind()) {
    case CommandKind::CreatePivot: return arms::create(doc, command.get<CreatePivot>());
    case CommandKind::UpdatePivot: return arms::update(doc, command.get<UpdatePivot>());
    case CommandKind::RefreshPivot: return arms::refresh(doc, command.get<RefreshPivot>());
    case CommandKind::DeletePivot: return arms::delete_(doc, command.get<DeletePivot>());
    case CommandKind::MovePivot: return arms::move(doc, command.get<MovePivot>());
    case CommandKind::ExpandCollapse: return arms::expand_collapse(doc, command.get<ExpandCollapse>());
    case CommandKind::SetPageFilter: return arms::set_page_filter(doc, command.get<SetPageFilter>());
    case CommandKind::ChangePivotSource: return arms::change_source(doc, command.get<ChangePivotSource>());
    case CommandKind::ShowPivotDetails: return arms::details(doc, command.get<ShowPivotDetails>());
    case CommandKind::GroupPivotField: return arms::group(doc, command.get<GroupPivotField>());
    case CommandKind::UngroupPivotField: return arms::ungroup(doc, command.get<UngroupPivotField>());
    case CommandKind::SetCalculatedField: return arms::calculated_field(doc, command.get<SetCalculatedField>());
    case CommandKind::SetCalculatedItem: return arms::calculated_item(doc, command.get<SetCalculatedItem>());
    case CommandKind::ShowReportFilterPages: return arms::report_pages(doc, command.get<ShowReportFilterPages>());
    default: break;
  }
  return std::unexpected(CalcError::not_available(std::string(command.name())));
}

}  // namespace pivots

Result pivot_cmd(CalcDocument& doc, const CalcCommand& command) {
  // A restore runs without the journal: it sets the whole pivot state at once, and its inverse is
  // the state it replaced.
  if (const auto* restore = command.get_if<RestorePivots>()) return pivots::restore_pivots(doc, *restore);
  Workbook& wb = doc.workbook;
  // The snapshot has to come before the arm runs, since both the undo and the taking back of a
  // failure rely on it.
  before::PivotState before = before::pivot_state(doc);
  // Remembered to tell afterwards whether the command added styles.
  const std::size_t styles = wb.styles.len();
  wb.start_pivot_journal();
  pivots::InnerResult inner = pivots::pivot_cmd_inner(doc, command);
  if (!inner) {
    // Also closes the journal, so neither way out of this function leaves it open.
    pivots::take_back(doc, before);
    return std::unexpected(std::move(inner.error()));
  }
  Applied applied = pivots::pivot_applied(doc, std::move(before), inner->recalc, std::move(inner->extra));
  // A different count means the style list changed, and the patch then carries the whole list;
  // otherwise styles are left out of it.
  if (wb.styles.len() != styles) {
    const auto list = wb.styles.iter();
    applied.patch.styles = std::vector<model_sheet::CellStyle>(list.begin(), list.end());
  }
  if (inner->patch) {
    // The arm's patch, which describes added sheets, comes first and that of the renderings is
    // merged onto it, so that later content is applied over earlier.
    CalcPatch merged = std::move(*inner->patch);
    merged.merge(std::move(applied.patch));
    applied.patch = std::move(merged);
  }
  // Done after the merge, so chart sheets already listed by either patch are seen and not added
  // again.
  pivots::mark_pivot_charts(doc, applied.patch);
  return applied;
}

}  // namespace calc_core::handlers
