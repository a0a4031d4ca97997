// Fields into planned cell values: the column formats, number recognition
// under chosen separators, dates in a chosen order and their serials.
#include "model_sheet/textio/textio.h"

#include <charconv>
#include <cmath>

#include "codec/utf8.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/numfmt/entry.h"
#include "engine_formula/value/text.h"

namespace model_sheet::textio {

namespace {

using engine_formula::Value;
using engine_formula::value::trim_unicode;

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The number of a text before a percent sign divides it: the value, and
// whether a percent sign was taken off.
struct Recognised {
  double value = 0;
  bool percent = false;
};

std::optional<Recognised> recognise(std::string_view s, char32_t decimal, char32_t thousands) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.size() > 1 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = s.substr(1, s.size() - 2);
    if (s.empty()) return std::nullopt;
  }
  bool percent = false;
  if (s.ends_with('%')) {
    s.remove_suffix(1);
    const std::string_view t = trim_unicode(s);
    s = t.empty() ? std::string_view() : s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
    if (s.empty()) return std::nullopt;
    percent = true;
  }
  if (s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s.front() == '+') {
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // A currency symbol before or after, as typing takes it ("3,50 €" under a
  // decimal comma is typed as "3.50 €"); never with a percent sign.
  if (engine_formula::entry::take_currency(s) != engine_formula::entry::Currency::None) {
    if (percent || s.empty()) return std::nullopt;
    if (!negative && s.front() == '-') {
      negative = true;
      s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
  }
  {
    std::size_t j = 0;
    const char32_t first = codec::utf8::next(s, j);
    if (!is_digit(first) && first != decimal) return std::nullopt;
  }
  std::string built;
  built.reserve(s.size());
  bool group_open = false, seen_decimal = false, seen_exponent = false;
  int group_digits = 0;
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = codec::utf8::next(s, i);
    if (is_digit(c)) {
      built.push_back(static_cast<char>(c));
      if (group_open) ++group_digits;
    } else if (c == decimal && !seen_decimal && !seen_exponent) {
      if (group_open && group_digits != 3) return std::nullopt;
      built.push_back('.');
      group_open = false;
      seen_decimal = true;
    } else if (c == thousands && thousands != decimal && !seen_decimal && !seen_exponent) {
      if (group_open && group_digits != 3) return std::nullopt;
      group_open = true;
      group_digits = 0;
    } else if ((c == U'e' || c == U'E') && !seen_exponent && !built.empty()) {
      built.push_back('e');
      seen_exponent = true;
    } else if ((c == U'+' || c == U'-') && !built.empty() && built.back() == 'e') {
      built.push_back(static_cast<char>(c));
    } else {
      return std::nullopt;
    }
  }
  if (group_open && group_digits != 3) return std::nullopt;
  // Locale-free, whole text consumed; out of range (1e400) is no number.
  double v = 0;
  const auto [end, ec] = std::from_chars(built.data(), built.data() + built.size(), v);
  if (ec != std::errc() || end != built.data() + built.size() || !std::isfinite(v)) return std::nullopt;
  return Recognised{negative ? -v : v, percent};
}

bool read_unsigned(std::string_view s, std::uint32_t& out) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.front() == '-' || s.front() == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool read_signed(std::string_view s, std::int32_t& out) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Days from 1 January 1970 to a Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<double> number_with(std::string_view text, char32_t decimal, char32_t thousands) {
  auto r = recognise(text, decimal, thousands);
  if (!r) return std::nullopt;
  return r->percent ? r->value / 100 : r->value;
}

std::string number_text(double n) {
  if (n == 0) return "0";
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

namespace {

// A recognised number written with the separators typed input reads: the
// chosen decimal mark becomes "." and the chosen thousands separator ",",
// the rest of the text as it was.
std::string typed_separators(std::string_view s, char32_t decimal, char32_t thousands) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t c = codec::utf8::next(s, i);
    if (c == decimal)
      out.push_back('.');
    else if (c == thousands)
      out.push_back(',');
    else
      out.append(s.substr(start, i - start));
  }
  return out;
}

}  // namespace

