// The complete model of one chart (Chart: kind, series, axes, legend, data
// labels, plot options, formats and layouts), how blank cells plot
// (DisplayBlanks) and a chart resolved for display (ResolvedChart, written
// only), with their JSON forms; the walks over every reference a chart holds
// (for_each_formula, visit_refs); and the proposal of a chart for a block of
// cells (Chart::from_range, CellClass, col_letters, quote_sheet).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/axes.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/kind.h"
#include "core_model/chart/labels.h"
#include "core_model/chart/layout.h"
#include "core_model/chart/legend.h"
#include "core_model/chart/line.h"
#include "core_model/chart/series.h"
#include "core_model/chart/text.h"

namespace core_model::chart {

// How blank cells plot: a gap, the value 0, or a line joining the points on
// either side.
enum class DisplayBlanks : std::uint8_t { Gap = 0, Zero, Span };

namespace display_blanks {
inline constexpr std::array<std::string_view, 3> kNames = {"gap", "zero", "span"};
}

// The class of one cell's computed value when a chart is proposed for a
// block: empty, a number, or anything else (text, logical, error, array).
enum class CellClass : std::uint8_t { Empty = 0, Number, Other };

// A category axis and a value axis with every optional setting absent; the
// value axis alone has major gridlines; no secondary value axis.
Axes default_axes();

// Whether chart-level data labels show anything: a show flag other than
// leader lines is set, or a point has labels of its own. Labels that show
// nothing are not written.
bool shows_something(const DataLabels& d) noexcept;

// One chart. The record keeps no invariant between its members: the checks
// of a chart placed on a sheet (style 1 to 48, at most 255 series, formulas
// that parse) belong to the sheet side. `style` is the built-in chart style
// number (1 to 48 meaningful, 0 to 255 stored); absent optional members hold
// nothing (no title, no legend, the default gap or overlap, automatic
// layout).
struct Chart {
  std::optional<ChartTitle> title;
  ChartKind kind;
  std::vector<Series> series;
  std::optional<DataRef> categories;
  Axes axes = default_axes();
  std::optional<Legend> legend;
  std::uint8_t style = 2;
  bool vary_colors = false;
  bool plot_visible_only = true;
  DisplayBlanks display_blanks_as = DisplayBlanks::Gap;
  DataLabels data_labels;
  std::optional<std::uint16_t> gap_width;
  std::optional<std::int8_t> overlap;
  std::optional<std::uint8_t> hole_size;
  std::optional<std::uint16_t> first_slice_angle;
  std::optional<ShapeFormat> chart_area;
  std::optional<ShapeFormat> plot_area;
  std::optional<ManualLayout> plot_layout;
  std::optional<TextFormat> text_format;
  std::optional<TextFormat> legend_text_format;
  std::optional<ManualLayout> legend_layout;
  bool rounded_corners = false;
  std::optional<DataTable> data_table;
  std::optional<UpDownBars> up_down_bars;
  std::optional<LineFormat> high_low_lines;

  // The chart proposed for a block of cells whose top-left cell is (r0, c0)
  // on `sheet`: headers found in the first row and column, one series per
  // data column (per data row when there are more columns than rows),
  // sheet-qualified absolute references without caches. Rows may differ in
  // length (a missing position is Empty). None for an empty grid and for a
  // data area without a number. Sets no limit on the number of series.
  static std::optional<Chart> from_range(std::string_view sheet, std::uint32_t r0, std::uint32_t c0,
                                         const std::vector<std::vector<CellClass>>& grid);

  // The reference formulas of the chart, in the order of for_each_formula;
  // the views live as long as the chart is unchanged.
  std::vector<std::string_view> formulas() const;

