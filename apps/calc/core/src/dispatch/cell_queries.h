// The request arms of the cell, range and annotation queries, compiled in
// their own unit so that the request frame does not instantiate their
// replies.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::cell_queries {

using Outcome = std::expected<Response, DispatchError>;

[[nodiscard]] Outcome find_cells(const CalcDocument& doc, const request::FindCells& r);
[[nodiscard]] Outcome format_preview(const request::FormatPreview& r);
[[nodiscard]] Outcome used_range(const CalcDocument& doc, const request::UsedRange& r);
[[nodiscard]] Outcome filter_values(const CalcDocument& doc, const request::FilterValues& r);
[[nodiscard]] Outcome table_filter_values(const CalcDocument& doc,
                                          const request::TableFilterValues& r);
[[nodiscard]] Outcome widest_texts(const CalcDocument& doc, const request::WidestTexts& r);
[[nodiscard]] Outcome line_colors(const CalcDocument& doc, const request::LineColors& r);
[[nodiscard]] Outcome fill_preview(const CalcDocument& doc, const request::FillPreview& r);
[[nodiscard]] Outcome cell_annotations(const CalcDocument& doc, const request::CellAnnotations& r);
[[nodiscard]] Outcome all_comments(const CalcDocument& doc, const request::AllComments& r);

}  // namespace calc_core::dispatch::cell_queries
