// Character classes of formula text: UTF-8 decoding, white space and the
// identifier characters, shared by the lexer, the name rules and R1C1.
#include "engine_formula/ast/lexer.h"

#include <unicode/uchar.h>

#include "engine_formula/value/utf8.h"

namespace engine_formula::lexer {

// Decoding yields a code point with its byte length, by which the caller advances, and the class
// tests then judge the code point alone. Letter and digit tests settle ASCII by comparison and ask
// ICU only from 0x80 up. Starting an identifier is stricter than continuing one: digits, "." and
// "?" may follow but not lead.
Decoded decode_utf8(std::string_view text, std::size_t pos) noexcept {
  std::size_t next = pos;
  const char32_t cp = value::utf8::next(text, next);
  return {cp, next - pos};
}

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The run ends at 0x200A, so the zero width space 0x200B is not white space.
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {
bool is_ascii_letter(char32_t c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }

bool is_unicode_alphabetic(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_unicode_numeric(char32_t c) noexcept {
  const auto type = u_charType(static_cast<UChar32>(c));
  // Wider than decimal digits: a superscript two is U_OTHER_NUMBER, so it may continue an
  // identifier but not start one.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}
}  // namespace

bool is_alphanumeric(char32_t c) noexcept {
  if (c < 0x80) return is_ascii_letter(c) || is_ascii_digit(c);
  return is_unicode_alphabetic(c) || is_unicode_numeric(c);
}

bool is_ident_start(char32_t c) noexcept {
  if (c < 0x80) return is_ascii_letter(c) || c == '_' || c == '\\';
  return is_unicode_alphabetic(c);
}

bool is_ident_continue(char32_t c) noexcept {
  if (c < 0x80)
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '?' || c == '\\' || c == '_';
  return is_unicode_alphabetic(c) || is_unicode_numeric(c);
}

}  // namespace engine_formula::lexer