namespace {

// Whether the field is a short plain decimal number ("-12", "1234.5": an
// optional minus, digits, at most one point with digits after it), which
// under a decimal point is the text typing reads to the number it stands
// for.
bool plain_decimal(std::string_view s) {
  if (s.size() > 24) return false;  // long ones take the full reading
  std::size_t i = s.starts_with('-') ? 1 : 0;
  const std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits) return false;
  if (i == s.size()) return true;
  if (s[i] != '.') return false;
  const std::size_t frac = ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > frac && i == s.size();
}

}  // namespace

std::string general_input(std::string_view field, char32_t decimal, char32_t thousands) {
  if (field.starts_with('=')) return "'" + std::string(field);
  // The common field of a number file goes in as it is, as the round trip
  // below would give it, without reading it three times.
  if (decimal == U'.' && plain_decimal(field)) return std::string(field);
  const std::string_view trimmed = trim_unicode(field);
  auto r = recognise(trimmed, decimal, thousands);
  if (!r) return std::string(field);
  const double n = r->percent ? r->value / 100 : r->value;
  // The number goes in as the text typing would read to it, so that it
  // gains the format typing gives ("1,234" grouped, "1e3" scientific, "7%"
  // a percentage); a form typing reads otherwise goes in as its number.
  std::string typed = typed_separators(trimmed, decimal, thousands);
  if (const auto content = engine_formula::engine::parse_input(typed))
    if (const Value* v = content->if_value(); v && v->if_number() && *v->if_number() == n) return typed;
  return number_text(n);
}

std::optional<double> date_serial(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const unsigned length = month == 2 && leap ? 29 : kDays[month - 1];
  if (day > length) return std::nullopt;
  const double serial = static_cast<double>(days_from_civil(year, month, day) + 25569);
  if (serial < 61) return std::nullopt;
  return serial;
}

std::optional<double> parse_date(std::string_view text, DateOrder order) {
  text = trim_unicode(text);
  std::string_view pieces[3];
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '-' || text[i] == '.' || text[i] == ' ') {
      if (i > start) {
        if (count == 3) return std::nullopt;
        pieces[count++] = text.substr(start, i - start);
      }
      start = i + 1;
    }
  }
  if (count != 3) return std::nullopt;
  std::string_view m, d, y;
  switch (order) {
    case DateOrder::Mdy:
      m = pieces[0], d = pieces[1], y = pieces[2];
      break;
    case DateOrder::Dmy:
      d = pieces[0], m = pieces[1], y = pieces[2];
      break;
    case DateOrder::Ymd:
      y = pieces[0], m = pieces[1], d = pieces[2];
      break;
  }
  std::uint32_t month = 0, day = 0;
  std::int32_t year = 0;
  if (!read_unsigned(m, month) || !read_unsigned(d, day) || !read_signed(y, year)) return std::nullopt;
  if (y.size() <= 2 && year >= 0) year += year <= 29 ? 2000 : 1900;
  return date_serial(year, month, day);
}

namespace {

imported::Input general_entry(std::string_view field, const TextImportOptions& options) {
  imported::Input in{general_input(field, options.decimal, options.thousands)};
  if (in.text != field && !field.starts_with('=')) in.field = std::string(field);
  return in;
}

}  // namespace

void plan_record(std::span<const std::string_view> fields, std::uint32_t row, const TextImportOptions& options,
                 std::vector<PlanEntry>& out) {
  std::uint32_t col = 0;
  static const ColumnFormat kGeneral{column_format::General{}};
  // Fixed-width fields come with the spaces that pad them: the cell gets
  // the trimmed field, a text-formatted cell the field as it is.
  const bool fixed = std::holds_alternative<FixedWidth>(options.split);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ColumnFormat& format = i < options.formats.size() ? options.formats[i] : kGeneral;
    if (std::holds_alternative<column_format::Skip>(format)) continue;
    const std::string_view raw = fields[i];
    const std::string_view field = fixed ? trim_unicode(raw) : raw;
    PlanEntry entry{row, col, imported::Blank{}};
    if (col != UINT32_MAX) ++col;
    if (field.empty()) {
      out.push_back(std::move(entry));
      continue;
    }
    if (std::holds_alternative<column_format::Text>(format)) {
      entry.value = imported::Input{"'" + std::string(field)};
    } else if (const auto* date = std::get_if<column_format::Date>(&format)) {
      if (auto serial = parse_date(field, date->order))
        entry.value = imported::Serial{*serial, std::string(raw)};
      else
        entry.value = general_entry(field, options);
    } else {
      entry.value = general_entry(field, options);
    }
    if (auto* in = std::get_if<imported::Input>(&entry.value); in && raw.size() != field.size() && in->field.empty())
      in->field = std::string(raw);
    out.push_back(std::move(entry));
  }
}

