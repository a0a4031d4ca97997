// Dependency graph: registration, reverse index by size class, spills, sheet
// removal and the evaluation order with circular references.
#include "engine_formula/graph/dependency_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace engine_formula {
namespace {

constexpr SheetId S0{0};
constexpr SheetId S1{1};

CellCoord at(std::uint32_t row, std::uint32_t col, SheetId s = S0) { return {s, row, col}; }
Precedent cell(std::uint32_t row, std::uint32_t col, SheetId s = S0) {
  return {Precedent::Cell{at(row, col, s)}};
}
Precedent range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1,
                SheetId s = S0) {
  return {Precedent::Range{RangeRef(s, r0, c0, r1, c1)}};
}
using Cells = std::vector<CellCoord>;

TEST(DependencyGraph, SelfReferenceIsAOneCellCycle) {
  const Precedent reads[] = {cell(0, 0), range(0, 0, 1, 0), range(0, 0, LAST_ROW, 0)};
  for (const Precedent& p : reads) {
    DependencyGraph g;
    g.set_precedents(at(0, 0), {p});
    EXPECT_EQ(g.direct_dependents(at(0, 0)), Cells{at(0, 0)});
    const Schedule s = g.full_schedule();
    EXPECT_EQ(s.order, Cells{at(0, 0)});
    ASSERT_TRUE(s.cycle.has_value());
    EXPECT_EQ(*s.cycle, Cells{at(0, 0)});
    EXPECT_EQ(s.cyclic, Cells{at(0, 0)});
  }
}

TEST(DependencyGraph, CycleStartsAtSmallestCellAndDependentsFollowIt) {
  DependencyGraph g;
  const CellCoord b5 = at(4, 1), a7 = at(6, 0), c1 = at(0, 2), a1 = at(0, 0);
  g.set_precedents(b5, {cell(6, 0)});
  g.set_precedents(a7, {cell(4, 1)});
  g.set_precedents(c1, {cell(6, 0)});  // reads the cycle, is not on it
  g.set_precedents(a1, {});            // independent
  const Schedule s = g.full_schedule();
  ASSERT_TRUE(s.cycle.has_value());
  EXPECT_EQ(*s.cycle, (Cells{b5, a7}));
  EXPECT_EQ(s.cyclic, (Cells{b5, a7}));
  EXPECT_EQ(s.order, (Cells{a1, b5, a7, c1}));
  EXPECT_FALSE(s.is_cyclic(c1));
}

TEST(DependencyGraph, IndependentFormulasFollowCellOrder) {
  DependencyGraph g;
  g.set_precedents(at(1, 0, S1), {});
  g.set_precedents(at(1, 0), {});  // A2
  g.set_precedents(at(0, 1), {});  // B1
  const Schedule s = g.full_schedule();
  EXPECT_EQ(s.order, (Cells{at(0, 1), at(1, 0), at(1, 0, S1)}));
  EXPECT_FALSE(s.cycle.has_value());
  // A chain runs precedents first even against cell order.
  DependencyGraph chain;
  chain.set_precedents(at(0, 0), {cell(5, 0)});
  chain.set_precedents(at(5, 0), {cell(9, 0)});
  chain.set_precedents(at(9, 0), {});
  EXPECT_EQ(chain.full_schedule().order, (Cells{at(9, 0), at(5, 0), at(0, 0)}));
}

