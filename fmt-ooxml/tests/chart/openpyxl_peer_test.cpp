// openpyxl as a producer of chart parts: its charts' series, layouts and
// axes go through our readers, and what they read must agree with the
// attributes openpyxl holds for the same elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "chart/axis.h"
#include "chart/series.h"
#include "chart/text.h"
#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
namespace fs = std::filesystem;
namespace xml = fmt_ooxml::xml;

std::string b(bool v) { return v ? "1" : "0"; }

// The variant's index picks the name, so the list must keep the order of the alternatives in
// TrendlineKind and grow with them.
std::string trendline_type(const cm::TrendlineKind& k) {
  static const char* kNames[] = {"linear", "exp", "log", "power", "poly", "movingAvg"};
  return kNames[k.value.index()];
}

// As with the trendline names, the order here has to match the alternatives of ErrorAmount.
std::string amount_type(const cm::ErrorAmount& a) {
  static const char* kNames[] = {"fixedVal", "percentage", "stdDev", "stdErr", "cust"};
  return kNames[a.value.index()];
}

std::optional<double> amount_value(const cm::ErrorAmount& a) {
  return std::visit(
      [](const auto& x) -> std::optional<double> {
        // Decided at compile time for each alternative: one with a value member yields its number,
        // the others nothing, so no "val" fact is made for them.
        if constexpr (requires { x.value; }) {
          return x.value;
        } else {
          return std::nullopt;
        }
      },
      a.value);
}

// Our facts about one chart part, named as the peer script names them.
std::map<std::string, std::string> our_facts(const xml::El& space) {
  // Keys are "serN." plus an attribute, "y." plus an axis attribute, or "layout." plus a part of
  // the rectangle. A setting the reader left unset gets no key, and the test then fails if the
  // peer printed one. Without a plot area the map stays empty.
  std::map<std::string, std::string> f;
  const xml::El* plot = space.find("plotArea");
  if (!plot) return f;
  const auto num = [](double d) { return chart::number_text(d); };
  for (const xml::El* group : plot->elements()) {
    const bool scatter = group->name == "scatterChart";
    if (group->name != "barChart" && !scatter) continue;
    // The series reader needs the group's kind, because scatter series keep their data under other
    // element names than bar series.
    const cm::ChartKind kind = scatter ? cm::ChartKind{cm::ChartKind::Scatter{}} : cm::ChartKind::clustered_columns();
    chart::ReaderNotes notes;
    // Counts the ser elements in file order within the group; c:idx plays no part in the key.
    int k = 0;
    std::vector<std::string> ids;
    for (const xml::El* e : group->elements()) {
      // Axis ids are kept in file order, as the position tells the axes apart further down.
      if (e->name == "axId" && e->val()) ids.emplace_back(*e->val());
      if (e->name != "ser") continue;
      const cm::Series s = chart::read_series(*e, kind, notes);
      const std::string p = "ser" + std::to_string(k++) + ".";
      if (s.data_labels) {
        if (s.data_labels->position) f[p + "dLblPos"] = cm::label_position::ooxml_name(*s.data_labels->position);
        f[p + "showVal"] = b(s.data_labels->show_value);
      }
      if (s.line) {
        if (s.line->width) f[p + "w"] = std::to_string(*s.line->width);
        if (s.line->dash) f[p + "prstDash"] = cm::line_dash::name(*s.line->dash);
      }
      if (s.trendline) {
        f[p + "trendlineType"] = trendline_type(s.trendline->kind);
        // The order exists only for polynomials and the period only for moving averages, so each
        // key appears only with its own kind.
        if (auto* poly = std::get_if<cm::TrendlineKind::Polynomial>(&s.trendline->kind.value)) f[p + "order"] = std::to_string(poly->order);
        if (auto* avg = std::get_if<cm::TrendlineKind::MovingAverage>(&s.trendline->kind.value)) f[p + "period"] = std::to_string(avg->period);
        f[p + "dispEq"] = b(s.trendline->display_equation);
        f[p + "dispRSqr"] = b(s.trendline->display_r_squared);
      }
      if (!s.error_bars.empty()) {
        // Only the first error bars of a series are compared.
        const cm::ErrorBars& e0 = s.error_bars[0];
        f[p + "errDir"] = e0.direction == cm::ErrorBarDirection::X ? "x" : "y";
        f[p + "errBarType"] = cm::error_bar_type::kNames[static_cast<std::size_t>(e0.bar_type)];
        f[p + "errValType"] = amount_type(e0.amount);
        f[p + "noEndCap"] = b(e0.no_end_cap);
        if (auto v = amount_value(e0.amount)) f[p + "val"] = num(*v);
      }
    }
    // The streamed part runs only when the check fails, that is when the set has an entry, so
    // begin() is not dereferenced on an empty set.
    EXPECT_TRUE(notes.texts().empty()) << *notes.texts().begin();
    // The value axis is the group's second axis.
    for (const xml::El* ax : plot->elements()) {
      // In a scatter chart both axes are valAx, so the name alone can't pick the right one. The
      // size test must come before ids[1] is read.
      if (ax->name != "valAx" || ids.size() < 2 || chart::child_val(*ax, "axId") != ids[1]) continue;
      chart::ReaderNotes axis_notes;
      const cm::Axis a = chart::read_axis(*ax, axis_notes);
      if (a.min) f["y.min"] = num(*a.min);
      if (a.max) f["y.max"] = num(*a.max);
      if (a.major_unit) f["y.majorUnit"] = num(*a.major_unit);
    }
  }
  if (const xml::El* layout = plot->child("layout")) {
    // Only x, y and the width become facts. A layout the reader gives no result for adds no keys.
    if (auto l = chart::read_layout(*layout)) {
      f["layout.x"] = num(l->x);
      f["layout.y"] = num(l->y);
      if (l->w) f["layout.w"] = num(*l->w);
    }
  }
  return f;
}

