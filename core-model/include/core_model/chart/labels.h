// The data labels of a chart or a series (DataLabels), the complete label
// settings of one point (PointLabel) and where a label stands
// (LabelPosition, with the names chart parts use), with their JSON forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/layout.h"
#include "core_model/chart/text.h"

namespace core_model::chart {

enum class LabelPosition : std::uint8_t {
  BestFit = 0,
  Bottom,
  Center,
  InsideBase,
  InsideEnd,
  Left,
  OutsideEnd,
  Right,
  Top,
};

namespace label_position {
// The JSON names, in declaration order.
inline constexpr std::array<std::string_view, 9> kNames = {
    "bestFit", "bottom", "center", "insideBase", "insideEnd", "left", "outsideEnd", "right", "top"};
// The names chart parts use, in the same order.
inline constexpr std::array<std::string_view, 9> kOoxmlNames = {"bestFit", "b", "ctr", "inBase", "inEnd",
                                                                "l",       "outEnd", "r", "t"};
constexpr std::string_view name(LabelPosition p) noexcept { return kNames[static_cast<std::size_t>(p)]; }
constexpr std::string_view ooxml_name(LabelPosition p) noexcept { return kOoxmlNames[static_cast<std::size_t>(p)]; }
// The position a chart part names exactly `text` ("ctr" is Center; "center",
// "B" and "" are none).
constexpr std::optional<LabelPosition> from_ooxml_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < kOoxmlNames.size(); ++i)
    if (kOoxmlNames[i] == text) return static_cast<LabelPosition>(i);
  return std::nullopt;
}
}  // namespace label_position

// The label settings of the point `idx` of its series. When it governs a
// point (see label_look.h) its own show flags replace the series' flags;
// `deleted` leaves the point without a label; an absent position, number
// format or text format takes the enclosing DataLabels'. It has no legend
// key, leader lines or range of its own.
struct PointLabel {
  std::uint32_t idx = 0;
  bool deleted = false;
  bool show_value = false;
  bool show_percent = false;
  bool show_category = false;
  bool show_series = false;
  bool show_range = false;
  std::optional<LabelPosition> position;
  std::optional<std::string> number_format;
  std::optional<TextFormat> text_format;
  std::optional<ManualLayout> layout;
  friend bool operator==(const PointLabel&, const PointLabel&) = default;
};

// The label settings of a series or of the whole chart. No `position` leaves
// it to the chart kind; no `number_format` keeps the source data's format;
// `range` holds the cells whose texts label the points in point order
// (`show_range` shows them). `points` are per-point overrides in the order
// given, unsorted and possibly several for one index (the first governs).
struct DataLabels {
  bool show_value = false;
  bool show_percent = false;
  bool show_category = false;
  bool show_series = false;
  bool show_legend_key = false;
  std::optional<LabelPosition> position;
  std::optional<std::string> number_format;
  std::optional<DataRef> range;
  bool show_range = false;
  bool leader_lines = false;
  std::optional<TextFormat> text_format;
  std::vector<PointLabel> points;
  friend bool operator==(const DataLabels&, const DataLabels&) = default;
};

void repair_non_finite(PointLabel& p) noexcept;
void repair_non_finite(DataLabels& d) noexcept;

std::string debug_text(LabelPosition p);
std::string debug_text(const PointLabel& p);
std::string debug_text(const DataLabels& d);

// JSON forms: a position is its name; a point label {"idx":0,...} with "idx"
// (u32) required and first, and data labels {...}, each other member written
// only when set ({} when nothing is); null refused for flags and "points",
// absent for the optional members. Array forms by position.

constexpr auto json_description(codec::json::type_t<LabelPosition>) {
  return codec::json::Enumeration<LabelPosition, label_position::kNames.size()>{"LabelPosition",
                                                                               label_position::kNames};
}

constexpr auto json_description(codec::json::type_t<PointLabel>) {
  using namespace codec::json;
  return members("PointLabel", required("idx", &PointLabel::idx),
                 defaulted("delete", &PointLabel::deleted).skip_if_default(),
                 defaulted("showValue", &PointLabel::show_value).skip_if_default(),
                 defaulted("showPercent", &PointLabel::show_percent).skip_if_default(),
                 defaulted("showCategory", &PointLabel::show_category).skip_if_default(),
                 defaulted("showSeries", &PointLabel::show_series).skip_if_default(),
                 defaulted("showRange", &PointLabel::show_range).skip_if_default(),
                 optional_trailing("position", &PointLabel::position).skip_if_empty(),
                 optional_trailing("numberFormat", &PointLabel::number_format).skip_if_empty(),
                 optional_trailing("textFormat", &PointLabel::text_format).skip_if_empty(),
                 optional_trailing("layout", &PointLabel::layout).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<DataLabels>) {
  using namespace codec::json;
  return members("DataLabels", defaulted("showValue", &DataLabels::show_value).skip_if_default(),
                 defaulted("showPercent", &DataLabels::show_percent).skip_if_default(),
                 defaulted("showCategory", &DataLabels::show_category).skip_if_default(),
                 defaulted("showSeries", &DataLabels::show_series).skip_if_default(),
                 defaulted("showLegendKey", &DataLabels::show_legend_key).skip_if_default(),
                 optional_trailing("position", &DataLabels::position).skip_if_empty(),
                 optional_trailing("numberFormat", &DataLabels::number_format).skip_if_empty(),
                 optional_trailing("range", &DataLabels::range).skip_if_empty(),
                 defaulted("showRange", &DataLabels::show_range).skip_if_default(),
                 defaulted("leaderLines", &DataLabels::leader_lines).skip_if_default(),
                 optional_trailing("textFormat", &DataLabels::text_format).skip_if_empty(),
                 defaulted("points", &DataLabels::points).skip_if_empty());
}

}  // namespace core_model::chart
