// The order kept between recalculations and the direct computation of simple
// formulas (their evaluable steps), checked against the general evaluator with every schedule built
// afresh (Engine::set_general_paths): random sheets, edited cell by cell, in
// batches, by structural edits and full recalculations, must agree in every
// value, every changed list and every cycle reported.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_util.h"

namespace engine_formula {
namespace {

constexpr SheetId S0{0};
constexpr std::uint32_t kRows = 12;
constexpr std::uint32_t kCols = 6;

// VOL(x): volatile, x as a scalar; the same in both engines, unlike a counter.
Value vol_fn(Args args, const CallContext& ctx) { return ctx.scalar(args[0]); }

Engine checked_engine(bool general) {
  FunctionRegistry registry = FunctionRegistry::with_builtins();
  registry.register_(Builtin{"VOL", {1, 1}, vol_fn, nullptr, true, false});
  Engine e = Engine::with_registry(std::move(registry));
  if (general) e.set_general_paths(true);
  return e;
}

// Mostly formulas of the simple shapes (numbers and cells joined by
// operators, signs and percent), over cells anywhere, so cycles come and
// go, read through constants of every kind; the rest spill, read spills,
// ranges, other sheets and volatile cells, so the kept order meets every
// kind of change to what formulas read.
std::string random_input(std::mt19937& rng) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  auto ref = [&] {
    return std::string(1, static_cast<char>('A' + pick(kCols))) + std::to_string(1 + pick(kRows));
  };
  static const char* const kOps[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", ">=", "<="};
  auto op = [&] { return std::string(kOps[pick(std::size(kOps))]); };
  auto term = [&]() -> std::string {
    switch (pick(6)) {
      case 0: return std::to_string(pick(5));
      case 1: return "-" + ref();
      case 2: return ref() + "%";
      default: return ref();
    }
  };
  static const char* const kConstants[] = {"",  "0",    "2",   "-1.5", "x",  "'3",
                                           "TRUE", "#N/A", "1e308", "7",  "'"};
  switch (pick(20)) {
    case 0:
    case 1:
    case 2:
      return kConstants[pick(std::size(kConstants))];
    case 3:
      return "=" + ref();
    case 4:
      return "=" + term() + op() + term() + op() + term();
    case 5:
      return "=(" + term() + op() + term() + ")*" + term();
    case 6:
      return "=SUM(" + ref() + ":" + ref() + ")";
    case 7:
      return "=SEQUENCE(" + std::to_string(1 + pick(3)) + ",1," + ref() + ")";
    case 8:
      return "=" + ref() + "#";
    case 9:
      return "=VOL(" + ref() + ")+1";
    case 10:
      return "=Sheet2!" + ref() + "+" + ref();
    case 11:
      return "=IF(" + ref() + ">1," + ref() + ",-" + ref() + ")";
    case 12:
      return "=" + ref() + "+" + ref() + "+" + ref() + "+" + ref() + "+" + ref();
    default:
      return "=" + term() + op() + term();
  }
}

std::vector<Value> grid_values(const Engine& e) {
  std::vector<Value> out;
  for (SheetId s : {S0, SheetId{1}}) {
    for (std::uint32_t r = 0; r < kRows + 4; ++r) {
      for (std::uint32_t c = 0; c < kCols + 2; ++c) out.push_back(e.value(CellCoord{s, r, c}));
    }
  }
  return out;
}

// Every stored formula's text and tree, read without keeping a tree made
// again from the text: the fast engine lets the trees of formulas its steps
// serve go, the general one keeps them all.
std::vector<std::pair<std::string, Expr>> grid_formulas(const Engine& e) {
  std::vector<std::pair<std::string, Expr>> out;
  for (SheetId s : {S0, SheetId{1}}) {
    for (std::uint32_t r = 0; r < kRows + 4; ++r) {
      for (std::uint32_t c = 0; c < kCols + 2; ++c) {
        const CellContent::StoredFormula* f = e.content(CellCoord{s, r, c}).stored_formula();
        if (f) out.emplace_back(f->text(), *f->tree());
      }
    }
  }
  return out;
}

bool same_formulas(const Engine& fast, const Engine& general) {
  return grid_formulas(fast) == grid_formulas(general);
}

// How random_step draws: one of `kinds` is a full recalculation, up to
// `structural` an insert or delete of one or two rows or columns, up to
// `batch` a batch of 2 to 1 + batch_size inputs; the rest one input. One in
// `batch_sheet` (`edit_sheet`) inputs goes to the second sheet.
struct StepMix {
  unsigned kinds;
  unsigned structural;
  unsigned batch;
  unsigned batch_size;
  unsigned batch_sheet;
  unsigned edit_sheet;
};

// One random step on both engines, its reports and then every value compared.
void random_step(std::mt19937& rng, Engine& fast, Engine& general, const StepMix& mix,
                 std::string (*input)(std::mt19937&), const std::string& where) {
  const unsigned kind = static_cast<unsigned>(rng() % mix.kinds);
  if (kind == 0) {
    ASSERT_EQ(fast.recalc_all(), general.recalc_all()) << where << " recalc_all";
  } else if (kind <= mix.structural) {
    const auto at = static_cast<std::uint32_t>(rng() % kRows);
    const auto count = static_cast<std::uint32_t>(1 + rng() % 2);
    const bool rows = rng() % 2 == 0;
    const bool insert = rng() % 2 == 0;
    auto edit = [&](Engine& e) {
      if (rows) return insert ? e.insert_rows(S0, at, count) : e.delete_rows(S0, at, count);
      return insert ? e.insert_cols(S0, at % kCols, count) : e.delete_cols(S0, at % kCols, count);
    };
    const auto a = edit(fast);
    const auto b = edit(general);
    ASSERT_EQ(a.has_value(), b.has_value()) << where;
    if (a) {
      ASSERT_EQ(*a, *b) << where << " structural";
    }
  } else if (kind <= mix.batch) {
    // A batch of a few edits, on either sheet.
    fast.begin_batch();
    general.begin_batch();
    const unsigned n = 2 + static_cast<unsigned>(rng() % mix.batch_size);
    for (unsigned i = 0; i < n; ++i) {
      const CellCoord cell{SheetId{static_cast<std::uint32_t>(rng() % mix.batch_sheet == 0)},
                           static_cast<std::uint32_t>(rng() % kRows),
                           static_cast<std::uint32_t>(rng() % kCols)};
      const std::string text = input(rng);
      ASSERT_TRUE(fast.set_input(cell, text)) << where << " " << text;
      ASSERT_TRUE(general.set_input(cell, text)) << where << " " << text;
    }
    ASSERT_EQ(fast.end_batch(), general.end_batch()) << where << " batch";
  } else {
    const CellCoord cell{SheetId{static_cast<std::uint32_t>(rng() % mix.edit_sheet == 0)},
                         static_cast<std::uint32_t>(rng() % kRows),
                         static_cast<std::uint32_t>(rng() % kCols)};
    const std::string text = input(rng);
    const auto a = fast.set_input(cell, text);
    const auto b = general.set_input(cell, text);
    ASSERT_TRUE(a && b) << where << " " << text;
    ASSERT_EQ(a->changed, b->changed) << where << " " << text;
    ASSERT_EQ(a->cycle, b->cycle) << where << " " << text;
  }
  ASSERT_EQ(grid_values(fast), grid_values(general)) << where;
  ASSERT_TRUE(same_formulas(fast, general)) << where << " formulas";
}

// Random two-sheet workbooks, each stepped on a default engine and on one
// with general paths.
void random_workbooks(unsigned seeds, int steps, const StepMix& mix,
                      std::string (*input)(std::mt19937&)) {
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    Engine fast = checked_engine(false);
    Engine general = checked_engine(true);
    ASSERT_TRUE(fast.add_sheet("Sheet2"));
    ASSERT_TRUE(general.add_sheet("Sheet2"));
    for (int step = 0; step < steps; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      ASSERT_NO_FATAL_FAILURE(random_step(rng, fast, general, mix, input, where));
    }
  }
}

TEST(GeneralPaths, KeptOrderAndSimpleFormulasAgreeWithTheGeneralEvaluator) {
  random_workbooks(50, 160, StepMix{40, 1, 4, 5, 4, 5}, random_input);
}

// A formula of the shapes kept as evaluable steps, nested `depth` deep:
// numbers (0 and overflowing ones among them), cells, signs, percent and
// every operator up to ">=", so that numbers, errors, texts and truth values
// meet at every level and the largest pass kSimpleNodes.
std::string deep_formula(std::mt19937& rng, int depth) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  if (depth == 0 || pick(4) == 0) {
    static const char* const kNumbers[] = {"0", "1", "2.5", "1e308", "1e-308", "3"};
    if (pick(3) == 0) return kNumbers[pick(std::size(kNumbers))];
    return std::string(1, static_cast<char>('A' + pick(kCols))) + std::to_string(1 + pick(kRows));
  }
  static const char* const kOps[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="};
  switch (pick(6)) {
    case 0: return "-" + deep_formula(rng, depth - 1);
    case 1: return "(" + deep_formula(rng, depth - 1) + ")%";
    case 2: return "+(" + deep_formula(rng, depth - 1) + ")";
    default:
      return "(" + deep_formula(rng, depth - 1) + kOps[pick(std::size(kOps))] +
             deep_formula(rng, depth - 1) + ")";
  }
}

// Deep formulas of those shapes over constants of every kind, entered,
// moved by row and column inserts and deletes (which rewrite their
// references, so their steps must be made again) and recalculated.
TEST(GeneralPaths, EvaluableStepsAgreeWithTheTreeOnDeepFormulas) {
  static const char* const kConstants[] = {"",  "0", "2",    "-1.5",  "x",   "'3",  "TRUE",
                                           "#N/A", "1e308", "-1e308", "1e-300", "'", "FALSE"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Engine fast = checked_engine(false);
    Engine general = checked_engine(true);
    for (int step = 0; step < 120; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const unsigned kind = static_cast<unsigned>(rng() % 30);
      if (kind == 0) {
        ASSERT_EQ(fast.recalc_all(), general.recalc_all()) << where << " recalc_all";
      } else if (kind <= 2) {
        const auto at = static_cast<std::uint32_t>(rng() % kRows);
        const bool rows = rng() % 2 == 0;
        const bool insert = rng() % 2 == 0;
        auto edit = [&](Engine& e) {
          if (rows) return insert ? e.insert_rows(S0, at, 1) : e.delete_rows(S0, at, 1);
          return insert ? e.insert_cols(S0, at % kCols, 1) : e.delete_cols(S0, at % kCols, 1);
        };
        const auto a = edit(fast);
        const auto b = edit(general);
        ASSERT_EQ(a.has_value(), b.has_value()) << where;
        if (a) {
          ASSERT_EQ(*a, *b) << where << " structural";
        }
      } else {
        const CellCoord cell{S0, static_cast<std::uint32_t>(rng() % kRows),
                             static_cast<std::uint32_t>(rng() % kCols)};
        const std::string text = rng() % 3 == 0
                                     ? std::string(kConstants[rng() % std::size(kConstants)])
                                     : "=" + deep_formula(rng, 1 + static_cast<int>(rng() % 5));
        const auto a = fast.set_input(cell, text);
        const auto b = general.set_input(cell, text);
        ASSERT_TRUE(a && b) << where << " " << text;
        ASSERT_EQ(*a, *b) << where << " " << text;
      }
      ASSERT_EQ(grid_values(fast), grid_values(general)) << where;
    }
  }
}

// The edges of the evaluable steps, each formula on its own: overflow in
// the middle of a formula (a result that is not finite is "#NUM!" from
// there on, even when divided by or divided by zero), errors meeting
// errors (the left one wins), empty cells, texts and truth values as
// operands, a lone cell, signs and percent on every kind of value.
TEST(GeneralPaths, EvaluableStepsAgreeAtTheEdges) {
  // A1 1e308, B1 empty, C1 text, D1 TRUE, E1 #N/A, F1 numeric text, A2 0.
  const std::vector<std::pair<CellCoord, std::string>> inputs = {
      {{S0, 0, 0}, "1e308"}, {{S0, 0, 2}, "x"}, {{S0, 0, 3}, "TRUE"},
      {{S0, 0, 4}, "#N/A"},  {{S0, 0, 5}, "'3"}, {{S0, 1, 0}, "0"},
  };
  static const char* const kFormulas[] = {
      "=A1*10/0",     "=1/(A1*10)",   "=-(A1*10)/0",  "=(A1*10)-(A1*10)", "=A1*A1*0",
      "=(A1*10)%",    "=-(A1*10)",    "=(A1*10)>1",   "=(A1*10)&1",       "=A1+A1-A1",
      "=A1/A2",       "=A2/A2",       "=1/0+E1",      "=E1+1/0",          "=E1/0",
      "=B1",          "=B1+1",        "=-B1",         "=B1%",             "=B1=0",
      "=B1=\"\"",     "=B1&B1",       "=C1",          "=C1+1",            "=-C1",
      "=C1&1",        "=C1>1",        "=D1",          "=D1+1",            "=-D1",
      "=D1%",         "=D1=TRUE",     "=E1",          "=-E1",             "=F1*2",
      "=F1",          "=F1=3",        "=2^0.5",       "=A2^-1",           "=A2^0",
      "=-(-(-A1))",   "=+A1%%",       "=1-2-3-4",     "=2*3+4*5-6/7",     "=(1<2)+(2<1)",
  };
  for (const char* text : kFormulas) {
    Engine fast = checked_engine(false);
    Engine general = checked_engine(true);
    for (Engine* e : {&fast, &general}) {
      for (const auto& [cell, input] : inputs) ASSERT_TRUE(e->set_input(cell, input));
    }
    const CellCoord at{S0, 3, 3};
    const auto a = fast.set_input(at, text);
    const auto b = general.set_input(at, text);
    ASSERT_TRUE(a && b) << text;
    EXPECT_EQ(*a, *b) << text;
    EXPECT_EQ(fast.value(at), general.value(at)) << text;
  }
}

// Formulas of the evaluable shapes around the range aggregates whose result
// a recalculation shares (SUM, AVERAGE, MIN, MAX, PRODUCT, SUMSQ of one
// range of the own sheet), and near misses that must take the general path
// (two arguments, another sheet, a range expression, COUNT, a lower-case
// name): over whole columns and rows, areas and single cells holding every
// kind of constant, errors and other aggregates; some lie inside the range
// they read, so cycles come and go.
std::string aggregate_input(std::mt19937& rng) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  auto ref = [&] {
    return std::string(1, static_cast<char>('A' + pick(kCols))) + std::to_string(1 + pick(kRows));
  };
  auto col = [&] { return std::string(1, static_cast<char>('A' + pick(kCols))); };
  auto range = [&]() -> std::string {
    switch (pick(5)) {
      case 0: {
        const std::string c = col();
        return c + ":" + c;
      }
      case 1: return col() + ":" + col();
      case 2: {
        const std::string r = std::to_string(1 + pick(kRows));
        return r + ":" + r;
      }
      case 3: return ref();
      default: return ref() + ":" + ref();
    }
  };
  static const char* const kAggregates[] = {"SUM", "AVERAGE", "MIN", "MAX", "PRODUCT", "SUMSQ"};
  auto agg = [&] { return std::string(kAggregates[pick(std::size(kAggregates))]) + "(" + range() + ")"; };
  static const char* const kOps[] = {"+", "-", "*", "/", "^", "&", "=", "<", ">="};
  auto op = [&] { return std::string(kOps[pick(std::size(kOps))]); };
  static const char* const kConstants[] = {"",     "0",    "2",  "-1.5",   "x",     "'3", "TRUE",
                                           "#N/A", "1e308", "7", "#DIV/0!", "FALSE", "-4"};
  switch (pick(16)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return kConstants[pick(std::size(kConstants))];
    case 4: return "=" + ref() + "/" + agg();
    case 5: return "=" + agg();
    case 6: return "=" + agg() + op() + std::to_string(pick(4));
    case 7: return "=-" + agg() + "%";
    case 8: return "=(" + ref() + op() + agg() + ")" + op() + agg();
    case 9: return "=" + ref() + op() + ref();
    case 10: return "=SUM(" + range() + "," + ref() + ")";
    case 11: return "=SUM(Sheet2!" + range() + ")+" + ref();
    case 12: return "=MAX(" + ref() + ":" + ref() + " " + range() + ")";
    case 13: return "=COUNT(" + range() + ")*" + ref();
    case 14: return "=sum(" + range() + ")";
    default: return "=" + ref() + "*" + agg() + "-" + agg();
  }
}

