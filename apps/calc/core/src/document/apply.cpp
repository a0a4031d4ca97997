// Applying one command: the road the undo host calls (gate, captures,
// handler, follow-up stages, the one rollback), and the router that hands
// each kind to its handler.
#include <algorithm>
#include <limits>
#include <ranges>
#include <set>

#include "calc_core/command/annotations.h"
#include "calc_core/command/cells.h"
#include "calc_core/command/compound.h"
#include "calc_core/command/paste.h"
#include "calc_core/command/sheets.h"
#include "calc_core/command/sort_filter.h"
#include "calc_core/command/structure.h"
#include "calc_core/command/tables.h"
#include "document/follow_up.h"
#include "document/handlers.h"
#include "document/handlers/annotations.h"
#include "document/handlers/names.h"
#include "document/inverse.h"
#include "document/road.h"

namespace calc_core {

namespace handlers {
namespace {

using Kind = CommandKind;
using engine_formula::StructuralOp;

// All or nothing: members in order; when one fails the inverses gathered so
// far are applied newest first and the member's error is given. Object lists
// that members changed beside their inverses are put back by the road.
Result apply_compound(CalcDocument& doc, const std::vector<CalcCommand>& commands) {
  PatchFold patch;
  road::InputBatch batch(doc.workbook);
  // The members' inverses in the order they were made; `whole` turns false
  // at a member that cannot be undone (the whole then has no inverse).
  std::vector<CalcCommand> inverses;
  inverses.reserve(commands.size());
  bool whole = true;
  std::optional<model_sheet::annotations::CommentIds> comment_ids;
  // Inputs and the clears between them (the undo of inputs into empty cells
  // is a clear of each, newest first) go in the batch.
  auto is_input = [&](std::size_t k) {
    return commands[k].kind() == Kind::SetInput || commands[k].kind() == Kind::ClearRange;
  };
  auto undo_gathered = [&] {
    (void)batch.close();
    for (auto& inv : inverses | std::views::reverse) road::undo_quietly(doc, inv);
  };
  for (std::size_t i = 0; i < commands.size();) {
    // Neighbouring line edits that can go as one move every cell once,
    // neighbouring definitions of names take the name list once, and
    // neighbouring new comments share one set of the ids in use.
    const std::size_t lines = line_edit_run(doc, commands, i);
    const std::size_t names = lines > 1 ? 0 : define_name_run(commands, i);
    const std::size_t run = std::max(lines, names);
    const auto* comment = commands[i].get_if<AddComment>();
    if (!comment) comment_ids.reset();
    const bool input = run <= 1 && is_input(i);
    if (input && i + 1 < commands.size() && is_input(i + 1)) {
      batch.open();
    } else if (!input) {
      if (auto closed = batch.close_into(patch, doc); !closed) {
        undo_gathered();
        return std::unexpected(std::move(closed.error()));
      }
    }
    // A member that runs out of memory fails as any member does, while the
    // inverses of those before it are still at hand.
    auto done = road::contained([&]() -> Result {
      auto member = lines > 1   ? apply_line_edit_run(doc, std::span(commands).subspan(i, run))
                    : names > 1 ? define_names(doc, std::span(commands).subspan(i, run))
                    : comment   ? add_comment(doc, *comment, comment_ids)
                                : apply_cmd(doc, commands[i]);
      if (!member) return member;
      // The inverse first: the room for it is made, and folding the patch
      // may allocate.
      if (member->inverse)
        inverses.push_back(std::move(*member->inverse));
      else
        whole = false;
      patch.add(std::move(member->patch));
      for (const std::size_t end = i + std::max<std::size_t>(run, 1); i < end; ++i) {
        if (auto fault = road::fault_at(doc, road::Point::CompoundMember, i)) [[unlikely]]
          return std::unexpected(std::move(*fault));
      }
      return Applied{};
    });
    if (!done) {
      undo_gathered();
      return std::unexpected(std::move(done.error()));
    }
  }
  if (auto closed = batch.close_into(patch, doc); !closed) {
    undo_gathered();
    return std::unexpected(std::move(closed.error()));
  }
  Applied out;
  out.patch = std::move(patch).take();
  if (!whole) return out;
  std::ranges::reverse(inverses);
  out.inverse = inverse::compound(std::move(inverses));
  return out;
}

// r1 replaced by r0 when smaller, c1 likewise.
RangeRef raised(std::uint32_t sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return RangeRef(SheetId{sheet}, r0, c0, std::max(r0, r1), std::max(c0, c1));
}

std::uint32_t saturate(std::uint64_t v) {
  return v > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(v);
}

// The ranges a command will write, for the pivot guard; none for kinds the
// guard does not look at.
std::vector<RangeRef> written_ranges(const CalcCommand& command) {
  std::vector<RangeRef> out;
  switch (command.kind()) {
    case Kind::SetInput: {
      const auto& c = command.get<SetInput>();
      out.push_back(raised(c.sheet, c.row, c.col, c.row, c.col));
      break;
    }
    case Kind::ClearRange: {
      const auto& c = command.get<ClearRange>();
      out.push_back(raised(c.sheet, c.r0, c.c0, c.r1, c.c1));
      break;
    }
    case Kind::MergeCells: {
      const auto& c = command.get<MergeCells>();
      out.push_back(raised(c.sheet, c.r0, c.c0, c.r1, c.c1));
      break;
    }
    case Kind::PasteRange: {
      const auto& c = command.get<PasteRange>();
      if (c.mode != PasteMode::FormatsOnly) {
        // Unsigned 32-bit and saturating, so the checked range never wraps.
        const std::uint64_t h = std::uint64_t{saturate(std::uint64_t{c.src.r1} - c.src.r0 + 1)} *
                                std::max<std::uint32_t>(c.repeat_rows, 1);
        const std::uint64_t w = std::uint64_t{saturate(std::uint64_t{c.src.c1} - c.src.c0 + 1)} *
                                std::max<std::uint32_t>(c.repeat_cols, 1);
        const std::uint32_t r1 = saturate(std::uint64_t{c.r0} + saturate(h) - 1);
        const std::uint32_t c1 = saturate(std::uint64_t{c.c0} + saturate(w) - 1);
        out.push_back(raised(c.sheet, c.r0, c.c0, r1, c1));
      }
      if (c.cut) out.push_back(raised(c.src.sheet, c.src.r0, c.src.c0, c.src.r1, c.src.c1));
      break;
    }
    case Kind::FillRange: {
      const auto& c = command.get<FillRange>();
      out.push_back(raised(c.sheet, c.dst.r0, c.dst.c0, c.dst.r1, c.dst.c1));
      break;
    }
    case Kind::SortRange: {
      const auto& c = command.get<SortRange>();
      out.push_back(raised(c.sheet, c.r0, c.c0, c.r1, c.c1));
      break;
    }
    case Kind::SortSheetByColumn: {
      const auto& c = command.get<SortSheetByColumn>();
      out.push_back(raised(c.sheet, c.row, c.col, c.row, c.col));
      break;
    }
    case Kind::SetHyperlink: {
      // Only a display text writes a cell: the top-left one.
      const auto& c = command.get<SetHyperlink>();
      if (c.text) out.push_back(raised(c.sheet, c.r0, c.c0, c.r0, c.c0));
      break;
    }
    default: break;
  }
  return out;
}

// Edits never write pivot output; only workbooks with pivot caches look.
std::expected<void, CalcError> pivot_guard(const CalcDocument& doc, const CalcCommand& command) {
  if (doc.workbook.pivot_caches.empty()) return {};
  for (const RangeRef& range : written_ranges(command)) {
    if (!doc.workbook.engine.sheet_name(range.sheet)) return std::unexpected(CalcError::unknown_sheet(range.sheet));
    if (auto ok = check_pivot_edit(doc, range); !ok) return ok;
  }
  return {};
}

// An insert or delete of cells as a whole-line edit over the rectangle's
// band; an upside-down rectangle counts one line.
template <class Shift, int K>
StructuralOp cells_op(const CellsEdit<Shift, K>& c) {
  const bool rows = static_cast<std::uint8_t>(c.shift) == 1;  // down / up
  const bool insert = K == 0;
  StructuralOp op;
  op.kind = rows ? (insert ? StructuralOp::Kind::InsertRows : StructuralOp::Kind::DeleteRows)
                 : (insert ? StructuralOp::Kind::InsertCols : StructuralOp::Kind::DeleteCols);
  op.at = rows ? c.r0 : c.c0;
  op.count = rows ? (c.r1 > c.r0 ? c.r1 - c.r0 : 0) + 1 : (c.c1 > c.c0 ? c.c1 - c.c0 : 0) + 1;
  return op;
}

template <int K>
StructuralOp line_op(const LineEdit<K>& c) {
  return StructuralOp{static_cast<StructuralOp::Kind>(K), c.at, c.count};
}

}  // namespace

// Every kind reaches exactly one handler; the switch has no default, so a
// kind added to the list without a route does not compile quietly.
Result apply_cmd(CalcDocument& doc, const CalcCommand& command) {
  if (auto guarded = pivot_guard(doc, command); !guarded) return std::unexpected(std::move(guarded.error()));
  const CalcCommand& c = command;
  switch (command.kind()) {
    case Kind::SetInput: return set_input(doc, c.get<SetInput>());
    case Kind::ClearRange: return clear_range(doc, c.get<ClearRange>());
    case Kind::ApplyStyle: return apply_style(doc, c.get<ApplyStyle>());
    case Kind::SetBorders: return set_borders(doc, c.get<SetBorders>());
    case Kind::SetColWidth: return set_col_width(doc, c.get<SetColWidth>());
    case Kind::SetRowHeight: return set_row_height(doc, c.get<SetRowHeight>());
    case Kind::SetColHidden: return set_col_hidden(doc, c.get<SetColHidden>());
    case Kind::SetRowHidden: return set_row_hidden(doc, c.get<SetRowHidden>());
    case Kind::InsertRows: {
      const auto& e = c.get<InsertRows>();
      return structural(doc, SheetId{e.sheet}, line_op(e));
    }
    case Kind::DeleteRows: {
      const auto& e = c.get<DeleteRows>();
      return structural(doc, SheetId{e.sheet}, line_op(e));
    }
    case Kind::InsertCols: {
      const auto& e = c.get<InsertCols>();
      return structural(doc, SheetId{e.sheet}, line_op(e));
    }
    case Kind::DeleteCols: {
      const auto& e = c.get<DeleteCols>();
      return structural(doc, SheetId{e.sheet}, line_op(e));
    }
    case Kind::InsertCells: {
      const auto& e = c.get<InsertCells>();
      return shift_cells(doc, SheetId{e.sheet}, Rect{e.r0, e.c0, e.r1, e.c1}, cells_op(e));
    }
    case Kind::DeleteCells: {
      const auto& e = c.get<DeleteCells>();
      return shift_cells(doc, SheetId{e.sheet}, Rect{e.r0, e.c0, e.r1, e.c1}, cells_op(e));
    }
    case Kind::AddSheet: return add_sheet(doc, c.get<AddSheet>());
    case Kind::RenameSheet: return rename_sheet(doc, c.get<RenameSheet>());
    case Kind::DeleteSheet: return delete_sheet(doc, SheetId{c.get<DeleteSheet>().sheet});
    case Kind::DuplicateSheet: return duplicate_sheet(doc, c.get<DuplicateSheet>());
    case Kind::MoveSheet: return move_sheet(doc, c.get<MoveSheet>());
    case Kind::SetSheetTabColor: return set_sheet_tab_color(doc, c.get<SetSheetTabColor>());
    case Kind::SetFreeze: return set_freeze(doc, c.get<SetFreeze>());
    case Kind::SetSheetView: return set_sheet_view(doc, c.get<SetSheetView>());
    case Kind::SetSheetHidden: {
      const auto& e = c.get<SetSheetHidden>();
      return set_sheet_hidden(doc, SheetId{e.sheet}, e.hidden, e.very_hidden.value_or(false));
    }
    case Kind::MergeCells: return merge_cells(doc, c.get<MergeCells>());
    case Kind::UnmergeCells: return unmerge_cells(doc, c.get<UnmergeCells>());
    case Kind::PasteRange: return paste_range(doc, c.get<PasteRange>());
    case Kind::FillRange: return fill_range(doc, c.get<FillRange>());
    case Kind::SortRange: return sort_range(doc, c.get<SortRange>());
    case Kind::SortSheetByColumn: return sort_by_column(doc, c.get<SortSheetByColumn>());
    case Kind::SetAutoFilter: {
      const auto& e = c.get<SetAutoFilter>();
      return set_auto_filter(doc, SheetId{e.sheet}, e.range);
    }
    case Kind::SetFilterColumn: return set_filter_column(doc, c.get<SetFilterColumn>());
    case Kind::ClearFilters: return clear_filters(doc, c.get<ClearFilters>());
    case Kind::ReapplyFilter: return reapply_filter(doc, c.get<ReapplyFilter>());
    case Kind::AddCfRule:
    case Kind::UpdateCfRule:
    case Kind::RemoveCfRule:
    case Kind::ReorderCfRule:
    case Kind::ClearCf:
    case Kind::SetValidation:
    case Kind::RemoveValidation:
    case Kind::RestoreCfRules:
    case Kind::RestoreValidations: return rules_cmd(doc, c);
    case Kind::AddChart:
    case Kind::InsertPivotChart:
    case Kind::UpdateChart:
    case Kind::SetChartAnchor:
    case Kind::SetChartSeries:
    case Kind::RemoveChart:
    case Kind::SetChartSheet:
    case Kind::RestoreCharts: return charts_cmd(doc, c);
    case Kind::ShiftTableCells: return shift_table_cells(doc, c.get<ShiftTableCells>());
    case Kind::SetSparklineGroups: return sparklines_cmd(doc, c);
    case Kind::DefineName:
    case Kind::UpdateName:
    case Kind::DeleteName:
    case Kind::CreateNamesFromSelection:
    case Kind::RestoreNames: return names_cmd(doc, c);
    case Kind::SetCalcOptions:
    case Kind::CalculateNow:
    case Kind::CalculateSheet:
    case Kind::ApplyNames:
    case Kind::ConvertToNumber:
    case Kind::PasteNameList: return calc_cmd(doc, c);
    case Kind::SetNote:
    case Kind::DeleteNote:
    case Kind::ShowHideNote:
    case Kind::ConvertNotesToComments:
    case Kind::AddComment:
    case Kind::ReplyComment:
    case Kind::EditComment:
    case Kind::DeleteReply:
    case Kind::DeleteThread:
    case Kind::ResolveThread:
    case Kind::SetUser:
    case Kind::SetHyperlink:
    case Kind::RemoveHyperlink:
    case Kind::RestoreAnnotations:
    case Kind::RestorePersons: return annotations_cmd(doc, c);
    case Kind::CreatePivot:
    case Kind::UpdatePivot:
    case Kind::RefreshPivot:
    case Kind::DeletePivot:
    case Kind::MovePivot:
    case Kind::ExpandCollapse:
    case Kind::SetPageFilter:
    case Kind::ChangePivotSource:
    case Kind::ShowPivotDetails:
    case Kind::GroupPivotField:
    case Kind::UngroupPivotField:
    case Kind::SetCalculatedField:
    case Kind::SetCalculatedItem:
    case Kind::ShowReportFilterPages:
    case Kind::RestorePivots: return pivot_cmd(doc, c);
    case Kind::CreateTable:
    case Kind::RenameTable:
    case Kind::SetTableStyle:
    case Kind::SetTableOptions:
    case Kind::SetTotalsFunction:
    case Kind::ResizeTable:
    case Kind::ConvertToRange:
    case Kind::InsertTableRows:
    case Kind::DeleteTableRows:
    case Kind::InsertTableCols:
    case Kind::DeleteTableCols:
    case Kind::SetTableFilter:
    case Kind::SetTableStyles:
    case Kind::RestoreTables:
    case Kind::RenameTableColumn: return table_cmd(doc, c);
    case Kind::InsertSlicers:
    case Kind::SetSlicerSelection:
    case Kind::UpdateSlicer:
    case Kind::DeleteSlicer:
    case Kind::SetSlicerConnections:
    case Kind::RestoreSlicers: return slicer_cmd(doc, c);
    case Kind::RemoveDuplicates:
    case Kind::TextToColumns:
    case Kind::GroupOutline:
    case Kind::SetOutlineCollapsed:
    case Kind::ShowOutlineLevel:
    case Kind::ClearOutline:
    case Kind::SetOutlineProps:
    case Kind::AutoOutline:
    case Kind::Consolidate:
    case Kind::FlashFill:
    case Kind::Subtotal:
    case Kind::RemoveSubtotals:
    case Kind::SetPageBreaks:
    case Kind::AddPicture:
    case Kind::SetPictureAnchor:
    case Kind::RemovePicture:
    case Kind::SetPictureFormat:
    case Kind::ReorderPicture:
    case Kind::RestorePictures: return data_cmd(doc, c);
    case Kind::ProtectSheet: return protect_sheet(doc, c.get<ProtectSheet>());
    case Kind::UnprotectSheet: return unprotect_sheet(doc, c.get<UnprotectSheet>());
    case Kind::ProtectWorkbook: return protect_workbook(doc, c.get<ProtectWorkbook>());
    case Kind::UnprotectWorkbook: return unprotect_workbook(doc, c.get<UnprotectWorkbook>());
    case Kind::RestoreSheetProtection: return restore_sheet_protection(doc, c.get<RestoreSheetProtection>());
    case Kind::RestoreWorkbookProtection:
      return restore_workbook_protection(doc, c.get<RestoreWorkbookProtection>());
    case Kind::RestoreFilterState: return restore_filter_state(doc, c.get<RestoreFilterState>());
    case Kind::RestoreCells: return restore_cells(doc, c.get<RestoreCells>());
    case Kind::RestoreStyles: return restore_styles(doc, c.get<RestoreStyles>());
    case Kind::RestoreCols: return restore_cols(doc, c.get<RestoreCols>());
    case Kind::RestoreRows: return restore_rows(doc, c.get<RestoreRows>());
    case Kind::RestoreSheet: return restore_sheet(doc, c.get<RestoreSheet>());
    case Kind::RestoreMerges: return restore_merges(doc, c.get<RestoreMerges>());
    case Kind::Compound: return apply_compound(doc, c.get<Compound>().commands);
  }
  // Not reached: every kind returns above.
  return std::unexpected(CalcError::not_available(std::string(command.name())));
}

}  // namespace handlers

namespace {

using Kind = CommandKind;

bool is_name_command(Kind k) {
  return k == Kind::DefineName || k == Kind::UpdateName || k == Kind::DeleteName ||
         k == Kind::CreateNamesFromSelection || k == Kind::RestoreNames;
}

// The ids of pivot tables whose cache is stale, sheets in tab order.
std::vector<std::uint32_t> stale_pivots(const CalcDocument& doc) { return doc.workbook.stale_pivots(); }

// The road's result under construction, with the inverse of what was
// applied so far kept apart from the restores that only the stages add:
// a failure undoes the former and puts the captured lists back directly.
struct Road {
  CalcDocument& doc;
  const CalcCommand& command;
  road::Before captured;
  Applied out;
  // Whether a stage changed what the sheet list shows: it is built once,
  // after the last such stage, as each build reads every slicer's views.
  bool sheets_due = false;

