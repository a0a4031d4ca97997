// R1C1 notation: reading R1C1 text relative to a base cell, its errors, and
// the R1C1 text the printer writes.
#include "engine_formula/parser/r1c1.h"

#include <gtest/gtest.h>

#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

TEST(R1C1, ToA1) {
  struct Case {
    const char* in;
    std::uint32_t row, col;
    const char* out;
  };
  // Base C5 is row 4, column 2.
  const Case cases[] = {
      {"=R[-1]C", 4, 2, "=C4"},
      {"=RC[-2]", 4, 2, "=A5"},
      {"=R1C1", 4, 2, "=$A$1"},
      {"=rc", 4, 2, "=C5"},
      {"=R[ +2 ]C[1]", 4, 2, "=D7"},
      {"=SUM(R1C1:R2C2)", 0, 0, "=SUM($A$1:$B$2)"},
      {"=R1:R3", 0, 0, "=$1:$3"},
      {"=R[1]:R[3]", 0, 0, "=2:4"},
      {"=R2", 0, 0, "=$2:$2"},
      {"=C", 0, 1, "=B:B"},
      {"=C[1]", 0, 0, "=B:B"},
      {"=C16384", 0, 0, "=$XFD:$XFD"},
      {"=\"R1C1\"&'R2C2 data'!R1C1", 0, 0, "=\"R1C1\"&'R2C2 data'!$A$1"},
      {"=ROUND(R1C1,0)", 0, 0, "=ROUND($A$1,0)"},
      {"=R1C1(2)", 0, 0, "=R1C1(2)"},
      {"=Table1[R1C1]", 0, 0, "=Table1[R1C1]"},
      {"=Table1[It'[s]+R1C1", 0, 0, "=Table1[It'[s]+$A$1"},
      {"=RATE+R2D2+Tax.R1", 0, 0, "=RATE+R2D2+Tax.R1"},
      {"=R0C1+R2000000C1", 0, 0, "=R0C1+R2000000C1"},
      // An invalid part leaves its letter as a name; the bracketed run is
      // copied and what follows it is read afresh.
      {"=R[]C", 0, 0, "=R[]A:A"},
      {"=R[99999999999999999999]C", 0, 0, "=R[99999999999999999999]A:A"},
      {"=Résumé+RC", 0, 0, "=Résumé+A1"},
      {"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    auto a1 = r1c1::r1c1_to_a1(c.in, c.row, c.col);
    ASSERT_TRUE(a1) << c.in << ": " << a1.error().to_string();
    EXPECT_EQ(*a1, c.out) << c.in;
  }
}

TEST(R1C1, Errors) {
  struct Case {
    const char* in;
    const char* message;
    std::size_t position;
  };
  const Case cases[] = {
      {"=R[-5]C", "reference leaves the sheet", 1},
      {"=RC[-3]", "reference leaves the sheet", 1},
      {"=1+C16385", "reference out of range", 3},
      {"=R[1048576]C", "reference leaves the sheet", 1},
      // Extreme offsets are checked, not wrapped.
      {"=R[9223372036854775807]C", "reference leaves the sheet", 1},
      {"=R[-9223372036854775808]C", "reference leaves the sheet", 1},
      {"=R[1]:R[-9]", "reference leaves the sheet", 1},
  };
  for (const Case& c : cases) {
    auto a1 = r1c1::r1c1_to_a1(c.in, 4, 2);
    ASSERT_FALSE(a1) << c.in;
    EXPECT_EQ(a1.error().message, c.message) << c.in;
    EXPECT_EQ(a1.error().position, c.position) << c.in;
  }
  auto parsed = r1c1::parse_r1c1("=RC+", 0, 0);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message, "unexpected end of formula");
  EXPECT_EQ(parsed.error().position, 4u);  // in the A1 text "=A1+"
}

TEST(R1C1, Parts) {
  const auto p = r1c1::part("R[-3]", 1);
  EXPECT_EQ(p.kind, r1c1::Part::Kind::Relative);
  EXPECT_EQ(p.value, -3);
  EXPECT_EQ(p.end, 5u);
  EXPECT_EQ(r1c1::part("R7", 1).value, 6);
  EXPECT_EQ(r1c1::part("R0", 1).kind, r1c1::Part::Kind::Invalid);
  EXPECT_FALSE(r1c1::token_at("RATE", 0));
  EXPECT_FALSE(r1c1::token_at("R1C1_", 0));
  const auto t = r1c1::token_at("r2c[1]+", 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, r1c1::Token::Kind::Cell);
  EXPECT_EQ(t->end, 6u);
}

TEST(R1C1, WritesReferences) {
  struct Case {
    const char* a1;
    const char* r1c1;
  };
  // Base C5 (row 4, column 2).
  const Case cases[] = {
      {"D3", "R[-2]C[1]"},   {"C5", "RC"},       {"$A$1", "R1C1"},
      {"C:C", "C"},          {"$A:$C", "C1:C3"}, {"A$1:B2", "R1C[-2]:R[-3]C[-1]"},
      {"5:7", "R:R[2]"},     {"$5:$5", "R5"},
  };
  for (const Case& c : cases) {
    auto e = parser::parse(c.a1);
    ASSERT_TRUE(e) << c.a1;
    EXPECT_EQ(ast::range_to_r1c1(e->as<Reference>()->kind, 4, 2), c.r1c1) << c.a1;
  }
  EXPECT_EQ(ast::r1c1_part('C', 0, false, 5), "C[-5]");
}

TEST(R1C1, ReadsBackWhatIsWritten) {
  // A reference written relative to one base and read at the same base is
  // the same reference.
  const char* formulas[] = {"A1", "$B$7:C9", "XFD1048576", "A:$D", "3:9"};
  for (const char* f : formulas) {
    auto e = parser::parse(f);
    ASSERT_TRUE(e);
    const std::string text = ast::range_to_r1c1(e->as<Reference>()->kind, 100, 50);
    auto back = r1c1::parse_r1c1(text, 100, 50);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, *e) << f << " via " << text;
  }
}

}  // namespace
}  // namespace engine_formula
