// Recalculation: what a change reports (across sheets too), spills (laid,
// blocked, shrinking, growing), circular references, manual mode, batches,
// and the bounds on extra passes for spills and volatile formulas.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::cells;
using test::num;
using test::put;
using test::txt;

TEST(Recalc, ReportsChangedFormulasSortedOnce) {
  Engine e;
  put(e, "A1", "1");
  put(e, "B1", "=A1+1");
  put(e, "A2", "=A1*2");
  put(e, "C3", "=B1+A2");
  put(e, "D4", "=A1*0");
  Recalc r = put(e, "A1", "2");
  // D4 stays 0 and is not reported; the edited constant is not reported.
  EXPECT_EQ(r.changed, cells({"B1", "A2", "C3"}));
  EXPECT_FALSE(r.cycle.has_value());
  EXPECT_EQ(e.value(at("C3")), num(7));
  // A new formula with the value its cell held before is still new.
  put(e, "E1", "1");
  r = put(e, "E1", "=1");
  EXPECT_EQ(r.changed, cells({"E1"}));
  // Re-entering a formula with the same value reports nothing.
  r = put(e, "E1", "=2-1");
  EXPECT_TRUE(r.changed.empty());
}

// Held results: each formula cell shows its given result, reported as
// changed, and its readers compute from it; constants and empty cells are
// passed by. A run that computes the cell again (a
// precedent changed) gives the formula's own result. In manual mode the
// readers wait for the next calculation.
TEST(Recalc, HeldResultsStandUntilTheCellIsComputedAgain) {
  for (const bool manual : {false, true}) {
    Engine e;
    put(e, "A1", "3");
    put(e, "B1", "=NOSUCHFUNCTION(A1)");
    put(e, "C1", "=B1&\"!\"");
    put(e, "D1", "=NOSUCHFUNCTION(1)");
    (void)e.set_manual(manual);
    const Recalc r = e.hold_results({{at("B1"), txt("III")}, {at("A1"), num(9)}, {at("E9"), num(1)}});
    EXPECT_EQ(r.changed, manual ? cells({"B1"}) : cells({"B1", "C1"})) << manual;
    EXPECT_EQ(e.value(at("B1")), txt("III")) << manual;
    EXPECT_EQ(e.value(at("A1")), num(3)) << manual;
    EXPECT_EQ(e.value(at("D1")), Value::from_error(ErrorKind::Name)) << manual;
    EXPECT_EQ(e.value(at("C1")), manual ? Value::from_error(ErrorKind::Name) : txt("III!")) << manual;
    EXPECT_EQ(e.pending(), manual ? cells({"C1"}) : std::vector<CellCoord>{}) << manual;
    (void)e.set_manual(false);
    EXPECT_EQ(e.value(at("C1")), txt("III!")) << manual;
    put(e, "A1", "4");
    EXPECT_EQ(e.value(at("B1")), Value::from_error(ErrorKind::Name)) << manual;
    EXPECT_EQ(e.value(at("C1")), Value::from_error(ErrorKind::Name)) << manual;
  }
}