// A schedule taken from a kept order in cell order names, for each of its
// cells, the cell's place in the full schedule, as does one of every
// formula; the order's stamp stays until a registration changes what is
// read. Part of an order that is not the cells' own gives no places.
TEST(DependencyGraph, SchedulesFromAKeptOrderNameTheirPlacesInIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<CellCoord, Precedent>> formulas;
    CellCoord changed;
    bool places;
  };
  std::vector<Case> cases;
  Case chain{"a chain down column A read from row 40", {}, at(40, 0), true};
  Case grid{"a grid of left + up edited at its corner", {}, at(0, 0), true};
  // The set lies after nodes that are not in it, and starts at a formula.
  Case inside{"a grid of left + up edited inside it", {}, at(5, 7), true};
  Case upward{"a chain reading the row below", {}, at(60, 0), false};
  for (std::uint32_t r = 1; r < 100; ++r) chain.formulas.push_back({at(r, 0), cell(r - 1, 0)});
  for (std::uint32_t r = 0; r < 12; ++r) {
    for (std::uint32_t c = 0; c < 12; ++c) {
      if (r + c == 0) continue;
      grid.formulas.push_back({at(r, c), c == 0 ? cell(r - 1, c) : cell(r, c - 1)});
      if (r > 0 && c > 0) grid.formulas.push_back({at(r, c), cell(r - 1, c)});
    }
  }
  for (std::uint32_t r = 0; r < 99; ++r) upward.formulas.push_back({at(r, 0), cell(r + 1, 0)});
  inside.formulas = grid.formulas;
  cases = {chain, grid, inside, upward};
  for (const Case& c : cases) {
    DependencyGraph g;
    std::vector<CellCoord> cells;
    for (const auto& [f, p] : c.formulas) {
      if (cells.empty() || cells.back() != f) cells.push_back(f);
    }
    for (const CellCoord& f : cells) {
      std::vector<Precedent> list;
      for (const auto& [g2, p] : c.formulas) {
        if (g2 == f) list.push_back(p);
      }
      g.set_precedents(f, list);
    }
    const Schedule full = g.full_schedule();
    const std::uint64_t stamp = g.full_order_stamp();
    EXPECT_NE(stamp, 0u) << c.what;
    // Several times: the walk's scratch is reused.
    for (int round = 0; round < 3; ++round) {
      const Schedule s = g.schedule_affected(std::vector<CellCoord>{c.changed});
      EXPECT_EQ(s.order, g.schedule(g.affected(std::vector<CellCoord>{c.changed})).order) << c.what;
      EXPECT_EQ(!s.kept_nodes.empty(), c.places) << c.what;
      if (s.kept_nodes.empty()) continue;
      ASSERT_EQ(s.kept_nodes.size(), s.order.size()) << c.what;
      for (std::size_t i = 0; i < s.order.size(); ++i) {
        ASSERT_LT(s.kept_nodes[i], full.order.size()) << c.what;
        EXPECT_EQ(full.order[s.kept_nodes[i]], s.order[i]) << c.what << " at " << i;
      }
    }
    EXPECT_EQ(g.full_order_stamp(), stamp) << c.what;
    g.set_precedents(at(500, 5), {cell(0, 0)});
    EXPECT_EQ(g.full_order_stamp(), 0u) << c.what << ": a registration drops the order";
    (void)g.full_schedule();
    EXPECT_NE(g.full_order_stamp(), stamp) << c.what << ": a new order, a new stamp";
  }
}

TEST(DependencyGraph, AffectedSet) {
  DependencyGraph g;
  g.set_precedents(at(0, 1), {cell(0, 0)});   // B1 = A1
  g.set_precedents(at(0, 2), {cell(0, 1)});   // C1 = B1
  g.set_precedents(at(5, 5), {});             // F6 reads nothing
  const CellCoord z9 = at(8, 25);
  EXPECT_TRUE(g.affected(std::vector{z9}).empty());
  EXPECT_EQ(g.affected(std::vector{at(5, 5)}), Cells{at(5, 5)});
  EXPECT_EQ(g.affected(std::vector{at(0, 0)}), (Cells{at(0, 1), at(0, 2)}));
}

TEST(DependencyGraph, RepeatsAreOnePrecedentAndRemovalCleansTheIndex) {
  DependencyGraph g;
  g.set_precedents(at(0, 1), {cell(0, 0), cell(0, 0), range(3, 3, 0, 0), range(0, 0, 3, 3)});
  ASSERT_TRUE(g.precedent_list(at(0, 1)));
  EXPECT_EQ(g.precedent_list(at(0, 1))->size(), 2u);
  EXPECT_EQ(g.direct_dependents(at(0, 0)), Cells{at(0, 1)});
  EXPECT_EQ(g.precedents(at(0, 1)),
            (std::vector{RangeRef(S0, 0, 0, 0, 0), RangeRef(S0, 0, 0, 3, 3)}));
  g.remove_formula(at(0, 1));
  g.remove_formula(at(0, 1));  // not registered: nothing happens
  EXPECT_TRUE(g.direct_dependents(at(0, 0)).empty());
  EXPECT_FALSE(g.has_sheet_index(S0));
  EXPECT_FALSE(g.is_formula(at(0, 1)));
}

TEST(DependencyGraph, MissingSheetIndexesNothing) {
  DependencyGraph g;
  g.set_precedents(at(0, 0), {Precedent{Precedent::MissingSheet{"Gone"}}, cell(1, 1)});
  EXPECT_EQ(g.precedents(at(0, 0)), std::vector{RangeRef(S0, 1, 1, 1, 1)});
  EXPECT_EQ(g.precedent_list(at(0, 0))->size(), 2u);
}

