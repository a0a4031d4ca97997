// The sparkline records' defaults, the built-in colour styles, the reading
// rule of reference texts and the check of a group a sheet stores.
#include "model_sheet/sparkline/sparkline.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/tables/table.h"

namespace model_sheet::sparkline {
namespace {

using core_model::ThemeColorSlot;

// `accent` counts from 0 for Accent1. The sum relies on the accent slots having consecutive
// enumerator values.
Color theme(std::size_t accent, double tint) {
  return Color::theme(static_cast<ThemeColorSlot>(static_cast<std::size_t>(ThemeColorSlot::Accent1) + accent), tint);
}
Color black() { return Color::rgb(0, 0, 0); }

std::unexpected<Error> refused(std::string reason) {
  return std::unexpected(Error::with_detail(Error::Kind::InvalidRule, "sparkline: " + reason));
}

}  // namespace

SparklineColors default_colors() { return sparkline_style(1); }

SparklineColors sparkline_style(std::uint8_t n) {
  // Styles count from 1: 0 is read as style 1 and anything above 36 as style 36. Style 8 gives i =
  // 7, so row 1 and p = 1, the second accent.
  const std::size_t i = n == 0 ? 0 : std::min<std::size_t>(n, 36) - 1;
  const std::size_t row = i / 6;
  const std::size_t p = i % 6;          // the primary accent
  const std::size_t next = (p + 1) % 6;  // the accent after it, accent1 after accent6
  // Each group of six styles shares one recipe, and p picks its accent. The values are positional,
  // so every case must keep the same order of members.
  switch (row) {
    case 0: return {theme(p, -0.5), theme(next, 0), black(), theme(p, -0.5), theme(p, 0.4), theme(p, 0.4),
                    theme(p, 0), theme(p, 0)};
    case 1: return {theme(p, -0.25), theme(next, 0), black(), theme(p, -0.25), theme(p, 0.4), theme(p, 0.4),
                    theme(p, -0.5), theme(p, -0.5)};
    case 2: return {theme(p, 0), theme(next, 0), black(), theme(p, -0.25), theme(p, 0.4), theme(p, 0.4),
                    theme(p, -0.5), theme(p, -0.5)};
    case 3: return {theme(p, 0.4), theme(p, -0.5), black(), theme(p, -0.5), theme(p, -0.25), theme(p, -0.25),
                    theme(p, -0.5), theme(p, -0.5)};
    case 4: return {theme(p, 0), black(), black(), black(), black(), black(), black(), black()};
    // Row 5, styles 31 to 36: the first colour is a tinted Dark1 for the whole row, and the accent
    // goes to the others except the third, which stays black.
    default: {
      const Color dark = Color::theme(ThemeColorSlot::Dark1, 0.35);
      return {dark, theme(p, 0), black(), theme(p, 0), theme(p, 0), theme(p, 0), theme(p, 0), theme(p, 0)};
    }
  }
}

SparklineGroup SparklineGroup::make(SparklineKind kind, std::vector<Sparkline> sparklines) {
  SparklineGroup g;
  g.kind = kind;
  g.sparklines = std::move(sparklines);
  return g;
}

// Copies the settings one by one instead of copying the group, which would also copy the old
// sparklines. A setting added to the group must be added here too, or the result silently falls
// back to its default.
SparklineGroup SparklineGroup::with_sparklines(std::vector<Sparkline> list) const {
  SparklineGroup out;
  out.kind = kind;
  out.sparklines = std::move(list);
  out.colors = colors;
  out.high = high;
  out.low = low;
  out.first = first;
  out.last = last;
  out.negative = negative;
  out.markers = markers;
  out.show_axis = show_axis;
  out.right_to_left = right_to_left;
  out.min_axis = min_axis;
  out.max_axis = max_axis;
  out.date_range = date_range;
  out.line_weight = line_weight;
  out.empty_cells = empty_cells;
  out.display_hidden = display_hidden;
  return out;
}

// Gives write access to the group's reference texts, the sparklines' data first and then the date
// range. The references point into the group, so they must not be used after its list is resized
// or its date range is reset.
std::vector<std::reference_wrapper<std::string>> SparklineGroup::formulas_mut() {
  std::vector<std::reference_wrapper<std::string>> out;
  out.reserve(sparklines.size() + 1);
  for (Sparkline& s : sparklines) out.emplace_back(s.data);
  if (date_range) out.emplace_back(*date_range);
  return out;
}

// Sparkline texts follow the same reading rule as chart references.
std::optional<engine_formula::Expr> parse_ref(std::string_view text) { return chart::parse_ref(text); }

// Stops at the first problem and changes nothing, so a caller can check every group before it
// stores any.
std::expected<void, Error> check_group(const SparklineGroup& g) {
  if (g.sparklines.empty()) return refused("a group without sparklines");
  for (const Sparkline& s : g.sparklines) {
    // Both limits are the last valid zero-based index, so a location equal to them is accepted.
    if (s.row > engine_formula::LAST_ROW || s.col > engine_formula::LAST_COL) return refused("location outside the sheet");
    // The text only has to parse. Whether the sheet it names exists is not looked at here.
    if (!parse_ref(s.data)) return refused(fmt::format("data {}", tables::quoted(s.data)));
  }
  if (g.date_range && !parse_ref(*g.date_range))
    return refused(fmt::format("date range {}", tables::quoted(*g.date_range)));
  // NaN would pass both comparisons, as each is false for it, so it needs the isfinite test. Zero
  // and kMaxLineWeight themselves are allowed.
  if (!std::isfinite(g.line_weight) || g.line_weight < 0 || g.line_weight > kMaxLineWeight)
    return refused("line weight");
  return {};
}

}  // namespace model_sheet::sparkline
