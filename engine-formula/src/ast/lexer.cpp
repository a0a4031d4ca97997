// The formula lexer: one pass over UTF-8 text producing tokens with byte
// spans, and the bracket scan that finds where a structured reference ends.
#include "engine_formula/ast/lexer.h"

#include "ast/lexeme.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include <fmt/format.h>

namespace engine_formula {

std::string ParseError::to_string() const { return fmt::format("{} at position {}", message, position); }

bool Token::same_kind(const Token& other) const noexcept {
  if (kind != other.kind) return false;
  switch (kind) {
    case TokenKind::NumberLit:
      return number == other.number;
    case TokenKind::StringLit:
    case TokenKind::Ident:
    case TokenKind::SheetPrefix:
      return text == other.text;
    case TokenKind::ErrorLit:
      return error == other.error;
    case TokenKind::Structured:
      return table == other.table && text == other.text;
    default:
      return true;
  }
}

std::string_view token_kind_text(TokenKind kind) noexcept {
  static constexpr std::array<std::string_view, kTokenKindCount> kTexts = {
      "",  "",  "",  "",  "",  "!", ":", ",",  ";", "(", ")",  "{", "}", "$", "+",
      "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">=", "%", "@", "#", ""};
  return kTexts[static_cast<std::size_t>(kind)];
}

namespace lexer {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_ci(std::string_view text, std::size_t pos, std::string_view word) {
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (ascii_upper(text[pos + i]) != word[i]) return false;
  return true;
}

ParseError error_at(std::string message, std::size_t position) {
  return ParseError{std::move(message), position};
}

// Decimal magnitude of the first significant digit of a number text (digits,
// optional fraction, optional exponent): tells overflow from underflow when
// the conversion reports a value out of range.
bool overflows(std::string_view number) {
  std::size_t i = 0;
  long long magnitude = 0;
  bool seen_point = false;
  bool found = false;
  long long int_digits = 0;
  long long leading_fraction_zeros = 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (!found) {
      if (c != '0') {
        found = true;
        magnitude = seen_point ? -leading_fraction_zeros - 1 : 0;
      } else if (seen_point) {
        ++leading_fraction_zeros;
      }
    }
    if (found && !seen_point) ++int_digits;
  }
  if (!found) return false;
  if (int_digits > 0) magnitude = int_digits - 1;
  long long exponent = 0;
  if (i < number.size()) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size(); ++i) {
      exponent = exponent * 10 + (number[i] - '0');
      if (exponent > 1'000'000'000LL) break;  // far past any double either way
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// ASCII identifier characters after the first: letters, digits, ".", "?",
// "\" and "_".
constexpr std::array<bool, 128> kIdentContinue = [] {
  std::array<bool, 128> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  t['.'] = t['?'] = t['\\'] = t['_'] = true;
  return t;
}();

class Lexer {
 public:
  // Typical formulas average about two bytes a token, so one reservation
  // covers the whole list of a short formula; long ones grow as usual
  // (reserving for them up front only moved the cost into page faults).
  Lexer(std::string_view text, std::size_t from, std::vector<Lexeme>& out)
      : text_(text), pos_(from), tokens_(out) {
    tokens_.clear();
    tokens_.reserve(std::min<std::size_t>((text.size() - from) / 2 + 2, 128));
  }

  std::expected<void, ParseError> run() {
    while (true) {
      skip_white_space();
      if (pos_ >= text_.size()) return {};
      if (auto r = next(); !r) return r;
    }
  }

 private:
  // Open "(" and "{" lexemes by index, for the argument-count hints; deeper
  // levels go untracked and keep the default hint.
  static constexpr std::size_t kTracked = 64;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Lexeme>& tokens_;
  std::array<std::size_t, kTracked> open_{};
  std::size_t open_depth_ = 0;

  void skip_white_space() {
    while (pos_ < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[pos_]);
      if (b < 0x80) {
        if (b != ' ' && (b < 0x09 || b > 0x0D)) return;
        ++pos_;
        continue;
      }
      const Decoded d = decode_utf8(text_, pos_);
      if (!is_white_space(d.cp)) return;
      pos_ += d.len;
    }
  }

  Lexeme& push(TokenKind kind, std::size_t start, std::size_t end) {
    Lexeme& t = tokens_.emplace_back();
    t.kind = kind;
    t.start = start;
    t.end = end;
    return t;
  }

  bool ident_start_at(std::size_t p) const {
    if (p >= text_.size()) return false;
    const auto b = static_cast<unsigned char>(text_[p]);
    if (b < 0x80) return is_ident_start(b);
    return is_ident_start(decode_utf8(text_, p).cp);
  }

  std::size_t scan_ident(std::size_t p) const {
    p += decode_utf8(text_, p).len;
    while (p < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[p]);
      if (b < 0x80) {
        if (!kIdentContinue[b]) break;
        ++p;
        continue;
      }
      const Decoded d = decode_utf8(text_, p);
      if (!is_ident_continue(d.cp)) break;
      p += d.len;
    }
    return p;
  }

  void open(TokenKind kind) {
    if (open_depth_ < kTracked) open_[open_depth_] = tokens_.size();
    ++open_depth_;
    push(kind, pos_, pos_ + 1).aux = 1;
    pos_ += 1;
  }

  void close(TokenKind kind) {
    if (open_depth_ > 0) --open_depth_;
    push(kind, pos_, pos_ + 1);
    pos_ += 1;
  }

  void comma() {
    if (open_depth_ > 0 && open_depth_ <= kTracked) {
      Lexeme& o = tokens_[open_[open_depth_ - 1]];
      if (o.kind == TokenKind::LParen) ++o.aux;
    }
    push(TokenKind::Comma, pos_, pos_ + 1);
    pos_ += 1;
  }

  std::expected<void, ParseError> next() {
    const std::size_t start = pos_;
    const char c = text_[pos_];
    switch (c) {
      case '!': return single(TokenKind::Bang);
      case '$': return single(TokenKind::Dollar);
      case '%': return single(TokenKind::PercentSign);
      case '&': return single(TokenKind::Amp);
      case '(': open(TokenKind::LParen); return {};
      case ')': close(TokenKind::RParen); return {};
      case '*': return single(TokenKind::Star);
      case '+': return single(TokenKind::PlusSign);
      case ',': comma(); return {};
      case '-': return single(TokenKind::MinusSign);
      case '/': return single(TokenKind::Slash);
      case ':': return single(TokenKind::Colon);
      case ';': return single(TokenKind::Semicolon);
      case '=': return single(TokenKind::Equals);
      case '@': return single(TokenKind::At);
      case '^': return single(TokenKind::Caret);
      case '{': open(TokenKind::LBrace); return {};
      case '}': close(TokenKind::RBrace); return {};
      case '<':
        if (start + 1 < text_.size() && text_[start + 1] == '=') return pair(TokenKind::LessEq);
        if (start + 1 < text_.size() && text_[start + 1] == '>') return pair(TokenKind::NotEquals);
        return single(TokenKind::Less);
      case '>':
        if (start + 1 < text_.size() && text_[start + 1] == '=') return pair(TokenKind::GreaterEq);
        return single(TokenKind::Greater);
      case '"': return string_literal();
      case '\'': return quoted_sheet();
      case '#': return hash();
      case '[':
        if (const auto end = other_workbook_sheet_end(start)) {
          push(TokenKind::SheetPrefix, start, *end);
          pos_ = *end;
          return {};
        }
        return structured(start, start);
      default: break;
    }
    if (is_digit(c) || (c == '.' && start + 1 < text_.size() && is_digit(text_[start + 1])))
      return number();
    if (ident_start_at(start)) return identifier();
    const Decoded d = decode_utf8(text_, start);
    std::string shown = d.cp == 0xFFFD && d.len == 1 ? std::string("\xEF\xBF\xBD")
                                                     : std::string(text_.substr(start, d.len));
    return std::unexpected(error_at(fmt::format("unexpected character `{}`", shown), start));
  }

  std::expected<void, ParseError> single(TokenKind kind) {
    push(kind, pos_, pos_ + 1);
    pos_ += 1;
    return {};
  }

  std::expected<void, ParseError> pair(TokenKind kind) {
    push(kind, pos_, pos_ + 2);
    pos_ += 2;
    return {};
  }

  std::expected<void, ParseError> number() {
    const std::size_t start = pos_;
    std::size_t p = pos_;
    while (p < text_.size() && is_digit(text_[p])) ++p;
    const std::size_t int_end = p;
    if (p < text_.size() && text_[p] == '.') {
      ++p;
      while (p < text_.size() && is_digit(text_[p])) ++p;
    }
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      std::size_t q = p + 1;
      if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
      if (q < text_.size() && is_digit(text_[q])) {
        while (q < text_.size() && is_digit(text_[q])) ++q;
        p = q;
      }
    }
    const std::string_view taken = text_.substr(start, p - start);
    double value = 0;
    // Plain integers of up to 15 digits, by far the most common numbers, are
    // exact in a double and need no general conversion.
    if (p == int_end && taken.size() <= 15) {
      std::uint64_t n = 0;
      for (char d : taken) n = n * 10 + static_cast<std::uint64_t>(d - '0');
      push(TokenKind::NumberLit, start, p).number = static_cast<double>(n);
      pos_ = p;
      return {};
    }
    // "1." and "1.e5" are numbers here but not to from_chars: the bare point
    // is dropped, in a copy only when there is one.
    std::string_view converted = taken;
    std::string edited;
    const std::size_t point = taken.find('.');
    if (point != std::string_view::npos &&
        (point + 1 == taken.size() || taken[point + 1] == 'e' || taken[point + 1] == 'E')) {
      edited.assign(taken);
      edited.erase(point, 1);
      converted = edited;
    }

    const char* first = converted.data();
    const char* last = first + converted.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
      if (overflows(converted))
        return std::unexpected(error_at(fmt::format("number out of range `{}`", taken), start));
      value = 0;  // the nearest double to a vanishing magnitude
    } else if (ec != std::errc() || ptr != last) {
      return std::unexpected(error_at(fmt::format("invalid number `{}`", taken), start));
    }
    if (!std::isfinite(value))
      return std::unexpected(error_at(fmt::format("number out of range `{}`", taken), start));
    push(TokenKind::NumberLit, start, p).number = value;
    pos_ = p;
    return {};
  }

