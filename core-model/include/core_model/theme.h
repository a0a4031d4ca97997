// The theme: a colour scheme and a font scheme under one name, with the
// built-in "Office" defaults the XLSX writer starts from.
#pragma once

#include <string>

#include "core_model/color.h"
#include "core_model/font.h"

namespace core_model {

// The theme's fonts, one family per ThemeFontSlot; an empty text names no font
// for that role. Default construction gives the "Office" scheme.
struct FontScheme {
  std::string name = "Office";
  std::string major_latin = "Calibri Light";
  std::string minor_latin = "Calibri";
  std::string major_east_asian;
  std::string minor_east_asian;
  std::string major_complex_script;
  std::string minor_complex_script;

  bool operator==(const FontScheme&) const = default;

  // A new, independently owned default scheme.
  static FontScheme defaults() { return FontScheme{}; }

  // The family named for `slot` (possibly empty).
  const std::string& family(ThemeFontSlot slot) const;
};

// Default construction gives the "Office" theme.
struct Theme {
  std::string name = "Office";
  ColorScheme colors;
  FontScheme fonts;

  bool operator==(const Theme&) const = default;

  // A new, independently owned default theme.
  static Theme defaults() { return Theme{}; }
};

}  // namespace core_model
