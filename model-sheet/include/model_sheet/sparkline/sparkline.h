// Sparkline groups: the records a sheet keeps for its small in-cell charts
// (SparklineGroup, Sparkline), the resolved numbers drawn from them
// (SparklineData), the group's settings (colours, axis ends, empty-cell
// treatment, chart kind), the 36 built-in colour styles, the check a group
// passes before a sheet stores it, and the JSON forms of all of them.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/json/enumeration.h"
#include "codec/json/record.h"
#include "core_model/color.h"
#include "core_model/json_forms.h"
#include "engine_formula/ast/expr.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::sparkline {

using core_model::Color;

// The chart drawn in every cell of a group: a line, one bar per value, or a
// bar of fixed height above the middle for each positive value and below it
// for each negative one.
enum class SparklineKind : std::uint8_t { Line, Column, WinLoss };

// How a source cell without a number is shown: a break in the line, as 0,
// or a line joining its neighbours.
enum class SparklineEmpty : std::uint8_t { Gap, Zero, Span };

// The eight colours of a group, each stored whether or not its flag draws it.
struct SparklineColors {
  Color series;
  Color negative;
  Color axis;
  Color markers;
  Color first;
  Color last;
  Color high;
  Color low;

  friend bool operator==(const SparklineColors&, const SparklineColors&) = default;
};

// The colours of built-in style 1, which every new group starts with.
SparklineColors default_colors();

// The colours of built-in style n: 0 and 1 give style 1, 36 and above style
// 36. Never fails.
SparklineColors sparkline_style(std::uint8_t n);

// How one end of a group's value axis is chosen: from each sparkline's own
// values, from all values of the group, or a fixed number (any finite
// value; equal when numerically equal, so 0 equals -0).
struct SparklineAxis {
  struct Individual {
    friend bool operator==(const Individual&, const Individual&) = default;
  };
  struct Group {
    friend bool operator==(const Group&, const Group&) = default;
  };
  struct Custom {
    double value = 0.0;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  std::variant<Individual, Group, Custom> value;

  static SparklineAxis individual() { return {Individual{}}; }
  static SparklineAxis group() { return {Group{}}; }
  static SparklineAxis custom(double v) { return {Custom{v}}; }
  bool is_individual() const noexcept { return std::holds_alternative<Individual>(value); }
  bool is_group() const noexcept { return std::holds_alternative<Group>(value); }
  const Custom* as_custom() const noexcept { return std::get_if<Custom>(&value); }

  friend bool operator==(const SparklineAxis&, const SparklineAxis&) = default;
};

// One sparkline: the 0-based cell that shows it and its source range as
// reference text (which may name another sheet), stored as given.
struct Sparkline {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string data;
  friend bool operator==(const Sparkline&, const Sparkline&) = default;
};

// The default line width in points.
inline constexpr double kDefaultLineWeight = 0.75;
// The widest line a group may have, in points.
inline constexpr double kMaxLineWeight = 1584.0;
// The most cells one sparkline reference resolves to, after it is cut to the
// used range; a larger one resolves to nothing.
inline constexpr std::uint64_t kMaxCells = 65536;

// A group of sparklines sharing one kind and every drawing setting. Equality
// is member by member, the sparklines in order; numbers compare numerically.
struct SparklineGroup {
  SparklineKind kind = SparklineKind::Line;
  std::vector<Sparkline> sparklines;
  SparklineColors colors = default_colors();
  bool high = false;
  bool low = false;
  bool first = false;
  bool last = false;
  bool negative = false;
  bool markers = false;
  bool show_axis = false;
  bool right_to_left = false;
  SparklineAxis min_axis;
  SparklineAxis max_axis;
  std::optional<std::string> date_range;
  double line_weight = kDefaultLineWeight;
  SparklineEmpty empty_cells = SparklineEmpty::Gap;
  bool display_hidden = false;

  // A group of the kind and sparklines with every other member at its
  // default (style 1 colours, flags off, individual axes, no dates, 0.75
  // points, gaps).
  static SparklineGroup make(SparklineKind kind, std::vector<Sparkline> sparklines);

  // A group with these settings and the given sparklines (the group's own
  // list is not copied).
  SparklineGroup with_sparklines(std::vector<Sparkline> list) const;

  // The group's reference texts for editing: every sparkline's data in list
  // order, then the date range when there is one.
  std::vector<std::reference_wrapper<std::string>> formulas_mut();
  // The same texts, read only, handed to `fn` in that order.
  template <class Fn>
  void for_each_formula(Fn&& fn) const {
    for (const Sparkline& s : sparklines) fn(s.data);
    if (date_range) fn(*date_range);
  }

