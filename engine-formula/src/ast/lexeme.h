// The lexer's working form of a token, shared by the lexer and the parser: a
// kind and a span into the text, with no owned strings, so that lexing a
// formula allocates nothing per token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/lexer.h"

namespace engine_formula::lexer {

struct Lexeme {
  TokenKind kind = TokenKind::Bang;
  ErrorKind error = ErrorKind::Null;  // ErrorLit
  // StringLit and quoted SheetPrefix: the text between the quotes holds a
  // doubled quote, so the payload needs unescaping.
  bool escaped = false;
  bool quoted = false;  // SheetPrefix written between apostrophes
  // Structured: offset of the "[" (equal to start when there is no table).
  // LParen: how many arguments a call opened here would have if every comma
  // at its level separated two (a reservation hint, never trusted).
  std::size_t aux = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  double number = 0;  // NumberLit
};

// Appends the lexemes of text[from..] to `out` (cleared first); positions are
// offsets into the whole of `text`. Errors are those of tokenize.
[[nodiscard]] std::expected<void, ParseError> lex(std::string_view text, std::size_t from,
                                                  std::vector<Lexeme>& out);

// The payload text of an Ident, unquoted SheetPrefix or Structured (bracket
// part) lexeme as a view of `text`; for StringLit and quoted SheetPrefix the
// text between the quotes, still escaped when `escaped` is set.
inline std::string_view raw_payload(std::string_view text, const Lexeme& l) noexcept {
  switch (l.kind) {
    case TokenKind::StringLit:
      return text.substr(l.start + 1, l.end - l.start - 2);
    case TokenKind::SheetPrefix:
      return l.quoted ? text.substr(l.start + 1, l.end - l.start - 2)
                      : text.substr(l.start, l.end - l.start);
    case TokenKind::Structured:
      return text.substr(l.aux, l.end - l.aux);
    default:
      return text.substr(l.start, l.end - l.start);
  }
}

// `raw` with every doubled `quote` made single.
std::string unescape(std::string_view raw, char quote);

// The payload as an owned string (quotes undone).
inline std::string payload(std::string_view text, const Lexeme& l) {
  const std::string_view raw = raw_payload(text, l);
  if (!l.escaped) return std::string(raw);
  return unescape(raw, l.kind == TokenKind::StringLit ? '"' : '\'');
}

// The table name before the "[" of a Structured lexeme; empty when none.
inline std::string_view table_of(std::string_view text, const Lexeme& l) noexcept {
  return text.substr(l.start, l.aux - l.start);
}

}  // namespace engine_formula::lexer