namespace {

// Up to two digits, as the day or month of a date.
std::optional<std::uint32_t> day_or_month(std::string_view s) {
  if (s.empty() || s.size() > 2 || !is_digit(static_cast<unsigned char>(s[0])) ||
      !is_digit(static_cast<unsigned char>(s.back())))
    return std::nullopt;
  return static_cast<std::uint32_t>(s.size() == 1 ? s[0] - '0' : (s[0] - '0') * 10 + (s[1] - '0'));
}

// The first two parts of a numeric date "a/b/yyyy" (also "-" or "." between
// the parts, a year of 2 or 4 digits); none for other texts, ISO dates
// included.
std::optional<std::pair<std::uint32_t, std::uint32_t>> day_month_parts(std::string_view text) {
  text = trim_unicode(text);
  std::size_t one = 0;
  while (one < text.size() && text[one] != '/' && text[one] != '-' && text[one] != '.') ++one;
  if (one == text.size()) return std::nullopt;
  const char sep = text[one];
  const std::size_t two = text.find(sep, one + 1);
  if (two == std::string_view::npos) return std::nullopt;
  const std::string_view year = text.substr(two + 1);
  if (year.size() != 2 && year.size() != 4) return std::nullopt;
  for (const char c : year)
    if (!is_digit(static_cast<unsigned char>(c))) return std::nullopt;
  const auto a = day_or_month(text.substr(0, one));
  const auto b = day_or_month(text.substr(one + 1, two - one - 1));
  if (!a || !b || *a == 0 || *b == 0 || *a > 31 || *b > 31 || (*a > 12 && *b > 12)) return std::nullopt;
  return std::pair{*a, *b};
}

}  // namespace

void DateOrderVotes::add(std::span<const std::string_view> fields) {
  if (fields.size() > columns_.size()) columns_.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto parts = day_month_parts(fields[i]);
    if (!parts) continue;
    Column& c = columns_[i];
    c.dates = true;
    if (parts->first > 12) c.day_first = true;
    if (parts->second > 12) c.month_first = true;
  }
}

SettledFormats DateOrderVotes::settle(const TextImportOptions& options) const {
  SettledFormats out;
  out.formats = options.formats;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    if (!c.dates) continue;
    if (i < options.formats.size() && !std::holds_alternative<column_format::General>(options.formats[i])) continue;
    std::optional<ColumnFormat> settled;
    if (c.day_first && c.month_first) {
      settled = column_format::Text{};
      out.conflicts.push_back(static_cast<std::uint32_t>(i));
    } else if (c.day_first || (!c.month_first && options.decimal == U',')) {
      settled = column_format::Date{DateOrder::Dmy};
    } else if (c.month_first) {
      settled = column_format::Date{DateOrder::Mdy};
    }
    if (!settled) continue;
    if (out.formats.size() <= i) out.formats.resize(i + 1, column_format::General{});
    out.formats[i] = *settled;
  }
  return out;
}

SettledFormats settle_date_orders(const Records& records, const TextImportOptions& options, std::size_t max) {
  DateOrderVotes votes;
  Records::Reader reader = records.reader();
  std::vector<std::string_view> fields;
  for (std::size_t n = 0; n < max && reader.next(fields); ++n) votes.add(fields);
  return votes.settle(options);
}

TextImportOptions with_formats(const TextImportOptions& options, const SettledFormats& settled) {
  TextImportOptions out = options;
  out.formats = settled.formats;
  return out;
}

std::vector<PlanEntry> import_plan(const Records& records, const TextImportOptions& options) {
  std::vector<PlanEntry> out;
  Records::Reader reader = records.reader();
  std::vector<std::string_view> fields;
  std::uint32_t row = 0;
  while (reader.next(fields)) {
    plan_record(fields, row, options, out);
    if (row != UINT32_MAX) ++row;
  }
  return out;
}

}  // namespace model_sheet::textio