// The aggregate steps against the general evaluator: random sheets edited
// cell by cell, in batches (results shared in one recalculation meet writes
// to the ranges they read), by row and column inserts and deletes (which
// rewrite the ranges), and full recalculations.
TEST(GeneralPaths, SharedAggregateStepsAgreeWithTheGeneralEvaluator) {
  random_workbooks(40, 150, StepMix{30, 2, 6, 6, 5, 6}, aggregate_input);
}

// SUM(x): 1000 + the number of x's cells; replaces the built-in SUM.
Value counting_sum(Args args, const CallContext& ctx) {
  const auto range = ctx.range(args[0]);
  if (!range) return Value::from_error(range.error());
  return Value::number(1000 + static_cast<double>(range->rows() * range->cols()));
}

// A column of shares, A{r}/SUM(A:A) and its neighbours, edited in column A
// (numbers, text, errors, a cleared cell, a formula, a cycle through the
// sum) between full recalculations: every formula reads the one sum the
// recalculation shares. An engine whose SUM is another function computes
// that function in both paths.
TEST(GeneralPaths, ColumnsOfSharesAgreeAcrossEditsOfTheColumnTheyShare) {
  constexpr std::uint32_t kShareRows = 3000;
  for (const bool own_sum : {false, true}) {
    auto make = [&](bool general) {
      FunctionRegistry registry = FunctionRegistry::with_builtins();
      if (own_sum) registry.register_(Builtin{"SUM", {1, 1}, counting_sum});
      Engine e = Engine::with_registry(std::move(registry));
      if (general) e.set_general_paths(true);
      return e;
    };
    Engine fast = make(false);
    Engine general = make(true);
    for (Engine* e : {&fast, &general}) {
      e->begin_batch();
      for (std::uint32_t r = 0; r < kShareRows; ++r) {
        const std::string row = std::to_string(r + 1);
        ASSERT_TRUE(e->set_input(CellCoord{S0, r, 0}, std::to_string(r % 97 + 1)));
        ASSERT_TRUE(e->set_input(CellCoord{S0, r, 1}, "=A" + row + "/SUM(A:A)"));
        ASSERT_TRUE(e->set_input(CellCoord{S0, r, 2}, "=B" + row + "*MAX(A1:A3000)-MIN(A:A)"));
      }
      ASSERT_TRUE(e->set_input(CellCoord{S0, 0, 3}, "=AVERAGE(B:B)+SUM(C:C)"));
      (void)e->end_batch();
    }
    const std::vector<std::pair<CellCoord, std::string>> edits = {
        {{S0, 1500, 0}, "5"},         {{S0, 0, 0}, "-3"},       {{S0, 2999, 0}, "1e308"},
        {{S0, 2998, 0}, "1e308"},     {{S0, 2998, 0}, "2"},      {{S0, 10, 0}, "x"},
        {{S0, 11, 0}, "#N/A"},        {{S0, 11, 0}, ""},         {{S0, 12, 0}, "=A14*2"},
        {{S0, 13, 0}, "=SUM(A:A)"},   {{S0, 13, 0}, "4"},        {{S0, 3000, 0}, "7"},
        {{S0, 3000, 1}, "=SUM(A:A)"}, {{S0, 1500, 0}, "TRUE"},   {{S0, 1500, 0}, "=B1"},
    };
    for (const auto& [cell, text] : edits) {
      const std::string where = std::string(own_sum ? "own SUM " : "") + text;
      const auto a = fast.set_input(cell, text);
      const auto b = general.set_input(cell, text);
      ASSERT_TRUE(a && b) << where;
      EXPECT_EQ(*a, *b) << where;
      EXPECT_EQ(fast.recalc_all(), general.recalc_all()) << where;
      for (std::uint32_t r = 0; r <= kShareRows; r += 3) {
        for (std::uint32_t c = 0; c < 4; ++c) {
          ASSERT_EQ(fast.value(CellCoord{S0, r, c}), general.value(CellCoord{S0, r, c}))
              << where << " at " << r << "," << c;
        }
      }
    }
  }
}

