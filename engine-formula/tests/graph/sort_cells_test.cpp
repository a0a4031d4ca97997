// Sorting cell lists without repeats, against std::sort and std::unique, in
// the shapes the engine builds them in: ascending already, a few ascending
// runs, many short runs before one long one (an edit's changed cells: the
// formulas a walk ran in its order, then the rest in cell order), many runs
// with none long, cells of two sheets; repeats within and across the runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "graph/sort_cells.h"

namespace engine_formula::graph {
namespace {

using Cells = std::vector<CellCoord>;

struct Shape {
  const char* what;
  std::function<Cells(std::mt19937&)> make;
};

CellCoord any(std::mt19937& rng, std::uint32_t rows, std::uint32_t cols, std::uint32_t sheets = 1) {
  return CellCoord{SheetId{static_cast<std::uint32_t>(rng() % sheets)}, static_cast<std::uint32_t>(rng() % rows),
                   static_cast<std::uint32_t>(rng() % cols)};
}

// `runs` ascending runs of `length` random cells each, one after another.
Cells runs_of(std::mt19937& rng, std::size_t runs, std::size_t length, std::uint32_t sheets = 1) {
  Cells out;
  for (std::size_t r = 0; r < runs; ++r) {
    Cells run;
    for (std::size_t i = 0; i < length; ++i) run.push_back(any(rng, 300, 40, sheets));
    std::sort(run.begin(), run.end());
    out.insert(out.end(), run.begin(), run.end());
  }
  return out;
}

// A grid's rows x cols cells in cell order, from row `from`.
Cells rows_of(std::uint32_t from, std::uint32_t rows, std::uint32_t cols) {
  Cells out;
  for (std::uint32_t r = from; r < from + rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) out.push_back(CellCoord{SheetId{0}, r, c});
  }
  return out;
}

// `head`, then `tail`.
Cells then(Cells head, const Cells& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The first anti-diagonals of a grid, each from its top row down: the order a
// walk from the corner runs the formulas in.
Cells diagonals(std::uint32_t count) {
  Cells out;
  for (std::uint32_t d = 0; d < count; ++d) {
    for (std::uint32_t r = 0; r <= d; ++r) out.push_back(CellCoord{SheetId{0}, r, d - r});
  }
  return out;
}

TEST(SortUniqueCells, MatchesSortAndUniqueInEveryShape) {
  const std::vector<Shape> shapes = {
      {"empty", [](std::mt19937&) { return Cells{}; }},
      {"one cell", [](std::mt19937& rng) { return Cells{any(rng, 10, 10)}; }},
      {"ascending", [](std::mt19937&) { return rows_of(0, 40, 30); }},
      {"ascending with repeats",
       [](std::mt19937& rng) {
         Cells c = rows_of(0, 40, 30);
         for (int k = 0; k < 20; ++k) c.push_back(c[rng() % c.size()]);
         std::sort(c.begin(), c.end());
         return c;
       }},
      {"a few runs", [](std::mt19937& rng) { return runs_of(rng, 5, 1 + rng() % 300); }},
      {"a few short runs, then a long one",
       [](std::mt19937& rng) { return then(runs_of(rng, 6, 20), rows_of(0, 200, 30)); }},
      {"a walk's diagonals, then the rest of the grid in cell order",
       [](std::mt19937&) { return then(diagonals(64), rows_of(64, 300, 100)); }},
      {"many short runs repeating each other and the long run after them",
       [](std::mt19937& rng) {
         Cells c = runs_of(rng, 150, 12);
         for (int k = 0; k < 300; ++k) c.push_back(c[rng() % c.size()]);
         Cells tail = rows_of(0, 300, 60);
         for (int k = 0; k < 50; ++k) tail.push_back(tail[rng() % tail.size()]);
         std::sort(tail.begin(), tail.end());
         return then(c, tail);
       }},
      {"many runs, none long", [](std::mt19937& rng) { return runs_of(rng, 200, 1 + rng() % 40); }},
      {"many runs, the last one longer but not most of the list",
       [](std::mt19937& rng) { return then(runs_of(rng, 100, 30), rows_of(0, 30, 30)); }},
      {"cells of two sheets", [](std::mt19937& rng) { return runs_of(rng, 120, 8, 2); }},
      {"two sheets, the long run on the second",
       [](std::mt19937& rng) {
         Cells c = runs_of(rng, 80, 6, 2);
         for (CellCoord x : rows_of(0, 100, 30)) {
           x.sheet = SheetId{1};
           c.push_back(x);
         }
         return c;
       }},
      {"random", [](std::mt19937& rng) {
         Cells c;
         for (int k = 0; k < 3000; ++k) c.push_back(any(rng, 200, 20));
         return c;
       }},
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    for (const Shape& shape : shapes) {
      Cells cells = shape.make(rng);
      Cells expect = cells;
      std::sort(expect.begin(), expect.end());
      expect.erase(std::unique(expect.begin(), expect.end()), expect.end());
      sort_unique_cells(cells);
      EXPECT_EQ(cells, expect) << shape.what << ", seed " << seed;
    }
  }
}

}  // namespace
}  // namespace engine_formula::graph