TEST(DependencyGraph, SpillAreaMakesReadersDependOnTheAnchor) {
  const Precedent readers[] = {cell(2, 1), range(2, 1, 2, 1), range(0, 1, LAST_ROW, 1),
                               range(2, 0, 2, LAST_COL), range(1, 0, 1000, 2000)};
  for (const Precedent& p : readers) {
    DependencyGraph g;
    const CellCoord b2 = at(1, 1), d9 = at(8, 3);
    g.set_precedents(b2, {});
    g.set_precedents(d9, {p});  // reads B3 (or an area holding it)
    const auto* r = std::get_if<Precedent::Range>(&p.v);
    const std::size_t without_spill = r && r->range.contains(b2) ? 1 : 0;
    EXPECT_EQ(g.direct_dependents(b2).size(), without_spill);
    g.set_spill(b2, RangeRef(S0, 1, 1, 4, 1));  // B2:B5
    EXPECT_EQ(g.direct_dependents(b2), Cells{d9});
    g.set_spill(b2, std::nullopt);
    EXPECT_EQ(g.direct_dependents(b2).size(), without_spill);
  }
}

TEST(DependencyGraph, RemoveSheetReturnsItsFormulasSorted) {
  DependencyGraph g;
  g.set_precedents(at(5, 0, S1), {cell(0, 0, S1)});
  g.set_precedents(at(0, 3, S1), {cell(0, 0, S1)});
  g.set_precedents(at(0, 0), {cell(0, 0, S1)});  // another sheet reading S1
  g.set_spill(at(5, 0, S1), RangeRef(S1, 5, 0, 6, 0));
  EXPECT_EQ(g.remove_sheet(S1), (Cells{at(0, 3, S1), at(5, 0, S1)}));
  EXPECT_TRUE(g.direct_dependents(at(0, 0, S1)).empty());
  EXPECT_FALSE(g.spill_area(at(5, 0, S1)).has_value());
  EXPECT_EQ(g.precedents(at(0, 0)), std::vector{RangeRef(S1, 0, 0, 0, 0)});
  g.remove_formula(at(0, 0));  // its sheet index is gone: skipped quietly
  EXPECT_EQ(g.formula_count(), 0u);
}

// Each size class (blocks, bands, the coarse levels for wide ranges) finds the
// formula at every corner and misses the cells just outside.
TEST(DependencyGraph, RangesOfEverySizeFindTheirCorners) {
  const RangeRef ranges[] = {
      RangeRef(S0, 0, 0, 99, 25),           // 2 blocks
      RangeRef(S0, 0, 0, 1023, 63),         // 16 x 1 blocks
      RangeRef(S0, 64, 64, 319, 319),       // exactly 16 blocks
      RangeRef(S0, 0, 0, 1023, 64),         // 16 x 2: a band
      RangeRef(S0, 100, 0, 1188, 63),       // 17 row blocks in one band
      RangeRef(S0, 0, 0, LAST_ROW, 0),      // whole column
      RangeRef(S0, 0, 64, 0, 64 * 17 - 1),  // 17 column blocks: wide
      RangeRef(S0, 7, 0, 7, LAST_COL),      // whole row
      RangeRef(S0, 0, 0, LAST_ROW, LAST_COL),
      RangeRef(S0, 300, 1000, 900000, 12000),
  };
  for (const RangeRef& r : ranges) {
    SCOPED_TRACE(r.debug());
    DependencyGraph g;
    const CellCoord f = at(5, 5, S1);
    g.set_precedents(f, {Precedent{Precedent::Range{r}}});
    for (auto [row, col] : {std::pair{r.r0, r.c0}, {r.r0, r.c1}, {r.r1, r.c0}, {r.r1, r.c1}}) {
      EXPECT_EQ(g.direct_dependents(at(row, col)), Cells{f});
    }
    if (r.r0 > 0) {
      EXPECT_TRUE(g.direct_dependents(at(r.r0 - 1, r.c0)).empty());
    }
    if (r.c0 > 0) {
      EXPECT_TRUE(g.direct_dependents(at(r.r0, r.c0 - 1)).empty());
    }
    if (r.r1 < LAST_ROW) {
      EXPECT_TRUE(g.direct_dependents(at(r.r1 + 1, r.c1)).empty());
    }
    if (r.c1 < LAST_COL) {
      EXPECT_TRUE(g.direct_dependents(at(r.r1, r.c1 + 1)).empty());
    }
    EXPECT_TRUE(g.direct_dependents(at(r.r0, r.c0, S1)).empty());
    g.remove_formula(f);
    EXPECT_FALSE(g.has_sheet_index(S0));
  }
}

