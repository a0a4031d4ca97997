// The workbook layer's XML helpers: typed attributes, text gathering, the
// _xHHHH_ escapes, the number text of attributes.
#include "fmt_xlsx/xml.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "codec/utf8.h"
#include "engine_formula/value/digits.h"
#include "engine_formula/value/text.h"

namespace fmt_xlsx::xml {

namespace ev = engine_formula::value;

namespace {

bool is_hex(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_x" + four hexadecimal digits + "_" at s[i].
bool is_escape_at(std::string_view s, std::size_t i) noexcept {
  return s.size() - i >= 7 && s[i] == '_' && s[i + 1] == 'x' && is_hex(s[i + 2]) && is_hex(s[i + 3]) &&
         is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == '_';
}

// U+FFFE and U+FFFF are no XML characters either: written bare, the XML
// writer would drop them.
bool is_escaped_control(char32_t c) noexcept {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE ||
         c == 0xFFFF;
}

// "_x" + four hexadecimal digits at s[i], then what will be written as "_":
// an underscore, or a character that gets an escape of its own. Left alone,
// such an underscore would read back as the start of an escape.
bool starts_escape_when_encoded(std::string_view s, std::size_t i) {
  if (s.size() - i < 7 || s[i] != '_' || s[i + 1] != 'x') return false;
  if (!is_hex(s[i + 2]) || !is_hex(s[i + 3]) || !is_hex(s[i + 4]) || !is_hex(s[i + 5])) return false;
  if (s[i + 6] == '_') return true;
  std::size_t next = i + 6;
  return is_escaped_control(codec::utf8::next(s, next));
}

std::string fmt_hex_escape(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  out += '_';
  return out;
}

// Exact powers of ten: every one up to 1e22 is a double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

std::optional<double> parse_plain_decimal(std::string_view text) noexcept {
  // The digits as one integer m and the count k of digits after the point:
  // when m and 10^k are both exact doubles, one correctly rounded division
  // gives the correctly rounded value of m / 10^k. Zeros before the first
  // other digit add nothing to m; past 19 digits m could wrap.
  const char* p = text.data();
  const std::size_t n = text.size();
  auto digit = [&](std::size_t i) { return p[i] >= '0' && p[i] <= '9'; };
  std::size_t i = 0;
  std::uint64_t m = 0;
  while (i < n && p[i] == '0') ++i;
  const std::size_t int_significant = i;
  while (i < n && digit(i)) m = m * 10 + static_cast<std::uint64_t>(p[i++] - '0');
  std::size_t significant = i - int_significant;
  bool any = i > 0;
  std::size_t k = 0;
  if (i < n && p[i] == '.') {
    const std::size_t frac = ++i;
    if (m == 0) {
      while (i < n && p[i] == '0') ++i;
    }
    const std::size_t frac_significant = i;
    while (i < n && digit(i)) m = m * 10 + static_cast<std::uint64_t>(p[i++] - '0');
    significant += i - frac_significant;
    k = i - frac;
    any = any || k > 0;
  }
  if (i != n || !any || significant > 19) return std::nullopt;
  if (m > (std::uint64_t{1} << 53) || k > 22) return std::nullopt;
  const auto x = static_cast<double>(m);
  return k == 0 ? x : x / kPow10[k];
}

namespace {

std::optional<double> parse_double(std::string_view t) {
  if (t.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = t;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Most numbers in a file are plain decimals that one division reads.
  if (const auto plain = parse_plain_decimal(body)) return negative ? -*plain : *plain;
  if (ev::ascii_ieq(body, "inf") || ev::ascii_ieq(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ev::ascii_ieq(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // The decimal grammar: digits with an optional fraction (at least one
  // digit in all), then an optional exponent with its own sign and digits.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  std::size_t int_digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissa_digits, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exp_digits = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    if (i == exp_digits) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Past the range: an infinity when the number is large, zero when it is
    // tiny. The size is the exponent plus the place of the first digit.
    long long exponent = 0;
    if (mantissa_end < body.size()) {
      std::string_view e = body.substr(mantissa_end + 1);
      const bool neg = !e.empty() && e[0] == '-';
      if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
      for (const char c : e) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
      if (neg) exponent = -exponent;
    }
    std::size_t first = 0;
    while (first < mantissa_end && (body[first] == '0' || body[first] == '.')) ++first;
    const long long place = first < int_digits ? static_cast<long long>(int_digits - first)
                                               : -static_cast<long long>(first - int_digits);
    value = exponent + place > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

template <class T>
std::optional<T> parse_integer(std::string_view t) {
  if (t.empty()) return std::nullopt;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    if (negative && !std::numeric_limits<T>::is_signed) return std::nullopt;
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  // ASCII digits only; past the 64-bit range is no number either.
  std::uint64_t magnitude = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  if (negative) {
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
    if (magnitude > limit) return std::nullopt;
    if (magnitude == limit) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(magnitude);
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
  // The ASCII characters with the White_Space property: tab to carriage
  // return, and the space.
  auto plain = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && b != ' ' && (b < '\t' || b > '\r');
  };
  if (!text.empty() && plain(text.front()) && plain(text.back())) return text;
  return ev::trim_unicode(text);
}

template <class T>
std::optional<T> parse_number(std::string_view text) {
  const std::string_view t = trim(text);
  if constexpr (std::is_floating_point_v<T>) {
    return parse_double(t);
  } else {
    return parse_integer<T>(t);
  }
}

template std::optional<double> parse_number<double>(std::string_view);
template std::optional<std::uint8_t> parse_number<std::uint8_t>(std::string_view);
template std::optional<std::uint32_t> parse_number<std::uint32_t>(std::string_view);
template std::optional<std::uint64_t> parse_number<std::uint64_t>(std::string_view);
template std::optional<std::int32_t> parse_number<std::int32_t>(std::string_view);
template std::optional<std::int16_t> parse_number<std::int16_t>(std::string_view);

std::optional<bool> attr_bool(const Tag& tag, std::string_view local) {
  std::string scratch;
  auto v = fmt_ooxml::xml::attr_local(tag, local, scratch);
  if (!v) return std::nullopt;
  return fmt_ooxml::xml::parse_bool(*v);
}

bool toggle(const Tag& tag) { return attr_bool(tag, "val") != std::optional<bool>(false); }

std::string_view name_of(const Tag& tag) noexcept {
  // Names are short: a plain loop beats a call to the library's search.
  const std::string_view n = tag.name;
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (n[i] == ':') return n.substr(i + 1);
  }
  return n;
}

void push_text(std::string& out, const Tag& event) {
  if (event.kind == codec::xml::EventKind::Text || event.kind == codec::xml::EventKind::CData) {
    codec::xml::append_text(out, event.content);
  }
}

void push_ref(std::string& out, const Tag& event) {
  if (event.kind == codec::xml::EventKind::CharRef || event.kind == codec::xml::EventKind::EntityRef) {
    codec::xml::append_content(out, event);
  }
}

bool declares_entities(std::string_view document) {
  // Markup first (after a byte-order mark and white space), else no XML.
  std::string_view rest = document;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  const std::size_t first = rest.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || rest[first] != '<') return false;
  codec::xml::Tokenizer tokens(document);
  for (;;) {
    auto e = tokens.next();
    if (!e || e->kind == codec::xml::EventKind::Eof || e->kind == codec::xml::EventKind::Start ||
        e->kind == codec::xml::EventKind::Empty)
      return false;
    if (e->kind == codec::xml::EventKind::DocType) return e->content.find("<!ENTITY") != std::string_view::npos;
  }
}

bool needs_preserve(std::string_view text) {
  if (text.empty()) return false;
  return trim(text).size() != text.size() || text.find('\n') != std::string_view::npos;
}

std::string decode_x_escapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = text.find("_x", i);
    if (at == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, at - i));
    if (is_escape_at(text, at)) {
      std::uint32_t cp = 0;
      std::from_chars(text.data() + at + 2, text.data() + at + 6, cp, 16);
      if (cp < 0xD800 || cp > 0xDFFF) {
        codec::utf8::append(out, static_cast<char32_t>(cp));
        i = at + 7;
        continue;
      }
    }
    out.append("_x");
    i = at + 2;
  }
  return out;
}

std::string xml_chars(std::string_view text) {
  auto outside = [](char32_t c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF; };
  bool change = false;
  for (std::size_t i = 0; !change && i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      change = outside(b);
      ++i;
    } else {
      change = outside(codec::utf8::next(text, i));
    }
  }
  if (!change && codec::utf8::is_valid(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t cp = codec::utf8::next(text, i);
    // An ill-formed byte reads as U+FFFD from one byte: it becomes the character.
    if (outside(cp) || (cp == codec::utf8::kReplacement && i - at == 1)) {
      codec::utf8::append(out, codec::utf8::kReplacement);
    } else {
      out.append(text.data() + at, i - at);
    }
  }
  return out;
}

std::string encode_x_escapes(std::string_view text) {
  bool change = text.find("_x") != std::string_view::npos;
  for (std::size_t i = 0; !change && i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      change = is_escaped_control(b);
      ++i;
    } else {
      change = is_escaped_control(codec::utf8::next(text, i));
    }
  }
  if (!change) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t cp = codec::utf8::next(text, i);
    if (is_escaped_control(cp)) {
      out += fmt_hex_escape(cp);
    } else if (cp == '_' && starts_escape_when_encoded(text, at)) {
      out += "_x005F_";
    } else {
      out.append(text.data() + at, i - at);
    }
  }
  return out;
}

void append_num(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "inf" : "-inf";
    return;
  }
  if (x == 0) {
    out += '0';
    return;
  }
  const double m = std::fabs(x);
  if (m >= 1e-5 && m < 1e15) {
    // Below 1e15 every double is finer than a unit, so the shortest fixed
    // form has the shortest round-trip digits placed positionally: the same
    // text as the digits laid out one by one, written in one step.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    out.append(buf, r.ptr);
    return;
  }
  out += ev::exponent_text(ev::shortest_digits(x), 'e', false, 1);
}

std::string fmt_num(double x) {
  std::string out;
  append_num(out, x);
  return out;
}

}  // namespace fmt_xlsx::xml
