// The records of a sort: SortKind (how values compare), SortOn (what a key
// compares: values, fill colour, font colour or a conditional-format icon),
// SortKey (one sort level) and SortState (what a sheet remembers of its last
// sort), with their JSON forms. The readers check form only; the workbook
// checks a state against its range when it stores one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "engine_formula/parser/structural.h"
#include "model_sheet/condfmt/icon_set.h"

namespace model_sheet::sortfilter {

enum class SortKind : std::uint8_t {
  Auto = 0,  // each value by its own type
  Numbers,   // a text that reads as a number compares as that number
  Text,      // a number compares as its General text
};

constexpr auto json_description(codec::json::type_t<SortKind>) {
  return codec::json::enumeration<SortKind>("SortKind", "auto", "numbers", "text");
}

namespace sort_on {
struct Values {
  friend bool operator==(const Values&, const Values&) = default;
};
// No colour matches the cells without one (an automatic colour counts as
// none when sorting).
struct CellColor {
  std::optional<core_model::Color> color;
  friend bool operator==(const CellColor&, const CellColor&) = default;
  static constexpr auto json = codec::json::members(
      "CellColor", codec::json::optional_trailing("color", &CellColor::color).skip_if_empty());
};
struct FontColor {
  std::optional<core_model::Color> color;
  friend bool operator==(const FontColor&, const FontColor&) = default;
  static constexpr auto json = codec::json::members(
      "FontColor", codec::json::optional_trailing("color", &FontColor::color).skip_if_empty());
};
using Icon = CfIcon;
}  // namespace sort_on

// What a key compares; tagged by "type" on the wire.
struct SortOn : std::variant<sort_on::Values, sort_on::CellColor, sort_on::FontColor, sort_on::Icon> {
  using variant::variant;
  using Values = sort_on::Values;
  using CellColor = sort_on::CellColor;
  using FontColor = sort_on::FontColor;
  using Icon = sort_on::Icon;

  bool is_values() const noexcept { return std::holds_alternative<Values>(*this); }

  static constexpr auto json = codec::json::tagged<SortOn>(
      "SortOn", "type", codec::json::alt<Values>("values"), codec::json::alt<CellColor>("cellColor"),
      codec::json::alt<FontColor>("fontColor"), codec::json::alt<Icon>("icon"));
};

// One sort level. `col` is an absolute sheet column (a sheet row when the
// sort reorders columns). An empty custom list stays a list: it orders like
// none but is written, and makes the key unequal to one without a list.
struct SortKey {
  std::uint32_t col = 0;
  bool ascending = true;
  SortKind kind = SortKind::Auto;
  SortOn sort_on;
  std::optional<std::vector<std::string>> custom_list;

  // Custom-list texts compare byte for byte here, unlike in sorting.
  friend bool operator==(const SortKey&, const SortKey&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    return members("SortKey", required("col", &SortKey::col),
                   required("ascending", &SortKey::ascending),
                   defaulted("kind", &SortKey::kind).skip_if_default(),
                   defaulted("sortOn", &SortKey::sort_on).skip_if([](const SortOn& s) {
                     return s.is_values();
                   }),
                   optional_trailing("customList", &SortKey::custom_list).skip_if_empty());
  }();
};

// A sheet's last sort: the reordered area without its header line, the keys
// (most significant first), case sensitivity and direction. Readers take any
// numbers; Workbook::set_sort_state refuses a state whose range is off the
// grid or inverted or whose keys lie outside it.
struct SortState {
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  std::vector<SortKey> keys;
  bool case_sensitive = false;
  bool column_sort = false;
  // Read inside the sheet's AutoFilter element, where a save writes it back
  // (other programs look for it there); a sort made here sets none.
  bool in_filter = false;

  friend bool operator==(const SortState&, const SortState&) = default;

  // The state after a whole-row or whole-column edit: none when nothing of
  // its area survives. Keys follow the lines they name (columns for a row
  // sort, rows for a column sort) and go when their line is deleted; an edit
  // of the other axis leaves them.
  std::optional<SortState> shifted(const engine_formula::StructuralOp& op) const;

  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SortState;
    return members("SortState", required("r0", &S::r0), required("c0", &S::c0),
                   required("r1", &S::r1), required("c1", &S::c1), required("keys", &S::keys),
                   defaulted("caseSensitive", &S::case_sensitive).skip_if_default(),
                   defaulted("columnSort", &S::column_sort).skip_if_default(),
                   defaulted("inFilter", &S::in_filter).skip_if_default());
  }();
};

}  // namespace model_sheet::sortfilter

namespace model_sheet {
using sortfilter::SortKey;
using sortfilter::SortKind;
using sortfilter::SortOn;
using sortfilter::SortState;
}  // namespace model_sheet