// One cell read by many formulas: removing them one by one must leave the
// others indexed (the bucket switches to its position map past 16 entries).
TEST(DependencyGraph, PopularCellSurvivesManyRemovals) {
  DependencyGraph g;
  for (std::uint32_t i = 1; i <= 200; ++i) {
    g.set_precedents(at(i, 0), {cell(0, 0), range(0, 0, 0, LAST_COL)});
  }
  for (std::uint32_t i = 1; i <= 200; i += 2) g.remove_formula(at(i, 0));
  const Cells deps = g.direct_dependents(at(0, 0));
  ASSERT_EQ(deps.size(), 100u);
  for (std::uint32_t k = 0; k < 100; ++k) EXPECT_EQ(deps[k], at(2 * (k + 1), 0));
  for (std::uint32_t i = 2; i <= 200; i += 2) g.remove_formula(at(i, 0));
  EXPECT_FALSE(g.has_sheet_index(S0));
}

// Long lists are sorted through packed keys when they hold one sheet; the
// lists handed out must still be in CellCoord order, on one sheet and on
// several, with rows and columns at the grid's ends.
// Lists of a few hundred cells are sorted by comparison, longer ones byte by
// byte: both sizes, with rows and columns at both ends of the grid.
TEST(DependencyGraph, LongListsComeOutInCellOrder) {
  for (const int count : {300, 3000})
  for (const bool mixed : {false, true}) {
    DependencyGraph g;
    std::mt19937 rng(mixed ? 7 : 3);
    Cells registered;
    for (int i = 0; i < count; ++i) {
      const std::uint32_t row = i % 3 == 0   ? LAST_ROW - rng() % 4
                                : i % 7 == 1 ? rng() % (LAST_ROW + 1)
                                             : 1 + rng() % 5000;
      const std::uint32_t col = i % 5 == 0 ? LAST_COL - rng() % 3 : rng() % 40;
      const CellCoord f = at(row, col, mixed && i % 2 ? S1 : S0);
      g.set_precedents(f, {cell(0, 0), range(0, 0, 0, 0, S1)});
      registered.push_back(f);
    }
    std::sort(registered.begin(), registered.end());
    registered.erase(std::unique(registered.begin(), registered.end()), registered.end());
    EXPECT_EQ(g.formula_cells(), registered);
    EXPECT_EQ(g.affected(Cells{at(0, 0)}), registered);
    EXPECT_EQ(g.full_schedule().order, registered);
    const Cells both = g.direct_dependents(at(0, 0, S1));
    EXPECT_EQ(both, registered);
  }
}

// A graph moved from is empty and usable: what it registers next is its own,
// and the graph moved to keeps every index it took over.
TEST(DependencyGraph, MovedFromGraphStartsAfresh) {
  DependencyGraph a;
  a.set_precedents(at(1, 0), {cell(0, 0)});
  a.set_precedents(at(1, 1), {cell(0, 0, S1)});
  DependencyGraph b = std::move(a);
  a.set_precedents(at(5, 0), {cell(0, 0)});
  b.remove_formula(at(1, 0));
  EXPECT_EQ(a.direct_dependents(at(0, 0)), Cells{at(5, 0)});
  EXPECT_EQ(b.direct_dependents(at(0, 0)), Cells{});
  EXPECT_EQ(b.direct_dependents(at(0, 0, S1)), Cells{at(1, 1)});
  DependencyGraph c;
  c.set_precedents(at(2, 2), {cell(0, 0, S1)});
  c = std::move(b);
  c.set_precedents(at(3, 3), {cell(0, 0, S1)});
  EXPECT_EQ(c.direct_dependents(at(0, 0, S1)), (Cells{at(1, 1), at(3, 3)}));
  b.set_precedents(at(4, 4), {cell(0, 0, S1)});
  EXPECT_EQ(b.direct_dependents(at(0, 0, S1)), Cells{at(4, 4)});
  EXPECT_EQ(c.formula_cells(), (Cells{at(1, 1), at(3, 3)}));
  EXPECT_EQ(b.formula_cells(), Cells{at(4, 4)});
  EXPECT_EQ(a.formula_count(), 1u);
  EXPECT_EQ(b.formula_count(), 1u);
  EXPECT_EQ(c.formula_count(), 2u);
  b.remove_formula(at(4, 4));
  EXPECT_FALSE(b.has_sheet_index(S1));
  EXPECT_EQ(b.formula_count(), 0u);
}

}  // namespace
}  // namespace engine_formula
