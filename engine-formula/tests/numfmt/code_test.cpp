// Format codes: section splitting, the tokenizer, bracket rules, the text
// section and the choice of a section for a number.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_formula/numfmt/code.h"

namespace engine_formula::numfmt {
namespace {

// Token list written compactly: one entry per token, e.g. "L-" (literal "-"),
// "D0", ".", ",", "%", "E+", "/", "@", "G", "Pd2" (date part), "[h1]", "Aa/p",
// "*x".
std::string show(const Section& s) {
  std::string out;
  for (const Tok& t : s.tokens) {
    // Works as a separator test because each token writes at least one character, an empty literal
    // giving "L". A literal space shows as "L " plus the separator, hence the double spaces in the
    // expected strings.
    if (!out.empty()) out += ' ';
    // std::visit needs an overload for each alternative, so a new token kind will not compile
    // until it has a notation here.
    struct V {
      std::string& o;
      void operator()(const Tok::Literal& l) { o += "L" + l.text; }
      // The std::string is needed: adding a char to a plain string literal would move the pointer
      // instead of appending.
      void operator()(const Tok::Digit& d) { o += std::string("D") + d.ch; }
      void operator()(const Tok::Point&) { o += "."; }
      void operator()(const Tok::Comma&) { o += ","; }
      void operator()(const Tok::Percent&) { o += "%"; }
      void operator()(const Tok::Exponent& e) { o += e.plus ? "E+" : "E-"; }
      void operator()(const Tok::Slash&) { o += "/"; }
      void operator()(const Tok::Text&) { o += "@"; }
      void operator()(const Tok::General&) { o += "G"; }
      void operator()(const Tok::DatePart& d) { o += "P" + std::string(1, d.letter) + std::to_string(d.count); }
      void operator()(const Tok::Elapsed& e) { o += "[" + std::string(1, e.letter) + std::to_string(e.count) + "]"; }
      void operator()(const Tok::AmPm& a) { o += "A" + a.marker; }
      void operator()(const Tok::Fill& f) { o += "*" + f.ch; }
    };
    std::visit(V{out}, t.kind);
  }
  return out;
}

// Besides ordinary codes, this pins what happens to incomplete ones. An unclosed quote runs to the
// end, a trailing backslash or '*' vanishes, an unclosed bracket or a mixed one such as [hm]
// yields no token, and an E without a sign is a literal. Letter runs count without regard to case,
// so "Dd" is one part of length 2, while "dm" is two parts. Bytes that are not valid UTF-8 become
// one literal each, whereas "é" stays whole.
TEST(Code, Tokens) {
  struct Case {
    const char* code;
    const char* want;
  } cases[] = {
      {"yyyy-MM-dd", "Py4 L- Pm2 L- Pd2"},
      {"\"ab\"c", "Lab Lc"},
      {"\"\"", "L"},
      {"\"open", "Lopen"},
      {"\\a\\", "La"},
      {"0.0E+0", "D0 . D0 E+ D0"},
      {"0E-0", "D0 E- D0"},
      {"0E", "D0 LE"},
      {"Gen", "LG Le Ln"},
      {"\"x\"general", "Lx G"},
      {"a/p AM/PM", "Aa/p L  AAM/PM"},
      {"am", "La Pm1"},
      {"_)0", "L  D0"},
      {"0_", "D0 L "},
      {"*-0*", "*- D0"},
      {"# ?/16", "D# L  D? / L1 L6"},
      {"Dd dm", "Pd2 L  Pd1 Pm1"},
      {"[h]:[MM]:[sss]", "[h1] L: [m2] L: [s3]"},
      {"[hm]0", "D0"},
      {"[$€-407]0", "L€ D0"},
      {"[$USD]0", "LUSD D0"},
      {"[Red", ""},
      {"é0", "Lé D0"},
      {"\xff\x80" "0", "L\xff L\x80 D0"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(parse_section(c.code)), c.want) << c.code;
}

// When brackets of one kind repeat, the last wins: [Blue][Green] is green and [<5][>7] keeps only
// > 7. Colour names ignore case and outer spaces, and numbered colours run from 1 to 56. A
// condition allows no space before its operator and needs a finite number, so [<inf] and [<1e999]
// leave none. The language comes from a hex id or a tag such as de-AT, with English as the
// fallback.
TEST(Code, Brackets) {
  struct Case {
    const char* code;
    std::optional<std::uint32_t> color;
    std::optional<Condition> cond;
    Lang lang;
  } cases[] = {
      {"[RED]0", 0xFF0000, {}, Lang::English},
      {"[ Red ]0", 0xFF0000, {}, Lang::English},
      {"[Blue][Green]0", 0x00FF00, {}, Lang::English},
      {"[Color1]0", 0x000000, {}, Lang::English},
      {"[Color3]0", 0xFF0000, {}, Lang::English},
      {"[Color10]0", 0x008000, {}, Lang::English},
      {"[color +56]0", 0x333333, {}, Lang::English},
      {"[Color57]0", {}, {}, Lang::English},
      {"[Color0]0", {}, {}, Lang::English},
      {"[Color1a]0", {}, {}, Lang::English},
      {"[Color99999999999999999999]0", {}, {}, Lang::English},
      {"[>=100]0", {}, Condition{CondOp::Ge, 100}, Lang::English},
      {"[<>0]0", {}, Condition{CondOp::Ne, 0}, Lang::English},
      {"[<=-1.5e2]0", {}, Condition{CondOp::Le, -150}, Lang::English},
      {"[<5][>7]0", {}, Condition{CondOp::Gt, 7}, Lang::English},
      {"[=abc]0", {}, {}, Lang::English},
      {"[ <5]0", {}, {}, Lang::English},
      {"[<inf]0", {}, {}, Lang::English},
      {"[<1e999]0", {}, {}, Lang::English},
      {"[$€-407]0", {}, {}, Lang::German},
      {"[$-C07]0", {}, {}, Lang::AustrianGerman},
      {"[$-10C07]0", {}, {}, Lang::AustrianGerman},
      {"[$-807]0", {}, {}, Lang::German},
      {"[$-409]0", {}, {}, Lang::English},
      {"[$-F800]0", {}, {}, Lang::English},
      {"[$-de-AT]0", {}, {}, Lang::AustrianGerman},
      {"[$-de-CH]0", {}, {}, Lang::German},
      {"[$-123456789]0", {}, {}, Lang::English},
  };
  for (const Case& c : cases) {
    const Format f = parse(c.code);
    // Must be fatal, since the checks below index sections[0].
    ASSERT_EQ(f.sections.size(), 1u) << c.code;
    EXPECT_EQ(f.sections[0].color, c.color) << c.code;
    EXPECT_EQ(f.sections[0].condition, c.cond) << c.code;
    EXPECT_EQ(f.sections[0].lang, c.lang) << c.code;
  }
}

// The numeric count leaves out the text section. A fourth section is the text section, and a fifth
// is dropped. With fewer than four, a last section holding @ is taken as text, so "0;@" counts 1
// plus text; but "@" alone stays numeric, as does "d-mmm @", which also has date parts. A
// semicolon that is quoted, escaped or inside brackets does not split.
TEST(Code, SectionsAndTextSection) {
  struct Case {
    const char* code;
    std::size_t numeric;
    bool text;
  } cases[] = {
      {"", 1, false},          {";", 2, false},           {";;;", 3, true},
      {"0;-0;0;@;0", 3, true}, {"0;x", 2, false},         {"0;d-mmm @", 2, false},
      {"0;@", 1, true},        {"@", 1, false},           {"0;\";\"0", 2, false},
      {"0\\;0", 1, false},     {"[<;0]0", 1, false},      {"0;0;@", 2, true},
  };
  for (const Case& c : cases) {
    const Format f = parse(c.code);
    EXPECT_EQ(f.sections.size(), c.numeric) << c.code;
    EXPECT_EQ(f.text.has_value(), c.text) << c.code;
  }
  // The bracket swallows the semicolon, leaving "<;0", which has no valid number and so gives no
  // condition.
  EXPECT_EQ(parse("[<;0]0").sections[0].condition, std::nullopt);
}

TEST(Code, Predicates) {
  EXPECT_TRUE(is_general(" General "));
  EXPECT_TRUE(is_general("GENERAL"));
  EXPECT_FALSE(is_general("General0"));
  EXPECT_FALSE(is_general(""));
  EXPECT_TRUE(is_date_code("m/d/yyyy"));
  EXPECT_TRUE(is_date_code("0;[h]"));
  EXPECT_FALSE(is_date_code("General"));
  EXPECT_FALSE(is_date_code("0;0;0;d"));
  EXPECT_FALSE(is_date_code("\"d\"0"));
  // has_text_section differs from parse(...).text for a lone "@": true here, while the parsed
  // format above has no separate text section.
  EXPECT_TRUE(has_text_section("0;@"));
  EXPECT_TRUE(has_text_section("@"));
  EXPECT_FALSE(has_text_section("d @"));
  EXPECT_FALSE(has_text_section("0.00"));
}

// Joining the raw text of the tokens does not restore the code exactly: quotes are gone, and a
// fill comes back as U+E000 (bytes EE 80 80) followed by its character instead of '*'.
TEST(Code, Raw) {
  const Section s = parse_section("[hh]E+a/p*x\"q\"");
  std::string all;
  for (const Tok& t : s.tokens) all += raw(t);
  EXPECT_EQ(all, "[hh]E+a/p\xEE\x80\x80xq");
}

// The sign flag is expected where the chosen section can take negative numbers only: [<=-1] sets
// it for -3, [<=1] does not. The choice uses the unrounded value, so -0.0001 goes to the negative
// section although "0" would show no digits of it. When no section takes the number the first is
// used, as for 5 under "[>100]0;[<-100]0", and this is expected even if a third section carries
// [=5]. NaN goes to the third of three plain sections, but satisfies [<>1].
TEST(Code, Choose) {
  struct Case {
    const char* code;
    double x;
    std::size_t section;
    bool sign;
  } cases[] = {
      {"0", -1, 0, false},
      {"0;(0)", -1, 1, true},
      {"0;(0)", 0, 0, false},
      {"0;(0)", -0.0001, 1, true},
      {"0;(0);z", 0, 2, false},
      {"0;(0);z", 5, 0, false},
      {"0;(0);z", std::nan(""), 2, false},
      {"[<0]0.0;0", -3, 0, true},
      {"[<0]0.0;0", 3, 1, false},
      {"[<=-1]0;0", -3, 0, true},
      {"[<=1]0;0", -3, 0, false},
      {"[=0]0;0", 0, 0, false},
      {"0;[<0]x", -2, 1, true},
      {"0;[<0]x", 2, 0, false},
      {"[>100]0;0", -5, 1, false},
      {"[>100]0", 5, 0, false},
      {"[>100]0;[<-100]0;0", 5, 2, false},
      {"[>100]0;[<-100]0;[=5]0", 5, 0, false},
      {"[>100]0;[<-100]0", 5, 0, false},
      {"[<>1]0;0", std::nan(""), 0, false},
  };
  for (const Case& c : cases) {
    const Format f = parse(c.code);
    const Choice ch = Format::choose(f.sections, c.x);
    // The choice points into f.sections, so subtracting the start gives the index; f has to stay
    // alive and unchanged while the choice is in use.
    EXPECT_EQ(ch.section - f.sections.data(), static_cast<std::ptrdiff_t>(c.section)) << c.code << " " << c.x;
    EXPECT_EQ(ch.sign_flag, c.sign) << c.code << " " << c.x;
  }
}

}  // namespace
}  // namespace engine_formula::numfmt
