// What a cell displays: a value under a style's number-format code, the
// General text fitted to a column width, the editor text of dates, times and
// percents, and the built-in number format ids of the file format. Every
// view, list and tool that shows or compares displayed text goes through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine_formula/numfmt/format.h"
#include "engine_formula/value/value.h"

namespace model_sheet {

// The display of one value.
struct CellText {
  std::string text;
  std::optional<std::uint32_t> color;  // 0xRRGGBB chosen by the code's section
  // Where a "*" of the code repeats its character (position in characters).
  std::optional<engine_formula::numfmt::FillAt> fill;
  bool general = false;   // made by General, so fit_number may shorten it
  bool overflow = false;  // the number cannot be shown with the code: "#####"
  friend bool operator==(const CellText&, const CellText&) = default;
};

// A text fitted to a width, and whether it still does not fit.
struct FittedText {
  std::string text;
  bool overflows = false;
  friend bool operator==(const FittedText&, const FittedText&) = default;
};

namespace numfmt {

// The id of a built-in code: "General" in any case (exactly seven bytes)
// gives 0, any other code must equal a built-in one byte for byte.
std::optional<std::uint16_t> builtin_id(std::string_view code) noexcept;

// The code of a built-in id, or the substitute the file format implies for
// the ids without one (23-26 General, 27-31, 34-36 and 50-58 "m/d/yyyy",
// 32-33 "h:mm:ss"); none from 59 up. The text is static.
std::optional<std::string_view> builtin_code(std::uint16_t id) noexcept;

// The value under the code (none: General). A number the code cannot show
// gives "#####" with `overflow`; texts use the code's text section when it
// has one; an array shows its top-left element.
CellText format_cell(const engine_formula::Value& value, std::optional<std::string_view> code);

// The text of format_cell.
std::string display_value(const engine_formula::Value& value, std::optional<std::string_view> code);

// Whether the code shows dates or times (false for General).
bool is_date_format(std::string_view code);

// The editor text of a number under a date, time or percent code, given only
// when typing it back stores bit for bit the same number; none otherwise
// (the editor then shows the ordinary input text). Reads the clock's year.
std::optional<std::string> edit_input(std::optional<std::string_view> code, double value);

// The width of a text in digit units (narrow punctuation 0.5, wide letters
// 1.5, capitals 1.2, digits and the rest 1.0).
double text_units(std::string_view text);

// Whether the text as it is fits `width` digit units at a font size in
// points (what fit_number asks first). It reads nothing but the measures of
// the text's characters in order: two texts whose characters measure alike
// one by one (digits of the same count) fit alike.
bool text_fits(std::string_view text, double width, double font_size);

// The cell's text within `width` digit units at a font size in points: the
// text when it fits, else a shorter General form for General numbers, else
// the text flagged as not fitting.
FittedText fit_number(double value, const CellText& cell, double width, double font_size);
// fit_number(...).overflows, without making the text: most cells' texts are
// short enough to fit at a glance.
bool number_overflows(double value, const CellText& cell, double width, double font_size);

}  // namespace numfmt
}  // namespace model_sheet
