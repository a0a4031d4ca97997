// The chart-part pieces over every chart part of the shared corpus: each
// plot group's series, every axis and title read without a crash, and
// reading what was written is stable (the second write gives the same
// bytes and the same records as the first).
#include <gtest/gtest.h>

#include "../corpus.h"
#include "chart/axis.h"
#include "chart/series.h"
#include "chart/text.h"
#include "fmt_ooxml/package.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
namespace xml = fmt_ooxml::xml;
using Kind = cm::ChartKind;

// The element name alone picks the kind, so a barChart gives clustered columns whatever direction
// or grouping it states. Any other name gives nullopt, and the test then skips that group's
// series.
std::optional<Kind> kind_of(const xml::El& group) {
  const std::string& n = group.name;
  if (n == "barChart") return Kind::clustered_columns();
  // A missing marker child counts as markers on, because only the value "0" compares equal and
  // turns them off.
  if (n == "lineChart") return Kind{Kind::Line{cm::Grouping::Standard, !(chart::child_val(group, "marker") == "0")}};
  if (n == "areaChart") return Kind{Kind::Area{}};
  if (n == "pieChart") return Kind{Kind::Pie{}};
  if (n == "doughnutChart") return Kind{Kind::Doughnut{}};
  if (n == "scatterChart") return Kind{Kind::Scatter{cm::ScatterStyle::LineMarker}};
  return std::nullopt;
}

// The writers emit bare elements, perhaps several side by side or none, so they are wrapped in one
// r root to make them parseable. A parse failure is recorded and an empty r comes back, letting
// the caller go on.
xml::El reparse(std::string written) {
  // The r must open after the first line, where the XML declaration stands. With no newline, npos
  // + 1 wraps to 0 and it goes to the front.
  written.insert(written.find('\n') + 1, "<r>");
  written += "</r>";
  auto root = xml::parse(written, "/written.xml");
  EXPECT_TRUE(root.has_value());
  return root ? std::move(*root) : xml::El("r");
}

struct Round {
  std::vector<cm::Series> series;
  std::string xml;
};

// The identity list in idx puts each series into the one group written, in its own order.
Round write_and_read(const std::vector<cm::Series>& series, const Kind& kind) {
  std::vector<std::size_t> idx(series.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  xml::XmlOut out;
  chart::write_series(out, series, std::nullopt, chart::SeriesGroup{kind, idx}, nullptr);
  Round r;
  r.xml = std::move(out).finish();
  const xml::El root = reparse(r.xml);
  chart::ReaderNotes notes;
  for (const xml::El* ser : root.elements()) r.series.push_back(chart::read_series(*ser, kind, notes));
  // Our own output has to read without a note; notes from the workbook's own parts are not
  // checked.
  EXPECT_TRUE(notes.texts().empty());
  return r;
}

TEST(ChartPartsCorpus, EveryChartPartReadsAndRereadsStably) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t parts = 0, series = 0, axes = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    // Packages and parts that do not open or parse are passed over, so the counts at the end keep
    // a run that skipped nearly everything from passing.
    if (!pkg) continue;
    for (const auto& [name, part] : pkg->parts()) {
      if (!name.str().starts_with("/xl/charts/chart")) continue;
      auto root = xml::parse(part.data, name.str());
      if (!root) continue;
      ++parts;
      const xml::El* plot = root->find("plotArea");
      if (!plot) continue;
      chart::ReaderNotes notes;
      for (const xml::El* e : plot->elements()) {
        if (e->name == "catAx" || e->name == "valAx" || e->name == "dateAx") {
          const cm::Axis a = chart::read_axis(*e, notes);
          xml::XmlOut out;
          // Both writes use the same fixed spec, even for a catAx or dateAx, so a difference can
          // only come from the axis record.
          chart::write_axis(out, a, chart::AxisSpec{"c:valAx", "1", "2", "l", std::nullopt, true}, nullptr);
          const xml::El back = reparse(std::move(out).finish());
          chart::ReaderNotes again;
          const cm::Axis b = chart::read_axis(*back.elements().at(0), again);
          xml::XmlOut out2;
          chart::write_axis(out2, b, chart::AxisSpec{"c:valAx", "1", "2", "l", std::nullopt, true}, nullptr);
          const xml::El back2 = reparse(std::move(out2).finish());
          // The comparison starts at b, not a: the first write may normalise what the workbook
          // held, but after that nothing may change.
          EXPECT_EQ(chart::read_axis(*back2.elements().at(0), again), b) << path << " " << name.str();
          ++axes;
          continue;
        }
        auto kind = kind_of(*e);
        if (!kind) continue;
        std::vector<cm::Series> read;
        for (const xml::El* ser : e->elements()) {
          if (ser->name == "ser") read.push_back(chart::read_series(*ser, *kind, notes));
        }
        series += read.size();
        const Round first = write_and_read(read, *kind);
        const Round second = write_and_read(first.series, *kind);
        // As with the axes, the first rewrite is the baseline; the series as read from the
        // workbook are not compared.
        EXPECT_EQ(second.series, first.series) << path << " " << name.str();
        EXPECT_EQ(second.xml, first.xml) << path << " " << name.str();
      }
      if (const xml::El* title = root->find("title")) (void)chart::read_title(*title, notes);
    }
  }
  EXPECT_GT(parts, 50u);
  EXPECT_GT(series, 50u);
  EXPECT_GT(axes, 50u);
}

}  // namespace
