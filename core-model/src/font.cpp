// Names of the theme font slots.
#include "core_model/font.h"

#include <array>

namespace core_model::font {
namespace {

// Maps theme font slots to their JSON names and back through one table. A slot's numeric value is
// its index, so the table must keep the enum's order; the reverse lookup is case-sensitive and
// yields nullopt for an unknown name.
constexpr std::array<std::string_view, kThemeFontSlotCount> kSlotNames = {
    "majorLatin",     "minorLatin",         "majorEastAsian",
    "minorEastAsian", "majorComplexScript", "minorComplexScript",
};

}  // namespace

std::string_view json_name(ThemeFontSlot slot) noexcept {
  return kSlotNames[static_cast<std::size_t>(slot)];
}

std::optional<ThemeFontSlot> theme_font_slot_from_json_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kSlotNames.size(); ++i) {
    if (kSlotNames[i] == name) return static_cast<ThemeFontSlot>(i);
  }
  return std::nullopt;
}

}  // namespace core_model::font
