// The lookup searches against their literal definitions: the exact-match
// index and the line copies against a plain walk on random columns and rows
// (also after edits and across engines), the lookup functions over indexed
// rows against a provider that gives no stamps, the bisection against a
// linear reference on sorted data with cells of other kinds in between, and
// wildcard patterns.
#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/lookup/search.h"
#include "engine_formula/parser/parser.h"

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

// Position i of line `index` along the orientation: row i of that column
// (by rows) or column i of that row (by columns).
CellCoord on_line(Orientation o, std::uint32_t index, std::uint32_t i) {
  return o == Orientation::ByRows ? CellCoord{SheetId{0}, i, index}
                                  : CellCoord{SheetId{0}, index, i};
}

// The line from position `start`, `count` long, `depth` lines deep: a
// one-column or one-row table, or a two-line table searched along its first.
Table line_table(const Engine& e, Orientation o, std::uint32_t index, std::uint32_t start,
                 std::uint32_t count, std::uint32_t depth) {
  const CellCoord a = on_line(o, index, start);
  const CellCoord b = on_line(o, index + depth - 1, start + count - 1);
  return Table(RangeArg(RangeArg::Range{RangeRef(SheetId{0}, a.row, a.col, b.row, b.col), &e}));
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

class ExactIndexLine : public ::testing::TestWithParam<Orientation> {};

// Columns searched by rows and rows searched by columns, alone or as the
// first line of a two-line table (VLOOKUP's and HLOOKUP's search); edits
// inside the line, beside it and in the next line.
TEST_P(ExactIndexLine, AgreesWithTheLiteralWalkOnRandomLines) {
  const Orientation o = GetParam();
  std::mt19937 rng(o == Orientation::ByRows ? 7 : 8);
  for (int round = 0; round < 60; ++round) {
    Engine e;
    const std::uint32_t n = 1 + rng() % 40;
    const std::uint32_t depth = 1 + round % 2;
    for (std::uint32_t d = 0; d < depth + 1; ++d) {
      for (std::uint32_t i = 0; i < n + 2; ++i) {
        const std::string& input = kInputs[rng() % kInputs.size()];
        if (!input.empty()) {
          ASSERT_TRUE(e.set_input(on_line(o, 1 + d, 1 + i), input).has_value());
        }
      }
    }
    for (int edit = 0; edit < 4; ++edit) {
      const Table t = line_table(e, o, 1, 2, n, depth);
      for (const std::string& input : kInputs) {
        const Value needle = needle_of(input);
        const auto literal = util::find_literal(needle, n, t, FindMode::Exact, o);
        // The first search walks, the second builds the index, the third uses it.
        for (int pass = 0; pass < 3; ++pass) {
          EXPECT_EQ(util::find(needle, n, t, FindMode::Exact, o), literal)
              << "round " << round << " edit " << edit << " pass " << pass << " needle "
              << needle.debug();
        }
        // Unsorted data: the bisection over the line's copy settles where
        // the bisection over the cells does.
        for (FindMode mode : {FindMode::Ascending, FindMode::Descending}) {
          const auto walk = util::find_literal(needle, n, t, mode, o);
          for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(util::find(needle, n, t, mode, o), walk)
                << "round " << round << " edit " << edit << " needle " << needle.debug();
          }
        }
        if (depth == 1) expect_xmatch_agrees(needle, t, "round " + std::to_string(round));
      }
      // Inside the searched line, past its end, or in the next line: only
      // the first must reach the next search, but none may break it.
      const std::string& input = kInputs[rng() % kInputs.size()];
      const std::uint32_t line = 1 + static_cast<std::uint32_t>(rng() % 2);
      const std::uint32_t pos = 2 + static_cast<std::uint32_t>(rng() % (n + 1));
      const CellCoord cell = on_line(o, line, pos);
      ASSERT_TRUE((input.empty() ? e.clear(cell) : e.set_input(cell, input)).has_value());
    }
  }
}

// Reads the engine's cells but promises nothing about them, so every lookup
// through it walks its line.
class Unstamped final : public CellProvider {
 public:
  explicit Unstamped(const Engine& e) : e_(e) {}
  std::optional<SheetId> sheet_id(std::string_view name) const override {
    return e_.sheet_id(name);
  }
  const Value& value(const CellCoord& cell) const override { return e_.value(cell); }
  std::optional<UsedRange> used_range(SheetId sheet) const override { return e_.used_range(sheet); }
  std::optional<CellCoord> next_stored(const RangeRef& range,
                                       const CellCoord& from) const override {
    return e_.next_stored(range, from);
  }

 private:
  const Engine& e_;
};

double fixed_clock() { return 45000; }

