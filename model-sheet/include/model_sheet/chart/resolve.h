// A chart's references resolved to values: one reference's values with their
// display texts (ResolvedRef), a cell value as a chart value and a chart
// value as text, and what a drawing needs beside the resolved series (the
// custom error amounts and the data-label texts taken from cells:
// SeriesExtras, ResolvedErrorBars, written only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/data_ref.h"
#include "engine_formula/value/value.h"

namespace model_sheet::chart {

using core_model::chart::ChartValue;

// References whose cells, cut at the used range, are more than this many
// resolve to nothing (their caches then stand in): a whole column resolves,
// a reference over the whole grid of a sheet used to its last cell does not.
inline constexpr std::uint64_t kMaxResolvedCells = 4194304;

// The values of one reference, row by row: each cell's chart value and
// display text, the number format of the first cell visited (none when it
// has none or no cell was visited) and the cells in a row.
struct ResolvedRef {
  std::vector<std::pair<ChartValue, std::string>> values;
  std::optional<std::string> format_code;
  std::size_t columns = 0;
};

// The custom amounts of one set of error bars, one entry per value of the
// reference (empty where it is not a number); absent without that reference
// or for an amount that is not custom.
struct ResolvedErrorBars {
  std::optional<std::vector<std::optional<double>>> plus;
  std::optional<std::vector<std::optional<double>>> minus;
};

// One series' extras: an entry per set of error bars, and the label texts
// of its data labels' range (none without a range).
struct SeriesExtras {
  std::vector<ResolvedErrorBars> error_bars;
  std::optional<std::vector<std::string>> label_texts;
};

// A number stays a number, a text a text, a logical becomes "TRUE" or
// "FALSE", an empty cell and an error blank, an array its top-left element.
ChartValue chart_value(const engine_formula::Value& v);

// A number under the General format, a text itself, a blank the empty text.
std::string value_text(const ChartValue& v);

// JSON forms (written only): {"plus":[…],"minus":[…]} and {"errorBars":[…],
// "labelTexts":[…]}, each member only when present or not empty.

constexpr auto json_description(codec::json::type_t<ResolvedErrorBars>) {
  using namespace codec::json;
  return members("ResolvedErrorBars", optional_trailing("plus", &ResolvedErrorBars::plus).skip_if_empty(),
                 optional_trailing("minus", &ResolvedErrorBars::minus).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<SeriesExtras>) {
  using namespace codec::json;
  return members("SeriesExtras", defaulted("errorBars", &SeriesExtras::error_bars).skip_if_empty(),
                 optional_trailing("labelTexts", &SeriesExtras::label_texts).skip_if_empty());
}

}  // namespace model_sheet::chart
