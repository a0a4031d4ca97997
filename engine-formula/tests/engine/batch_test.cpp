// Batches: the line stamps a batch gives out only when it ends, and edits
// entered in batches against the same edits entered one by one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::put;

constexpr SheetId S0{0};

TEST(BatchStamps, NoStampWhileChangesWaitAndNewOnesForTheTouchedLinesAfter) {
  Engine e;
  put(e, "A1", "1");
  const auto col_a = e.column_stamp(S0, 0), col_c = e.column_stamp(S0, 2);
  const auto row_1 = e.row_stamp(S0, 0), row_5 = e.row_stamp(S0, 4);
  ASSERT_TRUE(col_a && col_c && row_1 && row_5);

  e.begin_batch();
  // Nothing touched yet: the stamps stand.
  EXPECT_EQ(e.column_stamp(S0, 0), col_a);
  put(e, "A1", "2");
  put(e, "B1", "3");
  // A cache built now would be keyed on a stamp that the batch is about to
  // make stale, so none is given out.
  EXPECT_FALSE(e.column_stamp(S0, 2).has_value());
  EXPECT_FALSE(e.row_stamp(S0, 4).has_value());
  (void)e.end_batch();

  EXPECT_NE(e.column_stamp(S0, 0), col_a);
  EXPECT_NE(e.row_stamp(S0, 0), row_1);
  EXPECT_EQ(e.column_stamp(S0, 2), col_c);
  EXPECT_EQ(e.row_stamp(S0, 4), row_5);
}

TEST(BatchStamps, ABatchOfManyLinesRestampsEveryLine) {
  Engine e;
  const auto untouched = e.column_stamp(S0, 5);
  e.begin_batch();
  for (std::uint32_t r = 0; r < 20'000; ++r) {
    ASSERT_TRUE(e.set_content(CellCoord{S0, r, 0}, CellContent::constant(Value::number(r))));
  }
  (void)e.end_batch();
  ASSERT_TRUE(e.column_stamp(S0, 5).has_value());
  EXPECT_NE(e.column_stamp(S0, 5), untouched);
}

// Random edits over a small block: constants, texts, formulas that read
// cells, columns through cached lookups and sums, and clears.
std::string random_input(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto cell = [&] {
    return std::string(1, static_cast<char>('A' + pick(4))) + std::to_string(1 + pick(12));
  };
  switch (pick(9)) {
    case 0:
      return "";
    case 1:
      return "w" + std::to_string(pick(3));
    case 2:
      return "=" + cell() + "+" + cell();
    case 3:
      return "=MATCH(" + std::to_string(pick(6)) + ",A1:A12,0)";
    case 4:
      return "=SUM(B:B)";
    case 5:
      return "=VLOOKUP(" + std::to_string(pick(6)) + ",A1:C12,3,FALSE)";
    case 6:
      return "=COUNTIF(A1:D12,\"w1\")";
    default:
      return std::to_string(pick(6));
  }
}

std::vector<Value> all_values(const Engine& e) {
  std::vector<Value> out;
  for (std::uint32_t r = 0; r < 12; ++r) {
    for (std::uint32_t c = 0; c < 4; ++c) out.push_back(e.value(CellCoord{S0, r, c}));
  }
  return out;
}

