// The sheet's default column width as the file gives it: either outright
// ("defaultColWidth") or as a number of digits ("baseColWidth") of the
// default font, to which the cell margins and the grid line are added.
#pragma once

#include <cstdint>
#include <optional>

#include "core_model/run.h"

namespace fmt_xlsx::col_width {

// The widest digit of the font in pixels at 96 dpi (7 for Calibri 11 and
// Arial 10, the fonts of most files).
std::uint32_t digit_width(const core_model::RunProperties& font);
// The width of `base` digits with the 5 pixels of margins and grid line,
// in the file's column-width unit (digits, in 1/256).
double from_base(double base, std::uint32_t digit_width);
// The whole number of digits whose width (from_base) is `width`; none when
// no whole number gives it.
std::optional<std::uint32_t> base_of(double width, std::uint32_t digit_width);

}  // namespace fmt_xlsx::col_width
