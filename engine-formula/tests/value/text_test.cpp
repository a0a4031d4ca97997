// Text helpers: per-character full case mappings, name equality, the text
// ordering, trimming and ASCII case-insensitive equality.
#include "engine_formula/value/text.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace engine_formula::value {
namespace {

TEST(Text, FoldNameMapsEachCharacterAlone) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Sheet1", "sheet1"},
      {"\xce\xa3\xce\xa3", "\xcf\x83\xcf\x83"},              // ΣΣ: no final-sigma rule
      {"\xce\x9f\xce\xa3", "\xce\xbf\xcf\x83"},              // ΟΣ -> οσ, not ος
      {"\xc4\xb0", "i\xcc\x87"},                             // İ -> i + combining dot
      {"I", "i"},                                            // no Turkish rule
      {"\xc3\x9f", "\xc3\x9f"},                              // ß stays ß
      {"\xe2\x84\xaa", "k"},                                 // Kelvin sign
      {"\xc3\x84rger", "\xc3\xa4rger"},                      // Ärger
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},              // Deseret, outside the BMP
      {"a\xff" "B", "a\xef\xbf\xbd" "b"},                    // ill-formed byte -> U+FFFD
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold_name(c.in), c.out) << c.in;
    EXPECT_EQ(to_lower_full(c.in), c.out) << c.in;
  }
}

TEST(Text, UpperFull) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc", "ABC"},
      {"stra\xc3\x9f" "e", "STRASSE"},
      {"\xc5\x89", "\xca\xbcN"},                  // ŉ -> ʼN
      {"\xef\xac\x81", "FI"},                     // ﬁ ligature
      {"\xcf\x82", "\xce\xa3"},                   // ς -> Σ
      {"i", "I"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_upper_full(c.in), c.out) << c.in;
}

TEST(Text, NameEq) {
  struct Case {
    const char* a;
    const char* b;
    bool eq;
  } cases[] = {
      {"Sales", "SALES", true},
      {"Sales", "Sales ", false},
      {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1", true},           // ΣΑ and σα
      {"\xce\xbf\xcf\x82", "\xce\x9f\xce\xa3", false},          // ος vs ΟΣ: ς is not σ
      {"\xe2\x84\xaa" "ey", "KEY", true},                        // Kelvin sign against ASCII
      {"stra\xc3\x9f" "e", "STRASSE", false},                   // lower mapping keeps ß
      {"\xc3\x84", "\xc3\xa4", true},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(name_eq(c.a, c.b), c.eq) << c.a << " / " << c.b;
}

TEST(Text, CompareUpper) {
  auto sign = [](std::weak_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); };
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"abc", "ABC", 0},
      {"b", "A", 1},
      {"a", "ab", -1},
      {"", "", 0},
      {"", "a", -1},
      {"_", "a", 1},  // 'a' upper-cases to 'A' (0x41), below '_' (0x5F)
      {"stra\xc3\x9f" "e", "STRASSE", 0},
      {"stra\xc3\x9f", "STRAS", 1},
      {"\xc3\xa9", "z", 1},
      {"\xf0\x9f\x98\x80", "\xef\xbf\xbd", 1},  // code point order above the BMP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compare_upper(c.a, c.b)), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(sign(compare_upper(c.b, c.a)), -c.order) << c.b << " / " << c.a;
  }
}

// The streaming comparisons agree with mapping both texts in full first.
TEST(Text, StreamingComparisonsAgreeWithFullMapping) {
  const std::vector<std::string> pieces = {
      "a", "A", "s", "S", "ss", "SS", "fi", "FI", "i", "k", "K", "z", "_",
      "\xc3\x9f",          // ß
      "\xce\xa3",          // Σ
      "\xcf\x83",          // σ
      "\xcf\x82",          // ς
      "\xc4\xb0",          // İ
      "\xe2\x84\xaa",      // Kelvin sign
      "\xef\xac\x81",      // ﬁ
      "\xc3\xa9",          // é
      "\xf0\x9f\x98\x80",  // emoji
      "\xff",              // ill-formed
  };
  std::mt19937 rng(5);
  auto random_text = [&] {
    std::string t;
    const int n = static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) t += pieces[rng() % pieces.size()];
    return t;
  };
  for (int i = 0; i < 5000; ++i) {
    const std::string a = random_text();
    const std::string b = random_text();
    const int literal = to_upper_full(a).compare(to_upper_full(b));
    const auto fast = compare_upper(a, b);
    ASSERT_EQ(fast < 0, literal < 0) << a << " / " << b;
    ASSERT_EQ(fast == 0, literal == 0) << a << " / " << b;
    ASSERT_EQ(name_eq(a, b), fold_name(a) == fold_name(b)) << a << " / " << b;
  }
}

TEST(Text, Trimming) {
  struct Case {
    std::string in;
    std::string unicode;
    std::string ascii;
  } cases[] = {
      {"  a b  ", "a b", "a b"},
      {"\t\n\v\f\r a", "a", "\v\f\r a"},
      {"\xc2\xa0x\xe3\x80\x80", "x", "\xc2\xa0x\xe3\x80\x80"},  // no-break and ideographic
      {"\xe2\x80\xa8y\xc2\x85", "y", "\xe2\x80\xa8y\xc2\x85"},  // line separator, NEL
      {"\xe2\x80\x8bz", "\xe2\x80\x8bz", "\xe2\x80\x8bz"},      // zero-width space is not white space
      {" \xa0 ", "\xa0", "\xa0"},                              // a stray continuation byte stops trimming
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_unicode(c.in), c.unicode) << c.in;
    if (c.in.find('\v') == std::string::npos) {
      EXPECT_EQ(trim_ascii(c.in), c.ascii) << c.in;
    }
  }
  // Every ASCII character at both ends, trimmed as ICU's white space has it.
  for (int c = 0; c < 0x80; ++c) {
    const std::string s = std::string(1, static_cast<char>(c)) + "x" + std::string(1, static_cast<char>(c));
    EXPECT_EQ(trim_unicode(s), u_isUWhiteSpace(c) ? std::string("x") : s) << c;
  }
  EXPECT_EQ(trim_ascii("\t\n\f\r a\r"), "a");
  EXPECT_EQ(trim_ascii("\va"), "\va");
}

TEST(Text, AsciiHelpers) {
  EXPECT_TRUE(ascii_ieq("#Div/0!", "#DIV/0!"));
  EXPECT_FALSE(ascii_ieq("\xc3\xa4", "\xc3\x84"));
  EXPECT_FALSE(ascii_ieq("ab", "abc"));
  EXPECT_EQ(ascii_upper("sum\xc3\xa4x"), "SUM\xc3\xa4X");
  EXPECT_EQ(ascii_lower("LEN\xc3\x84"), "len\xc3\x84");
  EXPECT_TRUE(is_ascii("plain text"));
  EXPECT_FALSE(is_ascii("caf\xc3\xa9"));
}

}  // namespace
}  // namespace engine_formula::value