  friend bool operator==(const Chart&, const Chart&) = default;
};

// The chart with its references resolved for display, only ever written.
// `title` is the text to show, absent when the chart shows none.
struct ResolvedChart {
  std::vector<ResolvedSeries> series;
  std::optional<std::string> title;
};

// The letters of a 0-based column: 0 is A, 25 Z, 26 AA, 16,383 XFD.
std::string col_letters(std::uint32_t col);

// A sheet name as it must stand before "!" in a reference: unchanged, or
// between apostrophes (inner apostrophes doubled) when it is empty, does not
// start with a letter or "_", holds anything but letters, digits, "." and
// "_", reads like an A1 or R1C1 reference, or is TRUE in any case.
std::string quote_sheet(std::string_view name);

// Every reference a chart holds, in this order: the title's text; the titles
// of the category, value and secondary value axes; the chart's categories;
// then per series its name, values, categories, the plus and minus data of
// each custom error amount, and the range of its own data labels. Only
// members that are present and cell references are visited; literals,
// caches and the chart-wide data labels' range never are. `on_data` gets each
// DataRef (a Ref), `on_text` each TextSource (a Ref).
template <class ChartT, class OnData, class OnText>
void visit_refs(ChartT& c, OnData&& on_data, OnText&& on_text) {
  const auto text = [&](auto& source) {
    if (source && std::holds_alternative<TextSource::Ref>(source->value)) on_text(*source);
  };
  const auto data = [&](auto& ref) {
    if (ref && std::holds_alternative<DataRef::Ref>(ref->value)) on_data(*ref);
  };
  const auto title = [&](auto& t) {
    if (t) text(t->text);
  };
  title(c.title);
  title(c.axes.cat.title);
  title(c.axes.val.title);
  if (c.axes.second_val) title(c.axes.second_val->title);
  data(c.categories);
  for (auto& s : c.series) {
    text(s.name);
    if (std::holds_alternative<DataRef::Ref>(s.values.value)) on_data(s.values);
    data(s.categories);
    for (auto& bars : s.error_bars) {
      if (auto* custom = std::get_if<ErrorAmount::Custom>(&bars.amount.value)) {
        data(custom->plus);
        data(custom->minus);
      }
    }
    if (s.data_labels) data(s.data_labels->range);
  }
}

// Each reference formula of the chart in visit_refs' order, as a writable
// text: `fn(std::string&)`. The caller may replace a text; it cannot turn a
// reference into a literal or remove a member this way.
template <class F>
void for_each_formula(Chart& c, F&& fn) {
  visit_refs(
      c, [&](DataRef& d) { fn(std::get<DataRef::Ref>(d.value).formula); },
      [&](TextSource& t) { fn(std::get<TextSource::Ref>(t.value).formula); });
}
template <class F>
void for_each_formula(const Chart& c, F&& fn) {
  visit_refs(
      c, [&](const DataRef& d) { fn(std::get<DataRef::Ref>(d.value).formula); },
      [&](const TextSource& t) { fn(std::get<TextSource::Ref>(t.value).formula); });
}

void repair_non_finite(Chart& c) noexcept;

std::string debug_text(DisplayBlanks d);
std::string debug_text(const Chart& c);

// JSON forms: blanks as their names; a chart {"title":…,"kind":…,
// "series":[…],…} with "kind" required, "series" and "axes" always written,
// "style" only when not 2, "plotVisibleOnly" only when false, "varyColors"
// and "roundedCorners" only when true, "displayBlanksAs" only when not gap,
// "dataLabels" only when they show something and every optional member only
// when present (null reads as absent). A resolved chart {"series":[…],
// "title":…}, written only. Array forms by position.

constexpr auto json_description(codec::json::type_t<DisplayBlanks>) {
  return codec::json::Enumeration<DisplayBlanks, display_blanks::kNames.size()>{"DisplayBlanks",
                                                                                display_blanks::kNames};
}

constexpr auto json_description(codec::json::type_t<Chart>) {
  using namespace codec::json;
  return members(
      "Chart", optional("title", &Chart::title).skip_if_empty(), required("kind", &Chart::kind),
      defaulted("series", &Chart::series),
      optional_trailing("categories", &Chart::categories).skip_if_empty(),
      defaulted("axes", &Chart::axes, &default_axes),
      optional_trailing("legend", &Chart::legend).skip_if_empty(),
      defaulted("style", &Chart::style, std::uint8_t{2}).skip_if_default(),
      defaulted("varyColors", &Chart::vary_colors).skip_if_default(),
      defaulted("plotVisibleOnly", &Chart::plot_visible_only, true).skip_if_default(),
      defaulted("displayBlanksAs", &Chart::display_blanks_as).skip_if_default(),
      defaulted("dataLabels", &Chart::data_labels).skip_if([](const DataLabels& d) { return !shows_something(d); }),
      optional_trailing("gapWidth", &Chart::gap_width).skip_if_empty(),
      optional_trailing("overlap", &Chart::overlap).skip_if_empty(),
      optional_trailing("holeSize", &Chart::hole_size).skip_if_empty(),
      optional_trailing("firstSliceAngle", &Chart::first_slice_angle).skip_if_empty(),
      optional_trailing("chartArea", &Chart::chart_area).skip_if_empty(),
      optional_trailing("plotArea", &Chart::plot_area).skip_if_empty(),
      optional_trailing("plotLayout", &Chart::plot_layout).skip_if_empty(),
      optional_trailing("textFormat", &Chart::text_format).skip_if_empty(),
      optional_trailing("legendTextFormat", &Chart::legend_text_format).skip_if_empty(),
      optional_trailing("legendLayout", &Chart::legend_layout).skip_if_empty(),
      defaulted("roundedCorners", &Chart::rounded_corners).skip_if_default(),
      optional_trailing("dataTable", &Chart::data_table).skip_if_empty(),
      optional_trailing("upDownBars", &Chart::up_down_bars).skip_if_empty(),
      optional_trailing("highLowLines", &Chart::high_low_lines).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<ResolvedChart>) {
  using namespace codec::json;
  return members("ResolvedChart", required("series", &ResolvedChart::series),
                 optional_trailing("title", &ResolvedChart::title).skip_if_empty());
}

}  // namespace core_model::chart
