// ColInfo and RowInfo: the settings of one column or one row (size, hidden,
// line style, outline level), kept per sheet only when not default, with the
// members they contribute to the snapshot's column and row records.
#pragma once

#include <cstdint>
#include <optional>

#include "codec/json/record.h"
#include "model_sheet/style/style_table.h"

namespace model_sheet {

struct ColInfo {
  // In the sheet format's column-width unit; absent: the sheet's default.
  std::optional<double> width{};
  bool hidden = false;
  // A present style counts as a setting even when it is 0.
  std::optional<StyleId> style{};
  std::uint8_t outline_level = 0;
  bool collapsed = false;

  bool is_default() const noexcept {
    return !width && !style && !hidden && !collapsed && outline_level == 0;
  }
  friend bool operator==(const ColInfo&, const ColInfo&) = default;
};

struct RowInfo {
  // In points; absent: the sheet's default.
  std::optional<double> height{};
  bool hidden = false;
  std::optional<StyleId> style{};
  // Hidden by a filter; stored only together with `hidden`.
  bool filtered = false;
  std::uint8_t outline_level = 0;
  bool collapsed = false;

  bool is_default() const noexcept {
    return !height && !style && !hidden && !filtered && !collapsed && outline_level == 0;
  }
  friend bool operator==(const RowInfo&, const RowInfo&) = default;
};

// The members are written flat into the enclosing column or row record, only
// those that are not default; every one is optional on reading.
constexpr auto json_description(codec::json::type_t<ColInfo>) {
  using namespace codec::json;
  return members("ColInfo", optional_trailing("width", &ColInfo::width).skip_if_empty(),
                 defaulted("hidden", &ColInfo::hidden).skip_if_default(),
                 optional_trailing("style", &ColInfo::style).skip_if_empty(),
                 defaulted("outlineLevel", &ColInfo::outline_level).skip_if_default(),
                 defaulted("collapsed", &ColInfo::collapsed).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<RowInfo>) {
  using namespace codec::json;
  return members("RowInfo", optional_trailing("height", &RowInfo::height).skip_if_empty(),
                 defaulted("hidden", &RowInfo::hidden).skip_if_default(),
                 optional_trailing("style", &RowInfo::style).skip_if_empty(),
                 defaulted("filtered", &RowInfo::filtered).skip_if_default(),
                 defaulted("outlineLevel", &RowInfo::outline_level).skip_if_default(),
                 defaulted("collapsed", &RowInfo::collapsed).skip_if_default());
}

}  // namespace model_sheet