// A long chain and a grid, edited at the head and in the middle, with a
// cycle closed and opened again: the kept order serves wide edits, and
// what it reports is what schedules built afresh report.
TEST(GeneralPaths, WideEditsOfChainsAndGridsAgree) {
  Engine fast = checked_engine(false);
  Engine general = checked_engine(true);
  for (Engine* e : {&fast, &general}) {
    e->begin_batch();
    ASSERT_TRUE(e->set_input(CellCoord{S0, 0, 0}, "1"));
    for (std::uint32_t r = 1; r < 3000; ++r) {
      ASSERT_TRUE(e->set_input(CellCoord{S0, r, 0}, "=A" + std::to_string(r) + "+1"));
      ASSERT_TRUE(e->set_input(CellCoord{S0, r, 1}, "=A" + std::to_string(r + 1) + "*B" +
                                                        std::to_string(r) + "/2"));
    }
    (void)e->end_batch();
  }
  const std::vector<std::pair<CellCoord, std::string>> edits = {
      {{S0, 0, 0}, "5"},
      {{S0, 0, 1}, "3"},
      {{S0, 1500, 0}, "=A1500-1"},
      {{S0, 0, 0}, "=A2999"},  // closes a cycle through the whole chain
      {{S0, 0, 0}, "2"},       // opens it again
      {{S0, 10, 0}, "x"},
      {{S0, 10, 0}, "=A10+1"},
      {{S0, 0, 1}, "=SEQUENCE(4)"},  // spills over B2:B4, which are taken
      {{S0, 0, 1}, "7"},
  };
  for (const auto& [cell, text] : edits) {
    const auto a = fast.set_input(cell, text);
    const auto b = general.set_input(cell, text);
    ASSERT_TRUE(a && b) << text;
    EXPECT_EQ(*a, *b) << text;
    EXPECT_EQ(fast.recalc_all(), general.recalc_all()) << text;
    for (std::uint32_t r = 0; r < 3000; r += 7) {
      for (std::uint32_t c = 0; c < 2; ++c) {
        ASSERT_EQ(fast.value(CellCoord{S0, r, c}), general.value(CellCoord{S0, r, c}))
            << text << " at " << r << "," << c;
      }
    }
  }
}

