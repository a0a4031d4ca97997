// The criterion grammar and the wildcard match as tables of cases.
#include "engine_formula/functions/criteria.h"

#include <gtest/gtest.h>

#include <string>

namespace engine_formula::functions::criteria {
namespace {

// These two build the cells and criteria in the tables. An empty text is txt(""), while a truly
// empty cell is Value(), and the cases treat the two differently.
Value num(double x) { return Value::number(x); }
Value txt(std::string s) { return Value::from_text(std::move(s)); }

// One row of the parse table. The C++ type of the target is part of the expectation: 5.0 asks for
// a number, true for a boolean and a std::string for text, so "TRUE " kept as text differs from a
// parsed true.
struct ParseCase {
  const char* desc;
  Value input;
  CriteriaOp op;
  Criteria::Target target;
};

TEST(Criteria, ParsesOperatorsAndTargets) {
  // The longest operator prefix wins, so ">=10" is Ge with 10 and not Gt with the text "=10". What
  // follows is read as a number where possible, with blanks, "$", "," and "%" understood ("50%"
  // gives 0.5), and otherwise it stays text. With nothing after the operator, "=" and "<>" give
  // EmptyOnly, while the ordering operators give Blank.
  const ParseCase cases[] = {
      {"number", num(5), CriteriaOp::Eq, 5.0},
      {"boolean", Value::from_bool(true), CriteriaOp::Eq, true},
      {"empty is zero", Value(), CriteriaOp::Eq, 0.0},
      {"empty text", txt(""), CriteriaOp::Eq, Criteria::Blank{}},
      {"= alone", txt("="), CriteriaOp::Eq, Criteria::EmptyOnly{}},
      // "<>" alone asks for every cell that is not truly empty.
      {"<> alone", txt("<>"), CriteriaOp::Ne, Criteria::EmptyOnly{}},
      {"< alone", txt("<"), CriteriaOp::Lt, Criteria::Blank{}},
      {">= alone", txt(">="), CriteriaOp::Ge, Criteria::Blank{}},
      {">=10", txt(">=10"), CriteriaOp::Ge, 10.0},
      {"<=-1.5", txt("<=-1.5"), CriteriaOp::Le, -1.5},
      {"=5 with blanks", txt("= 5 "), CriteriaOp::Eq, 5.0},
      {"thousands and dollar", txt(">$1,000"), CriteriaOp::Gt, 1000.0},
      {"percent", txt("50%"), CriteriaOp::Eq, 0.5},
      {"true any case", txt("<>tRuE"), CriteriaOp::Ne, true},
      {"true with a blank is text", txt("TRUE "), CriteriaOp::Eq, std::string("TRUE ")},
      {"error literal", txt("#n/a"), CriteriaOp::Eq, ErrorKind::NA},
      {"unknown error is text", txt("#oops"), CriteriaOp::Eq, std::string("#oops")},
      {"date text stays text", txt(">1/1/2020"), CriteriaOp::Gt, std::string("1/1/2020")},
      {"pattern", txt("ap*"), CriteriaOp::Eq, std::string("ap*")},
      {"== keeps the second =", txt("==a"), CriteriaOp::Eq, std::string("=a")},
      {"><", txt("><"), CriteriaOp::Gt, std::string("<")},
  };
  for (const ParseCase& c : cases) {
    auto parsed = Criteria::parse(c.input);
    // A failed parse has to end the test here, because the next lines dereference the result.
    ASSERT_TRUE(parsed) << c.desc;
    EXPECT_EQ(parsed->op(), c.op) << c.desc;
    EXPECT_EQ(parsed->target(), c.target) << c.desc;
  }
  // An error value asks for the cells holding that error.
  auto error = Criteria::parse(Value::from_error(ErrorKind::Div0));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->target(), Criteria::Target(ErrorKind::Div0));
  EXPECT_TRUE(error->matches(Value::from_error(ErrorKind::Div0)));
  // The kind of error counts: a Div0 criterion must not take just any error cell.
  EXPECT_FALSE(error->matches(Value::from_error(ErrorKind::NA)));
}

// One row of the match table. The criterion is passed to the parser as text, so each row covers
// parsing and matching together.
struct MatchCase {
  const char* criterion;
  Value cell;
  bool expected;
};

TEST(Criteria, MatchesEachKindOfCell) {
  // "<>" takes cells of another kind, so "<>apple" accepts the number 1 and an empty cell, whereas
  // an ordering compares only within one kind, so ">a" rejects 5. Numbers are compared after
  // rounding: 0.1 + 0.2 is stored as 0.30000000000000004, yet it equals 0.3 and is not greater.
  // For blanks, "" takes both an empty cell and an empty text, while "=" takes only the empty
  // cell.
  const MatchCase cases[] = {
      {">5", num(6), true},
      {">5", txt("7"), false},  // ordering never converts text
      {"5", txt(" 5.0 "), true},
      {"<>5", txt("5"), true},  // "5" takes the text 5, "<>5" does not exclude it
      {"<>5", txt(""), true},
      {"<", Value(), false},  // a bare ordering prefix matches nothing
      {">=", txt(""), false},
      {"<=", num(0), false},
      {"<>5", txt("x"), true},
      {"<>apple", num(1), true},
      {"<>apple", Value(), true},
      {"<>apple", txt("APPLE"), false},
      {"<b", txt("apple"), true},
      {"<b", txt("b"), false},
      {"<=b", txt("B"), true},
      {">a", txt("ab"), true},  // a proper prefix is smaller
      {">a", num(5), false},
      {"true", Value::from_bool(true), true},
      {"true", txt("true"), false},
      {">false", Value::from_bool(true), true},
      {"#N/A", Value::from_error(ErrorKind::NA), true},
      {"<>#N/A", Value::from_error(ErrorKind::NA), false},
      {"<>#N/A", Value::from_error(ErrorKind::Div0), true},
      {">#N/A", Value::from_error(ErrorKind::NA), false},
      {"", txt(""), true},
      {"", Value(), true},
      {"=", txt(""), false},
      {"=", Value(), true},
      // An empty text is a value: "<>" counts it (the stored workbooks do).
      {"<>", txt(""), true},
      {"<>", Value(), false},
      {"<>", num(0), true},
      {"0.3", num(0.1 + 0.2), true},
      {">0.3", num(0.1 + 0.2), false},
      {"=1E300", num(1e300), true},
      {"ß*", txt("SSx"), true},  // only the first letter of SS is kept: ß folds to S
  };
  for (const MatchCase& c : cases) {
    auto parsed = Criteria::parse(txt(c.criterion));
    ASSERT_TRUE(parsed) << c.criterion;
    EXPECT_EQ(parsed->matches(c.cell), c.expected) << c.criterion << " against " << c.cell.debug();
  }
}

TEST(Criteria, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    bool expected;
  };
  // The pattern must use up the whole text, so "a?" fails on "abc". In "*a*b" against "xxaxxb"
  // each star takes "xx"; a trailing x leaves text over and the match fails. A tilde makes the
  // next character literal, and at the end of the pattern it stands for itself. "?" takes one
  // character rather than one byte, as the two-byte "é" shows.
  const Case cases[] = {
      {"a*", "apple", true},     {"a*", "AVOCADO", true}, {"a*", "banana", false},
      {"a*", "", false},         {"a?", "ab", true},      {"a?", "abc", false},
      {"~*", "*", true},         {"~*", "a", false},      {"~?", "?", true},
      {"~~", "~", true},         {"a~", "a~", true},      {"", "", true},
      {"", "a", false},          {"*", "", true},         {"?", "é", true},
      {"?", "", false},          {"*a*b", "xxaxxb", true}, {"*a*b", "xxaxxbx", false},
      {"a*b*c", "abbbc", true},  {"é", "É", true},        {"*.txt", "NOTES.TXT", true},
      {"~a", "A", true},         {"**?", "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
  }
}

TEST(Criteria, CmpNumRoundsToFifteenDigits) {
  EXPECT_EQ(cmp_num(0.1 + 0.2, 0.3), std::weak_ordering::equivalent);
  // 1 + 1e-14 differs from 1 in the fifteenth significant digit, the last one kept, so the two
  // must still be told apart.
  EXPECT_EQ(cmp_num(1, 1 + 1e-14), std::weak_ordering::less);
  EXPECT_EQ(cmp_num(-0.0, 0.0), std::weak_ordering::equivalent);
  // The difference of these two, 2e308, is beyond the range of a double, so the order must hold
  // even where a subtraction would give infinity.
  EXPECT_EQ(cmp_num(1e308, -1e308), std::weak_ordering::greater);
}

}  // namespace
}  // namespace engine_formula::functions::criteria
