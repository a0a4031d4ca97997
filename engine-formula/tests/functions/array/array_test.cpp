// Array functions beyond the cases files: the hashed distinct rows and the
// keyed sort against their literal algorithms on random grids, the value
// ordering, RANDARRAY's draws from the shared counter, and spills of array
// results through the engine.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "eval/fixture.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/array/order.h"
#include "engine_formula/functions/math/rand.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

namespace arr = functions::array;
// Tests array functions at three levels. The distinct and sort helpers are compared with slow,
// literal versions on seeded random grids drawn from palette. Formulas are then evaluated
// directly, either against an engine or against a provider that counts cell reads. Last, formulas
// are put into engine cells and their spilled results are read back as the inputs change. The
// random number state is shared beyond a single test, so the ArrayEval fixture saves it and puts
// it back.
CellCoord at(std::string_view a1) {
  auto ref = CellRef::parse(a1);
  EXPECT_TRUE(ref.has_value()) << a1;
  return ref ? CellCoord{SheetId{0}, ref->row, ref->col} : CellCoord{SheetId{0}, 0, 0};
}
void put(Engine& e, std::string_view a1, std::string_view text) {
  // A rejected input is recorded as a failure but does not stop the test, so later checks in the
  // same test may fail as a consequence.
  auto r = e.set_input(at(a1), text);
  EXPECT_TRUE(r.has_value()) << a1 << " <- " << text;
}
Value num(double x) { return Value::number(x); }
Value txt(std::string s) { return Value::from_text(std::move(s)); }
Value err(ErrorKind k) { return Value::from_error(k); }

// Values chosen to collide under the equalities: case variants, a full
// upper-case mapping that grows, zeros of both signs, numbers one bit apart,
// the three kinds of blank-looking values and errors of several kinds.
std::vector<Value> palette() {
  // The order matters: random_grid draws from a prefix of this list, so the first entries turn up
  // in far more grids than the last ones.
  return {Value(),           num(0),   num(-0.0),         num(1),          num(0.3),
          num(0.1 + 0.2),    txt(""),  txt("a"),          txt("A"),        txt("ß"),
          txt("SS"),         txt("ss"), txt("10"),        Value::from_bool(false),
          Value::from_bool(true), err(ErrorKind::NA), err(ErrorKind::Div0), err(ErrorKind::Value)};
}

arr::Grid random_grid(std::mt19937& rng, const std::vector<Value>& pool) {
  arr::Grid g;
  g.rows = std::uniform_int_distribution<std::size_t>(1, 12)(rng);
  g.cols = std::uniform_int_distribution<std::size_t>(1, 3)(rng);
  // A narrow pool per grid makes duplicate rows common.
  const std::size_t width = std::uniform_int_distribution<std::size_t>(2, pool.size())(rng);
  // With a width of 2 a grid holds only the first two pool entries, the empty value and 0. The
  // pool must have at least two entries for the width draw to be valid.
  std::uniform_int_distribution<std::size_t> pick(0, width - 1);
  for (std::size_t i = 0; i < g.rows * g.cols; ++i) g.data.push_back(pool[pick(rng)]);
  return g;
}

// The algorithm as written: each row against the distinct rows so far.
std::vector<arr::Distinct> literal_distinct(const arr::Grid& g) {
  std::vector<arr::Distinct> out;
  for (std::size_t r = 0; r < g.rows; ++r) {
    bool found = false;
    for (arr::Distinct& d : out) {
      bool equal = true;
      // Each row is compared with the first row of a group, and the scan stops at the first column
      // that differs.
      for (std::size_t c = 0; c < g.cols && equal; ++c) equal = arr::same_distinct(g.at(r, c), g.at(d.first, c));
      if (equal) {
        ++d.count;
        found = true;
        break;
      }
    }
    // Groups stay in order of first appearance: rows a, b, a give {0, 2} and {1, 1}, that is,
    // first row and count.
    if (!found) out.push_back({r, 1});
  }
  return out;
}