  // Finds the end of a run closed by `quote`, a doubled quote standing for
  // one: the offset just past the closing quote, or none at the end of the
  // text. `escaped` tells whether a doubled quote was met.
  std::optional<std::size_t> quoted(char quote, bool& escaped) const {
    std::size_t p = pos_ + 1;
    while (p < text_.size()) {
      const std::size_t next = text_.find(quote, p);
      if (next == std::string_view::npos) return std::nullopt;
      if (next + 1 < text_.size() && text_[next + 1] == quote) {
        escaped = true;
        p = next + 2;
        continue;
      }
      return next + 1;
    }
    return std::nullopt;
  }

  std::expected<void, ParseError> string_literal() {
    bool escaped = false;
    const auto end = quoted('"', escaped);
    if (!end) return std::unexpected(error_at("unterminated string literal", pos_));
    push(TokenKind::StringLit, pos_, *end).escaped = escaped;
    pos_ = *end;
    return {};
  }

  std::expected<void, ParseError> quoted_sheet() {
    bool escaped = false;
    const auto end = quoted('\'', escaped);
    if (!end) return std::unexpected(error_at("unterminated quoted sheet name", pos_));
    // '' is the sheet named by the empty text: sheets may carry that name,
    // and the printer writes references to them this way.
    if (*end >= text_.size() || text_[*end] != '!')
      return std::unexpected(error_at("expected `!` after quoted sheet name", *end));
    Lexeme& t = push(TokenKind::SheetPrefix, pos_, *end);
    t.escaped = escaped;
    t.quoted = true;
    pos_ = *end;
    return {};
  }

