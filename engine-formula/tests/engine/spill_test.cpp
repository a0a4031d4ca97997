// Spill storage: the blocks and their index against a literal cell-by-cell
// model, huge spills that stay one block, results refused before they are
// built, and cells written over inside a laid area.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/parser/parser.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::err;
using test::num;
using test::put;

// ---- the sheet's blocks against the literal model ---------------------------

// Every cell as the old storage kept it: an own content (a formula name or a
// constant) or a spilled cell with its anchor and element.
struct LiteralSheet {
  struct Cell {
    bool spilled = false;
    std::uint64_t anchor = 0;
    double value = 0;
  };
  std::map<std::uint64_t, Cell> cells;  // ascending row-major
  std::map<std::uint64_t, Spill> records;

  static std::uint64_t key(std::uint32_t r, std::uint32_t c) { return engine::cell_key(r, c); }

  bool area_free(std::uint32_t row, std::uint32_t col, std::uint32_t rows, std::uint32_t cols) const {
    for (const auto& [k, cell] : cells) {
      const std::uint32_t r = engine::key_row(k), c = engine::key_col(k);
      if (r < row || r >= row + rows || c < col || c >= col + cols || k == key(row, col)) continue;
      if (!(cell.spilled && cell.anchor == key(row, col))) return false;
    }
    return true;
  }
  void free(std::uint64_t anchor) {
    std::erase_if(cells, [&](const auto& kv) { return kv.second.spilled && kv.second.anchor == anchor; });
    records.erase(anchor);
  }
};

Value element(std::uint64_t anchor, std::size_t i) {
  return Value::number(static_cast<double>(anchor % 1000) * 1000 + static_cast<double>(i));
}

std::shared_ptr<const Array> numbered(std::uint64_t anchor, std::uint32_t rows, std::uint32_t cols) {
  std::vector<Value> data;
  for (std::size_t i = 0; i < std::size_t{rows} * cols; ++i) data.push_back(element(anchor, i));
  return Value::from_array(*Array::make(rows, cols, std::move(data))).shared_array();
}

void expect_same(const Sheet& s, const LiteralSheet& m, std::uint32_t extent) {
  std::optional<UsedRange> used;
  std::uint64_t stored = 0;
  for (const auto& [k, cell] : m.cells) {
    const std::uint32_t r = engine::key_row(k), c = engine::key_col(k);
    if (!used) used = UsedRange{r, c};
    used->last_row = std::max(used->last_row, r);
    used->last_col = std::max(used->last_col, c);
    ++stored;
  }
  ASSERT_EQ(s.used(), used);
  ASSERT_EQ(s.stored_count(), stored);
  for (std::uint32_t r = 0; r < extent; ++r) {
    for (std::uint32_t c = 0; c < extent; ++c) {
      auto it = m.cells.find(LiteralSheet::key(r, c));
      const CellContent& content = s.content(r, c);
      const Value* v = s.spilled_value(r, c);
      if (it == m.cells.end()) {
        ASSERT_TRUE(content.is_empty()) << r << "," << c;
        ASSERT_EQ(v, nullptr);
      } else if (it->second.spilled) {
        const auto* sp = content.if_spilled();
        ASSERT_TRUE(sp) << r << "," << c;
        ASSERT_EQ(engine::cell_key(sp->anchor.row, sp->anchor.col), it->second.anchor);
        ASSERT_TRUE(v);
        ASSERT_EQ(*v, Value::number(it->second.value));
      } else {
        ASSERT_TRUE(content.is_value()) << r << "," << c;
        ASSERT_EQ(v, nullptr);
      }
    }
  }
  // Wide ranges, from their first column and from one inside the first row
  // that leaves it wide: the first stored cell at or after that cell.
  for (std::uint32_t r0 = 0; r0 < extent; r0 += 7) {
    for (std::uint32_t c0 = 0; c0 + 5 < extent; c0 += 5) {
      const RangeRef range(SheetId{0}, r0, c0, extent, c0 + 5 + r0 % 9);
      for (const std::uint32_t from_col : {c0, c0 + 1 + r0 % 2}) {
        const CellCoord from{SheetId{0}, r0, from_col};
        std::optional<std::pair<std::uint32_t, std::uint32_t>> literal;
        for (const auto& [k, cell] : m.cells) {
          const std::uint32_t r = engine::key_row(k), c = engine::key_col(k);
          if (range.contains(CellCoord{SheetId{0}, r, c}) && !(CellCoord{SheetId{0}, r, c} < from)) {
            literal = std::pair{r, c};
            break;
          }
        }
        ASSERT_EQ(s.next_stored(range, from), literal) << r0 << "," << from_col;
      }
    }
  }
  std::set<std::uint64_t> listed;
  s.for_each_stored([&](std::uint64_t k, const CellContent&) { ASSERT_TRUE(listed.insert(k).second); });
  ASSERT_EQ(listed.size(), stored);
}

