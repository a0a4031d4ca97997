// Reading a worksheet's sparkline groups from its extension list.
#include <cmath>

#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/xml.h"
#include "sparkline/sparkline.h"

namespace fmt_xlsx::sparkline {
namespace {

using fmt_ooxml::xml::El;
namespace sp = model_sheet::sparkline;

bool flag(const El& el, std::string_view attr) {
  const std::optional<std::string_view> raw = el.attr(attr);
  return raw && fmt_ooxml::xml::parse_bool(*raw).value_or(false);
}

// The attribute as a finite number; none when absent, unreadable or not
// finite.
std::optional<double> finite(const El& el, std::string_view attr) {
  const std::optional<std::string_view> raw = el.attr(attr);
  if (!raw) return std::nullopt;
  const std::optional<double> v = xml::parse_number<double>(*raw);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

sp::SparklineAxis axis(const El& el, std::string_view type, std::string_view manual) {
  const std::optional<std::string_view> t = el.attr(type);
  if (t == "group") return sp::SparklineAxis::group();
  if (t == "custom") return sp::SparklineAxis::custom(finite(el, manual).value_or(0.0));
  return sp::SparklineAxis::individual();
}

// The trimmed text of the first child `name`, as the writer can give it
// back (see xml::xml_chars); empty without one.
std::string child_text(const El& el, std::string_view name) {
  const El* c = el.child(name);
  return c ? xml::xml_chars(xml::trim(c->text())) : std::string();
}

// One group, or none when it keeps no sparkline.
std::optional<sp::SparklineGroup> group_of(const El& el, std::vector<warn::Note>& warnings) {
  std::vector<sp::Sparkline> list;
  if (const El* items = el.child("sparklines")) {
    for (const El* s : items->elements()) {
      if (s->name != "sparkline") continue;
      std::string data = child_text(*s, "f");
      const std::optional<std::pair<std::uint32_t, std::uint32_t>> cell = a1::parse_cell(child_text(*s, "sqref"));
      if (data.empty() || !cell) {
        warnings.emplace_back("xlsx.sparkline.incomplete");
        continue;
      }
      list.push_back(sp::Sparkline{cell->first, cell->second, std::move(data)});
    }
  }
  if (list.empty()) return std::nullopt;

  const std::optional<std::string_view> type = el.attr("type");
  const sp::SparklineKind kind = type == "column"    ? sp::SparklineKind::Column
                                 : type == "stacked" ? sp::SparklineKind::WinLoss
                                                     : sp::SparklineKind::Line;
  sp::SparklineGroup g = sp::SparklineGroup::make(kind, std::move(list));
  const std::pair<std::string_view, core_model::Color sp::SparklineColors::*> colors[] = {
      {"colorSeries", &sp::SparklineColors::series}, {"colorNegative", &sp::SparklineColors::negative},
      {"colorAxis", &sp::SparklineColors::axis},     {"colorMarkers", &sp::SparklineColors::markers},
      {"colorFirst", &sp::SparklineColors::first},   {"colorLast", &sp::SparklineColors::last},
      {"colorHigh", &sp::SparklineColors::high},     {"colorLow", &sp::SparklineColors::low},
  };
  for (const auto& [name, member] : colors)
    if (const El* c = el.child(name))
      if (std::optional<core_model::Color> color = styles::color_of_dom(*c)) g.colors.*member = *color;
  g.high = flag(el, "high");
  g.low = flag(el, "low");
  g.first = flag(el, "first");
  g.last = flag(el, "last");
  g.negative = flag(el, "negative");
  g.markers = flag(el, "markers");
  g.show_axis = flag(el, "displayXAxis");
  g.display_hidden = flag(el, "displayHidden");
  g.right_to_left = flag(el, "rightToLeft");
  g.min_axis = axis(el, "minAxisType", "manualMin");
  g.max_axis = axis(el, "maxAxisType", "manualMax");
  if (const std::optional<double> w = finite(el, "lineWeight"); w && *w >= 0) g.line_weight = *w;
  const std::optional<std::string_view> empty = el.attr("displayEmptyCellsAs");
  g.empty_cells = empty == "gap" ? sp::SparklineEmpty::Gap : empty == "span" ? sp::SparklineEmpty::Span
                                                                             : sp::SparklineEmpty::Zero;
  if (std::string dates = child_text(el, "f"); !dates.empty()) g.date_range = std::move(dates);
  return g;
}

}  // namespace

std::vector<warn::Note> load(model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
                             std::span<const El> trees) {
  std::vector<warn::Note> warnings;
  std::vector<sp::SparklineGroup> groups;
  for (const El& tree : trees) {
    if (tree.name != "extLst") continue;
    for (const El* ext : tree.elements()) {
      for (const El* list : ext->elements()) {
        if (list->name != "sparklineGroups") continue;
        for (const El* el : list->elements()) {
          if (el->name != "sparklineGroup") continue;
          std::optional<sp::SparklineGroup> g = group_of(*el, warnings);
          if (!g) continue;
          // A group the model refuses goes alone: the sheet's other groups
          // still load.
          if (auto ok = sp::check_group(*g); !ok) {
            warnings.push_back(warn::Note("xlsx.sparkline.dropped").with("error", ok.error().to_string()));
            continue;
          }
          groups.push_back(std::move(*g));
        }
      }
    }
  }
  if (groups.empty()) return warnings;
  if (auto stored = workbook.set_sparkline_groups(sheet, std::move(groups)); !stored)
    warnings.push_back(warn::Note("xlsx.sparkline.dropped").with("error", stored.error().to_string()));
  return warnings;
}

}  // namespace fmt_xlsx::sparkline