TEST(BatchEntry, BatchesGiveTheValuesOfEditsEnteredOneByOne) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    Engine one, batched;
    for (int round = 0; round < 8; ++round) {
      batched.begin_batch();
      const int edits = 1 + static_cast<int>(rng() % 12);
      for (int i = 0; i < edits; ++i) {
        if (rng() % 8 == 0) {
          // A rectangle cleared as one block, where it holds no formula.
          const auto r0 = static_cast<std::uint32_t>(rng() % 12), c0 = static_cast<std::uint32_t>(rng() % 4);
          const CellRect rect{r0, c0, r0 + static_cast<std::uint32_t>(rng() % (12 - r0)),
                              c0 + static_cast<std::uint32_t>(rng() % (4 - c0))};
          if (!batched.clear_constants_in(S0, rect)) continue;
          for (std::uint32_t r = rect.r0; r <= rect.r1; ++r)
            for (std::uint32_t c = rect.c0; c <= rect.c1; ++c) ASSERT_TRUE(one.clear(CellCoord{S0, r, c}));
          continue;
        }
        const CellCoord at{S0, static_cast<std::uint32_t>(rng() % 12),
                           static_cast<std::uint32_t>(rng() % 4)};
        const std::string text = random_input(rng);
        ASSERT_TRUE(one.set_input(at, text));
        ASSERT_TRUE(batched.set_input(at, text));
      }
      (void)batched.end_batch();
      ASSERT_EQ(all_values(one), all_values(batched)) << "seed " << seed << " round " << round;
    }
  }
}

// A rectangle of constants cleared in one pass recalculates what reads it,
// at once or, in manual mode, when asked; anything else is refused whole.
TEST(BatchEntry, ARectangleOfConstantsIsClearedAsOneBlock) {
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "automatic");
    Engine e;
    for (std::uint32_t r = 0; r < 10; ++r) {
      ASSERT_TRUE(e.set_content(CellCoord{S0, r, 0}, CellContent::constant(Value::number(r + 1))));
      ASSERT_TRUE(e.set_content(CellCoord{S0, r, 1}, CellContent::constant(Value::from_text("t"))));
    }
    put(e, "D1", "=SUM(A1:A10)");
    put(e, "D2", "=COUNTA(B:B)");
    (void)e.set_manual(manual);
    const CellRect rows_6_to_10{5, 0, 9, 1};
    EXPECT_FALSE(e.clear_constants_in(S0, rows_6_to_10)) << "outside a batch";
    e.begin_batch();
    EXPECT_FALSE(e.clear_constants_in(S0, CellRect{0, 0, 9, 3})) << "D1 holds a formula";
    EXPECT_FALSE(e.clear_constants_in(S0, CellRect{5, 0, 4, 1}));
    EXPECT_FALSE(e.clear_constants_in(S0, CellRect{5, 0, MAX_ROWS, 1}));
    EXPECT_FALSE(e.clear_constants_in(SheetId{7}, rows_6_to_10));
    EXPECT_EQ(e.value(test::at("A10")), test::num(10)) << "a refusal changes nothing";
    EXPECT_TRUE(e.clear_constants_in(S0, rows_6_to_10));
    (void)e.end_batch();
    for (std::uint32_t r = 0; r < 10; ++r) {
      EXPECT_EQ(e.content(CellCoord{S0, r, 0}).is_empty(), r >= 5) << r;
      EXPECT_EQ(e.content(CellCoord{S0, r, 1}).is_empty(), r >= 5) << r;
    }
    EXPECT_EQ(e.used_range(S0), (UsedRange{4, 3}));
    if (manual) {
      EXPECT_EQ(e.value(test::at("D1")), test::num(55));
      (void)e.calculate_now();
    }
    EXPECT_EQ(e.value(test::at("D1")), test::num(15));
    EXPECT_EQ(e.value(test::at("D2")), test::num(5));
  }
  // A sheet with a spill is refused, wherever the rectangle lies.
  Engine spilled;
  put(spilled, "A1", "1");
  put(spilled, "F1", "=SEQUENCE(3)");
  spilled.begin_batch();
  EXPECT_FALSE(spilled.clear_constants_in(S0, CellRect{0, 0, 0, 0}));
  (void)spilled.end_batch();
  EXPECT_EQ(spilled.value(test::at("A1")), test::num(1));
}

