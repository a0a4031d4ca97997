// Every chart part of the shared corpus through the whole-part reader and
// writer: read, write, read gives the same chart with no notes on our own
// output and the second write is byte for byte the first; charts kept as
// text (stock, radar, ...) are written back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "../corpus.h"
#include "chart/plot.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/package.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using Kind = cm::ChartKind;

bool has_picture(const std::optional<cm::ShapeFormat>& s) {
  return s && s->fill && std::holds_alternative<cm::AreaFill::Picture>(s->fill->value);
}

// What the first write of a chart read from another program's file cannot
// keep, by the format's own rules: units are written for value and date
// axes only (and only when positive), and a scatter chart's x axis is a
// value axis, never a date axis. A second read equals the first one with
// these applied; layouts and every other number come back exactly.
void drop_units(cm::Axis& a, bool value_axis) {
  const auto keep = [&](std::optional<double>& u) {
    if (u && (!value_axis || *u <= 0)) u.reset();
  };
  keep(a.major_unit);
  keep(a.minor_unit);
}

cm::Chart as_written(cm::Chart c) {
  // A scatter chart's category axis is a value axis.
  const bool scatter = std::holds_alternative<Kind::Scatter>(chart::plan_groups(c).front().kind.value);
  if (scatter) c.axes.cat.date.reset();
  drop_units(c.axes.cat, scatter || c.axes.cat.date);
  drop_units(c.axes.val, true);
  if (c.axes.second_val) drop_units(*c.axes.second_val, true);
  return c;
}

// Where two debug texts first differ, with some context.
std::string first_difference(const cm::Chart& a, const cm::Chart& b) {
  const std::string x = debug_text(a), y = debug_text(b);
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  const std::size_t from = i < 80 ? 0 : i - 80;
  return "first read: …" + x.substr(from, 240) + "\nsecond read: …" + y.substr(from, 240);
}

TEST(ChartPartCorpus, EveryChartPartReachesAFixpoint) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t parts = 0, kept = 0, supported = 0, with_series = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    if (!pkg) continue;
    chart::CacheBudget budget;
    for (const auto& [name, part] : pkg->parts()) {
      if (!corpus::is_chart_part(name.str())) continue;
      ++parts;
      const std::string where = path.filename().string() + name.str();
      const chart::ChartLinks links = chart::links_in(*pkg, name);
      auto first = chart::read_chart_part(part.data, name.str(), links, budget);
      ASSERT_TRUE(first.has_value()) << where << ": " << first.error().text();
      ASSERT_TRUE(first->chart.has_value()) << where;
      cm::Chart c1 = std::move(*first->chart);

      if (const auto* k = std::get_if<Kind::Unsupported>(&c1.kind.value)) {
        ++kept;
        EXPECT_EQ(chart::write_chart_full(c1, nullptr, {}), k->xml) << where;
        if (part.data.find("userShapes") == std::string::npos && part.data.find("externalData") == std::string::npos) {
          EXPECT_EQ(k->xml, part.data) << where;
        }
        continue;
      }
      ++supported;
      if (!c1.series.empty()) ++with_series;

      // Picture fills get their images from the part's relationships, and
      // keep them under the ids the writer is given.
      const auto from_package = [&](std::string_view id) -> std::optional<core_model::Media> {
        const fmt_ooxml::Relationship* rel = links.relationships ? links.relationships->get(id) : nullptr;
        if (!rel || !links.target) return std::nullopt;
        auto linked = links.target(*rel);
        if (!linked) return std::nullopt;
        return linked->part;
      };
      chart::resolve_picture_fills(c1.chart_area, c1.plot_area, first->pictures, from_package);
      std::vector<chart::PicturePair> pairs;
      std::map<std::string, core_model::Media, std::less<>> images;
      if (has_picture(c1.chart_area)) {
        pairs.emplace_back(false, "rIdArea");
        images["rIdArea"] = std::get<cm::AreaFill::Picture>(c1.chart_area->fill->value).media;
      }
      if (has_picture(c1.plot_area)) {
        pairs.emplace_back(true, "rIdPlot");
        images["rIdPlot"] = std::get<cm::AreaFill::Picture>(c1.plot_area->fill->value).media;
      }
      const auto from_written = [&](std::string_view id) -> std::optional<core_model::Media> {
        auto it = images.find(id);
        if (it == images.end()) return std::nullopt;
        return it->second;
      };

      const std::string w1 = chart::write_chart_full(c1, nullptr, pairs);
      auto second = chart::read_chart_part(w1, "/written.xml");
      ASSERT_TRUE(second && second->chart) << where;
      EXPECT_TRUE(second->notes.empty()) << where << ": " << (second->notes.empty() ? "" : second->notes.front());
      cm::Chart c2 = std::move(*second->chart);
      chart::resolve_picture_fills(c2.chart_area, c2.plot_area, second->pictures, from_written);
      const cm::Chart expected = as_written(c1);
      EXPECT_TRUE(c2 == expected) << where << "\n" << first_difference(expected, c2);
      const std::string w2 = chart::write_chart_full(c2, nullptr, pairs);
      EXPECT_EQ(w2, w1) << where;
      auto third = chart::read_chart_part(w2, "/written.xml");
      ASSERT_TRUE(third && third->chart) << where;
      chart::resolve_picture_fills(third->chart->chart_area, third->chart->plot_area, third->pictures, from_written);
      EXPECT_TRUE(*third->chart == c2) << where << "\n" << first_difference(c2, *third->chart);
    }
  }
  EXPECT_GT(parts, 400u);
  EXPECT_GT(kept, 0u);
  EXPECT_GT(with_series, 300u);
  RecordProperty("chart_parts", static_cast<int>(parts));
  RecordProperty("kept", static_cast<int>(kept));
  RecordProperty("supported", static_cast<int>(supported));
}

// The stock and radar charts of the corpus are kept as text and come back
// unchanged.
TEST(ChartPartCorpus, StockAndRadarPartsWrittenBackByteForByte) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t checked = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string file = path.filename().string();
    if (!file.starts_with("chart_stock") && !file.starts_with("chart_radar")) continue;
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    ASSERT_TRUE(pkg.has_value()) << file;
    for (const auto& [name, part] : pkg->parts()) {
      if (!corpus::is_chart_part(name.str())) continue;
      chart::CacheBudget budget;
      auto r = chart::read_chart_part(part.data, name.str(), chart::links_in(*pkg, name), budget);
      ASSERT_TRUE(r && r->chart) << file;
      const auto* k = std::get_if<Kind::Unsupported>(&r->chart->kind.value);
      ASSERT_NE(k, nullptr) << file;
      EXPECT_TRUE(k->kind == "stockChart" || k->kind == "radarChart") << file << ": " << k->kind;
      EXPECT_EQ(chart::write_chart_full(*r->chart, nullptr, {}), part.data) << file;
      ++checked;
    }
  }
  EXPECT_GE(checked, 5u);
}

}  // namespace
