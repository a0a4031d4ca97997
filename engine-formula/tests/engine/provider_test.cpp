// Row visibility, pivot data and the engine's answers as a CellProvider.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

constexpr SheetId S0{0};

TEST(RowHidden, RealChangesRecalculateVisibilityReaders) {
  Engine e = test::test_engine();
  put(e, "A1", "1");
  put(e, "A2", "2");
  put(e, "B1", "=VISIBLESUM(A1:A2)");
  put(e, "C1", "=B1*10");
  EXPECT_EQ(e.row_visibility_cells(), cells({"B1"}));

  // Rows are zero-based here, so index 1 is row 2: hiding it takes A2's 2 out of the sum and
  // leaves 1. C1 must be in the changed list too, although it reads no visibility itself, because
  // its input B1 moved.
  auto r = e.set_row_hidden(S0, 1, RowHidden::Manual);
  ASSERT_TRUE(r);
  EXPECT_EQ(e.row_hidden(S0, 1), RowHidden::Manual);
  EXPECT_EQ(e.value(at("B1")), num(1));
  EXPECT_EQ(r->changed, cells({"B1", "C1"}));
  // The same state again recalculates nothing; another reason does.
  r = e.set_row_hidden(S0, 1, RowHidden::Manual);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  r = e.set_row_hidden(S0, 1, RowHidden::Filtered);
  ASSERT_TRUE(r);
  EXPECT_EQ(e.row_hidden(S0, 1), RowHidden::Filtered);
  // Passing nullopt drops the record, so the row is visible again and B1 goes back to 1+2 = 3.
  r = e.set_row_hidden(S0, 1, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_FALSE(e.row_hidden(S0, 1).has_value());
  EXPECT_EQ(e.value(at("B1")), num(3));
}

TEST(RowHidden, FailuresChangeNothing) {
  Engine e = test::test_engine();
  auto r = e.set_row_hidden(SheetId{2}, 0, RowHidden::Manual);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().fmt(), "unknown sheet SheetId(2)");
  // MAX_ROWS is already out of range, while LAST_ROW is the last valid index. LAST_ROW is queried
  // afterwards to show that the refused row was not clamped onto it.
  r = e.set_row_hidden(S0, MAX_ROWS, RowHidden::Manual);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().fmt(), "cell coordinate out of range");
  EXPECT_FALSE(e.row_hidden(S0, LAST_ROW).has_value());
  // The query does not fail for an unknown sheet; it answers that nothing is hidden.
  EXPECT_FALSE(e.row_hidden(SheetId{2}, 0).has_value());
}

// The range form against one call a row, on random runs over random
// earlier records: the same records, the same "anything changed" answer,
// and the same values of a formula that reads visibility.
TEST(RowHidden, RangeFormMatchesOneRowAtATime) {
  std::mt19937 rng(20261228);
  // nullopt is one of the three states, so about a third of the draws clear a row instead of
  // hiding it.
  const std::optional<RowHidden> states[] = {std::nullopt, RowHidden::Manual, RowHidden::Filtered};
  for (int round = 0; round < 200; ++round) {
    Engine bulk = test::test_engine();
    Engine single = test::test_engine();
    for (Engine* e : {&bulk, &single}) {
      for (int i = 1; i <= 40; ++i) put(*e, "A" + std::to_string(i), std::to_string(i));
      put(*e, "B1", "=VISIBLESUM(A1:A40)");
    }
    // Earlier records, some inside the run and some beside it.
    for (int k = 0; k < 15; ++k) {
      // The row and state are drawn once and given to both engines, so they hold equal records
      // before the two forms are compared.
      const std::uint32_t row = rng() % 40;
      const std::optional<RowHidden> s = states[rng() % 3];
      ASSERT_TRUE(bulk.set_row_hidden(S0, row, s));
      ASSERT_TRUE(single.set_row_hidden(S0, row, s));
    }
    const std::uint32_t first = rng() % 40;
    // Keeps the run inside rows 0 to 39: first = 39 leaves a modulus of 1 and a one-row run, while
    // first = 30 allows last to be 30 to 39.
    const std::uint32_t last = first + rng() % (40 - first);
    const std::optional<RowHidden> state = states[rng() % 3];
    const bool batch = rng() % 2 == 0;
    if (batch) {
      bulk.begin_batch();
      single.begin_batch();
    }
    auto got = bulk.set_rows_hidden(S0, first, last, state);
    ASSERT_TRUE(got);
    // Each single call reports its own changes, so B1 can turn up here once per row; the lists are
    // joined to stand for the whole run.
    std::vector<CellCoord> want;
    for (std::uint32_t row = first; row <= last; ++row) {
      auto r = single.set_row_hidden(S0, row, state);
      ASSERT_TRUE(r);
      want.insert(want.end(), r->changed.begin(), r->changed.end());
    }
    if (batch) {
      // In a batch the recalculation waits for the end, so what the closing calls return replaces
      // the lists gathered above.
      got = bulk.end_batch();
      Recalc r = single.end_batch();
      want = r.changed;
    }
    // unique drops only adjacent repeats, hence the sort first. The range form's own list is
    // sorted but not thinned out, so a cell it reported twice would fail the comparison.
    std::ranges::sort(want);
    want.erase(std::unique(want.begin(), want.end()), want.end());
    std::vector<CellCoord> changed = got->changed;
    std::ranges::sort(changed);
    EXPECT_EQ(changed, want) << "round " << round;
    const Sheet* a = bulk.sheet(S0);
    const Sheet* b = single.sheet(S0);
    ASSERT_TRUE(a && b);
    // The records are compared as well as B1, because either reason takes a row out of VISIBLESUM
    // and the sum alone could not tell Manual from Filtered.
    EXPECT_EQ(a->hidden_rows(), b->hidden_rows()) << "round " << round;
    EXPECT_EQ(bulk.value(at("B1")), single.value(at("B1"))) << "round " << round;
  }
}