// With no formula anywhere a batch does not list its constants; a formula
// stored later in the batch is computed from what they hold when it ends,
// and once formulas exist constants are listed again.
TEST(BatchEntry, FormulasStoredLaterInABatchReadTheConstantsBeforeThem) {
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < 100; ++r)
    ASSERT_TRUE(e.set_content(CellCoord{S0, r, 0}, CellContent::constant(Value::number(1))));
  put(e, "B1", "=SUM(A1:A100)");
  put(e, "A100", "");
  (void)e.end_batch();
  EXPECT_EQ(e.value(test::at("B1")), test::num(99));
  e.begin_batch();
  put(e, "A1", "");
  ASSERT_TRUE(e.set_content(test::at("A2"), CellContent::constant(Value::number(10))));
  (void)e.end_batch();
  EXPECT_EQ(e.value(test::at("B1")), test::num(107));
}

// Formulas that often keep their value when what they read changes (so that
// an edit stops where values stop changing), reading cells above or to the
// left, spills and their cells, and anchors.
std::string random_stopping_input(std::mt19937& rng, std::uint32_t row, std::uint32_t col) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto before = [&] {
    if (row == 0 && col == 0) return std::string("F12");
    std::uint32_t r = row == 0 ? 0 : static_cast<std::uint32_t>(rng() % (row + 1));
    if (r == row && col == 0) --r;
    const std::uint32_t c = r == row ? static_cast<std::uint32_t>(rng() % col)
                                     : static_cast<std::uint32_t>(rng() % 6);
    return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
  };
  switch (pick(10)) {
    case 0:
      return "";
    case 1:
      return "=" + before();
    case 2:
      return "=MOD(" + before() + ",2)";
    case 3:
      return "=IF(" + before() + ">2," + before() + ",1)";
    case 4:
      return "=" + before() + "*0+" + before();
    case 5:
      return "=ROUND(" + before() + "/3,0)";
    case 6:
      return "=SEQUENCE(2,1," + before() + ")";
    case 7:
      return "=SUM(" + before() + "#)";
    default:
      return std::to_string(pick(5));
  }
}

std::vector<Value> block_values(const Engine& e) {
  std::vector<Value> out;
  for (std::uint32_t r = 0; r < 12; ++r) {
    for (std::uint32_t c = 0; c < 6; ++c) out.push_back(e.value(CellCoord{S0, r, c}));
  }
  return out;
}

TEST(BatchEntry, EditsStoppingAtUnchangedValuesAgreeWithFullRecalculation) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Engine one, full;
    for (int edit = 0; edit < 120; ++edit) {
      const auto row = static_cast<std::uint32_t>(rng() % 12);
      const auto col = static_cast<std::uint32_t>(rng() % 6);
      const std::string text = random_stopping_input(rng, row, col);
      ASSERT_TRUE(one.set_input(CellCoord{S0, row, col}, text));
      ASSERT_TRUE(full.set_input(CellCoord{S0, row, col}, text));
      (void)full.recalc_all();
      ASSERT_EQ(block_values(one), block_values(full))
          << "seed " << seed << " edit " << edit << ": " << text;
    }
  }
}

// Edits that follow changed values from the edited cell against the same
// edits each run as a batch of one, which schedules every dependent: values,
// the changed lists and the cycles met must agree. Half the seeds read only
// cells above or to the left (no cycle, so the walk is taken); the others
// read anywhere, with cycles made and broken and a full recalculation now
// and then.
std::string random_walk_input(std::mt19937& rng, std::uint32_t row, std::uint32_t col,
                              bool acyclic) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto ref = [&] {
    std::uint32_t r = static_cast<std::uint32_t>(rng() % 10);
    std::uint32_t c = static_cast<std::uint32_t>(rng() % 5);
    if (acyclic) {
      if (row == 0 && col == 0) return std::string("E10");  // below every formula
      r = row == 0 ? 0 : static_cast<std::uint32_t>(rng() % (row + 1));
      if (r == row && col == 0) --r;
      c = r == row ? static_cast<std::uint32_t>(rng() % col) : c;
    }
    return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
  };
  switch (pick(16)) {
    case 0:
      return "";
    case 1:
      return "t" + std::to_string(pick(2));
    case 2:
    case 3:
      return "=" + ref();
    case 4:
      return "=MOD(" + ref() + ",2)";
    case 5:
      return "=IF(" + ref() + ">2," + ref() + ",1)";
    case 6:
      return "=" + ref() + "*0+" + ref();
    case 7:
      return "=ISBLANK(" + ref() + ")";
    case 8:
      return "=1/" + ref();
    case 9:
      return "=" + ref() + "&\"\"";
    case 10:
      return "=SUM(A1:B3)";
    case 11:
      return "=SEQUENCE(2,1," + ref() + ")";
    case 12:
      return "=" + ref() + "#";
    default:
      return std::to_string(pick(4));
  }
}

