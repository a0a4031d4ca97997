// How data-label settings combine for one point: a table of cases (which
// labels govern, the first point label, deleted points, no show flag, text
// order, formats, default positions by plot), the text join, and the indexed
// per-series path compared with the plain scan on random labels.
#include "core_model/chart/label_look.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace core_model::chart {
namespace {

// A look in one line: "none", or its parts, position and formats, plus the
// text format's font, the layout's x and the two flags when set.
std::string describe(const PointLabelLook& look) {
  // A hidden look that still holds text parts gets its own wording, so a row expecting plain
  // "none" also checks that the part count is zero.
  if (!look.shown) return look.part_count == 0 ? "none" : "none (with parts)";
  // Indexed by the numeric value of LabelPart, so the order here must match the enum. A part
  // inserted in its middle would shift the names after it.
  static constexpr const char* kParts[] = {"range", "series", "category", "value", "percent"};
  std::string out;
  // The parts are printed in the order text_parts() yields them, so the expected strings pin that
  // order as well as the set of parts.
  for (LabelPart p : look.text_parts()) out += std::string(out.empty() ? "" : "+") + kParts[static_cast<int>(p)];
  out += " @" + std::string(label_position::name(look.position));
  out += " fmt=" + std::string(look.value_format);
  // The percent format appears only when it differs from "0%". An expected string without "pct="
  // therefore asserts that default.
  if (look.percent_format != "0%") out += " pct=" + std::string(look.percent_format);
  if (look.text_format) out += " font=" + look.text_format->font.value_or("?");
  // std::to_string prints six decimals, so 0.25 becomes "0.250000" and the first four characters
  // give "0.25".
  if (look.layout) out += " x=" + std::to_string(look.layout->x).substr(0, 4);
  if (look.leader_lines) out += " leader";
  if (look.legend_key) out += " key";
  return out;
}

DataLabels showing_value() {
  DataLabels d;
  d.show_value = true;
  return d;
}

// No show flag is set, so a caller must turn one on before this label shows anything.
PointLabel point(std::uint32_t idx) {
  PointLabel p;
  p.idx = idx;
  return p;
}

TextFormat font(std::string name) {
  TextFormat f;
  f.font = std::move(name);
  return f;
}

// An empty optional for series or chart means that level has no labels at all, which is a
// different case from a DataLabels with nothing switched on. The format is only a view, so it must
// refer to text that outlives the table, as the string literals below do.
struct Case {
  const char* desc;
  std::optional<DataLabels> series;
  std::optional<DataLabels> chart;
  std::uint32_t idx;
  LabelPlot plot;
  std::optional<std::string_view> series_format;
  const char* expected;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  // The labels are taken by value. A block can pass d, change it and pass it again without
  // altering the rows already added.
  auto add = [&](const char* desc, std::optional<DataLabels> series, std::optional<DataLabels> chart,
                 std::uint32_t idx, LabelPlot plot, std::optional<std::string_view> format, const char* expected) {
    out.push_back({desc, std::move(series), std::move(chart), idx, plot, format, expected});
  };
  add("no labels anywhere", std::nullopt, std::nullopt, 0, LabelPlot::Bar, std::nullopt, "none");
  add("the chart's labels serve a series without its own", std::nullopt, showing_value(), 0, LabelPlot::Bar,
      std::nullopt, "value @outsideEnd fmt=General");
  add("a series' own labels replace the chart's, even showing nothing", DataLabels{}, showing_value(), 0,
      LabelPlot::Bar, std::nullopt, "none");
  // The lambda is called on the spot to build labels with only the legend key and leader lines on.
  // Neither counts as a text part, so the look stays hidden.
  add("no show flag: no label, whatever the legend key", [] {
    DataLabels d;
    d.show_legend_key = true;
    d.leader_lines = true;
    return d;
  }(), std::nullopt, 0, LabelPlot::Line, std::nullopt, "none");
  {
    DataLabels d;
    d.show_range = d.show_series = d.show_category = d.show_value = d.show_percent = true;
    d.show_legend_key = d.leader_lines = true;
    add("every part, in joining order", d, std::nullopt, 5, LabelPlot::Pie, "0.0", 
        "range+series+category+value+percent @bestFit fmt=0.0 leader key");
  }
  {
    DataLabels d = showing_value();
    // Both entries carry index 2 but show different parts, so the result tells which one was used:
    // "category" for the first, "value" had it been the second.
    d.points = {point(2), point(2)};
    d.points[0].show_category = true;
    d.points[1].show_value = true;
    add("the first point label of an index governs", d, std::nullopt, 2, LabelPlot::Bar, std::nullopt,
        "category @outsideEnd fmt=General");
    add("other points keep the series' settings", d, std::nullopt, 3, LabelPlot::Bar, std::nullopt,
        "value @outsideEnd fmt=General");
  }
  {
    DataLabels d = showing_value();
    d.points = {point(1)};
    d.points[0].deleted = true;
    // The show flag is on as well, so the row proves that deletion outranks it.
    d.points[0].show_value = true;
    add("a deleted point has no label", d, std::nullopt, 1, LabelPlot::Bar, std::nullopt, "none");
  }
  {
    DataLabels d = showing_value();
    d.show_percent = true;
    // The series shows value and percent, yet the bare entry for point 0 hides both. An entry's
    // flags stand in for the series' flags even when they are all off.
    d.points = {point(0)};
    add("a point label without show flags leaves its point bare", d, std::nullopt, 0, LabelPlot::Pie, std::nullopt,
        "none");
    // With one flag on, the same point reads "series" and not "series+value+percent", which a
    // merge of the two levels would give.
    d.points[0].show_series = true;
    add("a point label's flags are not merged with the series'", d, std::nullopt, 0, LabelPlot::Pie, std::nullopt,
        "series @bestFit fmt=General");
  }
  {
    // The series sets a position, a format, a font and both flags, so each row below shows which
    // level a setting came from. The "#,##0" passed in as the series' own format must lose to the
    // labels' "0.00".
    DataLabels d = showing_value();
    d.position = LabelPosition::InsideEnd;
    d.number_format = "0.00";
    d.text_format = font("Series font");
    d.leader_lines = true;
    d.show_legend_key = true;
    // Entry 0 sets only its show flag and inherits the rest, entry 1 overrides what it can, and
    // index 2, used in the last row, has no entry. Leader lines and the legend key come from the
    // series in all three rows.
    d.points = {point(0), point(1)};
    d.points[0].show_value = true;
    d.points[1].show_value = true;
    d.points[1].position = LabelPosition::Top;
    d.points[1].number_format = "0%";
    d.points[1].text_format = font("Point font");
    d.points[1].layout = ManualLayout{0.25, 0.5, std::nullopt, std::nullopt};
    add("a point label without its own settings takes the series'", d, std::nullopt, 0, LabelPlot::Bar, "#,##0",
        "value @insideEnd fmt=0.00 font=Series font leader key");
    add("a point label's own position, formats and layout win", d, std::nullopt, 1, LabelPlot::Bar, "#,##0",
        "value @top fmt=0% font=Point font x=0.25 leader key");
    add("without a point label there is no manual layout", d, std::nullopt, 2, LabelPlot::Bar, "#,##0",
        "value @insideEnd fmt=0.00 font=Series font leader key");
  }
  // This is the middle step of the format choice: the labels' number format first, then the
  // series' format, then "General".
  add("the series' format when the labels have none", showing_value(), std::nullopt, 0, LabelPlot::Bar, "#,##0",
      "value @outsideEnd fmt=#,##0");
  // Default positions by plot.
  const std::pair<LabelPlot, const char*> kDefaults[] = {
      {LabelPlot::Pie, "value @bestFit fmt=General"},        {LabelPlot::Doughnut, "value @bestFit fmt=General"},
      {LabelPlot::Bar, "value @outsideEnd fmt=General"},     {LabelPlot::StackedBar, "value @center fmt=General"},
      {LabelPlot::Area, "value @center fmt=General"},        {LabelPlot::Line, "value @right fmt=General"},
      {LabelPlot::Scatter, "value @right fmt=General"},
  };
  for (const auto& [plot, expected] : kDefaults)
    add("default position by plot", showing_value(), std::nullopt, 0, plot, std::nullopt, expected);
  return out;
}

TEST(PointLabelLook, CombinationTable) {
  for (const Case& c : cases()) {
    // A null pointer stands for a level without labels, while an empty DataLabels gives a valid
    // pointer. That difference decides whether the chart's labels take over.
    const DataLabels* series = c.series ? &*c.series : nullptr;
    const DataLabels* chart = c.chart ? &*c.chart : nullptr;
    EXPECT_EQ(describe(point_label_look(series, chart, c.idx, c.plot, c.series_format)), c.expected) << c.desc;
    // The same row goes through the indexed class, so a rule changed in one path but not in the
    // other fails here.
    const SeriesLabelLooks looks(series, chart, c.plot, c.series_format);
    EXPECT_EQ(describe(looks.at(c.idx)), c.expected) << c.desc << " (indexed)";
  }
}

TEST(PointLabelLook, JoinedText) {
  DataLabels d;
  d.show_range = d.show_series = d.show_category = d.show_value = d.show_percent = true;
  const PointLabelLook all = point_label_look(&d, nullptr, 0, LabelPlot::Bar, std::nullopt);
  // The texts are passed in joining order: range, series, category, value, percent. The comma
  // inside "1,200" is left as it is, so joined text can't be split back reliably.
  EXPECT_EQ(join_label_text(all, {"R", "Sales", "Q1", "1,200", "25%"}), "R, Sales, Q1, 1,200, 25%");
  // A part without a text (no range text for the point) is left out.
  EXPECT_EQ(join_label_text(all, {std::nullopt, "Sales", std::nullopt, "7", std::nullopt}), "Sales, 7");
  // An empty text still counts as a text and keeps its separator, hence the leading ", ". Only a
  // missing one is skipped.
  EXPECT_EQ(join_label_text(all, {"", "Sales", std::nullopt, std::nullopt, std::nullopt}), ", Sales");
  // Range, series and category are now off, so their texts are ignored although the call below
  // still supplies them.
  d.show_series = d.show_range = d.show_category = false;
  const PointLabelLook two = point_label_look(&d, nullptr, 0, LabelPlot::Bar, std::nullopt);
  EXPECT_EQ(join_label_text(two, {"R", "Sales", "Q1", "1,200", "25%"}), "1,200, 25%");
  EXPECT_EQ(join_label_text(PointLabelLook{}, {"R", "Sales", "Q1", "1,200", "25%"}), "");
}

// The indexed path gives what the plain scan gives, on random labels with
// repeated indexes.
TEST(PointLabelLook, IndexedPathMatchesScan) {
  // The fixed seed makes a failing round repeatable. The round and index printed on failure locate
  // it.
  std::mt19937 g(4087);
  for (int round = 0; round < 300; ++round) {
    DataLabels series;
    series.show_value = g() % 2;
    series.show_category = g() % 2;
    series.position = g() % 2 ? std::optional(LabelPosition::Left) : std::nullopt;
    // Up to 11 entries share 8 indexes, so nine or more must contain a repeat, and the index has
    // to keep the first as the scan does.
    for (std::size_t n = g() % 12; n > 0; --n) {
      PointLabel p = point(g() % 8);
      p.deleted = g() % 5 == 0;
      p.show_value = g() % 2;
      p.show_percent = g() % 2;
      p.show_range = g() % 2;
      if (g() % 2) p.position = static_cast<LabelPosition>(g() % 9);
      // The three short formats differ, so picking the wrong entry among repeats can show up in
      // the comparison.
      if (g() % 2) p.number_format = std::to_string(g() % 3);
      if (g() % 3 == 0) p.layout = ManualLayout{0.5, 0.5, std::nullopt, std::nullopt};
      series.points.push_back(p);
    }
    const DataLabels chart = showing_value();
    // In about one round in four the series has no labels of its own and both paths must fall back
    // to the chart's.
    const bool own = g() % 4 != 0;
    const auto plot = static_cast<LabelPlot>(g() % 7);
    const SeriesLabelLooks looks(own ? &series : nullptr, &chart, plot, "0.0");
    // Entries use indexes 0 to 7, so 8 and 9 have no point label and test the path back to the
    // series' settings.
    for (std::uint32_t idx = 0; idx < 10; ++idx)
      EXPECT_EQ(looks.at(idx), point_label_look(own ? &series : nullptr, &chart, idx, plot, "0.0"))
          << round << " " << idx;
  }
}

}  // namespace
}  // namespace core_model::chart