// Held results outlast every run that no change of theirs starts: a full
// recalculation, a calculation with volatile formulas in the book (one of
// them a precedent), an edit elsewhere, a sheet's calculation. A precedent
// edited afterwards still computes the cell again, volatile formulas or not.
TEST(Recalc, HeldResultsOutlastFullAndVolatileRuns) {
  struct Case {
    const char* desc;
    void (*run)(Engine&);
  } cases[] = {
      {"full recalculation", [](Engine& e) { (void)e.recalc_all(); }},
      {"calculate now", [](Engine& e) { (void)e.calculate_now(); }},
      {"an edit elsewhere", [](Engine& e) { put(e, "G1", "5"); }},
      {"a sheet's calculation", [](Engine& e) { (void)e.calculate_sheet(at("A1").sheet); }},
  };
  for (const Case& k : cases) {
    Engine e;
    put(e, "A1", "3");
    put(e, "B1", "=NOSUCHFUNCTION(A1)");
    put(e, "C1", "=B1&\"!\"");
    put(e, "F1", "=RAND()");
    put(e, "H1", "=NOSUCHFUNCTION(F1)");
    (void)e.hold_results({{at("B1"), txt("III")}, {at("H1"), num(7)}});
    k.run(e);
    k.run(e);
    EXPECT_EQ(e.value(at("B1")), txt("III")) << k.desc;
    EXPECT_EQ(e.value(at("C1")), txt("III!")) << k.desc;
    EXPECT_EQ(e.value(at("H1")), num(7)) << k.desc;
    put(e, "A1", "4");
    EXPECT_EQ(e.value(at("B1")), Value::from_error(ErrorKind::Name)) << k.desc;
    EXPECT_EQ(e.value(at("C1")), Value::from_error(ErrorKind::Name)) << k.desc;
    EXPECT_EQ(e.value(at("H1")), num(7)) << k.desc;
  }
  // A held cell moved by inserted rows, or reading a sheet renamed, still
  // holds its result.
  Engine e;
  ASSERT_TRUE(e.add_sheet("Two"));
  put(e, "A1", "3");
  put(e, "B1", "=NOSUCHFUNCTION(A1)");
  put(e, "C1", "=NOSUCHFUNCTION(Two!A1)");
  (void)e.hold_results({{at("B1"), txt("III")}, {at("C1"), num(2)}});
  ASSERT_TRUE(e.insert_rows(at("A1").sheet, 0, 2));
  ASSERT_TRUE(e.rename_sheet(e.sheet_id("Two").value_or(SheetId{9}), "Three"));
  (void)e.recalc_all();
  EXPECT_EQ(e.value(at("B3")), txt("III"));
  EXPECT_EQ(e.value(at("C3")), num(2));
  EXPECT_EQ(e.formula_text(at("C3")), "=NOSUCHFUNCTION(Three!A1)");
}

// A held array is the formula's spill: its cells are reported, a reference
// to the spill and a reader of one of its cells compute from it, a full
// recalculation keeps it; where it does not fit the anchor shows #SPILL!;
// a precedent's change computes the formula again and frees the cells.
TEST(Recalc, HeldArraysSpill) {
  const auto column = [](std::vector<double> xs) {
    std::vector<Value> data;
    for (double x : xs) data.push_back(num(x));
    return Value::from_array(*Array::make(xs.size(), 1, std::move(data)));
  };
  Engine e;
  put(e, "A1", "3");
  put(e, "J3", "=NOSUCHFUNCTION(A1)");
  put(e, "L1", "=SUM(J3#)");
  put(e, "L2", "=J5*10");
  put(e, "M1", "=NOSUCHFUNCTION(2)");
  put(e, "M3", "x");
  const Recalc r = e.hold_results({{at("J3"), column({1, 2, 3})}, {at("M1"), column({1, 2, 3})}});
  EXPECT_EQ(r.changed, cells({"L1", "M1", "L2", "J3", "J4", "J5"}));
  (void)e.recalc_all();
  EXPECT_EQ(e.value(at("J3")), num(1));
  EXPECT_EQ(e.value(at("J5")), num(3));
  EXPECT_EQ(e.value(at("L1")), num(6));
  EXPECT_EQ(e.value(at("L2")), num(30));
  EXPECT_EQ(e.value(at("M1")), Value::from_error(ErrorKind::Spill));
  put(e, "A1", "4");
  EXPECT_EQ(e.value(at("J3")), Value::from_error(ErrorKind::Name));
  EXPECT_EQ(e.value(at("J5")), Value());
  EXPECT_EQ(e.value(at("L2")), num(0));
}