  friend bool operator==(const SparklineGroup&, const SparklineGroup&) = default;
};

// The numbers of one sparkline for drawing, one entry per source cell taken
// (absent where the cell gives no number), and the group's dates when its
// date range resolves. Written only.
struct SparklineData {
  std::vector<std::optional<double>> values;
  std::optional<std::vector<std::optional<double>>> dates;
  friend bool operator==(const SparklineData&, const SparklineData&) = default;
};

// The reading rule of every sparkline reference text: white space trimmed,
// one leading "=" dropped, the rest parsed as a formula. Any expression
// counts; none when it does not parse.
std::optional<engine_formula::Expr> parse_ref(std::string_view text);

// The check of a group a sheet stores, stopping at the first failure: at
// least one sparkline ("a group without sparklines"); per sparkline in order
// its cell on the grid ("location outside the sheet"), then its data read by
// parse_ref ("data {quoted text}"); the date range read by parse_ref ("date
// range {quoted text}"); a finite line weight within 0…1584 ("line
// weight"). Each failure is the invalid-rule error "sparkline: {reason}".
[[nodiscard]] std::expected<void, Error> check_group(const SparklineGroup& g);

// JSON forms. A group writes "kind", "sparklines" and "colors" always, each
// flag only when true, the axis ends when not individual, "dateRange" when
// present, "lineWeight" unless exactly 0.75 and "emptyCells" unless "gap";
// only "sparklines" is required ("dateRange": null reads as absent). A
// sparkline is {"row","col","data"}, all required. Colours are all eight
// keys, in any order or as an array of eight. An axis end is
// {"type":"individual"}, {"type":"group"} or {"type":"custom","value":n}.
// Data is {"values":[…],"dates":[…]}, "dates" only when present. Reading
// does not check.

constexpr auto json_description(codec::json::type_t<SparklineKind>) {
  return codec::json::enumeration<SparklineKind>("SparklineKind", "line", "column", "winLoss");
}
constexpr auto json_description(codec::json::type_t<SparklineEmpty>) {
  return codec::json::enumeration<SparklineEmpty>("SparklineEmpty", "gap", "zero", "span");
}

constexpr auto json_description(codec::json::type_t<SparklineColors>) {
  using namespace codec::json;
  using C = SparklineColors;
  return members("SparklineColors", required("series", &C::series), required("negative", &C::negative),
                 required("axis", &C::axis), required("markers", &C::markers), required("first", &C::first),
                 required("last", &C::last), required("high", &C::high), required("low", &C::low));
}

constexpr auto json_description(codec::json::type_t<SparklineAxis::Custom>) {
  using namespace codec::json;
  return members("SparklineAxis::Custom", required("value", &SparklineAxis::Custom::value));
}
constexpr auto json_description(codec::json::type_t<SparklineAxis>) {
  using namespace codec::json;
  return core_model::json_forms::variant_member(
      &SparklineAxis::value,
      tagged<decltype(SparklineAxis::value)>("SparklineAxis", "type", alt<SparklineAxis::Individual>("individual"),
                                             alt<SparklineAxis::Group>("group"),
                                             alt<SparklineAxis::Custom>("custom")));
}

constexpr auto json_description(codec::json::type_t<Sparkline>) {
  using namespace codec::json;
  return members("Sparkline", required("row", &Sparkline::row), required("col", &Sparkline::col),
                 required("data", &Sparkline::data));
}

constexpr auto json_description(codec::json::type_t<SparklineGroup>) {
  using namespace codec::json;
  using G = SparklineGroup;
  return members("SparklineGroup", defaulted("kind", &G::kind), required("sparklines", &G::sparklines),
                 defaulted("colors", &G::colors, &default_colors), defaulted("high", &G::high).skip_if_default(),
                 defaulted("low", &G::low).skip_if_default(), defaulted("first", &G::first).skip_if_default(),
                 defaulted("last", &G::last).skip_if_default(),
                 defaulted("negative", &G::negative).skip_if_default(),
                 defaulted("markers", &G::markers).skip_if_default(),
                 defaulted("showAxis", &G::show_axis).skip_if_default(),
                 defaulted("rightToLeft", &G::right_to_left).skip_if_default(),
                 defaulted("minAxis", &G::min_axis).skip_if_default(),
                 defaulted("maxAxis", &G::max_axis).skip_if_default(),
                 optional_trailing("dateRange", &G::date_range).skip_if_empty(),
                 defaulted("lineWeight", &G::line_weight, kDefaultLineWeight).skip_if_default(),
                 defaulted("emptyCells", &G::empty_cells).skip_if_default(),
                 defaulted("displayHidden", &G::display_hidden).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<SparklineData>) {
  using namespace codec::json;
  return members("SparklineData", required("values", &SparklineData::values),
                 optional_trailing("dates", &SparklineData::dates).skip_if_empty());
}

}  // namespace model_sheet::sparkline
