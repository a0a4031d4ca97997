// How a chart's series are drawn (ChartKind: bars, lines, areas, a pie, a
// doughnut, a scatter plot, a combination, or a kind kept unchanged from a
// file) with the options of each kind, and their JSON forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "core_model/json_forms.h"
#include "core_model/media.h"

namespace core_model::chart {

// Which way bars run: Column vertical ("col" in chart parts), Bar
// horizontal.
enum class BarDirection : std::uint8_t { Column = 0, Bar };

// How the series of a group share the axis: Standard each on its own (lines
// and areas overlap), Clustered side by side, Stacked on one another,
// PercentStacked stacked so every category adds up to 100 %.
enum class Grouping : std::uint8_t { Standard = 0, Clustered, Stacked, PercentStacked };

// The look of a scatter chart's series; a series' own smoothing and marker
// settings take precedence.
enum class ScatterStyle : std::uint8_t { Marker = 0, LineMarker, Line, SmoothMarker, Smooth };

namespace bar_direction {
inline constexpr std::array<std::string_view, 2> kNames = {"column", "bar"};
}
namespace grouping {
inline constexpr std::array<std::string_view, 4> kNames = {"standard", "clustered", "stacked",
                                                           "percentStacked"};
}
namespace scatter_style {
inline constexpr std::array<std::string_view, 5> kNames = {"marker", "lineMarker", "line",
                                                           "smoothMarker", "smooth"};
}

// One relationship of a chart part kept as text, with what it points to, so
// that the text written back names nothing that is missing: an external
// target is its text alone; an internal one carries the target part's
// content type and bytes (shared, immutable) in `part`, and `target` as the
// file had it (its file name gives the new part's extension).
struct KeptRelationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
  std::optional<Media> part;
  friend bool operator==(const KeptRelationship&, const KeptRelationship&) = default;
};

// The kind of a chart, or of one series inside a Combo chart. `Line::markers`
// shows markers on series that have no marker setting of their own. A Combo
// chart draws each series by its own kind (clustered columns without one).
// `Unsupported` is a chart read from a file whose plot type the model cannot
// represent, kept read-only: `kind` names the plot-group element, `xml` is
// the chart part's text, written back unchanged, `parts` the relationships
// that text names, written back under the same ids.
struct ChartKind {
  // The first kind has no member initialisers: the variant's default
  // constructor is settled before they are read, and `value` below gives the
  // default kind (clustered columns) instead.
  struct Bar {
    BarDirection direction;
    Grouping grouping;
    friend bool operator==(const Bar&, const Bar&) = default;
  };
  struct Line {
    Grouping grouping = Grouping::Standard;
    bool markers = true;
    friend bool operator==(const Line&, const Line&) = default;
  };
  struct Area {
    Grouping grouping = Grouping::Standard;
    friend bool operator==(const Area&, const Area&) = default;
  };
  struct Pie {
    friend bool operator==(const Pie&, const Pie&) = default;
  };
  struct Doughnut {
    friend bool operator==(const Doughnut&, const Doughnut&) = default;
  };
  struct Scatter {
    ScatterStyle style = ScatterStyle::LineMarker;
    friend bool operator==(const Scatter&, const Scatter&) = default;
  };
  struct Combo {
    friend bool operator==(const Combo&, const Combo&) = default;
  };
  struct Unsupported {
    std::string kind;
    std::string xml;
    std::vector<KeptRelationship> parts;
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };

  std::variant<Bar, Line, Area, Pie, Doughnut, Scatter, Combo, Unsupported> value{
      Bar{BarDirection::Column, Grouping::Clustered}};

  // Clustered columns: the kind of a chart built from a range, and of a
  // Combo chart's series that has none.
  static ChartKind clustered_columns() {
    return ChartKind{Bar{BarDirection::Column, Grouping::Clustered}};
  }

  friend bool operator==(const ChartKind&, const ChartKind&) = default;
};

std::string debug_text(BarDirection d);
std::string debug_text(Grouping g);
std::string debug_text(ScatterStyle s);
std::string debug_text(const ChartKind& k);

// JSON forms: the three options are their names; a kind is {"type":"bar",
// "direction":"column","grouping":"clustered"}, {"type":"line","grouping":…,
// "markers":…}, {"type":"area","grouping":…}, {"type":"pie"},
// {"type":"doughnut"}, {"type":"scatter","style":…}, {"type":"combo"} or
// {"type":"unsupported","kind":…,"xml":…,"parts":[…]}: every member
// required but "parts" (written when not empty), "type" anywhere on reading
// and first on writing, members a kind lacks skipped; the array form puts
// the tag first. A kept relationship is {"id","type","target"} with
// "external" written when true and "part" (a Media) when present.

constexpr auto json_description(codec::json::type_t<BarDirection>) {
  return codec::json::Enumeration<BarDirection, bar_direction::kNames.size()>{
      "BarDirection", bar_direction::kNames};
}
constexpr auto json_description(codec::json::type_t<Grouping>) {
  return codec::json::Enumeration<Grouping, grouping::kNames.size()>{"Grouping", grouping::kNames};
}
constexpr auto json_description(codec::json::type_t<ScatterStyle>) {
  return codec::json::Enumeration<ScatterStyle, scatter_style::kNames.size()>{
      "ScatterStyle", scatter_style::kNames};
}

constexpr auto json_description(codec::json::type_t<ChartKind::Bar>) {
  using namespace codec::json;
  return members("ChartKind::Bar", required("direction", &ChartKind::Bar::direction),
                 required("grouping", &ChartKind::Bar::grouping));
}
constexpr auto json_description(codec::json::type_t<ChartKind::Line>) {
  using namespace codec::json;
  return members("ChartKind::Line", required("grouping", &ChartKind::Line::grouping),
                 required("markers", &ChartKind::Line::markers));
}
constexpr auto json_description(codec::json::type_t<ChartKind::Area>) {
  using namespace codec::json;
  return members("ChartKind::Area", required("grouping", &ChartKind::Area::grouping));
}
constexpr auto json_description(codec::json::type_t<ChartKind::Scatter>) {
  using namespace codec::json;
  return members("ChartKind::Scatter", required("style", &ChartKind::Scatter::style));
}
constexpr auto json_description(codec::json::type_t<KeptRelationship>) {
  using namespace codec::json;
  return members("KeptRelationship", required("id", &KeptRelationship::id),
                 required("type", &KeptRelationship::type), required("target", &KeptRelationship::target),
                 defaulted("external", &KeptRelationship::external).skip_if_default(),
                 optional_trailing("part", &KeptRelationship::part).skip_if_empty());
}
constexpr auto json_description(codec::json::type_t<ChartKind::Unsupported>) {
  using namespace codec::json;
  return members("ChartKind::Unsupported", required("kind", &ChartKind::Unsupported::kind),
                 required("xml", &ChartKind::Unsupported::xml),
                 defaulted("parts", &ChartKind::Unsupported::parts).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<ChartKind>) {
  using namespace codec::json;
  return json_forms::variant_member(
      &ChartKind::value,
      tagged<decltype(ChartKind::value)>(
          "ChartKind", "type", alt<ChartKind::Bar>("bar"), alt<ChartKind::Line>("line"),
          alt<ChartKind::Area>("area"), alt<ChartKind::Pie>("pie"),
          alt<ChartKind::Doughnut>("doughnut"), alt<ChartKind::Scatter>("scatter"),
          alt<ChartKind::Combo>("combo"), alt<ChartKind::Unsupported>("unsupported")));
}

}  // namespace core_model::chart
