// Number-format codes: section splitting, the tokenizer with its bracket
// rules, the text-section assignment and the choice of a section for a number.
#include "engine_formula/numfmt/code.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine_formula/value/text.h"
#include "numfmt/cache.h"
#include "numfmt/utf8.h"

namespace engine_formula::numfmt {

namespace {

using detail::char_len;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ieq_at(std::string_view s, std::size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lower(s[i + k]) != word[k]) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Default indexed colours 8 to 63 of SpreadsheetML, reached as [Color1] to
// [Color56].
constexpr std::array<std::uint32_t, 56> kIndexed = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};
constexpr NamedColor kNamed[] = {
    {"black", 0x000000}, {"white", 0xFFFFFF},   {"red", 0xFF0000},  {"green", 0x00FF00},
    {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"magenta", 0xFF00FF}, {"cyan", 0x00FFFF},
};

// Plain decimal float: optional sign, digits, fraction, exponent. Spelled
// infinities and NaN are refused: codes in files carry plain numbers.
std::optional<double> parse_bound(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!is_digit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
      return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The language a currency-and-locale bracket's tail sets, if any.
std::optional<Lang> locale_lang(std::string_view tail) {
  const std::string t = value::ascii_lower(tail);
  if (t.empty() || t == "+" || t == "-") return std::nullopt;
  std::string_view hex = t;
  if (!hex.empty() && hex.front() == '+') hex.remove_prefix(1);
  std::uint32_t id = 0;
  if (!hex.empty()) {
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
    if (ec == std::errc() && end == hex.data() + hex.size()) {
      const std::uint32_t low = id & 0xFFFF;
      if (low == 0x0C07) return Lang::AustrianGerman;
      if (low == 0xF400 || low == 0xF800) return std::nullopt;
      if ((low & 0x3FF) == 7) return Lang::German;
    }
  }
  if (t.starts_with("de-at")) return Lang::AustrianGerman;
  if (t.starts_with("de")) return Lang::German;
  return std::nullopt;
}

// The effect of one bracket's content on the section.
void apply_bracket(std::string_view content, Section& sec) {
  if (!content.empty()) {
    const char first = lower(content.front());
    if (first == 'h' || first == 'm' || first == 's') {
      bool same = true;
      for (char c : content)
        if (lower(c) != first) same = false;
      if (same) {
        sec.tokens.push_back(Tok{Tok::Elapsed{first, static_cast<std::uint32_t>(content.size())}});
        return;
      }
    }
  }
  const std::string trimmed = value::ascii_lower(value::trim_unicode(content));
  for (const NamedColor& c : kNamed) {
    if (trimmed == c.name) {
      sec.color = c.rgb;
      return;
    }
  }
  if (trimmed.starts_with("color")) {
    std::string_view rest = value::trim_unicode(std::string_view(trimmed).substr(5));
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    unsigned n = 0;
    bool ok = !rest.empty();
    for (char c : rest) {
      if (!is_digit(c) || n > 56) {
        ok = false;
        break;
      }
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (ok && n >= 1 && n <= 56) sec.color = kIndexed[n - 1];
    return;
  }
  if (!content.empty() && (content[0] == '<' || content[0] == '=' || content[0] == '>')) {
    CondOp op;
    std::size_t len = 1;
    const std::string_view two = content.substr(0, 2);
    if (two == "<=") op = CondOp::Le, len = 2;
    else if (two == ">=") op = CondOp::Ge, len = 2;
    else if (two == "<>") op = CondOp::Ne, len = 2;
    else if (content[0] == '<') op = CondOp::Lt;
    else if (content[0] == '>') op = CondOp::Gt;
    else op = CondOp::Eq;
    if (const auto bound = parse_bound(value::trim_unicode(content.substr(len))))
      sec.condition = Condition{op, *bound};
    return;
  }
  if (!content.empty() && content[0] == '$') {
    const std::string_view body = content.substr(1);
    const std::size_t dash = body.find('-');
    const std::string_view symbol = body.substr(0, dash);
    if (!symbol.empty()) sec.tokens.push_back(Tok{Tok::Literal{std::string(symbol)}});
    if (dash != std::string_view::npos) {
      if (const auto lang = locale_lang(body.substr(dash + 1))) sec.lang = *lang;
    }
  }
}

Tok literal(std::string_view s) { return Tok{Tok::Literal{std::string(s)}}; }

}  // namespace

bool is_date_token(const Tok& t) noexcept {
  return t.is<Tok::DatePart>() || t.is<Tok::Elapsed>() || t.is<Tok::AmPm>();
}

bool Section::has_date_token() const noexcept {
  for (const Tok& t : tokens)
    if (is_date_token(t)) return true;
  return false;
}

Section parse_section(std::string_view s) {
  Section sec;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const std::size_t len = char_len(s, i);
    const std::size_t next = i + len;
    switch (c) {
      case '"': {
        const std::size_t close = s.find('"', i + 1);
        if (close == std::string_view::npos) {
          sec.tokens.push_back(literal(s.substr(i + 1)));
          i = s.size();
        } else {
          sec.tokens.push_back(literal(s.substr(i + 1, close - i - 1)));
          i = close + 1;
        }
        continue;
      }
      case '\\':
        if (next < s.size()) {
          const std::size_t n = char_len(s, next);
          sec.tokens.push_back(literal(s.substr(next, n)));
          i = next + n;
        } else {
          i = next;
        }
        continue;
      case '0': case '#': case '?':
        sec.tokens.push_back(Tok{Tok::Digit{c}});
        i = next;
        continue;
      case '.': sec.tokens.push_back(Tok{Tok::Point{}}); i = next; continue;
      case ',': sec.tokens.push_back(Tok{Tok::Comma{}}); i = next; continue;
      case '%': sec.tokens.push_back(Tok{Tok::Percent{}}); i = next; continue;
      case '/': sec.tokens.push_back(Tok{Tok::Slash{}}); i = next; continue;
      case '@': sec.tokens.push_back(Tok{Tok::Text{}}); i = next; continue;
      case '*':
        if (next < s.size()) {
          const std::size_t n = char_len(s, next);
          sec.tokens.push_back(Tok{Tok::Fill{std::string(s.substr(next, n))}});
          i = next + n;
        } else {
          i = next;
        }
        continue;
      case '_':
        sec.tokens.push_back(literal(" "));
        i = next < s.size() ? next + char_len(s, next) : next;
        continue;
      case 'E': case 'e':
        if (next < s.size() && (s[next] == '+' || s[next] == '-')) {
          sec.tokens.push_back(Tok{Tok::Exponent{s[next] == '+'}});
          i = next + 1;
        } else {
          sec.tokens.push_back(literal(s.substr(i, 1)));
          i = next;
        }
        continue;
      case 'G': case 'g':
        if (ieq_at(s, i, "general")) {
          sec.tokens.push_back(Tok{Tok::General{}});
          i += 7;
        } else {
          sec.tokens.push_back(literal(s.substr(i, 1)));
          i = next;
        }
        continue;
      case 'A': case 'a':
        if (ieq_at(s, i, "am/pm")) {
          sec.tokens.push_back(Tok{Tok::AmPm{std::string(s.substr(i, 5))}});
          i += 5;
        } else if (ieq_at(s, i, "a/p")) {
          sec.tokens.push_back(Tok{Tok::AmPm{std::string(s.substr(i, 3))}});
          i += 3;
        } else {
          sec.tokens.push_back(literal(s.substr(i, 1)));
          i = next;
        }
        continue;
      case 'D': case 'H': case 'M': case 'S': case 'Y':
      case 'd': case 'h': case 'm': case 's': case 'y': {
        const char letter = lower(c);
        std::size_t j = i;
        while (j < s.size() && lower(s[j]) == letter) ++j;
        sec.tokens.push_back(Tok{Tok::DatePart{letter, static_cast<std::uint32_t>(j - i)}});
        i = j;
        continue;
      }
      case '[': {
        const std::size_t close = s.find(']', i + 1);
        if (close == std::string_view::npos) {
          apply_bracket(s.substr(i + 1), sec);
          i = s.size();
        } else {
          apply_bracket(s.substr(i + 1, close - i - 1), sec);
          i = close + 1;
        }
        continue;
      }
      default:
        sec.tokens.push_back(literal(s.substr(i, len)));
        i = next;
        continue;
    }
  }
  return sec;
}

Format parse(std::string_view code) {
  std::vector<std::string_view> parts;
  bool quoted = false, bracketed = false, escaped = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (escaped) {
      escaped = false;
    } else if (quoted) {
      if (c == '"') quoted = false;
    } else if (bracketed) {
      if (c == ']') bracketed = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracketed = true;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == ';') {
      parts.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(code.substr(start));

  Format f;
  const std::size_t numeric = parts.size() >= 4 ? 3 : parts.size();
  for (std::size_t k = 0; k < numeric; ++k) f.sections.push_back(parse_section(parts[k]));
  if (parts.size() >= 4) {
    f.text = parse_section(parts[3]);
  } else if (parts.size() >= 2) {
    const Section& last = f.sections.back();
    if (!last.has_date_token() && last.has<Tok::Text>()) {
      f.text = std::move(f.sections.back());
      f.sections.pop_back();
    }
  }
  return f;
}

namespace {

bool holds(const Condition& c, double x) {
  switch (c.op) {
    case CondOp::Lt: return x < c.bound;
    case CondOp::Le: return x <= c.bound;
    case CondOp::Gt: return x > c.bound;
    case CondOp::Ge: return x >= c.bound;
    case CondOp::Eq: return x == c.bound;
    case CondOp::Ne: return !(x == c.bound);
  }
  return false;
}

bool sign_of(const Condition& c) {
  switch (c.op) {
    case CondOp::Lt: return c.bound <= 0;
    case CondOp::Le: case CondOp::Eq: return c.bound < 0;
    case CondOp::Gt: case CondOp::Ge: case CondOp::Ne: return false;
  }
  return false;
}

}  // namespace

Choice Format::choose(std::span<const Section> s, double x) noexcept {
  const std::size_t n = s.size();
  const auto& c0 = s[0].condition;
  if (!c0) {
    if (n == 1) return {&s[0], false};
    const auto& c1 = s[1].condition;
    if (!c1) {
      if (n == 2) return x < 0 ? Choice{&s[1], true} : Choice{&s[0], false};
      if (x > 0) return {&s[0], false};
      if (x < 0) return {&s[1], true};
      return {&s[2], false};
    }
    if (holds(*c1, x)) return {&s[1], sign_of(*c1)};
    return {&s[0], false};
  }
  if (holds(*c0, x)) return {&s[0], sign_of(*c0)};
  if (n == 1) return {&s[0], false};
  const auto& c1 = s[1].condition;
  if (!c1) return {&s[1], false};
  if (holds(*c1, x)) return {&s[1], sign_of(*c1)};
  if (n == 3 && !s[2].condition) return {&s[2], false};
  return {&s[0], false};
}

bool is_general(std::string_view code) noexcept {
  const std::string_view t = value::trim_unicode(code);
  return t.size() == 7 && value::ascii_ieq(t, "general");
}

bool is_date_code(std::string_view code) {
  if (is_general(code)) return false;
  const auto f = detail::cached_parse(code);
  for (const Section& s : f->sections)
    if (s.has_date_token()) return true;
  return false;
}

bool has_text_section(std::string_view code) {
  const auto f = detail::cached_parse(code);
  if (f->text) return true;
  for (const Section& s : f->sections)
    if (s.has<Tok::Text>() && !s.has_date_token()) return true;
  return false;
}

void append_raw(std::string& out, const Tok& t) {
  struct Visitor {
    std::string& out;
    void operator()(const Tok::Literal& l) { out += l.text; }
    void operator()(const Tok::Digit& d) { out += d.ch; }
    void operator()(const Tok::Point&) { out += '.'; }
    void operator()(const Tok::Comma&) { out += ','; }
    void operator()(const Tok::Percent&) { out += '%'; }
    void operator()(const Tok::Exponent& e) { out += e.plus ? "E+" : "E-"; }
    void operator()(const Tok::Slash&) { out += '/'; }
    void operator()(const Tok::Text&) { out += '@'; }
    void operator()(const Tok::General&) { out += "General"; }
    void operator()(const Tok::DatePart& d) { out.append(d.count, d.letter); }
    void operator()(const Tok::Elapsed& e) {
      out += '[';
      out.append(e.count, e.letter);
      out += ']';
    }
    void operator()(const Tok::AmPm& a) { out += a.marker; }
    void operator()(const Tok::Fill& f) {
      out += kFillMarker;
      out += f.ch;
    }
  };
  std::visit(Visitor{out}, t.kind);
}

std::string raw(const Tok& t) {
  std::string out;
  append_raw(out, t);
  return out;
}

}  // namespace engine_formula::numfmt
