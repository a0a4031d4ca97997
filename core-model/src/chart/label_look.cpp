// How the data-label settings of a series combine for one point.
#include "core_model/chart/label_look.h"

#include <algorithm>
#include <functional>

namespace core_model::chart {
namespace {

// Decides what a point's data label shows and how, then joins the texts for it. A series' own
// settings replace the chart's as a whole, and within them the first entry for the point's index
// governs. point_label_look scans for that entry on each call, while SeriesLabelLooks sorts the
// entries once so that many points can be looked up; both end in combine and give the same look.
// join_label_text then puts the present texts together.
const DataLabels* labels_for_series(const DataLabels* series_labels, const DataLabels* chart_labels) noexcept {
  return series_labels ? series_labels : chart_labels;
}

struct Flags {
  bool range, series, category, value, percent;
};

// The look of a point under `labels`, governed by `point` when there is one.
PointLabelLook combine(const DataLabels& labels, const PointLabel* point, LabelPlot plot,
                       std::optional<std::string_view> series_format) noexcept {
  PointLabelLook look;
  // A deleted point returns before shown is set, whatever the settings around it say.
  if (point && point->deleted) return look;
  // The point's flags replace those of the labels as a set and are not merged: a point with only
  // show_value set drops a category that the labels show.
  const Flags flags = point ? Flags{point->show_range, point->show_series, point->show_category, point->show_value,
                                    point->show_percent}
                            : Flags{labels.show_range, labels.show_series, labels.show_category, labels.show_value,
                                    labels.show_percent};
  const std::pair<bool, LabelPart> in_order[] = {{flags.range, LabelPart::Range},
                                                 {flags.series, LabelPart::Series},
                                                 {flags.category, LabelPart::Category},
                                                 {flags.value, LabelPart::Value},
                                                 {flags.percent, LabelPart::Percent}};
  for (const auto& [set, part] : in_order)
    if (set) look.parts[look.part_count++] = part;
  if (look.part_count == 0) return look;
  look.shown = true;

  const std::optional<LabelPosition>& own_position = point ? point->position : labels.position;
  // The point's position comes first, then the labels' position, then the plot's default.
  look.position = own_position ? *own_position : labels.position ? *labels.position : default_label_position(plot);
  const std::optional<std::string>* format = point && point->number_format ? &point->number_format
                                                                           : &labels.number_format;
  // The number format descends the same way, with the series' format as the last resort; if that
  // is missing too, value_format keeps its initial value.
  if (*format)
    look.value_format = **format;
  else if (series_format)
    look.value_format = *series_format;
  // The look takes addresses inside the point and the labels, so both must outlive it and stay in
  // place.
  if (point && point->text_format)
    look.text_format = &*point->text_format;
  else if (labels.text_format)
    look.text_format = &*labels.text_format;
  if (point && point->layout) look.layout = &*point->layout;
  look.leader_lines = labels.leader_lines;
  look.legend_key = labels.show_legend_key;
  return look;
}

}  // namespace

LabelPosition default_label_position(LabelPlot plot) noexcept {
  switch (plot) {
    case LabelPlot::Pie:
    case LabelPlot::Doughnut:
      return LabelPosition::BestFit;
    case LabelPlot::StackedBar:
    case LabelPlot::Area:
      return LabelPosition::Center;
    case LabelPlot::Bar:
      return LabelPosition::OutsideEnd;
    case LabelPlot::Line:
    case LabelPlot::Scatter:
      return LabelPosition::Right;
  }
  return LabelPosition::Right;
}

PointLabelLook point_label_look(const DataLabels* series_labels, const DataLabels* chart_labels, std::uint32_t idx,
                                LabelPlot plot, std::optional<std::string_view> series_format) noexcept {
  const DataLabels* labels = labels_for_series(series_labels, chart_labels);
  if (!labels) return {};
  const PointLabel* governing = nullptr;
  for (const PointLabel& p : labels->points) {
    if (p.idx == idx) {
      governing = &p;
      break;
    }
  }
  return combine(*labels, governing, plot, series_format);
}

SeriesLabelLooks::SeriesLabelLooks(const DataLabels* series_labels, const DataLabels* chart_labels, LabelPlot plot,
                                   std::optional<std::string_view> series_format)
    : labels_(labels_for_series(series_labels, chart_labels)), plot_(plot), series_format_(series_format) {
  if (!labels_) return;
  first_.reserve(labels_->points.size());
  // These are pointers into the points list, so the labels must outlive this object and the list
  // must not grow or move meanwhile.
  for (const PointLabel& p : labels_->points) first_.emplace_back(p.idx, &p);
  // Entries of one index sort by their place in the list (pointers into one
  // vector), so the first of them, the one that governs, is kept.
  std::sort(first_.begin(), first_.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : std::less<const PointLabel*>()(a.second, b.second);
  });
  // Entries with indexes 3, 1, 3 sort to 1, 3, 3; the second 3 goes, leaving the one that came
  // earlier in the list.
  first_.erase(std::unique(first_.begin(), first_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               first_.end());
}

PointLabelLook SeriesLabelLooks::at(std::uint32_t idx) const noexcept {
  if (!labels_) return {};
  // The binary search relies on the order built in the constructor; an index that is not found
  // gives a null point and so the labels' own settings.
  auto it = std::lower_bound(first_.begin(), first_.end(), idx,
                             [](const auto& entry, std::uint32_t i) { return entry.first < i; });
  const PointLabel* governing = it != first_.end() && it->first == idx ? it->second : nullptr;
  return combine(*labels_, governing, plot_, series_format_);
}

std::string join_label_text(const PointLabelLook& look, const LabelTexts& texts) {
  std::string out;
  if (!look.shown) return out;
  bool first = true;
  for (LabelPart part : look.text_parts()) {
    const std::optional<std::string_view>* text = nullptr;
    switch (part) {
      case LabelPart::Range:
        text = &texts.range;
        break;
      case LabelPart::Series:
        text = &texts.series;
        break;
      case LabelPart::Category:
        text = &texts.category;
        break;
      case LabelPart::Value:
        text = &texts.value;
        break;
      case LabelPart::Percent:
        text = &texts.percent;
        break;
    }
    // A missing text is passed over without a separator: category East, no value and percent 40%
    // give "East, 40%".
    if (!text || !*text) continue;
    // A flag and not out.empty(), because an empty text that is present still counts and is
    // followed by a separator.
    if (!first) out += ", ";
    first = false;
    out += **text;
  }
  return out;
}

}  // namespace core_model::chart