TEST(RowHidden, RangeFormRefusalsChangeNothing) {
  Engine e = test::test_engine();
  EXPECT_EQ(e.set_rows_hidden(SheetId{2}, 0, 3, RowHidden::Manual).error().fmt(), "unknown sheet SheetId(2)");
  // A run whose first row lies after its last is refused with the range error, not swapped or
  // treated as empty.
  EXPECT_EQ(e.set_rows_hidden(S0, 4, 3, RowHidden::Manual).error().fmt(), "cell coordinate out of range");
  // The run starts on a valid row and only its end is out of range. The empty record list checked
  // below shows that the valid part was not hidden before the refusal.
  EXPECT_EQ(e.set_rows_hidden(S0, LAST_ROW, MAX_ROWS, RowHidden::Manual).error().fmt(),
            "cell coordinate out of range");
  EXPECT_TRUE(e.sheet(S0)->hidden_rows().empty());
  // The last row of the grid is a row like any other.
  ASSERT_TRUE(e.set_rows_hidden(S0, LAST_ROW - 1, LAST_ROW, RowHidden::Filtered));
  EXPECT_EQ(e.row_hidden(S0, LAST_ROW), RowHidden::Filtered);
  EXPECT_EQ(e.sheet(S0)->hidden_rows().size(), 2u);
}

TEST(RowHidden, BatchRecalculatesOnceAtTheEnd) {
  Engine e = test::test_engine();
  for (int i = 1; i <= 10; ++i) put(e, "A" + std::to_string(i), "1");
  put(e, "B1", "=VISIBLESUM(A1:A10)");
  e.begin_batch();
  for (std::uint32_t row = 0; row < 10; ++row) {
    auto r = e.set_row_hidden(S0, row, RowHidden::Filtered);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
  }
  // All ten rows have been hidden by now, but B1 keeps its old sum until the batch ends; then one
  // entry for B1 covers all ten calls and the sum drops to 0.
  EXPECT_EQ(e.value(at("B1")), num(10));
  Recalc r = e.end_batch();
  EXPECT_EQ(r.changed, cells({"B1"}));
  EXPECT_EQ(e.value(at("B1")), num(0));
}

TEST(Provider, SubtotalCellsAndSpillExtents) {
  Engine e = test::test_engine();
  // The visibility reader sits inside another call, so the check has to look below the outermost
  // function. A2 only refers to A1 and must not count.
  put(e, "A1", "=ID(VISIBLESUM(B1:B2))");
  put(e, "A2", "=A1");
  put(e, "A3", "5");
  put(e, "A4", "=1+1");
  put(e, "C1", "={1,2;3,4;5,6}");
  put(e, "E1", "={1;2}");
  // E1 needs E2 for its second row. The text arrives after the formula, so an array entered
  // earlier has to lose its extent when a cell in its way is filled.
  put(e, "E2", "x");
  EXPECT_TRUE(e.is_subtotal_cell(at("A1")));
  EXPECT_FALSE(e.is_subtotal_cell(at("A2")));
  EXPECT_FALSE(e.is_subtotal_cell(CellCoord{SheetId{5}, 0, 0}));
  EXPECT_EQ(e.row_visibility_cells(), cells({"A1"}));
  EXPECT_FALSE(e.spill_extent(at("A3")).has_value());
  EXPECT_EQ(e.spill_extent(at("A4")), (Extent{1, 1}));
  // Extent gives rows before columns: the array has three rows of two, covering C1:D3.
  EXPECT_EQ(e.spill_extent(at("C1")), (Extent{3, 2}));
  EXPECT_FALSE(e.spill_extent(at("D1")).has_value());  // a spilled cell
  EXPECT_FALSE(e.spill_extent(at("E1")).has_value());  // blocked
  EXPECT_FALSE(e.spill_extent(at("Z9")).has_value());
}

