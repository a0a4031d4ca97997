// Sheet tabs as the front end shows them (SheetInfo), and the patches of
// sheet-level commands: the sheet list alone, or with the formula cells whose
// value the change altered.
#include <algorithm>

#include "calc_core/document/document.h"
#include "document/slicer_views.h"
#include "formula_walk.h"

namespace calc_core {
namespace {

// Builds the description of each sheet from the workbook and packs the whole list into patches.
// sheets_only_patch carries the list alone; sheets_patch also compares each formula's present
// value with a map from formula_values, which therefore has to be taken before the change. Both
// patches list every sheet, not just the altered ones.
SheetInfo sheet_info(const Workbook& wb, SheetId id, std::string name) {
  using model_sheet::BreakAxis;
  using model_sheet::outline::Axis;
  const model_sheet::SheetData& data = wb.sheet_data(id);
  SheetInfo info;
  info.id = id;
  info.name = std::move(name);
  info.tab_color = wb.tab_color(id);
  info.hidden = wb.is_sheet_hidden(id);
  info.very_hidden = wb.is_sheet_very_hidden(id);
  info.view = wb.sheet_view(id);
  info.auto_filter = data.auto_filter;
  // The count is set only for a filter that has column entries, on a sheet the engine knows;
  // otherwise filtered_rows keeps its initial value.
  if (data.auto_filter && !data.auto_filter->columns.empty()) {
    if (const engine_formula::Sheet* cells = wb.engine.sheet(id)) {
      // The hidden-row records are sparse and ordered: only the range's are read.
      const auto& hidden = cells->hidden_rows();
      std::uint32_t n = 0;
      // upper_bound steps past r0 itself, while r1 is included: with r0 = 2 and r1 = 10, rows 3 to
      // 10 are looked at. Rows hidden for a reason other than the filter are not counted.
      for (auto it = hidden.upper_bound(data.auto_filter->r0);
           it != hidden.end() && it->first <= data.auto_filter->r1; ++it)
        if (it->second == engine_formula::RowHidden::Filtered) ++n;
      info.filtered_rows = n;
    }
  }
  info.sort_state = data.sort_state;
  info.tables = data.tables;
  info.outline = wb.outline_props(id);
  const auto row_breaks = wb.page_breaks(id, BreakAxis::Rows);
  const auto col_breaks = wb.page_breaks(id, BreakAxis::Cols);
  info.row_breaks.assign(row_breaks.begin(), row_breaks.end());
  info.col_breaks.assign(col_breaks.begin(), col_breaks.end());
  info.max_outline = {wb.max_outline_level(id, Axis::Rows), wb.max_outline_level(id, Axis::Cols)};
  info.protection = wb.active_protection(id);
  info.slicers = slicer_views(wb, data.slicers);
  info.chart_sheet = data.chart_sheet;
  return info;
}

}  // namespace

std::vector<SlicerView> CalcDocument::slicer_views(std::span<const model_sheet::slicer::Slicer> slicers) const {
  return calc_core::slicer_views(workbook, slicers);
}

std::vector<SheetInfo> CalcDocument::sheet_infos() const {
  std::vector<SheetInfo> out;
  auto sheets = workbook.sheets();
  out.reserve(sheets.size());
  for (auto& [id, name] : sheets) out.push_back(sheet_info(workbook, id, std::move(name)));
  return out;
}

FormulaValues CalcDocument::formula_values() const {
  FormulaValues out;
  // A formula without a value is stored as a default Value rather than left out, so that
  // sheets_patch can tell it from a formula that was not there.
  detail::for_each_formula(workbook.engine, [&](const CellCoord& cell, const auto&, const auto& entry) {
    out.emplace(cell, entry.value() ? *entry.value() : engine_formula::Value());
  });
  return out;
}

CalcPatch CalcDocument::sheets_patch(const FormulaValues& before) const {
  std::vector<CellCoord> changed;
  detail::for_each_formula(workbook.engine, [&](const CellCoord& cell, const auto&, const auto& entry) {
    static const engine_formula::Value kEmpty;
    const engine_formula::Value& now = entry.value() ? *entry.value() : kEmpty;
    auto it = before.find(cell);
    // A formula at a cell absent from the map counts as changed, whatever its value; one that had
    // 3 and still has 3 is left out. Cells that no longer hold a formula are not visited, so they
    // are not listed here.
    if (it == before.end() || !(it->second == now)) changed.push_back(cell);
  });
  CalcPatch patch;
  patch.cells = cells_patch(changed);
  patch.sheets = sheet_infos();
  return patch;
}

CalcPatch CalcDocument::sheets_only_patch() const {
  CalcPatch patch;
  patch.sheets = sheet_infos();
  return patch;
}

}  // namespace calc_core
