// The chart queries: each checks its sheet first, then asks the workbook.
#include "calc_core/document/chart_queries.h"

#include <algorithm>
#include <variant>

#include "calc_core/document/document.h"

namespace calc_core {

std::expected<std::vector<model_sheet::chart::ChartObject>, CalcError> sheet_charts(const CalcDocument& doc,
                                                                             engine_formula::SheetId sheet) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  return doc.workbook.charts(sheet);
}

std::expected<ChartDataView, CalcError> chart_data(const CalcDocument& doc, engine_formula::SheetId sheet,
                                                   std::uint32_t id) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  auto data = doc.workbook.chart_data(sheet, id);
  if (!data) return std::unexpected(CalcError(std::move(data.error())));
  // chart_data found the chart, so the lookup cannot fail here.
  const model_sheet::chart::ChartObject* object = doc.workbook.chart(sheet, id);
  return ChartDataView{std::move(*data), doc.workbook.chart_extras(object->chart, sheet)};
}

std::expected<ChartDataView, CalcError> preview_chart_data(const CalcDocument& doc, engine_formula::SheetId sheet,
                                                           const core_model::chart::Chart& chart) {
  if (auto known = doc.sheet(sheet); !known) return std::unexpected(std::move(known.error()));
  // A request may carry any number of series over whole sheets: the limit
  // of a stored chart holds here too, checked before any cell is read.
  if (chart.series.size() > model_sheet::chart::kMaxSeries)
    return std::unexpected(CalcError(
        model_sheet::Error::with_detail(model_sheet::Error::Kind::InvalidChart, "more than 255 series")));
  return ChartDataView{doc.workbook.resolve_chart(chart, sheet), doc.workbook.chart_extras(chart, sheet)};
}

namespace {

core_model::chart::CellClass class_of(const engine_formula::Value& v) {
  using core_model::chart::CellClass;
  if (v.is_empty()) return CellClass::Empty;
  if (v.is_number()) return CellClass::Number;
  return CellClass::Other;
}

}  // namespace

std::expected<std::optional<core_model::chart::Chart>, CalcError> recommended_chart(const CalcDocument& doc,
                                                                                    engine_formula::SheetId sheet,
                                                                                    std::uint32_t r0, std::uint32_t c0,
                                                                                    std::uint32_t r1, std::uint32_t c1) {
  auto range = doc.range(sheet, r0, c0, r1, c1);
  if (!range) return std::unexpected(std::move(range.error()));
  const auto& wb = doc.workbook;
  engine_formula::RangeRef region = range->cell_count() == 1 ? wb.current_region(sheet, r0, c0) : *range;
  const auto used = wb.used_range(sheet);
  if (!used) return std::optional<core_model::chart::Chart>();
  region.r1 = std::min(region.r1, used->last_row);
  region.c1 = std::min(region.c1, used->last_col);
  if (region.r1 < region.r0 || region.c1 < region.c0) return std::optional<core_model::chart::Chart>();
  if (region.cell_count() > kMaxRecommendCells) return std::unexpected(CalcError::too_large(kMaxRecommendCells));

  std::vector<std::vector<core_model::chart::CellClass>> grid;
  grid.reserve(region.r1 - region.r0 + 1);
  for (std::uint32_t row = region.r0; row <= region.r1; ++row) {
    std::vector<core_model::chart::CellClass>& line = grid.emplace_back();
    line.reserve(region.c1 - region.c0 + 1);
    for (std::uint32_t col = region.c0; col <= region.c1; ++col)
      line.push_back(class_of(wb.value(engine_formula::CellCoord{sheet, row, col})));
  }
  const std::string_view name = wb.engine.sheet_name(sheet).value_or("");
  return core_model::chart::Chart::from_range(name, region.r0, region.c0, grid);
}

}  // namespace calc_core