// A stable insertion sort with sort_cmp, key by key.
std::vector<std::size_t> literal_sort(const std::vector<arr::SortKey>& keys, std::size_t rows) {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t pos = out.size();
    // Walks back from the end past the rows that must come after row r. Ascending values 2, 1, 2
    // build [0], then [1, 0], then [1, 0, 2].
    while (pos > 0) {
      std::weak_ordering o = std::weak_ordering::equivalent;
      for (const arr::SortKey& k : keys) {
        o = arr::sort_cmp(*k.values[out[pos - 1]], *k.values[r], k.descending);
        // The first key that tells the two rows apart decides; later keys matter only on a tie.
        if (o != 0) break;
      }
      // Stopping on a tie as well as on less keeps equal rows in their original order, which is
      // what makes the sort stable.
      if (!(o > 0)) break;
      --pos;
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(pos), r);
  }
  return out;
}

TEST(ArrayOrder, DistinctRowsMatchTheLiteralSearch) {
  // A constant seed gives the same grids on every run, so the round number in a failure message is
  // enough to find the grid again.
  std::mt19937 rng(20261218);
  const std::vector<Value> pool = palette();
  for (int round = 0; round < 400; ++round) {
    const arr::Grid g = random_grid(rng, pool);
    const auto fast = arr::distinct_rows(g);
    const auto slow = literal_distinct(g);
    // The sizes must agree before the loop below, which indexes both results with the same i.
    ASSERT_EQ(fast.size(), slow.size()) << "round " << round;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].first, slow[i].first) << "round " << round;
      EXPECT_EQ(fast[i].count, slow[i].count) << "round " << round;
    }
  }
}

TEST(ArrayOrder, KeyedSortMatchesTheLiteralStableSort) {
  std::mt19937 rng(7);
  const std::vector<Value> pool = palette();
  for (int round = 0; round < 400; ++round) {
    const arr::Grid g = random_grid(rng, pool);
    std::vector<arr::SortKey> keys;
    for (std::size_t c = 0; c < g.cols; ++c) {
      arr::SortKey k;
      k.descending = (rng() & 1) != 0;
      // The round rotates the columns so that each can become the leading key: with three columns,
      // round 1 uses the order 1, 2, 0. The keys hold pointers into g, so g must stay alive and
      // unchanged until both sorts are done.
      for (std::size_t r = 0; r < g.rows; ++r) k.values.push_back(&g.at(r, (c + round) % g.cols));
      keys.push_back(std::move(k));
    }
    // Row indexes are compared rather than values, so a different order among tied rows also
    // fails.
    EXPECT_EQ(arr::sorted_rows(g.rows, keys), literal_sort(keys, g.rows)) << "round " << round;
  }
}

TEST(ArrayOrder, SortCompareTable) {
  struct Case {
    Value a, b;
    bool descending;
    int expected;  // sign
  };
  // Numbers sort before text and text before booleans, and descending reverses that. An empty
  // value comes after an error in both directions, so it is not reversed. All errors tie, and text
  // compares without regard to case.
  const Case cases[] = {
      {num(1), txt("0"), false, -1},          {num(1), txt("0"), true, 1},
      {Value(), err(ErrorKind::NA), false, 1}, {Value(), err(ErrorKind::NA), true, 1},
      {Value(), Value(), true, 0},            {err(ErrorKind::NA), err(ErrorKind::Div0), false, 0},
      {txt("ß"), txt("ss"), false, 0},        {txt("abc"), txt("ABCD"), false, -1},
      {txt("é"), txt("z"), false, 1},         {num(-0.0), num(0), false, 0},
      {Value::from_bool(false), Value::from_bool(true), true, 1},
      {Value::from_bool(false), txt("z"), false, 1},
  };
  for (const Case& c : cases) {
    const std::weak_ordering o = arr::sort_cmp(c.a, c.b, c.descending);
    const int sign = o < 0 ? -1 : o > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.expected) << c.a.debug() << " vs " << c.b.debug() << (c.descending ? " desc" : "");
  }
  // Distinctness is finer than sort order: #N/A and #DIV/0! tie in the table above but are
  // different here, and an empty value equals neither 0 nor empty text.
  EXPECT_FALSE(arr::same_distinct(Value(), num(0)));
  EXPECT_FALSE(arr::same_distinct(Value(), txt("")));
  EXPECT_FALSE(arr::same_distinct(err(ErrorKind::NA), err(ErrorKind::Div0)));
  EXPECT_TRUE(arr::same_distinct(txt("Straße"), txt("STRASSE")));
}

double fixed_clock() { return 45366.5; }

