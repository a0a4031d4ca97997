// fmt_ooxml::theme: the theme part: its colour scheme read out of the
// DrawingML, and complete theme parts written (the built-in one among them).
// Fonts and format schemes of loaded parts are not read; they survive only
// as the part's unchanged bytes.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core_model/theme.h"
#include "fmt_ooxml/error.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::theme {

inline constexpr std::string_view kThemePart = "/xl/theme/theme1.xml";
inline constexpr std::string_view kThemeType = "application/vnd.openxmlformats-officedocument.theme+xml";
inline constexpr std::string_view kThemeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";

// The first "clrScheme" of the part (the root itself, else depth-first);
// none when there is none. The errors of xml::parse.
[[nodiscard]] std::expected<std::optional<core_model::ColorScheme>, error::Error> parse_color_scheme(
    std::string_view bytes, std::string_view part);
// The scheme of a "clrScheme" element over the default one: each slot from
// its first sysClr lastClr or srgbClr val that reads as a colour.
core_model::ColorScheme color_scheme_of(const xml::El& clr_scheme);

// Whether a loaded theme part may be written back unchanged: only when it
// has no relationships of its own. A theme with picture fills points at
// image parts through them, which a save does not carry over, so such a
// theme is replaced by the built-in one (in the loaded colours) rather
// than written dangling.
bool keep_loaded_theme(const package::Package& pkg, const PartName& theme_part);

// A complete theme part. `system_colors` writes dk1 and lt1 as system
// colours; `panose` adds the panose numbers of Calibri and Calibri Light.
std::string theme_xml_with(const core_model::Theme& theme, bool system_colors, bool panose);
// The built-in "Office Theme", panose numbers included.
std::string office_theme_xml(bool system_colors);

}  // namespace fmt_ooxml::theme