TEST(Recalc, ChangesAcrossSheetsAreReportedInSheetOrder) {
  Engine e;
  auto second = e.add_sheet("Second");
  ASSERT_TRUE(second.has_value());
  const SheetId s2 = second->sheet;
  put(e, "A1", "1");
  ASSERT_TRUE(e.set_input(at("B2", s2), "=Sheet1!A1*10"));
  ASSERT_TRUE(e.set_input(at("A1", s2), "=B2+1"));
  put(e, "C1", "=Second!A1+Second!B2");
  Recalc r = put(e, "A1", "2");
  EXPECT_EQ(r.changed, (std::vector<CellCoord>{at("C1"), at("A1", s2), at("B2", s2)}));
  EXPECT_EQ(e.value(at("C1")), num(41));
  // A change on the second sheet reaches the first.
  r = e.set_input(at("B2", s2), "5").value_or(Recalc{});
  EXPECT_EQ(r.changed, (std::vector<CellCoord>{at("C1"), at("A1", s2)}));
  EXPECT_EQ(e.value(at("C1")), num(11));
}

TEST(Recalc, NegativeZeroIsAChange) {
  Engine e;
  put(e, "A1", "0");
  put(e, "C1", "1");
  put(e, "B1", "=A1*C1");
  Recalc r = put(e, "C1", "-1");  // 0 becomes -0
  EXPECT_EQ(r.changed, cells({"B1"}));
}

// A cell is circular only when its evaluation reads a cell of its own cycle:
// an argument read for its address, a branch not taken or a search that stops
// before reaching the cell makes no cycle.
TEST(Recalc, ReferencesNeverReadMakeNoCycle) {
  struct Case {
    std::string_view cell;
    std::string_view formula;
    Value expected;
  };
  const Case cases[] = {
      {"B8", "=CELL(\"col\",A8:C8)", num(1)},
      {"B9", "=CELL(\"address\",B9)", txt("$B$9")},
      {"B40", "=CHOOSE(2,B40,\"Not a cycle\")", txt("Not a cycle")},
      {"C3", "=IF(FALSE,C3,7)", num(7)},
      {"D5", "=ROW(D5)+COLUMNS(A5:F5)", num(11)},
      {"E2", "=MATCH(\"k\",E1:E9,0)", num(1)},
  };
  for (const Case& c : cases) {
    Engine e;
    put(e, "E1", "k");
    const Recalc r = put(e, c.cell, c.formula);
    EXPECT_FALSE(r.cycle.has_value()) << c.formula;
    EXPECT_EQ(e.value(at(c.cell)), c.expected) << c.formula;
    EXPECT_EQ(e.cycle_through(cells({c.cell})), std::nullopt) << c.formula;
  }
}

// Cells of one static cycle wait for each other: the values are those of
// evaluating each cell after the cells it really reads.
TEST(Recalc, CellsOfAStaticCycleSettleInTheOrderTheyRead) {
  Engine e;
  put(e, "A1", "=IF(B1>0,10,A2)");
  put(e, "A2", "=B1+1");
  Recalc r = put(e, "B1", "=IF(A3=0,5,A1)");
  EXPECT_FALSE(r.cycle.has_value());
  EXPECT_EQ(e.value(at("B1")), num(5));
  EXPECT_EQ(e.value(at("A1")), num(10));
  EXPECT_EQ(e.value(at("A2")), num(6));
  EXPECT_EQ(e.cycle_through(cells({"B1"})), std::nullopt);
  // Now B1 takes its other branch: B1 reads A1, which reads B1. Asked
  // before it runs (manual mode keeps the edit pending), the trial sees it.
  e.set_manual(true);
  put(e, "A3", "1");
  EXPECT_EQ(e.cycle_through(cells({"A3"})), cells({"A1", "B1"}));
  EXPECT_EQ(e.value(at("B1")), num(5));
  e.set_manual(false);
  put(e, "A3", "0");
  r = put(e, "A3", "1");
  ASSERT_TRUE(r.cycle.has_value());
  EXPECT_EQ(*r.cycle, cells({"A1", "B1"}));
  EXPECT_EQ(e.value(at("A1")), num(0));
  EXPECT_EQ(e.value(at("B1")), num(0));
  EXPECT_EQ(e.value(at("A2")), num(1));
}