  // "[2]Codelist!", "[1]Jan:Mar!", "[1]!": a sheet (or span, or the
  // workbook) of another workbook written as files write it, unquoted, read
  // as its quoted form; the end of the prefix (at its "!"), none for
  // anything else.
  std::optional<std::size_t> other_workbook_sheet_end(std::size_t start) const {
    std::size_t p = start + 1;
    while (p < text_.size() && is_digit(text_[p])) ++p;
    if (p == start + 1 || p >= text_.size() || text_[p] != ']') return std::nullopt;
    ++p;
    if (p < text_.size() && text_[p] == '!') return p;
    if (!ident_start_at(p)) return std::nullopt;
    std::size_t end = scan_ident(p);
    if (end < text_.size() && text_[end] == ':' && ident_start_at(end + 1)) end = scan_ident(end + 1);
    if (end >= text_.size() || text_[end] != '!') return std::nullopt;
    return end;
  }

  std::expected<void, ParseError> hash() {
    for (int i = 0; i < kErrorKindCount; ++i) {
      const auto kind = static_cast<ErrorKind>(i);
      const std::string_view literal = error_text(kind);
      if (starts_with_ci(text_, pos_, literal)) {
        push(TokenKind::ErrorLit, pos_, pos_ + literal.size()).error = kind;
        pos_ += literal.size();
        return {};
      }
    }
    return single(TokenKind::Hash);
  }

