// The workbook's custom table styles and default table style (TableStyles,
// CustomTableStyle, TableStyleElement, TableStyleElementType) with their JSON
// forms, the built-in style names, the check of a set of styles, lookups,
// and one rename of a custom style (StyleRename) as commands carry it. The
// Workbook members that store the styles and retarget tables live in
// workbook.h (table_styles/table_styles.cpp).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/enumeration.h"
#include "codec/json/record.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet {

// The part of a table an element formats; from FirstRowStripe on, the
// stripe kinds, whose size may differ from 1.
enum class TableStyleElementType : std::uint8_t {
  WholeTable,
  HeaderRow,
  TotalRow,
  FirstColumn,
  LastColumn,
  FirstRowStripe,
  SecondRowStripe,
  FirstColumnStripe,
  SecondColumnStripe,
};

constexpr auto json_description(codec::json::type_t<TableStyleElementType>) {
  return codec::json::enumeration<TableStyleElementType>(
      "TableStyleElementType", "wholeTable", "headerRow", "totalRow", "firstColumn", "lastColumn",
      "firstRowStripe", "secondRowStripe", "firstColumnStripe", "secondColumnStripe");
}

namespace table_style_element_type {
// The element type of that file (and JSON) name, compared exactly; none
// otherwise.
std::optional<TableStyleElementType> from_file_name(std::string_view name) noexcept;
// "HeaderRow": the enumerator's own name, as messages show it.
std::string_view enumerator_name(TableStyleElementType t) noexcept;
bool is_stripe(TableStyleElementType t) noexcept;
}  // namespace table_style_element_type

struct TableStyleElement {
  TableStyleElementType kind = TableStyleElementType::WholeTable;
  std::uint32_t size = 1;  // rows or columns in one band of a stripe
  DxfStyle dxf;
  friend bool operator==(const TableStyleElement&, const TableStyleElement&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using E = TableStyleElement;
    return members("TableStyleElement", required("type", &E::kind),
                   defaulted("size", &E::size, 1u).skip_if_default(), defaulted("dxf", &E::dxf));
  }();
};

struct CustomTableStyle {
  std::string name;  // stored as given: no trimming, no change of case
  std::vector<TableStyleElement> elements;

  // The first element of that type, or null.
  const TableStyleElement* element(TableStyleElementType type) const noexcept;

  friend bool operator==(const CustomTableStyle&, const CustomTableStyle&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = CustomTableStyle;
    return members("CustomTableStyle", required("name", &C::name), defaulted("elements", &C::elements));
  }();
};

struct TableStyles {
  std::vector<CustomTableStyle> custom;
  std::optional<std::string> default_style;

  // InvalidTable with the first failing detail: "a table style needs a
  // name" (empty or longer than 255 bytes after trimming), "{} is a built-in
  // style", "duplicate table style {}", "{}: duplicate element {}", "{}:
  // invalid stripe size {}", "unknown default table style {}".
  [[nodiscard]] std::expected<void, Error> check() const;
  // A built-in table style, or the name of a custom style (ASCII letters
  // compared without case).
  bool exists(std::string_view name) const;
  // The first custom style of that name (ASCII letters without case).
  const CustomTableStyle* get(std::string_view name) const;
  // No custom style and no default style.
  bool is_default() const noexcept { return custom.empty() && !default_style; }

  friend bool operator==(const TableStyles&, const TableStyles&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using T = TableStyles;
    return members("TableStyles", defaulted("custom", &T::custom).skip_if_empty(),
                   optional_trailing("defaultStyle", &T::default_style).skip_if_empty());
  }();
};

// One rename of a custom table style that a table-style command carries.
struct StyleRename {
  std::string from;
  std::string to;
  friend bool operator==(const StyleRename&, const StyleRename&) = default;
  static constexpr auto json = codec::json::members(
      "StyleRename", codec::json::required("from", &StyleRename::from),
      codec::json::required("to", &StyleRename::to));
};

namespace table_styles {

// One row of built-in names: a kind word ("Light") and its highest number.
struct BuiltinKind {
  std::string_view word;
  std::uint32_t highest;
};
inline constexpr BuiltinKind kTableStyleKinds[] = {{"Light", 21}, {"Medium", 28}, {"Dark", 11}};
inline constexpr BuiltinKind kPivotStyleKinds[] = {{"Light", 28}, {"Medium", 28}, {"Dark", 28}};

// The style number when `name` is exactly `prefix`, a kind word of `kinds`
// and a number from 1 to its highest (decimal digits, no sign, no leading
// zero); none otherwise.
std::optional<std::uint32_t> builtin_number(std::string_view name, std::string_view prefix,
                                            std::span<const BuiltinKind> kinds) noexcept;
// "TableStyleLight1" ... "TableStyleDark11".
bool is_builtin_table_style(std::string_view name) noexcept;
// A built-in table or pivot style name.
bool is_builtin_style(std::string_view name) noexcept;

}  // namespace table_styles
}  // namespace model_sheet