TEST(Recalc, CircularReferencesGiveZeroAndOneChain) {
  Engine e;
  put(e, "A2", "5");
  Recalc r = put(e, "B5", "=A7+1");
  EXPECT_FALSE(r.cycle.has_value());
  r = put(e, "A7", "=B5+A2");
  ASSERT_TRUE(r.cycle.has_value());
  EXPECT_EQ(*r.cycle, cells({"B5", "A7"}));
  EXPECT_EQ(e.value(at("B5")), num(0));
  EXPECT_EQ(e.value(at("A7")), num(0));
  r = put(e, "C1", "=C1");
  ASSERT_TRUE(r.cycle.has_value());
  EXPECT_EQ(*r.cycle, cells({"C1"}));
  EXPECT_EQ(e.cycle_through(cells({"A2"})), cells({"B5", "A7"}));
  // Breaking the cycle computes both again.
  r = put(e, "A7", "3");
  EXPECT_FALSE(r.cycle.has_value());
  EXPECT_EQ(e.value(at("B5")), num(4));
}

TEST(Recalc, LongChainRunsWithoutDeepRecursion) {
  Engine e;
  constexpr std::uint32_t kRows = 20'000;
  e.begin_batch();
  ASSERT_TRUE(e.set_input(CellCoord{SheetId{0}, 0, 0}, "1"));
  for (std::uint32_t r = 1; r < kRows; ++r) {
    ASSERT_TRUE(e.set_input(CellCoord{SheetId{0}, r, 0}, "=A" + std::to_string(r) + "+1"));
  }
  e.end_batch();
  EXPECT_EQ(e.value(CellCoord{SheetId{0}, kRows - 1, 0}), num(kRows));
  Recalc r = put(e, "A1", "2");
  EXPECT_EQ(r.changed.size(), kRows - 1);
  EXPECT_EQ(e.value(CellCoord{SheetId{0}, kRows - 1, 0}), num(kRows + 1));
}

TEST(Spill, LaysOutBelowAndRightOfTheAnchor) {
  Engine e;
  Recalc r = put(e, "A1", "={1;2;3}");
  EXPECT_EQ(r.changed, cells({"A1", "A2", "A3"}));
  EXPECT_EQ(e.value(at("A1")), num(1));
  EXPECT_EQ(e.value(at("A3")), num(3));
  ASSERT_TRUE(e.content(at("A2")).is_spilled());
  EXPECT_EQ(e.spill_anchor(at("A3")), at("A1"));
  EXPECT_FALSE(e.spill_anchor(at("A1")).has_value());
  EXPECT_EQ(e.spill_range(at("A1")), RangeRef(SheetId{0}, 0, 0, 2, 0));
  EXPECT_EQ(e.spill_extent(at("A1")), (Extent{3, 1}));
  EXPECT_EQ(e.used_range(SheetId{0}), (UsedRange{2, 0}));
  put(e, "C1", "={1,2;3,4;5,6}");
  EXPECT_EQ(e.spill_extent(at("C1")), (Extent{3, 2}));
  EXPECT_EQ(e.value(at("D3")), num(6));
  ASSERT_EQ(e.spills(SheetId{0}).size(), 2u);
  EXPECT_EQ(e.spills(SheetId{0})[0].first, at("A1"));
}

TEST(Spill, ReaderOfASpilledCellGetsItsValueInTheSameRun) {
  Engine e;
  put(e, "B1", "=A3*10");
  Recalc r = put(e, "A1", "={1;2;3}");
  EXPECT_EQ(e.value(at("B1")), num(30));
  EXPECT_EQ(r.changed, cells({"A1", "B1", "A2", "A3"}));
}