  // A structured reference starting at `start` whose "[" is at `open`.
  std::expected<void, ParseError> structured(std::size_t start, std::size_t open) {
    const auto end = bracket_end(text_, open);
    if (!end) return std::unexpected(end.error());
    push(TokenKind::Structured, start, *end).aux = open;
    pos_ = *end;
    return {};
  }

  std::expected<void, ParseError> identifier() {
    const std::size_t start = pos_;
    const std::size_t end = scan_ident(start);
    const char after = end < text_.size() ? text_[end] : '\0';
    if (after == '!') {
      push(TokenKind::SheetPrefix, start, end);
      pos_ = end;
      return {};
    }
    if (after == '[') return structured(start, end);
    // Sheet1:Sheet3! is one 3-D prefix, but right after "!" (Sheet1!A1:B2)
    // the identifier is an ordinary cell.
    if (after == ':' && (tokens_.empty() || tokens_.back().kind != TokenKind::Bang) &&
        ident_start_at(end + 1)) {
      const std::size_t second_end = scan_ident(end + 1);
      if (second_end < text_.size() && text_[second_end] == '!') {
        push(TokenKind::SheetPrefix, start, second_end);
        pos_ = second_end;
        return {};
      }
    }
    push(TokenKind::Ident, start, end);
    pos_ = end;
    return {};
  }
};

}  // namespace

std::string unescape(std::string_view raw, char quote) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    out.push_back(raw[i]);
    if (raw[i] == quote) ++i;  // the second of a doubled pair
  }
  return out;
}

std::expected<void, ParseError> lex(std::string_view text, std::size_t from,
                                    std::vector<Lexeme>& out) {
  return Lexer(text, from, out).run();
}

std::expected<std::vector<Token>, ParseError> tokenize(std::string_view text) {
  std::vector<Lexeme> lexemes;
  if (auto r = lex(text, 0, lexemes); !r) return std::unexpected(std::move(r.error()));
  std::vector<Token> tokens(lexemes.size());
  for (std::size_t i = 0; i < lexemes.size(); ++i) {
    const Lexeme& l = lexemes[i];
    Token& t = tokens[i];
    t.kind = l.kind;
    t.start = l.start;
    t.end = l.end;
    switch (l.kind) {
      case TokenKind::NumberLit:
        t.number = l.number;
        break;
      case TokenKind::ErrorLit:
        t.error = l.error;
        break;
      case TokenKind::StringLit:
      case TokenKind::Ident:
      case TokenKind::SheetPrefix:
        t.text = payload(text, l);
        break;
      case TokenKind::Structured:
        t.text.assign(raw_payload(text, l));
        if (l.aux != l.start) t.table.emplace(table_of(text, l));
        break;
      default:
        break;
    }
  }
  return tokens;
}

std::expected<std::size_t, ParseError> bracket_end(std::string_view text, std::size_t start) {
  std::size_t depth = 0;
  for (std::size_t p = start; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '\'') {
      if (p + 1 >= text.size()) break;
      ++p;  // the escaped character never counts as a bracket
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth == 1) return p + 1;
      if (depth > 0) --depth;
    }
  }
  return std::unexpected(ParseError{"unterminated structured reference", start});
}

}  // namespace lexer
}  // namespace engine_formula
