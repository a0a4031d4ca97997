// Rendering values with number-format codes: the entry points for cells and
// the TEXT function, the General text (plain and fitted to a width), numeric,
// scientific, fraction, text and date sections, and the fill marker.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine_formula/numfmt/code.h"
#include "engine_formula/value/error_kind.h"

namespace engine_formula::numfmt {

// Where a fill goes: before the character at `position` (counted in
// characters of the text), repeating `ch` (one UTF-8 character).
struct FillAt {
  std::size_t position = 0;
  std::string ch;
  bool operator==(const FillAt&) const = default;
};

// The result of formatting a value.
struct Formatted {
  std::string text;                    // fill markers removed
  std::optional<std::uint32_t> color;  // 0xRRGGBB of the rendering section
  std::optional<FillAt> fill;
  bool general = false;  // General output that a caller may shorten to fit
  bool operator==(const Formatted&) const = default;
};

// Whether format_cell gives a number under the code as general(x): the code
// is General or nothing but white space.
[[nodiscard]] bool formats_as_general(std::string_view code) noexcept;

// A number under a code. An empty or General code gives the General text.
// Fails only with ErrorKind::Value for a date section and a number outside
// 0 to 2958465.999999 (or not finite). Parsed codes are cached per thread.
[[nodiscard]] std::expected<Formatted, ErrorKind> format_cell(std::string_view code, double x);

// A text value under a code: its text section (or first numeric section with
// "@"); without one the text is returned unchanged. Never fails.
[[nodiscard]] Formatted format_cell_text(std::string_view text, std::string_view code);

// The text of format_cell, or its error.
[[nodiscard]] std::expected<std::string, ErrorKind> format_number(std::string_view code, double x);

// What a cell shows under General: at most 11 characters, scientific when the
// number does not fit or is below 0.0001 in magnitude; "0" for zero and for a
// non-finite x.
[[nodiscard]] std::string general(double x);

// Whether general(x) is `text`, given that `text` is a positional decimal
// that reads back to x (as the shortest round-trip text written without an
// exponent is): so for whole numbers below 1e10 and for decimals of at most
// ten significant digits that need no rounding, the commonest numbers of a
// sheet. False when General shows anything else, and when it cannot tell
// cheaply (the caller then asks general).
[[nodiscard]] bool general_shows(double x, std::string_view text) noexcept;

// A General text of at most w characters, or none when nothing fits.
[[nodiscard]] std::optional<std::string> general_fit(double x, std::size_t w);

// Scientific text with at most d decimals (trailing zeros removed) and an
// exponent of at least two digits: 1.5E+20, 1E-05.
[[nodiscard]] std::string scientific(double x, int d);

// One section rendered for x, fill markers still inside. `sign_flag` is that
// of Format::choose.
[[nodiscard]] std::expected<std::string, ErrorKind> format_section(const Section& section,
                                                                   bool sign_flag, double x);

// The integer and fraction digit strings of v >= 0 with c fraction digits,
// rounded half up on the 15-significant-digit decimal form. The integer string
// has no leading zeros (empty below 1).
struct DecimalDigits {
  std::string integer;
  std::string fraction;
};
[[nodiscard]] DecimalDigits decimal_digits(double v, std::size_t c);

// A decimal section: integer placeholders, then "." and fraction placeholders.
[[nodiscard]] std::string format_decimal(std::span<const Tok> tokens, bool grouping, double v);

// Integer placeholders filled from the right; the leftmost takes every
// remaining digit. With grouping a "," follows each third digit position.
[[nodiscard]] std::string fill_int(std::span<const Tok> tokens, std::string_view digits,
                                   bool grouping);

// Fraction placeholders filled from the left; trailing zero digits under # and
// ? show nothing or a space.
[[nodiscard]] std::string fill_frac(std::span<const Tok> tokens, std::string_view digits);

// Removes the fill markers from t, recording the first as the fill.
[[nodiscard]] Formatted finish(std::string_view t, std::optional<std::uint32_t> color,
                               bool general);

// Month name for month 1-12: count 3 the first three characters, 4 the whole
// name, any other count the first character.
[[nodiscard]] std::string_view month_name(Lang lang, unsigned month, std::uint32_t count);

// Weekday name, 0 = Sunday: count 3 the abbreviation (English three letters,
// German two), any other count the whole name.
[[nodiscard]] std::string_view day_name(bool german, unsigned weekday, std::uint32_t count);

}  // namespace engine_formula::numfmt

namespace engine_formula {

// The same as numfmt::format_number, for slicer items.
[[nodiscard]] std::expected<std::string, ErrorKind> format_number(std::string_view code, double x);

}  // namespace engine_formula