TEST(Spill, BlockedByAConstantAndLaidAgainWhenItGoes) {
  Engine e;
  put(e, "A1", "={1;2;3}");
  Recalc r = put(e, "A2", "x");
  EXPECT_EQ(e.value(at("A1")), test::err(ErrorKind::Spill));
  EXPECT_TRUE(e.content(at("A3")).is_empty());
  EXPECT_EQ(r.changed, cells({"A1", "A3"}));
  EXPECT_EQ(e.spill(at("A1")), (Spill{3, 1, true}));
  EXPECT_FALSE(e.spill_range(at("A1")).has_value());
  EXPECT_FALSE(e.spill_extent(at("A1")).has_value());
  r = put(e, "A2", "");
  EXPECT_EQ(e.value(at("A1")), num(1));
  EXPECT_EQ(e.value(at("A2")), num(2));
  EXPECT_EQ(r.changed, cells({"A1", "A2", "A3"}));
}

TEST(Spill, ClearingASpilledCellDoesNothing) {
  Engine e;
  put(e, "A1", "={1;2;3}");
  auto r = e.clear(at("A2"));
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->empty());
  EXPECT_TRUE(e.content(at("A2")).is_spilled());
  EXPECT_EQ(e.value(at("A2")), num(2));
}

TEST(Spill, PastTheGridEdgeIsBlocked) {
  struct Case {
    const char* cell;
    const char* formula;
    bool fits;
  };
  const Case cases[] = {
      {"A1048575", "={1;2}", true},
      {"A1048576", "={1;2}", false},
      {"XFC1", "={1,2}", true},
      {"XFD1", "={1,2}", false},
  };
  for (const Case& c : cases) {
    Engine e;
    put(e, c.cell, c.formula);
    EXPECT_EQ(e.value(at(c.cell)), c.fits ? num(1) : test::err(ErrorKind::Spill)) << c.cell;
  }
}

TEST(Spill, ShrinksFreeingOnlyTheTailAndGrowsReportingOnlyNewCells) {
  Engine e;
  put(e, "A1", "={1;2;3}");
  Recalc r = put(e, "A1", "={1;2}");
  EXPECT_EQ(r.changed, cells({"A3"}));
  EXPECT_TRUE(e.content(at("A3")).is_empty());
  EXPECT_EQ(e.used_range(SheetId{0}), (UsedRange{1, 0}));
  r = put(e, "A1", "={1;2;3}");
  EXPECT_EQ(r.changed, cells({"A3"}));
  r = put(e, "A1", "={1;5;3}");
  EXPECT_EQ(r.changed, cells({"A2"}));
}

TEST(Spill, ScalarResultOrConstantAtTheAnchorFreesTheArea) {
  Engine e;
  put(e, "A1", "={1;2;3}");
  put(e, "B1", "=A3");
  Recalc r = put(e, "A1", "=7");
  EXPECT_EQ(r.changed, cells({"A1", "B1", "A2", "A3"}));
  EXPECT_FALSE(e.spill(at("A1")).has_value());
  EXPECT_EQ(e.value(at("B1")), num(0));
  put(e, "A1", "={1;2;3}");
  r = put(e, "A1", "5");
  EXPECT_EQ(r.changed, cells({"B1", "A2", "A3"}));
  EXPECT_TRUE(e.content(at("A2")).is_empty());
  EXPECT_EQ(e.spill_extent(at("A1")), std::nullopt);
}

TEST(Spill, FirstLaidWinsAndTheOtherSpillsWhenItGoes) {
  Engine e;
  put(e, "A2", "={1,2,3}");  // A2:C2
  put(e, "B1", "={7;8}");    // wants B1:B2
  EXPECT_EQ(e.value(at("B1")), test::err(ErrorKind::Spill));
  EXPECT_EQ(e.value(at("B2")), num(2));
  Recalc r = put(e, "A2", "");
  EXPECT_EQ(e.value(at("B1")), num(7));
  EXPECT_EQ(e.value(at("B2")), num(8));
  EXPECT_EQ(e.spill_anchor(at("B2")), at("B1"));
  EXPECT_EQ(r.changed, cells({"B1", "B2", "C2"}));
}