TEST(BatchEntry, FollowingChangedValuesAgreesWithSchedulingEveryDependent) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const bool acyclic = seed % 2 == 1;
    Engine walked, scheduled;
    for (int edit = 0; edit < 150; ++edit) {
      const auto row = static_cast<std::uint32_t>(rng() % 10);
      const auto col = static_cast<std::uint32_t>(rng() % 5);
      const std::string text = random_walk_input(rng, row, col, acyclic);
      const CellCoord at{S0, row, col};
      const auto one = walked.set_input(at, text);
      scheduled.begin_batch();
      ASSERT_TRUE(scheduled.set_input(at, text));
      const Recalc all = scheduled.end_batch();
      ASSERT_TRUE(one);
      const std::string where = "seed " + std::to_string(seed) + " edit " +
                                std::to_string(edit) + ": " + text;
      ASSERT_EQ(one->changed, all.changed) << where;
      ASSERT_EQ(one->cycle, all.cycle) << where;
      for (std::uint32_t r = 0; r < 10; ++r) {
        for (std::uint32_t c = 0; c < 5; ++c) {
          ASSERT_EQ(walked.value(CellCoord{S0, r, c}), scheduled.value(CellCoord{S0, r, c}))
              << where << " at " << r << "," << c;
        }
      }
      if (!acyclic && edit % 25 == 24) {
        ASSERT_EQ(walked.recalc_all(), scheduled.recalc_all()) << where;
      }
    }
  }
}

// Spills met by an edit whose anchor keeps its own value: what reads the
// spill or its cells must still follow it. Each case stores its cells, then
// one edit; the values must be those of the scheduled run.
TEST(BatchEntry, SpillsMetByAnEditAreFollowedWhenTheAnchorKeepsItsValue) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> cells;
    std::pair<std::string, std::string> edit;
  };
  const std::vector<Case> cases = {
      // The spill vanishes, the anchor still shows 1.
      {{{"B1", "1"}, {"A1", "=IF(B1>0,SEQUENCE(2),1)"}, {"C1", "=ROWS(A1#)"}, {"D1", "=A2"}},
       {"B1", "0"}},
      // The spill appears under an anchor that showed 1 before.
      {{{"B1", "0"}, {"A1", "=IF(B1>0,SEQUENCE(3),1)"}, {"C1", "=ROWS(A1#)"}, {"D1", "=A3"}},
       {"B1", "1"}},
      // The spill grows; its first element stays.
      {{{"B1", "2"}, {"A1", "=SEQUENCE(B1)"}, {"C1", "=SUM(A1#)"}, {"D1", "=A3"}}, {"B1", "3"}},
      // A cell in the way blocks it.
      {{{"A1", "=SEQUENCE(3)"}, {"C1", "=A3"}, {"D1", "=ROWS(A1#)"}}, {"A2", "x"}},
      // A chain hanging from a spilled cell.
      {{{"B1", "1"}, {"A1", "=SEQUENCE(2,1,B1)"}, {"C1", "=A2"}, {"C2", "=C1"}, {"C3", "=C2*0"}},
       {"B1", "5"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Engine walked, scheduled;
    for (const auto& [a1, text] : cases[i].cells) {
      put(walked, a1, text);
      put(scheduled, a1, text);
    }
    const Recalc one = put(walked, cases[i].edit.first, cases[i].edit.second);
    scheduled.begin_batch();
    put(scheduled, cases[i].edit.first, cases[i].edit.second);
    EXPECT_EQ(one, scheduled.end_batch()) << "case " << i;
    for (const char* a1 : {"A1", "A2", "A3", "C1", "C2", "C3", "D1"}) {
      EXPECT_EQ(walked.value(test::at(a1)), scheduled.value(test::at(a1))) << "case " << i << " " << a1;
    }
  }
}

// Entering a chain from its top: each new formula reads an empty cell, so
// the one above it runs once more and keeps its value.
TEST(BatchEntry, AChainEnteredFromItsTopReportsOnlyTheEnteredCell) {
  Engine e;
  for (std::uint32_t r = 0; r < 200; ++r) {
    const std::string text = "=A" + std::to_string(r + 2);
    const auto out = e.set_input(CellCoord{S0, r, 0}, text);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->changed, (std::vector<CellCoord>{CellCoord{S0, r, 0}})) << r;
  }
  const auto top = e.set_input(CellCoord{S0, 200, 0}, "7");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->changed.size(), 200u);
  EXPECT_EQ(e.value(CellCoord{S0, 0, 0}), Value::number(7));
}

