// Chart commands, with their restore. Every kind first finds its sheet; the
// placing kinds then refuse a chart of the unsupported kind (a chart kept
// from a file, which stays read-only), the pivot chart its unknown pivot
// table, and the workbook checks the anchor, the chart and last the id. The
// answer is the inverse with the patch {chartSheets: [sheet]}; a refused
// command leaves the sheet's charts as they were.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "calc_core/command/charts.h"
#include "calc_core/command/pending/object_restores.h"
#include "document/handlers/pending.h"
#include "document/inverse.h"

namespace calc_core::handlers {
namespace {

using core_model::chart::Chart;
using model_sheet::Error;
using model_sheet::chart::ChartObject;

template <class T>
std::unexpected<CalcError> failed(std::expected<T, Error>& r) {
  return std::unexpected(CalcError(std::move(r.error())));
}

Result done(SheetId sheet, CalcCommand inverse) {
  Applied out;
  out.inverse = std::move(inverse);
  out.patch.chart_sheets.push_back(sheet);
  return out;
}

bool unsupported(const Chart& c) {
  return std::holds_alternative<core_model::chart::ChartKind::Unsupported>(c.kind.value);
}

std::unexpected<CalcError> unsupported_error() {
  return std::unexpected(CalcError(Error::with_detail(Error::Kind::InvalidChart, "unsupported chart type")));
}

// A pivot chart binds to a pivot table anywhere in the workbook.
bool pivot_exists(const CalcDocument& doc, std::uint32_t id) { return doc.workbook.pivot(id).has_value(); }

Result add_chart(CalcDocument& doc, const AddChart& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (unsupported(cmd.chart)) return unsupported_error();
  ChartObject object{cmd.id.value_or(0), cmd.name.value_or(std::string()), cmd.anchor, cmd.chart, std::nullopt};
  auto id = doc.workbook.add_chart(*sheet, std::move(object));
  if (!id) return failed(id);
  return done(*sheet, CalcCommand{RemoveChart{cmd.sheet, *id}});
}

Result insert_pivot_chart(CalcDocument& doc, const InsertPivotChart& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (unsupported(cmd.chart)) return unsupported_error();
  if (!pivot_exists(doc, cmd.pivot)) return std::unexpected(CalcError(Error::with_id(Error::Kind::UnknownPivot, cmd.pivot)));
  // add_chart fills the series of pivot charts from their tables.
  ChartObject object{0, std::string(), cmd.anchor, cmd.chart, cmd.pivot};
  auto id = doc.workbook.add_chart(*sheet, std::move(object));
  if (!id) return failed(id);
  return done(*sheet, CalcCommand{RemoveChart{cmd.sheet, *id}});
}

Result update_chart(CalcDocument& doc, const UpdateChart& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  if (unsupported(cmd.chart)) return unsupported_error();
  if (const ChartObject* present = doc.workbook.chart(*sheet, cmd.id); present && unsupported(present->chart))
    return unsupported_error();
  std::vector<ChartObject> was = doc.workbook.charts(*sheet);
  auto replaced = doc.workbook.update_chart(*sheet, cmd.id, cmd.chart);
  if (!replaced) return failed(replaced);
  return done(*sheet, inverse::restore_charts(*sheet, std::move(was)));
}

Result set_chart_anchor(CalcDocument& doc, const SetChartAnchor& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto was = doc.workbook.set_chart_anchor(*sheet, cmd.id, cmd.anchor);
  if (!was) return failed(was);
  return done(*sheet, CalcCommand{SetChartAnchor{cmd.sheet, cmd.id, std::move(*was)}});
}

Result set_chart_series(CalcDocument& doc, const SetChartSeries& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // The new chart is built from the present one, so it is looked up first.
  const ChartObject* present = doc.workbook.chart(*sheet, cmd.id);
  if (!present) return std::unexpected(CalcError(Error::with_id(Error::Kind::UnknownChart, cmd.id)));
  if (unsupported(present->chart)) return unsupported_error();
  Chart next = present->chart;
  next.series = cmd.series;
  next.categories = cmd.categories;
  auto was = doc.workbook.update_chart(*sheet, cmd.id, std::move(next));
  if (!was) return failed(was);
  return done(*sheet, CalcCommand{SetChartSeries{cmd.sheet, cmd.id, std::move(was->series), std::move(was->categories)}});
}

Result remove_chart(CalcDocument& doc, const RemoveChart& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // The whole list goes back on undo, so the chart returns to its place.
  std::vector<ChartObject> was = doc.workbook.charts(*sheet);
  auto removed = doc.workbook.remove_chart(*sheet, cmd.id);
  if (!removed) return failed(removed);
  return done(*sheet, inverse::restore_charts(*sheet, std::move(was)));
}

Result set_chart_sheet(CalcDocument& doc, const SetChartSheet& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const bool was = doc.workbook.is_chart_sheet(*sheet);
  if (auto set = doc.workbook.set_chart_sheet(*sheet, cmd.chart_sheet); !set) return failed(set);
  Applied out;
  out.inverse = CalcCommand{SetChartSheet{cmd.sheet, was}};
  out.patch = doc.sheets_only_patch();
  out.patch.chart_sheets.push_back(*sheet);
  return out;
}

Result restore_charts(CalcDocument& doc, const RestoreCharts& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  std::vector<ChartObject> was = doc.workbook.charts(*sheet);
  auto set = doc.workbook.set_charts(*sheet, cmd.charts);
  if (!set) return failed(set);
  return done(*sheet, inverse::restore_charts(*sheet, std::move(was)));
}

}  // namespace

Result charts_cmd(CalcDocument& doc, const CalcCommand& command) {
  switch (command.kind()) {
    case CommandKind::AddChart: return add_chart(doc, command.get<AddChart>());
    case CommandKind::InsertPivotChart: return insert_pivot_chart(doc, command.get<InsertPivotChart>());
    case CommandKind::UpdateChart: return update_chart(doc, command.get<UpdateChart>());
    case CommandKind::SetChartAnchor: return set_chart_anchor(doc, command.get<SetChartAnchor>());
    case CommandKind::SetChartSeries: return set_chart_series(doc, command.get<SetChartSeries>());
    case CommandKind::RemoveChart: return remove_chart(doc, command.get<RemoveChart>());
    case CommandKind::SetChartSheet: return set_chart_sheet(doc, command.get<SetChartSheet>());
    case CommandKind::RestoreCharts: return restore_charts(doc, command.get<RestoreCharts>());
    // The router sends no other kind here; one that came anyway changes nothing.
    default: return refuse(command);
  }
}

}  // namespace calc_core::handlers
