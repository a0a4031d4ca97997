// What a cell shows for sorting and filtering by colour or icon: its look
// (fill, font colour, icon), the comparison of two colours, and the map of
// conditional-format results over the cells one operation reads.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core_model/color.h"
#include "model_sheet/condfmt/cf_result.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/condfmt/icon_set.h"

namespace model_sheet {

namespace sortfilter {

// The colours and the icon a cell shows; an automatic font colour is absent.
struct CellLook {
  std::optional<core_model::Color> fill;
  std::optional<core_model::Color> font;
  std::optional<CfIcon> icon;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The conditional-format results of the cells some rule formats, by
// (row << 32 | column).
using CfMap = std::unordered_map<std::uint64_t, CfResult>;

inline std::uint64_t cf_key(std::uint32_t row, std::uint32_t col) noexcept {
  return (static_cast<std::uint64_t>(row) << 32) | col;
}

// The cell's entry of the map, else null.
inline const CfResult* cf_at(const CfMap& map, std::uint32_t row, std::uint32_t col) {
  if (map.empty()) return nullptr;
  const auto it = map.find(cf_key(row, col));
  return it == map.end() ? nullptr : &it->second;
}

// An absent or automatic colour is no colour; others compare by the RGB the
// default scheme resolves them to (theme slots with their tint).
bool same_color(const std::optional<core_model::Color>& a, const std::optional<core_model::Color>& b);

// The RGB a colour resolves to under the default scheme; none for an absent
// or automatic one. The key of colour sets.
std::optional<std::uint32_t> resolved_rgb(const std::optional<core_model::Color>& c);

}  // namespace sortfilter

using sortfilter::CellLook;

}  // namespace model_sheet
