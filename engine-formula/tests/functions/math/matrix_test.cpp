// MDETERM against cofactor expansion and MINVERSE against the identity, on
// small random integer matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "eval/fixture.h"

namespace engine_formula {
namespace {

using Rows = std::vector<std::vector<double>>;

// Expands along the first row: each entry, with alternating sign, times the determinant of the
// matrix without row 0 and column c. For {{1,2},{3,4}} that is 1*4 - 2*3 = -2. The matrix must be
// square and have at least one row.
double cofactor_det(const Rows& m) {
  if (m.size() == 1) return m[0][0];
  double det = 0;
  for (std::size_t c = 0; c < m.size(); ++c) {
    Rows minor;
    for (std::size_t r = 1; r < m.size(); ++r) {
      std::vector<double> row;
      for (std::size_t k = 0; k < m.size(); ++k) {
        if (k != c) row.push_back(m[r][k]);
      }
      minor.push_back(row);
    }
    det += (c % 2 ? -1 : 1) * m[0][c] * cofactor_det(minor);
  }
  return det;
}

// Writes a square matrix as an array constant, with "," between columns and ";" between rows:
// {{1,2},{3,4}} becomes "{1,2;3,4}". The cast to int would drop fractions, so the entries must be
// whole numbers.
std::string constant(const Rows& m) {
  std::string s = "{";
  for (std::size_t r = 0; r < m.size(); ++r) {
    for (std::size_t c = 0; c < m.size(); ++c) {
      s += (c ? "," : r ? ";" : "") + std::to_string(static_cast<int>(m[r][c]));
    }
  }
  return s + "}";
}

TEST(Matrix, DeterminantAndInverseOfRandomMatrices) {
  testing::MapProvider p;
  const FunctionRegistry registry = FunctionRegistry::with_builtins();
  const EvalContext ctx{p, registry, testing::fixed_clock, {}};
  auto eval = [&](const std::string& f) { return eval::evaluate_formula(*parser::parse(f), ctx); };
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = 1 + rng() % 4;
    Rows m(n, std::vector<double>(n));
    for (auto& row : m) {
      // The cast comes before the subtraction because rng() is unsigned: 3 - 5 would otherwise
      // wrap to a huge value. Entries run from -5 to 5.
      for (double& x : row) x = static_cast<int>(rng() % 11) - 5;
    }
    const std::string k = constant(m);
    const double det = cofactor_det(m);
    const Value d = eval("=MDETERM(" + k + ")");
    ASSERT_TRUE(d.is_number()) << k << " " << d.debug();
    // The tolerance grows with the determinant but never drops below 1e-9; a determinant of 2000
    // allows 2e-6.
    EXPECT_NEAR(*d.if_number(), det, 1e-9 * std::fmax(1, std::fabs(det))) << k;
    // A singular matrix has no inverse. The exact test against 0 works because small whole entries
    // keep the expansion free of rounding.
    if (det == 0) continue;
    const Value product = eval("=MMULT(MINVERSE(" + k + ")," + k + ")");
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t c = 0; c < n; ++c) {
        // A result that is not an array is compared directly, which suits n = 1. For larger n a
        // lone number would have to be both 1 and 0, so it fails.
        const Value& v = product.is_array() ? product.if_array()->at(r, c) : product;
        ASSERT_TRUE(v.is_number()) << k << " " << product.debug();
        EXPECT_NEAR(*v.if_number(), r == c ? 1 : 0, 1e-9) << k;
      }
    }
  }
}

}  // namespace
}  // namespace engine_formula