class ArrayEval : public ::testing::Test {
 protected:
  // Runs after a failed test too, so a state set by one test does not leak into the next.
  ~ArrayEval() override { functions::math::rand::set_state(saved_); }
  Value eval(std::string_view formula) {
    auto e = parser::parse(formula);
    // A formula that does not parse comes back as a #NAME? error, so a typing mistake shows up as
    // a mismatch in the caller's comparison.
    if (!e) return err(ErrorKind::Name);
    // The engine serves as the cell provider, but the formula is never stored in it; Z100 only
    // tells the evaluator where the formula stands.
    const EvalContext ctx{engine_, engine_.registry(), &fixed_clock, at("Z100")};
    return eval::evaluate_formula(*e, ctx);
  }
  std::uint64_t saved_ = functions::math::rand::state();
  Engine engine_;
};

TEST_F(ArrayEval, RandArrayTakesOneSharedDrawPerElementInRowMajorOrder) {
  namespace rnd = functions::math::rand;
  const std::uint64_t start = 12345;
  rnd::set_state(start);
  const Value v = eval("=RANDARRAY(2,3,10,20)");
  const Array* a = v.if_array();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->rows(), 2u);
  ASSERT_EQ(a->cols(), 3u);
  for (std::size_t i = 0; i < 6; ++i) {
    // Element i is computed from the start state plus i increments, so the check depends on the
    // order of the draws as well as their values. A draw of 0.25 maps to 10 + 2.5 = 12.5.
    const double u = rnd::unit_from(start + i * rnd::kIncrement, fixed_clock());
    EXPECT_EQ(a->data()[i], num(10 + u * 10)) << i;
  }
  // Six elements must move the state by exactly six increments; an extra or a skipped draw would
  // shift every later random result.
  EXPECT_EQ(rnd::state(), start + 6 * rnd::kIncrement);
  // RAND continues the same sequence.
  EXPECT_EQ(eval("=RAND()"), num(rnd::unit_from(start + 6 * rnd::kIncrement, fixed_clock())));

  // Going back to the start lets the integer case be predicted from the same draws.
  rnd::set_state(start);
  const Value ints = eval("=RANDARRAY(1,4,1,6,TRUE)");
  ASSERT_NE(ints.if_array(), nullptr);
  for (std::size_t i = 0; i < 4; ++i) {
    const double u = rnd::unit_from(start + i * rnd::kIncrement, fixed_clock());
    // Both bounds are included, so the unit range is cut into six equal parts: a draw of 0.5 gives
    // 1 + 3 = 4.
    EXPECT_EQ(ints.if_array()->data()[i], num(1 + std::floor(u * 6))) << i;
  }
  // An argument error ends the call before any draw.
  rnd::set_state(start);
  // The lower bound 1 exceeds the upper bound 0, which makes the call fail.
  EXPECT_EQ(eval("=RANDARRAY(2,2,1,0)"), err(ErrorKind::Value));
  EXPECT_EQ(rnd::state(), start);
}

TEST_F(ArrayEval, HugeArgumentsAnswerAtOnce) {
  // Cells in the two far corners make the used range the whole sheet.
  put(engine_, "A1", "1");
  put(engine_, "XFD1048576", "2");
  const char* formulas[] = {"=SORT(A:XFD)",       "=UNIQUE(A:XFD)",      "=FILTER(A:XFD,A:A)",
                            "=TAKE(A:XFD,1)",     "=VSTACK(A:XFD)",      "=TOCOL(A:XFD)",
                            "=CHOOSEROWS(A:XFD,1)", "=SEQUENCE(100000,100000)",
                            "=EXPAND(1,1048576,1048576)"};
  // A:XFD covers 1,048,576 x 16,384 cells, over 17 billion, and must be refused rather than read.
  // That holds even for TAKE(A:XFD,1), whose result would be a single row.
  for (const char* f : formulas) EXPECT_EQ(eval(f), err(ErrorKind::Num)) << f;
  // Whole columns read only down to the last used row.
  EXPECT_EQ(eval("=ROWS(TAKE(A:B,-2))"), num(2));
}

// Counts the cells read one by one.
class CountingProvider : public testing::MapProvider {
 public:
  const Value& value(const CellCoord& c) const override {
    // Counts calls to value only; the scans inside next_stored and used_range are not included.
    // The counter is mutable because value is const.
    ++reads;
    return MapProvider::value(c);
  }
  mutable std::size_t reads = 0;
};