  std::optional<CalcError> check(road::Point point) { return road::fault_at(doc, point); }

  void rules_stage() {
    if (!captured.rules) return;
    std::vector<SheetId> sheets;
    // A copy: a later failure still puts the rules back from the capture.
    std::vector<before::RulesChange> changes = before::rules_changed(doc, *captured.rules, sheets);
    if (changes.empty()) return;
    std::vector<CalcCommand> restores;
    for (before::RulesChange& ch : changes) {
      if (ch.rules) restores.push_back(inverse::restore_cf_rules(ch.sheet, std::move(*ch.rules)));
      if (ch.validations) restores.push_back(inverse::restore_validations(ch.sheet, std::move(*ch.validations)));
    }
    inverse::append(out.inverse, std::move(restores));
    for (SheetId s : sheets) follow_up::add_sheet(out.patch.cf_sheets, s);
  }

  void tables_stage() {
    std::vector<before::SheetTables> now = before::tables_state(doc);
    std::vector<before::SheetTables> changed = before::tables_changed(captured.tables, now);
    if (changed.empty()) return;
    std::vector<CalcCommand> restores;
    restores.reserve(changed.size());
    for (before::SheetTables& t : changed) restores.push_back(inverse::restore_tables(t.sheet, t.tables));
    inverse::append(out.inverse, std::move(restores));
    sheets_due = true;
  }