TEST(Provider, SheetSpanAndUnresolvedNames) {
  Engine e = test::test_engine();
  // Sheet names match regardless of case, and the answer carries the sheet's own spelling, not the
  // caller's.
  EXPECT_EQ(e.sheet_span("sheet1", "Sheet1"), (std::vector<std::string>{"Sheet1"}));
  EXPECT_FALSE(e.sheet_span("Sheet1", "Nope").has_value());
  EXPECT_EQ(e.defined_name("Tax", S0), nullptr);
  EXPECT_FALSE(e.used_range(SheetId{4}).has_value());
  put(e, "A1", "1");
  // Empty input removes the cell, so the used range must vanish again and not remember A1.
  put(e, "A1", "");
  EXPECT_FALSE(e.used_range(S0).has_value());
}

// Sparse reading against the literal walk over every cell of the range.
TEST(Provider, NextStoredMatchesACellByCellWalk) {
  Engine e = test::test_engine();
  std::uint64_t seed = 99;
  auto next = [&](std::uint32_t bound) {
    // Unsigned overflow wraps, so the sequence is the same on every run. The shift keeps the upper
    // bits, since the low bits of a generator of this form repeat after short periods.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((seed >> 33) % bound);
  };
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(e.set_input(CellCoord{S0, next(3000), next(12)}, "1"));
  }
  put(e, "A1", "={1;2;3}");  // spilled cells are stored cells
  for (int trial = 0; trial < 200; ++trial) {
    const RangeRef range(S0, next(3000), next(12), next(3000), next(12));
    // Each offset is below the range's row or column count, so the start always lies inside the
    // range, though often in the middle of a row.
    const CellCoord from{S0, range.r0 + next(static_cast<std::uint32_t>(range.row_count())),
                         range.c0 + next(static_cast<std::uint32_t>(range.col_count()))};
    std::vector<CellCoord> expect;
    for (std::uint32_t r = from.row; r <= range.r1; ++r) {
      // Only the first row begins at the start column; later rows begin at the range's left edge.
      // From row 5, column 3 in columns 1 to 4 the order is (5,3), (5,4), (6,1).
      for (std::uint32_t c = r == from.row ? from.col : range.c0; c <= range.c1; ++c) {
        if (!e.content(CellCoord{S0, r, c}).is_empty()) expect.push_back(CellCoord{S0, r, c});
      }
    }
    // The reader's loop: every stored cell is met, in order, none skipped.
    std::vector<CellCoord> met;
    CellCoord pos = from;
    // The call may answer with pos itself, so the loop must step past each cell found or it would
    // meet the same one for ever. After the right edge it goes to the next row's first column, and
    // at the bottom right corner it stops.
    while (auto at = e.next_stored(range, pos)) {
      ASSERT_TRUE(range.contains(*at) && !(*at < pos)) << "trial " << trial;
      if (!e.content(*at).is_empty()) met.push_back(*at);
      if (at->col < range.c1) {
        pos = CellCoord{S0, at->row, at->col + 1};
      } else if (at->row < range.r1) {
        pos = CellCoord{S0, at->row + 1, range.c0};
      } else {
        break;
      }
    }
    ASSERT_EQ(met, expect) << "trial " << trial;
  }
}

