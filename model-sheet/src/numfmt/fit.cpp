// Widths of texts in digit units and the fitting of a cell's text to its
// column, shortening General numbers.
#include "model_sheet/numfmt/numfmt.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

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

bool text_fits(std::string_view text, double width, double font_size) {
  // No character is wider than 1.5 units and none takes less than a byte,
  // so a text of n bytes measures at most 1.5 n (the sum of up to n such
  // small multiples of a tenth errs far below the 0.1 between two of
  // them); scaling by the same factor keeps the order.
  const double scale = scale_of(font_size);
  const double room = width + 0.01;
  if (text.size() <= 64 && room >= (static_cast<double>(text.size()) * 1.5) * scale) return true;
  return room >= text_units(text) * scale;
}

FittedText fit_number(double value, const CellText& cell, double width, double font_size) {
  if (cell.overflow) return {cell.text, true};
  if (text_fits(cell.text, width, font_size)) return {cell.text, false};
  if (!cell.general) return {cell.text, true};
  const double budget = std::floor(width / scale_of(font_size));
  // Clamped before the cast: a NaN or huge width must not reach it.
  const int n = budget >= 11 ? 11 : budget >= 0 ? static_cast<int>(budget) : 0;
  for (int count = n; count >= 1; --count) {
    auto text = engine_formula::numfmt::general_fit(value, static_cast<std::size_t>(count));
    if (text && text_fits(*text, width, font_size)) return {std::move(*text), false};
  }
  return {cell.text, true};
}

bool number_overflows(double value, const CellText& cell, double width, double font_size) {
  if (cell.overflow) return true;
  if (text_fits(cell.text, width, font_size)) return false;
  return fit_number(value, cell, width, font_size).overflows;
}

}  // namespace model_sheet::numfmt