TEST(Manual, EditsWaitForCalculateNow) {
  Engine e;
  put(e, "A1", "1");
  put(e, "B1", "=A1+1");
  EXPECT_TRUE(e.set_manual(true).empty());
  Recalc r = put(e, "A1", "5");
  EXPECT_TRUE(r.changed.empty());
  EXPECT_EQ(e.value(at("B1")), num(2));
  // A formula entered now runs at once, reading its own cell's old value.
  put(e, "C1", "7");
  r = put(e, "C1", "=C1+A1");
  EXPECT_FALSE(r.cycle.has_value());
  EXPECT_EQ(e.value(at("C1")), num(5));
  EXPECT_EQ(e.pending(), cells({"A1", "C1"}));
  r = e.calculate_now();
  EXPECT_EQ(e.value(at("B1")), num(6));
  EXPECT_TRUE(e.pending().empty());
  EXPECT_TRUE(e.is_manual());
  put(e, "A1", "9");
  r = e.set_manual(false);
  EXPECT_EQ(e.value(at("B1")), num(10));
  EXPECT_FALSE(e.is_manual());
}

TEST(Manual, CalculateSheetLeavesOtherSheetsPending) {
  Engine e;
  // A second sheet comes with the sheet layer; until then SheetId 0 alone
  // shows the split between pending cells of the named sheet and the rest.
  put(e, "A1", "1");
  put(e, "B1", "=A1");
  e.set_manual(true);
  put(e, "A1", "2");
  Recalc r = e.calculate_sheet(SheetId{1});
  EXPECT_TRUE(r.changed.empty());
  EXPECT_EQ(e.pending(), cells({"A1", "B1"}));
  r = e.calculate_sheet(SheetId{0});
  EXPECT_EQ(r.changed, cells({"B1"}));
  EXPECT_TRUE(e.pending().empty());
}

TEST(Batch, DefersRecalculationToTheEnd) {
  Engine e;
  put(e, "B1", "=A1+A2+A3+A4+A5+A6+A7+A8+A9+A10");
  e.begin_batch();
  e.begin_batch();  // batches do not nest
  for (int i = 1; i <= 10; ++i) {
    auto r = e.set_input(at("A" + std::to_string(i)), std::to_string(i));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
  }
  EXPECT_EQ(e.value(at("B1")), num(0));
  Recalc r = e.end_batch();
  EXPECT_FALSE(e.in_batch());
  EXPECT_EQ(r.changed, cells({"B1"}));
  EXPECT_EQ(e.value(at("B1")), num(55));
  EXPECT_TRUE(e.end_batch().empty());
}

TEST(Batch, SpillFreedInABatchIsReportedAtItsEnd) {
  Engine e;
  put(e, "A1", "={1;2;3}");
  e.begin_batch();
  ASSERT_TRUE(e.set_input(at("A1"), ""));
  Recalc r = e.end_batch();
  EXPECT_EQ(r.changed, cells({"A2", "A3"}));
}

TEST(Recalc, VolatileFormulasRunOnEveryEditButNotInManualMode) {
  Engine e = test::test_engine();
  put(e, "A1", "=TICK()");
  put(e, "B1", "=A1*0+1");
  put(e, "C1", "=A1");
  Recalc r = put(e, "Z9", "1");  // unrelated
  EXPECT_EQ(r.changed, cells({"A1", "C1"}));
  e.set_manual(true);
  const Value before = e.value(at("A1"));
  r = put(e, "Z9", "2");
  EXPECT_TRUE(r.changed.empty());
  EXPECT_EQ(e.value(at("A1")), before);
  // Calculating now runs the volatile cells even with nothing pending.
  r = e.calculate_now();
  EXPECT_EQ(r.changed, cells({"A1", "C1"}));
  e.set_manual(false);
  put(e, "A1", "5");
  r = put(e, "Z9", "3");
  EXPECT_TRUE(r.changed.empty());
}

