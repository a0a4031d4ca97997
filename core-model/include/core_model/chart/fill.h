// The fills of chart elements: chart::Fill (series, markers, data points:
// none or one colour) and AreaFill (chart and plot areas, up and down bars:
// also a gradient through GradientStops, or a picture), with their JSON forms.
// Wherever a record holds one, an absent fill is the automatic fill and
// differs from None, which asks for no fill at all.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/finite.h"
#include "core_model/color.h"
#include "core_model/json_forms.h"
#include "core_model/media.h"

// X11's `None` macro would turn Fill::None into a syntax error; model headers
// are never compiled together with X11 headers.
#ifdef None
#error "X11's None macro must not reach model headers"
#endif

namespace core_model::chart {

// The fill of a series, a marker or one data point. Not the cell fill
// (style::Fill).
struct Fill {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Solid {
    Color color;
    friend bool operator==(const Solid&, const Solid&) = default;
  };

  std::variant<None, Solid> value;

  static Fill none() { return Fill{None{}}; }
  static Fill solid(Color c) { return Fill{Solid{c}}; }

  friend bool operator==(const Fill&, const Fill&) = default;
};

// One colour stop of a gradient: `pos` a fraction along it (0 start, 1 end;
// stored unchecked, drawn clamped).
struct GradientStop {
  double pos = 0.0;
  Color color;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// The fill of an area. A gradient keeps its stops in the order given (none:
// drawn as no fill); `angle` is in degrees, clockwise with y pointing down
// (0 left to right, 90 top to bottom), unused when `radial`. A picture's
// bytes are shared, so copying a fill copies no image; `tile` repeats it at
// its own size instead of stretching it.
struct AreaFill {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Solid {
    Color color;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct Gradient {
    std::vector<GradientStop> stops;
    double angle = 0.0;
    bool radial = false;
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };
  struct Picture {
    Media media;
    bool tile = false;
    friend bool operator==(const Picture&, const Picture&) = default;
  };

  std::variant<None, Solid, Gradient, Picture> value;

  static AreaFill none() { return AreaFill{None{}}; }
  static AreaFill solid(Color c) { return AreaFill{Solid{c}}; }

  friend bool operator==(const AreaFill&, const AreaFill&) = default;
};

// A non-finite stop position or angle becomes 0, a non-finite tint 0.
void repair_non_finite(Fill& f) noexcept;
void repair_non_finite(GradientStop& s) noexcept;
void repair_non_finite(AreaFill& f) noexcept;

std::string debug_text(const Fill& f);
std::string debug_text(const GradientStop& s);
std::string debug_text(const AreaFill& f);

// JSON forms: {"type":"none"}, {"type":"solid","color":…},
// {"type":"gradient","stops":[{"pos":…,"color":…}],"angle":…} ("angle"
// always written, 0.0 when absent on reading; "radial" only when true),
// {"type":"picture","media":{…}} ("tile" only when true). "type" may stand
// anywhere and members a kind does not have are skipped; from a buffered
// value the tag may also be the kind's index. Array forms put the tag first.

constexpr auto json_description(codec::json::type_t<Fill::Solid>) {
  using namespace codec::json;
  return members("Fill::Solid", required("color", &Fill::Solid::color));
}

constexpr auto json_description(codec::json::type_t<Fill>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &Fill::value, tagged<decltype(Fill::value)>("Fill", "type", alt<Fill::None>("none"), alt<Fill::Solid>("solid")));
}

constexpr auto json_description(codec::json::type_t<GradientStop>) {
  using namespace codec::json;
  return members("GradientStop", required("pos", &GradientStop::pos).with<FiniteF64>(),
                 required("color", &GradientStop::color));
}

constexpr auto json_description(codec::json::type_t<AreaFill::Solid>) {
  using namespace codec::json;
  return members("AreaFill::Solid", required("color", &AreaFill::Solid::color));
}

constexpr auto json_description(codec::json::type_t<AreaFill::Gradient>) {
  using namespace codec::json;
  return members("AreaFill::Gradient", required("stops", &AreaFill::Gradient::stops),
                 defaulted("angle", &AreaFill::Gradient::angle).with<FiniteF64>(),
                 defaulted("radial", &AreaFill::Gradient::radial).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<AreaFill::Picture>) {
  using namespace codec::json;
  return members("AreaFill::Picture", required("media", &AreaFill::Picture::media),
                 defaulted("tile", &AreaFill::Picture::tile).skip_if_default());
}

constexpr auto json_description(codec::json::type_t<AreaFill>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &AreaFill::value,
      tagged<decltype(AreaFill::value)>("AreaFill", "type", alt<AreaFill::None>("none"), alt<AreaFill::Solid>("solid"),
                                        alt<AreaFill::Gradient>("gradient"), alt<AreaFill::Picture>("picture")));
}

}  // namespace core_model::chart
