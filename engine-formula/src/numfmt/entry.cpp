// Typed-input recognition: numbers in everyday forms, mixed fractions, dates,
// times and a date followed by a time, each with the code that shows it as
// typed. Pure text analysis apart from reading the default clock's year.
#include "engine_formula/numfmt/entry.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine_formula/eval/clock.h"
#include "engine_formula/value/date_serial.h"
#include "engine_formula/value/text.h"
#include "engine_formula/value/value.h"

namespace engine_formula::entry {

namespace serial_ns = value::serial;

namespace {

// The year of dates typed without one, read from the clock the first time
// such a date is met: most typed texts are not dates, and a clock read with
// its time-zone lookup costs more than recognising the text.
class YearOnDemand {
 public:
  YearOnDemand() = default;
  explicit YearOnDemand(std::int32_t given) : year_(given) {}
  std::int32_t get() {
    // The year is kept after the first read, so the repeated get() calls of named_date agree even
    // when the clock passes into a new year between them.
    if (!year_) year_ = current_year();
    return *year_;
  }

 private:
  std::optional<std::int32_t> year_;
};

// Declared ahead of its definition because date_time calls it for the part before the time.
std::optional<Recognized> date_with(std::string_view text, YearOnDemand& year);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text too, so callers that need a digit test the length themselves.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// `s` without trailing white space.
std::string_view trim_end(std::string_view s) {
  // trim_unicode cuts both ends; the result runs from the original start to the end of the trimmed
  // view, so leading white space stays. The subtraction needs that view to point into `s`.
  const std::string_view t = value::trim_unicode(s);
  if (t.empty()) return s.substr(0, 0);
  return s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

// Keeps empty parts: "1//2" gives three, and a text without the separator gives one, itself. The
// result therefore has at least one element, which lets time() read parts[0] untested. The parts
// are views into `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

bool all_digit_parts(const std::vector<std::string_view>& parts) {
  // One part means the separator did not occur, so a plain run of digits is not taken for a date.
  if (parts.size() < 2) return false;
  for (std::string_view p : parts)
    if (p.empty() || !all_digits(p)) return false;
  return true;
}

// Checks neither characters nor overflow. Callers pass digits only, 15 at most, which is far below
// the 64-bit limit.
std::uint64_t digits_value(std::string_view s) {
  std::uint64_t v = 0;
  for (char c : s) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

// Two digits (00-29 in 2000-2029, 30-99 in 1930-1999) or four digits from 1900.
std::optional<std::int64_t> year_part(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  if (s.size() == 2) {
    const auto yy = static_cast<std::int64_t>(digits_value(s));
    return yy < 30 ? 2000 + yy : 1900 + yy;
  }
  if (s.size() == 4) {
    const auto y = static_cast<std::int64_t>(digits_value(s));
    if (y >= 1900) return y;
  }
  return std::nullopt;
}

// Passes on a failed serial(), so a day that is_valid_day refuses gives no date instead of a
// shifted one.
std::optional<Recognized> dated(std::optional<double> serial, std::string_view code) {
  if (!serial) return std::nullopt;
  return Recognized{*serial, code};
}

// Month comes before day unless a four-digit year leads. The parts must be non-empty digit runs,
// which all_digit_parts has checked, since digits_value does not look. "3/4" is 4 March of the
// year in use.
std::optional<Recognized> numeric_date(const std::vector<std::string_view>& p, YearOnDemand& year) {
  if (p.size() == 2) {
    // Four digits cannot be a day, so this is month and year, placed on the first of the month:
    // "3/2024" is 1 March 2024.
    if (p[1].size() == 4) {
      const auto y = static_cast<std::int64_t>(digits_value(p[1]));
      const auto m = digits(p[0]);
      if (y < 1900 || !m) return std::nullopt;
      return dated(serial(y, *m, 1), "mmm-yy");
    }
    const auto m = digits(p[0]);
    const auto d = digits(p[1]);
    if (!m || !d) return std::nullopt;
    return dated(serial(year.get(), *m, *d), "d-mmm");
  }
  if (p.size() == 3) {
    std::optional<std::int64_t> y;
    std::optional<std::uint32_t> m, d;
    // A leading four-digit part means year, month, day, as in "2024-3-4"; otherwise the year is
    // last and may have two digits, so "3/4/25" is 4 March 2025.
    if (p[0].size() == 4) {
      y = static_cast<std::int64_t>(digits_value(p[0]));
      if (*y < 1900) return std::nullopt;
      m = digits(p[1]);
      d = digits(p[2]);
    } else {
      y = year_part(p[2]);
      m = digits(p[0]);
      d = digits(p[1]);
    }
    if (!y || !m || !d) return std::nullopt;
    return dated(serial(*y, *m, *d), "m/d/yyyy");
  }
  return std::nullopt;
}

std::optional<Recognized> named_date(std::string_view text, YearOnDemand& year) {
  std::string t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A comma and one space after it become a single space, so "Mar 4, 2024" is cut like "Mar 4
    // 2024".
    if (text[i] == ',') {
      t += ' ';
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    } else {
      t += text[i];
    }
  }
  std::vector<std::string_view> pieces;
  const std::string_view tv = t;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is closed too. Separators in a row leave no
  // empty pieces. The pieces are views into `t`, which must stay unchanged from here on.
  for (std::size_t i = 0; i <= tv.size(); ++i) {
    if (i == tv.size() || tv[i] == ' ' || tv[i] == '-') {
      if (i > start) pieces.push_back(tv.substr(start, i - start));
      start = i + 1;
      if (pieces.size() > 3) return std::nullopt;
    }
  }
  if (pieces.size() == 3) {
    // Day first, as in "4 Mar 2024", then month first, as in "Mar 4 2024". Both values are read
    // again for the second order, so half a match of the first is not kept.
    std::optional<std::uint32_t> d = digits(pieces[0]);
    std::optional<std::uint32_t> m = month_name(pieces[1]);
    if (!d || !m) {
      d = digits(pieces[1]);
      m = month_name(pieces[0]);
    }
    const auto y = year_part(pieces[2]);
    if (!d || !m || !y) return std::nullopt;
    return dated(serial(*y, *m, *d), "d-mmm-yy");
  }
  if (pieces.size() == 2) {
    const auto d = digits(pieces[0]);
    const auto m = month_name(pieces[1]);
    // Once day and month both read, the answer is final: "31 Feb" gives nothing and does not reach
    // the readings below.
    if (d && m) return dated(serial(year.get(), *m, *d), "d-mmm");
    const auto m2 = month_name(pieces[0]);
    if (!m2) return std::nullopt;
    // A number after the month is a day if the year in use has that day, else it is tried as a
    // year. "Feb 30" thus becomes 1 February 1930, and "Feb 29" in a common year 1 February 2029.
    if (const auto d2 = digits(pieces[1]); d2 && serial_ns::is_valid_day(year.get(), *m2, *d2))
      return dated(serial(year.get(), *m2, *d2), "d-mmm");
    const auto y = year_part(pieces[1]);
    if (!y) return std::nullopt;
    return dated(serial(*y, *m2, 1), "mmm-yy");
  }
  return std::nullopt;
}

// Needs a whole number, a space and a fraction: "2 1/4" is 2.25. "1/4" has no space and is left to
// the date reading.
std::optional<Recognized> mixed_fraction(std::string_view s) {
  const bool neg = !s.empty() && s.front() == '-';
  if (neg) s.remove_prefix(1);
  const std::size_t sp = s.find(' ');
  if (sp == std::string_view::npos) return std::nullopt;
  const std::string_view whole = s.substr(0, sp);
  const std::string_view frac = s.substr(sp + 1);
  const std::size_t sl = frac.find('/');
  if (sl == std::string_view::npos) return std::nullopt;
  const std::string_view num = frac.substr(0, sl);
  const std::string_view den = frac.substr(sl + 1);
  // The lengths are tested before digits_value runs, which keeps its sum from overflowing. A
  // second space or slash ends up in one of these parts and fails all_digits.
  if (whole.empty() || whole.size() > 15 || !all_digits(whole)) return std::nullopt;
  if (num.empty() || num.size() > 5 || !all_digits(num)) return std::nullopt;
  if (den.empty() || den.size() > 5 || !all_digits(den)) return std::nullopt;
  const std::uint64_t w = digits_value(whole);
  const std::uint64_t d = digits_value(den);
  if (w > 0xFFFFFFFFu || d == 0) return std::nullopt;
  double v = static_cast<double>(w) +
             static_cast<double>(digits_value(num)) / static_cast<double>(d);
  // The sign covers the fraction as well: "-2 1/4" is -2.25, not -1.75.
  if (neg) v = -v;
  if (!std::isfinite(v)) return std::nullopt;
  const std::string_view code = d < 10 ? "# ?/?" : d < 100 ? "# ?\?/?\?" : "# ?\?\?/?\?\?";
  return Recognized{v, code};
}

std::optional<Recognized> date_time(std::string_view text, YearOnDemand& year) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // The date may hold spaces itself, so the cut is at the last space before the first colon: "Mar
  // 4, 2024 6:30" gives "Mar 4, 2024" and "6:30".
  const std::size_t sp = text.substr(0, colon).rfind(' ');
  if (sp == std::string_view::npos) return std::nullopt;
  const auto d = date_with(trim_end(text.substr(0, sp)), year);
  if (!d) return std::nullopt;
  const auto t = time(text.substr(sp + 1));
  // A time of a day or more would move the result to a later date, so "3/4/2024 25:00" is refused
  // although "25:00" alone is a time.
  if (!t || !(t->value < 1)) return std::nullopt;
  const double v = d->value + t->value;
  if (!std::isfinite(v)) return std::nullopt;
  return Recognized{v, "m/d/yyyy h:mm"};
}

}  // namespace

// One or two digits, so the value lies in 0 to 99. Zero passes; whether it suits a month, day or
// minute is for the caller to test.
std::optional<std::uint32_t> digits(std::string_view text) noexcept {
  if (text.empty() || text.size() > 2 || !all_digits(text)) return std::nullopt;
  return static_cast<std::uint32_t>(digits_value(text));
}

std::optional<double> serial(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
  if (!serial_ns::is_valid_day(year, month, day)) return std::nullopt;
  return serial_ns::ymd_to_serial(year, month, day);
}

// Takes the three-letter form, the full name or "sept", in either ASCII case. Other shortenings
// such as "janu" pass the test of the first letters but match no name.
std::optional<std::uint32_t> month_name(std::string_view text) noexcept {
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"jan", 1},       {"feb", 2},       {"mar", 3},        {"apr", 4},        {"may", 5},
      {"jun", 6},       {"jul", 7},       {"aug", 8},        {"sep", 9},        {"oct", 10},
      {"nov", 11},      {"dec", 12},      {"june", 6},       {"july", 7},       {"sept", 9},
      {"march", 3},     {"april", 4},     {"august", 8},     {"january", 1},    {"october", 10},
      {"february", 2},  {"november", 11}, {"december", 12},  {"september", 9},
  };
  // The bounds are the lengths of "may" and "september". The lower one also makes the reads of
  // text[0] to text[2] valid.
  if (text.size() < 3 || text.size() > 9) return std::nullopt;
  // Every name begins with its month's three letters: most words are
  // turned away by them. Only a letter's byte becomes a letter with 0x20
  // added.
  static constexpr std::string_view kStarts = "janfebmaraprmayjunjulaugsepoctnovdec";
  const char start[3] = {static_cast<char>(text[0] | 0x20), static_cast<char>(text[1] | 0x20),
                         static_cast<char>(text[2] | 0x20)};
  bool begins = false;
  // Steps by three so that letters straddling two months, such as "anf", do not match.
  for (std::size_t i = 0; i < kStarts.size() && !begins; i += 3) {
    begins = kStarts.substr(i, 3) == std::string_view(start, 3);
  }
  if (!begins) return std::nullopt;
  for (const auto& [name, month] : kNames)
    if (value::ascii_ieq(text, name)) return month;
  return std::nullopt;
}

