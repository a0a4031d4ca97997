// The quick reading of plain formulas (cells, numbers and calls on one
// reference joined by + - * /)
// against the general path: every text it reads must give the general
// path's tree, every other text is left to the general path unchanged, and
// the plain shapes of typed input are read quickly.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/eval/simple_program.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

// The general path's reading: parse_with_spans never takes the quick one.
std::string general(std::string_view text) {
  auto parsed = parser::parse_with_spans(text);
  if (!parsed) return "ERROR " + parsed.error().to_string();
  return parsed->expr.to_string();
}

void expect_agrees(std::string_view text) {
  SCOPED_TRACE(std::string(text));
  auto full = parser::parse_with_spans(text);
  auto quick = parser::parse(text);
  ASSERT_EQ(quick.has_value(), full.has_value());
  if (!full) {
    EXPECT_EQ(quick.error().to_string(), full.error().to_string());
  } else {
    EXPECT_TRUE(*quick == full->expr) << quick->to_string() << " vs " << full->expr.to_string();
  }
  std::array<eval::SimpleStep, 80> steps;
  bool as_printed = true;
  const std::size_t count = parser::parse_plain_steps(text, steps, &as_printed);
  // Told without printing: whether the steps print back as the text.
  EXPECT_EQ(as_printed, count > 0 && eval::prints_as(std::span(steps.data(), count), 0, 0, text));
  std::optional<Expr> plain = parser::parse_plain(text);
  if (count > 0) {
    ASSERT_TRUE(plain.has_value()) << "steps of a text the quick reading leaves";
  }
  if (plain) {
    ASSERT_TRUE(full.has_value()) << general(text);
    EXPECT_TRUE(*plain == full->expr) << plain->to_string() << " vs " << full->expr.to_string();
    // Read straight from the text, the steps are exactly those of its tree,
    // for every plain text of numbers and cells that the steps take.
    eval::SimpleProgram program;
    const std::span<const eval::SimpleStep> want = program.of(full->expr);
    ASSERT_EQ(count, want.size()) << full->expr.to_string();
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(steps[i].kind, want[i].kind);
      EXPECT_EQ(steps[i].op, want[i].op);
      EXPECT_EQ(steps[i].flags, want[i].flags);
      if (want[i].kind == eval::SimpleStep::Kind::Number) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(steps[i].number),
                  std::bit_cast<std::uint64_t>(want[i].number));
      } else if (want[i].kind == eval::SimpleStep::Kind::Cell) {
        EXPECT_EQ(steps[i].cell.row, want[i].cell.row);
        EXPECT_EQ(steps[i].cell.col, want[i].cell.col);
      }
    }
  } else {
    EXPECT_EQ(count, 0u);
  }
}

