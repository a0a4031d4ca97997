// Three chart-level records: the legend's place (Legend, LegendPosition), the
// data table under the plot area (DataTable) and the up/down bars of a line
// chart (UpDownBars), with their JSON forms. The legend's text format and
// layout are members of the chart itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/record.h"
#include "core_model/chart/line.h"
#include "core_model/chart/text.h"

namespace core_model::chart {

// Top and Bottom lay the entries out in rows, the others in a column.
enum class LegendPosition : std::uint8_t { Top = 0, Bottom, Left, Right, TopRight };

namespace legend_position {
inline constexpr std::array<std::string_view, 5> kNames = {"top", "bottom", "left", "right",
                                                           "topRight"};
}

// `overlay` draws the legend over the plot area instead of making room for
// it.
struct Legend {
  LegendPosition position = LegendPosition::Right;
  bool overlay = false;
  friend bool operator==(const Legend&, const Legend&) = default;
};

// A table of every series' values by category: the lines between its rows
// and columns and its outline (all drawn by default), and each series' legend
// key beside its name.
struct DataTable {
  bool horizontal = true;
  bool vertical = true;
  bool outline = true;
  bool keys = false;
  std::optional<TextFormat> text_format;
  friend bool operator==(const DataTable&, const DataTable&) = default;
};

// Bars joining, per category, the first and the last line series: up where
// the last is greater, down where it is smaller. `gap_width` is in percent of
// a bar's width (absent: 150).
struct UpDownBars {
  std::optional<std::uint16_t> gap_width;
  std::optional<ShapeFormat> up;
  std::optional<ShapeFormat> down;
  friend bool operator==(const UpDownBars&, const UpDownBars&) = default;
};

void repair_non_finite(DataTable& t) noexcept;
void repair_non_finite(UpDownBars& b) noexcept;

std::string debug_text(LegendPosition p);
std::string debug_text(const Legend& l);
std::string debug_text(const DataTable& t);
std::string debug_text(const UpDownBars& b);

// JSON forms: a position is its name; a legend {"position":…,"overlay":true}
// ("position" required); a data table {"horizontal":false,"vertical":false,
// "outline":false,"keys":true,"textFormat":…}, each written only when it
// differs from its default ({} for all lines and no keys); up/down bars
// {"gapWidth":150,"up":…,"down":…} ("gapWidth" u16, a JSON integer), each
// written when present. Null refused for the flags. Array forms by position.

constexpr auto json_description(codec::json::type_t<LegendPosition>) {
  return codec::json::Enumeration<LegendPosition, legend_position::kNames.size()>{
      "LegendPosition", legend_position::kNames};
}

constexpr auto json_description(codec::json::type_t<Legend>) {
  using namespace codec::json;
  return members("Legend", required("position", &Legend::position),
                 defaulted("overlay", &Legend::overlay).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<DataTable>) {
  using namespace codec::json;
  return members("DataTable",
                 defaulted("horizontal", &DataTable::horizontal, true).skip_if_default(),
                 defaulted("vertical", &DataTable::vertical, true).skip_if_default(),
                 defaulted("outline", &DataTable::outline, true).skip_if_default(),
                 defaulted("keys", &DataTable::keys).skip_if_default(),
                 optional_trailing("textFormat", &DataTable::text_format).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<UpDownBars>) {
  using namespace codec::json;
  return members("UpDownBars",
                 optional_trailing("gapWidth", &UpDownBars::gap_width).skip_if_empty(),
                 optional_trailing("up", &UpDownBars::up).skip_if_empty(),
                 optional_trailing("down", &UpDownBars::down).skip_if_empty());
}

}  // namespace core_model::chart
