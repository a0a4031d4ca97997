// Typed-input recognition: whether a constant typed into a cell is a number in
// an everyday form (grouped, percent, currency, scientific, mixed fraction,
// date, time, date with time), with the format code that shows it as typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine_formula::entry {

// A recognised input: a finite value and, when the form has one, a format
// code from a fixed set (static text).
struct Recognized {
  double value = 0;
  std::optional<std::string_view> format;
  bool operator==(const Recognized&) const = default;
};

// The whole recogniser; the current year comes from the default clock.
[[nodiscard]] std::optional<Recognized> recognize(std::string_view text);

// The whole recogniser with the current year given (reproducible results).
// Text with surrounding white space is never recognised.
[[nodiscard]] std::optional<Recognized> recognize_in_year(std::string_view text,
                                                          std::int32_t year);

// The calendar year of the default clock, 1900 when the clock is out of range.
[[nodiscard]] std::int32_t current_year();

// A currency symbol ($, €, £, ¥) taken off the front or the end of a
// number's text, with one space between symbol and number allowed ("€3.50",
// "€ 3.50", "3.50€", "3.50 €"): which symbol, `s` left without it; `s`
// unchanged and None when there is none. Typed input and text import read
// currency through this one rule.
enum class Currency : std::uint8_t { None, Dollar, Euro, Pound, Yen };
Currency take_currency(std::string_view& s) noexcept;

// Plain, grouped, percent, currency and scientific numbers.
[[nodiscard]] std::optional<Recognized> number(std::string_view text);

// A date as a serial, with its format code.
[[nodiscard]] std::optional<Recognized> date(std::string_view text, std::int32_t year);

// A time as a fraction of a day (1 or more for 24 hours and beyond).
[[nodiscard]] std::optional<Recognized> time(std::string_view text);

// Exactly one or two ASCII digits.
[[nodiscard]] std::optional<std::uint32_t> digits(std::string_view text) noexcept;

// The serial of a valid date (29 February 1900 accepted) within 0 to 2958465.
[[nodiscard]] std::optional<double> serial(std::int64_t year, std::int64_t month,
                                           std::int64_t day) noexcept;

// An English month name or abbreviation of at least three letters, any case.
[[nodiscard]] std::optional<std::uint32_t> month_name(std::string_view text) noexcept;

}  // namespace engine_formula::entry
