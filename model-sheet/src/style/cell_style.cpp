// Cell style records: names of their enumerations, emptiness tests and the
// overlay of a partial style on a base style.
#include "model_sheet/style/cell_style.h"

#include <array>

#include "model_sheet/style/style_key.h"

namespace model_sheet {
namespace {

// The position in each of these tables is the enumerator's value, so names must follow the order
// of the enumeration. A missing name would still compile and leave an empty string at the end. The
// pattern table serves both directions, writing and reading.
constexpr std::array<std::string_view, kPatternTypeCount> kPatternNames = {
    "darkGray",      "mediumGray", "lightGray", "gray125",   "gray0625",     "darkHorizontal",
    "darkVertical",  "darkDown",   "darkUp",    "darkGrid",  "darkTrellis",  "lightHorizontal",
    "lightVertical", "lightDown",  "lightUp",   "lightGrid", "lightTrellis",
};
constexpr std::array<std::string_view, kBorderStyleCount> kBorderNames = {
    "thin", "medium", "thick", "dashed", "dotted", "double", "hair"};
constexpr std::array<std::string_view, kHAlignCount> kHAlignNames = {"general", "left", "center",
                                                                     "right",   "fill", "justify"};
constexpr std::array<std::string_view, kVAlignCount> kVAlignNames = {"top", "center", "bottom"};

// An unset patch value leaves the target alone, so a patch can change a setting but cannot clear
// one.
template <class T>
void overlay(std::optional<T>& target, const std::optional<T>& patch) {
  if (patch) target = patch;
}

}  // namespace

bool Borders::is_default() const {
  return !left && !right && !top && !bottom && !diagonal_up && !diagonal_down;
}

// Tests whether a value is present, not what it is: wrap_text set to false already makes the
// alignment differ from the default.
bool Alignment::is_default() const {
  return !horizontal && !vertical && !wrap_text && !indent && !shrink_to_fit && !text_rotation;
}

// Returns a copy in which the patch wins wherever it has a value. Borders and alignment merge
// member by member: a base with a left border and a patch with a top border give both. A new
// optional member needs its own line here, and a place in key() to count in comparisons.
CellStyle CellStyle::merged_with(const CellStyle& patch) const {
  CellStyle out = *this;
  out.font.apply(patch.font);
  // The fill is replaced as a whole, so nothing of a base pattern survives under a solid patch.
  overlay(out.fill, patch.fill);
  overlay(out.borders.left, patch.borders.left);
  overlay(out.borders.right, patch.borders.right);
  overlay(out.borders.top, patch.borders.top);
  overlay(out.borders.bottom, patch.borders.bottom);
  overlay(out.borders.diagonal_up, patch.borders.diagonal_up);
  overlay(out.borders.diagonal_down, patch.borders.diagonal_down);
  overlay(out.alignment.horizontal, patch.alignment.horizontal);
  overlay(out.alignment.vertical, patch.alignment.vertical);
  overlay(out.alignment.wrap_text, patch.alignment.wrap_text);
  overlay(out.alignment.indent, patch.alignment.indent);
  overlay(out.alignment.shrink_to_fit, patch.alignment.shrink_to_fit);
  overlay(out.alignment.text_rotation, patch.alignment.text_rotation);
  overlay(out.number_format, patch.number_format);
  overlay(out.protection.locked, patch.protection.locked);
  overlay(out.protection.hidden, patch.protection.hidden);
  overlay(out.underline_accounting, patch.underline_accounting);
  return out;
}

// Equality is defined by the key, so a member that key() leaves out would not tell two styles
// apart. Each comparison builds two keys, so code that compares often does better to keep them.
bool CellStyle::operator==(const CellStyle& other) const {
  return key() == other.key();
}

namespace style {

// The value is used directly as an index, so it must be a real enumerator. The same holds for the
// other overloads.
std::string_view json_name(PatternType p) noexcept {
  return kPatternNames[static_cast<std::size_t>(p)];
}
std::string_view json_name(BorderStyle s) noexcept {
  return kBorderNames[static_cast<std::size_t>(s)];
}
std::string_view json_name(HAlign h) noexcept {
  return kHAlignNames[static_cast<std::size_t>(h)];
}
std::string_view json_name(VAlign v) noexcept {
  return kVAlignNames[static_cast<std::size_t>(v)];
}

// The match is exact, including case. Names outside the table, such as "none" or "solid", give
// nullopt, because the table holds only true patterns.
std::optional<PatternType> pattern_type_from_xml_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kPatternNames.size(); ++i) {
    if (kPatternNames[i] == name) return static_cast<PatternType>(i);
  }
  return std::nullopt;
}

}  // namespace style
}  // namespace model_sheet
