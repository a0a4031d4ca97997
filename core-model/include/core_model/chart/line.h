// How chart lines and areas are drawn: the dash presets (LineDash), the format
// of a line or outline (LineFormat) and the shape format of an area
// (ShapeFormat: fill, outline, shadow), with their JSON forms. Every member
// is optional and an absent one leaves that aspect to the chart's defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/record.h"
#include "core_model/chart/fill.h"
#include "core_model/color.h"

namespace core_model::chart {

// The preset dash patterns, named as chart parts name them.
enum class LineDash : std::uint8_t {
  Solid = 0,
  Dot,
  Dash,
  LgDash,
  DashDot,
  LgDashDot,
  LgDashDotDot,
  SysDash,
  SysDot,
  SysDashDot,
  SysDashDotDot,
};

namespace line_dash {
inline constexpr std::array<std::string_view, 11> kNames = {
    "solid",     "dot",    "dash",    "lgDash",     "dashDot",      "lgDashDot",
    "lgDashDotDot", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};
constexpr std::string_view name(LineDash d) noexcept { return kNames[static_cast<std::size_t>(d)]; }
// The dash named exactly `text` (case counts, no trimming); none otherwise.
constexpr std::optional<LineDash> from_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == text) return static_cast<LineDash>(i);
  return std::nullopt;
}
}  // namespace line_dash

// A line or outline. `none` true draws no line (the other members stay
// stored); `width` is in EMU (12,700 a point), unchecked; an absent `dash`
// draws solid but differs from an explicit Solid.
struct LineFormat {
  bool none = false;
  std::optional<Color> color;
  std::optional<std::int64_t> width;
  std::optional<LineDash> dash;
  friend bool operator==(const LineFormat&, const LineFormat&) = default;
};

// The format of an area. `shadow` casts one fixed outer shadow.
struct ShapeFormat {
  std::optional<AreaFill> fill;
  std::optional<LineFormat> line;
  bool shadow = false;

  // Nothing set (no fill, no line, no shadow): the same as no shape format.
  // An explicit no-fill or an empty line counts as set.
  bool is_empty() const noexcept { return !fill && !line && !shadow; }

  friend bool operator==(const ShapeFormat&, const ShapeFormat&) = default;
};

void repair_non_finite(LineFormat& l) noexcept;
void repair_non_finite(ShapeFormat& s) noexcept;

std::string debug_text(LineDash d);
std::string debug_text(const LineFormat& l);
std::string debug_text(const ShapeFormat& s);

// JSON forms: a dash is its name; {"none":true,"color":…,"width":12700,
// "dash":"dash"} and {"fill":…,"line":…,"shadow":true}, each member written
// only when set ({} when nothing is); "width" only as a JSON integer; null
// for a flag refused, for the others absent; array forms by position.

constexpr auto json_description(codec::json::type_t<LineDash>) {
  return codec::json::Enumeration<LineDash, line_dash::kNames.size()>{"LineDash", line_dash::kNames};
}

constexpr auto json_description(codec::json::type_t<LineFormat>) {
  using namespace codec::json;
  return members("LineFormat", defaulted("none", &LineFormat::none).skip_if_default(),
                 optional_trailing("color", &LineFormat::color).skip_if_empty(),
                 optional_trailing("width", &LineFormat::width).skip_if_empty(),
                 optional_trailing("dash", &LineFormat::dash).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<ShapeFormat>) {
  using namespace codec::json;
  return members("ShapeFormat", optional_trailing("fill", &ShapeFormat::fill).skip_if_empty(),
                 optional_trailing("line", &ShapeFormat::line).skip_if_empty(),
                 defaulted("shadow", &ShapeFormat::shadow).skip_if_default());
}

}  // namespace core_model::chart
