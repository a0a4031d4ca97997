// Filter matching: each column filter compiled once into a Matcher (ranked
// numbers, the mean, the day, lowercased values, conditional-format results),
// then tested cell by cell; and FilterChange, what an operation that hides or
// shows rows wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "engine_formula/engine/recalc.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/sortfilter/filter.h"
#include "model_sheet/sortfilter/look.h"

namespace model_sheet {
class Workbook;
}  // namespace model_sheet

namespace model_sheet::sortfilter {

// Each matcher owns what it tests against (criteria and date groups copied),
// so rows can be written while the matchers are in use.
namespace matcher {
struct Values {
  std::unordered_set<std::string> lowered;
};
struct Custom {
  std::vector<Criterion> criteria;
  bool and_ = false;
};
struct Top {
  bool top = true;
  std::optional<double> threshold;
};
struct Average {
  bool above = true;
  double mean = 0;  // NaN without numbers: nothing passes
};
struct Day {
  double day = 0;
};
struct DateGroups {
  std::vector<DateGroup> groups;
  std::unordered_set<std::string> lowered;
};
struct Color {
  bool font = false;
  std::optional<core_model::Color> color;
  CfMap cf;
};
struct Icon {
  IconSetKind set = IconSetKind::Arrows3;
  std::uint8_t icon = 0;
  CfMap cf;
};
}  // namespace matcher

struct Matcher : std::variant<matcher::Values, matcher::Custom, matcher::Top, matcher::Average,
                              matcher::Day, matcher::DateGroups, matcher::Color, matcher::Icon> {
  using variant::variant;
  using Values = matcher::Values;
  using Custom = matcher::Custom;
  using Top = matcher::Top;
  using Average = matcher::Average;
  using Day = matcher::Day;
  using DateGroups = matcher::DateGroups;
  using Color = matcher::Color;
  using Icon = matcher::Icon;

  // The compiled filter, given the numbers of its column's data rows and the
  // day serial `now`. Colour and icon matchers start with an empty map.
  static Matcher make(const Filter& filter, std::span<const double> numbers, double now);

  // Whether the cell, with its value and display text, passes.
  bool matches(const Workbook& wb, const engine_formula::CellCoord& cell, const engine_formula::Value& value,
               std::string_view text) const;
  // Whether matches reads the display text (values, criteria, date groups).
  bool reads_text() const noexcept;
};

// (absolute column, matcher) in the filter's column order.
using MatcherList = std::vector<std::pair<std::uint32_t, Matcher>>;

// One criterion of a custom filter against a cell's value and display text
// (an empty cell shows ""). Text operators match the criterion literally,
// case-insensitively, in time linear in both texts.
bool criterion_matches(const Criterion& criterion, const engine_formula::Value& value,
                       std::string_view text);

// The rows a filter operation wrote, ascending, and the batch's
// recalculation.
struct FilterChange {
  std::vector<std::uint32_t> rows;
  engine_formula::Recalc recalc;
};

// A filter's data rows, first..last inclusive; none when empty.
using RowSpan = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

}  // namespace model_sheet::sortfilter

namespace model_sheet {
using sortfilter::FilterChange;
using sortfilter::Matcher;
using sortfilter::MatcherList;
}  // namespace model_sheet