// A wide edit (more formulas to run than a walk from the edited cell takes
// on) goes on from the formulas the walk left waiting; the general paths
// schedule the whole edit. Each sheet is loaded into both engines and edited
// cell by cell: every changed list, cycle and value must agree.
TEST(GeneralPaths, WideEditsGoOnFromWhereTheWalkStopped) {
  using Cells = std::vector<std::pair<CellCoord, std::string>>;
  auto at = [](std::uint32_t r, std::uint32_t c) { return CellCoord{S0, r, c}; };
  auto a1 = [](std::uint32_t r, std::uint32_t c) {
    return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
  };
  // A column chain from row 1 down to row n of column c, each =above+1.
  auto chain = [&](Cells& out, std::uint32_t c, std::uint32_t n, const std::string& op = "+1") {
    for (std::uint32_t r = 1; r < n; ++r) out.emplace_back(at(r, c), "=" + a1(r - 1, c) + op);
  };
  struct Case {
    const char* name;
    Cells load;
    Cells edits;
  };
  std::vector<Case> cases;
  {
    Case k{"a chain whose values all change", {{at(0, 0), "1"}}, {{at(0, 0), "5"}, {at(0, 0), "-2"}}};
    chain(k.load, 0, 5000);
    cases.push_back(std::move(k));
  }
  {
    // Values stop changing at 3,000, past the walk's reach.
    Case k{"a chain that stops changing after the walk", {{at(0, 0), "1"}},
           {{at(0, 0), "5"}, {at(0, 0), "2900"}, {at(0, 0), "1"}}};
    for (std::uint32_t r = 1; r < 5000; ++r) {
      k.load.emplace_back(at(r, 0), "=MIN(" + a1(r - 1, 0) + "+1,3000)");
    }
    cases.push_back(std::move(k));
  }
  {
    // Forty formulas read the head, a hundred read each of those: the walk
    // stops in the middle of a sweep, with ready formulas still waiting.
    Case k{"a fan of fans", {{at(0, 0), "1"}}, {{at(0, 0), "3"}, {at(0, 0), "x"}, {at(0, 0), "4"}}};
    for (std::uint32_t i = 0; i < 40; ++i) {
      k.load.emplace_back(at(i, 1), "=A1+" + std::to_string(i));
      for (std::uint32_t j = 0; j < 100; ++j) {
        k.load.emplace_back(at(i * 100 + j, 2 + (j % 3)), "=" + a1(i, 1) + "*" + std::to_string(j));
      }
    }
    cases.push_back(std::move(k));
  }
  {
    // A branch whose value never changes (its readers run only in the
    // general paths), beside the chain; ranges and a spill far down.
    Case k{"ranges, a spill and an unchanged branch downstream", {{at(0, 0), "1"}},
           {{at(0, 0), "7"}, {at(3000, 0), "=A3000*2"}, {at(0, 0), "8"}, {at(2990, 1), "x"}, {at(0, 0), "9"}}};
    chain(k.load, 0, 4000);
    k.load.emplace_back(at(0, 3), "=A1*0");
    chain(k.load, 3, 3000);
    k.load.emplace_back(at(0, 5), "=SUM(A2500:A4000)");
    k.load.emplace_back(at(1, 5), "=F1/A3999");
    k.load.emplace_back(at(2, 5), "=SEQUENCE(3,1,A3500)");
    k.load.emplace_back(at(2988, 1), "=A3990");
    k.load.emplace_back(at(2989, 1), "=SEQUENCE(2,1,A3991)");  // blocked by B2991 later
    cases.push_back(std::move(k));
  }
  {
    // Two chains reading each other's rows, edited in the middle and at the
    // head; one edit closes a cycle through the rest and one opens it.
    Case k{"two chains read across, with a cycle made and broken", {{at(0, 0), "1"}, {at(0, 1), "2"}},
           {{at(0, 0), "3"}, {at(1000, 0), "=A1000-1"}, {at(0, 1), "=B3499"}, {at(0, 1), "4"},
            {at(0, 0), "6"}}};
    for (std::uint32_t r = 1; r < 3500; ++r) {
      k.load.emplace_back(at(r, 0), "=" + a1(r - 1, 0) + "+" + a1(r - 1, 1));
      k.load.emplace_back(at(r, 1), "=" + a1(r - 1, 1) + "-1");
    }
    cases.push_back(std::move(k));
  }

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine fast = checked_engine(false);
    Engine general = checked_engine(true);
    for (Engine* e : {&fast, &general}) {
      e->begin_batch();
      for (const auto& [cell, text] : k.load) ASSERT_TRUE(e->set_input(cell, text)) << text;
      (void)e->end_batch();
    }
    for (const auto& [cell, text] : k.edits) {
      const auto a = fast.set_input(cell, text);
      const auto b = general.set_input(cell, text);
      ASSERT_TRUE(a && b) << text;
      EXPECT_EQ(*a, *b) << text;
      for (const auto& [c, content] : general.cells(S0)) {
        ASSERT_EQ(fast.value(c), general.value(c)) << text << " at " << c.row << "," << c.col;
      }
      ASSERT_EQ(fast.cells(S0).size(), general.cells(S0).size()) << text;
    }
  }
}

