// The axes of a chart (Axes: category, value and secondary value axis), the
// settings of one axis (chart::Axis, not the workbook's outline axis), where
// it crosses the other axis (Crosses), where its labels stand (TickLabels),
// a category axis of dates (DateAxis, TimeUnit) and which pair of axes a
// series is plotted on (AxisGroup), with their JSON forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "codec/json/record.h"
#include "core_model/chart/finite.h"
#include "core_model/chart/line.h"
#include "core_model/chart/text.h"
#include "core_model/json_forms.h"

// X11's `None` macro would turn TickLabels::None into a syntax error; model
// headers are never compiled together with X11 headers.
#ifdef None
#error "X11's None macro must not reach model headers"
#endif

namespace core_model::chart {

// Where an axis crosses the other axis of its pair, as a position on that
// other axis: AutoZero at its 0 (at its minimum when it is logarithmic or
// lies above 0, at its maximum when it lies below 0), Min or Max at its ends,
// At a given value (drawn at the nearer end when outside its range).
struct Crosses {
  struct AutoZero {
    friend bool operator==(const AutoZero&, const AutoZero&) = default;
  };
  struct Min {
    friend bool operator==(const Min&, const Min&) = default;
  };
  struct Max {
    friend bool operator==(const Max&, const Max&) = default;
  };
  struct At {
    double value = 0.0;
    friend bool operator==(const At&, const At&) = default;
  };

  std::variant<AutoZero, Min, Max, At> value;

  static Crosses auto_zero() { return Crosses{AutoZero{}}; }
  static Crosses min() { return Crosses{Min{}}; }
  static Crosses max() { return Crosses{Max{}}; }
  // A crossing at `v` from outside numbers: one that is not finite is the
  // automatic crossing, so no record holds it.
  static Crosses at(double v);

  friend bool operator==(const Crosses&, const Crosses&) = default;
};

enum class TickLabels : std::uint8_t { NextTo = 0, High, Low, None };

// The step of a date axis: its categories, its major or its minor unit.
enum class TimeUnit : std::uint8_t { Days = 0, Months, Years };

// A category axis that places its categories as dates on a time line: the
// unit its categories are grouped by (`base`) and the units in which the
// axis's major and minor units count; each absent one is chosen from the
// data. Only a category axis is a date axis.
struct DateAxis {
  std::optional<TimeUnit> base;
  std::optional<TimeUnit> major;
  std::optional<TimeUnit> minor;
  friend bool operator==(const DateAxis&, const DateAxis&) = default;
};

// Primary: the category axis `cat` and value axis `val`; Secondary: a second,
// hidden category axis and the value axis `second_val`.
enum class AxisGroup : std::uint8_t { Primary = 0, Secondary };

namespace tick_labels {
inline constexpr std::array<std::string_view, 4> kNames = {"nextTo", "high", "low", "none"};
}
namespace axis_group {
inline constexpr std::array<std::string_view, 2> kNames = {"primary", "secondary"};
}
namespace time_unit {
inline constexpr std::array<std::string_view, 3> kNames = {"days", "months", "years"};
}

// One axis. Absent bounds, units and base are chosen from the data (a linear
// scale without `log_base`); an absent `number_format` links the labels to
// the source data's format, while an empty text is a present format. Numbers
// are stored unchecked (min may exceed max, units and base may be below
// their useful ranges). `deleted` hides the line, labels and title. A
// category axis with `date` is a date axis, whose units count in its time
// units.
struct Axis {
  std::optional<ChartTitle> title;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> major_unit;
  std::optional<double> minor_unit;
  std::optional<std::string> number_format;
  std::optional<double> log_base;
  bool reverse = false;
  Crosses crosses;
  bool major_gridlines = false;
  bool minor_gridlines = false;
  TickLabels tick_labels = TickLabels::NextTo;
  bool deleted = false;
  std::optional<TextFormat> text_format;
  std::optional<LineFormat> line;
  std::optional<DateAxis> date;
  friend bool operator==(const Axis&, const Axis&) = default;
};

// The axes of one chart; `second_val` only when some series are on the
// secondary group.
struct Axes {
  Axis cat;
  Axis val;
  std::optional<Axis> second_val;
  friend bool operator==(const Axes&, const Axes&) = default;
};

// A crossing at a value that is not finite becomes AutoZero; non-finite
// bounds, units and base become absent; titles and formats as their own
// repairs make them.
void repair_non_finite(Crosses& c) noexcept;
void repair_non_finite(Axis& a) noexcept;
void repair_non_finite(Axes& a) noexcept;

std::string debug_text(const Crosses& c);
std::string debug_text(TickLabels t);
std::string debug_text(TimeUnit u);
std::string debug_text(const DateAxis& d);
std::string debug_text(AxisGroup g);
std::string debug_text(const Axis& a);
std::string debug_text(const Axes& a);

// JSON forms: a crossing {"type":"autoZero"|"min"|"max"} or {"type":"at",
// "value":2.5} ("type" anywhere, other members skipped); tick labels and
// axis groups as their names; an axis {…} with every member defaulted and
// written only when it differs from the default ({} for the default axis;
// null refused for the flags, "crosses" and "tickLabels"); axes {"cat":…,
// "val":…,"secondVal":…} with "cat" and "val" required. Array forms by
// position. A date axis {"base":"days","major":"months","minor":"years"},
// each unit written when present ({} for units chosen from the data), as
// the member "date" of its axis.

constexpr auto json_description(codec::json::type_t<Crosses::At>) {
  using namespace codec::json;
  return members("Crosses::At", required("value", &Crosses::At::value).with<FiniteF64>());
}

constexpr auto json_description(codec::json::type_t<Crosses>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &Crosses::value,
      tagged<decltype(Crosses::value)>("Crosses", "type", alt<Crosses::AutoZero>("autoZero"),
                                       alt<Crosses::Min>("min"), alt<Crosses::Max>("max"),
                                       alt<Crosses::At>("at")));
}

