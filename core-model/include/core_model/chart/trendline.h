// The trendline of a series (Trendline) and the function it fits
// (TrendlineKind), with their JSON forms. The record computes nothing: the
// page fits and draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "codec/json/record.h"
#include "core_model/chart/line.h"
#include "core_model/json_forms.h"

namespace core_model::chart {

// The fitted function. `Polynomial::order` is the degree and
// `MovingAverage::period` the number of points averaged; neither is bounded
// here beyond its width (chart files keep order 2 to 6 and period 2 to 255).
struct TrendlineKind {
  struct Linear {
    friend bool operator==(const Linear&, const Linear&) = default;
  };
  struct Exponential {
    friend bool operator==(const Exponential&, const Exponential&) = default;
  };
  struct Logarithmic {
    friend bool operator==(const Logarithmic&, const Logarithmic&) = default;
  };
  struct Power {
    friend bool operator==(const Power&, const Power&) = default;
  };
  struct Polynomial {
    std::uint8_t order = 2;
    friend bool operator==(const Polynomial&, const Polynomial&) = default;
  };
  struct MovingAverage {
    std::uint32_t period = 2;
    friend bool operator==(const MovingAverage&, const MovingAverage&) = default;
  };

  std::variant<Linear, Exponential, Logarithmic, Power, Polynomial, MovingAverage> value;

  friend bool operator==(const TrendlineKind&, const TrendlineKind&) = default;
};

// A series' trendline: its own legend name (none: named after the kind and
// the series), whether the equation and R squared are shown beside it, and
// its line (what that leaves unset is drawn in the series colour, dashed
// "sysDot").
struct Trendline {
  TrendlineKind kind;
  std::optional<std::string> name;
  bool display_equation = false;
  bool display_r_squared = false;
  std::optional<LineFormat> line;
  friend bool operator==(const Trendline&, const Trendline&) = default;
};

void repair_non_finite(Trendline& t) noexcept;

std::string debug_text(const TrendlineKind& k);
std::string debug_text(const Trendline& t);

// JSON forms: a kind {"type":"linear"}, … {"type":"polynomial","order":3},
// {"type":"movingAverage","period":5} ("type" anywhere, members a kind lacks
// skipped, "order" u8 and "period" u32 as JSON integers only); a trendline
// {"kind":…,"name":…,"displayEquation":true,"displayRSquared":true,"line":…}
// with "kind" required and the rest written only when set. Array forms by
// position.

constexpr auto json_description(codec::json::type_t<TrendlineKind::Polynomial>) {
  using namespace codec::json;
  return members("TrendlineKind::Polynomial", required("order", &TrendlineKind::Polynomial::order));
}
constexpr auto json_description(codec::json::type_t<TrendlineKind::MovingAverage>) {
  using namespace codec::json;
  return members("TrendlineKind::MovingAverage",
                 required("period", &TrendlineKind::MovingAverage::period));
}

constexpr auto json_description(codec::json::type_t<TrendlineKind>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &TrendlineKind::value,
      tagged<decltype(TrendlineKind::value)>(
          "TrendlineKind", "type", alt<TrendlineKind::Linear>("linear"),
          alt<TrendlineKind::Exponential>("exponential"),
          alt<TrendlineKind::Logarithmic>("logarithmic"), alt<TrendlineKind::Power>("power"),
          alt<TrendlineKind::Polynomial>("polynomial"),
          alt<TrendlineKind::MovingAverage>("movingAverage")));
}

constexpr auto json_description(codec::json::type_t<Trendline>) {
  using namespace codec::json;
  return members("Trendline", required("kind", &Trendline::kind),
                 optional_trailing("name", &Trendline::name).skip_if_empty(),
                 defaulted("displayEquation", &Trendline::display_equation).skip_if_default(),
                 defaulted("displayRSquared", &Trendline::display_r_squared).skip_if_default(),
                 optional_trailing("line", &Trendline::line).skip_if_empty());
}

}  // namespace core_model::chart