TEST(PlainFormulas, ReadAsTheGeneralPathReadsThem) {
  struct Case {
    const char* text;
    bool quick;  // read by the quick path
  };
  const Case cases[] = {
      {"=A1+1", true},
      {"A1+1", true},
      {"=1", true},
      {"=a1", true},
      {"=$A$1*$b2-C$3/4", true},
      {"=1-2-3", true},
      {"=1+2*3-4/5*6+7", true},
      {"=1*2*3+4", true},
      {"=XFD1048576+0.25", true},
      {"=007+A01", true},
      {"=123456789012345", true},
      {"=3.14159265358979+0.1", true},
      {"=A20000/SUM(A:A)", true},
      {"=sum($B:a)*2-max(3:$1)", true},
      {"=AVERAGE(C3:$A$1)+MIN(b2)", true},
      {"=SUM(A1:A1)", true},
      {"=F(XFD:XFD)", true},
      // Already in their printed form (capitals, no leading zero, whole
      // numbers) and in any other, side by side.
      {"=0+A10*B2-7", true},
      {"=00+A1", true},
      {"=A1-B1*C1-D1/E1+F1*G1*H1", true},
      {"=$A$1+B$2*$C3/$XFD$1048576", true},
      {"=A1+a1", true},
      {"=A$01", true},
      {"=100000000000000*2", true},
      {"=999999999999999-0", true},
      {"=10.5*A1", true},
      {"=1+2+3+4+5+6+7+8+9+1+2+3+4+5+6+7", true},
      {"=1+2+3+4+5+6+7+8+9+1+2+3+4+5+6+7+8", true},
      // Left to the general path.
      {"=1234567890123456", false},
      {"=1.", false},
      {"=.5", false},
      {"=1e5", false},
      {"=1E+5+A1", false},
      {"=XFE1", false},
      {"=A0", false},
      {"=A1048577", false},
      {"=ABCD1", false},
      {"=A1 +1", false},
      {"= A1", false},
      {"=-A1", false},
      {"=A1+-1", false},
      {"=A1%", false},
      {"=A1^2", false},
      {"=A1&B1", false},
      {"=A1=B1", false},
      {"=A1:B2", false},
      {"=A1#", false},
      {"=Sheet1!A1", false},
      {"=SUM(A1,B1)", false},
      {"=SUM(A)", false},
      {"=SUM(A:1)", false},
      {"=SUM(A1:B)", false},
      {"=SUM(XFE:XFE)", false},
      {"=SUM(0:1)", false},
      {"=SUM(A0:A1)", false},
      {"=SUM($A$:A)", false},
      {"=SUM(ABCD:A)", false},
      {"=SUM()", false},
      {"=SUM(A1", false},
      {"=SUM(1)", false},
      {"=SUM(A1)(B1)", false},
      {"=SUM (A1)", false},
      {"=LOG10(A1)", false},
      {"=_xlfn.SUM(A1)", false},
      {"=Sheet2!A1", false},
      {"=+", false},
      {"=", false},
      {"", false},
      {"=A", false},
      {"=1A", false},
      {"=A1B", false},
      {"=R1C1", false},
      {"=TRUE+1", false},
      {"=A$$1", false},
      {"=$$A1", false},
      {"=A1.5", false},
      {"=1.5.3", false},
      {"=A1++1", false},
      {"=A1+", false},
      {"=A1+1*", false},
      {"=$A1$", false},
      {"=A$", false},
      {"=A1(", false},
      {"=1A1", false},
      {"=AAAA1", false},
      {"=A10000000", false},
      {"=(A1)+1", false},
      {"=1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parser::parse_plain(c.text).has_value(), c.quick);
    expect_agrees(c.text);
  }
}

// Random texts of plain fragments and their near misses.
TEST(PlainFormulas, RandomTextsAgreeWithTheGeneralPath) {
  static const char* const kFragments[] = {
      "A1",  "b7",   "$C$3", "D$4",   "$e5",  "XFD1", "XFE1",  "A0",  "A1048576", "A1048577",
      "0",   "1",    "42",   "0.5",   "2.25", "1.",   ".5",    "1e3", "999999999999999",
      "9999999999999999",    "+",     "-",    "*",    "/",     "^",   "&",        "%",
      " ",   "(",    ")",    "$",     ":",    "!",    "ZZ",    "TRUE", "AB12",    "=",
      "SUM(", "max(", "T(",  "A:A",   "$B:a", "3:$1", "C3:$A$1", "A1:B", "0:1",   "A$:A",
      "SUM(A:A)", "min(XFD1:A1)", "SUM(A1)",
  };
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = rng() % 4 == 0 ? "" : "=";
    const unsigned n = 1 + rng() % 7;
    for (unsigned k = 0; k < n; ++k) {
      // Mostly operand, operator, operand: the plain shape and its edges.
      if (k % 2 == 1 && rng() % 5 != 0) {
        text += "+-*/"[rng() % 4];
      } else {
        text += kFragments[rng() % std::size(kFragments)];
      }
    }
    ASSERT_NO_FATAL_FAILURE(expect_agrees(text));
  }
}

}  // namespace
}  // namespace engine_formula