// A volatile formula that ran before a value changed later in its pass runs
// again, at most three more times per recalculation.
TEST(Recalc, VolatileFormulasRunAgainAtMostThreeTimes) {
  Engine e = test::test_engine();
  put(e, "A1", "=TICK()");
  put(e, "B1", "=A1+1");  // changes after the volatile cell ran, every pass
  const int before = test::tick_counter();
  Recalc r = put(e, "Z9", "1");
  EXPECT_EQ(test::tick_counter() - before, 1 + 3);
  EXPECT_EQ(r.changed, cells({"A1", "B1"}));
  EXPECT_EQ(e.value(at("B1")), num(test::tick_counter() + 1));
}

// A cascade of spills from right to left: Z1 spills, Y1 spills once it sees
// Z2 filled, X1 once it sees Y2, ... Each formula runs before the one whose
// spill it reads, so each spill is seen only in the next pass: Z1 spills in
// the first pass and the sixteen extra passes reach J1; I1 and the columns
// before it keep the value they had.
TEST(Recalc, ExtraPassesStopAfterSixteen) {
  Engine e;
  e.begin_batch();
  for (std::uint32_t col = 0; col < 26; ++col) {
    const std::string next = ast::col_to_letters(col + 1) + "2";
    const std::string formula = col == 25 ? "=SEQUENCE(2)" : "=IF(ISBLANK(" + next + "),1,SEQUENCE(2))";
    ASSERT_TRUE(e.set_input(CellCoord{SheetId{0}, 0, col}, formula));
  }
  e.end_batch();
  for (std::uint32_t col = 0; col < 26; ++col) {
    const bool spilled = col >= 25 - 16;
    EXPECT_EQ(e.value(CellCoord{SheetId{0}, 1, col}), spilled ? num(2) : Value()) << col;
    EXPECT_EQ(e.value(CellCoord{SheetId{0}, 0, col}), num(1)) << col;
  }
}

TEST(Recalc, RecalcAllRecomputesEveryFormula) {
  Engine e;
  put(e, "A1", "=1+1");
  put(e, "A2", "=A1*3");
  EXPECT_TRUE(e.recalc_all().changed.empty());
  EXPECT_EQ(e.value(at("A2")), num(6));
}

// A long pass keeps the entries it stored where the formulas after them
// look first for the cells they read, and there one cell's entry may take
// another's place. Each case stores the read cell, then a formula at a cell
// that shares its place, then the reader: the reader must get the value of
// the cell it names, in the pass after entry and in full recalculations.
TEST(Recalc, AFormulaReadsItsOwnPrecedentWhenAnotherTookItsPlaceInThePass) {
  struct Case {
    const char* what;
    CellCoord read, other, reader;
  };
  const SheetId s0{0};
  const std::vector<Case> cases = {
      {"1,024 columns to the right", {s0, 0, 1}, {s0, 0, 1025}, {s0, 1, 0}},
      {"two rows down", {s0, 0, 1}, {s0, 2, 1}, {s0, 3, 0}},
      {"the same cell of another sheet", {s0, 0, 1}, {SheetId{1}, 0, 1}, {SheetId{1}, 1, 0}},
  };
  for (const Case& c : cases) {
    Engine e;
    ASSERT_TRUE(e.add_sheet("Two"));
    e.begin_batch();
    // Enough formulas for a pass to keep its entries, in a column of
    // their own.
    for (std::uint32_t r = 0; r < 100; ++r) ASSERT_TRUE(e.set_input(CellCoord{s0, 200 + r, 3}, "=1+1"));
    ASSERT_TRUE(e.set_input(c.read, "=7"));
    ASSERT_TRUE(e.set_input(c.other, "=8"));
    const std::string name = (c.read.sheet == c.reader.sheet ? "" : "Sheet1!") +
                             ast::col_to_letters(c.read.col) + std::to_string(c.read.row + 1);
    ASSERT_TRUE(e.set_input(c.reader, "=" + name + "+0"));
    (void)e.end_batch();
    EXPECT_EQ(e.value(c.reader), num(7)) << c.what;
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(e.recalc_all().changed.empty()) << c.what;
      EXPECT_EQ(e.value(c.reader), num(7)) << c.what << " round " << round;
    }
    // An edit of the read cell reaches the reader the same way.
    ASSERT_TRUE(e.set_input(c.read, "=9"));
    EXPECT_EQ(e.value(c.reader), num(9)) << c.what;
  }
}

