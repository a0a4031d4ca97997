// The formula lexer: formula text (without its leading "=") to a flat list of
// tokens, each with the byte range it came from. It decides every question of
// characters; what an identifier means is left to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/parse_error.h"
#include "engine_formula/value/error_kind.h"

namespace engine_formula {

// The order is fixed: the parser dispatches on it. Kinds 0-4 and 29 carry a
// payload in Token.
enum class TokenKind : std::uint8_t {
  NumberLit = 0,    // Token::number
  StringLit = 1,    // Token::text: quotes removed, doubled quotes undone
  Ident = 2,        // Token::text as written
  ErrorLit = 3,     // Token::error
  SheetPrefix = 4,  // Token::text: the sheet name, or "First:Last" of a 3-D span
  Bang = 5,
  Colon = 6,
  Comma = 7,
  Semicolon = 8,
  LParen = 9,
  RParen = 10,
  LBrace = 11,
  RBrace = 12,
  Dollar = 13,
  PlusSign = 14,
  MinusSign = 15,
  Star = 16,
  Slash = 17,
  Caret = 18,
  Amp = 19,
  Equals = 20,
  NotEquals = 21,
  Less = 22,
  LessEq = 23,
  Greater = 24,
  GreaterEq = 25,
  PercentSign = 26,
  At = 27,
  Hash = 28,         // "#" that does not start an error literal
  Structured = 29,   // Token::table (optional) and Token::text: bracket text, brackets included
};

inline constexpr int kTokenKindCount = 30;

// One token. `start`..`end` (end exclusive) are byte offsets into the lexed
// text covering exactly the token's characters (quotes and brackets
// included, whitespace never).
struct Token {
  TokenKind kind = TokenKind::Bang;
  std::size_t start = 0;
  std::size_t end = 0;
  double number = 0;                   // NumberLit
  std::string text;                    // StringLit, Ident, SheetPrefix, Structured
  ErrorKind error = ErrorKind::Null;   // ErrorLit
  std::optional<std::string> table;    // Structured: the table name before "[", if any

  // Kind and payload (numbers by ==, texts byte for byte); spans ignored.
  bool same_kind(const Token& other) const noexcept;

  // Kind, payload and span.
  bool operator==(const Token& other) const noexcept {
    return same_kind(other) && start == other.start && end == other.end;
  }
};

// The fixed source text of a payload-free kind ("!", "<>", "#"); empty for
// kinds with a payload.
std::string_view token_kind_text(TokenKind kind) noexcept;

namespace lexer {

// The tokens of `text` in order, or the first error (positions are byte
// offsets into `text`). Empty or all-white-space text gives no tokens.
[[nodiscard]] std::expected<std::vector<Token>, ParseError> tokenize(std::string_view text);

// The offset just past the "]" closing the "[" at `start` (nested brackets
// counted, an apostrophe escapes the next character), or "unterminated
// structured reference" at `start`.
[[nodiscard]] std::expected<std::size_t, ParseError> bracket_end(std::string_view text,
                                                                 std::size_t start);

// Character classes shared with the R1C1 reader. A decoded character is a
// code point with the byte length it took; invalid UTF-8 decodes as U+FFFD
// of length 1.
struct Decoded {
  char32_t cp = 0;
  std::size_t len = 0;
};
Decoded decode_utf8(std::string_view text, std::size_t pos) noexcept;

// Unicode White_Space.
bool is_white_space(char32_t c) noexcept;
// ASCII letter, "_", backslash, or a non-ASCII Alphabetic character.
bool is_ident_start(char32_t c) noexcept;
// ASCII letter or digit, ".", "?", backslash, "_", or non-ASCII Alphabetic
// or Numeric.
bool is_ident_continue(char32_t c) noexcept;
// Unicode Alphabetic or Numeric (any script).
bool is_alphanumeric(char32_t c) noexcept;

}  // namespace lexer
}  // namespace engine_formula