// Takes one symbol from the front or back, with one space beside it: "$ 5" and "5 $" both leave
// "5". A lone symbol is left in place, and `s` is unchanged when None is returned.
Currency take_currency(std::string_view& s) noexcept {
  static constexpr std::pair<std::string_view, Currency> kSymbols[] = {
      {"$", Currency::Dollar},
      {"\xE2\x82\xAC", Currency::Euro},  // €
      {"\xC2\xA3", Currency::Pound},      // £
      {"\xC2\xA5", Currency::Yen},        // ¥
  };
  for (const auto& [sign, symbol] : kSymbols) {
    if (s.size() > sign.size() && s.starts_with(sign)) {
      s.remove_prefix(sign.size());
      if (s.size() > 1 && s.front() == ' ') s.remove_prefix(1);
      return symbol;
    }
    if (s.size() > sign.size() && s.ends_with(sign)) {
      s.remove_suffix(sign.size());
      if (s.size() > 1 && s.back() == ' ') s.remove_suffix(1);
      return symbol;
    }
  }
  return Currency::None;
}

// Strips sign, parentheses, percent and currency in that order, then reads the rest as a bare
// number. The code follows from what was stripped and how the rest is written; it stays empty for
// plain digits such as "42".
std::optional<Recognized> number(std::string_view text) {
  std::string_view s = text;
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s.front() == '-') {
    neg = true;
    s.remove_prefix(1);
  } else if (s.front() == '+') {
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Parentheses mark a negative amount. The inside goes through this same function, so "($5)" is
  // -5 and keeps the dollar code.
  if (s.front() == '(' && s.size() >= 2 && s.back() == ')') {
    const std::string_view inner = s.substr(1, s.size() - 2);
    if (inner.empty() || inner.front() == '+' || inner.front() == '-') return std::nullopt;
    auto r = number(inner);
    if (!r || !std::isfinite(r->value)) return std::nullopt;
    // A sign before the parentheses applies as well: -(5) is 5.
    r->value = neg ? r->value : -r->value;
    return r;
  }
  bool percent = false;
  if (s.back() == '%') {
    percent = true;
    s.remove_suffix(1);
    if (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  }
  using Symbol = Currency;
  const Symbol symbol = take_currency(s);
  // The minus may follow the symbol: "$-5" is -5. After a minus in front it is not removed, so
  // "-$-5" fails the digit test below.
  if (symbol != Symbol::None && !neg && s.starts_with("-")) {
    neg = true;
    s.remove_prefix(1);
  }
  if (percent && symbol != Symbol::None) return std::nullopt;
  if (s.empty() || !(is_digit(s.front()) || s.front() == '.')) return std::nullopt;
  // Only the number itself: a second "%", a "$" or white space inside would
  // otherwise be taken by the general number reader.
  for (char c : s)
    if (!is_digit(c) && c != ',' && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
      return std::nullopt;
  const auto parsed = value::parse_number_text(s);
  if (!parsed) return std::nullopt;
  double v = neg ? -*parsed : *parsed;
  // A percentage is held as its fraction: "12.5%" becomes 0.125 under "0.00%".
  if (percent) v /= 100;
  if (!std::isfinite(v)) return std::nullopt;

  // Only the presence of a point counts, not the number of decimals: "$1.5" and "$1.234" get the
  // same code.
  const bool point = s.find('.') != std::string_view::npos;
  std::optional<std::string_view> code;
  if (percent) {
    code = point ? "0.00%" : "0%";
  } else {
    switch (symbol) {
      case Symbol::Dollar:
        code = point ? R"("$"#,##0.00_);\("$"#,##0.00\))" : R"("$"#,##0_);\("$"#,##0\))";
        break;
      case Symbol::Euro:
        code = point ? "#,##0.00 \"\xE2\x82\xAC\"" : "#,##0 \"\xE2\x82\xAC\"";
        break;
      case Symbol::Pound:
        code = point ? "\"\xC2\xA3\"#,##0.00" : "\"\xC2\xA3\"#,##0";
        break;
      case Symbol::Yen:
        code = point ? "\"\xC2\xA5\"#,##0.00" : "\"\xC2\xA5\"#,##0";
        break;
      case Symbol::None:
        if (s.find_first_of("eE") != std::string_view::npos) code = "0.00E+00";
        else if (s.find(',') != std::string_view::npos) code = point ? "#,##0.00" : "#,##0";
        break;
    }
  }
  return Recognized{v, code};
}

namespace {

// Tries slashes, hyphens, points, then month names. Digit parts around one separator settle the
// matter even when they make no date: "13/40" is not tried further.
std::optional<Recognized> date_with(std::string_view text, YearOnDemand& year) {
  for (const char sep : {'/', '-'}) {
    const auto parts = split(text, sep);
    if (all_digit_parts(parts)) return numeric_date(parts, year);
  }
  const auto dotted = split(text, '.');
  if (all_digit_parts(dotted)) {
    // Points mean day, month, year and need all three; two parts, as in "3.4", are a decimal
    // number.
    if (dotted.size() != 3) return std::nullopt;
    const auto y = year_part(dotted[2]);
    const auto m = digits(dotted[1]);
    const auto d = digits(dotted[0]);
    if (!y || !m || !d) return std::nullopt;
    return dated(serial(*y, *m, *d), "dd.mm.yyyy");
  }
  return named_date(text, year);
}

// Whether the text's first character can begin any recognised form: a
// number, fraction, time or numeric date begins with a digit, a point, a
// sign, a parenthesis or a currency symbol, a named date also with a comma
// or a hyphen; a text that begins with a letter can only be a named date,
// whose first word is then a month. Most
// texts of a sheet (names, codes, words) are turned away here, before the
// recognisers take them apart.
bool may_be_recognised(std::string_view text) noexcept {
  // Held unsigned so that the lead bytes of €, £ and ¥ in UTF-8, all from 0x80 up, pass the last
  // test. front() needs a non-empty text, which recognize_with checks first.
  const auto c = static_cast<unsigned char>(text.front());
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    // A named date's words end at a space, a hyphen or a comma.
    std::size_t end = 1;
    while (end < text.size() && text[end] != ' ' && text[end] != '-' && text[end] != ',') ++end;
    return month_name(text.substr(0, end)).has_value();
  }
  // A comma before a named date's words is passed over as a space is.
  return is_digit(static_cast<char>(c)) || c == '.' || c == '+' || c == '-' || c == '(' || c == '$' || c == ',' ||
         c >= 0x80;
}

// The first reading that succeeds wins, and date_time comes last because it joins the date and
// time readings. The one `year` is shared by all, so the clock is read at most once for a text.
std::optional<Recognized> recognize_with(std::string_view text, YearOnDemand& year) {
  if (text.empty() || !may_be_recognised(text)) return std::nullopt;
  // White space at either end refuses the text; it is not trimmed off and read.
  if (value::trim_unicode(text).size() != text.size()) return std::nullopt;
  if (auto r = number(text)) return r;
  if (auto r = mixed_fraction(text)) return r;
  if (auto r = date_with(text, year); r && std::isfinite(r->value)) return r;
  if (auto r = time(text); r && std::isfinite(r->value)) return r;
  return date_time(text, year);
}

}  // namespace

// The given year fills in dates typed without one, and the clock is not read; "3/4/2021" keeps its
// own year.
std::optional<Recognized> date(std::string_view text, std::int32_t year) {
  YearOnDemand given(year);
  return date_with(text, given);
}

// The value is a fraction of a day: "6:30 pm" is 18 hours 30 minutes, 66600 / 86400, about 0.7708.
std::optional<Recognized> time(std::string_view text) {
  const std::string lower = value::ascii_lower(text);
  // `s` and the parts cut from it are views into `lower`, which must outlive them.
  std::string_view s = lower;
  enum class Half { None, Am, Pm } half = Half::None;
  if (s.ends_with("am")) half = Half::Am, s.remove_suffix(2);
  else if (s.ends_with("a")) half = Half::Am, s.remove_suffix(1);
  else if (s.ends_with("pm")) half = Half::Pm, s.remove_suffix(2);
  else if (s.ends_with("p")) half = Half::Pm, s.remove_suffix(1);
  if (half != Half::None) s = trim_end(s);

  const auto parts = split(s, ':');
  if (parts.size() >= 4) return std::nullopt;
  const std::string_view hp = parts[0];
  // Without am or pm the hours may be a duration, such as "1000:00"; with it they end at 12.
  const std::size_t max_hour_len = half != Half::None ? 2 : 4;
  if (hp.empty() || hp.size() > max_hour_len || !all_digits(hp)) return std::nullopt;
  // A bare number is a time only with am or pm: "6 pm" is one, "6" is not.
  if (parts.size() == 1 && half == Half::None) return std::nullopt;
  auto hour = static_cast<std::int64_t>(digits_value(hp));
  std::int64_t minute = 0;
  double seconds = 0;
  if (parts.size() >= 2) {
    const auto m = digits(parts[1]);
    if (!m || *m >= 60) return std::nullopt;
    minute = *m;
  }
  if (parts.size() == 3) {
    const std::string_view sp = parts[2];
    const std::size_t dot = sp.find('.');
    // Without a point `dot` is npos, and substr then gives the whole part.
    const auto whole = digits(sp.substr(0, dot));
    if (!whole) return std::nullopt;
    seconds = *whole;
    if (dot != std::string_view::npos) {
      const std::string_view frac = sp.substr(dot + 1);
      if (!all_digits(frac)) return std::nullopt;
      if (!frac.empty()) {
        // Reading the fraction as decimal text leaves its length free: "30.25" gives 30 + 0.25. A
        // bare point, as in "30.", adds nothing.
        const std::string number_text = "0." + std::string(frac);
        if (const auto f = value::parse_number_text(number_text)) seconds += *f;
      }
    }
    // Tested after the fraction is added, so a sum that rounds up to 60 is refused too.
    if (!(seconds < 60)) return std::nullopt;
  }
  if (half != Half::None) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 becomes 0 before pm adds its 12 hours, so 12 am is hour 0 and 12 pm is hour 12.
    if (hour == 12) hour = 0;
    if (half == Half::Pm) hour += 12;
  }
  const double v = (static_cast<double>(hour) * 3600 + static_cast<double>(minute) * 60 + seconds) / 86400;
  const bool with_seconds = parts.size() == 3;
  std::string_view code;
  // Clock hours start again after a day, so 24 hours or more take the elapsed form. Times with am
  // or pm end at hour 23 and do not get here.
  if (hour >= 24) code = "[h]:mm:ss";
  else if (half != Half::None) code = with_seconds ? "h:mm:ss AM/PM" : "h:mm AM/PM";
  else code = with_seconds ? "h:mm:ss" : "h:mm";
  return Recognized{v, code};
}

std::optional<Recognized> recognize_in_year(std::string_view text, std::int32_t year) {
  YearOnDemand given(year);
  return recognize_with(text, given);
}

std::int32_t current_year() {
  const double now = eval::default_now();
  const auto ymd = serial_ns::serial_to_ymd(now);
  // Falls back to 1900, the earliest year the typed forms accept, when the clock gives no date or
  // an earlier one.
  if (!ymd || ymd->year < 1900) return 1900;
  return ymd->year;
}

std::optional<Recognized> recognize(std::string_view text) {
  // A new holder for each call, so a change of year shows in the next text recognised.
  YearOnDemand from_clock;
  return recognize_with(text, from_clock);
}

}  // namespace engine_formula::entry
