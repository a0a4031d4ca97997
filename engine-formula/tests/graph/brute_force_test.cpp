// The indexed graph against a literal model on small random graphs: every
// query scans every formula, the order is found by repeatedly taking the
// smallest ready cell, and components come from a reachability closure.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "engine_formula/graph/dependency_graph.h"

namespace engine_formula {
namespace {

using Cells = std::vector<CellCoord>;

bool intersects(const RangeRef& a, const RangeRef& s) {
  return a.sheet == s.sheet && !(a.r0 > s.r1 || a.r1 < s.r0 || a.c0 > s.c1 || a.c1 < s.c0);
}

struct Literal {
  std::map<CellCoord, std::vector<Precedent>> formulas;
  std::map<CellCoord, RangeRef> spills;
  // (formula, sheet): entries that went with a removed sheet's index; the
  // formula keeps its list but is no longer found through that sheet.
  std::set<std::pair<CellCoord, std::uint32_t>> dropped;

  void set(const CellCoord& f, std::vector<Precedent> list) {
    std::erase_if(dropped, [&](const auto& d) { return d.first == f; });
    formulas[f] = std::move(list);
  }
  void remove(const CellCoord& f) {
    std::erase_if(dropped, [&](const auto& d) { return d.first == f; });
    formulas.erase(f);
  }
  void remove_sheet(SheetId s) {
    std::erase_if(formulas, [&](const auto& kv) { return kv.first.sheet == s; });
    std::erase_if(dropped, [&](const auto& d) { return d.first.sheet == s; });
    std::erase_if(spills, [&](const auto& kv) { return kv.first.sheet == s; });
    for (const auto& [f, list] : formulas) dropped.emplace(f, s.id);
  }

  Cells direct_dependents(const CellCoord& x) const {
    Cells out;
    const auto spill = spills.find(x);
    for (const auto& [f, list] : formulas) {
      if (dropped.contains({f, x.sheet.id})) continue;
      for (const Precedent& p : list) {
        bool reads = false;
        if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
          reads = c->cell == x || (spill != spills.end() && spill->second.contains(c->cell));
        } else if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
          reads = r->range.contains(x) ||
                  (spill != spills.end() && intersects(r->range, spill->second));
        }
        if (reads) {
          out.push_back(f);
          break;
        }
      }
    }
    return out;
  }

