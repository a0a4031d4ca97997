// Note boxes and cell anchors on a sheet's grid of column widths and row
// heights, in pixels.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fmt_xlsx/comments.h"

namespace fmt_xlsx::comments {
namespace {

constexpr double kPointsPerPixel = 0.75;

double round_half_away(double v) { return std::round(v); }

std::uint32_t to_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// A width set on a column already counts the cell padding, so it is not
// added again: the grid shows a column of width 11 as 77 pixels.
double set_width_px(double w) {
  if (!(w > 0) || !std::isfinite(w)) return 0;
  return std::trunc((256.0 * w + std::trunc(128.0 / 7.0)) / 256.0 * 7.0);
}

}  // namespace

double Grid::Axis::start(std::uint32_t n) const {
  // Entries below n add their difference from the standard size.
  const auto below = std::ranges::lower_bound(index, n) - index.begin();
  return double(n) * standard + (below > 0 ? deltas[below - 1] + sizes[below - 1] - standard : 0.0);
}

double Grid::Axis::size(std::uint32_t n) const {
  const auto at = std::ranges::lower_bound(index, n);
  if (at != index.end() && *at == n) return sizes[at - index.begin()];
  return standard;
}

// The last line whose edge is at or left of the position (edges never
// decrease). Lines from just past one entry up to and including the next
// one start at n * standard plus the same sum of differences, so the entry
// runs are searched first, then the line inside the run is worked out, and
// checked against start() itself so that the answer is the one a walk one
// line at a time gives.
std::pair<std::uint32_t, std::uint32_t> Grid::Axis::locate(double px) const {
  const double p = std::isnan(px) ? 0.0 : std::max(px, 0.0);
  // Run g holds the lines first(g)..end(g): run 0 begins at line 0, run g at
  // the line after entry g - 1; run g < k ends at entry g, the last run at
  // the last line.
  const std::size_t k = index.size();
  auto first = [&](std::size_t g) -> std::uint64_t { return g == 0 ? 0 : std::uint64_t{index[g - 1]} + 1; };
  auto end = [&](std::size_t g) -> std::uint64_t { return g < k ? index[g] : last; };
  auto offset = [&](std::size_t g) { return g == 0 ? 0.0 : deltas[g - 1] + sizes[g - 1] - standard; };
  // The last run whose first line starts at or left of p (run 0 always
  // does; an entry on the last line leaves the last run empty).
  // run_starts holds those edges, made with the same sums.
  std::size_t hi = k;
  if (first(k) > last) hi = k - 1;
  const auto after = std::upper_bound(run_starts.begin(), run_starts.begin() + static_cast<std::ptrdiff_t>(hi) + 1, p);
  const std::size_t g = static_cast<std::size_t>(after - run_starts.begin()) - 1;
  std::uint64_t n = end(g);
  if (standard > 0) {
    const double lines = std::floor((p - offset(g)) / standard);
    if (lines < double(n)) n = std::max<std::uint64_t>(first(g), lines > 0 ? static_cast<std::uint64_t>(lines) : 0);
  }
  // The division may be a line off; the edges decide. Inside run g an edge
  // is the same sum start() makes, without its search.
  const std::uint64_t run_first = first(g), run_end = end(g);
  const double run_offset = offset(g);
  auto edge = [&](std::uint64_t line) {
    if (line >= run_first && line <= run_end) return double(line) * standard + run_offset;
    // The first line of the next run starts where run_starts says.
    if (g < k && line == run_end + 1) return run_starts[g + 1];
    return start(static_cast<std::uint32_t>(line));
  };
  while (n > 0 && edge(n) > p) --n;
  while (n < last && edge(n + 1) <= p) ++n;
  const auto line = static_cast<std::uint32_t>(n);
  return {line, to_u32(round_half_away(std::max(p - edge(line), 0.0)))};
}

Grid::Grid(const model_sheet::Workbook& wb, engine_formula::SheetId sheet) {
  const model_sheet::SheetFormat format = wb.sheet_format(sheet);
  cols_.standard = round_half_away(format.default_col_width * 7 + 5);
  cols_.last = engine_formula::LAST_COL;
  cols_.index.reserve(wb.cols(sheet).size());
  cols_.sizes.reserve(wb.cols(sheet).size());
  for (const auto& [c, info] : wb.cols(sheet)) {
    cols_.index.push_back(c);
    cols_.sizes.push_back(info.hidden ? 0.0 : info.width ? set_width_px(*info.width) : cols_.standard);
  }
  rows_.standard = round_half_away(format.default_row_height * 4 / 3);
  rows_.last = engine_formula::LAST_ROW;
  rows_.index.reserve(wb.rows(sheet).size());
  rows_.sizes.reserve(wb.rows(sheet).size());
  for (const auto& [r, info] : wb.rows(sheet)) {
    rows_.index.push_back(r);
    const double h = info.height.value_or(format.default_row_height);
    rows_.sizes.push_back(info.hidden || !(h > 0) ? 0.0 : round_half_away(h * 4 / 3));
  }
  for (Axis* axis : {&cols_, &rows_}) {
    const std::size_t k = axis->sizes.size();
    axis->deltas.resize(k);
    double sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
      axis->deltas[i] = sum;
      sum += axis->sizes[i] - axis->standard;
    }
    // Run g starts at line 0 (g = 0) or just past entry g - 1, at its line
    // times the standard size plus the differences of the entries so far.
    axis->run_starts.resize(k + 1);
    axis->run_starts[0] = 0.0 * axis->standard + 0.0;
    for (std::size_t g = 1; g <= k; ++g)
      axis->run_starts[g] = double(std::uint64_t{axis->index[g - 1]} + 1) * axis->standard +
                            (axis->deltas[g - 1] + axis->sizes[g - 1] - axis->standard);
  }
}

Anchor anchor_of(const Grid& grid, std::uint32_t row, std::uint32_t col, const model_sheet::annotations::NoteBounds& box) {
  double left = round_half_away(grid.col_start(col) + grid.col_width(col) + box.x / kPointsPerPixel);
  if (!(left > 0)) left = 0;
  double top = round_half_away(grid.row_start(row) + box.y / kPointsPerPixel);
  if (!(top > 0)) top = 0;
  const double right = left + round_half_away(box.w / kPointsPerPixel);
  const double bottom = top + round_half_away(box.h / kPointsPerPixel);
  const auto [c1, o1] = grid.locate_col(left);
  const auto [r1, p1] = grid.locate_row(top);
  const auto [c2, o2] = grid.locate_col(right);
  const auto [r2, p2] = grid.locate_row(bottom);
  return Anchor{c1, o1, r1, p1, c2, o2, r2, p2};
}

model_sheet::annotations::NoteBounds box_of(const Grid& grid, std::uint32_t row, std::uint32_t col,
                                            const Anchor& a) {
  const double x1 = grid.col_start(a[0]) + a[1], y1 = grid.row_start(a[2]) + a[3];
  const double x2 = grid.col_start(a[4]) + a[5], y2 = grid.row_start(a[6]) + a[7];
  model_sheet::annotations::NoteBounds out;
  out.x = (x1 - (grid.col_start(col) + grid.col_width(col))) * kPointsPerPixel;
  out.y = (y1 - grid.row_start(row)) * kPointsPerPixel;
  out.w = x2 - x1 > 1 ? (x2 - x1) * kPointsPerPixel : kPointsPerPixel;
  out.h = y2 - y1 > 1 ? (y2 - y1) * kPointsPerPixel : kPointsPerPixel;
  return out;
}

}  // namespace fmt_xlsx::comments