// Formulas whose whole-column or whole-row ranges are cut to the used range
// read the sheet's extent: entering the cells that move it in one batch or
// one by one, in any order, must give the same values.
std::string random_extent_input(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  switch (pick(12)) {
    case 0:
      return "";
    case 1:
      return "=COUNTIF(A:A,\"\")";
    case 2:
      return "=COUNTIF(A:A,\"<>1\")";
    case 3:
      return "=ROWS(A:A*1)";
    case 4:
      return "=SUMPRODUCT((B:B=\"\")*1)";
    case 5:
      return "=COLUMNS(20:20&\"\")";
    case 6:
      return "=COUNTBLANK(A:A)";
    case 7:
      return "=SEQUENCE(" + std::to_string(1 + pick(4)) + ")";
    case 8:
      return "x";
    default:
      return std::to_string(pick(3));
  }
}

TEST(BatchEntry, WholeColumnReadersFollowTheUsedRangeInAnyEditOrder) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Engine one, batched;
    std::vector<CellCoord> touched;
    for (int round = 0; round < 6; ++round) {
      batched.begin_batch();
      const int edits = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < edits; ++i) {
        // Constants anywhere in a 14 x 8 block (and row 20); formulas only
        // outside the lines they read (columns A, B and row 20).
        const std::uint32_t row = static_cast<std::uint32_t>(rng() % 14);
        const std::uint32_t col = static_cast<std::uint32_t>(rng() % 8);
        std::string text = random_extent_input(rng);
        CellCoord at{S0, row, col};
        if (!text.empty() && text[0] == '=') {
          at.col = 2 + col % 6;
        } else if (rng() % 4 == 0) {
          at.row = 19;
        }
        touched.push_back(at);
        ASSERT_TRUE(one.set_input(at, text));
        ASSERT_TRUE(batched.set_input(at, text));
      }
      (void)batched.end_batch();
      for (std::uint32_t r = 0; r < 20; ++r) {
        for (std::uint32_t c = 0; c < 8; ++c) {
          const CellCoord at{S0, r, c};
          ASSERT_EQ(one.value(at), batched.value(at))
              << "seed " << seed << " round " << round << " at " << r << "," << c;
        }
      }
    }
  }
}

