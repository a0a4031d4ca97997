// Outline and page-break commands. The workbook plans each outline change
// and this file writes the plan as one restoreRows or restoreCols, whose
// inverse puts the earlier line settings back. Every check comes before the
// first change, and a two-step command takes its first step back when the
// second fails.
#include "calc_core/command/restore.h"
#include "calc_core/tools/datatools.h"
#include "document/handlers/data_family.h"

namespace calc_core::handlers::data {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using model_sheet::OutlinePlan;
using model_sheet::outline::Axis;

namespace {

std::uint32_t axis_last(Axis axis) { return axis == Axis::Rows ? LAST_ROW : LAST_COL; }

// Adds the current sheet infos to the patch of a row or column restore. An error passes through as
// it came.
Result with_sheets(CalcDocument& doc, Result r) {
  if (r) r->patch.sheets = doc.sheet_infos();
  return r;
}

}  // namespace

// The one way a plan reaches the sheet: it becomes a restoreRows or restoreCols run through
// apply_cmd, and the inverse is the one that command gives. An empty plan succeeds with an empty
// compound as its inverse and an empty patch, so callers need not test for it.
Result outline_apply(CalcDocument& doc, SheetId sheet, Axis axis, const OutlinePlan& plan) {
  if (plan.empty()) return Applied{inverse::compound({}), {}};
  Result r = axis == Axis::Rows
                 ? apply_cmd(doc, CalcCommand{RestoreRows{sheet.id, datatools::row_views(doc.workbook, sheet, plan)}})
                 : apply_cmd(doc, CalcCommand{RestoreCols{sheet.id, datatools::col_views(doc.workbook, sheet, plan)}});
  return with_sheets(doc, std::move(r));
}

Result group_outline(CalcDocument& doc, const GroupOutline& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // The two ends may come in either order: 7 and 3 give the band 3 to 7.
  const std::uint32_t first = std::min(cmd.i0, cmd.i1), last = std::max(cmd.i0, cmd.i1);
  // A band past the grid is refused before any line is planned.
  if (last > axis_last(cmd.axis)) return std::unexpected(CalcError::invalid_range());
  auto plan = doc.workbook.group_plan(*sheet, cmd.axis, first, last, cmd.ungroup);
  if (!plan) return std::unexpected(CalcError(std::move(plan.error())));
  return outline_apply(doc, *sheet, cmd.axis, *plan);
}

Result set_outline_collapsed(CalcDocument& doc, const SetOutlineCollapsed& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // An index past the grid is a successful step that changes nothing here, whereas group_outline
  // refuses such a band with an error.
  if (cmd.index > axis_last(cmd.axis)) return Applied{inverse::compound({}), {}};
  return outline_apply(doc, *sheet, cmd.axis, doc.workbook.collapse_plan(*sheet, cmd.axis, cmd.index, cmd.collapsed));
}

Result show_outline_level(CalcDocument& doc, const ShowOutlineLevel& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Level 0 is treated as level 1, the lowest that is passed to the planner.
  const std::uint8_t level = std::max<std::uint8_t>(cmd.level, 1);
  return outline_apply(doc, *sheet, cmd.axis, doc.workbook.level_plan(*sheet, cmd.axis, level));
}

Result clear_outline(CalcDocument& doc, const ClearOutline& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Without an axis in the command, rows are cleared first and then columns, and the column plan
  // is made after the row step was applied. Steps collects both, so the caller gets one result
  // with one inverse.
  Steps steps(doc);
  for (Axis axis : {Axis::Rows, Axis::Cols}) {
    if (cmd.axis && *cmd.axis != axis) continue;
    if (auto ok = steps.take(outline_apply(doc, *sheet, axis, doc.workbook.clear_outline_plan(*sheet, axis))); !ok)
      return std::unexpected(std::move(ok.error()));
  }
  Applied out = steps.done();
  out.patch.sheets = doc.sheet_infos();
  return out;
}

Result set_outline_props(CalcDocument& doc, const SetOutlineProps& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Read before the set, because the inverse is this same command with the earlier settings in it.
  const model_sheet::OutlineProps was = doc.workbook.outline_props(*sheet);
  if (auto ok = doc.workbook.set_outline_props(*sheet, cmd.props.summary_below, cmd.props.summary_right); !ok)
    return std::unexpected(CalcError(std::move(ok.error())));
  return Applied{CalcCommand{SetOutlineProps{cmd.sheet, was}}, doc.sheets_only_patch()};
}

Result auto_outline(CalcDocument& doc, const AutoOutline& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  RangeRef r = *range;
  // A single selected cell stands for the whole used area, counted from the first cell of the
  // sheet. If the last used row is 9 and the last used column 4, the range becomes rows 0 to 9 and
  // columns 0 to 4. A sheet with no used range is refused.
  if (r.r0 == r.r1 && r.c0 == r.c1) {
    const auto used = doc.workbook.used_range(r.sheet);
    if (!used) return std::unexpected(CalcError::invalid_range());
    r = RangeRef(r.sheet, 0, 0, used->last_row, used->last_col);
  }
  // Both plans come from the sheet as it is before either is written, so writing the rows cannot
  // alter the column plan. Only when both are empty is the command refused; one empty plan passes
  // through outline_apply as a step without effect.
  auto [rows, cols] = doc.workbook.auto_outline_plan(r);
  if (rows.empty() && cols.empty())
    return std::unexpected(CalcError(
        model_sheet::Error::with_detail(model_sheet::Error::Kind::InvalidRule, "cannot create an outline")));
  Steps steps(doc);
  if (auto ok = steps.take(outline_apply(doc, r.sheet, Axis::Rows, rows)); !ok)
    return std::unexpected(std::move(ok.error()));
  if (auto ok = steps.take(outline_apply(doc, r.sheet, Axis::Cols, cols)); !ok)
    return std::unexpected(std::move(ok.error()));
  Applied out = steps.done();
  // The sheet infos are read again after both steps, so the patch shows the final state and not
  // the one between them.
  out.patch.sheets = doc.sheet_infos();
  return out;
}

Result set_page_breaks(CalcDocument& doc, const SetPageBreaks& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const auto axis = cmd.axis == Axis::Rows ? model_sheet::BreakAxis::Rows : model_sheet::BreakAxis::Cols;
  const auto now = doc.workbook.page_breaks(*sheet, axis);
  // The old breaks are copied out before the set, since the inverse is a setPageBreaks that owns
  // the earlier list for the same axis.
  std::vector<std::uint32_t> was(now.begin(), now.end());
  if (auto ok = doc.workbook.set_page_breaks(*sheet, axis, cmd.breaks); !ok)
    return std::unexpected(CalcError(std::move(ok.error())));
  return Applied{CalcCommand{SetPageBreaks{cmd.sheet, cmd.axis, std::move(was)}}, doc.sheets_only_patch()};
}

}  // namespace calc_core::handlers::data