TEST(SpillBlocks, AgreeWithTheCellByCellModel) {
  constexpr std::uint32_t kExtent = 30;
  const SheetId s0{0};
  std::mt19937 rng(11);
  for (int round = 0; round < 25; ++round) {
    Sheet s("S");
    LiteralSheet m;
    std::vector<std::uint64_t> anchors;
    for (int step = 0; step < 60; ++step) {
      const std::uint32_t r = rng() % (kExtent - 4), c = rng() % (kExtent - 4);
      const std::uint64_t k = LiteralSheet::key(r, c);
      const unsigned op = rng() % 10;
      if (op < 3) {
        // A constant: written over a spilled cell, it punches a hole.
        if (auto it = m.cells.find(k); it != m.cells.end() && it->second.spilled) s.punch(r, c);
        s.put_content(r, c, CellContent::constant(Value::number(1)));
        m.cells[k] = LiteralSheet::Cell{};
      } else if (op < 4) {
        if (auto it = m.cells.find(k); it != m.cells.end() && !it->second.spilled && !m.records.contains(k)) {
          s.erase_content(r, c);
          m.cells.erase(it);
        }
      } else if (op < 8 && !anchors.empty()) {
        // Lay or block an existing anchor's array.
        const std::uint64_t a = anchors[rng() % anchors.size()];
        const std::uint32_t ar = engine::key_row(a), ac = engine::key_col(a);
        const std::uint32_t rows = 1 + rng() % 6, cols = 1 + rng() % 6;
        if (rows * cols < 2) continue;
        const bool fits = m.area_free(ar, ac, rows, cols);
        ASSERT_EQ(s.area_free(ar, ac, rows, cols), fits) << round << " " << step;
        m.free(a);
        const CellCoord anchor{s0, ar, ac};
        if (fits && op < 7) {
          s.lay_spill(anchor, rows, cols, numbered(a, rows, cols));
          for (std::uint32_t i = 0; i < rows; ++i) {
            for (std::uint32_t j = 0; j < cols; ++j) {
              if (i == 0 && j == 0) continue;
              m.cells[LiteralSheet::key(ar + i, ac + j)] =
                  LiteralSheet::Cell{true, a, *element(a, i * cols + j).if_number()};
            }
          }
          m.records[a] = Spill{rows, cols, false};
        } else {
          s.block_spill(anchor, rows, cols);
          m.records[a] = Spill{rows, cols, true};
        }
      } else if (op < 9 && !anchors.empty()) {
        const std::uint64_t a = anchors[rng() % anchors.size()];
        (void)s.take_spill(engine::key_row(a), engine::key_col(a));
        m.free(a);
      } else if (!m.cells.contains(k)) {
        // A new anchor (its own content stands for the formula).
        s.put_content(r, c, CellContent::constant(Value::number(2)));
        m.cells[k] = LiteralSheet::Cell{};
        anchors.push_back(k);
      }
      // An anchor whose cell was written over by another's spill no longer
      // anchors anything.
      std::erase_if(anchors, [&](std::uint64_t a) {
        auto it = m.cells.find(a);
        if (it != m.cells.end() && !it->second.spilled) return false;
        (void)s.take_spill(engine::key_row(a), engine::key_col(a));
        m.free(a);
        return true;
      });
      ASSERT_NO_FATAL_FAILURE(expect_same(s, m, kExtent)) << "round " << round << " step " << step;
      // Blocked records over a few cells, against their wanted areas.
      std::vector<CellCoord> probe{CellCoord{s0, r, c}, CellCoord{s0, c, r}};
      std::vector<CellCoord> literal;
      for (const auto& [a, rec] : m.records) {
        const std::uint32_t ar = engine::key_row(a), ac = engine::key_col(a);
        const bool hit = rec.blocked && std::any_of(probe.begin(), probe.end(), [&](const CellCoord& p) {
          return p.row >= ar && p.row < ar + rec.rows && p.col >= ac && p.col < ac + rec.cols;
        });
        if (hit) literal.push_back(CellCoord{s0, ar, ac});
      }
      ASSERT_EQ(s.blocked_over(s0, probe), literal);
    }
  }
}