// HLOOKUP, MATCH, XMATCH and XLOOKUP over random rows, each formula
// evaluated three times against the engine (walk, build, use the index) and
// once against the unstamped reading of the same cells, after every edit.
TEST(RowLookups, AgreeWithTheWalkAcrossEdits) {
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    Engine e;
    const std::uint32_t n = 1 + rng() % 30;
    // Rows 1 and 2 from column B: keys and answers; row 4: the needles.
    for (std::uint32_t c = 1; c <= n; ++c) {
      for (std::uint32_t r : {0u, 1u}) {
        const std::string& input = kInputs[rng() % kInputs.size()];
        if (!input.empty()) {
          ASSERT_TRUE(e.set_input({SheetId{0}, r, c}, input).has_value());
        }
      }
    }
    for (std::uint32_t k = 0; k < kInputs.size(); ++k) {
      if (!kInputs[k].empty()) {
        ASSERT_TRUE(e.set_input({SheetId{0}, 3, k}, kInputs[k]).has_value());
      }
    }
    const std::string last = ast::col_to_letters(n);
    const std::string keys = "$B$1:$" + last + "$1";
    const std::string table = "$B$1:$" + last + "$2";
    const std::string answers = "$B$2:$" + last + "$2";
    const Unstamped walk(e);
    for (int edit = 0; edit < 3; ++edit) {
      for (std::uint32_t k = 0; k < kInputs.size(); ++k) {
        const std::string needle = ast::col_to_letters(k) + "4";
        std::vector<std::string> formulas = {
            "=HLOOKUP(" + needle + "," + table + ",2,FALSE)",
            "=HLOOKUP(" + needle + "," + table + ",2)",
            "=MATCH(" + needle + "," + keys + ",0)",
        };
        for (int mm : {-1, 0, 1, 2}) {
          for (int sm : {1, -1}) {
            const std::string modes = std::to_string(mm) + "," + std::to_string(sm);
            formulas.push_back("=XMATCH(" + needle + "," + keys + "," + modes + ")");
            formulas.push_back("=XLOOKUP(" + needle + "," + keys + "," + answers + ",\"none\"," +
                               modes + ")");
          }
        }
        for (const std::string& f : formulas) {
          auto expr = parser::parse(f);
          ASSERT_TRUE(expr.has_value()) << f;
          const CellCoord at{SheetId{0}, 6, 0};
          const Value expected =
              eval::evaluate_formula(*expr, EvalContext{walk, e.registry(), &fixed_clock, at});
          for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(eval::evaluate_formula(*expr, EvalContext{e, e.registry(), &fixed_clock, at}),
                      expected)
                << "round " << round << " edit " << edit << " pass " << pass << " " << f
                << " needle " << kInputs[k];
          }
        }
      }
      const std::string& input = kInputs[rng() % kInputs.size()];
      const CellCoord cell{SheetId{0}, static_cast<std::uint32_t>(rng() % 2),
                           1 + static_cast<std::uint32_t>(rng() % n)};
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

// The index brought up to date with the cells written since it was built:
// the first or last of equal keys written over (the next one takes its
// place), a key's only cell cleared, a kind changed, the same key written
// again, writes in a batch, and more writes between two searches than are
// remembered. Each step is searched once per needle, so the first search
// after the writes is the one that follows them.
TEST(ExactIndex, FollowsWrittenCellsAsTheWalkSeesThem) {
  struct Step {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::string>> writes;  // row, input ("" clears)
    bool batch = false;
  };
  const std::vector<Step> steps = {
      {"first of equal keys", {{1, "9"}}},
      {"last of equal keys", {{7, "b"}}},
      {"a middle one of equal keys", {{4, "9"}}},
      {"the only cell of a key cleared", {{0, ""}}},
      {"a number becomes a text of the same digits", {{2, "'2"}}},
      {"the same key in another case", {{3, "A"}}},
      {"a boolean and an error", {{5, "TRUE"}, {6, "#N/A"}}},
      {"written twice", {{8, "1"}, {8, "2"}}},
      {"in a batch", {{1, "a"}, {9, "a"}, {0, "9"}}, true},
      {"below the line", {{10, "a"}, {11, "1"}}},
  };
  Engine e;
  // Rows 1..10 of column B hold the line; the rows below are outside it.
  const std::vector<std::string> start = {"1", "a", "2", "a", "a", "3", "1", "a", "2", "1"};
  for (std::uint32_t r = 0; r < start.size(); ++r) {
    ASSERT_TRUE(e.set_input({SheetId{0}, r, 1}, start[r]).has_value());
  }
  const Table t = column_table(e, 1, 0, 9);
  const std::vector<std::string> needles = {"1", "2", "3", "9", "a", "A", "b", "TRUE", "'2"};
  auto expect_all = [&](const std::string& where) {
    for (const std::string& input : needles) {
      const Value needle = needle_of(input);
      EXPECT_EQ(util::find(needle, 10, t, FindMode::Exact, Orientation::ByRows),
                util::find_literal(needle, 10, t, FindMode::Exact, Orientation::ByRows))
          << where << ": needle " << needle.debug();
    }
  };
  // Walk, then build.
  expect_all("before");
  expect_all("built");
  for (const Step& step : steps) {
    if (step.batch) e.begin_batch();
    for (const auto& [row, input] : step.writes) {
      const CellCoord c{SheetId{0}, row, 1};
      ASSERT_TRUE((input.empty() ? e.clear(c) : e.set_input(c, input)).has_value());
    }
    if (step.batch) e.end_batch();
    expect_all(step.what);
  }
  // More writes than the log keeps, all of them beside the line but in its
  // column, then one inside it.
  for (std::uint32_t i = 0; i < 2'000; ++i) {
    ASSERT_TRUE(e.set_input({SheetId{0}, 20 + i % 7, 1}, std::to_string(i)).has_value());
  }
  ASSERT_TRUE(e.set_input({SheetId{0}, 3, 1}, "b").has_value());
  expect_all("after many writes");
}

// The A1 text of a cell.
std::string a1(const CellCoord& c) {
  return ast::col_to_letters(c.col) + std::to_string(c.row + 1);
}

// Formula cells of the table recomputed in the same recalculation as the
// lookups that read them. Lines (columns, or rows when searched by columns):
// 0 the table, 2 the lookups, 3 the needles, 4 the inputs of the table.
TEST_P(ExactIndexLine, FollowsTableFormulasThroughRecalculation) {
  const Orientation o = GetParam();
  Engine e;
  constexpr std::uint32_t kCount = 30;
  const std::string table = a1(on_line(o, 0, 0)) + ":" + a1(on_line(o, 0, kCount - 1));
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_TRUE(e.set_input(on_line(o, 4, i), std::to_string(i)).has_value());
    ASSERT_TRUE(e.set_input(on_line(o, 0, i), "=MOD(" + a1(on_line(o, 4, i)) + ",7)").has_value());
    const std::string match = "=MATCH(" + a1(on_line(o, 3, i)) + "," + table + ",0)";
    ASSERT_TRUE(e.set_input(on_line(o, 2, i), match).has_value());
    ASSERT_TRUE(e.set_input(on_line(o, 3, i), std::to_string(i % 9)).has_value());
  }
  std::mt19937 rng(3);
  for (int step = 0; step < 20; ++step) {
    const std::uint32_t i = rng() % kCount;
    ASSERT_TRUE(e.set_input(on_line(o, 4, i), std::to_string(rng() % 20)).has_value());
    for (std::uint32_t k = 0; k < kCount; ++k) {
      const double* wanted = e.value(on_line(o, 3, k)).if_number();
      std::optional<std::uint32_t> first;
      for (std::uint32_t j = 0; j < kCount && wanted && !first; ++j) {
        const double* x = e.value(on_line(o, 0, j)).if_number();
        if (x && *x == *wanted) first = j;
      }
      const Value expected = first ? Value::number(*first + 1) : Value::from_error(ErrorKind::NA);
      EXPECT_EQ(e.value(on_line(o, 2, k)), expected) << "step " << step << " at " << k;
    }
  }
}