TEST(BatchEntry, ACellBeyondTheUsedRowsUpdatesWholeColumnReaders) {
  Engine e;
  put(e, "A1", "1");
  put(e, "B1", "=ROWS(A:A*1)");
  put(e, "B2", "=SUMPRODUCT((A:A<>1)*1)");
  EXPECT_EQ(e.value(test::at("B1")), Value::number(2));
  put(e, "C5", "1");
  EXPECT_EQ(e.value(test::at("B1")), Value::number(5));
  EXPECT_EQ(e.value(test::at("B2")), Value::number(4));
  ASSERT_TRUE(e.clear(test::at("C5")));
  EXPECT_EQ(e.value(test::at("B1")), Value::number(2));
  EXPECT_EQ(e.value(test::at("B2")), Value::number(1));
}

// Large batches (thousands of cells): holding every formula of the engine,
// and leaving out formulas stored before the batch that read its cells.
TEST(BatchEntry, LargeBatchesGiveTheValuesOfEditsEnteredOneByOne) {
  for (const bool earlier_formulas : {false, true}) {
    Engine one, batched;
    auto both = [&](const CellCoord& at, const std::string& text) {
      ASSERT_TRUE(one.set_input(at, text));
      ASSERT_TRUE(batched.set_input(at, text));
    };
    if (earlier_formulas) {
      both(CellCoord{S0, 0, 5}, "=SUM(A1:A100)");
      both(CellCoord{S0, 1, 5}, "=B2999*2");
    }
    std::mt19937 rng(7);
    batched.begin_batch();
    for (std::uint32_t r = 0; r < 3000; ++r) {
      const std::string row = std::to_string(r + 1), above = std::to_string(r);
      both(CellCoord{S0, r, 0}, std::to_string(rng() % 100));
      both(CellCoord{S0, r, 1}, r == 0 ? "=A1" : "=A" + row + "+B" + above);
      if (r % 50 == 0) both(CellCoord{S0, r, 2}, "=MATCH(" + std::to_string(rng() % 100) + ",A1:A50,0)");
    }
    (void)batched.end_batch();
    for (std::uint32_t r = 0; r < 3000; ++r) {
      for (std::uint32_t c = 0; c < 6; ++c) {
        const CellCoord at{S0, r, c};
        ASSERT_EQ(one.value(at), batched.value(at)) << r << "," << c << " " << earlier_formulas;
      }
    }
  }
}

// One edit at a time: exactly the edited cell's column and row get a new
// stamp, on its own sheet, at the edges of the blocks stamps are kept in and
// of the grid; every other probed line keeps its stamp.
TEST(LineStamps, AnEditRestampsItsOwnColumnAndRowAndNoOtherLine) {
  Engine e;
  ASSERT_TRUE(e.add_sheet("S2"));
  const std::vector<std::uint32_t> rows = {0, 1, 1023, 1024, 1025, 2047, 2048, LAST_ROW - 1, LAST_ROW};
  const std::vector<std::uint32_t> cols = {0, 1, 1023, 1024, 1025, LAST_COL - 1, LAST_COL};
  struct Probe {
    bool col;
    SheetId sheet;
    std::uint32_t line;
  };
  std::vector<Probe> probes;
  for (const SheetId sheet : {SheetId{0}, SheetId{1}}) {
    for (const std::uint32_t r : rows) probes.push_back(Probe{false, sheet, r});
    for (const std::uint32_t c : cols) probes.push_back(Probe{true, sheet, c});
  }
  auto stamps = [&] {
    std::vector<std::optional<std::uint64_t>> out;
    for (const Probe& p : probes) {
      out.push_back(p.col ? e.column_stamp(p.sheet, p.line) : e.row_stamp(p.sheet, p.line));
    }
    return out;
  };
  const std::vector<CellCoord> edits = {
      {SheetId{0}, 1024, 1023}, {SheetId{1}, 1023, 1024}, {SheetId{0}, LAST_ROW, LAST_COL},
      {SheetId{1}, 0, 0},       {SheetId{0}, 1024, 1023}, {SheetId{1}, 2047, 1},
      {SheetId{0}, 2048, 1025}, {SheetId{1}, LAST_ROW - 1, LAST_COL - 1}};
  int v = 0;
  for (const CellCoord& cell : edits) {
    const auto before = stamps();
    ASSERT_TRUE(e.set_input(cell, std::to_string(++v)));
    const auto after = stamps();
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const Probe& p = probes[i];
      const bool touched = p.sheet == cell.sheet && p.line == (p.col ? cell.col : cell.row);
      ASSERT_TRUE(after[i].has_value());
      EXPECT_EQ(after[i] != before[i], touched)
          << "edit " << cell.sheet.id << "!" << cell.row << "," << cell.col << ": "
          << (p.col ? "column " : "row ") << p.sheet.id << "!" << p.line;
    }
  }
}