  void names_stage() {
    std::vector<model_sheet::DefinedName> now = doc.workbook.names();
    if (now == captured.names) return;
    out.patch.names = doc.name_infos();
    if (is_name_command(command.kind())) return;
    std::vector<CalcCommand> one;
    one.push_back(inverse::restore_names(captured.names));
    inverse::after(out.inverse, std::move(one), false);
  }

  void annotations_stage() {
    before::AnnotationsState now = before::annotations_state(doc);
    if (now == captured.annotations) return;
    std::vector<CalcCommand> restores;
    std::vector<CellCoord> markers;
    const before::SheetAnnotationLists none;
    std::set<std::uint32_t> sheets;
    for (const auto& [s, _] : captured.annotations.sheets) sheets.insert(s);
    for (const auto& [s, _] : now.sheets) sheets.insert(s);
    for (std::uint32_t s : sheets) {
      auto b = captured.annotations.sheets.find(s);
      auto a = now.sheets.find(s);
      const before::SheetAnnotationLists& was = b == captured.annotations.sheets.end() ? none : b->second;
      const before::SheetAnnotationLists& is = a == now.sheets.end() ? none : a->second;
      // Each list is compared once; only the lists that changed go into the
      // restore: the others may be large and stay as they are.
      const bool notes_changed = was.notes != is.notes;
      const bool threads_changed = was.threads != is.threads;
      const bool links_changed = was.hyperlinks != is.hyperlinks;
      if (!notes_changed && !threads_changed && !links_changed) continue;
      auto if_changed = [](bool changed, const auto& before) {
        return changed ? std::optional(before) : std::nullopt;
      };
      restores.push_back(inverse::restore_annotations(SheetId{s}, if_changed(notes_changed, was.notes),
                                                      if_changed(threads_changed, was.threads),
                                                      if_changed(links_changed, was.hyperlinks)));
      if (!doc.workbook.engine.sheet_name(SheetId{s})) continue;
      out.patch.annotations.push_back(SheetAnnotations{SheetId{s}, is.notes, is.threads, is.hyperlinks});
      // A structural edit of the sheet already makes the page reload it.
      if (std::ranges::any_of(out.patch.structural, [&](const StructuralChange& c) { return c.sheet.id == s; }))
        continue;
      for (const auto& [row, col] : before::changed_marks(was, is)) markers.push_back(CellCoord{SheetId{s}, row, col});
    }
    if (now.persons != captured.annotations.persons) {
      restores.push_back(inverse::restore_persons(captured.annotations.persons));
      out.patch.persons = now.persons;
    }
    if (restores.empty()) return;
    if (!markers.empty()) {
      CalcPatch cells;
      cells.cells = doc.cells_patch(markers);
      out.patch.merge(std::move(cells));
    }
    inverse::after(out.inverse, std::move(restores), true);
  }