  Schedule schedule(const Cells& nodes) const {
    const std::size_t n = nodes.size();
    std::vector<Cells> succ(n);
    std::vector<std::vector<bool>> edge(n, std::vector<bool>(n, false));
    for (std::size_t i = 0; i < n; ++i) {
      succ[i] = direct_dependents(nodes[i]);
      for (const CellCoord& d : succ[i]) {
        const auto j = std::lower_bound(nodes.begin(), nodes.end(), d) - nodes.begin();
        edge[i][static_cast<std::size_t>(j)] = true;
      }
    }
    Schedule s;
    std::vector<bool> taken(n, false);
    for (;;) {
      std::size_t pick = n;
      for (std::size_t v = 0; v < n && pick == n; ++v) {
        if (taken[v]) continue;
        bool ready = true;
        for (std::size_t u = 0; u < n; ++u) ready = ready && (taken[u] || !edge[u][v]);
        if (ready) pick = v;
      }
      if (pick == n) break;
      taken[pick] = true;
      s.order.push_back(nodes[pick]);
    }
    if (s.order.size() == n) return s;
    // The cycle: from the smallest left node, always to its smallest left precedent.
    std::size_t cur = 0;
    while (taken[cur]) ++cur;
    std::vector<std::size_t> path{cur};
    for (;;) {
      std::size_t p = 0;
      while (taken[p] || !edge[p][cur]) ++p;
      auto seen = std::find(path.begin(), path.end(), p);
      if (seen != path.end()) {
        std::vector<std::size_t> cyc(seen, path.end());
        std::rotate(cyc.begin(), std::min_element(cyc.begin(), cyc.end()), cyc.end());
        s.cycle.emplace();
        for (std::size_t v : cyc) s.cycle->push_back(nodes[v]);
        break;
      }
      path.push_back(p);
      cur = p;
    }
    auto reach = edge;
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) reach[i][j] = reach[i][j] || (reach[i][k] && reach[k][j]);
    std::vector<std::size_t> comp(n);
    for (std::size_t i = 0; i < n; ++i) {
      comp[i] = i;
      for (std::size_t j = 0; j < i; ++j) {
        if (reach[i][j] && reach[j][i]) {
          comp[i] = comp[j];
          break;
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const bool shared = std::count(comp.begin(), comp.end(), comp[i]) > 1;
      if (shared || edge[i][i]) s.cyclic.push_back(nodes[i]);
    }
    // Components by their smallest member (comp[i] is that member's index).
    s.order.clear();
    std::vector<bool> done(n, false);
    for (;;) {
      std::size_t pick = n;
      for (std::size_t c = 0; c < n && pick == n; ++c) {
        if (comp[c] != c || done[c]) continue;
        bool ready = true;
        for (std::size_t u = 0; u < n; ++u) {
          for (std::size_t v = 0; v < n; ++v) {
            if (comp[v] == c && comp[u] != c && edge[u][v] && !done[comp[u]]) ready = false;
          }
        }
        if (ready) pick = c;
      }
      if (pick == n) break;
      done[pick] = true;
      for (std::size_t v = 0; v < n; ++v) {
        if (comp[v] == pick) s.order.push_back(nodes[v]);
      }
    }
    return s;
  }

  Cells affected(const Cells& changed) const {
    std::set<CellCoord> result;
    Cells work;
    for (const CellCoord& c : changed) {
      if (formulas.contains(c) && result.insert(c).second) work.push_back(c);
      for (const CellCoord& d : direct_dependents(c)) {
        if (result.insert(d).second) work.push_back(d);
      }
    }
    while (!work.empty()) {
      const CellCoord c = work.back();
      work.pop_back();
      for (const CellCoord& d : direct_dependents(c)) {
        if (result.insert(d).second) work.push_back(d);
      }
    }
    return Cells(result.begin(), result.end());
  }
};

// Rows and columns on both sides of the block, band and level boundaries,
// and a column past the grid that no packed form can hold (2^31).
constexpr std::uint32_t kRows[] = {0, 1, 63, 64, 200, 1023, 1024, 70000, LAST_ROW};
constexpr std::uint32_t kCols[] = {0, 1, 63, 64, 1023, 1024, 1088, 16383, 0x8000'0000u};
// Formula cells come from a few positions so that cycles appear often.
constexpr std::uint32_t kFormulaCols[] = {0, 1, 63, 64, 0x8000'0000u};

class RandomGraphs : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomGraphs, IndexedGraphMatchesLiteralModel) {
  std::mt19937 rng(GetParam());
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto any_cell = [&] {
    return CellCoord{SheetId{static_cast<std::uint32_t>(pick(2))}, kRows[pick(std::size(kRows))],
                     kCols[pick(std::size(kCols))]};
  };
  auto formula_cell = [&] {
    return CellCoord{SheetId{static_cast<std::uint32_t>(pick(2))}, kRows[pick(4)],
                     kFormulaCols[pick(std::size(kFormulaCols))]};
  };
  DependencyGraph g;
  Literal lit;
  for (int step = 0; step < 60; ++step) {
    const std::size_t op = pick(10);
    if (op < 6) {
      const CellCoord f = formula_cell();
      std::vector<Precedent> list;
      // Lists of one cell (the commonest formula), on the formula's sheet or
      // another, are held apart from longer ones: they come often here.
      if (pick(3) == 0) list.push_back({Precedent::Cell{any_cell()}});
      for (std::size_t k = pick(4); k > 0; --k) {
        const CellCoord a = any_cell();
        if (pick(2) == 0) {
          list.push_back({Precedent::Cell{a}});
        } else {
          const CellCoord b = any_cell();
          list.push_back({Precedent::Range{RangeRef(a.sheet, a.row, a.col, b.row, b.col)}});
        }
      }
      g.set_precedents(f, list);
      std::vector<Precedent> dedup;
      for (const Precedent& p : list) {
        if (std::find(dedup.begin(), dedup.end(), p) == dedup.end()) dedup.push_back(p);
      }
      lit.set(f, dedup);
    } else if (op < 8) {
      const CellCoord f = formula_cell();
      g.remove_formula(f);
      lit.remove(f);
    } else if (op < 9) {
      const CellCoord a = formula_cell();
      // A spill stays within the grid (the column past it only as its own
      // anchor): the band walk over a spill's columns is linear in them.
      CellCoord b = any_cell();
      b.col = std::min(b.col, LAST_COL);
      if (pick(3) == 0) {
        g.set_spill(a, std::nullopt);
        lit.spills.erase(a);
      } else {
        const RangeRef area(a.sheet, a.row, a.col, std::max(a.row, b.row), std::max(a.col, b.col));
        g.set_spill(a, area);
        lit.spills[a] = area;
      }
    } else if (pick(4) == 0) {
      const SheetId s{static_cast<std::uint32_t>(pick(2))};
      Cells expect;
      for (const auto& [f, l] : lit.formulas) {
        if (f.sheet == s) expect.push_back(f);
      }
      EXPECT_EQ(g.remove_sheet(s), expect);
      lit.remove_sheet(s);
    }

    for (std::uint32_t s = 0; s < 2; ++s) {
      for (std::uint32_t r : kRows) {
        for (std::uint32_t c : kCols) {
          const CellCoord x{SheetId{s}, r, c};
          ASSERT_EQ(g.direct_dependents(x), lit.direct_dependents(x)) << x.debug();
        }
      }
    }
    const Cells changed{any_cell(), any_cell(), formula_cell()};
    const Cells affected = g.affected(changed);
    ASSERT_EQ(affected, lit.affected(changed));
    // The list of formulas is kept between calls: it must follow every
    // registration, removal and removed sheet of the round.
    Cells listed;
    for (const auto& [f, l] : lit.formulas) listed.push_back(f);
    ASSERT_EQ(g.formula_cells(), listed);
    for (const auto& [f, l] : lit.formulas) {
      const auto stored = g.precedent_list(f);
      ASSERT_TRUE(stored) << f.debug();
      ASSERT_EQ(std::vector<Precedent>(stored->begin(), stored->end()), l) << f.debug();
      ASSERT_EQ(stored->size(), l.size());
    }
    for (const Cells& set : {affected, g.formula_cells()}) {
      const Schedule fast = g.schedule(set);
      const Schedule slow = lit.schedule(set);
      ASSERT_EQ(fast.order, slow.order);
      ASSERT_EQ(fast.cycle, slow.cycle);
      ASSERT_EQ(fast.cyclic, slow.cyclic);
    }
    // The same edit scheduled from the kept order (made here: the set is
    // too small to make it).
    (void)g.kept_schedule();
    const Schedule kept = g.schedule_affected(changed);
    const Schedule slow = lit.schedule(affected);
    ASSERT_EQ(kept.order, slow.order);
    ASSERT_EQ(kept.cycle, slow.cycle);
    ASSERT_EQ(kept.cyclic, slow.cyclic);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomGraphs, ::testing::Range(1u, 41u));

// Hundreds of distinct tall ranges over one column band (running totals,
// lookups each into its own table): cells asked about again and again
// between registrations and removals, at rows on both sides of every range
// end and at random rows.
TEST(TallRanges, ManyDistinctRangesOfOneBandMatchLiteralModel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    DependencyGraph g;
    Literal lit;
    std::vector<CellCoord> formulas;
    std::vector<std::uint32_t> ends;
    auto add = [&] {
      const CellCoord f{SheetId{0}, pick(300'000), 100 + pick(50)};
      const std::uint32_t r0 = seed % 2 == 0 ? 0 : pick(5'000);
      const std::uint32_t r1 = r0 + 1'100 + pick(seed % 3 == 0 ? 2'000 : 200'000);
      const std::uint32_t c0 = pick(70), c1 = c0 + pick(3);
      const std::vector<Precedent> list{{Precedent::Range{RangeRef(SheetId{0}, r0, c0, r1, c1)}}};
      g.set_precedents(f, list);
      lit.set(f, list);
      formulas.push_back(f);
      ends.push_back(r0);
      ends.push_back(r1);
    };
    for (int round = 0; round < 12; ++round) {
      for (int k = 0; k < 40; ++k) add();
      for (int k = 0; k < 10 && !formulas.empty(); ++k) {
        const std::size_t i = pick(static_cast<std::uint32_t>(formulas.size()));
        g.remove_formula(formulas[i]);
        lit.remove(formulas[i]);
        formulas.erase(formulas.begin() + static_cast<std::ptrdiff_t>(i));
      }
      std::vector<std::uint32_t> rows;
      for (int k = 0; k < 30; ++k) {
        const std::uint32_t e = ends[pick(static_cast<std::uint32_t>(ends.size()))];
        rows.insert(rows.end(), {e, e + 1, e == 0 ? 0 : e - 1, pick(210'000)});
      }
      for (const std::uint32_t r : rows) {
        const CellCoord x{SheetId{0}, r, pick(72)};
        ASSERT_EQ(g.direct_dependents(x), lit.direct_dependents(x))
            << "seed " << seed << " round " << round << " " << x.debug();
      }
    }
  }
}

// Thousands of formulas over a handful of shared ranges (whole columns and
// rows, a block, a band, a wide area, ranges on another sheet), registered
// again with other lists, removed in random order and with a sheet: every
// range's readers, the whole-line readers and every stored list must stay
// those of the literal model while readers change places, freed ranges are
// made again and the list store is compacted.
TEST(SharedRanges, ManyReadersOfFewRangesMatchLiteralModel) {
  const RangeRef shared[] = {
      RangeRef(SheetId{0}, 0, 0, LAST_ROW, 0),         // A:A
      RangeRef(SheetId{0}, 0, 1, LAST_ROW, 2),         // B:C
      RangeRef(SheetId{0}, 4, 0, 4, LAST_COL),         // 5:5
      RangeRef(SheetId{0}, 0, 0, 99, 3),               // a few blocks
      RangeRef(SheetId{0}, 10, 0, 5000, 1),            // a band
      RangeRef(SheetId{0}, 0, 0, 2000, 3000),          // wide
      RangeRef(SheetId{1}, 0, 0, LAST_ROW, 0),         // A:A of the other sheet
      RangeRef(SheetId{1}, 2, 2, 2, 2),                // one cell as a range
  };
  const CellCoord probes[] = {
      {SheetId{0}, 0, 0},    {SheetId{0}, 4, 7},   {SheetId{0}, 50, 2}, {SheetId{0}, 3000, 1},
      {SheetId{0}, 1500, 2000}, {SheetId{0}, 7, 9}, {SheetId{1}, 2, 2},  {SheetId{1}, 900, 0},
      {SheetId{1}, 3, 3}};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    DependencyGraph g;
    Literal lit;
    auto formula_at = [&](std::size_t i) {
      return CellCoord{SheetId{static_cast<std::uint32_t>(i % 2)}, 10'000 + static_cast<std::uint32_t>(i / 2),
                       20};
    };
    auto check = [&](int round) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
      for (const CellCoord& x : probes) ASSERT_EQ(g.direct_dependents(x), lit.direct_dependents(x)) << x.debug();
      for (const std::uint32_t s : {0u, 1u}) {
        for (const bool rows : {false, true}) {
          Cells expect;
          for (const auto& [f, list] : lit.formulas) {
            if (lit.dropped.contains({f, s})) continue;
            const bool reads = std::any_of(list.begin(), list.end(), [&](const Precedent& p) {
              const auto* r = std::get_if<Precedent::Range>(&p.v);
              return r && r->range.sheet.id == s &&
                     (rows ? r->range.is_whole_column() : r->range.is_whole_row());
            });
            if (reads) expect.push_back(f);
          }
          ASSERT_EQ(g.extent_readers(SheetId{s}, rows, !rows), expect) << s << rows;
        }
      }
      for (const auto& [f, list] : lit.formulas) {
        const auto stored = g.precedent_list(f);
        ASSERT_TRUE(stored) << f.debug();
        ASSERT_EQ(std::vector<Precedent>(stored->begin(), stored->end()), list) << f.debug();
      }
      ASSERT_EQ(g.formula_count(), lit.formulas.size());
    };
    for (int round = 0; round < 6; ++round) {
      for (int k = 0; k < 1500; ++k) {
        const CellCoord f = formula_at(pick(3000));
        if (pick(5) == 0) {
          g.remove_formula(f);
          lit.remove(f);
          continue;
        }
        std::vector<Precedent> list;
        for (std::size_t n = 1 + pick(3); n > 0; --n) {
          const std::size_t which = pick(std::size(shared) + 2);
          if (which == std::size(shared)) {
            list.push_back({Precedent::Cell{CellCoord{SheetId{0}, 4, static_cast<std::uint32_t>(pick(3))}}});
          } else if (which > std::size(shared)) {
            list.push_back({Precedent::MissingSheet{pick(2) ? "Gone" : "Later"}});
          } else {
            list.push_back({Precedent::Range{shared[which]}});
          }
        }
        g.set_precedents(f, list);
        std::vector<Precedent> dedup;
        for (const Precedent& p : list) {
          if (std::find(dedup.begin(), dedup.end(), p) == dedup.end()) dedup.push_back(p);
        }
        lit.set(f, dedup);
      }
      check(round);
      if (round == 3) {
        EXPECT_EQ(g.remove_sheet(SheetId{1}).size(),
                  static_cast<std::size_t>(std::count_if(lit.formulas.begin(), lit.formulas.end(),
                                                         [](const auto& kv) { return kv.first.sheet.id == 1; })));
        lit.remove_sheet(SheetId{1});
        check(round);
      }
    }
    // Everything removed in random order leaves nothing indexed.
    std::vector<CellCoord> left;
    for (const auto& [f, list] : lit.formulas) left.push_back(f);
    std::shuffle(left.begin(), left.end(), rng);
    for (std::size_t i = 0; i < left.size(); ++i) {
      g.remove_formula(left[i]);
      lit.remove(left[i]);
      if (i % 500 == 0) check(100 + static_cast<int>(i));
    }
    EXPECT_FALSE(g.has_sheet_index(SheetId{0}));
    EXPECT_FALSE(g.has_sheet_index(SheetId{1}));
  }
}

// Batches of formulas as a load or a paste brings them, mostly in cell order
// and mostly reading cells before their own, sometimes not (a later cell, a
// range reaching past the formula, itself, a spill), with removals and
// registrations again in between. One graph keeps its order and takes
// single-cell lists through set_cells; the other builds every order afresh
// from the reverse index. The full order, each edit's order and every stored
// list must be the same.
class KeptOrders : public ::testing::TestWithParam<unsigned> {};

TEST_P(KeptOrders, OrderKnownFromCellOrderMatchesGeneralOrder) {
  std::mt19937 rng(GetParam());
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto any_cell = [&] { return CellCoord{SheetId{pick(2)}, pick(24), pick(4)}; };
  // A cell before `f` in cell order: a row above, or this row to the left,
  // or any cell of a sheet before it.
  auto cell_before = [&](const CellCoord& f) {
    CellCoord c = any_cell();
    for (int tries = 0; tries < 8 && !(c < f); ++tries) c = any_cell();
    return c;
  };
  DependencyGraph fast;
  DependencyGraph general;
  general.set_keep_order(false);
  std::map<CellCoord, std::vector<Precedent>> lists;
  for (int round = 0; round < 25; ++round) {
    // Half the rounds keep to reads of earlier cells; in some only a range
    // reaching past the formula breaks that, in others anything may.
    const std::uint32_t mode = pick(4);
    const bool only_before = mode < 2;
    const bool cells_before = mode < 3;
    std::vector<CellCoord> batch;
    for (std::uint32_t k = 4 + pick(30); k > 0; --k) batch.push_back(any_cell());
    if (pick(3) != 0) std::sort(batch.begin(), batch.end());
    for (const CellCoord& f : batch) {
      std::vector<CellCoord> cells;
      std::vector<Precedent> list;
      const bool with_range = pick(mode == 2 ? 2 : 5) == 0;
      for (std::uint32_t k = pick(4); k > 0; --k) {
        const CellCoord c = cells_before || pick(4) != 0 ? cell_before(f) : any_cell();
        cells.push_back(c);
        if (pick(4) == 0) cells.push_back(c);  // a cell read twice
      }
      if (!cells_before && pick(20) == 0) cells.push_back(f);  // itself: a cycle
      for (const CellCoord& c : cells) list.push_back({Precedent::Cell{c}});
      if (with_range) {
        const CellCoord a = cell_before(f);
        // Past the formula's cell unless the round keeps to earlier cells.
        const RangeRef r = only_before ? RangeRef(a.sheet, a.row, 0, a.row, a.col)
                                       : RangeRef(f.sheet, a.row, 0, f.row + pick(3), 3);
        list.push_back({Precedent::Range{r}});
      }
      std::vector<Precedent> dedup;
      for (const Precedent& p : list) {
        if (std::find(dedup.begin(), dedup.end(), p) == dedup.end()) dedup.push_back(p);
      }
      if (with_range || list.size() != cells.size()) {
        fast.set_precedents(f, list);
      } else {
        fast.set_cells(f, cells);
      }
      general.set_precedents(f, list);
      lists[f] = dedup;
    }
    if (pick(4) == 0 && !lists.empty()) {
      auto it = lists.begin();
      std::advance(it, pick(static_cast<std::uint32_t>(lists.size())));
      fast.remove_formula(it->first);
      general.remove_formula(it->first);
      lists.erase(it);
    }
    if (pick(4) == 0 && !lists.empty()) {
      // The graph takes any area: this one starts above its anchor (a
      // formula), so that a reader before the anchor depends on it.
      auto anchor = lists.begin();
      std::advance(anchor, pick(static_cast<std::uint32_t>(lists.size())));
      const CellCoord a = anchor->first;
      const std::uint32_t top = pick(a.row + 1);
      const std::optional<RangeRef> area =
          pick(3) == 0 ? std::nullopt : std::optional<RangeRef>(RangeRef(a.sheet, top, 0, top + 2, 3));
      fast.set_spill(a, area);
      general.set_spill(a, area);
    }
    if (pick(12) == 0) {
      const SheetId s{pick(2)};
      ASSERT_EQ(fast.remove_sheet(s), general.remove_sheet(s));
      std::erase_if(lists, [&](const auto& kv) { return kv.first.sheet == s; });
    }
    for (const auto& [f, l] : lists) {
      const auto stored = fast.precedent_list(f);
      ASSERT_TRUE(stored) << f.debug();
      ASSERT_EQ(std::vector<Precedent>(stored->begin(), stored->end()), l) << f.debug();
    }
    const Schedule kept = fast.full_schedule();
    const Schedule fresh = general.full_schedule();
    ASSERT_EQ(kept.order, fresh.order) << "round " << round;
    ASSERT_EQ(kept.cycle, fresh.cycle);
    ASSERT_EQ(kept.cyclic, fresh.cyclic);
    // Edits scheduled from the kept order, which builds what it lacks.
    for (int edit = 0; edit < 3; ++edit) {
      const Cells changed{any_cell(), any_cell()};
      const Schedule a = fast.schedule_affected(changed);
      const Schedule b = general.schedule_affected(changed);
      ASSERT_EQ(a.order, b.order) << "round " << round << " edit " << edit;
      ASSERT_EQ(a.cycle, b.cycle);
      ASSERT_EQ(a.cyclic, b.cyclic);
    }
    if (pick(3) == 0) {
      // Emptied, the graph may know its order from cell order again.
      for (const auto& [f, l] : lists) {
        fast.remove_formula(f);
        general.remove_formula(f);
      }
      lists.clear();
      ASSERT_TRUE(fast.full_schedule().order.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptOrders, ::testing::Range(1u, 61u));

}  // namespace
}  // namespace engine_formula