// A load of many lines gives every line a new stamp, which no reader has
// seen, so its first calculation stamps nothing more; a reader that asks for
// a stamp in the middle of that calculation (a volatile lookup run before
// the formulas it reads) must see the lines change again after it.
TEST(LineStamps, AStampSeenInTheMiddleOfALoadsCalculationMovesWithLaterValues) {
  Engine e;
  e.begin_batch();
  for (std::uint32_t r = 0; r < 9000; ++r) {
    ASSERT_TRUE(e.set_content(CellCoord{S0, r, 0}, CellContent::constant(Value::number(r))));
  }
  for (std::uint32_t r = 0; r < 5000; ++r) {
    ASSERT_TRUE(e.set_input(CellCoord{S0, r, 1}, "=A" + std::to_string(r + 1) + "+1"));
  }
  // C1 runs right after B1: the exact lookup's index over column B is built
  // while B2:B5000 still wait, and the volatile pass runs it again.
  ASSERT_TRUE(e.set_input(CellCoord{S0, 0, 2}, "=VLOOKUP(4000,INDIRECT(\"B1:B5000\"),1,FALSE)"));
  (void)e.end_batch();
  EXPECT_EQ(e.value(CellCoord{S0, 0, 2}), Value::number(4000));
  const auto col_b = e.column_stamp(S0, 1);
  ASSERT_TRUE(e.set_input(CellCoord{S0, 3999, 0}, "10"));
  EXPECT_NE(e.column_stamp(S0, 1), col_b);
  EXPECT_EQ(e.value(CellCoord{S0, 0, 2}), Value::from_error(ErrorKind::NA));
  ASSERT_TRUE(e.set_input(CellCoord{S0, 3999, 0}, "3999"));
  EXPECT_EQ(e.value(CellCoord{S0, 0, 2}), Value::number(4000));
}

