// Series, markers and data points: the list copy, the groups of categories
// in levels, the non-finite repair and the diagnostic texts.
#include "core_model/chart/series.h"

#include <algorithm>
#include <limits>

#include "debug.h"

namespace core_model::chart {

// Copies series lists, turns category labels in levels into groups, and repairs or prints series
// with their parts. The copy reuses existing elements: it trims a longer target, assigns over the
// shared front and appends the rest, so with 2 targets and 4 sources two are assigned and two
// inserted. A list copied onto itself returns early, because std::copy and insert must not be
// given ranges of their own target here. The repair of a series fans out to the overloads of its
// parts, markers and points included.
void copy_series(std::vector<Series>& target, const std::vector<Series>& source) {
  if (&target == &source) return;
  if (target.size() > source.size()) target.resize(source.size());
  std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(target.size()),
            target.begin());
  target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(target.size()),
                source.end());
}

// Level 0 is the innermost and the last level the outermost; the result keeps that indexing. A
// group holds its text, its first position and the number of positions it covers.
std::vector<std::vector<CategoryGroup>> category_groups(const std::vector<std::vector<std::string>>& levels,
                                                        std::size_t count) {
  if (count == 0 || levels.empty()) return {};
  std::vector<std::vector<CategoryGroup>> out(levels.size());
  // Positions are narrowed to 32 bits when a group is made, so the count is capped to keep the
  // cast below exact.
  count = std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max());
  // Where a group of a level further out starts; outermost level first.
  std::vector<bool> starts(count, false);
  // Position 0 must open a group in each level, even when its text is empty; otherwise
  // groups.back() would run on an empty vector.
  starts[0] = true;
  // The marks in starts are kept from one level to the next, so an inner group never crosses an
  // outer boundary. With outer texts A, "", B, "" and inner texts x, "", "", "", the outer groups
  // are A at 0 and B at 2, and the inner ones are x at 0 and an empty text at 2, two positions
  // each.
  for (std::size_t k = levels.size(); k-- > 0;) {
    const std::vector<std::string>& texts = levels[k];
    for (std::size_t i = 0; i < count; ++i) {
      if (i < texts.size() && !texts[i].empty()) starts[i] = true;
    }
    std::vector<CategoryGroup>& groups = out[k];
    for (std::size_t i = 0; i < count; ++i) {
      if (!starts[i]) {
        ++groups.back().count;
        continue;
      }
      // The text is empty when only an outer level starts here, or when this level has fewer texts
      // than count.
      groups.push_back(CategoryGroup{i < texts.size() ? texts[i] : std::string(), static_cast<std::uint32_t>(i), 1});
    }
  }
  return out;
}

void repair_non_finite(Marker& m) noexcept {
  if (m.fill) repair_non_finite(*m.fill);
  if (m.line) repair_non_finite(*m.line);
}

void repair_non_finite(DataPoint& p) noexcept {
  if (p.fill) repair_non_finite(*p.fill);
  if (p.line) repair_non_finite(*p.line);
  if (p.marker) repair_non_finite(*p.marker);
}

// Values are passed on unconditionally, optional parts only when set, and the lists by reference
// so that their elements are changed in place.
void repair_non_finite(Series& s) noexcept {
  repair_non_finite(s.values);
  if (s.categories) repair_non_finite(*s.categories);
  if (s.fill) repair_non_finite(*s.fill);
  if (s.line) repair_non_finite(*s.line);
  if (s.marker) repair_non_finite(*s.marker);
  for (DataPoint& p : s.data_points) repair_non_finite(p);
  if (s.data_labels) repair_non_finite(*s.data_labels);
  if (s.trendline) repair_non_finite(*s.trendline);
  for (ErrorBars& e : s.error_bars) repair_non_finite(e);
}

std::string debug_text(MarkerSymbol s) {
  // The order must match the enumerators' numeric values, which serve as the index.
  static constexpr std::array<std::string_view, 11> kVariants = {
      "None", "Auto",   "Circle", "Dash",     "Diamond", "Dot",
      "Plus", "Square", "Star",   "Triangle", "X"};
  return std::string(kVariants[static_cast<std::size_t>(s)]);
}

std::string debug_text(const Marker& m) {
  return debug::Fields("Marker")
      .add("symbol", m.symbol)
      .add("size", m.size)
      .add("fill", m.fill)
      .add("line", m.line)
      .text();
}

std::string debug_text(const DataPoint& p) {
  return debug::Fields("DataPoint")
      .add("idx", p.idx)
      .add("fill", p.fill)
      .add("line", p.line)
      .add("marker", p.marker)
      .text();
}

std::string debug_text(const Series& s) {
  return debug::Fields("Series")
      .add("name", s.name)
      .add("values", s.values)
      .add("categories", s.categories)
      .add("kind", s.kind)
      .add("axis", s.axis)
      .add("fill", s.fill)
      .add("line", s.line)
      .add("marker", s.marker)
      .add("data_points", s.data_points)
      .add("data_labels", s.data_labels)
      .add("trendline", s.trendline)
      .add("smooth", s.smooth)
      .add("error_bars", s.error_bars)
      .text();
}

}  // namespace core_model::chart