  void pivots_stage() {
    if (!captured.pivots) return;
    before::PivotState now = before::pivot_state(doc);
    if (now == *captured.pivots) return;
    std::vector<SheetId> sheets;
    for (const auto* state : {&*captured.pivots, &now})
      for (const before::SheetPivots& p : state->sheets)
        if (doc.workbook.engine.sheet_name(p.sheet)) sheets.push_back(p.sheet);
    std::ranges::sort(sheets);
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    CalcPatch marks;
    marks.pivot_sheets = std::move(sheets);
    out.patch.merge(std::move(marks));
    std::vector<CalcCommand> one;
    one.push_back(inverse::restore_pivots(captured.pivots->caches, captured.pivots->sheets));
    inverse::after(out.inverse, std::move(one), true);
  }

  void stale_stage() {
    if (doc.workbook.pivot_caches.empty()) return;
    // Every cell the patch reports changed, pivot renderings included, may
    // lie in a cache's source.
    std::vector<CellCoord> cells;
    for (const SheetCells& sheet : out.patch.cells)
      sheet.cells.for_each_cell([&](std::uint32_t row, std::uint32_t col) { cells.push_back({sheet.sheet, row, col}); });
    if (!cells.empty()) (void)doc.workbook.mark_pivot_sources_stale(cells);
    std::vector<std::uint32_t> now = stale_pivots(doc);
    if (now != captured.stale) out.patch.stale_pivots = std::move(now);
  }

