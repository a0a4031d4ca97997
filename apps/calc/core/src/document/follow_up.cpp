// The follow-up stages that only read the workbook and fill the patch.
#include "follow_up.h"

#include <algorithm>

namespace calc_core::follow_up {
namespace {

// The live sheets in tab order.
std::span<const SheetId> live_sheets(const CalcDocument& doc) { return doc.workbook.engine.sheet_order(); }

// The patch's changed cells, every sheet's together.
std::vector<engine_formula::CellCoord> patch_cells(const CalcPatch& patch) {
  std::vector<engine_formula::CellCoord> out;
  for (const SheetCells& s : patch.cells)
    s.cells.for_each_cell([&](std::uint32_t row, std::uint32_t col) {
      out.push_back(engine_formula::CellCoord{s.sheet, row, col});
    });
  return out;
}

// The sheets whose charts (sparkline groups) read one of the cells.
using ObjectsOn = std::vector<SheetId> (*)(const CalcDocument&, const CalcPatch&);
std::vector<SheetId> sheets_with_charts_on(const CalcDocument& doc, const CalcPatch& patch) {
  return doc.workbook.sheets_with_charts_on(patch_cells(patch));
}
std::vector<SheetId> sheets_with_sparklines_on(const CalcDocument& doc, const CalcPatch& patch) {
  return doc.workbook.sheets_with_sparklines_on(patch_cells(patch));
}

template <class List>
void mark_objects(const CalcDocument& doc, CalcPatch& patch, List model_sheet::SheetData::*member,
                  std::vector<SheetId> CalcPatch::*marks, ObjectsOn sheets_with_objects_on) {
  std::vector<SheetId> holding;
  for (SheetId id : live_sheets(doc))
    if (!(doc.workbook.sheet_data(id).*member).empty()) holding.push_back(id);
  if (holding.empty()) return;
  const bool all = patch.sheets || !patch.structural.empty() || !patch.rows.empty() || !patch.cols.empty();
  if (!all) holding = sheets_with_objects_on(doc, patch);
  for (SheetId id : holding) add_sheet(patch.*marks, id);
}

}  // namespace

void add_sheet(std::vector<SheetId>& list, SheetId id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

void calc_stage(const CalcDocument& doc, const calc_tools::CalcState& before, CalcPatch& patch) {
  calc_tools::CalcState now = doc.calc_state();
  if (!(now == before)) patch.calc = std::move(now);
}

void mark_cf_sheets(const CalcDocument& doc, CalcPatch& patch) {
  if (patch.cells.empty() && patch.structural.empty()) return;
  for (SheetId id : live_sheets(doc))
    if (!doc.workbook.sheet_data(id).cf_rules.empty()) add_sheet(patch.cf_sheets, id);
}

void mark_chart_sheets(const CalcDocument& doc, CalcPatch& patch) {
  mark_objects(doc, patch, &model_sheet::SheetData::charts, &CalcPatch::chart_sheets, sheets_with_charts_on);
}

void mark_sparkline_sheets(const CalcDocument& doc, CalcPatch& patch) {
  mark_objects(doc, patch, &model_sheet::SheetData::sparklines, &CalcPatch::sparkline_sheets,
               sheets_with_sparklines_on);
}

void cycle_stage(const CalcDocument& doc, CalcPatch& patch) {
  if (patch.cycle) return;
  std::optional<std::vector<CellCoord>> taken = std::exchange(doc.last_cycle, std::nullopt);
  if (!taken) return;
  std::erase_if(*taken, [&](const CellCoord& c) { return !doc.workbook.engine.sheet_name(c.sheet); });
  if (taken->empty()) return;
  patch.cycle = doc.cycle_text(doc.workbook.engine.cycle_through(*taken));
}

}  // namespace calc_core::follow_up
