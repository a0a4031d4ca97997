// openpyxl as a reader of the chart parts we write: a horizontal stacked bar
// chart with shared categories, a combo chart on two axis pairs, a scatter
// chart, a scatter on the secondary pair of a column chart, a pie and an empty area chart, each read back by openpyxl, which
// must see the plot groups, groupings, series references and axis ids the
// model asks for; and every chart part of the corpus written back, which
// openpyxl must read as it reads the original.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../corpus.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/package.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
namespace fs = std::filesystem;
using Kind = cm::ChartKind;
using Facts = std::map<std::string, std::string>;

cm::Series series(std::string values, std::optional<std::string> cats = std::nullopt,
                  std::optional<Kind> kind = std::nullopt, cm::AxisGroup axis = cm::AxisGroup::Primary) {
  cm::Series s;
  s.values = cm::DataRef::ref(std::move(values));
  if (cats) s.categories = cm::DataRef::ref(std::move(*cats));
  s.kind = std::move(kind);
  s.axis = axis;
  return s;
}

struct Case {
  std::string name;
  cm::Chart chart;
  Facts facts;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  {
    cm::Chart c;
    c.kind = Kind{Kind::Bar{cm::BarDirection::Bar, cm::Grouping::Stacked}};
    c.categories = cm::DataRef::ref("Sheet1!$A$1:$A$3");
    c.series = {series("Sheet1!$B$1:$B$3"), series("Sheet1!$C$1:$C$3")};
    c.legend = cm::Legend{cm::LegendPosition::Bottom, false};
    out.push_back({"bar_shared", c,
                   {{"g0.type", "barChart"},
                    {"g0.grouping", "stacked"},
                    {"g0.barDir", "bar"},
                    {"g0.axIds", "500000001,500000002"},
                    {"g0.ser0.val", "Sheet1!$B$1:$B$3"},
                    {"g0.ser0.cat", "Sheet1!$A$1:$A$3"},
                    {"g0.ser1.val", "Sheet1!$C$1:$C$3"},
                    {"g0.ser1.cat", "Sheet1!$A$1:$A$3"},
                    {"axes", "500000001>500000002,500000002>500000001"},
                    {"autoTitleDeleted", "1"},
                    {"legend", "b"}}});
  }
  {
    cm::Chart c;
    c.kind = Kind{Kind::Combo{}};
    c.title = cm::ChartTitle{};
    c.categories = cm::DataRef::ref("Sheet1!$A$2:$A$9");
    c.series = {series("Sheet1!$B$2:$B$9", std::nullopt, Kind::clustered_columns()),
                series("Sheet1!$C$2:$C$9", std::nullopt, Kind{Kind::Line{cm::Grouping::Stacked, false}},
                       cm::AxisGroup::Secondary),
                series("Sheet1!$D$2:$D$9")};
    out.push_back({"combo", c,
                   {{"g0.type", "barChart"},
                    {"g0.grouping", "clustered"},
                    {"g0.barDir", "col"},
                    {"g0.axIds", "500000001,500000002"},
                    {"g0.ser0.val", "Sheet1!$B$2:$B$9"},
                    {"g0.ser0.cat", "Sheet1!$A$2:$A$9"},
                    {"g0.ser1.val", "Sheet1!$D$2:$D$9"},
                    {"g0.ser1.cat", "Sheet1!$A$2:$A$9"},
                    {"g1.type", "lineChart"},
                    {"g1.grouping", "stacked"},
                    {"g1.axIds", "500000003,500000004"},
                    {"g1.ser0.val", "Sheet1!$C$2:$C$9"},
                    {"g1.ser0.cat", "Sheet1!$A$2:$A$9"},
                    {"axes", "500000001>500000002,500000002>500000001,500000003>500000004,500000004>500000003"},
                    {"autoTitleDeleted", "0"},
                    {"legend", "-"}}});
  }
  {
    cm::Chart c;
    c.kind = Kind{Kind::Scatter{cm::ScatterStyle::Marker}};
    c.series = {series("'My data'!$B$1:$B$5", "'My data'!$A$1:$A$5"), series("'My data'!$C$1:$C$5")};
    out.push_back({"scatter", c,
                   {{"g0.type", "scatterChart"},
                    {"g0.scatterStyle", "lineMarker"},
                    {"g0.axIds", "500000001,500000002"},
                    {"g0.ser0.val", "'My data'!$B$1:$B$5"},
                    {"g0.ser0.cat", "'My data'!$A$1:$A$5"},
                    {"g0.ser1.val", "'My data'!$C$1:$C$5"},
                    {"g0.ser1.cat", "-"},
                    {"axes", "500000001>500000002,500000002>500000001"},
                    {"autoTitleDeleted", "1"},
                    {"legend", "-"}}});
  }
  {
    // A scatter on the secondary pair of a column chart: its hidden x axis
    // is a value axis, as openpyxl (and the scatter) needs it.
    cm::Chart c;
    c.kind = Kind{Kind::Combo{}};
    c.categories = cm::DataRef::ref("Sheet1!$A$1:$A$5");
    c.series = {series("Sheet1!$B$1:$B$5", std::nullopt, Kind::clustered_columns()),
                series("Sheet1!$C$1:$C$5", "Sheet1!$A$1:$A$5", Kind{Kind::Scatter{cm::ScatterStyle::Marker}},
                       cm::AxisGroup::Secondary)};
    out.push_back({"combo_scatter_secondary", c,
                   {{"g0.type", "barChart"},
                    {"g0.grouping", "clustered"},
                    {"g0.barDir", "col"},
                    {"g0.axIds", "500000001,500000002"},
                    {"g0.ser0.val", "Sheet1!$B$1:$B$5"},
                    {"g0.ser0.cat", "Sheet1!$A$1:$A$5"},
                    {"g1.type", "scatterChart"},
                    {"g1.scatterStyle", "lineMarker"},
                    {"g1.axIds", "500000003,500000004"},
                    {"g1.ser0.val", "Sheet1!$C$1:$C$5"},
                    {"g1.ser0.cat", "Sheet1!$A$1:$A$5"},
                    {"axes", "500000001>500000002,500000002>500000001,500000003>500000004,500000004>500000003"},
                    {"autoTitleDeleted", "1"},
                    {"legend", "-"}}});
  }
  {
    cm::Chart c;
    c.kind = Kind{Kind::Pie{}};
    c.series = {series("Sheet1!$B$1:$B$4", "Sheet1!$A$1:$A$4")};
    c.series[0].axis = cm::AxisGroup::Secondary;
    out.push_back({"pie", c,
                   {{"g0.type", "pieChart"},
                    {"g0.axIds", "-"},
                    {"g0.ser0.val", "Sheet1!$B$1:$B$4"},
                    {"g0.ser0.cat", "Sheet1!$A$1:$A$4"},
                    {"axes", "-"},
                    {"autoTitleDeleted", "1"},
                    {"legend", "-"}}});
  }
  {
    cm::Chart c;
    c.kind = Kind{Kind::Area{cm::Grouping::PercentStacked}};
    out.push_back({"empty_area", c,
                   {{"g0.type", "areaChart"},
                    {"g0.grouping", "percentStacked"},
                    // openpyxl's area chart drops the group's axis ids as it
                    // reads; the axes below still carry them.
                    {"g0.axIds", "-"},
                    {"axes", "500000001>500000002,500000002>500000001"},
                    {"autoTitleDeleted", "1"},
                    {"legend", "-"}}});
  }
  return out;
}

