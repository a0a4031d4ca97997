// The request arms of the chart queries, compiled in their own unit so that
// the request frame does not instantiate the chart records' codecs.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::chart_queries {

using Outcome = std::expected<Response, DispatchError>;

[[nodiscard]] Outcome sheet_charts(const CalcDocument& doc, const request::SheetCharts& r);
[[nodiscard]] Outcome chart_data(const CalcDocument& doc, const request::ChartData& r);
[[nodiscard]] Outcome preview_chart_data(const CalcDocument& doc, const request::PreviewChartData& r);
[[nodiscard]] Outcome recommended_chart(const CalcDocument& doc, const request::RecommendedChart& r);

}  // namespace calc_core::dispatch::chart_queries
