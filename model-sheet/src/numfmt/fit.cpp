// Widths of texts in digit units and the fitting of a cell's text to its
// column, shortening General numbers.
#include "model_sheet/numfmt/numfmt.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine_formula/value/utf8.h"

namespace model_sheet::numfmt {
namespace {

constexpr double char_units(char32_t c) {
  if (c < 0x80) {
    const char ch = static_cast<char>(c);
    auto in = [ch](std::string_view set) { return set.find(ch) != std::string_view::npos; };
    if (in("!',.:;Iijl|")) return 0.5;
    if (in(" ()-/frt")) return 0.6;
    if (in("%@MWmw")) return 1.5;
    return ch >= 'A' && ch <= 'Z' ? 1.2 : 1.0;
  }
  if (c >= 0xC0 && u_isupper(static_cast<UChar32>(c))) return 1.2;
  return 1.0;
}

// The units of every ASCII character, so that the common texts are measured
// by one load per byte.
constexpr std::array<double, 0x80> kAsciiUnits = [] {
  std::array<double, 0x80> units{};
  for (char32_t c = 0; c < 0x80; ++c) units[c] = char_units(c);
  return units;
}();

// The same in tenths, each a whole number of them, so that a short ASCII
// text is measured exactly by integer sums.
constexpr std::array<std::uint8_t, 0x80> kAsciiTenths = [] {
  std::array<std::uint8_t, 0x80> tenths{};
  for (char32_t c = 0; c < 0x80; ++c) tenths[c] = static_cast<std::uint8_t>(char_units(c) * 10 + 0.5);
  return tenths;
}();

// The measure of an ASCII text in tenths, or none for any other text.
std::optional<std::uint32_t> ascii_tenths(std::string_view text) {
  std::uint32_t sum = 0;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x80) return std::nullopt;
    sum += kAsciiTenths[byte];
  }
  return sum;
}

}  // namespace

double text_units(std::string_view text) {
  double sum = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // The same sum in the same order: ASCII bytes from the table, the rest
    // character by character.
    if (const auto byte = static_cast<unsigned char>(text[i]); byte < 0x80) {
      sum += kAsciiUnits[byte];
      ++i;
    } else {
      sum += char_units(engine_formula::value::utf8::next(text, i));
    }
  }
  return sum;
}

namespace {

// A NaN size falls to the smallest scale as well.
double scale_of(double font_size) { return font_size / 11 >= 0.1 ? font_size / 11 : 0.1; }

}  // namespace

FittedText fit_number(double value, const CellText& cell, double width, double font_size) {
  if (cell.overflow) return {cell.text, true};
  const double scale = scale_of(font_size);
  const double room = width + 0.01;
  if (room >= text_units(cell.text) * scale) return {cell.text, false};
  if (!cell.general) return {cell.text, true};
  const double budget = std::floor(width / scale);
  // Clamped before the cast: a NaN or huge width must not reach it.
  const int n = budget >= 11 ? 11 : budget >= 0 ? static_cast<int>(budget) : 0;
  for (int count = n; count >= 1; --count) {
    auto text = engine_formula::numfmt::general_fit(value, static_cast<std::size_t>(count));
    if (text && room >= text_units(*text) * scale) return {std::move(*text), false};
  }
  return {cell.text, true};
}

bool number_overflows(double value, const CellText& cell, double width, double font_size) {
  if (cell.overflow) return true;
  // No character is wider than 1.5 units and none takes less than a byte,
  // so a text of n bytes measures at most 1.5 n (the sum of up to n such
  // small multiples of a tenth errs far below the 0.1 between two of
  // them); scaling by the same factor keeps the order.
  const double scale = scale_of(font_size);
  const double room = width + 0.01;
  if (cell.text.size() <= 64) {
    if (room >= (static_cast<double>(cell.text.size()) * 1.5) * scale) return false;
    // A General number of six digits and more is past that bound in a
    // column of the default width. Its exact measure: text_units' sum of
    // the same characters lies far within half a tenth of it.
    const std::optional<std::uint32_t> tenths = ascii_tenths(cell.text);
    if (tenths && room >= (*tenths + 0.5) / 10 * scale) return false;
  }
  if (room >= text_units(cell.text) * scale) return false;
  return fit_number(value, cell, width, font_size).overflows;
}

}  // namespace model_sheet::numfmt
