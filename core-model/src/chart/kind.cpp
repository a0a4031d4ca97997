// Chart kinds: the diagnostic texts.
#include "core_model/chart/kind.h"

#include "debug.h"

namespace core_model::chart {

// Prints a chart kind as its name and the settings that go with it. The visit picks one branch by
// the alternative held; some kinds give a bare name, and enumerated settings become words through
// their own overloads, which Fields finds by lookup.
std::string debug_text(BarDirection d) {
  return d == BarDirection::Column ? "Column" : "Bar";
}

std::string debug_text(Grouping g) {
  // Looked up by the enumerator's number, so this order must match the enum's: PercentStacked has
  // to be number 3.
  static constexpr std::array<std::string_view, 4> kVariants = {"Standard", "Clustered", "Stacked",
                                                                "PercentStacked"};
  return std::string(kVariants[static_cast<std::size_t>(g)]);
}

std::string debug_text(ScatterStyle s) {
  // Positional as well: a style inserted in the middle of the enum shifts the names after it
  // unless this list changes too.
  static constexpr std::array<std::string_view, 5> kVariants = {"Marker", "LineMarker", "Line",
                                                                "SmoothMarker", "Smooth"};
  return std::string(kVariants[static_cast<std::size_t>(s)]);
}

std::string debug_text(const ChartKind& k) {
  return std::visit(
      []<class K>(const K& v) -> std::string {
        if constexpr (std::is_same_v<K, ChartKind::Bar>)
          return debug::Fields("ChartKind::Bar")
              .add("direction", v.direction)
              .add("grouping", v.grouping)
              .text();
        else if constexpr (std::is_same_v<K, ChartKind::Line>)
          return debug::Fields("ChartKind::Line")
              .add("grouping", v.grouping)
              .add("markers", v.markers)
              .text();
        else if constexpr (std::is_same_v<K, ChartKind::Area>)
          return debug::Fields("ChartKind::Area").add("grouping", v.grouping).text();
        else if constexpr (std::is_same_v<K, ChartKind::Pie>)
          return "ChartKind::Pie";
        else if constexpr (std::is_same_v<K, ChartKind::Doughnut>)
          return "ChartKind::Doughnut";
        else if constexpr (std::is_same_v<K, ChartKind::Scatter>)
          return debug::Fields("ChartKind::Scatter").add("style", v.style).text();
        else if constexpr (std::is_same_v<K, ChartKind::Combo>)
          return "ChartKind::Combo";
        else
        {
          auto f = debug::Fields("ChartKind::Unsupported");
          f.add("kind", v.kind).add("xml", v.xml);
          // Parts show only as a count, and only when there are some. The cast picks the 32-bit
          // overload of show; a 64-bit size_t would match none exactly and be ambiguous.
          if (!v.parts.empty()) f.add("parts", static_cast<std::uint32_t>(v.parts.size()));
          return f.text();
        }
      },
      k.value);
}

}  // namespace core_model::chart