  void slicers_stage() {
    if (!captured.slicers) return;
    // Slicers whose source the command removed go with their caches.
    (void)doc.workbook.prune_slicers();
    road::SlicerState now = road::slicer_state(doc);
    if (now == *captured.slicers) {
      if (!out.patch.sheets && (!out.patch.cells.empty() || !out.patch.rows.empty())) sheets_due = true;
      return;
    }
    std::vector<CalcCommand> one;
    one.push_back(inverse::restore_slicers(*captured.slicers));
    inverse::append(out.inverse, std::move(one));
    sheets_due = true;
  }

  void sheets_stage() {
    if (sheets_due || (!out.patch.sheets && rows_of_filtering_sheet())) out.patch.sheets = doc.sheet_infos();
  }
  // Rows changed on a sheet whose AutoFilter filters (a filtered row shown
  // or hidden by hand, a sort, an outline): its count of the rows the
  // filters hide goes with the sheet list.
  bool rows_of_filtering_sheet() const {
    for (const SheetRows& rows : out.patch.rows) {
      if (rows.rows.empty() || !doc.sheet(rows.sheet)) continue;
      const auto& filter = doc.workbook.sheet_data(rows.sheet).auto_filter;
      if (filter && !filter->columns.empty()) return true;
    }
    return false;
  }

