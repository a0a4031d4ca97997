// The shared text rules: column letters, A1 cell text, row numbers, sheet
// quoting, the R1C1 shape and defined-name validity.
#include <gtest/gtest.h>

#include <string>

#include "engine_formula/ast/expr.h"

namespace engine_formula {
namespace {

// There is no letter for zero, so this is not plain base 26: after Z (25) comes AA (26), and after
// ZZ (701) comes AAA (702). XFE shows that the function applies no sheet limit of its own.
TEST(TextRules, ColumnLetters) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {16384, "XFE"}};
  for (const auto& [col, want] : cases) EXPECT_EQ(ast::col_to_letters(col), want) << col;
}

TEST(TextRules, CellRefParse) {
  struct Case {
    const char* text;
    const char* want;  // A1 text back, or the error
  };
  // Over-long runs of letters or digits must report "out of range" and not wrap round to some
  // small valid number. Wrong shapes get the third message, and each message quotes the whole
  // input.
  const Case cases[] = {
      {"A1", "A1"},
      {"xfd1048576", "XFD1048576"},
      {"$A$1", "$A$1"},
      {"B$3", "B$3"},
      {"$b3", "$B3"},
      {"XFE1", "column out of range in `XFE1`"},
      {"AAAAAAAAAAAAAAAAAAAAAAAA1", "column out of range in `AAAAAAAAAAAAAAAAAAAAAAAA1`"},
      {"A0", "row out of range in `A0`"},
      {"A1048577", "row out of range in `A1048577`"},
      {"A99999999999999999999999", "row out of range in `A99999999999999999999999`"},
      {"A$", "invalid cell reference `A$`"},
      {"$", "invalid cell reference `$`"},
      {"11", "invalid cell reference `11`"},
      {"A1B", "invalid cell reference `A1B`"},
      {"A 1", "invalid cell reference `A 1`"},
      {"", "invalid cell reference ``"},
      {"$$A1", "invalid cell reference `$$A1`"},
  };
  for (const Case& c : cases) {
    auto r = CellRef::parse(c.text);
    // Result and error are both text, so one column of the table can hold either.
    EXPECT_EQ(r ? r->to_a1() : r.error(), c.want) << c.text;
  }
  auto last = CellRef::parse("XFD1048576");
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, (CellRef{16383, 1048575, false, false}));
}

// Takes the number as written, from 1, and returns it from 0. Leading zeros are accepted, so "007"
// gives 6, but signs and blanks are not.
TEST(TextRules, ParseRow) {
  EXPECT_EQ(ast::parse_row("1"), 0u);
  EXPECT_EQ(ast::parse_row("007"), 6u);
  EXPECT_EQ(ast::parse_row("1048576"), 1048575u);
  for (const char* bad : {"", "0", "1048577", "1a", "-1", "99999999999999999999999", " 1"})
    EXPECT_EQ(ast::parse_row(bad), std::nullopt) << bad;
}

// Cell-like names are judged by shape, not by the real grid: XYZ1 is quoted although column XYZ
// lies past XFD, while ABCD1 with four letters is plain.
TEST(TextRules, SheetNeedsQuotes) {
  for (const char* quoted : {"", "My Sheet", "Bob's", "2024", "_a-b", "AB12", "XYZ1", "R", "r3", "RC",
                             "R1C1", "A1", "R\xC3\xA9sum\xC3\xA9", "a:b", "1x"})
    EXPECT_TRUE(ast::sheet_needs_quotes(quoted)) << quoted;
  for (const char* plain : {"Sheet1", "Data_2024", "x.y", "ABCD1", "R2D2", "_x", "TRUE", "A1B"})
    EXPECT_FALSE(ast::sheet_needs_quotes(plain)) << plain;
}

TEST(TextRules, LooksLikeR1C1) {
  for (const char* yes : {"R", "rc", "r12", "RC", "R1C", "RC7", "R1C1"})
    EXPECT_TRUE(ast::looks_like_r1c1(yes)) << yes;
  for (const char* no : {"", "C1", "C12", "R1C1X", "R[1]C", "R2D2", "RR"})
    EXPECT_FALSE(ast::looks_like_r1c1(no)) << no;
}

// Here the real grid decides: XFE1, A0 and A1048577 are valid names because no such cells exist,
// while A1 and xfd1048576 are refused.
TEST(TextRules, IsValidName) {
  for (const char* ok : {"Tax", "_rate", "\\path", "Sales.2024", "R\xC3\xA9sum\xC3\xA9", "AB", "XFE1",
                         "A0", "A1048577", "x?", "TRUEX", "\xCE\xA3\xCF\x80"})
    EXPECT_TRUE(ast::is_valid_name(ok)) << ok;
  for (const char* bad : {"", "1abc", "a b", "TRUE", "false", "r", "C", "R1C1", "rc", "C12", "A1",
                          "ABC1", "xfd1048576", "a-b", ".a", "?a", "a\xE2\x82\xAC", "a\xFF"})
    EXPECT_FALSE(ast::is_valid_name(bad)) << bad;

  // The limit of 255 counts characters, not bytes, which the two-byte letters below confirm.
  std::string name(255, 'n');
  EXPECT_TRUE(ast::is_valid_name(name));
  EXPECT_FALSE(ast::is_valid_name(name + "n"));
  std::string accented;
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";  // 255 characters, 510 bytes
  EXPECT_TRUE(ast::is_valid_name(accented));
  EXPECT_FALSE(ast::is_valid_name(accented + "\xC3\xA9"));
}

}  // namespace
}  // namespace engine_formula
