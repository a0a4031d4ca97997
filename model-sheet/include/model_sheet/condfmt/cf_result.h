// CfResult: how the conditional formats of a sheet show on one cell (the
// merged differential format, a data bar, a colour-scale colour, an icon,
// whether the value is hidden, the value's text under the format's number
// format), and DataBarDraw, the drawing of one cell's data bar. Both are
// written to the page; members at their empty value are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/condfmt/icon_set.h"

namespace model_sheet {

// Positions are fractions of the cell's width, 0 the left edge, 1 the
// right; both lie in 0..1 and are always finite.
struct DataBarDraw {
  double from = 0;
  double to = 0;
  bool negative = false;  // the cell's value is below 0
  std::optional<double> axis;
  core_model::Color color;
  bool gradient = false;
  std::optional<core_model::Color> border;
  std::optional<core_model::Color> axis_color;  // present exactly when `axis` is

  friend bool operator==(const DataBarDraw&, const DataBarDraw&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using D = DataBarDraw;
    return members("DataBarDraw", required("from", &D::from), required("to", &D::to),
                   defaulted("negative", &D::negative).skip_if_default(),
                   optional_trailing("axis", &D::axis).skip_if_empty(), required("color", &D::color),
                   required("gradient", &D::gradient), optional_trailing("border", &D::border).skip_if_empty(),
                   optional_trailing("axisColor", &D::axis_color).skip_if_empty());
  }();
};

struct CfResult {
  std::optional<DxfStyle> dxf;
  std::optional<DataBarDraw> bar;
  std::optional<core_model::Color> color;  // a colour scale's fill
  std::optional<std::uint8_t> icon;        // 0: the icon of the lowest values; set with icon_set
  std::optional<IconSetKind> icon_set;
  bool hide_value = false;  // only the bar or icon shows
  std::optional<std::string> display;  // the value under dxf's number format

  // Every member at its empty value: such a result is never handed out.
  bool empty() const noexcept {
    return !dxf && !bar && !color && !icon && !icon_set && !hide_value && !display;
  }

  friend bool operator==(const CfResult&, const CfResult&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using R = CfResult;
    return members("CfResult", optional_trailing("dxf", &R::dxf).skip_if_empty(),
                   optional_trailing("bar", &R::bar).skip_if_empty(),
                   optional_trailing("color", &R::color).skip_if_empty(),
                   optional_trailing("icon", &R::icon).skip_if_empty(),
                   optional_trailing("iconSet", &R::icon_set).skip_if_empty(),
                   defaulted("hideValue", &R::hide_value).skip_if_default(),
                   optional_trailing("display", &R::display).skip_if_empty());
  }();
};

}  // namespace model_sheet