// ---- huge spills ------------------------------------------------------------

TEST(SpillBlocks, AHugeSpillIsOneBlock) {
  Engine e;
  const Recalc r = put(e, "B2", "=SEQUENCE(400,300)");
  EXPECT_EQ(r.changed.size(), 120'000u);  // the anchor and every new cell
  const Sheet& s = *e.sheet(SheetId{0});
  EXPECT_EQ(s.contents().size(), 1u);
  EXPECT_EQ(s.spills().size(), 1u);
  EXPECT_LE(s.spill_index_entries(), 4u);
  EXPECT_EQ(s.stored_count(), 120'000u);

  EXPECT_EQ(e.value(at("B2")), num(1));
  EXPECT_EQ(e.value(at("C2")), num(2));
  EXPECT_EQ(e.value(at("B3")), num(301));
  EXPECT_EQ(e.value(at("KO401")), num(120'000));
  EXPECT_TRUE(e.value(at("KP401")).is_empty());
  EXPECT_TRUE(e.value(at("KO402")).is_empty());
  EXPECT_EQ(e.spill_anchor(at("KO401")), at("B2"));
  EXPECT_EQ(e.spill_range(at("B2")), RangeRef(SheetId{0}, 1, 1, 400, 300));
  EXPECT_EQ(e.used_range(SheetId{0}), (UsedRange{400, 300}));

  // A reader of the area, and shrinking to a few cells: one block again.
  put(e, "A1", "=SUM(B2#)");
  EXPECT_EQ(e.value(at("A1")), num(7'200'060'000.0));
  const Recalc shrink = put(e, "B2", "=SEQUENCE(2)");
  EXPECT_EQ(shrink.changed.size(), 120'000u);  // 119,998 freed cells, B3 and A1
  EXPECT_EQ(e.value(at("A1")), num(3));
  EXPECT_EQ(s.stored_count(), 3u);
  EXPECT_EQ(e.used_range(SheetId{0}), (UsedRange{2, 1}));
}

// A whole-column read of columns ET:SHE (written =She:et) spills over the
// columns it reads, so it meets itself; every inserted row above it makes
// the array one row taller.
TEST(SpillBlocks, SelfReadingWholeColumnSpillStaysCheap) {
  Engine e;
  put(e, "A1", "=She:et");
  auto r = e.insert_rows(SheetId{0}, 0, 20);
  ASSERT_TRUE(r.has_value());
  const CellCoord anchor = at("A21");
  EXPECT_EQ(e.formula_text(anchor), "=She:et");
  // Laid 21 x 12,908, then caught reading its own area: 0 and no spill.
  // Its cells, free before and after, are not among the changed ones: the
  // moved formula's two places are.
  EXPECT_EQ(e.value(anchor), num(0));
  ASSERT_TRUE(r->cycle.has_value());
  EXPECT_EQ(*r->cycle, std::vector<CellCoord>{anchor});
  EXPECT_EQ(r->changed, (std::vector<CellCoord>{at("A1"), anchor}));
  EXPECT_FALSE(e.spill(anchor).has_value());
  const Sheet& s = *e.sheet(SheetId{0});
  EXPECT_EQ(s.contents().size(), 1u);
  EXPECT_EQ(s.spill_index_entries(), 0u);
  EXPECT_EQ(s.stored_count(), 1u);
}

// ---- results refused before they are built ----------------------------------

Engine ticking_engine() {
  FunctionRegistry registry = FunctionRegistry::with_builtins();
  registry.register_(test::kTestFunctions[1]);  // TICK()
  return Engine::with_registry(std::move(registry));
}

// A spill caught reading its own area is run once more, watched, to find
// the cycle; that run's result is dropped, so once it has read a cell of its
// own spill it builds nothing more. Each MAP calls TICK() once per element
// of the rows it reads: both lift the used width (10) into the first run,
// the watched run waits at A2 inside the first MAP and reads the second
// one's rows as an empty sheet (one element).
TEST(SpillBlocks, ARunCaughtReadingItsOwnSpillBuildsNothingAfterward) {
  Engine e = ticking_engine();
  put(e, "J9", "1");
  test::tick_counter() = 0;
  const Recalc r = put(e, "A1", "=MAP(2:3,LAMBDA(x,TICK()))+MAP(5:6,LAMBDA(x,TICK()))");
  EXPECT_EQ(e.value(at("A1")), num(0));
  ASSERT_TRUE(r.cycle.has_value());
  EXPECT_EQ(*r.cycle, std::vector<CellCoord>{at("A1")});
  EXPECT_FALSE(e.spill(at("A1")).has_value());
  EXPECT_EQ(test::tick_counter(), 2 * 2 * 10 + 2 * 10 + 1);
}

TEST(SpillBlocks, ResultsThatCannotSpillAreNotBuilt) {
  Engine e = ticking_engine();
  put(e, "XFD1", "1");
  put(e, "A3", "x");
  struct Case {
    const char* cell;
    const char* formula;
    Spill record;
  };
  const Case cases[] = {
      // 776 whole rows, 16,384 wide, from column B: off the sheet.
      {"B800", "=1:776", Spill{776, 16'384, true}},
      // Blocked by A3.
      {"A2", "=SEQUENCE(5000,3000)", Spill{5000, 3000, true}},
      {"A1", "=MAKEARRAY(4000,4000,LAMBDA(i,j,TICK()))", Spill{4000, 4000, true}},
  };
  for (const Case& c : cases) {
    test::tick_counter() = 0;
    put(e, c.cell, c.formula);
    EXPECT_EQ(e.value(at(c.cell)), err(ErrorKind::Spill)) << c.formula;
    EXPECT_EQ(e.spill(at(c.cell)), c.record) << c.formula;
    EXPECT_EQ(test::tick_counter(), 0) << c.formula;
  }
  // Past the array cap a shape is "#NUM!", as before, and leaves no record.
  put(e, "C5", "=SEQUENCE(5000,4000)");
  EXPECT_EQ(e.value(at("C5")), err(ErrorKind::Num));
  EXPECT_FALSE(e.spill(at("C5")).has_value());
  // Once the blocker goes a refused array is built and laid.
  put(e, "H10", "=SEQUENCE(300)");
  put(e, "H200", "x");
  EXPECT_EQ(e.spill(at("H10")), (Spill{300, 1, true}));
  put(e, "H200", "");
  EXPECT_EQ(e.spill_range(at("H10")), RangeRef(SheetId{0}, 9, 7, 308, 7));
  EXPECT_EQ(e.value(at("H309")), num(300));
}

// The evaluator reads nothing of a range whose shape the check refuses.
TEST(SpillBlocks, RefusedRangeReadTouchesNoCell) {
  struct Counting final : CellProvider {
    mutable int reads = 0;
    std::optional<SheetId> sheet_id(std::string_view) const override { return SheetId{0}; }
    const Value& value(const CellCoord&) const override {
      ++reads;
      static const Value one = Value::number(1);
      return one;
    }
    std::optional<UsedRange> used_range(SheetId) const override { return UsedRange{LAST_ROW, LAST_COL}; }
    std::optional<CellCoord> next_stored(const RangeRef& range, const CellCoord& from) const override {
      ++reads;
      return CellProvider::next_stored(range, from);
    }
  };
  struct Refuse final : eval::ResultShapeCheck {
    bool fits(std::uint64_t rows, std::uint64_t cols) const override { return rows * cols <= 6; }
  };
  const Counting cells;
  const FunctionRegistry registry = FunctionRegistry::with_builtins();
  const EvalContext ctx{cells, registry, +[] { return 45000.5; }, CellCoord{SheetId{0}, 0, 0}};
  const auto big = parser::parse("=B1:D1000");
  ASSERT_TRUE(big.has_value());
  const eval::FormulaResult out = eval::evaluate_formula(*big, ctx, Refuse{});
  EXPECT_EQ(out.refused, (std::pair<std::uint64_t, std::uint64_t>{1000, 3}));
  EXPECT_EQ(out.value, err(ErrorKind::Spill));
  EXPECT_EQ(cells.reads, 0);
  // A shape the check takes is read as usual; a nested SEQUENCE is no result.
  const auto small = parser::parse("=B1:C3");
  ASSERT_TRUE(small.has_value());
  EXPECT_FALSE(eval::evaluate_formula(*small, ctx, Refuse{}).refused.has_value());
  const auto nested = parser::parse("=SUM(SEQUENCE(100,100))");
  ASSERT_TRUE(nested.has_value());
  const eval::FormulaResult sum = eval::evaluate_formula(*nested, ctx, Refuse{});
  EXPECT_FALSE(sum.refused.has_value());
  EXPECT_EQ(sum.value, num(50'005'000));
}

// ---- cells written over inside a laid area -------------------------------------

TEST(SpillBlocks, CellWrittenOverAndClearedInABatchIsEmptyUntilTheEnd) {
  Engine e;
  put(e, "A1", "=SEQUENCE(300)");
  put(e, "B1", "=SUM(A250:A260)");
  EXPECT_EQ(e.value(at("B1")), num(2805));
  e.begin_batch();
  put(e, "A300", "x");
  EXPECT_EQ(e.value(at("A300")), test::txt("x"));
  put(e, "A300", "");
  // Neither spilled nor stored until the anchor runs again.
  EXPECT_TRUE(e.content(at("A300")).is_empty());
  EXPECT_TRUE(e.value(at("A300")).is_empty());
  EXPECT_EQ(e.used_range(SheetId{0}), (UsedRange{298, 1}));
  EXPECT_EQ(e.spill_anchor(at("A299")), at("A1"));
  const Recalc end = e.end_batch();
  EXPECT_EQ(end.changed, std::vector<CellCoord>{at("A300")});
  EXPECT_EQ(e.value(at("A300")), num(300));
  EXPECT_EQ(e.used_range(SheetId{0}), (UsedRange{299, 1}));

  // Written over for good: the anchor is blocked and the area freed, the
  // reader of the freed cells recalculated.
  const Recalc blocked = put(e, "A255", "7");
  EXPECT_EQ(e.value(at("A1")), err(ErrorKind::Spill));
  EXPECT_EQ(e.value(at("B1")), num(7));
  EXPECT_EQ(blocked.changed.size(), 300u - 1 - 1 + 1 + 1);  // freed, A1, B1
  EXPECT_EQ(e.sheet(SheetId{0})->stored_count(), 3u);
}

// Readers of parts of a large area follow it as it is laid, moved, shrunk
// and freed (each step frees or lays hundreds of cells).
TEST(SpillBlocks, ReadersOfALargeAreaFollowItsChanges) {
  Engine e;
  put(e, "B1", "1000");
  put(e, "A1", "=SEQUENCE(B1)");
  put(e, "C1", "=SUM(A500:A600)");
  put(e, "C2", "=A300");
  put(e, "C3", "=COUNT(A:A)");
  EXPECT_EQ(e.value(at("C1")), num(55'550));
  ASSERT_TRUE(e.insert_rows(SheetId{0}, 0, 5).has_value());
  EXPECT_EQ(e.spill_range(at("A6")), RangeRef(SheetId{0}, 5, 0, 1004, 0));
  EXPECT_EQ(e.value(at("C6")), num(55'550));
  EXPECT_EQ(e.value(at("C7")), num(300));
  EXPECT_EQ(e.value(at("C8")), num(1000));
  put(e, "B6", "400");
  EXPECT_EQ(e.value(at("C6")), num(0));
  EXPECT_EQ(e.value(at("C7")), num(300));
  EXPECT_EQ(e.value(at("C8")), num(400));
  const Recalc cleared = put(e, "A6", "");
  EXPECT_EQ(e.value(at("C7")), num(0));
  EXPECT_EQ(e.value(at("C8")), num(0));
  EXPECT_EQ(cleared.changed.size(), 399u + 2);  // the freed cells, C7 and C8
}

// Incremental recalculation after edits around large spills (their freed and
// new cells handed on as their readers) gives the values a fresh engine
// computes from the same contents.
TEST(SpillBlocks, IncrementalAgreesWithAFreshEngine) {
  const char* kReaders[] = {"=SUM(A200:A300)", "=A350",         "=COUNT(C1:D500)", "=D400",
                            "=SUM(F2:H3)",     "=COUNT(A1:H9)", "=A1#",            "=SUM(C1#)"};
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    Engine e;
    put(e, "Z1", "300");
    put(e, "Z2", "200");
    put(e, "Z3", "3");
    put(e, "A1", "=SEQUENCE(Z1)");
    put(e, "C1", "=SEQUENCE(Z2,2)");
    put(e, "F1", "=SEQUENCE(Z3,150)");
    for (std::size_t i = 0; i < std::size(kReaders); ++i) {
      ASSERT_TRUE(e.set_input(CellCoord{SheetId{0}, static_cast<std::uint32_t>(i), 200}, kReaders[i]));
    }
    for (int step = 0; step < 30; ++step) {
      const unsigned op = rng() % 10;
      const CellCoord cell{SheetId{0}, static_cast<std::uint32_t>(rng() % 500),
                           static_cast<std::uint32_t>(rng() % 8)};
      if (op < 4) {
        const std::uint32_t size = op == 3 ? 1 + rng() % 6 : 100 + rng() % 400;
        ASSERT_TRUE(e.set_input(CellCoord{SheetId{0}, static_cast<std::uint32_t>(rng() % 3), 25},
                                std::to_string(size)));
      } else if (op < 7) {
        ASSERT_TRUE(e.set_input(cell, rng() % 2 ? "" : "5"));
      } else if (op < 8) {
        ASSERT_TRUE(e.insert_rows(SheetId{0}, rng() % 100, 1 + rng() % 3));
      } else if (op < 9) {
        ASSERT_TRUE(e.delete_rows(SheetId{0}, 1 + rng() % 100, 1 + rng() % 3));
      } else {
        ASSERT_TRUE(e.set_input(cell, "=SEQUENCE(" + std::to_string(2 + rng() % 400) + ")"));
      }
      Engine fresh;
      fresh.begin_batch();
      for (const auto& [at_cell, content] : e.cells(SheetId{0})) {
        if (const auto* f = content->if_formula()) {
          ASSERT_TRUE(fresh.set_input(at_cell, f->text));
        } else if (const Value* v = content->if_value()) {
          ASSERT_TRUE(fresh.set_content(at_cell, CellContent::constant(*v)));
        }
      }
      (void)fresh.end_batch();
      for (const auto& [at_cell, content] : e.cells(SheetId{0})) {
        if (!content->is_formula()) continue;
        ASSERT_EQ(e.value(at_cell), fresh.value(at_cell))
            << "round " << round << " step " << step << " " << content->debug();
      }
    }
  }
}

// The lookups' line indexes are kept while a line's stamp stays: every row
// and column with a changed spilled cell gets a new stamp, other lines keep
// theirs.
TEST(SpillBlocks, ChangedSpilledCellsRestampTheirRowsAndColumns) {
  Engine e;
  put(e, "J1", "1");
  put(e, "A1", "=SEQUENCE(300,2)*J1");
  put(e, "E1", "=SEQUENCE(2,3)");
  const SheetId s{0};
  auto stamps = [&] {
    std::vector<std::optional<std::uint64_t>> out;
    for (std::uint32_t r : {0u, 1u, 150u, 299u, 300u}) out.push_back(e.row_stamp(s, r));
    for (std::uint32_t c : {0u, 1u, 4u, 5u}) out.push_back(e.column_stamp(s, c));
    return out;
  };
  const auto before = stamps();
  put(e, "J1", "2");
  const auto after = stamps();
  // Rows 1, 2, 151 and 300 and columns A and B changed; row 301 and columns
  // E and F (E1's spill, unchanged) did not.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) EXPECT_NE(before[i], after[i]) << i;
  EXPECT_EQ(before[4], after[4]);
  EXPECT_EQ(before[7], after[7]);
  EXPECT_EQ(before[8], after[8]);
}

// A spill taller than half a batch's worth of lines, laid and freed after
// stamps were read, gives every line of its area a new stamp at once; the
// lookups reading a column beside it and the area itself follow each step.
TEST(SpillBlocks, ATallSpillRestampsItsLinesAtOnce) {
  Engine e;
  for (const char* c : {"B1", "B2", "B3"}) put(e, c, "1");
  put(e, "D1", "=MATCH(2,B:B,0)");
  put(e, "D2", "=SUM(A9000:A9001)");
  const SheetId s{0};
  auto stamps = [&] {
    return std::vector{e.row_stamp(s, 0), e.row_stamp(s, 8999), e.row_stamp(s, 9999), e.column_stamp(s, 0)};
  };
  auto changed_all = [](const auto& a, const auto& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) return false;
    }
    return true;
  };
  const auto before = stamps();
  put(e, "A1", "=SEQUENCE(10000)");
  const auto laid = stamps();
  EXPECT_TRUE(changed_all(before, laid));
  EXPECT_EQ(e.value(at("D2")), num(18'001));
  put(e, "B2", "2");
  EXPECT_EQ(e.value(at("D1")), num(2));
  put(e, "A1", "");
  EXPECT_TRUE(changed_all(laid, stamps()));
  EXPECT_EQ(e.value(at("D2")), num(0));
  put(e, "B2", "1");
  put(e, "B3", "2");
  EXPECT_EQ(e.value(at("D1")), num(3));
}

}  // namespace
}  // namespace engine_formula

namespace engine_formula {
namespace {

// A formula stored in the form that predates dynamic arrays never spills: its
// reference result meets its own cell, its array result gives the top-left
// element.
TEST(LegacyFormulas, NeverSpillAndIntersectReferenceResults) {
  struct Case {
    std::string_view cell;
    std::string_view formula;
    Value legacy;
  };
  const Case cases[] = {
      {"B1", "=ROW(L3:Q8)", num(3)},
      {"B2", "=OFFSET(A1,0,7,1,3)", err(ErrorKind::Value)},
      {"I2", "=OFFSET(A1,0,7,1,3)", num(0)},
      {"C5", "=INDEX(A1:A3,0.4)", err(ErrorKind::Value)},
      {"C2", "=INDEX(A1:A3,0.4)", num(20)},
      {"D3", "=A1:A3", num(30)},
      {"D4", "=A1:A3", err(ErrorKind::Value)},
      {"E1", "=SEQUENCE(3)", num(1)},
      {"E2", "={4,5;6,7}*2", num(8)},
      {"E3", "=A9", num(0)},
  };
  for (const Case& c : cases) {
    Engine e;
    put(e, "A1", "10");
    put(e, "A2", "20");
    put(e, "A3", "30");
    auto tree = parser::parse(c.formula);
    ASSERT_TRUE(tree.has_value()) << c.formula;
    const CellCoord cell = at(c.cell);
    auto r = e.set_content(cell, CellContent::legacy_formula(std::string(c.formula), std::move(*tree)));
    ASSERT_TRUE(r.has_value()) << c.formula;
    EXPECT_EQ(e.value(cell), c.legacy) << c.formula << " in " << c.cell;
    EXPECT_FALSE(e.spill(cell).has_value()) << c.formula;
    const auto* f = e.content(cell).if_formula();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->legacy);
    // Typed in, the same formula is a dynamic-array formula.
    put(e, c.cell, c.formula);
    EXPECT_FALSE(e.content(cell).if_formula()->legacy);
  }
}

}  // namespace
}  // namespace engine_formula

namespace engine_formula {
namespace {

// A legacy array formula fills exactly its extent: a single value in every
// cell, a row or column repeated, "#N/A" past its result; a reference result
// is read whole (its top-left for one cell). Its extent moves with it and
// survives a copy.
TEST(LegacyArrayFormulas, FillTheirExtent) {
  struct Case {
    std::string_view formula;
    std::uint32_t rows, cols;
    std::vector<Value> want;  // row by row
  };
  const Case cases[] = {
      {"=SUM(A1:A3*2)", 2, 1, {num(12), num(12)}},
      {"=A1:A3*10", 2, 2, {num(10), num(10), num(20), num(20)}},
      {"={1,2}", 2, 3, {num(1), num(2), err(ErrorKind::NA), num(1), num(2), err(ErrorKind::NA)}},
      {"=A1:A3", 4, 1, {num(1), num(2), num(3), err(ErrorKind::NA)}},
      {"=OFFSET(A1,1,0,2,1)", 1, 1, {num(2)}},
      {"=ROW(L3:Q8)", 1, 1, {num(3)}},
      {"=A9", 1, 2, {num(0), num(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Engine e;
    put(e, "A1", "1");
    put(e, "A2", "2");
    put(e, "A3", "3");
    auto tree = parser::parse(c.formula);
    ASSERT_TRUE(tree.has_value());
    const CellCoord anchor = at("C2");
    ASSERT_TRUE(e.set_content(anchor, CellContent::legacy_array_formula(std::string(c.formula), std::move(*tree),
                                                                        c.rows, c.cols))
                    .has_value());
    for (std::uint32_t i = 0; i < c.rows * c.cols; ++i) {
      const CellCoord cell{anchor.sheet, anchor.row + i / c.cols, anchor.col + i % c.cols};
      EXPECT_EQ(e.value(cell), c.want[i]) << i;
    }
    // Nothing past the extent.
    EXPECT_EQ(e.value(CellCoord{anchor.sheet, anchor.row + c.rows, anchor.col}), Value());
    EXPECT_EQ(e.content(anchor).stored_formula()->legacy_array(), (std::pair{c.rows, c.cols}));
    EXPECT_EQ(e.content(anchor).clone().stored_formula()->legacy_array(), (std::pair{c.rows, c.cols}));
  }
}

TEST(LegacyArrayFormulas, MoveWithStructuralEdits) {
  Engine e;
  put(e, "A1", "1");
  put(e, "A2", "2");
  auto tree = parser::parse("=A1:A2*3");
  ASSERT_TRUE(tree.has_value());
  ASSERT_TRUE(e.set_content(at("C1"), CellContent::legacy_array_formula("=A1:A2*3", std::move(*tree), 2, 1)).has_value());
  ASSERT_TRUE(e.insert_rows(at("A1").sheet, 0, 1).has_value());
  EXPECT_EQ(e.value(at("C2")), num(3));
  EXPECT_EQ(e.value(at("C3")), num(6));
  EXPECT_EQ(e.content(at("C2")).stored_formula()->legacy_array(), (std::pair{2u, 1u}));
  // Typed into the extent, the cell blocks it, as a dynamic spill would be.
  put(e, "C3", "x");
  EXPECT_EQ(e.value(at("C2")), err(ErrorKind::Spill));
}

}  // namespace
}  // namespace engine_formula