// Constants that change places inside a batch move between the stored
// entries: a payload lands in another cell's emptied entry or in one made
// for it, an entry left without one goes, and the lines touched take new
// stamps; in manual mode the cells wait as written cells do.
TEST(BatchEntry, ConstantsMoveBetweenEntriesInPlace) {
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "automatic");
    Engine e;
    put(e, "A1", "1");
    put(e, "A2", "two");
    put(e, "A3", "3");
    put(e, "B9", "far");
    (void)e.set_manual(manual);
    EXPECT_FALSE(e.moves_constants(S0)) << "outside a batch";
    const auto col_a = e.column_stamp(S0, 0), col_c = e.column_stamp(S0, 2),
               col_b = e.column_stamp(S0, 1);
    const auto row_5 = e.row_stamp(S0, 4), row_9 = e.row_stamp(S0, 8);
    e.begin_batch();
    EXPECT_FALSE(e.moves_constants(SheetId{7}));
    ASSERT_TRUE(e.moves_constants(S0));
    const Sheet& s = *e.sheet(S0);
    const CellContent* a1 = s.find_content(0, 0);
    const CellContent* a2 = s.find_content(1, 0);
    const CellContent* a3 = s.find_content(2, 0);
    ASSERT_TRUE(a1 && a2 && a3);
    // A1 -> A2 -> A1 and A3 -> C5: A3's entry goes, C5 gets one.
    CellContent one = e.take_constant(*a1);
    CellContent two = e.take_constant(*a2);
    CellContent three = e.take_constant(*a3);
    EXPECT_EQ(e.land_constant(test::at("A2"), a2, std::move(one)), a2);
    EXPECT_EQ(e.land_constant(test::at("A1"), a1, std::move(two)), a1);
    const CellContent* c5 = e.land_constant(test::at("C5"), nullptr, std::move(three));
    e.vacate(test::at("A3"));
    (void)e.end_batch();
    if (manual) {
      EXPECT_EQ(e.pending(), test::cells({"A1", "A2", "A3", "C5"}));
      (void)e.calculate_now();
    }
    EXPECT_EQ(e.value(test::at("A1")), test::txt("two"));
    EXPECT_EQ(e.value(test::at("A2")), test::num(1));
    EXPECT_TRUE(e.content(test::at("A3")).is_empty());
    EXPECT_EQ(e.value(test::at("C5")), test::num(3));
    EXPECT_EQ(s.find_content(4, 2), c5);
    EXPECT_EQ(s.content_count(), 4u);
    EXPECT_EQ(s.entries_in_col(0), 2u);
    EXPECT_EQ(s.entries_in_col(2), 1u);
    EXPECT_EQ(e.used_range(S0), (UsedRange{8, 2}));
    EXPECT_NE(e.column_stamp(S0, 0), col_a);
    EXPECT_NE(e.column_stamp(S0, 2), col_c);
    EXPECT_NE(e.row_stamp(S0, 4), row_5);
    EXPECT_EQ(e.column_stamp(S0, 1), col_b);
    EXPECT_EQ(e.row_stamp(S0, 8), row_9);
    // A formula read from the moved cells sees them where they landed.
    put(e, "D1", "=A2+C5");
    if (manual) (void)e.calculate_now();
    EXPECT_EQ(e.value(test::at("D1")), test::num(4));
  }
  // Beside formulas the moved cells are listed, one by one or as the
  // readers of the area they move within: a formula that reads them is
  // computed again, one that reads none keeps its value, and a formula
  // written in the batch is computed from the cells as they landed.
  for (const bool within : {false, true}) {
    SCOPED_TRACE(within ? "within an area" : "cell by cell");
    Engine e;
    put(e, "A1", "1");
    put(e, "A2", "2");
    put(e, "C1", "=A1*10+A2");
    put(e, "C2", "=1+1");
    put(e, "C3", "=SUM(A3:A9)");
    put(e, "C4", "=B1");
    e.begin_batch();
    ASSERT_TRUE(e.moves_constants(S0));
    if (within) e.moves_within(S0, CellRect{0, 0, 2, 0});
    const Sheet& s = *e.sheet(S0);
    const CellContent* a1 = s.find_content(0, 0);
    const CellContent* a2 = s.find_content(1, 0);
    CellContent one = e.take_constant(*a1);
    CellContent two = e.take_constant(*a2);
    (void)e.land_constant(test::at("A1"), a1, std::move(two));
    ASSERT_TRUE(e.set_input(test::at("A2"), "=A1+C2"));
    (void)e.land_constant(test::at("A3"), nullptr, std::move(one));
    const Recalc r = e.end_batch();
    EXPECT_EQ(e.value(test::at("C1")), test::num(20 + 4));
    EXPECT_EQ(e.value(test::at("A2")), test::num(4));
    EXPECT_EQ(e.value(test::at("A3")), test::num(1));
    EXPECT_EQ(e.value(test::at("C2")), test::num(2));
    EXPECT_EQ(e.value(test::at("C3")), test::num(1));
    EXPECT_EQ(r.changed, test::cells({"C1", "A2", "C3"}));
  }
  // With a spill the cells take the general write.
  Engine spilling;
  put(spilling, "A1", "1");
  put(spilling, "B1", "=SEQUENCE(2)");
  spilling.begin_batch();
  EXPECT_FALSE(spilling.moves_constants(S0));
  (void)spilling.end_batch();
}

}  // namespace
}  // namespace engine_formula
