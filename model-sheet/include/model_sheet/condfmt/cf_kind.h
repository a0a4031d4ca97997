// CfKind: what a conditional-format rule tests and, for data bars, colour
// scales and icon sets, what it draws; 18 kinds tagged by "type", each with
// its members, their defaults and the members left out when written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "model_sheet/condfmt/cf_value.h"
#include "model_sheet/condfmt/icon_set.h"

namespace model_sheet {

namespace cf_kind {

// Cells whose value compares with the operand formulas.
struct CellIs {
  CompareOp op = CompareOp::Equal;
  std::vector<std::string> formulas;
  friend bool operator==(const CellIs&, const CellIs&) = default;
  static constexpr auto json =
      codec::json::members("CellIs", codec::json::required("op", &CellIs::op),
                           codec::json::required("formulas", &CellIs::formulas));
};
// Cells where the formula's result counts as true.
struct Expression {
  std::string formula;
  friend bool operator==(const Expression&, const Expression&) = default;
  static constexpr auto json =
      codec::json::members("Expression", codec::json::required("formula", &Expression::formula));
};
// The four text tests; `text` is a literal text, never a formula.
struct ContainsText {
  std::string text;
  friend bool operator==(const ContainsText&, const ContainsText&) = default;
  static constexpr auto json =
      codec::json::members("ContainsText", codec::json::required("text", &ContainsText::text));
};
struct NotContainsText {
  std::string text;
  friend bool operator==(const NotContainsText&, const NotContainsText&) = default;
  static constexpr auto json = codec::json::members(
      "NotContainsText", codec::json::required("text", &NotContainsText::text));
};
struct BeginsWith {
  std::string text;
  friend bool operator==(const BeginsWith&, const BeginsWith&) = default;
  static constexpr auto json =
      codec::json::members("BeginsWith", codec::json::required("text", &BeginsWith::text));
};
struct EndsWith {
  std::string text;
  friend bool operator==(const EndsWith&, const EndsWith&) = default;
  static constexpr auto json =
      codec::json::members("EndsWith", codec::json::required("text", &EndsWith::text));
};
// Kinds without members: whatever else their object holds is ignored.
struct ContainsBlanks {
  friend bool operator==(const ContainsBlanks&, const ContainsBlanks&) = default;
};
struct NotContainsBlanks {
  friend bool operator==(const NotContainsBlanks&, const NotContainsBlanks&) = default;
};
struct ContainsErrors {
  friend bool operator==(const ContainsErrors&, const ContainsErrors&) = default;
};
struct NotContainsErrors {
  friend bool operator==(const NotContainsErrors&, const NotContainsErrors&) = default;
};
// The `rank` highest (`bottom`: lowest) values, or `rank` percent of them.
struct Top10 {
  std::uint32_t rank = 10;
  bool percent = false;
  bool bottom = false;
  friend bool operator==(const Top10&, const Top10&) = default;
  static constexpr auto json =
      codec::json::members("Top10", codec::json::required("rank", &Top10::rank),
                           codec::json::required("percent", &Top10::percent),
                           codec::json::required("bottom", &Top10::bottom));
};
// Values above (or below) the average, or `std_dev` standard deviations
// from it.
struct AboveAverage {
  bool above = true;
  bool equal = false;
  std::optional<std::uint32_t> std_dev;
  friend bool operator==(const AboveAverage&, const AboveAverage&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using K = AboveAverage;
    return members("AboveAverage", required("above", &K::above), required("equal", &K::equal),
                   optional_trailing("stdDev", &K::std_dev).skip_if_empty());
  }();
};
// Dates inside the period.
struct TimePeriod {
  ::model_sheet::TimePeriod period = ::model_sheet::TimePeriod::Today;
  friend bool operator==(const TimePeriod&, const TimePeriod&) = default;
  static constexpr auto json =
      codec::json::members("TimePeriod", codec::json::required("period", &TimePeriod::period));
};
struct DuplicateValues {
  friend bool operator==(const DuplicateValues&, const DuplicateValues&) = default;
};
struct UniqueValues {
  friend bool operator==(const UniqueValues&, const UniqueValues&) = default;
};
// A bar in each cell, from `min_length` percent of the cell's width at `min`
// to `max_length` percent at `max`.
struct DataBar {
  core_model::Color color;
  CfValue min;
  CfValue max;
  bool show_value = true;
  bool gradient = true;
  std::optional<core_model::Color> border;
  std::optional<core_model::Color> negative_color;
  std::optional<core_model::Color> negative_border;
  std::optional<core_model::Color> axis_color;
  DataBarAxis axis = DataBarAxis::Automatic;
  DataBarDirection direction = DataBarDirection::Context;
  std::uint32_t min_length = 10;
  std::uint32_t max_length = 90;
  friend bool operator==(const DataBar&, const DataBar&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using K = DataBar;
    return members("DataBar", required("color", &K::color), required("min", &K::min),
                   required("max", &K::max), required("showValue", &K::show_value),
                   defaulted("gradient", &K::gradient, true).skip_if_default(),
                   optional_trailing("border", &K::border).skip_if_empty(),
                   optional_trailing("negativeColor", &K::negative_color).skip_if_empty(),
                   optional_trailing("negativeBorder", &K::negative_border).skip_if_empty(),
                   optional_trailing("axisColor", &K::axis_color).skip_if_empty(),
                   defaulted("axis", &K::axis).skip_if_default(),
                   defaulted("direction", &K::direction).skip_if_default(),
                   defaulted("minLength", &K::min_length, 10u).skip_if_default(),
                   defaulted("maxLength", &K::max_length, 90u).skip_if_default());
  }();
};
// A colour per cell, blended between the points (2 or 3).
struct ColorScale {
  std::vector<ColorPoint> points;
  friend bool operator==(const ColorScale&, const ColorScale&) = default;
  static constexpr auto json =
      codec::json::members("ColorScale", codec::json::required("points", &ColorScale::points));
};
// An icon per cell, one threshold per icon of the set; `greater` per
// threshold says whether a value must exceed it (empty: reaching it is
// enough everywhere).
struct IconSet {
  IconSetKind set = IconSetKind::Arrows3;
  std::vector<CfValue> thresholds;
  bool reverse = false;
  bool show_value = true;
  std::vector<bool> greater;
  friend bool operator==(const IconSet&, const IconSet&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using K = IconSet;
    return members("IconSet", required("set", &K::set), required("thresholds", &K::thresholds),
                   required("reverse", &K::reverse), required("showValue", &K::show_value),
                   defaulted("greater", &K::greater).skip_if_empty());
  }();
};

}  // namespace cf_kind

// One of the 18 kinds; the alternative's index is the kind's index. From
// buffered values (commands) the reader also takes the array form and the
// kind's index in place of its name, as every tagged kind does; nothing
// writes those forms.
struct CfKind
    : std::variant<cf_kind::CellIs, cf_kind::Expression, cf_kind::ContainsText,
                   cf_kind::NotContainsText, cf_kind::BeginsWith, cf_kind::EndsWith,
                   cf_kind::ContainsBlanks, cf_kind::NotContainsBlanks, cf_kind::ContainsErrors,
                   cf_kind::NotContainsErrors, cf_kind::Top10, cf_kind::AboveAverage,
                   cf_kind::TimePeriod, cf_kind::DuplicateValues, cf_kind::UniqueValues,
                   cf_kind::DataBar, cf_kind::ColorScale, cf_kind::IconSet> {
  using variant::variant;
  using CellIs = cf_kind::CellIs;
  using Expression = cf_kind::Expression;
  using ContainsText = cf_kind::ContainsText;
  using NotContainsText = cf_kind::NotContainsText;
  using BeginsWith = cf_kind::BeginsWith;
  using EndsWith = cf_kind::EndsWith;
  using ContainsBlanks = cf_kind::ContainsBlanks;
  using NotContainsBlanks = cf_kind::NotContainsBlanks;
  using ContainsErrors = cf_kind::ContainsErrors;
  using NotContainsErrors = cf_kind::NotContainsErrors;
  using Top10 = cf_kind::Top10;
  using AboveAverage = cf_kind::AboveAverage;
  using TimePeriod = cf_kind::TimePeriod;
  using DuplicateValues = cf_kind::DuplicateValues;
  using UniqueValues = cf_kind::UniqueValues;
  using DataBar = cf_kind::DataBar;
  using ColorScale = cf_kind::ColorScale;
  using IconSet = cf_kind::IconSet;

  // Calls `fn(std::string&)` on each formula text of the kind in order
  // (operands; the formula; the texts of the thresholds that carry one),
  // stopping early when `fn` returns false; true when it never did. Texts
  // of the text kinds are not formulas. The references live only for the
  // call: nothing may keep them past it.
  template <class Fn>
  bool visit_formulas(Fn&& fn) {
    auto threshold = [&](CfValue& v) {
      std::string* t = v.text_mut();
      return !t || fn(*t);
    };
    return std::visit(
        [&]<class K>(K& k) -> bool {
          if constexpr (std::is_same_v<K, CellIs>) {
            for (std::string& f : k.formulas)
              if (!fn(f)) return false;
            return true;
          } else if constexpr (std::is_same_v<K, Expression>) {
            return fn(k.formula);
          } else if constexpr (std::is_same_v<K, DataBar>) {
            return threshold(k.min) && threshold(k.max);
          } else if constexpr (std::is_same_v<K, ColorScale>) {
            for (ColorPoint& p : k.points)
              if (!threshold(p.value)) return false;
            return true;
          } else if constexpr (std::is_same_v<K, IconSet>) {
            for (CfValue& v : k.thresholds)
              if (!threshold(v)) return false;
            return true;
          } else {
            return true;
          }
        },
        static_cast<variant&>(*this));
  }

  static constexpr auto json = [] {
    using namespace codec::json;
    return tagged<CfKind>(
        "CfKind", "type", alt<CellIs>("cellIs"), alt<Expression>("expression"),
        alt<ContainsText>("containsText"), alt<NotContainsText>("notContainsText"),
        alt<BeginsWith>("beginsWith"), alt<EndsWith>("endsWith"),
        alt<ContainsBlanks>("containsBlanks"), alt<NotContainsBlanks>("notContainsBlanks"),
        alt<ContainsErrors>("containsErrors"), alt<NotContainsErrors>("notContainsErrors"),
        alt<Top10>("top10"), alt<AboveAverage>("aboveAverage"), alt<TimePeriod>("timePeriod"),
        alt<DuplicateValues>("duplicateValues"), alt<UniqueValues>("uniqueValues"),
        alt<DataBar>("dataBar"), alt<ColorScale>("colorScale"), alt<IconSet>("iconSet"));
  }();
};

}  // namespace model_sheet
