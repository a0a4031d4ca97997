// Chart references beside LibreOffice: the chart tests' workbook is built in
// LibreOffice through UNO, the same edits are made there, and each data
// sequence's source range and its values (hidden cells included and left
// out) must come out as ours. Known departures, so no case makes them:
// LibreOffice keeps a series whose whole range was deleted by pointing it at
// what moved into the place (ours removes the series), and after a sheet is
// deleted points references at another sheet (ours keeps "#REF!" with the
// values frozen). LibreOffice has no chart sheets: the chart of ours stands
// on an ordinary sheet there. It runs as a child process on a private
// profile and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "chart_fixture.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
namespace cm = core_model::chart;
using Op = engine_formula::StructuralOp;
using K = Op::Kind;

struct PeerCase {
  const char* desc;
  const char* edits;  // the peer's JSON list
  std::function<void(Workbook&)> edit;
};

std::string refs_line(const cm::Chart& c) {
  const auto formula = [](const auto& r) -> std::string {
    if (!r) return "-";
    if constexpr (requires { r->as_ref(); }) {
      return r->as_ref() ? r->as_ref()->formula : "-";
    } else {
      const auto* ref = std::get_if<cm::TextSource::Ref>(&r->value);
      return ref ? ref->formula : "-";
    }
  };
  std::string out = formula(c.categories);
  for (const cm::Series& s : c.series) {
    const std::optional<cm::DataRef> values = s.values;
    out += " | " + formula(s.name) + " " + formula(values);
  }
  return out;
}

std::string values_line(const Workbook& wb, cm::Chart c, SheetId host, bool visible_only) {
  c.plot_visible_only = visible_only;
  std::string out;
  for (const cm::ResolvedSeries& s : wb.resolve_chart(c, host).series) {
    if (!out.empty()) out += " | ";
    std::string row;
    for (const std::optional<double>& v : s.values) {
      if (!row.empty()) row += " ";
      row += v ? fmt::format("{}", *v) : "_";
    }
    out += row;
  }
  return out;
}

std::string our_block(const Workbook& wb) {
  std::string out;
  for (SheetId sheet : {testing::kView, testing::kChartSheet}) {
    const cm::Chart& c = wb.charts(sheet).at(0).chart;
    if (!out.empty()) out += "\n";
    out += refs_line(c) + "\n" + values_line(wb, c, sheet, false) + "\n" + values_line(wb, c, sheet, true);
  }
  return out;
}

TEST(ChartsPeer, LibreOfficeFollowsTheSameEditsAlike) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  const std::vector<PeerCase> cases = {
      {"no edit", "[]", [](Workbook&) {}},
      {"rows inserted at the top", R"([["insertRows",0,2]])",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_rows(testing::kData, 0, 2)); }},
      {"rows deleted inside the ranges", R"([["deleteRows",1,2]])",
       [](Workbook& wb) { ASSERT_TRUE(wb.delete_rows(testing::kData, 1, 2)); }},
      {"rows inserted inside the ranges", R"([["insertRows",3,4]])",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_rows(testing::kData, 3, 4)); }},
      {"a column inserted before B", R"([["insertCols",1,1]])",
       [](Workbook& wb) { ASSERT_TRUE(wb.insert_cols(testing::kData, 1, 1)); }},
      {"a column deleted before the ranges", R"([["insertCols",0,2],["deleteCols",0,1]])",
       [](Workbook& wb) {
         ASSERT_TRUE(wb.insert_cols(testing::kData, 0, 2));
         ASSERT_TRUE(wb.delete_cols(testing::kData, 0, 1));
       }},
      {"cells shifted down in columns A-B", R"([["shiftDown",0,1,0,1]])",
       [](Workbook& wb) { ASSERT_TRUE(wb.shift_cells(testing::kData, Op{K::InsertRows, 0, 1}, 0, 1)); }},
      {"the sheet renamed", R"([["rename","My Data"]])",
       [](Workbook& wb) { ASSERT_TRUE(wb.rename_sheet(testing::kData, "My Data")); }},
  };
  std::string json = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) json += (i ? "," : "") + std::string(R"({"edits":)") + cases[i].edits + "}";
  json += "]";

  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "cases.json", out = dir.path() / "out.txt";
  std::ofstream(in) << json;
  const fs::path script = fs::path(MOLVANE_CHART_PEERS) / "lo_charts.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "log.txt", 240),
            0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  const std::string all = text.str();
  std::vector<std::string> theirs;
  for (std::size_t at = 0;;) {
    const std::size_t sep = all.find("\n===\n", at);
    theirs.push_back(all.substr(at, sep == std::string::npos ? all.size() - at - 1 : sep - at));
    if (sep == std::string::npos) break;
    at = sep + 5;
  }
  ASSERT_EQ(theirs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Workbook wb = testing::chart_fixture();
    RowInfo hidden;
    hidden.hidden = true;
    ASSERT_TRUE(wb.set_row_info(testing::kData, 2, hidden));
    cases[i].edit(wb);
    EXPECT_EQ(our_block(wb), theirs[i]) << cases[i].desc;
  }
}

}  // namespace
}  // namespace model_sheet
