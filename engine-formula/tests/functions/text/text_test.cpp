// The text functions' exhaustive and randomised checks: CHAR and CODE over
// every code, UNICHAR and UNICODE over every scalar value, SEARCH's
// segment matcher against the literal backtracking reading, and the length
// bounds of the texts formulas build.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine_formula/value/utf8.h"
#include "eval/fixture.h"
#include "functions/text/text.h"

namespace engine_formula {
namespace {

namespace text = functions::text;

class TextFunctions : public ::testing::Test {
 protected:
  TextFunctions()
      : registry_(FunctionRegistry::with_builtins()),
        ctx_{provider_, registry_, testing::fixed_clock, {}},
        call_(ctx_) {}

  Value call(Value (*fn)(Args, const CallContext&), Expr arg) {
    arg_[0] = std::move(arg);
    return fn(arg_, call_);
  }
  Value eval(std::string_view formula) {
    auto e = parser::parse(formula);
    return e ? eval::evaluate_formula(*e, ctx_) : Value::from_error(ErrorKind::Name);
  }

  testing::MapProvider provider_;
  FunctionRegistry registry_;
  EvalContext ctx_;
  CallContext call_;
  std::vector<Expr> arg_ = std::vector<Expr>(1);
};

// The Windows-1252 characters of the bytes 128 to 159, written out here
// independently of the implementation's table.
char32_t cp1252(unsigned byte) {
  static const char32_t high[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return byte >= 128 && byte < 160 ? high[byte - 128] : byte;
}

TEST_F(TextFunctions, CharAndCodeInvertEachOtherOnEveryCode) {
  for (unsigned code = 1; code <= 255; ++code) {
    const Value ch = call(text::char_, Expr::number(code));
    ASSERT_TRUE(ch.is_text()) << code;
    std::string expected;
    value::utf8::append(expected, cp1252(code));
    EXPECT_EQ(*ch.if_text(), expected) << code;
    EXPECT_EQ(call(text::code, Expr::text(*ch.if_text())), Value::number(code)) << code;
  }
  EXPECT_EQ(call(text::char_, Expr::number(0)), Value::from_error(ErrorKind::Value));
  EXPECT_EQ(call(text::char_, Expr::number(256)), Value::from_error(ErrorKind::Value));
}

TEST_F(TextFunctions, CodeGivesQuestionMarkForCharactersWithoutAByte) {
  // Every character from U+0080 to U+FFFF: its own code below 128 and from
  // 160 to 255, the byte of a code-page character, else 63.
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s;
    value::utf8::append(s, c);
    double expected = 63;
    if (c >= 0xA0 && c <= 0xFF) expected = c;
    for (unsigned b = 128; b < 160; ++b) {
      if (cp1252(b) == c) expected = b;
    }
    ASSERT_EQ(call(text::code, Expr::text(s)), Value::number(expected)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST_F(TextFunctions, UnicharAndUnicodeInvertEachOtherOnEveryScalarValue) {
  // Plain comparisons in the loop; an assertion per code point would cost
  // more than the functions.
  std::vector<unsigned> wrong;
  std::string expected;
  for (char32_t c = 1; c <= 0x10FFFF && wrong.size() < 10; ++c) {
    const Value ch = call(text::unichar, Expr::number(c));
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (ch != Value::from_error(ErrorKind::Value)) wrong.push_back(c);
      continue;
    }
    expected.clear();
    value::utf8::append(expected, c);
    const std::string* got = ch.if_text();
    if (!got || *got != expected) wrong.push_back(c);
    const Value back = call(text::unicode, Expr::text(expected));
    const double* code = back.if_number();
    if (!code || *code != static_cast<double>(c)) wrong.push_back(c);
  }
  EXPECT_TRUE(wrong.empty()) << "first wrong code point " << (wrong.empty() ? 0 : wrong[0]);
  EXPECT_EQ(call(text::unichar, Expr::number(0)), Value::from_error(ErrorKind::Value));
  EXPECT_EQ(call(text::unichar, Expr::number(0x110000)), Value::from_error(ErrorKind::Value));
}

// The first start at or after `from` where the literal reading matches.
std::optional<std::size_t> literal_first(const std::vector<text::search_::Token>& pattern,
                                         const std::vector<char32_t>& chars, std::size_t from) {
  for (std::size_t p = from; p <= chars.size(); ++p) {
    if (text::search_::matches_prefix(pattern, std::span(chars).subspan(p))) return p;
  }
  return std::nullopt;
}

TEST(SearchPattern, SegmentMatcherAgreesWithTheLiteralReading) {
  std::mt19937 rng(12345);
  const char pattern_chars[] = {'a', 'b', 'A', '*', '?', '~'};
  const char text_chars[] = {'a', 'b', 'B', '*', '?', '~'};
  for (int round = 0; round < 20000; ++round) {
    std::string pat, txt;
    const int pn = static_cast<int>(rng() % 7);
    const int tn = static_cast<int>(rng() % 9);
    for (int i = 0; i < pn; ++i) pat.push_back(pattern_chars[rng() % 6]);
    for (int i = 0; i < tn; ++i) txt.push_back(text_chars[rng() % 6]);
    const auto pattern = text::search_::compile(pat);
    std::vector<char32_t> chars = text::code_points(txt);
    for (char32_t& c : chars) c = text::search_::fold(c);
    const std::size_t from = rng() % (chars.size() + 1);
    ASSERT_EQ(text::search_::first_match(pattern, chars, from), literal_first(pattern, chars, from))
        << "pattern " << pat << " text " << txt << " from " << from;
  }
}

TEST(SearchPattern, ManyAnyRunsStayCheap) {
  // Exponential for backtracking: 40 any-runs before a letter the text lacks.
  std::string pat;
  for (int i = 0; i < 40; ++i) pat += "a*";
  pat += "b";
  const auto pattern = text::search_::compile(pat);
  const std::vector<char32_t> chars(20000, U'A');
  EXPECT_EQ(text::search_::first_match(pattern, chars, 0), std::nullopt);
}

TEST(SearchPattern, FoldTakesTheFirstCharacterOfTheFullUpperCase) {
  EXPECT_EQ(text::search_::fold(U'a'), U'A');
  EXPECT_EQ(text::search_::fold(U'ß'), U'S');
  EXPECT_EQ(text::search_::fold(U'é'), U'É');
  EXPECT_EQ(text::search_::fold(U'\u0149'), U'\u02BC');  // ŉ: ʼN
  EXPECT_EQ(text::search_::fold(U'1'), U'1');
}

TEST_F(TextFunctions, BuiltTextsStopAtTheBound) {
  struct Case {
    const char* formula;
    Value expected;
  };
  const Case cases[] = {
      {"=LEN(REPT(\"ab\",16383))", Value::number(32766)},
      {"=REPT(\"ab\",16384)", Value::from_error(ErrorKind::Value)},
      {"=REPT(\"ab\",1E300)", Value::from_error(ErrorKind::Value)},
      {"=LEN(CONCAT(REPT(\"a\",32766),\"b\"))", Value::number(32767)},
      {"=CONCAT(REPT(\"a\",32766),\"bc\")", Value::from_error(ErrorKind::Value)},
      {"=CONCATENATE(REPT(\"a\",20000),REPT(\"a\",20000))", Value::from_error(ErrorKind::Value)},
      {"=TEXTJOIN(REPT(\",\",30000),FALSE,1,2,3)", Value::from_error(ErrorKind::Value)},
      {"=SUBSTITUTE(REPT(\"a\",30000),\"a\",\"aa\")", Value::from_error(ErrorKind::Value)},
      {"=LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",\"aa\",7))", Value::number(30001)},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(TextFunctions, JoiningSparseWholeColumnsReadsOnlyStoredCells) {
  provider_.set(0, 0, Value::from_text("top"));
  provider_.set(1'048'575, 0, Value::from_text("bottom"));
  EXPECT_EQ(eval("=CONCAT(A:A)"), Value::from_text("topbottom"));
  EXPECT_EQ(eval("=TEXTJOIN(\"-\",TRUE,A:A)"), Value::from_text("top-bottom"));
  EXPECT_EQ(eval("=TEXTJOIN(\"\",FALSE,A:A)"), Value::from_text("topbottom"));
  // Kept empty cells put a delimiter each: far past the bound.
  EXPECT_EQ(eval("=TEXTJOIN(\",\",FALSE,A:A)"), Value::from_error(ErrorKind::Value));
}

}  // namespace
}  // namespace engine_formula