// A full recalculation reaches each formula's entry without a lookup while
// the order and the sheet's entries stay as they were; each step changes the
// sheet under a 100-formula chain A1 = B1, A(r) = A(r-1) + 1, and the full
// recalculation after it must give the chain's values.
TEST(Recalc, AFullRecalculationAfterCellsComeAndGoGivesEachFormulasValue) {
  struct Step {
    const char* what;
    std::function<void(Engine&)> apply;
    const char* last;
    double value;
  };
  auto enter_chain = [](Engine& e) {
    e.begin_batch();
    put(e, "A1", "=B1");
    for (int r = 2; r <= 100; ++r) put(e, "A" + std::to_string(r), "=A" + std::to_string(r - 1) + "+1");
    (void)e.end_batch();
  };
  const std::vector<Step> steps = {
      {"the constant read changed", [](Engine& e) { put(e, "B1", "5"); }, "A100", 104},
      {"a constant beside erased", [](Engine& e) { put(e, "C50", "x"); put(e, "C50", ""); }, "A100", 104},
      {"the constant read erased", [](Engine& e) { put(e, "B1", ""); }, "A100", 99},
      {"every cell cleared and the chain entered again",
       [&](Engine& e) {
         e.begin_batch();
         for (int r = 1; r <= 100; ++r) put(e, "A" + std::to_string(r), "");
         (void)e.end_batch();
         put(e, "B1", "2");
         enter_chain(e);
       },
       "A100", 101},
      {"a row inserted above", [](Engine& e) { ASSERT_TRUE(e.insert_rows(SheetId{0}, 0, 1)); }, "A101", 101},
      {"a formula replaced by a constant", [](Engine& e) { put(e, "A51", "1000"); }, "A101", 1050},
      {"the sheet's cells moved down by a deletion", [](Engine& e) { ASSERT_TRUE(e.delete_rows(SheetId{0}, 0, 1)); },
       "A100", 1050},
  };
  Engine e;
  put(e, "B1", "1");
  enter_chain(e);
  (void)e.recalc_all();
  EXPECT_EQ(e.value(at("A100")), num(100));
  for (const Step& step : steps) {
    step.apply(e);
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(e.recalc_all().changed.empty()) << step.what;
      EXPECT_EQ(e.value(at(step.last)), num(step.value)) << step.what << " round " << round;
    }
  }
}

// SUMIF and AVERAGEIF read the sum range over the criteria range's size, so
// a cell past the written sum range but inside that size is a precedent.
TEST(Recalc, SumRangesShorterThanTheirCriteriaFollowTheCellsRead) {
  struct Case {
    const char* formula;
    const char* edited;  // a summed cell outside the written sum range
    double before, after;
  };
  const Case cases[] = {
      {"=SUMIF(B1:B28,\"x\",A1:A2)", "A5", 3, 12},
      {"=AVERAGEIF(B1:B28,\"x\",A1)", "A5", 1.5, 6},
      {"=SUMIF(B:B,\"x\",A1:A2)", "A5", 3, 12},
      {"=SUMIF(B1:C28,\"x\",A1)", "A5", 3, 12},
      {"=SUMIF(Sheet1!B1:B28,\"x\",Sheet1!$A$1:$A$2)+0", "A5", 3, 12},
  };
  for (const Case& c : cases) {
    Engine e;
    put(e, "A1", "1");
    put(e, "B1", "x");
    put(e, "A5", "2");
    put(e, "B5", "x");
    put(e, "D1", c.formula);
    EXPECT_EQ(e.value(at("D1")), num(c.before)) << c.formula;
    const Recalc r = put(e, c.edited, "11");
    EXPECT_EQ(r.changed, cells({"D1"})) << c.formula;
    EXPECT_EQ(e.value(at("D1")), num(c.after)) << c.formula;
  }
}

}  // namespace
}  // namespace engine_formula
