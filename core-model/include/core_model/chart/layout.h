// A chart element placed by hand (ManualLayout): its left and top edges and,
// optionally, its width and height, as fractions of the whole chart area,
// with its JSON form.
#pragma once

#include <optional>
#include <string>

#include "codec/json/record.h"
#include "core_model/chart/finite.h"

namespace core_model::chart {

// Fractions of the chart's width and height from its left and top edges:
// 0.5 starts at the middle. Values are stored unchecked (file values lie in 0
// to 1); an absent `w` or `h` keeps the automatic size.
struct ManualLayout {
  double x = 0.0;
  double y = 0.0;
  std::optional<double> w;
  std::optional<double> h;
  friend bool operator==(const ManualLayout&, const ManualLayout&) = default;
};

// A non-finite x or y becomes 0, a non-finite w or h absent.
void repair_non_finite(ManualLayout& l) noexcept;

std::string debug_text(const ManualLayout& l);

// JSON form: {"x":…,"y":…,"w":…,"h":…}, "x" and "y" required (null refused)
// and always written, "w" and "h" only when present; also [x, y, w, h].
constexpr auto json_description(codec::json::type_t<ManualLayout>) {
  using namespace codec::json;
  return members("ManualLayout", required("x", &ManualLayout::x).with<FiniteF64>(),
                 required("y", &ManualLayout::y).with<FiniteF64>(),
                 optional_trailing("w", &ManualLayout::w).skip_if_empty(),
                 optional_trailing("h", &ManualLayout::h).skip_if_empty());
}

}  // namespace core_model::chart
