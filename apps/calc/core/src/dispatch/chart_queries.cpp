// The request arms of the chart queries: one document query each, its
// failure converted. The chart of a preview arrives as JSON and is read
// here; a chart that does not read is a bad request.
#include "chart_queries.h"

#include "calc_core/document/chart_queries.h"
#include "codec/json.h"

namespace calc_core::dispatch::chart_queries {
namespace {

std::unexpected<DispatchError> fail(const CalcError& error) { return std::unexpected(DispatchError::from(error)); }

}  // namespace

Outcome sheet_charts(const CalcDocument& doc, const request::SheetCharts& r) {
  auto charts = calc_core::sheet_charts(doc, r.sheet);
  if (!charts) return fail(charts.error());
  return reply::Charts{std::move(*charts)};
}

Outcome chart_data(const CalcDocument& doc, const request::ChartData& r) {
  auto data = calc_core::chart_data(doc, r.sheet, r.id);
  if (!data) return fail(data.error());
  return reply::ChartData{std::move(data->data), std::move(data->extras)};
}

Outcome preview_chart_data(const CalcDocument& doc, const request::PreviewChartData& r) {
  if (auto known = doc.sheet(r.sheet); !known) return fail(known.error());
  // Through the chart's codec compiled once in the chart model: the whole
  // chart family instantiated here again would make this the heaviest unit.
  auto chart = codec::json::read_value_with<codec::json::Apart<codec::json::Codec<core_model::chart::Chart>>>(r.chart);
  if (!chart) return std::unexpected(DispatchError::bad_request(chart.error().message));
  auto data = calc_core::preview_chart_data(doc, r.sheet, *chart);
  if (!data) return fail(data.error());
  return reply::ChartData{std::move(data->data), std::move(data->extras)};
}

Outcome recommended_chart(const CalcDocument& doc, const request::RecommendedChart& r) {
  auto chart = calc_core::recommended_chart(doc, r.sheet, r.r0, r.c0, r.r1, r.c1);
  if (!chart) return fail(chart.error());
  return reply::RecommendedChart{std::move(*chart)};
}

}  // namespace calc_core::dispatch::chart_queries
