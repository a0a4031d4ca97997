// Results shared within a recalculation (range aggregates and conditional
// aggregates asked the same question by many formulas) and the lookups'
// exact-match index kept up to date with edits, against the general path:
// every formula of a random workbook evaluated afresh through a reader that
// gives no column stamps, so nothing is cached, shared or indexed. Edits go
// inside the criteria and key ranges, change value kinds, store errors and
// blanks, insert and delete rows, rename and remove a sheet, and run in
// batches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

// Reads the engine's cells and names but promises nothing about them.
class Unstamped final : public CellProvider {
 public:
  explicit Unstamped(const Engine& e) : e_(e) {}
  std::optional<SheetId> sheet_id(std::string_view name) const override { return e_.sheet_id(name); }
  const Value& value(const CellCoord& cell) const override { return e_.value(cell); }
  std::optional<UsedRange> used_range(SheetId sheet) const override { return e_.used_range(sheet); }
  std::optional<CellCoord> next_stored(const RangeRef& range, const CellCoord& from) const override {
    return e_.next_stored(range, from);
  }

 private:
  const Engine& e_;
};

double fixed_clock() { return 45000; }

// Values of every kind, numbers that compare equal after rounding, texts
// that differ only in case, numeric text, errors, and formulas in the data
// columns (recomputed during the same run as the aggregates over them).
const std::vector<std::string> kInputs = {
    "1", "2", "3", "-2", "0.5", "10", "1.00000000000001", "'2", "a", "A", "b", "g1", "g2",
    "TRUE", "FALSE", "#N/A", "=1/0", "", "", "=ROW()", "=ROW()*2", "=IF(ROW()>5,\"a\",1)"};

// Criteria and needles: literals, cells of column E (edited too), patterns.
const std::vector<std::string> kCriteria = {
    "\">1\"", "\"a\"", "\"<>a\"", "\"\"", "\"*\"", "TRUE", "2", "\"=\"", "\"<>\"", "E1", "E2",
    "\"g*\"", "\"<=2\""};
const std::vector<std::string> kNeedles = {"1", "2", "\"a\"", "\"A\"", "TRUE", "E1", "E2", "\"g1\""};

// Formula texts, `@` replaced by a criterion and `#` by a needle. The same
// text on many rows asks the same question; whole columns, bounded ranges,
// another sheet, and aggregates over other formulas' results.
const std::vector<std::string> kTemplates = {
    "=SUM(A:A)",
    "=SUM(A1:A20)",
    "=SUM(Data!A:A)",
    "=AVERAGE(B:B)",
    "=MIN(A1:B30)",
    "=MAX(C:C)",
    "=PRODUCT(A1:A6)",
    "=SUMSQ(B1:B12)",
    "=SUM(F:F)",
    "=SUMIFS(A:A,B:B,@,C:C,@)",
    "=SUMIFS(A1:A30,B1:B30,@)",
    "=COUNTIFS(B:B,@)",
    "=COUNTIFS(A:A,@,C:C,@)",
    "=AVERAGEIFS(A:A,B:B,@)",
    "=MAXIFS(A:A,C:C,@)",
    "=MINIFS(C1:C30,A1:A30,@)",
    "=SUMIF(B:B,@,A:A)",
    "=SUMIF(B1:B30,@,A1:A30)",
    "=SUMIF(B1:B2,@,A1:A2)",
    "=SUMIF(A:A,@)",
    "=AVERAGEIF(C:C,@,A:A)",
    "=COUNTIF(C:C,@)",
    "=COUNTIF(Data!A:A,@)",
    "=COUNTIF(F:F,@)",
    "=VLOOKUP(#,A1:C30,3,FALSE)",
    "=VLOOKUP(#,A:C,2,FALSE)",
    "=MATCH(#,B:B,0)",
    "=MATCH(#,B1:B30,0)",
    "=XLOOKUP(#,C:C,A:A,\"none\")",
    "=XMATCH(#,Data!A:A)",
    "=HLOOKUP(#,A1:C3,2,FALSE)",
};

std::string a1(std::uint32_t row, std::uint32_t col) {
  return ast::col_to_letters(col) + std::to_string(row + 1);
}

