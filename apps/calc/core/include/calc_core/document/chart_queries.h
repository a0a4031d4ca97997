// The read-only chart queries of the document: a sheet's charts, the data a
// stored chart or a chart not yet placed draws, and the chart proposed for
// a range of cells.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "calc_core/document/errors.h"
#include "core_model/chart/chart.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/resolve.h"

namespace calc_core {

class CalcDocument;

// The most cells the region of a proposed chart may hold.
inline constexpr std::uint32_t kMaxRecommendCells = 65'536;

// A chart's resolved series with what a drawing needs beside them (empty
// when no series has error amounts or label texts).
struct ChartDataView {
  core_model::chart::ResolvedChart data;
  std::vector<model_sheet::chart::SeriesExtras> extras;
};

// A copy of the sheet's charts in stored order; UnknownSheet.
[[nodiscard]] std::expected<std::vector<model_sheet::chart::ChartObject>, CalcError> sheet_charts(
    const CalcDocument& doc, engine_formula::SheetId sheet);

// UnknownSheet, then the workbook's UnknownChart.
[[nodiscard]] std::expected<ChartDataView, CalcError> chart_data(const CalcDocument& doc,
                                                                 engine_formula::SheetId sheet, std::uint32_t id);

// A chart that is never stored, resolved with `sheet` as the sheet of its
// unqualified references. UnknownSheet; more than 255 series is refused as
// the store refuses it, before anything resolves, and each reference
// resolves under the workbook's per-reference cell cap.
[[nodiscard]] std::expected<ChartDataView, CalcError> preview_chart_data(const CalcDocument& doc,
                                                                         engine_formula::SheetId sheet,
                                                                         const core_model::chart::Chart& chart);

// The chart proposed for the range: a single cell widens to its current
// region; the region is cut to the sheet's used range and its cells classed
// as empty, number or other. None on a sheet without used cells or when the
// cut leaves nothing. UnknownSheet, InvalidRange, TooLarge for a range of
// more than 4,194,304 cells and for a region of more than 65,536.
[[nodiscard]] std::expected<std::optional<core_model::chart::Chart>, CalcError> recommended_chart(
    const CalcDocument& doc, engine_formula::SheetId sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
    std::uint32_t c1);

}  // namespace calc_core
