// TEXT, FIXED, VALUE and NUMBERVALUE: numbers to text through the number
// formats or fixed decimals, and text back to numbers.
#include <unicode/uchar.h>

#include <charconv>
#include <cmath>

#include "engine_formula/functions/datetime/serial.h"
#include "engine_formula/numfmt/code.h"
#include "engine_formula/numfmt/format.h"
#include "engine_formula/value/text.h"
#include "engine_formula/value/utf8.h"
#include "engine_formula/value/value.h"
#include "text.h"

namespace engine_formula::functions::text {

namespace {

Value err(ErrorKind k) { return Value::from_error(k); }

// A date code with a digit placeholder that is no fraction of a second
// ("mm###", "yyyy0") has no rendering for TEXT.
bool mixes_date_and_digits(const numfmt::Section& section) {
  if (!section.has_date_token()) return false;
  using numfmt::Tok;
  bool fraction = false;  // after "s." only zeros follow
  const Tok* prev = nullptr;
  for (const Tok& t : section.tokens) {
    if (t.is<Tok::Point>()) {
      const Tok::DatePart* p = prev ? prev->get<Tok::DatePart>() : nullptr;
      const Tok::Elapsed* e = prev ? prev->get<Tok::Elapsed>() : nullptr;
      fraction = (p && p->letter == 's') || (e && e->letter == 's');
    } else if (const Tok::Digit* d = t.get<Tok::Digit>()) {
      if (!fraction || d->ch != '0') return true;
    } else {
      fraction = false;
    }
    prev = &t;
  }
  return false;
}

// TEXT's rendering of a number. Unlike a cell, TEXT shows no minus sign on a
// negative value whose shown digits are all zero ("0" for -0.2), and its
// General does not count the minus sign in the width (-0.333333333).
Value formatted(std::string_view code, double x) {
  const numfmt::Format parsed = numfmt::parse(code);
  const numfmt::Choice choice = numfmt::Format::choose(parsed.sections, x);
  if (choice.section && mixes_date_and_digits(*choice.section)) return err(ErrorKind::Value);
  const bool general = value::ascii_ieq(value::trim_ascii(code), "General");
  if (general && x != 0 && std::fabs(x) < 1e-4) {
    // A small number whose every digit fits in General's width is written
    // out, not in the scientific form (TEXT(-1E-08,"General") is
    // "-0.00000001"; -1E-20 stays "-1E-20").
    const std::string t = value::format_general(std::fabs(x));
    if (t.find('E') == std::string::npos && t.size() <= 11)
      return Value::from_text(x < 0 ? "-" + t : t);
  }
  if (x < 0 && general) {
    auto f = numfmt::format_cell(code, -x);
    if (!f) return err(f.error());
    if (f->text.find_first_of("123456789") == std::string::npos) return Value::from_text(f->text);
    return Value::from_text("-" + f->text);
  }
  auto f = numfmt::format_cell(code, x);
  if (!f) return err(f.error());
  std::string& t = f->text;
  if (x < 0 && t.starts_with('-') && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
  return Value::from_text(std::move(t));
}

// x rounded half away from zero to d decimals (d < 0 rounds to tens,
// hundreds, ...), on the 15-digit decimal form so that 1.005 rounds as
// written.
double round_fixed(double x, int d) {
  if (d < -300) return 0;
  const double p = std::pow(10.0, d < 0 ? -d : d);
  const double scaled = d >= 0 ? x * p : x / p;
  // So large that it has no fraction digits at all: rounding changes nothing.
  if (!std::isfinite(scaled)) return value::round_15(x);
  const double y = value::round_15(scaled);
  const double a = std::fabs(y);
  double whole = std::floor(a);
  if (a - std::trunc(a) >= 0.5) whole += 1;
  whole = std::copysign(whole, y);
  const double r = d >= 0 ? whole / p : whole * p;
  return r == 0 ? 0.0 : value::round_15(r);
}

// "1234567" as "1,234,567".
std::string grouped(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// The first character of a separator argument; none for the empty text.
std::expected<std::optional<char32_t>, ErrorKind> separator(const CallContext& ctx,
                                                            const Expr& arg) {
  auto t = ctx.text(arg);
  if (!t) return std::unexpected(t.error());
  if (t->empty()) return std::optional<char32_t>();
  std::size_t i = 0;
  return std::optional<char32_t>(value::utf8::next(*t, i));
}

// Optional sign, digits with at most one ".", at least one digit, optional
// exponent with at least one digit.
bool is_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t exp_start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > exp_start && i == s.size();
}

}  // namespace

// TEXT(value, format_text)
Value text_(Args args, const CallContext& ctx) {
  const Value v = ctx.scalar(args[0]);
  auto code = ctx.text(args[1]);
  if (!code) return err(code.error());
  if (code->empty()) return v.is_error() ? v : Value::from_text("");
  switch (v.kind()) {
    case ValueKind::Empty:
      return formatted(*code, 0);
    case ValueKind::Number:
      return formatted(*code, *v.if_number());
    case ValueKind::Text: {
      const std::string& t = *v.if_text();
      if (numfmt::has_text_section(*code)) {
        return Value::from_text(numfmt::format_cell_text(t, *code).text);
      }
      if (const auto n = value::parse_number_text(t)) return formatted(*code, *n);
      if (const auto n = value::typed_number_text(t)) return formatted(*code, *n);
      return v;
    }
    case ValueKind::Bool:
      return Value::from_text(*v.if_bool() ? "TRUE" : "FALSE");
    case ValueKind::Error:
      return v;
    case ValueKind::Array:
      return err(ErrorKind::Value);  // scalar() never gives one
  }
  return err(ErrorKind::Value);
}

// FIXED(number, [decimals], [no_commas]): an empty argument is omitted.
Value fixed(Args args, const CallContext& ctx) {
  auto x = ctx.number(args[0]);
  if (!x) return err(x.error());
  double d = 2;
  if (args.size() > 1 && !args[1].is<Expr::Missing>()) {
    auto given = truncated(ctx, args[1]);
    if (!given) return err(given.error());
    d = *given;
  }
  bool no_commas = false;
  if (args.size() > 2 && !args[2].is<Expr::Missing>()) {
    auto given = ctx.bool_(args[2]);
    if (!given) return err(given.error());
    no_commas = *given;
  }
  if (d > 127) return err(ErrorKind::Value);
  const int decimals = d < -400 ? -400 : static_cast<int>(d);
  const double r = round_fixed(*x, decimals);
  // The exact decimal value of the double, correctly rounded: at most 309
  // integer digits and 127 decimals.
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(r), std::chars_format::fixed,
                                 decimals > 0 ? decimals : 0);
  if (res.ec != std::errc()) return err(ErrorKind::Value);
  const std::string_view digits(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t dot = digits.find('.');
  const std::string_view integer = digits.substr(0, dot);
  std::string out;
  if (r < 0) out.push_back('-');
  out += no_commas ? std::string(integer) : grouped(integer);
  if (dot != std::string_view::npos) out.append(digits.substr(dot));
  return Value::from_text(std::move(out));
}

// VALUE(text): numbers in any of the typed forms, dates and times.
Value value_(Args args, const CallContext& ctx) {
  const Value v = ctx.scalar(args[0]);
  switch (v.kind()) {
    case ValueKind::Empty:
      return Value::number(0);
    case ValueKind::Number:
    case ValueKind::Error:
      return v;
    case ValueKind::Bool:
    case ValueKind::Array:
      return err(ErrorKind::Value);
    case ValueKind::Text: {
      const std::string& t = *v.if_text();
      if (const auto n = value::parse_number_text(t)) return Value::number(*n);
      if (const auto d = datetime::serial::parse_date_text(t)) return Value::number(*d);
      if (const auto d = value::typed_number_text(t)) return Value::number(*d);
      // A plain decimal that still did not read has an exponent too large.
      if (is_decimal(value::trim_ascii(t))) return err(ErrorKind::Num);
      return err(ErrorKind::Value);
    }
  }
  return err(ErrorKind::Value);
}

// NUMBERVALUE(text, [decimal_separator], [group_separator]): an empty
// separator argument is omitted.
Value numbervalue(Args args, const CallContext& ctx) {
  auto t = ctx.text(args[0]);
  if (!t) return err(t.error());
  char32_t decimal = '.';
  if (args.size() > 1 && !args[1].is<Expr::Missing>()) {
    auto s = separator(ctx, args[1]);
    if (!s) return err(s.error());
    if (*s) decimal = **s;
  }
  std::optional<char32_t> group = U',';
  if (args.size() > 2 && !args[2].is<Expr::Missing>()) {
    auto s = separator(ctx, args[2]);
    if (!s) return err(s.error());
    group = *s;
  }
  if (group && *group == decimal) return err(ErrorKind::Value);
  std::vector<char32_t> chars;
  chars.reserve(t->size());
  for (std::size_t i = 0; i < t->size();) {
    const char32_t c = value::utf8::next(*t, i);
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)) chars.push_back(c);
  }
  std::size_t percents = 0;
  while (!chars.empty() && chars.back() == '%') {
    chars.pop_back();
    ++percents;
  }
  if (chars.empty()) return Value::number(0);
  std::string number;
  number.reserve(chars.size());
  for (char32_t c : chars) {
    if (group && c == *group) continue;
    if (c == decimal) c = '.';
    const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' ||
                         c == 'E';
    if (!allowed) return err(ErrorKind::Value);
    number.push_back(static_cast<char>(c));
  }
  if (!is_decimal(number)) return err(ErrorKind::Value);
  const auto x = value::parse_number_text(number);
  if (!x) return err(ErrorKind::Num);  // the exponent overflows
  return Value::number(*x / std::pow(100.0, static_cast<double>(percents)));
}

}  // namespace engine_formula::functions::text
