// Token tables of the formula lexer: kinds, payloads, spans and the error
// messages with their byte positions.
#include "engine_formula/ast/lexer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace engine_formula {
namespace {

// A compact spelling of one token: kind name, payload, span.
std::string describe(const Token& t) {
  // Indexed by the numeric value of TokenKind, so the names must follow the order of that enum; a
  // kind added in the middle shifts every later name.
  static constexpr const char* kNames[] = {
      "Num",   "Str",  "Ident", "Err",  "Sheet", "Bang", "Colon", "Comma", "Semi", "LParen",
      "RParen", "LBrace", "RBrace", "Dollar", "Plus", "Minus", "Star", "Slash", "Caret", "Amp",
      "Eq",    "Ne",   "Lt",    "Le",   "Gt",    "Ge",   "Pct",   "At",    "Hash", "Struct"};
  std::string out = kNames[static_cast<int>(t.kind)];
  switch (t.kind) {
    case TokenKind::NumberLit: {
      char buf[64];
      // Fixed format keeps exponents out of the expected strings: the token for "1.e5" reads
      // Num(100000).
      auto r = std::to_chars(buf, buf + sizeof buf, t.number, std::chars_format::fixed);
      out += "(" + std::string(buf, r.ptr) + ")";
      break;
    }
    case TokenKind::StringLit:
    case TokenKind::Ident:
    case TokenKind::SheetPrefix:
      out += "(" + t.text + ")";
      break;
    case TokenKind::ErrorLit:
      out += "(" + std::string(error_text(t.error)) + ")";
      break;
    case TokenKind::Structured:
      // A reference without a table shows "-" in its place, which sets an absent table apart from
      // one with an empty name.
      out += "(" + (t.table ? *t.table : std::string("-")) + "|" + t.text + ")";
      break;
    default:
      break;
  }
  // Spans are byte offsets with the end excluded, so "A1" at the start is @0-2.
  return out + "@" + std::to_string(t.start) + "-" + std::to_string(t.end);
}

// Success and failure both become one string, so a single table form serves either outcome; an
// empty result means no tokens.
std::string lex(std::string_view text) {
  auto r = lexer::tokenize(text);
  if (!r) return "ERROR " + r.error().to_string();
  std::string out;
  for (const Token& t : *r) {
    if (!out.empty()) out += " ";
    out += describe(t);
  }
  return out;
}

// Here tokens holds either the joined descriptions or the full "ERROR ..." message.
struct Case {
  const char* text;
  const char* tokens;
};

TEST(Lexer, TokenTable) {
  // Payloads are decoded but spans cover the raw bytes: the doubled quote in the first string
  // literal counts twice in @0-8. In the row with wide spaces, U+00A0 takes two bytes and U+3000
  // three, which puts the plus at 3 and the 2 at 7. That literal is split before the 2 because a
  // hex escape would otherwise swallow the digit. An "e" without exponent digits is left to become
  // an identifier, and a space before the colon keeps Sheet1 out of the sheet prefix.
  const Case cases[] = {
      {"", ""},
      {"   \t\n", ""},
      {"A1 B1", "Ident(A1)@0-2 Ident(B1)@3-5"},
      {"A1B1", "Ident(A1B1)@0-4"},
      {"\"ab\"\"cd\"", "Str(ab\"cd)@0-8"},
      {"\"\"", "Str()@0-2"},
      {"\"a\nb\"", "Str(a\nb)@0-5"},
      {"'It''s'!A1", "Sheet(It's)@0-7 Bang@7-8 Ident(A1)@8-10"},
      {"'Q1:Q4'!A1", "Sheet(Q1:Q4)@0-7 Bang@7-8 Ident(A1)@8-10"},
      {"''!A1", "Sheet()@0-2 Bang@2-3 Ident(A1)@3-5"},
      {"Sheet1!A1", "Sheet(Sheet1)@0-6 Bang@6-7 Ident(A1)@7-9"},
      {"Sheet1:Sheet3!A1", "Sheet(Sheet1:Sheet3)@0-13 Bang@13-14 Ident(A1)@14-16"},
      {"Sheet1 :Sheet3!A1", "Ident(Sheet1)@0-6 Colon@7-8 Sheet(Sheet3)@8-14 Bang@14-15 Ident(A1)@15-17"},
      {"Sheet1!A1:B2", "Sheet(Sheet1)@0-6 Bang@6-7 Ident(A1)@7-9 Colon@9-10 Ident(B2)@10-12"},
      {"Sheet1!A1:Sheet1!B2",
       "Sheet(Sheet1)@0-6 Bang@6-7 Ident(A1)@7-9 Colon@9-10 Sheet(Sheet1)@10-16 Bang@16-17 Ident(B2)@17-19"},
      {"A1:Sheet2!B2", "Sheet(A1:Sheet2)@0-9 Bang@9-10 Ident(B2)@10-12"},
      {"A1:B2", "Ident(A1)@0-2 Colon@2-3 Ident(B2)@3-5"},
      {"A1:$B$2", "Ident(A1)@0-2 Colon@2-3 Dollar@3-4 Ident(B)@4-5 Dollar@5-6 Num(2)@6-7"},
      {"$A$1", "Dollar@0-1 Ident(A)@1-2 Dollar@2-3 Num(1)@3-4"},
      {"#DIV/0!", "Err(#DIV/0!)@0-7"},
      {"#n/a", "Err(#N/A)@0-4"},
      {"#VALUE", "Hash@0-1 Ident(VALUE)@1-6"},
      {"#REF!A1", "Err(#REF!)@0-5 Ident(A1)@5-7"},
      {"A1#", "Ident(A1)@0-2 Hash@2-3"},
      {"1.e5", "Num(100000)@0-4"},
      {"5.", "Num(5)@0-2"},
      {".5", "Num(0.5)@0-2"},
      {"1e", "Num(1)@0-1 Ident(e)@1-2"},
      {"1E+", "Num(1)@0-1 Ident(E)@1-2 Plus@2-3"},
      {"2.5E-3", "Num(0.0025)@0-6"},
      {"1.5.3", "Num(1.5)@0-3 Num(0.3)@3-5"},
      {"1A", "Num(1)@0-1 Ident(A)@1-2"},
      {"-5", "Minus@0-1 Num(5)@1-2"},
      {"1e-400", "Num(0)@0-6"},
      {"Table1[[#Headers],[Col]]", "Struct(Table1|[[#Headers],[Col]])@0-24"},
      {"[@Col]", "Struct(-|[@Col])@0-6"},
      {"T[a']b]+1", "Struct(T|[a']b])@0-7 Plus@7-8 Num(1)@8-9"},
      {"<><=>=<>=", "Ne@0-2 Le@2-4 Ge@4-6 Ne@6-8 Eq@8-9"},
      {"=<", "Eq@0-1 Lt@1-2"},
      {"1\xC2\xA0+\xE3\x80\x80" "2", "Num(1)@0-1 Plus@3-4 Num(2)@7-8"},
      {"R\xC3\xA9sum\xC3\xA9+1", "Ident(R\xC3\xA9sum\xC3\xA9)@0-8 Plus@8-9 Num(1)@9-10"},
      {"_xlfn.XLOOKUP(x?,\\p)",
       "Ident(_xlfn.XLOOKUP)@0-13 LParen@13-14 Ident(x?)@14-16 Comma@16-17 Ident(\\p)@17-19 RParen@19-20"},
      {"{1,2;3}%@^&*/",
       "LBrace@0-1 Num(1)@1-2 Comma@2-3 Num(2)@3-4 Semi@4-5 Num(3)@5-6 RBrace@6-7 Pct@7-8 At@8-9 "
       "Caret@9-10 Amp@10-11 Star@11-12 Slash@12-13"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed text tells which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << "text: " << c.text;
}

TEST(Lexer, ErrorsWithPositions) {
  // Positions are byte offsets too: the euro sign after a two-byte letter and a plus is at 3. An
  // unterminated reference is reported at its opening bracket, a missing "!" just after the
  // closing quote. Bytes that are not valid UTF-8 appear in the message as U+FFFD. The "A." row
  // succeeds on purpose, as a contrast to the lone "." that follows.
  const Case cases[] = {
      {"\"abc", "ERROR unterminated string literal at position 0"},
      {"1+'abc", "ERROR unterminated quoted sheet name at position 2"},
      {"''A1", "ERROR expected `!` after quoted sheet name at position 2"},
      {"'Data' A1", "ERROR expected `!` after quoted sheet name at position 6"},
      {"'Data'", "ERROR expected `!` after quoted sheet name at position 6"},
      {"1e400", "ERROR number out of range `1e400` at position 0"},
      {"2*1.5E+999", "ERROR number out of range `1.5E+999` at position 2"},
      {"T[Col", "ERROR unterminated structured reference at position 1"},
      {"[a'", "ERROR unterminated structured reference at position 0"},
      {"a]", "ERROR unexpected character `]` at position 1"},
      {"1~2", "ERROR unexpected character `~` at position 1"},
      {"?", "ERROR unexpected character `?` at position 0"},
      {"A.", "Ident(A.)@0-2"},
      {".", "ERROR unexpected character `.` at position 0"},
      {"\xC3\xA9+\xE2\x82\xAC", "ERROR unexpected character `\xE2\x82\xAC` at position 3"},
      {"1+\xFF", "ERROR unexpected character `\xEF\xBF\xBD` at position 2"},
      {"1+\xC3", "ERROR unexpected character `\xEF\xBF\xBD` at position 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << "text: " << c.text;
}

TEST(Lexer, BracketEnd) {
  // The result is the index just past the matching bracket: the outer one opens at 1 and closes at
  // 9, giving 10.
  EXPECT_EQ(*lexer::bracket_end("T[[a],[b]]x", 1), 10u);
  // The apostrophe escapes the second "[", so the nesting stays at one level and the "]" at 3
  // closes it.
  EXPECT_EQ(*lexer::bracket_end("['[]", 0), 4u);
  // Two apostrophes are one escaped apostrophe, so the "]" at 4 is not escaped and ends the
  // reference early.
  EXPECT_EQ(*lexer::bracket_end("[a'']b]", 0), 5u);
  auto unterminated = lexer::bracket_end("x[[a]", 1);
  // ASSERT rather than EXPECT, as error() must not be called on a result that holds a value.
  ASSERT_FALSE(unterminated);
  EXPECT_EQ(unterminated.error(), (ParseError{"unterminated structured reference", 1}));
}

TEST(Lexer, SameKindComparesPayloadNotSpan) {
  auto a = lexer::tokenize("1 x");
  auto b = lexer::tokenize("  1  x");
  ASSERT_TRUE(a && b);
  // The number token spans 0-1 in one text and 2-3 in the other, so same_kind holds while == does
  // not.
  EXPECT_TRUE((*a)[0].same_kind((*b)[0]));
  EXPECT_FALSE((*a)[0] == (*b)[0]);
  EXPECT_FALSE((*a)[0].same_kind((*a)[1]));
  EXPECT_EQ(token_kind_text(TokenKind::GreaterEq), ">=");
}

TEST(Lexer, LongInputIsLinearAndExact) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "1+";
  text += "1";
  auto r = lexer::tokenize(text);
  ASSERT_TRUE(r);
  // 100000 pairs of "1" and "+" plus the final "1" make 200001 tokens of one byte each.
  EXPECT_EQ(r->size(), 200001u);
  EXPECT_EQ(r->back().end, text.size());
}

}  // namespace
}  // namespace engine_formula
