// SUBTOTAL and AGGREGATE against row visibility and subtotal cells, which a
// cases file cannot set up: rows hidden by hand or by a filter, and the
// literal walk of every kept cell on random sheets.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "eval/fixture.h"

namespace engine_formula {
namespace {

class VisibilityProvider : public testing::MapProvider {
 public:
  std::map<std::uint32_t, RowHidden> hidden;
  std::set<CellCoord> subtotals;

  std::optional<RowHidden> row_hidden(SheetId, std::uint32_t row) const override {
    auto it = hidden.find(row);
    if (it == hidden.end()) return std::nullopt;
    return it->second;
  }
  bool is_subtotal_cell(const CellCoord& cell) const override { return subtotals.contains(cell); }
};

class Subtotal : public ::testing::Test {
 protected:
  Subtotal() : registry_(FunctionRegistry::with_builtins()), ctx_{p_, registry_, testing::fixed_clock, {}} {
    for (std::uint32_t r = 0; r < 5; ++r) p_.set(r, 0, Value::number(r + 1));  // A1:A5 = 1..5
  }
  Value eval(const std::string& f) {
    auto e = parser::parse(f);
    EXPECT_TRUE(e) << f;
    return e ? eval::evaluate_formula(*e, ctx_) : Value();
  }

  VisibilityProvider p_;
  FunctionRegistry registry_;
  EvalContext ctx_;
};

TEST_F(Subtotal, HiddenRowsByHandAndByFilter) {
  struct Case {
    const char* formula;
    RowHidden how;
    double expected;
  };
  const Case cases[] = {
      {"=SUBTOTAL(9,A1:A5)", RowHidden::Manual, 15},    {"=SUBTOTAL(109,A1:A5)", RowHidden::Manual, 12},
      {"=SUBTOTAL(9,A1:A5)", RowHidden::Filtered, 12},  {"=SUBTOTAL(109,A1:A5)", RowHidden::Filtered, 12},
      {"=SUBTOTAL(2,A:A)", RowHidden::Filtered, 4},     {"=SUBTOTAL(103,1:5)", RowHidden::Manual, 4},
      {"=AGGREGATE(9,0,A1:A5)", RowHidden::Filtered, 15}, {"=AGGREGATE(9,1,A1:A5)", RowHidden::Manual, 12},
      {"=AGGREGATE(9,5,A:A)", RowHidden::Filtered, 12},   {"=AGGREGATE(14,1,A1:A5,2)", RowHidden::Manual, 4},
  };
  for (const Case& c : cases) {
    p_.hidden = {{2, c.how}};  // row 3
    EXPECT_EQ(eval(c.formula), Value::number(c.expected)) << c.formula;
  }
}

TEST_F(Subtotal, SubtotalCellsAreLeftOutUnlessAsked) {
  p_.subtotals.insert(CellCoord{SheetId{0}, 1, 0});  // A2
  EXPECT_EQ(eval("=SUBTOTAL(9,A1:A5)"), Value::number(13));
  EXPECT_EQ(eval("=AGGREGATE(9,3,A1:A5)"), Value::number(13));
  EXPECT_EQ(eval("=AGGREGATE(9,6,A1:A5)"), Value::number(15));
}

// Every cell of the cut references, row by row, with the codes' own rules.
TEST_F(Subtotal, SparseWalkMatchesTheLiteralReading) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    p_.cells.clear();
    p_.hidden.clear();
    p_.subtotals.clear();
    for (std::uint32_t r = 0; r < 8; ++r) {
      if (rng() % 4 == 0) p_.hidden[r] = rng() % 2 ? RowHidden::Manual : RowHidden::Filtered;
      for (std::uint32_t c = 0; c < 3; ++c) {
        const auto k = rng() % 8;
        if (k < 4) p_.set(r, c, Value::number(static_cast<double>(rng() % 7)));
        if (k == 4) p_.set(r, c, Value::from_text("t"));
        if (k == 5 && rng() % 3 == 0) p_.set(r, c, Value::from_error(ErrorKind::NA));
        if (k == 6) {
          p_.set(r, c, Value::number(100));
          p_.subtotals.insert(CellCoord{SheetId{0}, r, c});
        }
      }
    }
    const int code = static_cast<int>(1 + rng() % 11) + (rng() % 2 ? 100 : 0);
    double sum = 0;
    std::uint64_t numbers = 0, filled = 0;
    bool error = false;
    const auto used = p_.used_range(SheetId{0});
    for (std::uint32_t r = 0; used && r <= used->last_row; ++r) {
      auto h = p_.row_hidden(SheetId{0}, r);
      if (h && (code > 100 || *h == RowHidden::Filtered)) continue;
      for (std::uint32_t c = 0; c < 3; ++c) {
        const CellCoord at{SheetId{0}, r, c};
        const Value& v = p_.value(at);
        if (v.is_empty() || p_.is_subtotal_cell(at)) continue;
        ++filled;
        if (v.is_number()) sum += *v.if_number(), ++numbers;
        if (v.is_error()) error = true;
      }
    }
    const int base = code % 100;
    const std::string f = "=SUBTOTAL(" + std::to_string(code) + ",A:C)";
    const Value got = eval(f);
    if (base == 2) {
      EXPECT_EQ(got, Value::number(double(numbers))) << f;
    } else if (base == 3) {
      EXPECT_EQ(got, Value::number(double(filled))) << f;
    } else if (error) {
      EXPECT_EQ(got, Value::from_error(ErrorKind::NA)) << f;
    } else if (base == 9) {
      EXPECT_EQ(got, Value::number(sum)) << f;
    }
  }
}

}  // namespace
}  // namespace engine_formula