// Three cells for every reference, so the parts carry caches as saved.
class ThreeCells final : public chart::ChartData {
 public:
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    chart::RefData d;
    const bool text = formula.find("$A$") != std::string_view::npos;
    for (int i = 1; i <= 3; ++i) {
      const std::string t = std::to_string(i);
      d.values.emplace_back(text ? cm::ChartValue::text("c" + t) : cm::ChartValue::number(i), text ? "c" + t : t);
    }
    return d;
  }
};

fs::path peer_script(std::string_view name) {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const fs::path rel = fs::path("peers") / name;
  return src ? fs::path(src) / "fmt-ooxml/tests/chart" / rel : fs::path(__FILE__).parent_path() / rel;
}

fs::path fresh_dir(std::string_view what) {
  const fs::path dir = fs::temp_directory_path() / ("molvane_chart_part_" + std::string(what) + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The script's output and exit status over `dir`, which is removed after.
std::pair<int, std::string> run_peer(const fs::path& script, const fs::path& dir) {
  const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + dir.string() + "' 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = ::pclose(pipe);
  fs::remove_all(dir);
  return {status, out};
}

TEST(ChartPartOpenpyxlPeer, OpenpyxlReadsOurParts) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path dir = fresh_dir("peer");
  const std::vector<Case> all = cases();
  const ThreeCells cells;
  for (const Case& k : all) {
    std::ofstream(dir / (k.name + ".xml"), std::ios::binary) << chart::write_chart_full(k.chart, &cells, {});
  }
  const auto [status, out] = run_peer(peer_script("openpyxl_read_parts.py"), dir);
  ASSERT_EQ(status, 0) << out;

  std::map<std::string, Facts> seen;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // "file key value", the value running to the end of the line.
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) continue;
    seen[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  for (const Case& k : all) EXPECT_EQ(seen[k.name], k.facts) << k.name << "\n" << out;
}

// Every chart part of the corpus as we write it back reads in openpyxl
// wherever the original does, with the same plot groups, series references,
// axis kinds and crossings and legend. openpyxl is strict about the kinds of
// axes a group names and about the order of the axes' children.
TEST(ChartPartOpenpyxlPeer, CorpusPartsReadAsTheOriginals) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const fs::path dir = fresh_dir("corpus_peer");
  std::size_t parts = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    if (!pkg) continue;
    chart::CacheBudget budget;
    for (const auto& [name, part] : pkg->parts()) {
      const std::string& n = name.str();
      if (!corpus::is_chart_part(n)) continue;
      auto read = chart::read_chart_part(part.data, n, chart::links_in(*pkg, name), budget);
      ASSERT_TRUE(read && read->chart) << path << n;
      std::string stem = path.stem().string() + n;
      std::replace(stem.begin(), stem.end(), '/', '_');
      std::ofstream(dir / (stem + ".orig.xml"), std::ios::binary) << part.data;
      std::ofstream(dir / (stem + ".ours.xml"), std::ios::binary) << chart::write_chart_full(*read->chart, nullptr, {});
      ++parts;
    }
  }
  ASSERT_GT(parts, 400u);
  const auto [status, out] = run_peer(peer_script("openpyxl_read_corpus_parts.py"), dir);
  ASSERT_EQ(status, 0) << out;
  std::size_t ok = 0, skipped = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("OK ")) {
      ++ok;
    } else if (line.starts_with("SKIP ")) {
      ++skipped;
    } else {
      ADD_FAILURE() << line;
    }
  }
  EXPECT_EQ(ok + skipped, parts) << out;
  // Only originals openpyxl refuses itself are passed over.
  EXPECT_LT(skipped, 5u) << out;
}

}  // namespace