class Workbook {
 public:
  explicit Workbook(std::uint32_t seed) : rng_(seed) {
    data_ = e_.add_sheet("Data")->sheet;
    e_.begin_batch();
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < 5; ++c) put_data(sheet1(), r, c);
      put_data(data_, r, 0);
    }
    for (std::uint32_t r = 0; r < kFormulaRows; ++r) {
      for (std::uint32_t c = 5; c < 8; ++c) put_formula(r, c);
    }
    e_.end_batch();
  }

  // One random edit.
  void edit() {
    const std::uint32_t kind = rng_() % 40;
    if (kind == 0) {
      ASSERT_TRUE(e_.insert_rows(sheet1(), rng_() % kRows, 1 + rng_() % 2).has_value());
    } else if (kind == 1) {
      ASSERT_TRUE(e_.delete_rows(sheet1(), rng_() % kRows, 1).has_value());
    } else if (kind == 2) {
      renamed_ = !renamed_;
      ASSERT_TRUE(e_.rename_sheet(data_, renamed_ ? "Facts" : "Data").has_value());
    } else if (kind == 3) {
      // The sheet goes and one of the same name comes back: formulas read
      // until now give #REF!, those entered later read the new one.
      ASSERT_TRUE(e_.remove_sheet(data_).has_value());
      data_ = e_.add_sheet(renamed_ ? "Facts" : "Data")->sheet;
      for (std::uint32_t r = 0; r < kRows; r += 3) put_data(data_, r, 0);
    } else if (kind < 8) {
      put_formula(rng_() % kFormulaRows, 5 + rng_() % 3);
    } else if (kind < 11) {
      // Several cells of the criteria and key columns in one batch.
      e_.begin_batch();
      for (int i = 0; i < 4; ++i) put_data(sheet1(), rng_() % kRows, rng_() % 5);
      e_.end_batch();
    } else if (kind < 14) {
      put_data(data_, rng_() % kRows, 0);
    } else {
      put_data(sheet1(), rng_() % (kRows + 4), rng_() % 5);
    }
  }

  // Every formula of Sheet1's first columns against the general path.
  void expect_agrees(const std::string& where) const {
    const Unstamped general(e_);
    for (std::uint32_t r = 0; r < kRows + 8; ++r) {
      for (std::uint32_t c = 0; c < 9; ++c) {
        const CellCoord at{sheet1(), r, c};
        const auto text = e_.formula_text(at);
        if (!text) continue;
        auto expr = parser::parse(*text);
        ASSERT_TRUE(expr.has_value()) << *text;
        const Value expected =
            eval::evaluate_formula(*expr, EvalContext{general, e_.registry(), &fixed_clock, at});
        EXPECT_EQ(e_.value(at), expected) << where << " at " << a1(r, c) << " " << *text;
      }
    }
  }

 private:
  static constexpr std::uint32_t kRows = 30;
  static constexpr std::uint32_t kFormulaRows = 24;

  static SheetId sheet1() { return SheetId{0}; }

  void put_data(SheetId sheet, std::uint32_t r, std::uint32_t c) {
    const std::string& input = kInputs[rng_() % kInputs.size()];
    const CellCoord at{sheet, r, c};
    ASSERT_TRUE((input.empty() ? e_.clear(at) : e_.set_input(at, input)).has_value());
  }

  void put_formula(std::uint32_t r, std::uint32_t c) {
    // Few distinct texts, so that many rows ask the same question.
    std::string f = kTemplates[rng_() % kTemplates.size()];
    for (std::size_t at; (at = f.find('@')) != std::string::npos;) {
      f.replace(at, 1, kCriteria[rng_() % kCriteria.size()]);
    }
    for (std::size_t at; (at = f.find('#')) != std::string::npos;) {
      f.replace(at, 1, kNeedles[rng_() % kNeedles.size()]);
    }
    if (renamed_) {
      for (std::size_t at; (at = f.find("Data!")) != std::string::npos;) f.replace(at, 4, "Facts");
    }
    // Column F reads no column F, nor G and H of their own results.
    if (c == 5 && f.find("F:F") != std::string::npos) f = "=SUM(A:A)";
    ASSERT_TRUE(e_.set_input(CellCoord{sheet1(), r, c}, f).has_value()) << f;
  }

  std::mt19937 rng_;
  Engine e_;
  SheetId data_;
  bool renamed_ = false;
};

TEST(SharedRangeResults, AgreeWithTheGeneralPathOnRandomWorkbooksAcrossEdits) {
  for (std::uint32_t round = 0; round < 24; ++round) {
    Workbook w(round + 1);
    w.expect_agrees("round " + std::to_string(round) + " load");
    if (::testing::Test::HasFailure()) return;
    for (int step = 0; step < 60; ++step) {
      w.edit();
      w.expect_agrees("round " + std::to_string(round) + " edit " + std::to_string(step));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace engine_formula
