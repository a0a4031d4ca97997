// The lookup searches against their literal definitions: the exact-match
// index and the column copies against a plain walk on random columns (also
// after edits and across engines), the bisection against a linear reference
// on sorted data with cells of other kinds in between, and wildcard patterns.
#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "engine_formula/functions/lookup/search.h"

namespace engine_formula {
namespace {

using functions::lookup::util::FindMode;
using functions::lookup::util::Orientation;
using functions::lookup::util::Pattern;
using functions::lookup::util::Table;
namespace util = functions::lookup::util;
namespace xmatch = functions::lookup::xmatch;

// Inputs whose worksheet comparison is subtle: 15-digit rounding, signed
// zero, full case mapping (ß against SS), ill-formed UTF-8, numeric texts,
// booleans, errors.
const std::vector<std::string> kInputs = {
    "1", "2", "0.3", "=0.1+0.2", "=-0", "0", "1.00000000000001", "'1", "a", "A", "b",
    "ß", "SS", "ss", "Straße", "STRASSE", "TRUE", "FALSE", "#N/A", "=1/0", "x*",
    "\xff", "\xfe", "\xef\xbf\xbd", "İ", "i\xcc\x87", ""};

Value needle_of(const std::string& input) {
  if (input == "TRUE" || input == "FALSE") return Value::from_bool(input == "TRUE");
  if (input.empty()) return Value::number(0);
  if (input == "=0.1+0.2") return Value::number(0.1 + 0.2);
  if (input == "=-0") return Value::number(-0.0);
  if (input[0] == '\'') return Value::from_text(input.substr(1));
  double x = 0;
  const auto r = std::from_chars(input.data(), input.data() + input.size(), x);
  if (r.ec == std::errc() && r.ptr == input.data() + input.size()) return Value::number(x);
  return Value::from_text(input);
}

Table column_table(const Engine& e, std::uint32_t col, std::uint32_t r0, std::uint32_t r1) {
  return Table(RangeArg(RangeArg::Range{RangeRef(SheetId{0}, r0, col, r1, col), &e}));
}

// Every mode of XMATCH over the same table: from the column index and from
// the copied list.
void expect_xmatch_agrees(const Value& needle, const Table& t, const std::string& where) {
  const std::vector<Value> items = xmatch::items(t);
  for (std::int32_t mm : {-1, 0, 1, 2}) {
    for (std::int32_t sm : {1, -1, 2, -2}) {
      EXPECT_EQ(xmatch::locate_in(needle, t, mm, sm), xmatch::locate(needle, items, mm, sm))
          << where << " needle " << needle.debug() << " modes " << mm << "," << sm;
    }
  }
}

TEST(ExactIndex, AgreesWithTheLiteralWalkOnRandomColumns) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    Engine e;
    const std::uint32_t n = 1 + rng() % 40;
    for (std::uint32_t r = 0; r < n; ++r) {
      const std::string& input = kInputs[rng() % kInputs.size()];
      if (!input.empty()) ASSERT_TRUE(e.set_input({SheetId{0}, r + 2, 1}, input).has_value());
    }
    for (int edit = 0; edit < 3; ++edit) {
      const Table t = column_table(e, 1, 2, 2 + n - 1);
      for (const std::string& input : kInputs) {
        const Value needle = needle_of(input);
        const auto literal = util::find_literal(needle, n, t, FindMode::Exact, Orientation::ByRows);
        // The first search walks, the second builds the index, the third uses it.
        for (int pass = 0; pass < 3; ++pass) {
          EXPECT_EQ(util::find(needle, n, t, FindMode::Exact, Orientation::ByRows), literal)
              << "round " << round << " edit " << edit << " pass " << pass << " needle "
              << needle.debug();
        }
        // Unsorted data: the bisection over the column's copy settles where
        // the bisection over the cells does.
        for (FindMode mode : {FindMode::Ascending, FindMode::Descending}) {
          const auto walk = util::find_literal(needle, n, t, mode, Orientation::ByRows);
          for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(util::find(needle, n, t, mode, Orientation::ByRows), walk)
                << "round " << round << " edit " << edit << " needle " << needle.debug();
          }
        }
        expect_xmatch_agrees(needle, t, "round " + std::to_string(round));
      }
      // An edit inside the column must reach the next search.
      const std::string& input = kInputs[rng() % kInputs.size()];
      const CellCoord cell{SheetId{0}, 2 + static_cast<std::uint32_t>(rng() % n), 1};
      ASSERT_TRUE((input.empty() ? e.clear(cell) : e.set_input(cell, input)).has_value());
    }
  }
}

// A new engine in the place of a destroyed one never sees the old index.
TEST(ExactIndex, ForgetsColumnsOfADestroyedEngine) {
  std::optional<Engine> e;
  for (int i = 0; i < 4; ++i) {
    e.emplace();
    for (std::uint32_t r = 0; r < 10; ++r) {
      ASSERT_TRUE(e->set_input({SheetId{0}, r, 0}, std::to_string((r + i) % 10)).has_value());
    }
    const Table t = column_table(*e, 0, 0, 9);
    for (int pass = 0; pass < 3; ++pass) {
      EXPECT_EQ(util::find(Value::number(0), 10, t, FindMode::Exact, Orientation::ByRows),
                std::optional<std::uint64_t>((10 - i) % 10))
          << "engine " << i;
    }
  }
}