constexpr auto json_description(codec::json::type_t<TickLabels>) {
  return codec::json::Enumeration<TickLabels, tick_labels::kNames.size()>{"TickLabels",
                                                                          tick_labels::kNames};
}
constexpr auto json_description(codec::json::type_t<AxisGroup>) {
  return codec::json::Enumeration<AxisGroup, axis_group::kNames.size()>{"AxisGroup",
                                                                        axis_group::kNames};
}

constexpr auto json_description(codec::json::type_t<TimeUnit>) {
  return codec::json::Enumeration<TimeUnit, time_unit::kNames.size()>{"TimeUnit", time_unit::kNames};
}

constexpr auto json_description(codec::json::type_t<DateAxis>) {
  using namespace codec::json;
  return members("DateAxis", optional_trailing("base", &DateAxis::base).skip_if_empty(),
                 optional_trailing("major", &DateAxis::major).skip_if_empty(),
                 optional_trailing("minor", &DateAxis::minor).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<Axis>) {
  using namespace codec::json;
  return members("Axis", optional_trailing("title", &Axis::title).skip_if_empty(),
                 optional_trailing("min", &Axis::min).skip_if_empty(),
                 optional_trailing("max", &Axis::max).skip_if_empty(),
                 optional_trailing("majorUnit", &Axis::major_unit).skip_if_empty(),
                 optional_trailing("minorUnit", &Axis::minor_unit).skip_if_empty(),
                 optional_trailing("numberFormat", &Axis::number_format).skip_if_empty(),
                 optional_trailing("logBase", &Axis::log_base).skip_if_empty(),
                 defaulted("reverse", &Axis::reverse).skip_if_default(),
                 defaulted("crosses", &Axis::crosses).skip_if_default(),
                 defaulted("majorGridlines", &Axis::major_gridlines).skip_if_default(),
                 defaulted("minorGridlines", &Axis::minor_gridlines).skip_if_default(),
                 defaulted("tickLabels", &Axis::tick_labels).skip_if_default(),
                 defaulted("delete", &Axis::deleted).skip_if_default(),
                 optional_trailing("textFormat", &Axis::text_format).skip_if_empty(),
                 optional_trailing("line", &Axis::line).skip_if_empty(),
                 optional_trailing("date", &Axis::date).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<Axes>) {
  using namespace codec::json;
  return members("Axes", required("cat", &Axes::cat), required("val", &Axes::val),
                 optional_trailing("secondVal", &Axes::second_val).skip_if_empty());
}

}  // namespace core_model::chart