// The table laid out by a spilled array that grows, shrinks and shifts:
// every cell it covers or frees must reach the lookups. Lines as above.
TEST_P(ExactIndexLine, FollowsSpilledTables) {
  const Orientation o = GetParam();
  Engine e;
  constexpr std::uint32_t kCount = 30;
  const std::string table = a1(on_line(o, 0, 0)) + ":" + a1(on_line(o, 0, kCount - 1));
  const std::string size = a1(on_line(o, 4, 0)), start = a1(on_line(o, 4, 1));
  const std::string shape = o == Orientation::ByRows ? size + ",1," : "1," + size + ",";
  ASSERT_TRUE(e.set_input(on_line(o, 4, 0), "10").has_value());
  ASSERT_TRUE(e.set_input(on_line(o, 4, 1), "0").has_value());
  ASSERT_TRUE(e.set_input(on_line(o, 0, 0), "=SEQUENCE(" + shape + start + ")").has_value());
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const std::string match = "=MATCH(" + a1(on_line(o, 3, i)) + "," + table + ",0)";
    ASSERT_TRUE(e.set_input(on_line(o, 2, i), match).has_value());
    ASSERT_TRUE(e.set_input(on_line(o, 3, i), std::to_string(i)).has_value());
  }
  std::mt19937 rng(4);
  for (int step = 0; step < 20; ++step) {
    const bool resize = rng() % 2 == 0;
    const std::string input = std::to_string(resize ? 1 + rng() % kCount : rng() % 10);
    ASSERT_TRUE(e.set_input(on_line(o, 4, resize ? 0 : 1), input).has_value());
    for (std::uint32_t k = 0; k < kCount; ++k) {
      std::optional<std::uint32_t> first;
      for (std::uint32_t j = 0; j < kCount && !first; ++j) {
        const double* x = e.value(on_line(o, 0, j)).if_number();
        if (x && *x == k) first = j;
      }
      const Value expected = first ? Value::number(*first + 1) : Value::from_error(ErrorKind::NA);
      EXPECT_EQ(e.value(on_line(o, 2, k)), expected) << "step " << step << " needle " << k;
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
      if (!input.empty()) {
        ASSERT_TRUE(e.set_input({SheetId{0}, r, 0}, input).has_value());
      }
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

INSTANTIATE_TEST_SUITE_P(Lines, ExactIndexLine,
                         ::testing::Values(Orientation::ByRows, Orientation::ByColumns),
                         [](const auto& info) {
                           return info.param == Orientation::ByRows ? "Columns" : "Rows";
                         });

}  // namespace
}  // namespace engine_formula