// Formula cells of the table recomputed in the same recalculation as the
// lookups that read them.
TEST(ExactIndex, FollowsTableFormulasThroughRecalculation) {
  Engine e;
  constexpr std::uint32_t kRows = 30;
  for (std::uint32_t r = 0; r < kRows; ++r) {
    const std::string row = std::to_string(r + 1);
    ASSERT_TRUE(e.set_input({SheetId{0}, r, 4}, std::to_string(r)).has_value());  // E
    ASSERT_TRUE(e.set_input({SheetId{0}, r, 0}, "=MOD(E" + row + ",7)").has_value());  // A
    ASSERT_TRUE(e.set_input({SheetId{0}, r, 2}, "=MATCH(D" + row + ",A$1:A$30,0)").has_value());
    ASSERT_TRUE(e.set_input({SheetId{0}, r, 3}, std::to_string(r % 9)).has_value());  // D
  }
  std::mt19937 rng(3);
  for (int step = 0; step < 20; ++step) {
    const std::uint32_t r = rng() % kRows;
    ASSERT_TRUE(e.set_input({SheetId{0}, r, 4}, std::to_string(rng() % 20)).has_value());
    for (std::uint32_t k = 0; k < kRows; ++k) {
      const double wanted = e.value({SheetId{0}, k, 3}).if_number() ? *e.value({SheetId{0}, k, 3}).if_number() : -1;
      std::optional<std::uint32_t> first;
      for (std::uint32_t i = 0; i < kRows && !first; ++i) {
        const double* a = e.value({SheetId{0}, i, 0}).if_number();
        if (a && *a == wanted) first = i;
      }
      const Value expected = first ? Value::number(*first + 1) : Value::from_error(ErrorKind::NA);
      EXPECT_EQ(e.value({SheetId{0}, k, 2}), expected) << "step " << step << " row " << k;
    }
  }
}

// On data sorted for the needle's class, the bisection finds the last
// element not greater (ascending) or not less (descending) than the needle,
// whatever lies between.
TEST(Bisection, AgreesWithLinearReferenceOnSortedData) {
  std::mt19937 rng(11);
  const std::vector<std::string> others = {"#N/A", "'text", "TRUE", ""};
  for (int round = 0; round < 80; ++round) {
    const bool descending = round % 2 == 1;
    Engine e;
    std::vector<std::optional<double>> numbers;  // per row: the number, or none
    double x = static_cast<double>(rng() % 5);
    const std::uint32_t n = 1 + rng() % 50;
    for (std::uint32_t r = 0; r < n; ++r) {
      std::string input;
      if (rng() % 3 == 0) {
        input = others[rng() % others.size()];
        numbers.push_back(std::nullopt);
      } else {
        x += static_cast<double>(rng() % 3);  // duplicates allowed
        const double v = descending ? 100 - x : x;
        input = std::to_string(static_cast<int>(v));
        numbers.push_back(v);
      }
      if (!input.empty()) ASSERT_TRUE(e.set_input({SheetId{0}, r, 0}, input).has_value());
    }
    const Table t = column_table(e, 0, 0, n - 1);
    for (int q = -2; q < 110; q += 1) {
      const double needle = static_cast<double>(q);
      std::optional<std::uint64_t> expected;
      for (std::uint32_t r = 0; r < n; ++r) {
        if (numbers[r] && (descending ? *numbers[r] >= needle : *numbers[r] <= needle)) expected = r;
      }
      const FindMode mode = descending ? FindMode::Descending : FindMode::Ascending;
      EXPECT_EQ(util::find(Value::number(needle), n, t, mode, Orientation::ByRows), expected)
          << "round " << round << " needle " << needle;
      EXPECT_EQ(util::find_literal(Value::number(needle), n, t, mode, Orientation::ByRows),
                expected)
          << "round " << round << " needle " << needle;
    }
  }
}

// The used part of a whole column is searched, skipping empty rows cheaply.
TEST(Bisection, WholeSparseColumn) {
  Engine e;
  ASSERT_TRUE(e.set_input({SheetId{0}, 3, 0}, "10").has_value());
  ASSERT_TRUE(e.set_input({SheetId{0}, 500000, 0}, "20").has_value());
  ASSERT_TRUE(e.set_input({SheetId{0}, 900000, 0}, "text").has_value());
  const Table t(RangeArg(RangeArg::Range{RangeRef(SheetId{0}, 0, 0, LAST_ROW, 0), &e}));
  ASSERT_EQ(t.rows(), 900001u);
  EXPECT_EQ(util::find(Value::number(15), t.rows(), t, FindMode::Ascending, Orientation::ByRows),
            std::optional<std::uint64_t>(3));
  EXPECT_EQ(util::find(Value::number(25), t.rows(), t, FindMode::Ascending, Orientation::ByRows),
            std::optional<std::uint64_t>(500000));
  EXPECT_EQ(util::find(Value::number(20), t.rows(), t, FindMode::Exact, Orientation::ByRows),
            std::optional<std::uint64_t>(500000));
}

TEST(Pattern, WholeTextMatchesIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } const cases[] = {
      {"b*", "BCD", true},     {"b*", "abc", false},   {"a~*", "a*", true},
      {"a~*", "ab", false},    {"~", "~", true},       {"~~", "~", true},
      {"~x", "X", true},       {"a?c", "abc", true},   {"a?c", "ac", false},
      {"*", "", true},         {"?", "", false},       {"*a*b", "xxaxxb", true},
      {"*a*b", "xxaxxbc", false}, {"straße", "STRASSE", true}, {"?", "é", true},
      {"*?*?", "a", false},    {"a**b", "ab", true},   {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pattern(c.pattern).is_match(c.text), c.match) << c.pattern << " / " << c.text;
  }
}

}  // namespace
}  // namespace engine_formula