// The peer's value in our vocabulary: numbers in our number text, an absent
// direction as y (what the file's absence reads as).
std::string normalized(const std::string& key, const std::string& value) {
  // Other keys keep "None" as it is, so an attribute openpyxl lacks but prints shows up as a
  // mismatch.
  if (value == "None" && key.ends_with("errDir")) return "y";
  // Both sides pass through number_text, so "2.0" and "2" compare equal. Words such as "outEnd"
  // don't parse and go through unchanged.
  if (auto d = chart::parse_number(value)) return chart::number_text(*d);
  return value;
}

TEST(ChartOpenpyxlPeer, ElementsAgreeWithOpenpyxl) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // The environment variable wins over the path compiled in through __FILE__, which only works
  // while the sources are still where they were built.
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const fs::path script = src ? fs::path(src) / "fmt-ooxml/tests/chart/peers/openpyxl_chart_parts.py"
                              : fs::path(__FILE__).parent_path() / "peers/openpyxl_chart_parts.py";
  // The process id keeps test runs that go on side by side out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("molvane_chart_peer_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The single quotes keep a path with spaces together as one argument.
  const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + dir.string() + "'";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string out;
  // The output is read to its end before pclose; closing the pipe earlier could stop the script
  // while it still writes. The exit status is known only after that, and the output is shown if it
  // isn't 0.
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ASSERT_EQ(::pclose(pipe), 0) << out;

  std::map<std::string, std::map<std::string, std::string>> ours, theirs;
  std::istringstream lines(out);
  std::string file, key, value;
  int checked = 0;
  // Each record is three words parted by white space, so no file name, key or value may contain a
  // blank.
  while (lines >> file >> key >> value) {
    // The records of one file share one parse: the part is read at its first record and the facts
    // are kept.
    if (!ours.contains(file)) {
      std::ifstream in(dir / (file + ".xml"), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto root = xml::parse(bytes, file);
      ASSERT_TRUE(root.has_value()) << file;
      ours[file] = our_facts(*root);
    }
    const auto& facts = ours[file];
    // Stored before the comparison because the width check looks back at earlier records: the
    // script has to print layout.x and layout.wMode before layout.w.
    theirs[file][key] = value;
    // The mode only steers the width check; our facts have no such key, and it isn't counted.
    if (key == "layout.wMode") continue;
    // A width in factor mode (openpyxl writes no mode for it) is a share from
    // the left edge: our reader holds its right edge, x + w.
    const bool factor_width = key == "layout.w" && theirs[file]["layout.wMode"] != "edge";
    auto it = facts.find(key);
    if (factor_width) {
      ASSERT_NE(it, facts.end()) << file << " " << key;
      // With x 0.25 and a width of 0.5 the reader must hold 0.75. A sum past 1 is held at 1, the
      // right edge of the chart.
      EXPECT_EQ(it->second, chart::number_text(std::clamp(std::stod(theirs[file]["layout.x"]) + std::stod(value), 0.0, 1.0))) << file << " " << key;
    } else {
      ASSERT_NE(it, facts.end()) << file << " " << key;
      EXPECT_EQ(it->second, normalized(key, value)) << file << " " << key;
    }
    ++checked;
  }
  // Without a lower bound, a script that printed nothing would pass, as the loop would have
  // nothing to compare.
  EXPECT_GE(checked, 45);
  // A failed ASSERT returns before this line, so the generated parts then stay on disk.
  fs::remove_all(dir);
}

}  // namespace