// A formula mostly reads the one run just before it (the next cell of a
// chain), which a pass reads without a lookup; the general paths always look
// it up. Each sheet is edited step by step in both engines: the same cell of
// the other sheet read right after, the last formula run emptied inside a
// batch and its place taken by another cell, and rows inserted above it must
// read as in the general paths, with every value and report the same.
TEST(GeneralPaths, ReadsOfTheFormulaRunJustBeforeAgree) {
  constexpr SheetId S1{1};
  struct Step {
    CellCoord cell;
    std::string text;
    enum class Kind { Input, Begin, End, InsertRows } kind = Kind::Input;
  };
  using Kind = Step::Kind;
  auto at = [](SheetId s, std::uint32_t r, std::uint32_t c) { return CellCoord{s, r, c}; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"the same cell of the other sheet read next",
       {{at(S1, 0, 0), "5"},
        {at(S0, 0, 1), "1"},
        {at(S0, 0, 0), "=B1*2"},
        {at(S0, 1, 0), "=Sheet2!A1+A1*0"},
        {at(S0, 2, 0), "=A2+Sheet2!A3"},
        {at(S1, 2, 0), "=Sheet1!A3*0+A1"},
        {at(S1, 1, 0), "=Sheet1!A2-A1"},
        {at(S0, 0, 1), "3"},
        {at(S1, 0, 0), "7"},
        {at(S0, 0, 1), "x"},
        {at(S0, 0, 1), "4"}}},
      {"the formula run last emptied and its place taken in a batch",
       {{at(S0, 0, 0), "1"},
        {at(S0, 1, 0), "=A1+1"},
        {at(S0, 0, 1), "=A2*3"},
        {at(S0, 0, 0), "2"},
        {{}, "", Kind::Begin},
        {at(S0, 0, 1), ""},
        {at(S0, 4, 3), "42"},
        {at(S0, 5, 3), "=A1"},
        {{}, "", Kind::End},
        {at(S0, 0, 0), "3"}}},
      {"rows inserted above the formula run last",
       {{at(S0, 0, 0), "1"},
        {at(S0, 3, 0), "=A1+1"},
        {at(S0, 4, 0), "=A4*2"},
        {at(S0, 0, 0), "2"},
        {at(S0, 2, 0), "", Kind::InsertRows},
        {at(S0, 7, 1), "=A6+A5"},
        {at(S0, 0, 0), "5"},
        {at(S0, 0, 0), "", Kind::InsertRows},
        {at(S0, 1, 0), "6"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine fast = checked_engine(false);
    Engine general = checked_engine(true);
    ASSERT_TRUE(fast.add_sheet("Sheet2"));
    ASSERT_TRUE(general.add_sheet("Sheet2"));
    for (std::size_t i = 0; i < k.steps.size(); ++i) {
      const Step& step = k.steps[i];
      const std::string where = "step " + std::to_string(i) + " " + step.text;
      switch (step.kind) {
        case Kind::Input: {
          const auto a = fast.set_input(step.cell, step.text);
          const auto b = general.set_input(step.cell, step.text);
          ASSERT_EQ(a.has_value(), b.has_value()) << where;
          if (a) {
            ASSERT_EQ(*a, *b) << where;
          }
          break;
        }
        case Kind::Begin:
          fast.begin_batch();
          general.begin_batch();
          break;
        case Kind::End:
          ASSERT_EQ(fast.end_batch(), general.end_batch()) << where;
          break;
        case Kind::InsertRows: {
          const auto a = fast.insert_rows(step.cell.sheet, step.cell.row, 2);
          const auto b = general.insert_rows(step.cell.sheet, step.cell.row, 2);
          ASSERT_EQ(a.has_value(), b.has_value()) << where;
          if (a) {
            ASSERT_EQ(*a, *b) << where;
          }
          break;
        }
      }
      ASSERT_EQ(grid_values(fast), grid_values(general)) << where;
    }
  }
}

}  // namespace
}  // namespace engine_formula