  // Header synchronisation: its kept inverse goes in front of the handler's.
  void header_sync() {
    // The first command of a document looks at every header (a file may
    // hold headers out of line); later ones only at what they touched.
    const road::TableFacts facts = doc.headers_synced ? road::touched_table_facts(doc, captured.tables, out.patch)
                                                      : road::model_table_facts(doc);
    doc.headers_synced = true;
    Applied synced = road::sync_headers(doc, facts);
    if (synced.inverse) {
      std::vector<CalcCommand> one;
      one.push_back(std::move(*synced.inverse));
      inverse::prepend(out.inverse, std::move(one));
    }
    out.patch.merge(std::move(synced.patch));
  }
};

}  // namespace

road::FaultHook* road::fault_hook = nullptr;

std::expected<Applied, CalcError> CalcDocument::apply(const CalcCommand& command) { return apply(command, false); }

bool CalcDocument::changed_nothing(const Applied& applied) noexcept {
  if (!applied.inverse || !applied.patch.is_empty()) return false;
  const std::vector<CalcCommand>* steps = inverse::compound_commands(*applied.inverse);
  return steps != nullptr && steps->empty();
}

CalcCommand CalcDocument::join_undo(CalcCommand& later, CalcCommand& earlier) {
  CalcCommand whole = inverse::compound({});
  std::vector<CalcCommand>& steps = whole.get_if<Compound>()->commands;
  steps.reserve(2);
  steps.push_back(std::move(later));
  steps.push_back(std::move(earlier));
  return whole;
}

std::expected<Applied, CalcError> CalcDocument::apply(const CalcCommand& command, bool replay) {
  // Undo and redo restore states the user already had: no gate for them.
  if (!replay) {
    if (auto gate = handlers::check_protection(*this, command); !gate) return std::unexpected(std::move(gate.error()));
    if (auto names = handlers::check_sheet_names(command); !names) return std::unexpected(std::move(names.error()));
  }
  // A failure to allocate anywhere on the road (the captures, the handler,
  // a stage) is one more failure of the command: the document is put back
  // as for any other, and only then is the error given.
  auto captured = road::contained([&]() -> std::expected<road::Before, CalcError> { return road::capture(*this, command); });
  if (!captured) return std::unexpected(std::move(captured.error()));
  Road r{*this, command, std::move(*captured), {}};
  const bool headers_were_synced = headers_synced;
  auto ran = road::contained([&]() -> std::expected<Applied, CalcError> {
    auto handled = handlers::apply_cmd(*this, command);
    if (!handled) return handled;
    r.out = std::move(*handled);
    // A slicer selection leaves its sheet list to the road (see sheets_stage).
    r.sheets_due = command.kind() == Kind::SetSlicerSelection;

    // Each stage, then the test seam; a failure undoes everything so far.
    if (auto f = r.check(road::Point::Handler)) return std::unexpected(std::move(*f));
    r.rules_stage();
    if (auto f = r.check(road::Point::Rules)) return std::unexpected(std::move(*f));
    follow_up::calc_stage(*this, r.captured.calc, r.out.patch);
    if (auto f = r.check(road::Point::Calc)) return std::unexpected(std::move(*f));
    if (command.kind() != Kind::RestoreTables) {
      r.header_sync();
      if (auto f = r.check(road::Point::HeaderSync)) return std::unexpected(std::move(*f));
      r.tables_stage();
      if (auto f = r.check(road::Point::Tables)) return std::unexpected(std::move(*f));
    }
    r.names_stage();
    if (auto f = r.check(road::Point::Names)) return std::unexpected(std::move(*f));
    r.annotations_stage();
    if (auto f = r.check(road::Point::Annotations)) return std::unexpected(std::move(*f));
    r.pivots_stage();
    if (auto f = r.check(road::Point::Pivots)) return std::unexpected(std::move(*f));
    r.stale_stage();
    if (auto f = r.check(road::Point::Stale)) return std::unexpected(std::move(*f));
    r.slicers_stage();
    if (auto f = r.check(road::Point::Slicers)) return std::unexpected(std::move(*f));
    r.sheets_stage();
    follow_up::mark_cf_sheets(*this, r.out.patch);
    follow_up::mark_chart_sheets(*this, r.out.patch);
    follow_up::mark_sparkline_sheets(*this, r.out.patch);
    if (auto f = r.check(road::Point::Marks)) return std::unexpected(std::move(*f));
    follow_up::cycle_stage(*this, r.out.patch);
    if (auto f = r.check(road::Point::Cycle)) return std::unexpected(std::move(*f));
    road::normalise(r.out.inverse);
    return std::move(r.out);
  });
  if (!ran) {
    // The handler's own failure left nothing of it behind (r.out is still
    // empty then); a later one is undone through what the road gathered.
    road::roll_back(*this, std::move(r.out.inverse), r.captured);
    headers_synced = headers_were_synced;
  }
  return ran;
}

}  // namespace calc_core
