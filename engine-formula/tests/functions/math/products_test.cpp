// SUMPRODUCT and the SUMX2MY2 family visit only stored positions: their
// results must equal the position-by-position reading on small random sheets.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "eval/fixture.h"

namespace engine_formula {
namespace {

class Products : public ::testing::Test {
 protected:
  Products() : registry_(FunctionRegistry::with_builtins()), ctx_{p_, registry_, testing::fixed_clock, {}} {}

  // Text that does not parse becomes a default Expr instead of stopping the test.
  Expr parse(const std::string& f) { return parser::parse(f).value_or(Expr()); }
  Value eval(const std::string& f) { return eval::evaluate_formula(parse(f), ctx_); }

  // A 6 x 6 block of numbers, texts, booleans, errors and gaps.
  void fill(std::mt19937& rng) {
    // About a third of the positions are left unset below, so without this the previous round's
    // cells would show through the gaps.
    p_.cells.clear();
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<int> digit(-9, 9);
    for (std::uint32_t r = 0; r < 6; ++r) {
      for (std::uint32_t c = 0; c < 6; ++c) {
        // Of the 20 kinds, 0 to 9 give a number, 10 a text, 11 a boolean and 12 an error; 13 to 19
        // leave a gap.
        const int k = kind(rng);
        // Halves from -4.5 to 4.5 are exact in binary, and so are their small products and sums.
        // That is why the tests can compare results for equality whatever the order of summing.
        if (k < 10) p_.set(r, c, Value::number(digit(rng) / 2.0));
        else if (k == 10) p_.set(r, c, Value::from_text("3"));
        else if (k == 11) p_.set(r, c, Value::from_bool(true));
        else if (k == 12) p_.set(r, c, Value::from_error(rng() % 2 ? ErrorKind::NA : ErrorKind::Div0));
      }
    }
  }

  testing::MapProvider p_;
  FunctionRegistry registry_;
  // Must stay after p_ and registry_: members are initialised in declaration order, and the
  // context is built from both.
  EvalContext ctx_;
};

// Takes a zero-based corner and a size of at least one row and one column, and gives both corners:
// a1(0, 1, 2, 3) is "B1:D2".
std::string a1(std::uint32_t r0, std::uint32_t c0, std::uint32_t rows, std::uint32_t cols) {
  return ast::col_to_letters(c0) + std::to_string(r0 + 1) + ":" + ast::col_to_letters(c0 + cols - 1) +
         std::to_string(r0 + rows);
}

// Every position in row-major order, every argument in order; cells of
// one-cell ranges are multiplied as single values, where a text is
// "#VALUE!".
Value literal_sumproduct(const std::vector<RangeArg>& args) {
  double sum = 0;
  for (std::uint64_t r = 0; r < args[0].rows(); ++r) {
    for (std::uint64_t c = 0; c < args[0].cols(); ++c) {
      double product = 1;
      for (const RangeArg& a : args) {
        const Value v = *a.get(r, c);
        // The first error in reading order is the result, so swapping the loops could turn one
        // error kind into another.
        if (const ErrorKind* e = v.if_error()) return Value::from_error(*e);
        if (a.rows() * a.cols() == 1 && v.is_text()) return Value::from_error(ErrorKind::Value);
        // A value that is not a number makes the product 0, and it stays 0. The loop still goes
        // on, because a later argument may hold an error.
        product = v.is_number() ? product * *v.if_number() : 0;
      }
      sum += product;
    }
  }
  return Value::number(sum);
}

TEST_F(Products, SumProductMatchesTheLiteralReading) {
  std::mt19937 rng(20240315);
  for (int round = 0; round < 300; ++round) {
    fill(rng);
    const std::uint32_t rows = 1 + rng() % 3, cols = 1 + rng() % 3;
    const int count = 1 + static_cast<int>(rng() % 3);
    std::string formula = "=SUMPRODUCT(";
    std::vector<RangeArg> args;
    const CallContext call(ctx_);
    for (int k = 0; k < count; ++k) {
      // Starts of 0 to 3 with sizes of 1 to 3 stay inside the 6 x 6 block. All references share
      // one shape, which the literal reading needs, as it takes its bounds from the first.
      const std::string ref = a1(rng() % 4, rng() % 4, rows, cols);
      formula += (k ? "," : "") + ref;
      args.push_back(*call.range(parse("=" + ref)));
    }
    formula += ")";
    EXPECT_EQ(eval(formula), literal_sumproduct(args)) << formula;
  }
}

TEST_F(Products, PairSumsMatchTheFlattenedLists) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    fill(rng);
    const std::uint32_t rows = 1 + rng() % 3, cols = 1 + rng() % 3;
    // The second list has the same count in another shape, or one more.
    const bool longer = rng() % 8 == 0;
    const std::string x = a1(rng() % 4, rng() % 4, rows, cols);
    // Normally the second block is the transposed shape, such as 3 x 2 against 2 x 3, so pairs
    // form by position in the flattened lists. The longer one is a single column of up to 10 rows,
    // which can reach below the filled block.
    const std::string y = longer ? a1(0, rng() % 6, rows * cols + 1, 1) : a1(rng() % 4, rng() % 4, cols, rows);
    const Value actual = eval("=SUMXMY2(" + x + "," + y + ")");
    const CallContext call(ctx_);
    const auto pairs = functions::helpers::range_pairs(call, parse("=" + x), parse("=" + y));
    // When the lists cannot be paired, the formula must give the same error as the helper.
    if (!pairs) {
      EXPECT_EQ(actual, Value::from_error(pairs.error())) << x << " " << y;
      continue;
    }
    double sum = 0;
    for (auto [a, b] : *pairs) sum += (a - b) * (a - b);
    // No pair at all leaves nothing to sum.
    EXPECT_EQ(actual, pairs->empty() ? Value::from_error(ErrorKind::Div0) : Value::number(sum)) << x << " " << y;
  }
}

TEST_F(Products, WholeSheetReferencesReadOnlyStoredCells) {
  p_.set(0, 0, Value::number(2));
  p_.set(LAST_ROW, LAST_COL, Value::number(3));
  p_.set(5, 7, Value::from_text("x"));
  // Corner by corner this is 2*2*2 + 3*3*3 = 35, and the text adds nothing. The sheet has over 17
  // billion positions, so visiting each one would not finish in reasonable time.
  EXPECT_EQ(eval("=SUMPRODUCT(A:XFD,A:XFD,1:1048576)"), Value::number(35));
  // (4 + 4) + (9 + 9) = 26; the pair of texts is left out.
  EXPECT_EQ(eval("=SUMX2PY2(A:XFD,A:XFD)"), Value::number(26));
  p_.set(LAST_ROW, 0, Value::from_error(ErrorKind::NA));
  EXPECT_EQ(eval("=SUMPRODUCT(A:XFD)"), Value::from_error(ErrorKind::NA));
}

}  // namespace
}  // namespace engine_formula