TEST(ArraySparse, TallRangesReadOnlyTheirStoredCells) {
  CountingProvider p;
  // Column A holds 3, 3 and 1 in rows 1, 3 and 30,000, and B6 holds 1, so the used range is 30,000
  // rows deep with four stored cells.
  p.set(0, 0, num(3));
  p.set(2, 0, num(3));
  p.set(29'999, 0, num(1));
  p.set(5, 1, num(1));
  const FunctionRegistry registry = FunctionRegistry::with_builtins();
  const EvalContext ctx{p, registry, &fixed_clock, at("Z1")};
  // UNIQUE finds 3, empty and 1. FILTER keeps row 6 alone, where B is 1. VSTACK cuts both columns
  // at the last used row, giving 2 x 30,000 rows. A1:Z300 leaves out the 1 in row 30,000, so its
  // sum is 3 + 3 + 1 = 7.
  const struct {
    const char* formula;
    Value expected;
  } cases[] = {
      {"=ROWS(UNIQUE(A:A))", num(3)},
      {"=INDEX(SORT(A:A,,-1),1)", num(3)},
      {"=ROWS(FILTER(A:A,B:B))", num(1)},
      {"=ROWS(TOCOL(A:B,1))", num(4)},
      {"=ROWS(VSTACK(A:A,B:B))", num(60'000)},
      {"=ROWS(HSTACK(A:A,B:B))", num(30'000)},
      {"=ROWS(TAKE(A:A,-5))", num(5)},
      {"=SUM(TOCOL(A1:Z300,1))", num(7)},
      {"=SUM(DROP(A1:Z300,1,1))", num(1)},
  };
  for (const auto& c : cases) {
    p.reads = 0;
    auto e = parser::parse(c.formula);
    ASSERT_TRUE(e.has_value()) << c.formula;
    EXPECT_EQ(eval::evaluate_formula(*e, ctx), c.expected) << c.formula;
    // The limit leaves room to read the four stored cells several times, yet fails at once if the
    // empty rows are visited.
    EXPECT_LE(p.reads, 20u) << c.formula;
  }
}

TEST(ArraySpill, ResultsSpillAreBlockedAndShrink) {
  Engine e;
  put(e, "D1", "b");
  put(e, "D2", "a");
  put(e, "D3", "c");
  put(e, "A1", "=SORT(D1:D3)");
  EXPECT_EQ(e.spill(at("A1")), (Spill{3, 1, false}));
  EXPECT_EQ(e.value(at("A1")), txt("a"));
  EXPECT_EQ(e.value(at("A3")), txt("c"));

  // A constant in the way blocks the whole spill.
  put(e, "A2", "x");
  EXPECT_EQ(e.value(at("A1")), err(ErrorKind::Spill));
  // A blocked spill writes none of its cells, so A3 loses its value although only A2 is in the
  // way.
  EXPECT_TRUE(e.content(at("A3")).is_empty());
  // Clearing the obstacle must bring the spill back without A1 being entered again.
  put(e, "A2", "");
  EXPECT_EQ(e.value(at("A2")), txt("b"));

  // A smaller result frees the cells it no longer covers.
  put(e, "D3", "a");
  // The source is now b, a, a, so the result has two rows.
  put(e, "B1", "=UNIQUE(D1:D3)");
  EXPECT_EQ(e.spill(at("B1")), (Spill{2, 1, false}));
  // A, a, a are equal without regard to case, so one row remains, spelled as its first occurrence.
  put(e, "D1", "A");
  EXPECT_EQ(e.value(at("B1")), txt("A"));
  EXPECT_TRUE(e.content(at("B2")).is_empty());
  EXPECT_EQ(e.spill_anchor(at("B2")), std::nullopt);

  // Readers of a spilled area see its new shape.
  put(e, "H1", "=SEQUENCE(3,2)");
  put(e, "J1", "=SUM(H1:I3)");
  // The numbers 1 to 6 add up to 21. After the array shrinks to 1 to 4 the same range gives 10,
  // because H3 and I3 are empty again.
  EXPECT_EQ(e.value(at("J1")), num(21));
  put(e, "H1", "=SEQUENCE(2,2)");
  EXPECT_EQ(e.value(at("J1")), num(10));
  EXPECT_TRUE(e.content(at("H3")).is_empty());
  EXPECT_EQ(e.spill_range(at("H1")), RangeRef(SheetId{0}, 0, 7, 1, 8));
}

}  // namespace
}  // namespace engine_formula