// The bulk read hands out exactly the non-empty values a cell-by-cell walk
// of the range sees, in order, however small the buffer: constants,
// formulas' results, cells cleared again, a tall dense column read from its
// kept view across edits of it and of the sheet's rows, and (read the slow
// way) a sheet with a laid spill.
TEST(Provider, BulkReadMatchesACellByCellWalk) {
  for (const bool with_spill : {false, true}) {
    Engine e = test::test_engine();
    std::uint64_t seed = 7;
    auto next = [&](std::uint32_t bound) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<std::uint32_t>((seed >> 33) % bound);
    };
    const char* const kInputs[] = {"1", "x", "TRUE", "#N/A", "=ROW()", "=\"\"", ""};
    for (int i = 0; i < 2000; ++i) {
      // Mostly a dense column, the rest scattered.
      const std::uint32_t col = next(3) == 0 ? next(12) : 2;
      ASSERT_TRUE(e.set_input(CellCoord{S0, next(1500), col}, kInputs[next(std::size(kInputs))]));
    }
    if (with_spill) put(e, "K1", "=SEQUENCE(40)");
    for (int trial = 0; trial < 400; ++trial) {
      RangeRef range(S0, next(1500), next(12), next(1500), next(12));
      if (trial % 2 == 1) {
        // The dense column, tall enough to be read from its view, after an
        // edit of it (followed), of another column, or of the sheet's shape.
        range = RangeRef(S0, next(100), 2, 1100 + next(400), 2);
        const std::uint32_t kind = next(8);
        if (kind == 0) {
          ASSERT_TRUE(e.insert_rows(S0, next(1500), 1));
        } else if (kind == 1) {
          ASSERT_TRUE(e.delete_rows(S0, next(1500), 1));
        } else {
          // Kinds 3 to 7 edit the dense column itself and kind 2 a random one. Rows run to 1599,
          // so some edits fall below the range being read. The edits add up over the trials.
          const CellCoord cell{S0, next(1600), kind == 2 ? next(12) : 2};
          ASSERT_TRUE(e.set_input(cell, kInputs[next(std::size(kInputs))]));
        }
      }
      const CellCoord from{S0, range.r0 + next(static_cast<std::uint32_t>(range.row_count())),
                           range.c0 + next(static_cast<std::uint32_t>(range.col_count()))};
      std::vector<std::pair<CellCoord, Value>> expect;
      for (std::uint32_t r = from.row; r <= range.r1; ++r) {
        for (std::uint32_t c = r == from.row ? from.col : range.c0; c <= range.c1; ++c) {
          const Value& v = e.value(CellCoord{S0, r, c});
          if (!v.is_empty()) expect.emplace_back(CellCoord{S0, r, c}, v);
        }
      }
      // A buffer of one makes the read stop and resume after every value; the larger sizes also
      // end with partly filled buffers.
      for (const std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{32}}) {
        std::vector<StoredValue> buffer(size);
        std::vector<std::pair<CellCoord, Value>> met;
        CellCoord pos = from;
        // The loop never moves pos, so the call itself must advance it past what it handed out.
        // Zero ends the reading, and only the first n entries belong to this round.
        while (const std::size_t n = e.read_stored(range, pos, buffer)) {
          for (std::size_t i = 0; i < n; ++i) {
            const CellCoord cell{S0, buffer[i].row, buffer[i].col};
            ASSERT_TRUE(range.contains(cell)) << "trial " << trial;
            // Addresses are compared, not contents: the buffer must point at the engine's own
            // value, not at a copy.
            ASSERT_EQ(buffer[i].value, &e.value(cell)) << "trial " << trial;
            if (!buffer[i].value->is_empty()) met.emplace_back(cell, *buffer[i].value);
          }
        }
        ASSERT_EQ(met, expect) << "trial " << trial << " buffer " << size;
      }
    }
  }
}

// Builds a pivot over the given zero-based corners, both ends included, with a single entry that
// holds the total and has no filters.
PivotData pivot_at(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1,
                   double total) {
  PivotData p;
  p.data_fields = {"Sum of Amount"};
  p.entries.push_back(PivotEntry{0, {}, num(total)});
  p.first_row = r0;
  p.first_col = c0;
  p.last_row = r1;
  p.last_col = c1;
  return p;
}

TEST(Provider, PivotDataByArea) {
  Engine e = test::test_engine();
  std::vector<PivotData> list;
  list.push_back(pivot_at(0, 0, 4, 2, 10));
  list.push_back(pivot_at(10, 0, 14, 2, 20));
  e.set_pivot_data(S0, std::move(list));
  // B2 lies inside the first area, and the field name matches regardless of case. C15 is row 14,
  // column 2, the second area's last corner, so the edges count as inside; D1 is one column past
  // the first area.
  EXPECT_EQ(e.pivot_data(at("B2"), "sum of amount", {}), num(10));
  EXPECT_EQ(e.pivot_data(at("C15"), "Sum of Amount", {}), num(20));
  EXPECT_FALSE(e.pivot_data(at("D1"), "Sum of Amount", {}).has_value());
  // Setting a list replaces the sheet's earlier one, so an empty list removes its pivots.
  e.set_pivot_data(S0, {});
  EXPECT_FALSE(e.pivot_data(at("B2"), "Sum of Amount", {}).has_value());
}

}  // namespace
}  // namespace engine_formula
