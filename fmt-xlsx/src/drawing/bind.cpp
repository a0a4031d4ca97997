// Pivot charts bound after the load's pivot tables exist: each chart whose
// part named a pivot source gets that table's id, and every pivot chart is
// rebuilt from its table's output.
#include "fmt_xlsx/drawing.h"

#include <string>
#include <string_view>

#include "engine_formula/value/text.h"
#include "model_sheet/pivot/table.h"

namespace fmt_xlsx::drawing {

namespace {

bool same_ascii(std::string_view a, std::string_view b) {
  return engine_formula::value::ascii_lower(a) == engine_formula::value::ascii_lower(b);
}

// The sheet and table names of a source: split at the last "!", the sheet
// part unquoted ("'" trimmed from both ends, "''" read as "'").
struct SourceName {
  std::optional<std::string> sheet;
  std::string table;
};

SourceName split_source(std::string_view source) {
  const std::size_t bang = source.rfind('!');
  if (bang == std::string_view::npos) return SourceName{std::nullopt, std::string(source)};
  std::string_view sheet = source.substr(0, bang);
  while (sheet.starts_with('\'')) sheet.remove_prefix(1);
  while (sheet.ends_with('\'')) sheet.remove_suffix(1);
  std::string unquoted;
  for (std::size_t i = 0; i < sheet.size(); ++i) {
    unquoted += sheet[i];
    if (sheet[i] == '\'' && i + 1 < sheet.size() && sheet[i + 1] == '\'') ++i;
  }
  return SourceName{std::move(unquoted), std::string(source.substr(bang + 1))};
}

// The id of the first pivot table of that name, in workbook order.
std::optional<std::uint32_t> find_pivot(const model_sheet::Workbook& wb, const SourceName& name) {
  for (const auto& [id, sheet_name] : wb.sheets()) {
    if (name.sheet && !same_ascii(sheet_name, *name.sheet)) continue;
    for (const model_sheet::PivotTable& p : wb.pivots(id)) {
      if (same_ascii(p.name, name.table)) return p.id;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<warn::Note> bind_pivot_charts(model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                                          const std::vector<PivotSource>& sources) {
  std::vector<warn::Note> notes;
  if (sources.empty()) return notes;
  std::vector<model_sheet::chart::ChartObject> charts = model_sheet::chart::ChartObject::to_vec(wb.charts(sheet));
  for (const PivotSource& source : sources) {
    const auto pivot = find_pivot(wb, split_source(source.name));
    bool bound = false;
    if (pivot) {
      for (model_sheet::chart::ChartObject& c : charts) {
        if (c.id != source.chart) continue;
        c.pivot = *pivot;
        bound = true;
        break;
      }
    }
    if (!bound) notes.push_back(warn::Note("xlsx.pivotChart.unbound").with("source", source.name));
  }
  if (auto r = wb.set_charts(sheet, std::move(charts)); !r)
    notes.push_back(warn::Note("xlsx.chart.dropped").with("error", r.error().to_string()));
  wb.sync_pivot_charts();
  return notes;
}

}  // namespace fmt_xlsx::drawing
