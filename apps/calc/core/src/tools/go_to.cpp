// Go To Special's reduction of a cell set to rectangles: horizontal runs,
// grown downwards while the row below repeats a run's exact span.
#include "calc_core/tools/go_to.h"

#include <algorithm>

namespace calc_core::go_to {
namespace {

struct Run {
  std::uint32_t row = 0;
  std::uint32_t c0 = 0;
  std::uint32_t c1 = 0;
};

// The maximal horizontal runs, by row and then first column.
std::vector<Run> runs_of(std::span<const Cell> cells) {
  std::vector<Run> runs;
  for (const Cell& c : cells) {
    if (!runs.empty()) {
      Run& last = runs.back();
      if (last.row == c.row && last.c1 != UINT32_MAX && last.c1 + 1 == c.col) {
        last.c1 = c.col;
        continue;
      }
    }
    runs.push_back(Run{c.row, c.col, c.col});
  }
  return runs;
}

// No two rectangles share a top-left corner, so any sort gives the one order.
void sort_rects(std::vector<Rect>& rects) {
  std::sort(rects.begin(), rects.end(),
            [](const Rect& a, const Rect& b) { return a.r0 != b.r0 ? a.r0 < b.r0 : a.c0 < b.c0; });
}

bool row_below(std::uint32_t row, std::uint32_t above) noexcept { return above != UINT32_MAX && row == above + 1; }

}  // namespace

std::vector<Rect> cells_to_rects(std::span<const Cell> cells, std::optional<std::size_t> limit) {
  std::vector<Rect> rects;
  // Indices into `rects` of the rectangles the previous row and the current
  // row touched. Runs come in column order and never overlap, so both lists
  // are in column order too: one pointer walks the candidates while the runs
  // of a row walk forward, where a search of the whole list per run would
  // cost the square of the runs of a row.
  std::vector<std::size_t> candidates;
  std::vector<std::size_t> touched;
  std::size_t next = 0;
  bool started = false;
  std::uint32_t row = 0;
  std::size_t i = 0;
  while (i < cells.size()) {
    // One maximal run, read straight from the cells.
    const Cell first = cells[i];
    std::uint32_t c1 = first.col;
    ++i;
    while (i < cells.size() && cells[i].row == first.row && c1 != UINT32_MAX && cells[i].col == c1 + 1) {
      c1 = cells[i].col;
      ++i;
    }
    if (!started || first.row != row) {
      if (started && row_below(first.row, row)) {
        candidates.swap(touched);
      } else {
        candidates.clear();
      }
      touched.clear();
      next = 0;
      row = first.row;
      started = true;
    }
    while (next < candidates.size() && rects[candidates[next]].c0 < first.col) ++next;
    if (next < candidates.size()) {
      Rect& r = rects[candidates[next]];
      if (r.c0 == first.col && r.c1 == c1) {
        r.r1 = first.row;
        touched.push_back(candidates[next]);
        ++next;
        continue;
      }
    }
    touched.push_back(rects.size());
    rects.push_back(Rect{first.row, first.col, first.row, c1});
    if (limit && rects.size() > *limit) break;
  }
  // Rectangles are made in the order of their first runs, which is (r0, c0)
  // order, and growing one never moves its corner: the list is sorted as made,
  // and sorting it again would cost more than the whole walk.
  return rects;
}

namespace detail {

std::vector<Rect> cells_to_rects_literal(std::span<const Cell> cells) {
  const std::vector<Run> runs = runs_of(cells);
  std::vector<Rect> rects;
  std::vector<std::size_t> candidates;
  std::vector<std::size_t> touched;
  std::optional<std::uint32_t> current;
  for (const Run& run : runs) {
    if (!current || run.row != *current) {
      if (current && row_below(run.row, *current))
        candidates = touched;
      else
        candidates.clear();
      touched.clear();
      current = run.row;
    }
    bool found = false;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      Rect& r = rects[candidates[k]];
      if (r.c0 == run.c0 && r.c1 == run.c1 && row_below(run.row, r.r1)) {
        r.r1 = run.row;
        touched.push_back(candidates[k]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
        found = true;
        break;
      }
    }
    if (!found) {
      touched.push_back(rects.size());
      rects.push_back(Rect{run.row, run.c0, run.row, run.c1});
    }
  }
  sort_rects(rects);
  return rects;
}

}  // namespace detail
}  // namespace calc_core::go_to
