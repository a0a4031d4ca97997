// The theme's font scheme lookup.
#include "core_model/theme.h"

#include <utility>

namespace core_model {

// Picks a scheme's font family by slot. The reference points into the scheme and must not outlive
// it. With no default label, compilers can warn about an unhandled slot; a value outside the enum
// is undefined behaviour.
const std::string& FontScheme::family(ThemeFontSlot slot) const {
  switch (slot) {
    case ThemeFontSlot::MajorLatin:
      return major_latin;
    case ThemeFontSlot::MinorLatin:
      return minor_latin;
    case ThemeFontSlot::MajorEastAsian:
      return major_east_asian;
    case ThemeFontSlot::MinorEastAsian:
      return minor_east_asian;
    case ThemeFontSlot::MajorComplexScript:
      return major_complex_script;
    case ThemeFontSlot::MinorComplexScript:
      return minor_complex_script;
  }
  std::unreachable();
}

}  // namespace core_model
